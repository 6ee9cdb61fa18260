// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/JournalIndex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace bravikon::journalview {

namespace {

// Bump when what the index stores changes: an index of another schema is built anew.
constexpr const char* kSchema = "2";
// Files read, written and reported per step of Update: 1200 changed files make steps that end at
// 500, 1000 and 1200.
constexpr int kBatch = 500;

// Numbers the connection names, so each JournalIndex gets its own Qt SQL connection even when
// several exist at once.
std::atomic<int> g_connections{0};

bool Exec(QSqlQuery& query, const QString& statement) {
    return query.exec(statement);
}

} // namespace

JournalIndex::JournalIndex(QString folder, QString database)
    : m_folder(std::move(folder)), m_database(std::move(database)),
      m_connection(QStringLiteral("journal-index-%1").arg(++g_connections)) {}

// The handle is dropped in its own scope before removeDatabase, since Qt expects no QSqlDatabase
// object to still use a connection that is being removed.
JournalIndex::~JournalIndex() {
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// One cache file per journal folder: the first 16 hex digits of the SHA-1 of the folder's UTF-8
// path name the file in the user's cache location.
QString JournalIndex::DefaultDatabasePath(const QString& folder) {
    const QByteArray name =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Bravikon/bravikon-journal/index-%1.sqlite").arg(QString::fromLatin1(name));
}

// Record files end in .json in any letter case, and names starting with a dot are left out:
// "A.JSON" counts, ".a.json" does not.
bool JournalIndex::IsRecordName(const QString& name) {
    return !name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

// Checks the folder, then opens the index, trying the stored file, then a new file in its place,
// then a database in memory. It returns false, with m_error set, when the folder, the SQLite
// driver or even the database in memory fails. Falling back to memory sets m_warning instead.
bool JournalIndex::Open() {
    const QFileInfo info(m_folder);
    if (!info.exists()) {
        m_error = QStringLiteral("Папки журнала «%1» нет.").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        m_error = QStringLiteral("Папку журнала «%1» не удаётся прочитать.")
                      .arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    // The canonical path is what the meta table stores and what Update compares folders against,
    // so two spellings of one folder share an index.
    m_folder = info.canonicalFilePath();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_error = QStringLiteral("Нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite).");
        return false;
    }
    if (m_database.isEmpty())
        m_database = DefaultDatabasePath(m_folder);
    // A database asked for as ":memory:" goes straight to the last step.
    if (m_database != QLatin1String(":memory:")) {
        QDir().mkpath(QFileInfo(m_database).absolutePath());
        if (openDatabase(m_database))
            return true;
        // Only a cache: one that cannot be read is made anew.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(m_database + QLatin1String(suffix));
        if (openDatabase(m_database))
            return true;
        // The journal still opens: its index then lives in memory only.
        m_warning = QStringLiteral(
                        "Указатель журнала не сохраняется (%1): при каждом открытии журнал читается заново.")
                        .arg(QDir::toNativeSeparators(m_database));
        m_database = QStringLiteral(":memory:");
    }
    if (!openDatabase(m_database)) {
        m_error = QStringLiteral("SQLite не открывает даже базу в памяти.");
        return false;
    }
    return true;
}

// Opens path under this object's connection name and makes sure it holds this schema for this
// folder; anything else is dropped and made empty. On failure the connection is removed again.
bool JournalIndex::openDatabase(const QString& path) {
    // A retry reuses the name, so the connection left by the last attempt is removed first.
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        // Waits up to 5000 ms on a database that another connection has locked before a statement
        // fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            QString schema, folder;
            // A new or foreign file has no meta table: the query fails, schema stays empty, and
            // the tables are made anew below.
            if (query.exec(QStringLiteral("SELECT name, value FROM meta"))) {
                while (query.next()) {
                    if (query.value(0).toString() == QLatin1String("schema"))
                        schema = query.value(1).toString();
                    else if (query.value(0).toString() == QLatin1String("folder"))
                        folder = query.value(1).toString();
                }
            }
            query.finish();
            ok = true;
            // A cache built for another folder or schema is thrown away, not read.
            if (schema != QLatin1String(kSchema) || folder != m_folder) {
                for (const char* table : {"meta", "strings", "files"})
                    Exec(query, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
                ok = Exec(query, QStringLiteral("CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT)")) &&
                     Exec(query, QStringLiteral(
                                     "CREATE TABLE strings(id INTEGER PRIMARY KEY, text TEXT NOT NULL)")) &&
                     // The entry holds path, size, id, problem and the game packed (PackStoredFile).
                     Exec(query,
                          QStringLiteral("CREATE TABLE files(path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
                                         "entry BLOB NOT NULL)"));
                if (ok) {
                    query.prepare(QStringLiteral("INSERT INTO meta(name, value) VALUES (?, ?), (?, ?)"));
                    query.addBindValue(QStringLiteral("schema"));
                    query.addBindValue(QLatin1String(kSchema));
                    query.addBindValue(QStringLiteral("folder"));
                    query.addBindValue(m_folder);
                    ok = query.exec();
                }
            }
            // WAL with NORMAL sync makes each batch's commit cheaper; a database in memory keeps
            // SQLite's defaults.
            if (ok && path != QLatin1String(":memory:")) {
                Exec(query, QStringLiteral("PRAGMA journal_mode=WAL"));
                Exec(query, QStringLiteral("PRAGMA synchronous=NORMAL"));
            }
        }
        if (!ok)
            db.close();
    }
    if (!ok)
        QSqlDatabase::removeDatabase(m_connection);
    return ok;
}

// Reads everything stored: the strings in number order and each row unpacked. It also refills the
// index's own string table, so texts interned later get numbers after the stored ones and TakeNew
// does not hand the stored ones out again.
IndexDelta JournalIndex::Load() {
    IndexDelta delta;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    m_strings = StringTable();
    if (query.exec(QStringLiteral("SELECT id, text FROM strings ORDER BY id"))) {
        while (query.next()) {
            const int id = query.value(0).toInt();
            const QString text = query.value(1).toString();
            m_strings.Put(id, text);
            delta.Strings.emplace_back(id, text);
        }
    }
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM files")) && query.next())
        delta.Files.reserve(std::size_t(std::max(0, query.value(0).toInt())));
    if (query.exec(QStringLiteral("SELECT entry FROM files"))) {
        while (query.next()) {
            StoredFile file;
            // One that does not unpack is read again by the next update, as a file the index lacks.
            if (UnpackStoredFile(query.value(0).toByteArray(), file))
                delta.Files.push_back(std::move(file));
        }
    }
    return delta;
}

// Takes the paths and sizes from a delta that Load produced, so Update need not query them again.
// Rows that did not unpack are absent here and so are read anew.
void JournalIndex::Know(const IndexDelta& loaded) {
    m_sizes.clear();
    m_sizes.reserve(qsizetype(loaded.Files.size()));
    for (const StoredFile& file : loaded.Files)
        m_sizes.insert(file.Path, file.Size);
    m_known = true;
}

// Used when Update runs without Know. It reaches the same state as Load followed by Know, but
// reads only paths and sizes, not the packed entries.
void JournalIndex::loadKnown() {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.setForwardOnly(true);
    m_strings = StringTable();
    if (query.exec(QStringLiteral("SELECT id, text FROM strings ORDER BY id")))
        while (query.next())
            m_strings.Put(query.value(0).toInt(), query.value(1).toString());
    m_sizes.clear();
    if (query.exec(QStringLiteral("SELECT path, size FROM files")))
        while (query.next())
            m_sizes.insert(query.value(0).toString(), query.value(1).toLongLong());
    m_known = true;
}

// Stores a delta in one transaction, so a batch lands whole. Each kind of statement is prepared
// once and run per item.
void JournalIndex::write(const IndexDelta& delta) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    db.transaction();
    QSqlQuery query(db);
    if (!delta.Strings.empty()) {
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO strings(id, text) VALUES (?, ?)"));
        for (const auto& [id, text] : delta.Strings) {
            query.bindValue(0, id);
            query.bindValue(1, text);
            query.exec();
        }
    }
    if (!delta.Files.empty()) {
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO files(path, size, entry) VALUES (?, ?, ?)"));
        for (const StoredFile& file : delta.Files) {
            // A file that could not be opened is not remembered: the next look tries it again.
            if (file.Size < 0)
                continue;
            query.bindValue(0, file.Path);
            query.bindValue(1, file.Size);
            query.bindValue(2, PackStoredFile(file));
            query.exec();
        }
    }
    if (!delta.Removed.isEmpty()) {
        query.prepare(QStringLiteral("DELETE FROM files WHERE path = ?"));
        for (const QString& path : delta.Removed) {
            query.bindValue(0, path);
            query.exec();
        }
    }
    db.commit();
}

// Brings the index in line with one folder: an empty dir means the journal folder, and recursive
// adds its subfolders. Removals go out first, then changed files in batches, each written before
// batch gets it. Returns false for a folder outside the journal, or when cancelled between
// batches; batches already sent stay written.
bool JournalIndex::Update(const Batch& batch, const QString& dir, bool recursive) {
    if (!m_known)
        loadKnown();
    const QString root = dir.isEmpty() ? m_folder : QDir::cleanPath(dir);
    QString prefix;
    if (root != m_folder) {
        if (!root.startsWith(m_folder + QLatin1Char('/')))
            return false;
        // Known paths are relative, so a subfolder becomes a prefix: folder "/j" and dir "/j/5a"
        // give "5a/".
        prefix = root.mid(m_folder.size() + 1) + QLatin1Char('/');
    }
    // Only a recursive pass over the whole journal rebuilds the folder list.
    const bool whole = prefix.isEmpty() && recursive;

    // What is there now.
    QHash<QString, qint64> listed;
    QStringList folders;
    // A folder that no longer exists lists nothing, so every known file under it counts as
    // removed.
    if (QFileInfo(root).isDir()) {
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        const qsizetype cut = m_folder.size() + 1;
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.fileName().startsWith(QLatin1Char('.')))
                continue;
            if (info.isDir())
                folders << path;
            else if (IsRecordName(info.fileName()))
                listed.insert(path.mid(cut), info.size());
        }
    }
    if (whole) {
        std::sort(folders.begin(), folders.end());
        // The journal folder comes first, then the subfolders in sorted order.
        m_folders = QStringList{m_folder} + folders;
    }

    IndexDelta removals;
    for (auto it = m_sizes.constBegin(); it != m_sizes.constEnd(); ++it) {
        const QString& path = it.key();
        if (!path.startsWith(prefix) || listed.contains(path))
            continue;
        // Without recursion only files directly in the folder count: with prefix "5a/",
        // "5a/b/x.json" has a '/' after the prefix and is left alone.
        if (!recursive && path.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
            continue;
        removals.Removed << path;
    }
    std::vector<std::pair<QString, qint64>> toRead;
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        if (m_sizes.value(it.key(), -1) != it.value())
            toRead.emplace_back(it.key(), it.value());
    // Sorted by path, so files are read and reported in a fixed order.
    std::sort(toRead.begin(), toRead.end());

    const int total = int(toRead.size());
    if (!removals.Removed.isEmpty()) {
        write(removals);
        for (const QString& path : std::as_const(removals.Removed))
            m_sizes.remove(path);
        // Removals are reported with 0 files done out of the total to read.
        batch(std::move(removals), 0, total);
    }
    int done = 0;
    while (done < total) {
        // The cancel flag is checked once per batch, before its files are read.
        if (m_cancel && m_cancel->load())
            return false;
        IndexDelta delta;
        const int end = std::min(total, done + kBatch);
        for (; done < end; ++done) {
            const auto& [path, size] = toRead[std::size_t(done)];
            QFile file(m_folder + QLatin1Char('/') + path);
            StoredFile stored{path, size, {}, {}, {}};
            if (!file.open(QIODevice::ReadOnly)) {
                // Size -1 keeps the file out of the database and out of m_sizes, so the next pass
                // tries it again; its problem still reaches the journal.
                stored.Size = -1;
                stored.Problem = QStringLiteral("не открывается: %1").arg(file.errorString());
            } else {
                const QByteArray bytes = file.readAll();
                // The size read wins over the listed one, so a file that changed between listing
                // and reading is stored with what was actually read.
                stored.Size = bytes.size() == size ? size : bytes.size();
                ReadResult read = ReadRecord(bytes);
                if (read.Record) {
                    stored.Id = read.Record->Id;
                    stored.Game = PackGame(*read.Record, m_strings);
                } else {
                    stored.Problem = read.Error;
                }
            }
            delta.Files.push_back(std::move(stored));
        }
        // The texts new to this batch travel with it, in the same transaction as the games that
        // use their numbers.
        delta.Strings = m_strings.TakeNew();
        write(delta);
        for (const StoredFile& file : delta.Files)
            if (file.Size >= 0)
                m_sizes.insert(file.Path, file.Size);
        batch(std::move(delta), done, total);
    }
    return true;
}

} // namespace bravikon::journalview
