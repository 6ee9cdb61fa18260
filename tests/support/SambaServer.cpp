// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SambaServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bravikon::test {

namespace {

// A function, not a global: tests build their paths from Unc() during static initialisation.
QString ShareName() {
    // A Cyrillic share name, so every path through the share carries characters outside ASCII.
    return QStringLiteral("сеть");
}

// Folders the guest account, which reads the share, must get through.
constexpr QFileDevice::Permissions Traversable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Searches PATH first and then the sbin folders, where smbd often lies outside a normal user's
// PATH. Returns empty when neither search finds the program.
QString FindProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    return path;
}

// Binds 127.0.0.1:port (0: any) and gives back the port bound, or 0 when it is taken.
quint16 BindProbe(quint16 port) {
    // With port 0 the kernel picks a free port, and getsockname reads it back. The socket is
    // closed before returning, so the port is free again; PortLock keeps other fixtures from
    // taking it before smbd binds it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    quint16 bound = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        bound = ntohs(address.sin_port);
    ::close(fd);
    return bound;
}

// The process's command line and parent, from /proc; false once it is gone or a zombie.
bool ReadProcess(qint64 pid, QList<QByteArray>* arguments, qint64* parent) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold spaces, so read after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[0] == "Z")
        return false;
    if (parent)
        *parent = fields[1].toLongLong();
    if (arguments) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly))
            *arguments = cmdline.readAll().split('\0');
    }
    return true;
}

bool Alive(qint64 pid) {
    return ReadProcess(pid, nullptr, nullptr);
}

// Held while a fixture picks its port and starts smbd. smbd binds with SO_REUSEPORT, so two
// servers started at once on a port that both found free would share it, each answering half of
// the connections; once a server listens, the next fixture finds its port taken.
class PortLock {
public:
    // flock blocks until the fixture holding the lock closes its descriptor in ~PortLock. If the
    // file cannot be opened, the fixture runs without the lock.
    PortLock() {
        const QByteArray path = QFile::encodeName(QDir::tempPath() + "/bravikon-samba-fixture.lock");
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~PortLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

// Everything lives under one temporary folder: the share, the drop box, and every state, log and
// pid folder that smb.conf points at. The folder is deleted with the object.
SambaServer::SambaServer()
    : m_dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/bravikon-samba-XXXXXX")) {
    const QString root = m_dir->path();
    for (const char* folder : {"share", "drop", "lock", "state", "cache", "private", "pid", "log", "ncalrpc"})
        QDir(root).mkpath(folder);
    QFile::setPermissions(root, Traversable);
    QFile::setPermissions(ShareRoot(), Traversable);
    // Everyone may create in it, nobody but its owner (the teacher) list it, and the sticky bit
    // keeps each file its owner's, or the folder's owner's to remove.
    // Only root may give it away; without root no server runs anyway.
    [[maybe_unused]] const int given =
        ::chown(QFile::encodeName(DropBoxRoot()).constData(), TeacherUid, TeacherUid);
    ::chmod(QFile::encodeName(DropBoxRoot()).constData(), 01733);
    // Tells this server from any other that answers on the same port.
    m_marker = QStringLiteral(".fixture-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    // The probe lists this file by name, so only this server passes it.
    AddFile(m_marker, {});
}

SambaServer::~SambaServer() {
    Stop();
}

QString SambaServer::Unavailable() {
    if (FindProgram("smbd").isEmpty())
        return QStringLiteral("smbd is not installed (scripts/setup installs samba)");
    if (FindProgram("smbclient").isEmpty())
        return QStringLiteral("smbclient is not installed (scripts/setup installs it)");
    if (::geteuid() != 0)
        return QStringLiteral("smbd needs root to serve files as the guest account");
    return {};
}

QString SambaServer::Unc() {
    // Does not depend on the port; clients get the port from ClientArguments.
    return QStringLiteral("\\\\127.0.0.1\\") + ShareName();
}

QString SambaServer::ShareRoot() const {
    return m_dir->path() + "/share";
}

QString SambaServer::DropBoxUnc() {
    return QStringLiteral("\\\\127.0.0.1\\журнал");
}

QString SambaServer::DropBoxRoot() const {
    return m_dir->path() + "/drop";
}

QStringList SambaServer::ClientArguments(const QString& unc) const {
    QString service = unc;
    service.replace('\\', '/');
    return {"--configfile=" + configPath(), "--no-pass", "--port=" + QString::number(m_port), service};
}

QString SambaServer::configPath() const {
    return m_dir->path() + "/smb.conf";
}

void SambaServer::AddFile(const QString& relativePath, const QByteArray& bytes,
                          QFileDevice::Permissions permissions) {
    const QString path = ShareRoot() + '/' + relativePath;
    QString folder = QFileInfo(path).path();
    QDir().mkpath(folder);
    // Walks up from the file's folder and makes each folder up to the share root traversable, so
    // the guest can reach nested files. The share root itself was set in the constructor.
    while (folder.size() > ShareRoot().size()) {
        QFile::setPermissions(folder, Traversable);
        folder = QFileInfo(folder).path();
    }
    QFile file(path);
    // Adds owner write so that a file added earlier as read-only can be overwritten. The requested
    // permissions are applied last.
    if (file.exists())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    file.setPermissions(permissions);
}

// Tries the earlier port first, then 445, then three kernel-picked ports; a 0 from BindProbe means
// taken and is skipped. The lock is held through startOn, so once smbd listens the next fixture
// finds that port taken.
bool SambaServer::Start() {
    if (m_process)
        return true;
    m_error = Unavailable();
    if (!m_error.isEmpty())
        return false;
    const PortLock lock;
    QList<quint16> ports;
    if (m_port != 0 && BindProbe(m_port) == m_port)
        ports << m_port;
    if (BindProbe(445) == 445)
        ports << 445;
    for (int i = 0; i < 3; ++i)
        ports << BindProbe(0);
    for (quint16 port : ports) {
        if (port != 0 && startOn(port))
            return true;
    }
    return false;
}

bool SambaServer::startOn(quint16 port) {
    const QString root = m_dir->path();
    QFile config(configPath());
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = "cannot write " + configPath();
        return false;
    }
    // After .arg(port) fills %1, the two-argument arg fills the lowest remaining markers: %2 gets
    // root and %3 the share name. Every state and log path sits under root.
    config.write(QStringLiteral("[global]\n"
                                "  server role = standalone server\n"
                                "  disable netbios = yes\n"
                                "  smb ports = %1\n"
                                "  interfaces = 127.0.0.1\n"
                                "  bind interfaces only = yes\n"
                                "  lock directory = %2/lock\n"
                                "  state directory = %2/state\n"
                                "  cache directory = %2/cache\n"
                                "  private dir = %2/private\n"
                                "  pid directory = %2/pid\n"
                                "  ncalrpc dir = %2/ncalrpc\n"
                                "  log file = %2/log/log.%m\n"
                                "  logging = file\n"
                                "  log level = 1\n"
                                "  map to guest = Bad User\n"
                                "  guest account = nobody\n"
                                "  passdb backend = tdbsam\n"
                                "  load printers = no\n"
                                "  printcap name = /dev/null\n"
                                "  disable spoolss = yes\n"
                                "  usershare path =\n"
                                "  registry shares = no\n"
                                "\n"
                                "[%3]\n"
                                "  path = %2/share\n"
                                "  guest ok = yes\n"
                                "  guest only = yes\n"
                                "  read only = yes\n"
                                "\n"
                                "[журнал]\n"
                                "  path = %2/drop\n"
                                "  guest ok = yes\n"
                                "  guest only = yes\n"
                                "  read only = no\n"
                                "  directory mask = 0307\n"
                                "  force directory mode = 0307\n"
                                "  case sensitive = yes\n")
                     .arg(port)
                     .arg(root, ShareName())
                     .toUtf8());
    config.close();

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(FindProgram("smbd"));
    m_process->setArguments({"--foreground", "--configfile=" + configPath()});
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Should the test process die, the kernel stops smbd.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        m_error = "smbd did not start: " + m_process->errorString();
        // Dropping the process lets Start's loop try the next port.
        m_process.reset();
        return false;
    }

    m_port = port;
    m_pid = m_process->processId();
    // Polls every 100 ms for up to 20 s, though a single probe may take up to 10 s of that. A
    // stopped smbd or a foreign answer ends the wait early with its own message.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("smbd stopped on port %1:\n%2").arg(port).arg(Logs());
            break;
        }
        const Probe answer = probe();
        if (answer == Probe::Serving) {
            m_error.clear();
            return true;
        }
        if (answer == Probe::Foreign) {
            m_error = QStringLiteral("another server answers on port %1").arg(port);
            break;
        }
        QThread::msleep(100);
    }
    if (deadline.hasExpired())
        m_error = QStringLiteral("smbd did not answer on port %1:\n%2").arg(port).arg(Logs());
    // Stops smbd and its helpers before Start tries another port.
    Stop();
    return false;
}

// Serving only when smbclient lists the marker. NO_SUCH_FILE means a share of this name without
// the marker; BAD_NETWORK_NAME means a server lacking this share; both come from another server.
// Anything else, such as a refused connection during startup, is NotYet.
SambaServer::Probe SambaServer::probe() {
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(FindProgram("smbclient"),
                 {"--configfile=" + configPath(), "--no-pass", "--port=" + QString::number(m_port),
                  "//127.0.0.1/" + ShareName(), "--command=ls " + m_marker});
    if (!client.waitForFinished(10000)) {
        client.kill();
        client.waitForFinished();
        return Probe::NotYet;
    }
    if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0)
        return Probe::Serving;
    const QByteArray output = client.readAll();
    if (output.contains("NT_STATUS_NO_SUCH_FILE") || output.contains("NT_STATUS_BAD_NETWORK_NAME"))
        return Probe::Foreign;
    return Probe::NotYet;
}

QList<qint64> SambaServer::serverProcesses() const {
    QList<qint64> pids;
    if (m_pid <= 0)
        return pids;
    if (Alive(m_pid))
        pids << m_pid;
    // smbd's own children, and the helpers it starts on demand (samba-dcerpcd and its workers,
    // which leave smbd's process tree), all of which run on this server's smb.conf.
    const QByteArray configArgument = ("--configfile=" + configPath()).toUtf8();
    // Scans every numeric /proc entry. The config path contains this fixture's unique temporary
    // folder, so it matches no other fixture's processes.
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool numeric = false;
        const qint64 pid = it.next().section('/', -1).toLongLong(&numeric);
        if (!numeric || pid == m_pid)
            continue;
        QList<QByteArray> arguments;
        qint64 parent = 0;
        if (!ReadProcess(pid, &arguments, &parent))
            continue;
        if (parent == m_pid || arguments.contains(configArgument))
            pids << pid;
    }
    return pids;
}

void SambaServer::Freeze() {
    // SIGSTOP leaves connections open but unanswered until Thaw sends SIGCONT. Only processes
    // found at this moment are affected.
    for (qint64 pid : serverProcesses())
        ::kill(pid_t(pid), SIGSTOP);
}

void SambaServer::Thaw() {
    for (qint64 pid : serverProcesses())
        ::kill(pid_t(pid), SIGCONT);
}

void SambaServer::Stop() {
    if (!m_process)
        return;
    // A second round catches helpers that started while the first one was stopping.
    for (int round = 0; round < 3; ++round) {
        const QList<qint64> pids = serverProcesses();
        if (pids.isEmpty())
            break;
        for (qint64 pid : pids) {
            ::kill(pid_t(pid), SIGCONT);
            ::kill(pid_t(pid), SIGTERM);
        }
        const QDeadlineTimer deadline(5000);
        // Waiting on smbd through QProcess also reaps it. Each process then gets what is left of
        // the 5 s before SIGKILL.
        m_process->waitForFinished(int(deadline.remainingTime()));
        for (qint64 pid : pids) {
            while (Alive(pid) && !deadline.hasExpired())
                QThread::msleep(20);
            if (Alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    m_pid = 0;
}

SilentPort::SilentPort(Kind kind) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The address was zeroed, so bind took port 0 and the kernel chose a free port, read back
    // here.
    Port = ntohs(address.sin_port);
    switch (kind) {
    case Closed:
        ::close(m_fd);
        m_fd = -1;
        break;
    case Silent:
        ::listen(m_fd, 8);
        break;
    case Dropping:
        // The smallest queue, filled by connections that are never accepted: from then on the
        // kernel ignores connection requests to the port, and a client waits for an answer.
        ::listen(m_fd, 0);
        // Up to 8 non-blocking connects fill the queue. Each socket is kept open so it stays
        // queued, and the loop ends at the first request left unanswered for 200 ms.
        for (int i = 0; i < 8; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            m_queued << client;
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                continue;
            pollfd ready{client, POLLOUT, 0};
            if (::poll(&ready, 1, 200) == 0)
                break; // this request went unanswered: the queue is full
        }
        break;
    }
}

SilentPort::~SilentPort() {
    for (int fd : m_queued)
        ::close(fd);
    if (m_fd >= 0)
        ::close(m_fd);
}

// Combines smbd's merged output with every file in the log folder, each headed by its own name.
QString SambaServer::Logs() const {
    QString text;
    if (m_process)
        text += QString::fromLocal8Bit(m_process->readAll());
    QDirIterator it(m_dir->path() + "/log", QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += "--- " + file.fileName() + '\n' + QString::fromLocal8Bit(file.readAll());
    }
    return text;
}

} // namespace bravikon::test
