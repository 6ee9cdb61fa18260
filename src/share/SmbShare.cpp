// SPDX-License-Identifier: GPL-3.0-or-later
#include "share/SmbShare.h"

#include <QStringList>
#include <QUrl>

#ifdef Q_OS_WIN
#include <QFile>
#include <QFileInfo>

#include <windows.h>

#include <algorithm>
#include <string>
#else
#include <libsmbclient.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>
#endif

namespace bravikon {

QByteArray SmbShare::Url(const QString& path, const QString& server) {
    if (!path.startsWith(QLatin1String("\\\\")))
        return {};
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = rest.split(QLatin1Char('\\'));
    if (parts.size() < 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return {};
    if (!NamesAComputer(parts[0]) || (!server.isEmpty() && !NamesAComputer(server)))
        return {};
    QByteArray url = "smb://" + (server.isEmpty() ? parts[0] : server).toUtf8();
    for (qsizetype i = 1; i < parts.size(); ++i)
        url += '/' + QUrl::toPercentEncoding(parts[i]);
    return url;
}

#ifdef Q_OS_WIN

// Windows reaches the share by itself, with the pupil's own logon.
struct SmbShare::Client {};

namespace {

class UncReader : public FileReader {
public:
    explicit UncReader(const QString& path) : m_path(path), m_file(path) {}
    bool Open() { return m_file.open(QIODevice::ReadOnly); }
    QString Error() const { return m_file.errorString(); }

    qint64 Read(char* data, qint64 maxSize) override {
        const qint64 n = m_file.read(data, maxSize);
        if (n < 0)
            throw InOutError(FileOperation::Read, m_path, m_file.errorString());
        return n;
    }
    void Close() override { m_file.close(); }

private:
    QString m_path;
    QFile m_file;
};

} // namespace

SmbShare::SmbShare(quint16 port) : m_port(port) {}
SmbShare::~SmbShare() = default;

// The system resolves the name itself; the address found beforehand is not needed.
bool SmbShare::FileExists(const QString& path, const QString&) {
    return QFileInfo(path).isFile();
}

bool SmbShare::ServerLost() const {
    return false;
}

void SmbShare::Idle() {}

std::unique_ptr<FileReader> SmbShare::OpenRead(const QString& path, const QString&) {
    auto reader = std::make_unique<UncReader>(path);
    if (!reader->Open())
        throw InOutError(FileOperation::Open, path, reader->Error());
    return reader;
}

namespace {

QString SystemReason(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString reason = text ? QString::fromWCharArray(text).trimmed() : QString();
    LocalFree(text);
    return QStringLiteral("%1 (код %2)").arg(reason).arg(error);
}

std::wstring Native(const QString& path) {
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native.toStdWString();
}

class UncWriter : public FileWriter {
public:
    UncWriter(HANDLE file, QString path) : m_file(file), m_path(std::move(path)) {}
    ~UncWriter() override {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    QString Path() const override { return m_path; }
    void Write(const QByteArray& bytes) override {
        qint64 done = 0;
        while (done < bytes.size()) {
            DWORD written = 0;
            const DWORD count = DWORD(std::min<qint64>(bytes.size() - done, 1 << 20));
            if (!WriteFile(m_file, bytes.constData() + done, count, &written, nullptr))
                throw InOutError(FileOperation::Write, m_path, SystemReason(GetLastError()));
            done += written;
        }
    }
    void Sync() override {
        if (!FlushFileBuffers(m_file))
            throw InOutError(FileOperation::Sync, m_path, SystemReason(GetLastError()));
    }
    void Close() override {
        const HANDLE file = m_file;
        m_file = INVALID_HANDLE_VALUE;
        if (file != INVALID_HANDLE_VALUE && !CloseHandle(file))
            throw InOutError(FileOperation::Close, m_path, SystemReason(GetLastError()));
    }

private:
    HANDLE m_file;
    QString m_path;
};

} // namespace

std::unique_ptr<FileWriter> SmbShare::CreateNew(const QString& path, const QString&) {
    const HANDLE file = CreateFileW(Native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return nullptr;
        throw InOutError(FileOperation::Create, path, SystemReason(error));
    }
    return std::make_unique<UncWriter>(file, path);
}

// Without MOVEFILE_REPLACE_EXISTING the rename never replaces a file.
bool SmbShare::RenameNew(const QString& from, const QString& to, const QString&) {
    if (MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return false;
    throw InOutError(FileOperation::Rename, to, SystemReason(error));
}

void SmbShare::MakeFolder(const QString& path, const QString&) {
    if (!CreateDirectoryW(Native(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw InOutError(FileOperation::Create, path, SystemReason(GetLastError()));
}

void SmbShare::Remove(const QString& path, const QString&) {
    if (!DeleteFileW(Native(path).c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            throw InOutError(FileOperation::Remove, path, SystemReason(error));
    }
}

#else

namespace {

// Errors that say the server did not answer, as opposed to an answer such as "no such file".
bool LostServer(int error) {
    switch (error) {
    case ETIMEDOUT:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case EPIPE:
    case ENOTCONN:
        return true;
    default:
        return false;
    }
}

// The server's reason in words a teacher understands.
QString Reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("доступ запрещён");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("файла нет на компьютере учителя");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят другой программой");
    case ETIMEDOUT:
        return QStringLiteral("компьютер учителя не отвечает");
    case EIO:
        return QStringLiteral("ошибка чтения или записи на компьютере учителя");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на компьютере учителя нет места");
    case EEXIST:
        return QStringLiteral("файл с таким именем уже есть");
    case ENOMEM:
        return QStringLiteral("не хватает памяти");
    default:
        if (LostServer(error))
            return QStringLiteral("связь с компьютером учителя прервана");
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString ReasonText(int error) {
    return QStringLiteral("%1 (код %2)").arg(Reason(error)).arg(error);
}

// The guest: no password, and nothing taken from the pupil's own logon.
void GuestLogin(SMBCCTX*, const char*, const char*, char*, int, char* user, int userSize, char* password,
                int passwordSize) {
    if (userSize > 0)
        qstrncpy(user, "guest", size_t(userSize));
    if (passwordSize > 0)
        password[0] = '\0';
}

void DropLog(void*, int, const char*) {}

// Small requests keep each answer quick on a busy classroom network, so the timeout only
// ever catches a server that is gone.
constexpr size_t MaxRequest = 64 * 1024;

// Within one call the library may look for its connection more than once.
constexpr qint64 ReuseMs = 1000;

} // namespace

struct SmbShare::Client {
    SMBCCTX* Context = nullptr;
    QElapsedTimer LastAnswer; // invalid: reconnect at the next call
    bool Lost = false;        // the last call failed for want of an answer

    explicit Client(quint16 port) {
        SMBCCTX* context = smbc_new_context();
        if (!context)
            return;
        smbc_setDebug(context, 0);
        smbc_setLogCallback(context, nullptr, DropLog);
        smbc_setUser(context, "guest");
        smbc_setFunctionAuthDataWithContext(context, GuestLogin);
        smbc_setOptionUseKerberos(context, false);
        smbc_setOptionFallbackAfterKerberos(context, true);
        smbc_setOptionUseCCache(context, false);
        smbc_setOptionNoAutoAnonymousLogin(context, false);
        smbc_setOptionOpenShareMode(context, SMBC_SHAREMODE_DENY_NONE);
        smbc_setOptionUserData(context, this);
        smbc_setFunctionCheckServer(context, CheckServer);
        smbc_setTimeout(context, TimeoutMs);
        smbc_setPort(context, port);
        if (!smbc_init_context(context)) {
            smbc_free_context(context, 1);
            return;
        }
        Context = context;
    }
    ~Client() {
        if (!Context)
            return;
        // The connections end (unless the server stopped answering: a goodbye would only wait for
        // it again), but the context is kept, still reachable, to the end of the process: freeing
        // the last one tears the library's process-wide state down for nothing.
        Release();
        smbc_setOptionUserData(Context, nullptr);
        static auto* const kept = new std::vector<SMBCCTX*>;
        kept->push_back(Context);
    }

    // Notes how the last call went: a call the server answered, even with an error, keeps the
    // connection; one it did not answer drops it.
    void Called(bool ok, int error) {
        Lost = !ok && LostServer(error);
        if (Lost)
            LastAnswer.invalidate();
        else
            LastAnswer.start();
    }

    // Ends the connection once the calls are done, so that the teacher's computer holds no idle
    // sessions (a Windows desktop takes 20 at most, fewer than a lab has pupils). Skipped when
    // the server did not answer: a polite goodbye would only wait for it once more.
    void Release() {
        if (LastAnswer.isValid())
            smbc_getFunctionPurgeCachedServers(Context)(Context);
    }

    // Whether a cached connection may be used again. The library's own check sends an echo, and
    // on a server that went away it would wait for that echo, then for a polite disconnect, then
    // for the new connection; a connection is only ever reused by calls in quick succession, so
    // one that did not answer last time is dropped at once.
    static int CheckServer(SMBCCTX* context, SMBCSRV*) {
        const auto* client = static_cast<const Client*>(smbc_getOptionUserData(context));
        return client && client->LastAnswer.isValid() && client->LastAnswer.elapsed() <= ReuseMs ? 0 : 1;
    }
};

namespace {

class SmbReader : public FileReader {
public:
    SmbReader(SmbShare::Client& client, SMBCFILE* file, QString path)
        : m_client(client), m_file(file), m_path(std::move(path)) {}
    ~SmbReader() override {
        // A file on a server that stopped answering is left open: closing it would wait for the
        // server twice more (the close, then the library's goodbye to the server).
        if (m_file && !m_lost)
            smbc_getFunctionClose(m_client.Context)(m_client.Context, m_file);
    }

    qint64 Read(char* data, qint64 maxSize) override {
        if (!m_file || maxSize <= 0)
            return 0;
        const size_t count = std::min(size_t(maxSize), MaxRequest);
        const ssize_t n = smbc_getFunctionRead(m_client.Context)(m_client.Context, m_file, data, count);
        const int error = errno;
        m_client.Called(n >= 0, error);
        if (n < 0) {
            m_lost = LostServer(error);
            throw InOutError(FileOperation::Read, m_path, ReasonText(error));
        }
        return n;
    }

    void Close() override {
        if (!m_file || m_lost)
            return;
        SMBCFILE* file = m_file;
        m_file = nullptr;
        const int result = smbc_getFunctionClose(m_client.Context)(m_client.Context, file);
        const int error = errno;
        m_client.Called(result >= 0, error);
        if (result < 0)
            throw InOutError(FileOperation::Close, m_path, ReasonText(error));
    }

private:
    SmbShare::Client& m_client;
    SMBCFILE* m_file;
    QString m_path;
    bool m_lost = false;
};

// A new file being written on the share. Every byte is on the server once a write returns: the
// library writes through, so Sync has nothing left to do.
class SmbWriter : public FileWriter {
public:
    SmbWriter(SmbShare::Client& client, SMBCFILE* file, QString path)
        : m_client(client), m_file(file), m_path(std::move(path)) {}
    ~SmbWriter() override {
        if (m_file && !m_lost)
            smbc_getFunctionClose(m_client.Context)(m_client.Context, m_file);
    }

    QString Path() const override { return m_path; }

    void Write(const QByteArray& bytes) override {
        if (!m_file)
            throw InOutError(FileOperation::Write, m_path, ReasonText(EBADF));
        qint64 done = 0;
        while (done < bytes.size()) {
            const size_t count = std::min(size_t(bytes.size() - done), MaxRequest);
            const ssize_t n = smbc_getFunctionWrite(m_client.Context)(m_client.Context, m_file,
                                                                      bytes.constData() + done, count);
            const int error = n == 0 ? EIO : errno;
            m_client.Called(n > 0, error);
            if (n <= 0) {
                m_lost = LostServer(error);
                throw InOutError(FileOperation::Write, m_path, ReasonText(error));
            }
            done += n;
        }
    }

    void Sync() override {}

    void Close() override {
        if (!m_file || m_lost)
            return;
        SMBCFILE* file = m_file;
        m_file = nullptr;
        const int result = smbc_getFunctionClose(m_client.Context)(m_client.Context, file);
        const int error = errno;
        m_client.Called(result >= 0, error);
        if (result < 0)
            throw InOutError(FileOperation::Close, m_path, ReasonText(error));
    }

private:
    SmbShare::Client& m_client;
    SMBCFILE* m_file;
    QString m_path;
    bool m_lost = false;
};

} // namespace

SmbShare::SmbShare(quint16 port) : m_port(port) {}
// Readers still open hold the context: they must be gone before the share.
SmbShare::~SmbShare() = default;

SmbShare::Client& SmbShare::client() {
    if (!m_client)
        m_client = std::make_unique<Client>(m_port);
    return *m_client;
}

bool SmbShare::ServerLost() const {
    return m_client && m_client->Lost;
}

void SmbShare::Idle() {
    if (m_client && m_client->Context)
        m_client->Release();
}

bool SmbShare::FileExists(const QString& path, const QString& server) {
    const QByteArray url = Url(path, server);
    if (url.isEmpty())
        return false;
    Client& c = client();
    if (!c.Context)
        return false;
    struct stat status {};
    const int result = smbc_getFunctionStat(c.Context)(c.Context, url.constData(), &status);
    c.Called(result >= 0, errno);
    return result >= 0 && S_ISREG(status.st_mode);
}

std::unique_ptr<FileReader> SmbShare::OpenRead(const QString& path, const QString& server) {
    const QByteArray url = Url(path, server);
    if (url.isEmpty())
        throw InOutError(FileOperation::Open, path, ReasonText(ENOENT));
    Client& c = client();
    if (!c.Context)
        throw InOutError(FileOperation::Open, path, QStringLiteral("клиент общих папок Samba не запустился"));
    errno = 0;
    SMBCFILE* file = smbc_getFunctionOpen(c.Context)(c.Context, url.constData(), O_RDONLY, 0);
    const int error = errno ? errno : EIO;
    c.Called(file != nullptr, error);
    if (!file)
        throw InOutError(FileOperation::Open, path, ReasonText(error));
    return std::make_unique<SmbReader>(c, file, path);
}

SmbShare::Client& SmbShare::ready(FileOperation operation, const QString& path) {
    Client& c = client();
    if (!c.Context)
        throw InOutError(operation, path, QStringLiteral("клиент общих папок Samba не запустился"));
    return c;
}

std::unique_ptr<FileWriter> SmbShare::CreateNew(const QString& path, const QString& server) {
    const QByteArray url = Url(path, server);
    if (url.isEmpty())
        throw InOutError(FileOperation::Create, path, ReasonText(ENOENT));
    Client& c = ready(FileOperation::Create, path);
    errno = 0;
    SMBCFILE* file =
        smbc_getFunctionOpen(c.Context)(c.Context, url.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const int error = errno ? errno : EIO;
    c.Called(file != nullptr, error);
    if (!file) {
        if (error == EEXIST)
            return nullptr;
        throw InOutError(FileOperation::Create, path, ReasonText(error));
    }
    return std::make_unique<SmbWriter>(c, file, path);
}

bool SmbShare::RenameNew(const QString& from, const QString& to, const QString& server) {
    const QByteArray source = Url(from, server);
    const QByteArray target = Url(to, server);
    if (source.isEmpty() || target.isEmpty())
        throw InOutError(FileOperation::Rename, to, ReasonText(ENOENT));
    Client& c = ready(FileOperation::Rename, to);
    // The library's rename deletes a file in its way and tries again, so the name is looked at
    // first. Between the look and the rename only this computer could make that name: a name of
    // the results journal belongs to one record, which one process at a time sends.
    struct stat status {};
    errno = 0;
    int result = smbc_getFunctionStat(c.Context)(c.Context, target.constData(), &status);
    int error = errno;
    c.Called(result >= 0, error);
    if (result >= 0)
        return false;
    if (c.Lost)
        throw InOutError(FileOperation::Rename, to, ReasonText(error));
    errno = 0;
    result = smbc_getFunctionRename(c.Context)(c.Context, source.constData(), c.Context, target.constData());
    error = errno ? errno : EIO;
    c.Called(result >= 0, error);
    if (result >= 0)
        return true;
    if (error == EEXIST)
        return false;
    throw InOutError(FileOperation::Rename, to, ReasonText(error));
}

void SmbShare::MakeFolder(const QString& path, const QString& server) {
    const QByteArray url = Url(path, server);
    if (url.isEmpty())
        throw InOutError(FileOperation::Create, path, ReasonText(ENOENT));
    Client& c = ready(FileOperation::Create, path);
    errno = 0;
    const int result = smbc_getFunctionMkdir(c.Context)(c.Context, url.constData(), 0755);
    const int error = errno ? errno : EIO;
    c.Called(result >= 0 || error == EEXIST, error);
    if (result < 0 && error != EEXIST)
        throw InOutError(FileOperation::Create, path, ReasonText(error));
}

void SmbShare::Remove(const QString& path, const QString& server) {
    const QByteArray url = Url(path, server);
    if (url.isEmpty())
        return;
    Client& c = ready(FileOperation::Remove, path);
    errno = 0;
    const int result = smbc_getFunctionUnlink(c.Context)(c.Context, url.constData());
    const int error = errno ? errno : EIO;
    c.Called(result >= 0 || error == ENOENT, error);
    if (result < 0 && error != ENOENT)
        throw InOutError(FileOperation::Remove, path, ReasonText(error));
}

#endif

} // namespace bravikon

extern "C" Q_DECL_EXPORT bravikon::ShareClient* bravikon_open_share_client(quint16 port) {
    static_assert(std::is_same_v<decltype(&bravikon_open_share_client), bravikon::OpenShareClientFunction>);
    return new bravikon::SmbShare(port);
}
