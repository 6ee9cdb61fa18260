#include "editor/Recovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace bravikon::editor {

namespace {

QString Canonical(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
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
    for (const QJsonValue& value : array) {
        const QJsonArray fields = value.toArray();
        QuestionRecord record;
        for (int field = 0; field < kRecordFields && field < fields.size(); ++field)
            record[RecordField(field)] = fields[field].toString();
        records.push_back(record);
    }
    return records;
}

} // namespace

RecoveryStore::RecoveryStore(QString directory) : m_directory(std::move(directory)) {}

RecoveryStore::~RecoveryStore() = default;

QString RecoveryStore::DefaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

QString RecoveryStore::fileFor(const QString& folder, const QString& suffix) const {
    const QByteArray key = QCryptographicHash::hash(Canonical(folder).toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_directory + QLatin1Char('/') + QString::fromLatin1(key.left(20)) + suffix;
}

bool RecoveryStore::Claim(const QString& folder) {
    Release();
    QDir().mkpath(m_directory);
    auto lock = std::make_unique<QLockFile>(fileFor(folder, QStringLiteral(".lock")));
    // A lock whose process is gone is taken over at once.
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    m_folder = Canonical(folder);
    return true;
}

void RecoveryStore::Release() {
    m_lock.reset();
    m_folder.clear();
}

bool RecoveryStore::heldByOthers(const QString& folder) const {
    if (m_lock && m_folder == Canonical(folder))
        return false;
    QLockFile probe(fileFor(folder, QStringLiteral(".lock")));
    if (!probe.tryLock(0))
        return true;
    probe.unlock();
    return false;
}

std::optional<RecoveryCopy> RecoveryStore::read(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    RecoveryCopy copy;
    copy.Folder = object.value(QStringLiteral("folder")).toString();
    copy.Written = QDateTime::fromString(object.value(QStringLiteral("written")).toString(), Qt::ISODate);
    for (const QJsonValue& stage : object.value(QStringLiteral("stages")).toArray()) {
        const QJsonObject entry = stage.toObject();
        const int number = entry.value(QStringLiteral("stage")).toInt();
        if (number >= 1 && number <= 3)
            copy.Stages[number] = FromJson(entry.value(QStringLiteral("records")).toArray());
    }
    if (copy.Folder.isEmpty() || copy.Stages.empty())
        return std::nullopt;
    return copy;
}

std::optional<RecoveryCopy> RecoveryStore::Left(const QString& folder) const {
    if (heldByOthers(folder))
        return std::nullopt;
    auto copy = read(fileFor(folder, QStringLiteral(".json")));
    if (!copy || Canonical(copy->Folder) != Canonical(folder))
        return std::nullopt;
    return copy;
}

std::vector<RecoveryCopy> RecoveryStore::AllLeft() const {
    std::vector<RecoveryCopy> copies;
    const QStringList names = QDir(m_directory).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString& name : names) {
        auto copy = read(m_directory + QLatin1Char('/') + name);
        if (copy && !heldByOthers(copy->Folder))
            copies.push_back(*copy);
    }
    std::sort(copies.begin(), copies.end(),
              [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.Written > b.Written; });
    return copies;
}

bool RecoveryStore::Write(const RecoveryCopy& copy) {
    QDir().mkpath(m_directory);
    QJsonArray stages;
    for (const auto& [stage, records] : copy.Stages)
        stages.append(QJsonObject{{QStringLiteral("stage"), stage}, {QStringLiteral("records"), ToJson(records)}});
    const QJsonObject object{{QStringLiteral("folder"), Canonical(copy.Folder)},
                             {QStringLiteral("written"), copy.Written.toString(Qt::ISODate)},
                             {QStringLiteral("stages"), stages}};
    QSaveFile file(fileFor(copy.Folder, QStringLiteral(".json")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void RecoveryStore::Remove(const QString& folder) {
    // Never the copy of another editor that has this folder open.
    if (heldByOthers(folder))
        return;
    QFile::remove(fileFor(folder, QStringLiteral(".json")));
}

} // namespace bravikon::editor
