// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the share module (libbravikon-share, loaded at the first network lookup) offers the game.

#include "system/FileAccess.h"

#include <QString>
#include <memory>

namespace bravikon {

// Files on the teacher's computer, named by UNC paths "\\HOST\share\folder\file". Every call
// may wait for the network; the caller bounds those waits (TeacherShare). Not thread-safe: one
// thread makes every call, readers' calls included.
class ShareClient {
public:
    virtual ~ShareClient() = default;
    // `server` is where to connect instead of the path's host name (its address, found
    // beforehand), or empty to let the client look the name up itself.
    virtual bool FileExists(const QString& path, const QString& server) = 0;
    // Throws EInOutError with the server's reason.
    virtual std::unique_ptr<FileReader> OpenRead(const QString& path, const QString& server) = 0;
    // Whether the last call, a reader's included, failed because the computer did not answer,
    // rather than with an answer such as "no such file".
    virtual bool ServerLost() const = 0;
    // No call follows for now: connections still open end, so that the teacher's computer
    // holds no idle sessions.
    virtual void Idle() {}

    // Writing, for the results journal: a share where pupils may create files but need not read,
    // change or delete any. Each throws EInOutError with the server's reason; the defaults refuse.

    // A new file, created only when nothing has that name: nullptr when something has.
    virtual std::unique_ptr<FileWriter> CreateNew(const QString& path, const QString& server) {
        Q_UNUSED(server);
        throw InOutError(FileOperation::Create, path, NoWriting());
    }
    // Renames a file within its share unless something is called `to` already: false then.
    virtual bool RenameNew(const QString& from, const QString& to, const QString& server) {
        Q_UNUSED(from);
        Q_UNUSED(server);
        throw InOutError(FileOperation::Rename, to, NoWriting());
    }
    // Makes a folder whose parent exists; an existing one is no error.
    virtual void MakeFolder(const QString& path, const QString& server) {
        Q_UNUSED(server);
        throw InOutError(FileOperation::Create, path, NoWriting());
    }
    // Removes a file; a missing one is no error.
    virtual void Remove(const QString& path, const QString& server) {
        Q_UNUSED(server);
        throw InOutError(FileOperation::Remove, path, NoWriting());
    }

private:
    static QString NoWriting() { return QStringLiteral("запись на компьютер учителя не поддерживается"); }
};

// Whether text can stand as the computer of a UNC path: a name or an address, nothing that would
// name a user, a port or options to the client instead.
inline bool NamesAComputer(const QString& host) {
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral("@:;?#%[]/\\").contains(c))
            return false;
    }
    return true;
}

// The module's one entry: a new client for the given TCP port (0: the standard ports), or
// nullptr when the client library cannot start.
using OpenShareClientFunction = ShareClient* (*)(quint16 port);
inline constexpr char ShareModuleName[] = "bravikon-share";
inline constexpr char OpenShareClientSymbol[] = "bravikon_open_share_client";

} // namespace bravikon
