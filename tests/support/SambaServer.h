// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real Samba server for the tests of the teacher's share.

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace bravikon::test {

// smbd on 127.0.0.1 only, serving a read-only, guest-only share "сеть" and a drop box "журнал" where
// guests create files but cannot list the folder, which belongs to the teacher, an ordinary user
// (as the README tells a teacher). Its smb.conf and every
// folder it writes (locks, state, cache, private, pid, logs) live in a temporary folder; it uses
// port 445 when that is free, else any free port. It is stopped, with every process it started,
// by their process ids when the object goes: a failing test leaves nothing running, and should
// the test process die, smbd gets SIGTERM from the kernel.
class SambaServer {
public:
    SambaServer();
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    // Why no server can run on this machine (smbd or smbclient missing, not root), or empty.
    static QString Unavailable();

    // Starts smbd and waits until it serves the share; again on the same port after Stop. False,
    // with Error() saying why, when not.
    bool Start();
    // Stops smbd and the processes it started (samba-dcerpcd and its workers included).
    void Stop();
    bool Running() const { return m_process != nullptr; }

    // Stops (SIGSTOP) or resumes every server process: a server that no longer answers.
    void Freeze();
    void Thaw();

    QString Error() const { return m_error; }
    quint16 Port() const { return m_port; }
    // "\\127.0.0.1\сеть".
    static QString Unc();
    // The folder the share serves.
    QString ShareRoot() const;
    // "\\127.0.0.1\журнал", and the folder it serves (mode 1733, TeacherUid's).
    static QString DropBoxUnc();
    QString DropBoxRoot() const;
    // The teacher's user and group on the teacher's computer: neither root nor the guest account.
    static constexpr unsigned TeacherUid = 65532;
    // The smbclient command line for the share at unc, as a guest; for tests that look at a share
    // as a pupil's computer would.
    QStringList ClientArguments(const QString& unc) const;
    // Puts a file into the share (folders separated by "/"), creating its folders.
    void AddFile(const QString& relativePath, const QByteArray& bytes,
                 QFileDevice::Permissions permissions = DefaultPermissions);
    // Every log the server wrote so far, for a failure message.
    QString Logs() const;

    static constexpr QFileDevice::Permissions DefaultPermissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

private:
    enum class Probe { Serving, NotYet, Foreign };
    bool startOn(quint16 port);
    Probe probe();
    QList<qint64> serverProcesses() const;
    QString configPath() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_marker;
    QString m_error;
    quint16 m_port = 0;
    qint64 m_pid = 0;
};

// A port on 127.0.0.1 where the teacher's computer does not answer as it should:
// - Closed: nothing listens; a connection is refused at once (a computer without a server);
// - Silent: a socket takes connections (the kernel completes them) and never answers (a hung server);
// - Dropping: a listener whose queue is full, so the kernel drops every further connection
//   request unanswered (an address that drops packets, such as a switched-off computer's).
class SilentPort {
public:
    enum Kind { Closed, Silent, Dropping };
    explicit SilentPort(Kind kind);
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    quint16 Port = 0;

private:
    int m_fd = -1;
    QList<int> m_queued; // connections that fill the queue
};

} // namespace bravikon::test
