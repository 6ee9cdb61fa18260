// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "journal/GameRecord.h"
#include "journal/JournalPlaces.h"
#include "system/FileAccess.h"

#include <functional>
#include <memory>

namespace bravikon::journal {

// The results journal as the game uses it: the pupil's thread only hands records over. A thread
// of the journal writes each into the local journal; another delivers what is pending to the
// place the settings name, through the teacher's share (its 3-second bound, its memory of a
// computer that does not answer), each record on its own. A record the local journal does not
// take goes straight to that place; one that neither takes is kept in memory and tried again at
// the next hand-over, SendPending and Stop. Standard error says, a line each, what became of it.
class Journal {
public:
    struct Setup {
        QString folder;              // default: LocalJournalFolder()
        FileSystem* local = nullptr; // default: the local disk
        // Where "\\host\share" paths go, asked at each delivery. Default: NetworkFiles().
        std::function<FileSystem*()> network;
        // Default: JournalDestination.
        std::function<Destination(bool networkVariant)> destination;
        int leftoverAgeSeconds = 600; // JournalFolder::SetLeftoverAgeSeconds
    };

    Journal();
    explicit Journal(Setup setup);
    // Stop(), then waits for the threads unless one is still waiting for another computer.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The pupil's thread, when a game has ended: queues the record and returns. It is written to
    // the local journal (unless the setting Journal is off), then what is pending is delivered.
    void Record(GameRecord record);
    // When a game starts: delivers what is pending, for a game in that variant. The first call
    // starts the journal's threads, so that the hand-over at the game's end only queues.
    void SendPending(bool networkVariant);

    // The program is ending (its windows are gone): tries once more what nothing took, and waits
    // at most timeoutMs until every record handed over is written locally or delivered; a
    // delivery still going then stops after the record it is sending. A record only in memory by
    // then is lost, one line each on standard error. False when something was left for the next
    // run or lost.
    bool Stop(int timeoutMs = 3000);
    // Whether a record is still being written or delivered.
    bool Busy() const;
    // Waits at most ms until nothing is queued, written or delivered; for tests and benchmarks.
    bool WaitUntilIdle(int ms) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The journal the game records into, installed by the program block; nullptr when none.
Journal* GameJournal();
void SetGameJournal(Journal* journal);

} // namespace bravikon::journal
