// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The share module's client as the tests use it: on a given port, and one that freezes the
// server in the middle of a file.

#include "share/ShareClient.h"
#include "share/TeacherShare.h"
#include "support/SambaServer.h"
#include "system/Modules.h"

#include <memory>

namespace bravikon::test {

inline std::unique_ptr<ShareClient> ModuleClient(quint16 port, QString* error) {
    const auto open = reinterpret_cast<OpenShareClientFunction>(
        ModuleFunction(ShareModuleName, OpenShareClientSymbol, error));
    return std::unique_ptr<ShareClient>(open ? open(port) : nullptr);
}

// The program's share, its client talking to the server on `port`.
inline TeacherShare::Hooks ShareOnPort(quint16 port) {
    TeacherShare::Hooks hooks;
    hooks.openClient = [port](QString* error) { return ModuleClient(port, error); };
    return hooks;
}

// The module's client, whose readers freeze the server after their first read: a teacher's
// computer that stops answering in the middle of a file.
class FreezingClient : public ShareClient {
public:
    FreezingClient(std::unique_ptr<ShareClient> client, SambaServer& server)
        : m_client(std::move(client)), m_server(server) {}
    bool FileExists(const QString& path, const QString& server) override {
        return m_client->FileExists(path, server);
    }
    std::unique_ptr<FileReader> OpenRead(const QString& path, const QString& server) override {
        return std::make_unique<Reader>(m_client->OpenRead(path, server), m_server);
    }
    bool ServerLost() const override { return m_client->ServerLost(); }
    void Idle() override { m_client->Idle(); }

    // The program's share with such a client for the server.
    static TeacherShare::Hooks Hooks(SambaServer& server) {
        TeacherShare::Hooks hooks;
        hooks.openClient = [&server](QString* error) -> std::unique_ptr<ShareClient> {
            std::unique_ptr<ShareClient> client = ModuleClient(server.Port(), error);
            return client ? std::make_unique<FreezingClient>(std::move(client), server) : nullptr;
        };
        return hooks;
    }

private:
    class Reader : public FileReader {
    public:
        Reader(std::unique_ptr<FileReader> reader, SambaServer& server)
            : m_reader(std::move(reader)), m_server(server) {}
        qint64 Read(char* data, qint64 maxSize) override {
            const qint64 n = m_reader->Read(data, maxSize);
            m_server.Freeze();
            return n;
        }
        void Close() override { m_reader->Close(); }

    private:
        std::unique_ptr<FileReader> m_reader;
        SambaServer& m_server;
    };

    std::unique_ptr<ShareClient> m_client;
    SambaServer& m_server;
};

} // namespace bravikon::test
