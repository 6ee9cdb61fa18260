// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/DiskChanges.h"

#include "editor/EditorDialogs.h"
#include "editor/FolderDocument.h"
#include "editor/MergeQuestions.h"

#include <QFileInfo>

namespace bravikon::editor {

// The parent widget is kept only for dialogs; the object itself has no QObject parent. The settle
// timer is single-shot and restarted on each notification, so a burst of file events gives one
// noticed signal 300 ms after the last of them.
DiskChanges::DiskChanges(FolderDocument& document, QWidget* parent)
    : QObject(nullptr), m_document(document), m_parent(parent) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(300);
    connect(&m_settle, &QTimer::timeout, this, &DiskChanges::noticed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    // Pictures are rechecked at once on a folder change. Only the question-file handling waits for
    // the settle timer.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A picture may have come or gone.
        m_document.RecheckPictures();
        m_settle.start();
    });
}

void DiskChanges::Stop() {
    m_settle.stop();
    // removePaths is only called with a non-empty list, whether for files or for folders.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
}

// Stop comes first, so repeated calls never stack paths. Only stage files that exist are added; a
// missing file is not watched, but a change in the watched folder still starts the settle timer.
void DiskChanges::Watch() {
    Stop();
    if (!m_document.IsOpen())
        return;
    QStringList paths{m_document.Folder()};
    for (int stage = 1; stage <= 3; ++stage)
        if (QFileInfo::exists(m_document.File(stage).Location.Path))
            paths << m_document.File(stage).Location.Path;
    m_watcher.addPaths(paths);
}

Outcome DiskChanges::Check() {
    Outcome outcome;
    // While a check runs, its dialogs can let events through, and a second call then returns an
    // empty outcome instead of handling the same stages twice.
    if (!m_document.IsOpen() || m_checking)
        return outcome;
    m_checking = true;
    QStringList status;
    for (int stage : m_document.ChangedOnDisk()) {
        const Outcome one = checkStage(stage);
        if (!one.Status.isEmpty())
            status << one.Status;
        // When several stages produce a report, the last stage's title wins and the report lines
        // of all of them are appended in stage order.
        if (!one.ReportTitle.isEmpty()) {
            outcome.ReportTitle = one.ReportTitle;
            outcome.Report << one.Report;
        }
    }
    outcome.Status = status.join(QLatin1Char(' '));
    // The watch is rebuilt after every check so that a file deleted, recreated or replaced on disk
    // is watched again.
    Watch();
    m_checking = false;
    return outcome;
}

Outcome DiskChanges::checkStage(int stage) {
    Outcome outcome;
    const DiskVersion disk = m_document.ReadDisk(stage);
    if (!disk.Readable)
        return outcome; // held by a writer just now: looked at again next time
    const QString name = QFileInfo(m_document.File(stage).Location.Path).fileName();

    // With no unsaved edits, the disk version is taken as it is, and the status names one of three
    // cases: deleted, no longer in the game's format, or simply changed.
    if (!m_document.IsModified(stage)) {
        m_document.TakeDisk(stage, disk, disk.Records,
                            disk.Exists ? QStringLiteral("файл с диска")
                                        : QStringLiteral("файл удалён с диска"));
        if (!disk.Exists)
            outcome.Status =
                QStringLiteral("Файл «%1» удалили вне редактора: этап %2 пуст (Ctrl+Z вернёт его вопросы).")
                    .arg(name)
                    .arg(stage);
        else if (!disk.Editable)
            outcome.Status =
                QStringLiteral("Файл «%1» изменили вне редактора, и он теперь не в формате игры: "
                               "открыт только для чтения.")
                    .arg(name);
        else
            outcome.Status =
                QStringLiteral("Файл «%1» изменили вне редактора: показано новое содержимое.").arg(name);
        return outcome;
    }

    // Edits exist, but a deleted or unreadable file leaves nothing to merge with, so the whole
    // stage is either taken from disk or kept as edited.
    if (!disk.Exists || !disk.Editable) {
        // Nothing to merge with: the teacher chooses, with no answer given in advance.
        const QString what = !disk.Exists ? QStringLiteral("удалили")
                                          : QStringLiteral("изменили, и теперь он не в формате игры");
        // Escape keeps the editor as it is: nothing is written before a save.
        enum class Keep { Disk, Mine };
        const Keep answer = Ask<Keep>(
            m_parent, QMessageBox::Question, QStringLiteral("Файл изменён"),
            QStringLiteral(
                "Файл «%1» %2 вне редактора (другая программа или другой человек), а в редакторе есть "
                "несохранённые правки этапа %3.\n\nЧто оставить? «Мои правки» запишет их при сохранении%4.")
                .arg(name, what)
                .arg(stage)
                .arg(disk.Exists ? QStringLiteral(", а файл с диска сохранит рядом как .bak") : QString()),
            {{QStringLiteral("Файл с диска"), Keep::Disk}, {QStringLiteral("Мои правки"), Keep::Mine}},
            std::nullopt, Keep::Mine);
        if (answer == Keep::Disk)
            m_document.TakeDisk(stage, disk, disk.Records, QStringLiteral("файл с диска"));
        else
            m_document.KeepOverDisk(stage, disk);
        return outcome;
    }

    // A three-way merge: the last saved records are the base, the editor's current records are one
    // side and the disk's records are the other.
    const RecordMerge merge(m_document.File(stage).Saved, m_document.Model(stage).Records(), disk.Records);
    const MergedRecords merged =
        ResolveConflicts(merge, stage,
                         {QStringLiteral("в редакторе"), QStringLiteral("в файле «%1»").arg(name),
                          QStringLiteral("Мой вариант"), QStringLiteral("Вариант из файла")},
                         m_parent);
    // The merged records replace the editor's, while the stage stays unsaved, as the status line
    // tells the user.
    m_document.TakeDisk(stage, disk, merged.Records, QStringLiteral("правки из файла «%1»").arg(name));
    outcome.Status =
        QStringLiteral("Файл «%1» изменили вне редактора: чужие правки взяты, ваши остались несохранёнными.")
            .arg(name);
    outcome.ReportTitle = QStringLiteral("Файл «%1» изменили вне редактора; правки объединены:").arg(name);
    if (!merged.FromTheirs.isEmpty())
        outcome.Report << QStringLiteral("из файла: %1").arg(QuestionNumbers(merged.FromTheirs));
    if (!merged.FromMine.isEmpty())
        outcome.Report << QStringLiteral("ваши правки: %1").arg(QuestionNumbers(merged.FromMine));
    // This line is added whenever nothing came from the file, even when the user's edits were also
    // listed above.
    if (merged.FromTheirs.isEmpty())
        outcome.Report << QStringLiteral("в файле убраны вопросы; ваши правки остались");
    return outcome;
}

} // namespace bravikon::editor
