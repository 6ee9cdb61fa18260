// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PrivateNetwork.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bravikon::test {

namespace {

// Holds the result of EnterPrivateNetwork. Until that runs, this default reason stays, so a test
// that never entered the namespaces skips rather than using the real network.
QString g_unavailable = QStringLiteral("the test did not enter its private network");

// Reads errno, so it must be called right after the system call that failed. For example,
// Failed("unshare") gives "unshare: " followed by the system's text for the error.
QString Failed(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

QString LoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return Failed("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString error;
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        error = Failed("reading the loopback interface");
    else {
        request.ifr_flags |= IFF_UP;
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            error = Failed("bringing the loopback interface up");
    }
    ::close(fd);
    return error;
}

// A UDP socket on 127.0.0.1:53 that takes every query and never answers; kept open to the end.
QString SilentDnsServer() {
    // The descriptor is never closed, so port 53 stays bound and silent for the life of the
    // process. Binding port 53 needs the root already checked by EnterPrivateNetwork.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Failed("binding the silent DNS server");
    return {};
}

QString PrivateResolvConf() {
    // Marking every mount private first keeps the bind mount below inside this mount namespace, so
    // the host's /etc/resolv.conf is left alone.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed("making the mounts private");
    const QByteArray path = QFile::encodeName(QDir::tempPath()) + "/bravikon-resolv-XXXXXX";
    QByteArray name = path;
    // mkstemp overwrites the XXXXXX in name in place, so name holds the real file path afterwards.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return Failed("creating resolv.conf");
    const QByteArray text = "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::fchmod(fd, 0644);
    ::close(fd);
    QString error;
    if (!written)
        error = Failed("writing resolv.conf");
    else if (::mount(name.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        error = Failed("mounting resolv.conf");
    // The mount holds the file; its name is not needed any more.
    ::unlink(name.constData());
    return error;
}

} // namespace

// Each step runs only if the one before it succeeded, and the first failure becomes the stored
// reason. On success the stored reason is SilentDnsServer's empty result. Loopback must be up
// before the server binds 127.0.0.1.
QString EnterPrivateNetwork() {
    if (::geteuid() != 0)
        g_unavailable = QStringLiteral("namespaces of its own need root");
    else if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
        g_unavailable = Failed("unshare");
    else if (QString error = LoopbackUp(); !error.isEmpty())
        g_unavailable = error;
    else if (QString error = PrivateResolvConf(); !error.isEmpty())
        g_unavailable = error;
    else
        g_unavailable = SilentDnsServer();
    return g_unavailable;
}

QString PrivateNetworkUnavailable() {
    return g_unavailable;
}

// Every lookup in the namespace goes to the silent server, so this name never resolves and a
// client waits until its resolver gives up.
QString SilentDnsName() {
    return QStringLiteral("bravikon-teacher-nowhere");
}

} // namespace bravikon::test
