// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bravikon {

QString SystemErrorText(int errorNumber) {
    // The reasons a teacher meets, in Russian whatever the system's language; the rest as the
    // system words them.
    QString text;
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        text = QStringLiteral("нет прав доступа");
        break;
    case EROFS:
        text = QStringLiteral("диск или папка только для чтения");
        break;
    case ENOSPC:
        text = QStringLiteral("на диске нет места");
        break;
    case EDQUOT:
        text = QStringLiteral("превышена квота на диске");
        break;
    case EFBIG:
        text = QStringLiteral("файл слишком велик");
        break;
    case ENOENT:
        text = QStringLiteral("нет такого файла или папки");
        break;
    case ENOTDIR:
        text = QStringLiteral("в пути есть файл там, где нужна папка");
        break;
    case EISDIR:
        text = QStringLiteral("это папка, а не файл");
        break;
    case EIO:
        text = QStringLiteral("ошибка ввода-вывода (диск или флешка неисправны или вынуты)");
        break;
    case EBUSY:
    case ETXTBSY:
        text = QStringLiteral("файл занят");
        break;
    case ENAMETOOLONG:
        text = QStringLiteral("слишком длинное имя");
        break;
    case EMFILE:
    case ENFILE:
        text = QStringLiteral("открыто слишком много файлов");
        break;
    default: {
        char buffer[256] = {};
        // GNU strerror_r may return a static string instead of filling the buffer.
        text = QString::fromLocal8Bit(strerror_r(errorNumber, buffer, sizeof buffer));
    }
    }
    return QStringLiteral("%1 (код %2)").arg(text).arg(errorNumber);
}

// Reads the whole file by growing one buffer: sized to the file plus one byte when the size is
// known, else in blocks that grow with what has been read. For a 1000-byte file the buffer is 1001
// bytes, the first Read returns 1000, and the next asks for the one spare byte, gets 0 and stops,
// so there is no second allocation.
QByteArray FileSystem::ReadAll(const QString& path) {
    std::unique_ptr<FileReader> reader = OpenRead(path);
    QByteArray data;
    qint64 used = 0;
    // Block size used when the size is unknown or implausible; 64 KiB, then 128 KiB, and so on.
    qint64 block = 64 * 1024;
    // One more byte than the size, so that the read that finds the end needs no growth.
    if (const qint64 size = reader->SizeHint(); size >= 0 && size < (qint64(1) << 40))
        block = size + 1;
    for (;;) {
        // Grows only when the buffer is full; a short final read leaves spare room that the next,
        // zero-length read uses.
        if (data.size() == used)
            data.resize(used + block);
        const qint64 got = reader->Read(data.data() + used, data.size() - used);
        if (got == 0)
            break;
        used += got;
        // Each later growth equals what is already held, capped at 16 MiB, so an unknown-size read
        // doubles until the steps reach 16 MiB.
        block = std::min<qint64>(used, 16 * 1024 * 1024);
    }
    // Closed explicitly so that a failing close throws; if Read throws first, the reader is
    // destroyed and closes quietly.
    reader->Close();
    data.resize(used);
    // Gives back the spare room only when more than 64 KiB is left over, such as after a large
    // growth step near the end.
    if (data.capacity() - used > 64 * 1024)
        data.squeeze();
    return data;
}

namespace {

// Reason shared by every default write operation below; a file system that only reads throws this
// for each write.
const QString kReadOnly = QStringLiteral("запись сюда не поддерживается");

} // namespace

std::unique_ptr<FileWriter> FileSystem::CreateTemporary(const QString& beside) {
    throw InOutError(FileOperation::Create, beside, kReadOnly);
}

std::unique_ptr<FileWriter> FileSystem::CreateNew(const QString& path) {
    throw InOutError(FileOperation::Create, path, kReadOnly);
}

void FileSystem::Rename(const QString& from, const QString& to) {
    Q_UNUSED(from);
    throw InOutError(FileOperation::Rename, to, kReadOnly);
}

void FileSystem::Remove(const QString& path) {
    throw InOutError(FileOperation::Remove, path, kReadOnly);
}

bool FileSystem::RenameNew(const QString& from, const QString& to) {
    Q_UNUSED(from);
    throw InOutError(FileOperation::Rename, to, kReadOnly);
}

void FileSystem::MakeFolder(const QString& path) {
    throw InOutError(FileOperation::Create, path, kReadOnly);
}

// The default gives no reason; the write calls themselves then throw.
QString FileSystem::WriteRefusal(const QString& path) {
    Q_UNUSED(path);
    return {};
}

namespace {

// An open descriptor of a local file, closed once: by Close, which reports a failure, or quietly
// on destruction.
class LocalFile {
public:
    LocalFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    ~LocalFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

protected:
    // The descriptor is cleared before closing, so a close that throws still leaves nothing for
    // the destructor to close again. An interrupted close is treated as done.
    void CloseFile() {
        const int fd = m_fd;
        m_fd = -1;
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
            throw InOutError(FileOperation::Close, m_path, SystemErrorText(errno));
    }

    int m_fd;
    QString m_path;
};

class LocalFileReader : public FileReader, private LocalFile {
public:
    LocalFileReader(int fd, QString path) : LocalFile(fd, std::move(path)) {}

    // -1 for anything that is not a regular file, which makes ReadAll grow its buffer in blocks.
    qint64 SizeHint() const override {
        struct stat info;
        return ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) ? qint64(info.st_size) : -1;
    }

    qint64 Read(char* data, qint64 maxSize) override {
        qint64 total = 0;
        // A short read is not the end of the file: only a read that returns 0 is.
        while (total < maxSize) {
            const ssize_t got = ::read(m_fd, data + total, size_t(maxSize - total));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw InOutError(FileOperation::Read, m_path, SystemErrorText(errno));
            }
            if (got == 0)
                break;
            total += got;
        }
        return total;
    }

    void Close() override { CloseFile(); }
};

// Two paths: m_written is the file actually written (a temporary name), while the inherited m_path
// is the one error messages show.
class LocalFileWriter : public FileWriter, private LocalFile {
public:
    // shown: the file the messages name (for a temporary file, the one it will replace).
    LocalFileWriter(int fd, QString path, QString shown)
        : LocalFile(fd, std::move(shown)), m_written(std::move(path)) {}

    QString Path() const override { return m_written; }

    void Write(const QByteArray& bytes) override {
        const char* data = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            // Each write call asks for at most 1 GiB; the loop continues after a partial write
            // until every byte is out.
            const ssize_t written = ::write(m_fd, data, size_t(std::min<qint64>(left, 1 << 30)));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throw InOutError(FileOperation::Write, m_path, SystemErrorText(errno));
            }
            data += written;
            left -= written;
        }
    }

    // Only this makes the data durable; Close does not sync.
    void Sync() override {
        if (::fsync(m_fd) != 0)
            throw InOutError(FileOperation::Sync, m_path, SystemErrorText(errno));
    }

    void Close() override { CloseFile(); }

private:
    QString m_written;
};

// Where a write to path lands: the file a symbolic link points to, so the link stays a link.
QString WriteTarget(const QString& path) {
    // Resolved first so a case-differing name finds the existing file or link. realpath resolves
    // every link in the chain; if it fails, the path is used as it stands.
    const QString native = LocalFileSystem::ResolvedPath(path);
    struct stat info;
    if (::lstat(QFile::encodeName(native).constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(QFile::encodeName(native).constData(), nullptr)) {
            const QString target = QFile::decodeName(real);
            std::free(real);
            return target;
        }
    }
    return native;
}

// The folder part of a native path: "a.txt" gives ".", "/a" gives "/", and "/x/y/a" gives "/x/y".
QString FolderOf(const QString& native) {
    const qsizetype slash = native.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : native.left(slash);
}

mode_t NewFileMode() {
    // The process's umask can only be read by setting it.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // With a umask of 022 a new file gets 0644; with 077 it gets 0600.
    return 0666 & ~mask;
}

// Makes a rename durable by syncing the folder that holds the new name; a folder that cannot be
// opened is skipped silently.
void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // some file systems cannot sync a folder; the rename itself has happened
    ::close(fd);
}

// Every local write operation calls this first, so a path with two leading backslashes is never
// written, whatever network file system is installed.
void RefuseNetworkWrite(FileOperation operation, const QString& path) {
    if (LocalFileSystem::IsNetworkPath(path))
        throw InOutError(operation, path, QStringLiteral("общая папка учителя открыта только для чтения"));
}

// stat follows links, so a link to a regular file counts as a file; an empty path is rejected
// before any call.
bool IsRegularFile(const QString& native) {
    struct stat info;
    return !native.isEmpty() && ::stat(QFile::encodeName(native).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool Exists(const QString& native) {
    struct stat info;
    return ::stat(QFile::encodeName(native).constData(), &info) == 0;
}

// Built on first use; it is the file system Files returns while none is set.
LocalFileSystem& DefaultFiles() {
    static LocalFileSystem files;
    return files;
}

FileSystem* g_files = nullptr;
FileSystem* g_networkFiles = nullptr;

} // namespace

QString LocalFileSystem::NativePath(const QString& path) {
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

bool LocalFileSystem::IsNetworkPath(const QString& path) {
    // Only the leading pair matters; backslashes elsewhere are plain folder separators for
    // NativePath.
    return path.startsWith(QLatin1String("\\\\"));
}

QString LocalFileSystem::ResolvedPath(const QString& path) {
    const QString native = NativePath(path);
    // Fast path: an existing exact name, or an empty path, is returned with no folder listing.
    if (native.isEmpty() || Exists(native))
        return native;

    // Walk the path one name at a time, taking the exact name where it exists and otherwise the
    // first name in the folder that equals it when case is ignored.
    const bool absolute = native.startsWith(QLatin1Char('/'));
    // For "Pics/A.bmp" when "pics/a.bmp" exists: "Pics" is missing in ".", so the listing gives
    // "pics"; "pics/A.bmp" is missing, so it gives "a.bmp"; the result is "pics/a.bmp".
    const QStringList parts = native.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        const QString folder = resolved.isEmpty() ? QStringLiteral(".") : resolved;
        QString candidate = resolved + part;
        // "." and ".." are kept as written and never looked up in a listing.
        if (part != QLatin1String(".") && part != QLatin1String("..") && !Exists(candidate)) {
            QStringList entries = QDir(folder).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            // If any name has no match, the path is returned unchanged, so the later open reports
            // the file as missing under its own name.
            if (match == entries.end())
                return native;
            candidate = resolved + *match;
        }
        // The trailing slash is needed to join the next part, and is chopped off after the loop.
        resolved = candidate + QLatin1Char('/');
    }
    resolved.chop(1);
    return resolved;
}

bool LocalFileSystem::FileExists(const QString& path) {
    if (IsNetworkPath(path)) {
        FileSystem* network = NetworkFiles();
        return network && network->FileExists(path);
    }
    return IsRegularFile(ResolvedPath(path));
}

// A network path goes to the installed network file system; without one it fails as a missing
// file.
std::unique_ptr<FileReader> LocalFileSystem::OpenRead(const QString& path) {
    if (IsNetworkPath(path)) {
        if (FileSystem* network = NetworkFiles())
            return network->OpenRead(path);
        throw InOutError(FileOperation::Open, path, SystemErrorText(ENOENT));
    }
    const QString native = ResolvedPath(path);
    int fd;
    do {
        // Non-blocking, so that a name that leads to a pipe cannot hang the game before the check below.
        fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw InOutError(FileOperation::Open, path, SystemErrorText(errno));
    // Made before the checks below so that any throw from them closes the descriptor through the
    // reader's destructor.
    auto reader = std::make_unique<LocalFileReader>(fd, path);
    // Names come from question files: a device or a pipe would never end, so only regular files are read.
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw InOutError(FileOperation::Open, path, SystemErrorText(errno));
    if (S_ISDIR(info.st_mode))
        throw InOutError(FileOperation::Open, path, SystemErrorText(EISDIR));
    if (!S_ISREG(info.st_mode))
        throw InOutError(FileOperation::Open, path,
                         QStringLiteral("это не обычный файл, а устройство или канал"));
    return reader;
}

// The temporary file goes in the folder of the real target (the file behind any link), hidden by a
// leading dot. Keeping it on the same file system lets Rename move it over the target atomically.
std::unique_ptr<FileWriter> LocalFileSystem::CreateTemporary(const QString& beside) {
    RefuseNetworkWrite(FileOperation::Create, beside);
    const QString target = WriteTarget(beside);
    const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = FolderOf(target);
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    // mkostemp writes the random suffix into pattern, so the decoded pattern below is the actual
    // file name.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw InOutError(FileOperation::Create, beside, SystemErrorText(errno));
    // Errors name `beside`, the file the user knows, not the temporary name.
    auto writer = std::make_unique<LocalFileWriter>(fd, QFile::decodeName(pattern), beside);
    struct stat old;
    // The existing file's owner, group and permission bits, including set-id and sticky, carry
    // over to its replacement.
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
        // The owner first: changing it may clear the set-id bits that the mode then restores.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only the owner's own group or root may give a file away; the mode still follows.
        }
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, NewFileMode());
    }
    return writer;
}

std::unique_ptr<FileWriter> LocalFileSystem::CreateNew(const QString& path) {
    RefuseNetworkWrite(FileOperation::Create, path);
    const QString native = NativePath(path);
    int fd;
    do {
        // O_EXCL makes creation fail when the name exists, and that case alone returns nullptr;
        // other failures throw.
        fd = ::open(QFile::encodeName(native).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST)
            return nullptr;
        throw InOutError(FileOperation::Create, path, SystemErrorText(errno));
    }
    return std::make_unique<LocalFileWriter>(fd, path, path);
}

void LocalFileSystem::Rename(const QString& from, const QString& to) {
    RefuseNetworkWrite(FileOperation::Rename, to);
    // Renaming onto a link replaces the file it points to and leaves the link in place.
    const QString target = WriteTarget(to);
    if (::rename(QFile::encodeName(NativePath(from)).constData(), QFile::encodeName(target).constData()) != 0)
        throw InOutError(FileOperation::Rename, to, SystemErrorText(errno));
    SyncFolder(FolderOf(target));
}

void LocalFileSystem::Remove(const QString& path) {
    RefuseNetworkWrite(FileOperation::Remove, path);
    // A file that is already gone counts as removed.
    if (::unlink(QFile::encodeName(NativePath(path)).constData()) != 0 && errno != ENOENT)
        throw InOutError(FileOperation::Remove, path, SystemErrorText(errno));
}

bool LocalFileSystem::RenameNew(const QString& from, const QString& to) {
    RefuseNetworkWrite(FileOperation::Rename, to);
    const QByteArray source = QFile::encodeName(NativePath(from));
    const QString target = NativePath(to);
    const QByteArray targetName = QFile::encodeName(target);
    // The errno values taken to mean the file system lacks the operation, as opposed to a real
    // failure.
    const auto unsupported = [] {
        return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == EPERM;
    };
    // RENAME_NOREPLACE makes the kernel refuse with EEXIST when the target exists, which the check
    // below turns into false.
    int result =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE);
    if (result != 0 && unsupported()) {
        // A file system without the flag: a second name, then the first one goes. Never replaces
        // either; a process killed in between leaves both names, the same file.
        result = ::link(source.constData(), targetName.constData());
        if (result == 0) {
            ::unlink(source.constData());
        } else if (unsupported()) {
            // Nor hard links (a mounted share): look, then rename. The journal's names belong to
            // one record, which one process at a time moves, so nothing comes in between.
            struct stat info;
            // lstat also sees a dangling link, so even a broken link at the target makes the call
            // return false.
            if (::lstat(targetName.constData(), &info) == 0)
                return false;
            result = ::rename(source.constData(), targetName.constData());
        }
    }
    // Covers every branch: EEXIST from renameat2 or link returns false, and any other failure
    // throws.
    if (result != 0) {
        if (errno == EEXIST)
            return false;
        throw InOutError(FileOperation::Rename, to, SystemErrorText(errno));
    }
    SyncFolder(FolderOf(target));
    return true;
}

void LocalFileSystem::MakeFolder(const QString& path) {
    RefuseNetworkWrite(FileOperation::Create, path);
    const QByteArray native = QFile::encodeName(NativePath(path));
    // The mode is narrowed by the process's umask.
    if (::mkdir(native.constData(), 0777) == 0)
        return;
    const int error = errno;
    struct stat info;
    // EEXIST is accepted only when the existing entry is a folder; a file of that name throws with
    // the EEXIST reason.
    if (error == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return;
    throw InOutError(FileOperation::Create, path, SystemErrorText(error));
}

// Paths that are not links, and network paths, come back exactly as given.
QString LocalFileSystem::LinkTarget(const QString& path) {
    if (IsNetworkPath(path))
        return path;
    const QString native = ResolvedPath(path);
    struct stat info;
    if (::lstat(QFile::encodeName(native).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    QString target = WriteTarget(path);
    // Converted back to the game's backslash form for callers that build paths from it.
    target.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return target;
}

QString LocalFileSystem::WriteRefusal(const QString& path) {
    if (IsNetworkPath(path))
        return QStringLiteral("общая папка учителя открыта только для чтения");
    const QString target = WriteTarget(path);
    const QByteArray native = QFile::encodeName(target);
    struct stat info;
    if (::stat(native.constData(), &info) == 0) {
        // No write bit for anyone means the file was locked deliberately; this is reported even to
        // a user such as root who could still write to it.
        if ((info.st_mode & 0222) == 0)
            return QStringLiteral("файл только для чтения (запись в него запрещена в его свойствах)");
        if (::access(native.constData(), W_OK) != 0)
            return QStringLiteral("запись в файл запрещена: %1").arg(SystemErrorText(errno));
    }
    // Replacing a file makes a new one beside it: the folder must take it.
    const QString folder = FolderOf(target);
    // Checked even when the file exists, since the replacement is first created in this folder.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QStringLiteral("в папку «%1» записывать нельзя: %2").arg(folder, SystemErrorText(errno));
    return {};
}

void SetNetworkFiles(FileSystem* network) {
    g_networkFiles = network;
}

FileSystem* NetworkFiles() {
    return g_networkFiles;
}

namespace {
// Innermost open budget of this thread; each scope links to the one it nested in.
thread_local NetworkWaitBudget* t_budget = nullptr;
}

NetworkWaitBudget::NetworkWaitBudget(int ms)
    : m_outer(t_budget), m_remaining(m_outer ? std::min<qint64>(ms, m_outer->m_remaining) : ms) {
    t_budget = this;
}

NetworkWaitBudget::~NetworkWaitBudget() {
    // Restores the outer scope, so scopes must end in reverse order of creation, as stack objects
    // do.
    t_budget = m_outer;
}

int NetworkWaitBudget::RemainingMs() {
    // Clamped at 0 because Spend can overdraw a budget.
    return t_budget ? int(std::max<qint64>(t_budget->m_remaining, 0)) : DefaultMs;
}

void NetworkWaitBudget::Spend(qint64 ms) {
    // Charges the wait to the whole chain: spending 1000 with inner 3000 and outer 3000 leaves
    // both at 2000.
    for (NetworkWaitBudget* budget = t_budget; budget; budget = budget->m_outer)
        budget->m_remaining -= ms;
}

FileSystem& Files() {
    // Without a set file system, the shared local one is used.
    return g_files ? *g_files : DefaultFiles();
}

void SetFiles(FileSystem* files) {
    g_files = files;
}

} // namespace bravikon
