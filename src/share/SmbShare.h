// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "share/ShareClient.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace bravikon {

// The share client of the module: UNC paths read, and new files written, as the guest, so no
// password is asked for, kept or logged.
//
// On Windows the path is opened as it stands. Elsewhere it goes through Samba's client library,
// which keeps process-wide state and is not thread-safe: one SmbShare, called from one thread.
// The library is set up at the first call, not at construction.
//
// A computer, share, folder or file that cannot be reached counts as missing. Calls in quick
// succession share one connection, which ends when the caller says it is idle; each answer of the
// server is waited for at most TimeoutMs.
class SmbShare : public ShareClient {
public:
    // 0 means the standard ports (445, then 139).
    explicit SmbShare(quint16 port);
    ~SmbShare() override;
    SmbShare(const SmbShare&) = delete;
    SmbShare& operator=(const SmbShare&) = delete;

    bool FileExists(const QString& path, const QString& server) override;
    std::unique_ptr<FileReader> OpenRead(const QString& path, const QString& server) override;
    bool ServerLost() const override;
    void Idle() override;
    std::unique_ptr<FileWriter> CreateNew(const QString& path, const QString& server) override;
    bool RenameNew(const QString& from, const QString& to, const QString& server) override;
    void MakeFolder(const QString& path, const QString& server) override;
    void Remove(const QString& path, const QString& server) override;

    // "\\HOST\share\a\b.txt" -> "smb://HOST/share/a/b.txt", names encoded as UTF-8 and
    // percent-escaped; "/" separates folders like "\". `server`, when given, replaces HOST. Empty
    // when the path names no file on a share: not a UNC path, no host, no share, or a host that
    // would change the URL's meaning.
    static QByteArray Url(const QString& path, const QString& server = QString());

    // Longest wait for one answer of the server (connecting included).
    static constexpr int TimeoutMs = 1200;

    // The library's client and what it knows of the server; made at the first call.
    struct Client;

private:
    Client& client();
    // The client, set up; throws for operation on path when the library could not start.
    Client& ready(FileOperation operation, const QString& path);

    std::unique_ptr<Client> m_client;
    quint16 m_port;
};

} // namespace bravikon
