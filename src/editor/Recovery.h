// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Copies of unsaved work outside the question folder, so that a crash or a killed process loses at
// most the last half minute. Every editor window keeps a copy of its own, with a lock beside it
// while it runs; a copy whose lock nobody holds was left behind and is offered at the next start.
// A copy is deleted only when its work was saved or the teacher threw it away.

#include "questions/QuestionRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace bravikon::editor {

// One stage's unsaved work, with the file it was made on.
struct RecoveryStage {
    QuestionRecords Records; // the editor's records
    bool HasBase = false;    // copies of older editors know only the records
    QuestionRecords Base;    // what the file held when the work began
    bool BaseOnDisk = false; // whether the file existed then
    QByteArray BaseHash;     // a hash of its bytes then
};

struct RecoveryCopy {
    QString Id;     // the copy's name in the store
    QString Folder; // the question folder, as it was opened
    QDateTime Written;
    std::map<int, RecoveryStage> Stages; // only the stages with unsaved work
};

// A hash of a stage file's bytes, as copies keep it.
QByteArray FileHash(const QByteArray& bytes);

class RecoveryStore {
public:
    // Where the copies live; by default under the user's data folder.
    explicit RecoveryStore(QString directory = DefaultDirectory());
    ~RecoveryStore();
    static QString DefaultDirectory();
    const QString& Directory() const { return m_directory; }

    // Starts this window's copy for folder (ending any earlier one). Empty when copies can be
    // written; else why not, for the teacher.
    QString Begin(const QString& folder);
    // Lets go of this window's copy and of the copies it holds; they stay on disk.
    void End();
    bool Active() const { return m_lock != nullptr; }
    const QString& OwnId() const { return m_id; }

    // Whether another running editor has the folder open (folders compared by their real path).
    bool OpenElsewhere(const QString& folder) const;

    // Copies left by editors no longer running, newest first: for folder, or for every folder.
    std::vector<RecoveryCopy> Left(const QString& folder) const;
    std::vector<RecoveryCopy> AllLeft() const;

    // Writes this window's copy atomically. Empty when written; else why not (the old copy stays).
    QString Write(const RecoveryCopy& copy);
    void RemoveOwn();
    // Takes a left copy into this window's care, so that no other editor offers it; false when
    // another editor has it.
    bool Hold(const QString& id);
    void LetGo(const QString& id);
    // Deletes a copy this window holds (its own, or one it took).
    void Remove(const QString& id);

private:
    QString path(const QString& id, const char* suffix) const;
    std::vector<RecoveryCopy> left(const QString& prefix) const;
    bool heldElsewhere(const QString& id) const;

    QString m_directory;
    QString m_folderKey;
    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    std::map<QString, std::unique_ptr<QLockFile>> m_held;
};

} // namespace bravikon::editor
