#pragma once

#include "FileAccess.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace bravikon {

// Files on another computer, named by UNC paths "\\HOST\share\folder\file", read as the guest:
// no password is asked for, kept or logged.
//
// On Windows the path is opened as it stands. Elsewhere it goes through Samba's client library,
// which keeps process-wide state and is not thread-safe: use one SmbShare, from the user-interface
// thread only. The library is set up at the first call, not at construction, so start-up stays
// instant and a run that never looks at the share never touches the network.
//
// A computer, share, folder or file that cannot be reached counts as missing. Each call makes its
// own connection and ends it, and every wait for the server is bounded by TimeoutMs: a teacher's
// computer that is switched off or hung costs a call one wait, or two right after it stopped
// answering in the middle of a call.
class SmbShare : public FileSystem {
public:
    // The port comes from the setting TeacherPort at the first call (0: the standard ports).
    SmbShare();
    // A fixed port; 0 means the standard ports (445, then 139).
    explicit SmbShare(quint16 port);
    ~SmbShare() override;
    SmbShare(const SmbShare&) = delete;
    SmbShare& operator=(const SmbShare&) = delete;

    bool FileExists(const QString& path) override;
    std::unique_ptr<FileReader> OpenRead(const QString& path) override;

    // "\\HOST\share\a\b.txt" -> "smb://HOST/share/a/b.txt", names encoded as UTF-8 and
    // percent-escaped; "/" separates folders like "\". Empty when the path names no file on a
    // share: not a UNC path, no host, no share, or a host that would change the URL's meaning.
    static QByteArray Url(const QString& path);

    // Longest wait for one answer of the server (connecting included).
    static constexpr int TimeoutMs = 1200;

    // The library's client and what it knows of the server; made at the first call.
    struct Client;

private:
    Client& client();

    std::unique_ptr<Client> m_client;
    int m_port; // -1: read TeacherPort at the first call
};

// The TCP port of the teacher's file server, from the setting TeacherPort; 0 (the standard
// ports) when it is not set or not a port number. Not used on Windows, where a UNC path names
// no port.
quint16 TeacherPort();

} // namespace bravikon
