/*
 * Reads game files through a FileSystem whose ReadAll drains any reader to the end. The local
 * implementation maps game paths (backslashes, names in any case) onto POSIX files, opens only
 * regular files, and hands paths starting with two backslashes to an optional network file system.
 * Files() gives a replaceable global that defaults to a static LocalFileSystem. NetworkWaitBudget
 * keeps a per-thread stack of nested time budgets: each new one is capped by the one around it,
 * and time spent is taken from all of them.
 */
#include "questions/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bravikon {

// GNU strerror_r returns the text to use, which may not be the buffer; the result reads "text (код
// N)".
QString SystemErrorText(int errorNumber)
{
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return QStringLiteral("%1 (код %2)").arg(QString::fromLocal8Bit(text)).arg(errorNumber);
}

// The buffer starts at 64 KiB and its free space then grows with what was read, in steps of at
// most 16 MiB. For a 100000-byte file: the first read fills 65536, so it grows to 131072; the next
// read returns 34464, used is 100000, and it grows to 200000; a read of 0 ends it, and it is cut
// back to 100000. Close is called here so close errors throw; if a read throws, the reader's
// destructor closes the descriptor.
QByteArray FileSystem::ReadAll(const QString& path)
{
    std::unique_ptr<FileReader> reader = OpenRead(path);
    QByteArray data;
    qint64 used = 0;
    qint64 block = 64 * 1024;
    for (;;) {
        if (data.size() - used < block)
            data.resize(used + block);
        const qint64 got = reader->Read(data.data() + used, data.size() - used);
        if (got == 0)
            break;
        used += got;
        block = std::min<qint64>(used, 16 * 1024 * 1024);
    }
    reader->Close();
    data.resize(used);
    data.squeeze();
    return data;
}

namespace {

// Owns the descriptor; the destructor closes it, ignoring errors, only when Close was not called.
class LocalFileReader : public FileReader {
public:
    LocalFileReader(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    ~LocalFileReader() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Keeps reading until maxSize bytes or end of file, retrying interrupted reads, so a return
    // shorter than maxSize always means end of file.
    qint64 Read(char* data, qint64 maxSize) override
    {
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

    // The descriptor is forgotten before closing, so the destructor never closes it twice even
    // when this throws; an interrupted close counts as done.
    void Close() override
    {
        const int fd = m_fd;
        m_fd = -1;
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
            throw InOutError(FileOperation::Close, m_path, SystemErrorText(errno));
    }

private:
    int m_fd;
    QString m_path;
};

// An empty name is never a file; stat follows symbolic links.
bool IsRegularFile(const QString& native)
{
    struct stat info;
    return !native.isEmpty() && ::stat(QFile::encodeName(native).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool Exists(const QString& native)
{
    struct stat info;
    return ::stat(QFile::encodeName(native).constData(), &info) == 0;
}

LocalFileSystem& DefaultFiles()
{
    static LocalFileSystem files;
    return files;
}

FileSystem* g_files = nullptr;
FileSystem* g_networkFiles = nullptr;

} // namespace

// "pics\a.png" becomes "pics/a.png"; nothing else changes.
QString LocalFileSystem::NativePath(const QString& path)
{
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

bool LocalFileSystem::IsNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\"));
}

// For "Pics/CAT.png" when only "pics/cat.png" exists: "Pics" is missing, so "." is listed and
// "pics" taken; then "pics/CAT.png" is missing, so "cat.png" is found in "pics". Among names
// differing only in case, the first in name order wins. Any name with no match returns the
// unchanged path, so opening it fails under the name asked for.
QString LocalFileSystem::ResolvedPath(const QString& path)
{
    const QString native = NativePath(path);
    if (native.isEmpty() || Exists(native))
        return native;

    // Walk the path one name at a time, taking the exact name where it exists and otherwise the
    // first name in the folder that equals it when case is ignored.
    const bool absolute = native.startsWith(QLatin1Char('/'));
    const QStringList parts = native.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        const QString folder = resolved.isEmpty() ? QStringLiteral(".") : resolved;
        QString candidate = resolved + part;
        if (part != QLatin1String(".") && part != QLatin1String("..") && !Exists(candidate)) {
            QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot,
                                                         QDir::Name);
            auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            if (match == entries.end())
                return native;
            candidate = resolved + *match;
        }
        resolved = candidate + QLatin1Char('/');
    }
    // Drops the slash added after the last name.
    resolved.chop(1);
    return resolved;
}

// Without a network file system, network paths never exist.
bool LocalFileSystem::FileExists(const QString& path)
{
    if (IsNetworkPath(path)) {
        FileSystem* network = NetworkFiles();
        return network && network->FileExists(path);
    }
    return IsRegularFile(ResolvedPath(path));
}

// The reader is created before the checks, so its destructor closes the descriptor when a check
// throws.
std::unique_ptr<FileReader> LocalFileSystem::OpenRead(const QString& path)
{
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
    auto reader = std::make_unique<LocalFileReader>(fd, path);
    // Names come from question files: a device or a pipe would never end, so only regular files are read.
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw InOutError(FileOperation::Open, path, SystemErrorText(errno));
    if (S_ISDIR(info.st_mode))
        throw InOutError(FileOperation::Open, path, SystemErrorText(EISDIR));
    if (!S_ISREG(info.st_mode))
        throw InOutError(FileOperation::Open, path, QStringLiteral("это не обычный файл, а устройство или канал"));
    return reader;
}

// Not owned; null turns network paths off.
void SetNetworkFiles(FileSystem* network)
{
    g_networkFiles = network;
}

FileSystem* NetworkFiles()
{
    return g_networkFiles;
}

namespace {
thread_local NetworkWaitBudget* t_budget = nullptr;
}

// Capped by the enclosing budget, e.g. 1000 requested with 300 left outside gives 300. Budgets
// must end in reverse order of creation, as objects on the stack do.
NetworkWaitBudget::NetworkWaitBudget(int ms)
    : m_outer(t_budget), m_remaining(m_outer ? std::min<qint64>(ms, m_outer->m_remaining) : ms)
{
    t_budget = this;
}

NetworkWaitBudget::~NetworkWaitBudget()
{
    t_budget = m_outer;
}

// The innermost budget, never below 0; with none, DefaultMs.
int NetworkWaitBudget::RemainingMs()
{
    return t_budget ? int(std::max<qint64>(t_budget->m_remaining, 0)) : DefaultMs;
}

// Taken from every enclosing budget too, so an outer one counts time spent inside inner ones.
void NetworkWaitBudget::Spend(qint64 ms)
{
    for (NetworkWaitBudget* budget = t_budget; budget; budget = budget->m_outer)
        budget->m_remaining -= ms;
}

// Not owned; SetFiles(nullptr) brings the static default back.
FileSystem& Files()
{
    return g_files ? *g_files : DefaultFiles();
}

void SetFiles(FileSystem* files)
{
    g_files = files;
}

} // namespace bravikon
