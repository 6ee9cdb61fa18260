// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An in-memory file system for tests: files are byte strings under the game's path form, and any
// file can be made to fail when opened, after a number of bytes read, or when closed; a write can
// fail when the temporary file is created, after a number of bytes written, at the sync, or at
// the rename (failures of writes are keyed by the file being replaced or created).

#include "system/FileAccess.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>

namespace bravikon::test {

class FakeFiles : public FileSystem {
public:
    struct Failure {
        FileOperation operation = FileOperation::Open;
        qint64 afterBytes = 0; // for Read: bytes delivered before the read fails
        QString reason;
    };

    // Installs itself as Files() for its lifetime unless told not to.
    explicit FakeFiles(bool install = true) : m_installed(install) {
        if (install)
            SetFiles(this);
    }
    ~FakeFiles() override {
        if (m_installed)
            SetFiles(nullptr);
    }

    void Add(const QString& path, const QByteArray& bytes) { Contents[path] = bytes; }
    void FailOpen(const QString& path, const QString& reason) {
        Failures[path] = {FileOperation::Open, 0, reason};
    }
    void FailReadAfter(const QString& path, qint64 bytes, const QString& reason) {
        Failures[path] = {FileOperation::Read, bytes, reason};
    }
    void FailClose(const QString& path, const QString& reason) {
        Failures[path] = {FileOperation::Close, 0, reason};
    }
    void FailWriteAfter(const QString& path, qint64 bytes, const QString& reason) {
        Failures[path] = {FileOperation::Write, bytes, reason};
    }
    void FailWrite(const QString& path, FileOperation operation, const QString& reason) {
        Failures[path] = {operation, 0, reason};
    }

    bool FileExists(const QString& path) override {
        Asked << path;
        return Contents.count(path) > 0;
    }

    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        Opened << path;
        auto file = Contents.find(path);
        auto failure = Failures.find(path);
        if (failure != Failures.end() && failure->second.operation == FileOperation::Open)
            throw InOutError(FileOperation::Open, path, failure->second.reason);
        if (file == Contents.end())
            throw InOutError(FileOperation::Open, path, QStringLiteral("No such file or directory (код 2)"));
        return std::make_unique<Reader>(path, file->second,
                                        failure == Failures.end() ? nullptr : &failure->second, ChunkSize);
    }

    std::unique_ptr<FileWriter> CreateTemporary(const QString& beside) override {
        Fail(beside, FileOperation::Create);
        const QString path = beside + QStringLiteral(".tmp%1").arg(++m_temporaries);
        Contents[path] = QByteArray();
        return std::make_unique<Writer>(*this, path, beside);
    }

    std::unique_ptr<FileWriter> CreateNew(const QString& path) override {
        Fail(path, FileOperation::Create);
        if (Contents.count(path) > 0)
            return nullptr;
        Contents[path] = QByteArray();
        return std::make_unique<Writer>(*this, path, path);
    }

    void Rename(const QString& from, const QString& to) override {
        Fail(to, FileOperation::Rename);
        Contents[to] = Contents[from];
        Contents.erase(from);
        Renamed << from + QStringLiteral(" -> ") + to;
    }

    void Remove(const QString& path) override {
        Contents.erase(path);
        Removed << path;
    }

    std::map<QString, QByteArray> Contents;
    std::map<QString, Failure> Failures;
    QStringList Renamed;  // "from -> to", in order
    QStringList Removed;  // in order
    QStringList Synced;   // files synced, in order
    QStringList Asked;    // every FileExists query, in order
    QStringList Opened;   // every OpenRead, in order
    qint64 ChunkSize = 0; // when set, a read delivers at most this many bytes (like a network reader)

private:
    void Fail(const QString& path, FileOperation operation) {
        auto failure = Failures.find(path);
        if (failure != Failures.end() && failure->second.operation == operation)
            throw InOutError(operation, path, failure->second.reason);
    }

    class Writer : public FileWriter {
    public:
        Writer(FakeFiles& files, QString path, QString target)
            : m_files(files), m_path(std::move(path)), m_target(std::move(target)) {}
        QString Path() const override { return m_path; }
        void Write(const QByteArray& bytes) override {
            QByteArray& contents = m_files.Contents[m_path];
            auto failure = m_files.Failures.find(m_target);
            if (failure != m_files.Failures.end() && failure->second.operation == FileOperation::Write &&
                contents.size() + bytes.size() > failure->second.afterBytes) {
                contents += bytes.left(std::max<qint64>(0, failure->second.afterBytes - contents.size()));
                throw InOutError(FileOperation::Write, m_path, failure->second.reason);
            }
            contents += bytes;
        }
        void Sync() override {
            m_files.Fail(m_target, FileOperation::Sync);
            m_files.Synced << m_path;
        }
        void Close() override {}

    private:
        FakeFiles& m_files;
        QString m_path;
        QString m_target;
    };

    class Reader : public FileReader {
    public:
        Reader(QString path, QByteArray bytes, const Failure* failure, qint64 chunk)
            : m_path(std::move(path)), m_bytes(std::move(bytes)), m_failure(failure), m_chunk(chunk) {}

        qint64 Read(char* data, qint64 maxSize) override {
            qint64 limit = m_bytes.size();
            const bool failsOnRead = m_failure && m_failure->operation == FileOperation::Read;
            if (failsOnRead)
                limit = std::min(limit, m_failure->afterBytes);
            if (m_pos >= limit && failsOnRead)
                throw InOutError(FileOperation::Read, m_path, m_failure->reason);
            qint64 n = std::min(maxSize, limit - m_pos);
            if (m_chunk > 0)
                n = std::min(n, m_chunk);
            std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
            m_pos += n;
            return n;
        }

        void Close() override {
            if (m_failure && m_failure->operation == FileOperation::Close)
                throw InOutError(FileOperation::Close, m_path, m_failure->reason);
        }

    private:
        QString m_path;
        QByteArray m_bytes;
        const Failure* m_failure;
        qint64 m_chunk;
        qint64 m_pos = 0;
    };

    bool m_installed;
    int m_temporaries = 0;
};

} // namespace bravikon::test
