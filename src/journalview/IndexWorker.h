// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The index kept up to date away from the window's thread: the stored games first, then what
// changed in the folder since (the first time, every file, with progress), then whatever arrives
// while the window is open (the folder and its subfolders watched).

#include "journalview/Journal.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class QFileSystemWatcher;

namespace bravikon::journalview {

class JournalIndex;

using SharedDelta = std::shared_ptr<const IndexDelta>;

class IndexWorker : public QObject {
    Q_OBJECT

public:
    // database as JournalIndex takes it. Lives in the thread it is moved to; Start there.
    IndexWorker(QString folder, QString database = {});
    // Thread-safe: the pass under way stops at the next file.
    void Cancel() { m_cancelled = true; }
    ~IndexWorker() override;

public slots:
    // Opens the index, sends what it holds (Loaded) and starts watching the folder.
    void Start();
    // Looks at the whole folder (new, changed and removed files): after Start, once what was
    // stored is on show, and again whenever asked.
    void Refresh();
    // Looks at these folders again now, instead of waiting for the watcher.
    void Touch(const QStringList& folders);

signals:
    // What the index held: shown at once.
    void Loaded(bravikon::journalview::SharedDelta delta, QString folder);
    // Changes found in the folder; done of total files read so far in this pass.
    void Changed(bravikon::journalview::SharedDelta delta);
    void Progress(int done, int total);
    // A pass over the folder is over.
    void Idle();
    void Failed(QString message);
    void Warning(QString message);

private:
    void dirty(const QString& folder);
    void look();
    void watch(const QStringList& folders);
    void send(IndexDelta&& delta, int done, int total);

    QString m_folder, m_database;
    std::unique_ptr<JournalIndex> m_index;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    QSet<QString> m_dirty;
    std::atomic<bool> m_cancelled{false};
};

} // namespace bravikon::journalview

Q_DECLARE_METATYPE(bravikon::journalview::SharedDelta)
