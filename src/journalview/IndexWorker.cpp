// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/IndexWorker.h"

#include "journalview/JournalIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace bravikon::journalview {

namespace {
// A record lands as a temporary file renamed into place: one look shortly after the first
// change catches it whole, and a burst of arrivals costs one look.
constexpr int kSettleMs = 150;
} // namespace

IndexWorker::IndexWorker(QString folder, QString database)
    : m_folder(std::move(folder)), m_database(std::move(database)) {
    qRegisterMetaType<SharedDelta>();
}

IndexWorker::~IndexWorker() = default;

void IndexWorker::send(IndexDelta&& delta, int done, int total) {
    if (!delta.IsEmpty())
        emit Changed(std::make_shared<const IndexDelta>(std::move(delta)));
    if (total)
        emit Progress(done, total);
}

void IndexWorker::Start() {
    m_index = std::make_unique<JournalIndex>(m_folder, m_database);
    m_index->SetCancel(&m_cancelled);
    if (!m_index->Open()) {
        emit Failed(m_index->Error());
        return;
    }
    if (!m_index->Warning().isEmpty())
        emit Warning(m_index->Warning());
    const SharedDelta loaded = std::make_shared<const IndexDelta>(m_index->Load());
    emit Loaded(loaded, m_index->Folder());
    m_index->Know(*loaded);

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &IndexWorker::dirty);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &IndexWorker::look);
    // Watch before the first pass, so nothing written meanwhile slips between the two.
    QStringList folders{m_index->Folder()};
    QDirIterator it(m_index->Folder(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    watch(folders);
    // The look over the whole folder waits for Refresh: the window first shows what was stored,
    // then lets it start, so the two do not share the processor.
}

void IndexWorker::Refresh() {
    if (!m_index)
        return;
    m_index->Update([this](IndexDelta&& delta, int done, int total) { send(std::move(delta), done, total); });
    watch(m_index->Folders());
    emit Idle();
}

void IndexWorker::Touch(const QStringList& folders) {
    for (const QString& folder : folders)
        m_dirty.insert(folder);
    look();
}

void IndexWorker::watch(const QStringList& folders) {
    if (!m_watcher)
        return;
    const QStringList watched = m_watcher->directories();
    QStringList fresh;
    for (const QString& folder : folders)
        if (!watched.contains(folder) && !QFileInfo(folder).fileName().startsWith(QLatin1Char('.')))
            fresh << folder;
    if (!fresh.isEmpty())
        m_watcher->addPaths(fresh);
}

void IndexWorker::dirty(const QString& folder) {
    m_dirty.insert(folder);
    if (!m_settle->isActive())
        m_settle->start();
}

void IndexWorker::look() {
    if (!m_index)
        return;
    const QSet<QString> dirty = std::exchange(m_dirty, {});
    for (const QString& folder : dirty) {
        if (!QFileInfo(folder).isDir()) {
            // Gone, with everything under it.
            m_watcher->removePath(folder);
            m_index->Update(
                [this](IndexDelta&& delta, int done, int total) { send(std::move(delta), done, total); },
                folder, true);
            continue;
        }
        m_index->Update(
            [this](IndexDelta&& delta, int done, int total) { send(std::move(delta), done, total); },
            folder == m_index->Folder() ? QString() : folder, false);
        // New subfolders: watched first, then read whole.
        QStringList fresh;
        const QStringList watched = m_watcher->directories();
        for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = folder + QLatin1Char('/') + name;
            if (!name.startsWith(QLatin1Char('.')) && !watched.contains(path))
                fresh << path;
        }
        for (const QString& path : fresh) {
            QStringList below{path};
            QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                below << it.next();
            watch(below);
            m_index->Update(
                [this](IndexDelta&& delta, int done, int total) { send(std::move(delta), done, total); },
                path, true);
        }
    }
    emit Idle();
}

} // namespace bravikon::journalview
