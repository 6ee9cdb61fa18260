#pragma once

// Copies of unsaved changes outside the question folder, so that a crash or a killed process loses
// at most the last half minute. While a folder is open, this process holds a lock beside its copy;
// a copy whose lock nobody holds was left behind and is offered at the next start.

#include "questions/QuestionRecord.h"

#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace bravikon::editor {

struct RecoveryCopy {
    QString Folder;
    QDateTime Written;
    std::map<int, QuestionRecords> Stages; // only the stages with unsaved changes
};

class RecoveryStore {
public:
    // Where the copies live; by default under the user's data folder.
    explicit RecoveryStore(QString directory = DefaultDirectory());
    ~RecoveryStore();
    static QString DefaultDirectory();
    const QString& Directory() const { return m_directory; }

    // Takes the lock for folder (letting go of any other). False when another running editor has
    // that folder open; the copy is then neither offered nor written here.
    bool Claim(const QString& folder);
    void Release();
    bool Claimed() const { return m_lock != nullptr; }

    // The copy left behind for folder by an editor that is no longer running.
    std::optional<RecoveryCopy> Left(const QString& folder) const;
    // Every copy left behind, newest first.
    std::vector<RecoveryCopy> AllLeft() const;

    // Written atomically; false (and the old copy kept) when it could not be.
    bool Write(const RecoveryCopy& copy);
    // Removes the copy for folder, unless another running editor has that folder open.
    void Remove(const QString& folder);

private:
    QString fileFor(const QString& folder, const QString& suffix) const;
    std::optional<RecoveryCopy> read(const QString& path) const;
    bool heldByOthers(const QString& folder) const;

    QString m_directory;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace bravikon::editor
