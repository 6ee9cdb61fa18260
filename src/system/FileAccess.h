// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/Problem.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace bravikon {

// What failed when an EInOutError is raised.
enum class FileOperation { Open, Read, Close, Create, Write, Sync, Rename, Remove };

// The error for a failed file operation: names the operation and the file, and carries the
// operating system's (or the file server's) reason. Inline, for the share module's sake.
inline EInOutError InOutError(FileOperation operation, const QString& path, const QString& reason) {
    QString what;
    switch (operation) {
    case FileOperation::Open:
        what = QStringLiteral("Не удаётся открыть файл «%1»: %2");
        break;
    case FileOperation::Read:
        what = QStringLiteral("Ошибка чтения файла «%1»: %2");
        break;
    case FileOperation::Close:
        what = QStringLiteral("Ошибка при закрытии файла «%1»: %2");
        break;
    case FileOperation::Create:
        what = QStringLiteral("Не удаётся создать файл «%1»: %2");
        break;
    case FileOperation::Write:
        what = QStringLiteral("Ошибка записи в файл «%1»: %2");
        break;
    case FileOperation::Sync:
        what = QStringLiteral("Не удаётся сохранить на диск файл «%1»: %2");
        break;
    case FileOperation::Rename:
        what = QStringLiteral("Не удаётся заменить файл «%1»: %2");
        break;
    case FileOperation::Remove:
        what = QStringLiteral("Не удаётся удалить файл «%1»: %2");
        break;
    }
    return EInOutError(Problem{ProblemKind::FileFailed, path, 0, std::nullopt, what.arg(path, reason)});
}

// The reason text for an errno value, with its number.
QString SystemErrorText(int errorNumber);

// An open file, read front to back.
class FileReader {
public:
    virtual ~FileReader() = default;
    // Reads up to maxSize bytes into data; returns the count, 0 at the end of the file.
    // Throws EInOutError when the read fails.
    virtual qint64 Read(char* data, qint64 maxSize) = 0;
    // Throws EInOutError when closing fails.
    virtual void Close() = 0;
    // The file's size when known (-1 if not): lets a whole read take its memory at once.
    virtual qint64 SizeHint() const { return -1; }
};

// A new file being written. Closing it (or destroying it) does not sync: call Sync first.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // The file's path, in the form it was created with.
    virtual QString Path() const = 0;
    // Throws EInOutError when the write fails (a full disk, say).
    virtual void Write(const QByteArray& bytes) = 0;
    // Flushes what was written to the disk. Throws EInOutError.
    virtual void Sync() = 0;
    // Throws EInOutError.
    virtual void Close() = 0;
};

// Every file the game reads goes through here: question files and pictures, local or on the
// teacher's share. Paths use the game's own form: backslashes separate folders, and a path that
// starts with two backslashes names a file on another computer.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True for an existing regular file only; a folder or an unreachable path counts as missing.
    virtual bool FileExists(const QString& path) = 0;
    // Opens for reading, sharing read access with others. Throws EInOutError on failure.
    virtual std::unique_ptr<FileReader> OpenRead(const QString& path) = 0;

    // The whole file; throws EInOutError like OpenRead and Read.
    QByteArray ReadAll(const QString& path);

    // Writing, for the teachers' tools (the game itself writes nothing). The defaults refuse with
    // EInOutError, so a file system that only reads (the teacher's share) needs nothing more.

    // A new, empty file with a name of its own in the folder of `beside`, with the permissions of
    // the file at `beside` when it exists (else the usual ones for a new file).
    virtual std::unique_ptr<FileWriter> CreateTemporary(const QString& beside);
    // A new file at path; nullptr when something of that name exists already.
    virtual std::unique_ptr<FileWriter> CreateNew(const QString& path);
    // Renames from to to, atomically replacing what was there, and syncs the folder.
    virtual void Rename(const QString& from, const QString& to);
    // Removes a file; a missing one is no error.
    virtual void Remove(const QString& path);

    // Writing that never replaces, for the results journal (the game's one writer), on the local
    // disk and on another computer alike.

    // Renames from to to unless something of that name exists already: false then, and both stay
    // as they were. Syncs the folder.
    virtual bool RenameNew(const QString& from, const QString& to);
    // Makes the folder at path, whose parent exists; an existing folder is no error.
    virtual void MakeFolder(const QString& path);
    // Why the file at path may not be replaced (or created there) by this user, for a message;
    // empty when it may. A file whose owner took away every write permission counts as refused
    // for everyone: someone locked it on purpose.
    virtual QString WriteRefusal(const QString& path);
};

// The local disk. Backslashes in a path are folder separators; a path starting with two
// backslashes is handed to the network file system when one is installed, else counts as missing.
class LocalFileSystem : public FileSystem {
public:
    bool FileExists(const QString& path) override;
    std::unique_ptr<FileReader> OpenRead(const QString& path) override;
    std::unique_ptr<FileWriter> CreateTemporary(const QString& beside) override;
    std::unique_ptr<FileWriter> CreateNew(const QString& path) override;
    void Rename(const QString& from, const QString& to) override;
    void Remove(const QString& path) override;
    bool RenameNew(const QString& from, const QString& to) override;
    void MakeFolder(const QString& path) override;
    QString WriteRefusal(const QString& path) override;

    // Turns the game's path form into the platform's ("pics\a.bmp" -> "pics/a.bmp" on Linux).
    static QString NativePath(const QString& path);
    static bool IsNetworkPath(const QString& path);
    // The native path of the file the game means: the exact name when it exists, otherwise a
    // name that differs only in letter case (files copied from a Windows lab keep their case).
    static QString ResolvedPath(const QString& path);
    // The file a write to path replaces, in the game's path form: the file a symbolic link names
    // (what goes beside the file goes beside that one); else path as it stands.
    static QString LinkTarget(const QString& path);
};

// Where paths that start with two backslashes go when the platform cannot open them as they
// stand (the teacher's share through Samba's client library). nullptr: such paths count as missing.
void SetNetworkFiles(FileSystem* network);
FileSystem* NetworkFiles();

// Bounds how long the calls made while it lives may wait, in all, for another computer. The
// teacher's share gives up on a call when the budget is spent, and the computer then counts as
// unreachable. One user action (a click, with the stage file and the pictures it reads) gets one
// budget, and so does the checker's look at one file. Scopes nest, and an inner one never extends
// the outer; outside any scope every call may wait DefaultMs. One thread's scopes only.
class NetworkWaitBudget {
public:
    static constexpr int DefaultMs = 3000;
    explicit NetworkWaitBudget(int ms = DefaultMs);
    ~NetworkWaitBudget();
    NetworkWaitBudget(const NetworkWaitBudget&) = delete;
    NetworkWaitBudget& operator=(const NetworkWaitBudget&) = delete;

    // What the calls of this thread may still wait, in milliseconds.
    static int RemainingMs();
    // Counts a wait against every scope open on this thread.
    static void Spend(qint64 ms);

private:
    NetworkWaitBudget* m_outer;
    qint64 m_remaining;
};

// The process-wide file system the game uses. Tests and the network support swap it.
FileSystem& Files();
// nullptr restores the default (local disk, plus the teacher's share where available).
void SetFiles(FileSystem* files);

} // namespace bravikon
