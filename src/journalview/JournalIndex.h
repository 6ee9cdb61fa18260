// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The index of a journal folder: every record file's name and size with the game read from it,
// kept in SQLite in the user's cache folder, so that a journal of many thousands of games opens
// without reading every file again. A file is read again only when its size changed; a file gone
// from the folder leaves the index.

#include "journalview/Journal.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace bravikon::journalview {

class JournalIndex {
public:
    // folder: the journal folder. database: the index file; empty for the one in the user's cache
    // folder, ":memory:" for an index that lives as long as this object.
    explicit JournalIndex(QString folder, QString database = {});
    ~JournalIndex();
    JournalIndex(const JournalIndex&) = delete;
    JournalIndex& operator=(const JournalIndex&) = delete;

    // False when the journal folder cannot be read (Error() says why). An index file that cannot be
    // made or opened costs only the speed: the index then lives in memory, and Warning() says so.
    bool Open();
    const QString& Error() const { return m_error; }
    const QString& Warning() const { return m_warning; }
    const QString& Folder() const { return m_folder; }
    QString DatabasePath() const { return m_database; }

    // Everything the index holds.
    IndexDelta Load();
    // What Load gave, as what the index holds: then Update need not ask the database again. Apart
    // from Load, so that the caller can hand the games on first.
    void Know(const IndexDelta& loaded);

    // Brings the index up to date with the record files under dir (absolute, inside the folder;
    // empty for the whole folder), and its subfolders when recursive. Each batch of changes goes
    // to batch as it is written, with how many of the files to read are done.
    using Batch = std::function<void(IndexDelta&& delta, int done, int total)>;
    bool Update(const Batch& batch, const QString& dir = {}, bool recursive = true);

    // Update stops between two files once *flag is true (the window closing).
    void SetCancel(const std::atomic<bool>* flag) { m_cancel = flag; }

    // The folders seen by the last update of the whole folder (absolute), the folder first.
    const QStringList& Folders() const { return m_folders; }

    // Where the index of folder lives in the user's cache folder.
    static QString DefaultDatabasePath(const QString& folder);
    // A record file's name: *.json, not starting with '.' (a file being written).
    static bool IsRecordName(const QString& name);

private:
    bool openDatabase(const QString& path);
    void loadKnown();
    void write(const IndexDelta& delta);

    QString m_folder;
    QString m_database;
    QString m_connection;
    QString m_error, m_warning;
    bool m_known = false;
    QHash<QString, qint64> m_sizes; // what the index holds: path -> size
    StringTable m_strings;
    QStringList m_folders;
    const std::atomic<bool>* m_cancel = nullptr;
};

} // namespace bravikon::journalview
