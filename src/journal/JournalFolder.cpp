// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/JournalFolder.h"

#include "journal/JournalPlaces.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace bravikon::journal {

namespace {

// Held while a process delivers from a journal: two games of one user on one computer never send
// one record at once. The kernel lets go when the process ends, however it ends.
class FolderLock {
public:
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Waits for the lock at most timeoutMs, asking stop meanwhile.
    bool Acquire(const QString& path, int timeoutMs, const std::function<bool()>& stop) {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if ((stop && stop()) || std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    int m_fd = -1;
};

constexpr int LockTimeoutMs = 10000;

const QString& Sent() {
    static const QString name = QLatin1String(SentFolderName);
    return name;
}

QString Stem(const QString& name) {
    return name.endsWith(QLatin1String(".json")) ? name.chopped(5) : name;
}

void RemoveQuietly(FileSystem& files, const QString& path) {
    try {
        files.Remove(path);
    } catch (const EInOutError&) {
        // Left behind: its name starts with a dot, so no reader counts it.
    }
}

bool IsShare(const QString& path) {
    return path.startsWith(QLatin1String("\\\\"));
}

} // namespace

JournalFolder::JournalFolder(QString folder, FileSystem& local, FileSystem* network)
    : m_folder(std::move(folder)), m_local(local), m_network(network) {}

QString JournalFolder::Write(const GameRecord& record, const QString& preferred) {
    const QString classFolder = ClassFolderName(record.Class);
    const QString folder = m_folder + QLatin1Char('/') + classFolder;
    // Each missing folder from the top, through the seam, so that a failure says why.
    QStringList missing;
    for (QString path = folder; !path.isEmpty() && !QFileInfo(path).isDir(); path = QFileInfo(path).path()) {
        missing.prepend(path);
        if (QFileInfo(path).path() == path)
            break;
    }
    for (const QString& path : missing)
        m_local.MakeFolder(path);

    const QByteArray json = ToJson(record);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString name = attempt == 0 && !preferred.isEmpty() ? preferred : RecordFileName(record);
        const QString temporary = folder + QStringLiteral("/.") + Stem(name) + QStringLiteral(".tmp");
        std::unique_ptr<FileWriter> writer = m_local.CreateNew(temporary);
        if (!writer)
            continue;
        try {
            writer->Write(json);
            writer->Sync();
            writer->Close();
            writer.reset();
            if (m_local.RenameNew(temporary, folder + QLatin1Char('/') + name))
                return classFolder + QLatin1Char('/') + name;
            m_local.Remove(temporary);
        } catch (const EInOutError&) {
            writer.reset();
            RemoveQuietly(m_local, temporary);
            throw;
        }
    }
    throw InOutError(FileOperation::Create, folder, QStringLiteral("не нашлось свободного имени файла"));
}

QStringList JournalFolder::Pending() const {
    QList<std::pair<QString, QString>> found; // name, class: the name starts with the time
    const QDir root(m_folder);
    for (const QString& classFolder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (classFolder.startsWith(QLatin1Char('.')) || classFolder.compare(Sent(), Qt::CaseInsensitive) == 0)
            continue;
        for (const QString& name :
             QDir(root.filePath(classFolder)).entryList({QStringLiteral("*.json")}, QDir::Files)) {
            if (!name.startsWith(QLatin1Char('.')))
                found.append({name, classFolder});
        }
    }
    std::sort(found.begin(), found.end());
    QStringList pending;
    for (const auto& [name, classFolder] : found)
        pending << classFolder + QLatin1Char('/') + name;
    return pending;
}

void JournalFolder::RecoverLeftovers() {
    const QDir root(m_folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& classFolder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (classFolder.compare(Sent(), Qt::CaseInsensitive) == 0)
            continue;
        const QDir folder(root.filePath(classFolder));
        const QFileInfoList leftovers =
            folder.entryInfoList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
        for (const QFileInfo& leftover : leftovers) {
            if (leftover.lastModified().toUTC().secsTo(now) < m_leftoverAge)
                continue;
            try {
                const QString path = leftover.filePath();
                if (FromJson(m_local.ReadAll(path))) {
                    const QString name = leftover.fileName().mid(1).chopped(4) + QStringLiteral(".json");
                    if (m_local.RenameNew(path, folder.filePath(name)))
                        continue;
                }
                m_local.Remove(path);
            } catch (const EInOutError&) {
                // Looked at again next time.
            }
        }
    }
}

FileSystem* JournalFolder::Target(const QString& destination) const {
    return IsShare(destination) ? m_network : &m_local;
}

JournalFolder::Delivery JournalFolder::Deliver(const QString& destination, const TimeLeft& timeLeft) {
    Delivery result;
    const auto stop = [&timeLeft] { return timeLeft && timeLeft() <= 0; };
    if (!QDir().mkpath(m_folder))
        return result;
    FolderLock lock;
    if (!lock.Acquire(m_folder + QStringLiteral("/.lock"), LockTimeoutMs, stop)) {
        // Another game of this user is delivering: what it leaves is sent next time.
        result.left = int(Pending().size());
        return result;
    }
    RecoverLeftovers();
    const QStringList pending = Pending();
    FileSystem* target = Target(destination);
    for (const QString& relative : pending) {
        if (stop())
            break;
        if (!target) {
            result.error = QStringLiteral("на этом компьютере нет клиента общих папок");
            break;
        }
        // Each record may wait for the other computer as long as a stage may, and no longer than
        // the program has left.
        const NetworkWaitBudget budget(timeLeft ? std::min(timeLeft(), NetworkWaitBudget::DefaultMs)
                                                : NetworkWaitBudget::DefaultMs);
        try {
            Put(*target, destination, relative.section(QLatin1Char('/'), 1),
                [&] { return m_local.ReadAll(m_folder + QLatin1Char('/') + relative); });
            MoveToSent(relative);
            ++result.sent;
        } catch (const EInOutError& error) {
            // The next one may still go: one record that cannot holds back no other.
            if (result.error.isEmpty())
                result.error = error.Message;
        }
    }
    result.left = int(pending.size()) - result.sent;
    return result;
}

void JournalFolder::Send(const QString& destination, const QString& name, const QByteArray& bytes) {
    FileSystem* target = Target(destination);
    if (!target)
        throw InOutError(FileOperation::Create, destination,
                         QStringLiteral("на этом компьютере нет клиента общих папок"));
    Put(*target, destination, name, [&bytes] { return bytes; });
}

void JournalFolder::Put(FileSystem& files, const QString& base, const QString& name,
                        const std::function<QByteArray()>& bytes) {
    const QChar separator = IsShare(base) ? u'\\' : u'/';
    const QString target = base + separator + name;
    // A copy there already was made by a process killed before it could move the record to sent/.
    if (files.FileExists(target))
        return;
    QString temporary = base + separator + QLatin1Char('.') + Stem(name) + QStringLiteral(".tmp");
    const QByteArray contents = bytes();
    std::unique_ptr<FileWriter> writer;
    try {
        writer = files.CreateNew(temporary);
    } catch (const EInOutError& first) {
        // The folder the setting Journal names may not be there yet; if it cannot be made, the
        // first error says why.
        try {
            files.MakeFolder(base);
        } catch (const EInOutError&) {
            throw first;
        }
        writer = files.CreateNew(temporary);
    }
    if (!writer) {
        // Left by an attempt that did not finish: the name belongs to this record.
        RemoveQuietly(files, temporary);
        writer = files.CreateNew(temporary);
    }
    if (!writer) {
        temporary = base + separator + QLatin1Char('.') + Stem(name) + QLatin1Char('-') +
                    QString::number(QRandomGenerator::system()->generate(), 16) + QStringLiteral(".tmp");
        writer = files.CreateNew(temporary);
        if (!writer)
            throw InOutError(FileOperation::Create, temporary,
                             QStringLiteral("файл с таким именем уже есть"));
    }
    try {
        writer->Write(contents);
        writer->Sync();
        writer->Close();
        writer.reset();
        // False: the record got there meanwhile; either way it is there once. Unless what has
        // its name is no file (a folder): then it did not go.
        if (!files.RenameNew(temporary, target)) {
            RemoveQuietly(files, temporary);
            if (!files.FileExists(target))
                throw InOutError(FileOperation::Rename, target,
                                 QStringLiteral("на месте записи что-то другое"));
        }
    } catch (const EInOutError&) {
        writer.reset();
        RemoveQuietly(files, temporary);
        throw;
    }
}

void JournalFolder::MoveToSent(const QString& relative) {
    const QString from = m_folder + QLatin1Char('/') + relative;
    const QString sentFolder = m_folder + QLatin1Char('/') + Sent();
    const QString classFolder = sentFolder + QLatin1Char('/') + relative.section(QLatin1Char('/'), 0, 0);
    for (const QString& path : {sentFolder, classFolder}) {
        if (!QFileInfo(path).isDir())
            m_local.MakeFolder(path);
    }
    // False: a process killed halfway through this move left the record in both places.
    if (!m_local.RenameNew(from, sentFolder + QLatin1Char('/') + relative))
        m_local.Remove(from);
}

} // namespace bravikon::journal
