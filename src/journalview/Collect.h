// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records taken out of the drop box the lab's games deliver to, into the teacher's journal folder,
// which no pupil reaches. On a drop box every pupil is the same guest: whoever knows a record's
// name may read, change, rename or delete it there. Once collected it stays as it arrived.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QTextStream;

namespace bravikon::journalview {

// The drop box and the journal folder records go to, from the settings of bravikon-journal
// ([Collect] DropBox= and Journal=, the teacher's own file or the system-wide one); empty when
// either is missing.
struct CollectPlaces {
    QString dropBox;
    QString journal;
    bool Set() const { return !dropBox.isEmpty() && !journal.isEmpty(); }
};
CollectPlaces CollectSetting();

class Collector {
public:
    explicit Collector(CollectPlaces places);

    struct Round {
        int collected = 0;    // records now in the journal
        int copies = 0;       // copies of records collected already, removed from the drop box
        QStringList problems; // what stays in the drop box and why, or what needs the teacher's eye
        QString error;        // nothing could be collected
    };
    // One look at the drop box and the folders in it (older versions of the game made one per
    // class). A record is a regular file *.json of at most RecordLimitBytes; a dot file is one
    // still being written until it is DotFileAgeSeconds old, then it is collected under its own
    // name, so that the journal names it. Links are never followed, nothing but regular files is
    // opened. Each is copied (a new file, synced, with the original's time), then removed from the
    // drop box: a pupil who still holds the original open changes nothing of the copy. A name
    // collected already with the same bytes is a record sent twice and only goes; with other
    // bytes it is kept beside the first as <name>-2.json. Each problem is told once per Collector.
    // Two collectors on one journal folder take turns.
    Round Collect();

    static constexpr qint64 RecordLimitBytes = 1024 * 1024;
    static constexpr int DotFileAgeSeconds = 600;

private:
    void CollectFolder(int from, const QString& fromPath, int into, const QString& intoPath, bool top,
                       Round& round);
    void CollectFile(int from, const QString& fromPath, const QByteArray& name, int into,
                     const QString& intoPath, Round& round);
    void Problem(Round& round, const QString& key, const QString& text);

    CollectPlaces m_places;
    QSet<QString> m_told;   // problems told already
    QSet<QString> m_copied; // collected, but the drop box kept its original: dev:inode:size:mtime
};

// Collects every second on a thread of its own while it lives (nothing when places are not set):
// the journal's window, and --collect --watch. Problems go to told, on that thread.
class CollectWatch {
public:
    explicit CollectWatch(CollectPlaces places, std::function<void(const Collector::Round&)> told = {},
                          int everyMs = 1000);
    ~CollectWatch();
    CollectWatch(const CollectWatch&) = delete;
    CollectWatch& operator=(const CollectWatch&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// bravikon-journal --collect [DROPBOX --into FOLDER] [--watch]: without folders, the settings'.
// Exit status 0, or 2 when the command line is wrong or nothing could be collected.
int RunCollect(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace bravikon::journalview
