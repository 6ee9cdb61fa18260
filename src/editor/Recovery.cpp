// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Recovery.h"

#include "questions/QuestionFile.h"
#include "system/FileAccess.h"
#include "system/Problem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace bravikon::editor {

namespace {

// The folder's real path: the same folder reached through a link is the same folder.
QString RealPath(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, so the cleaned absolute path is
    // used then.
    return real.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : real;
}

QString FolderKey(const QString& folder) {
    // The first 20 hex digits of the SHA-1 of the real path. Every id begins with it, which lets
    // OpenElsewhere and Left find a folder's files by name prefix.
    return QString::fromLatin1(
        QCryptographicHash::hash(RealPath(folder).toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

QJsonArray ToJson(const QuestionRecords& records) {
    QJsonArray array;
    for (const QuestionRecord& record : records) {
        QJsonArray fields;
        for (int field = 0; field < kRecordFields; ++field)
            fields.append(record[RecordField(field)]);
        array.append(fields);
    }
    return array;
}

QuestionRecords FromJson(const QJsonArray& array) {
    QuestionRecords records;
    records.reserve(std::size_t(array.size()));
    for (const QJsonValue& value : array) {
        const QJsonArray fields = value.toArray();
        QuestionRecord record;
        // A short array leaves the remaining fields at their defaults, extra entries are ignored,
        // and a value that is not an array gives an empty record.
        for (int field = 0; field < kRecordFields && field < fields.size(); ++field)
            record[RecordField(field)] = fields[field].toString();
        records.push_back(record);
    }
    return records;
}

std::optional<RecoveryCopy> ReadCopy(const QString& path, const QString& id) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An unreadable or malformed document yields an empty object, and its empty folder gets the
    // copy rejected below.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    RecoveryCopy copy;
    copy.Id = id;
    copy.Folder = object.value(QStringLiteral("folder")).toString();
    copy.Written = QDateTime::fromString(object.value(QStringLiteral("written")).toString(), Qt::ISODate);
    for (const QJsonValue& value : object.value(QStringLiteral("stages")).toArray()) {
        const QJsonObject entry = value.toObject();
        const int number = entry.value(QStringLiteral("stage")).toInt();
        // Only stages 1 to 3 are kept; a repeated stage number overwrites the earlier entry.
        if (number < 1 || number > 3)
            continue;
        RecoveryStage& stage = copy.Stages[number];
        stage.Records = FromJson(entry.value(QStringLiteral("records")).toArray());
        // HasBase follows whether the key is present, because Write adds "base" only for stages
        // that have a base.
        stage.HasBase = entry.contains(QStringLiteral("base"));
        stage.Base = FromJson(entry.value(QStringLiteral("base")).toArray());
        stage.BaseOnDisk = entry.value(QStringLiteral("baseOnDisk")).toBool();
        stage.BaseHash = entry.value(QStringLiteral("baseHash")).toString().toLatin1();
    }
    if (copy.Folder.isEmpty() || copy.Stages.empty())
        return std::nullopt;
    return copy;
}

std::unique_ptr<QLockFile> Lock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    // Held for as long as the window is open: only a lock whose process is gone is stale.
    lock->setStaleLockTime(0);
    return lock;
}

// Why a folder cannot be made, in the teacher's words.
QString MakeFolder(const QString& folder) {
    if (QDir().mkpath(folder))
        return {};
    QString existing = QDir::cleanPath(folder);
    QString missing;
    // Walks up to the deepest part of the path that exists, remembering the topmost missing
    // folder, and stops at the root.
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        missing = existing;
        existing = QFileInfo(existing).absolutePath();
    }
    if (!QFileInfo(existing).isDir())
        return QStringLiteral("«%1» — это файл, а не папка").arg(QDir::toNativeSeparators(existing));
    // Retrying that one folder with mkdir yields an errno that explains the failure; if the retry
    // succeeds, only the general message remains.
    if (!missing.isEmpty() && ::mkdir(QFile::encodeName(missing).constData(), 0700) != 0)
        return SystemErrorText(errno);
    return QStringLiteral("папку не удалось создать");
}

} // namespace

QByteArray FileHash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

RecoveryStore::RecoveryStore(QString directory) : m_directory(std::move(directory)) {}

RecoveryStore::~RecoveryStore() = default;

QString RecoveryStore::DefaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
}

QString RecoveryStore::path(const QString& id, const char* suffix) const {
    return m_directory + QLatin1Char('/') + id + QLatin1String(suffix);
}

QString RecoveryStore::Begin(const QString& folder) {
    // Releases any earlier lock and held copies first, so one store has at most one copy of its
    // own.
    End();
    const QString shown = QDir::toNativeSeparators(m_directory);
    if (const QString reason = MakeFolder(m_directory); !reason.isEmpty())
        return QStringLiteral(
                   "Копии несохранённых правок не записываются: папку для них «%1» не удалось создать (%2).")
            .arg(shown, reason);
    m_folderKey = FolderKey(folder);
    // The id is the folder key, "-", then up to 10 hex digits of a random number, so two windows
    // on one folder get distinct files with the same prefix.
    const QString id = m_folderKey + QLatin1Char('-') +
                       QString::number(QRandomGenerator::global()->generate64(), 16).left(10);
    auto lock = Lock(path(id, ".lock"));
    // tryLock(0) does not wait: a lock that another holder has fails at once.
    if (!lock->tryLock(0)) {
        const QString reason = lock->error() == QLockFile::PermissionError
                                   ? QStringLiteral("нет права записи в эту папку")
                                   : QStringLiteral("файл в ней не создаётся");
        return QStringLiteral("Копии несохранённых правок не записываются в папку «%1»: %2.")
            .arg(shown, reason);
    }
    // Active() is true only from here until End, and Write requires it.
    m_lock = std::move(lock);
    m_id = id;
    return {};
}

void RecoveryStore::End() {
    m_lock.reset();
    m_held.clear();
    m_id.clear();
    m_folderKey.clear();
}

bool RecoveryStore::heldElsewhere(const QString& id) const {
    // This window's own copy and the copies it holds never count as held elsewhere.
    if (id == m_id || m_held.count(id))
        return false;
    auto probe = Lock(path(id, ".lock"));
    // Getting the lock means no running process holds it; it is released at once so that the copy
    // stays free.
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    // Only a lock held by another process counts; other errors, such as a missing permission,
    // report the copy as not held.
    return probe->error() == QLockFile::LockFailedError;
}

bool RecoveryStore::OpenElsewhere(const QString& folder) const {
    const QString key = FolderKey(folder);
    for (const QString& name : QDir(m_directory).entryList({key + QStringLiteral("*.lock")}, QDir::Files))
        if (heldElsewhere(name.chopped(5)))
            return true;
    return false;
}

std::vector<RecoveryCopy> RecoveryStore::left(const QString& prefix) const {
    std::vector<RecoveryCopy> copies;
    for (const QString& name :
         QDir(m_directory).entryList({prefix + QStringLiteral("*.json")}, QDir::Files)) {
        const QString id = name.chopped(5);
        // Own, held and still-locked copies are skipped, so only copies whose editor is gone are
        // offered.
        if (id == m_id || m_held.count(id) || heldElsewhere(id))
            continue;
        // A file that cannot be read, or lacks a folder or stages, is skipped without a message.
        if (auto copy = ReadCopy(path(id, ".json"), id))
            copies.push_back(std::move(*copy));
    }
    std::sort(copies.begin(), copies.end(),
              [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.Written > b.Written; });
    return copies;
}

std::vector<RecoveryCopy> RecoveryStore::Left(const QString& folder) const {
    return left(FolderKey(folder));
}

std::vector<RecoveryCopy> RecoveryStore::AllLeft() const {
    // An empty prefix matches every copy in the store.
    return left(QString());
}

QString RecoveryStore::Write(const RecoveryCopy& copy) {
    if (!Active())
        return QStringLiteral("копии не ведутся");
    QJsonArray stages;
    for (const auto& [number, stage] : copy.Stages) {
        QJsonObject entry{{QStringLiteral("stage"), number},
                          {QStringLiteral("records"), ToJson(stage.Records)}};
        if (stage.HasBase) {
            entry.insert(QStringLiteral("base"), ToJson(stage.Base));
            entry.insert(QStringLiteral("baseOnDisk"), stage.BaseOnDisk);
            entry.insert(QStringLiteral("baseHash"), QString::fromLatin1(stage.BaseHash));
        }
        stages.append(entry);
    }
    const QJsonObject object{{QStringLiteral("folder"), copy.Folder},
                             {QStringLiteral("written"), copy.Written.toString(Qt::ISODate)},
                             {QStringLiteral("stages"), stages}};
    try {
        // An error from the atomic write comes back as its message only, and the previous copy
        // stays as it was.
        WriteFileAtomically(path(m_id, ".json"), QJsonDocument(object).toJson(QJsonDocument::Compact));
    } catch (const EInOutError& error) {
        return error.Message;
    }
    return {};
}

void RecoveryStore::RemoveOwn() {
    // Deletes only the file; the lock stays, so the window keeps its id.
    if (!m_id.isEmpty())
        QFile::remove(path(m_id, ".json"));
}

bool RecoveryStore::Hold(const QString& id) {
    if (id == m_id || m_held.count(id))
        return true;
    // The lock stays in m_held until LetGo, Remove or End, and while it is held, heldElsewhere in
    // other editors reports the copy as taken.
    auto lock = Lock(path(id, ".lock"));
    if (!lock->tryLock(0))
        return false;
    m_held[id] = std::move(lock);
    return true;
}

void RecoveryStore::LetGo(const QString& id) {
    m_held.erase(id);
}

void RecoveryStore::Remove(const QString& id) {
    // A copy this window neither owns nor holds is left alone.
    if (id != m_id && !m_held.count(id))
        return;
    QFile::remove(path(id, ".json"));
    // For the window's own id this erase does nothing, so the window's lock stays.
    m_held.erase(id);
}

} // namespace bravikon::editor
