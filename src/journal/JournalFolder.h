// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "journal/GameRecord.h"
#include "system/FileAccess.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace bravikon::journal {

// The local journal, and the delivery of its records to another folder. Every call may take a
// while (a disk, another computer): never on the pupil's thread.
//
// On disk, in the local journal:
//   <class>/<name>.json        written, not yet delivered (or kept here only)
//   sent/<class>/<name>.json   delivered
//   .lock, <class>/.<...>.tmp  readers skip every name that starts with a dot
// and at the destination <name>.json, created as .<stem>.tmp first, with no folder of its own: a
// folder on a drop box is every pupil's to rename or replace, which would stop a whole class.
class JournalFolder {
public:
    // folder: the local journal, a local path. local: its file system (the seam for failures).
    // network: where paths that start with two backslashes go; nullptr when there is none.
    JournalFolder(QString folder, FileSystem& local, FileSystem* network);

    QString Folder() const { return m_folder; }

    // Writes the record as <class>/<name>.json, atomically: a temporary file, synced, renamed
    // to a name nothing has; under name when given and free. Returns "<class>/<name>.json".
    // Throws EInOutError.
    QString Write(const GameRecord& record, const QString& name = {});

    // The records not yet delivered, "<class>/<name>.json", oldest first.
    QStringList Pending() const;

    struct Delivery {
        int sent = 0;
        int left = 0;  // still pending
        QString error; // why the destination did not take a record (the first), or empty
    };
    // How long a delivery may still take, in milliseconds, asked between records; <= 0 stops it.
    using TimeLeft = std::function<int()>;
    // Copies the pending records to destination (a local folder or "\\host\share\folder"), oldest
    // first, each as <name>.json, then moves it to sent/. Each goes on its own: one the destination
    // does not take holds back none after it. One process at a time delivers from a journal;
    // killed at any point, nothing is lost and nothing sent twice: a record whose copy is there
    // already only moves to sent/.
    Delivery Deliver(const QString& destination, const TimeLeft& timeLeft = {});

    // Puts one record that is in no local journal at destination as <name>, the same way (a
    // copy there already counts as sent). Throws EInOutError.
    void Send(const QString& destination, const QString& name, const QByteArray& bytes);

    // A temporary file left behind by a process killed between writing a record and naming it is
    // looked at once it is this old: a whole record gets its name, anything else goes.
    void SetLeftoverAgeSeconds(int seconds) { m_leftoverAge = seconds; }

private:
    void RecoverLeftovers();
    FileSystem* Target(const QString& destination) const;
    // Creates base/<name> through files unless it is there; bytes is asked only then.
    void Put(FileSystem& files, const QString& base, const QString& name,
             const std::function<QByteArray()>& bytes);
    void MoveToSent(const QString& relative);

    QString m_folder;
    FileSystem& m_local;
    FileSystem* m_network;
    int m_leftoverAge = 600;
};

} // namespace bravikon::journal
