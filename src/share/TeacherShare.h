// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/FileAccess.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace bravikon {

class ShareClient;

// The teacher's share as the game reaches it (installed with SetNetworkFiles): UNC paths, every
// wait for the teacher's computer bounded, whatever its cause.
//
// - The share client (the module with Samba's client library) is loaded at the first call, on the
//   share's thread, which makes every call of every client in the process, in turn: the library's
//   state is process-wide and not thread-safe. The game's thread waits for a
//   call at most what the NetworkWaitBudget has left, then gives up on it: the call finishes or
//   fails on that thread by itself and touches nothing but its own result.
// - The host name is looked up by the system's resolver on a thread of its own, within the same
//   bound, and the client is given the address. A name the resolver does not know goes to the
//   client as it stands (it may know it by NetBIOS), still within the bound.
// - A computer that made a call wait and failed, or that a call was given up on, counts as
//   unreachable for ForgetAfterMs: calls for it fail at once meanwhile, so a stage change waits
//   once, not once per file.
// - While a call has waited ShowWaitAfterMs, the hooks show it (busy pointer, repaint).
// - Other threads may call too (the results journal writes from its own): each waits within its
//   own thread's budget, shows nothing, and its calls wait on the share's thread behind those of
//   the thread that made the share, so that writing never holds up a stage lookup. The memory
//   of unreachable computers is one for all, and a call still waiting for its turn when its
//   computer is found unreachable is not made: a stage lookup behind a journal's call that a
//   hung server kept waiting waits for that one call, not for a second.
//
// A machine without the module plays on: every call then fails at once, as for an unreachable
// computer, and one line on standard error says why.
class TeacherShare : public FileSystem {
public:
    struct Hooks {
        // Makes the client, on the share's thread; nullptr with *error set when it cannot.
        // Default: the share module, for the port from the setting TeacherPort.
        std::function<std::unique_ptr<ShareClient>(QString* error)> openClient;
        // The IPv4 address of a host name as text, or empty when the resolver does not know the
        // name. May block for long. Default: the system's resolver.
        std::function<QString(const QString& host)> resolve;
        // On the game's thread: once a call has waited ShowWaitAfterMs, then every PumpEveryMs
        // while it still waits, then once when the wait is over.
        std::function<void()> waitBegins, whileWaiting, waitEnds;
        int forgetAfterMs = 60000;
    };

    TeacherShare();
    explicit TeacherShare(Hooks hooks);
    ~TeacherShare() override;
    TeacherShare(const TeacherShare&) = delete;
    TeacherShare& operator=(const TeacherShare&) = delete;

    bool FileExists(const QString& path) override;
    std::unique_ptr<FileReader> OpenRead(const QString& path) override;
    // Writing that never replaces, for the results journal: a drop box where pupils create files.
    std::unique_ptr<FileWriter> CreateNew(const QString& path) override;
    bool RenameNew(const QString& from, const QString& to) override;
    void MakeFolder(const QString& path) override;
    void Remove(const QString& path) override;

    // Whether a call is still running on the share's thread (one given up on, or a reader's
    // closing). The program ends without running the library's exit handlers meanwhile.
    bool Busy() const;
    // Waits at most ms until the share's thread is idle; for tests. False when it is not.
    bool WaitUntilIdle(int ms) const;

    static constexpr int ShowWaitAfterMs = 250;
    static constexpr int PumpEveryMs = 20;
    // A failed call that waited this long says the computer is not answering.
    static constexpr int LongWaitMs = 1000;

    class Worker;
    struct Slot;
    struct Job;
    struct Memory;
    class Reader;
    class Writer;

private:
    using Clock = std::chrono::steady_clock;

    // What a call on `path` needs before it goes to the client: its host reachable and its address.
    struct Target {
        QString host;
        QString server;  // address for the client, or empty for the host name itself
        bool ok = false; // false: the call fails at once, for this reason:
        QString failure;
    };
    Target Prepare(const QString& path);
    // Has the client loaded, once.
    void Start();
    std::shared_ptr<Job> NewJob() const;
    // Runs job on the share's thread and waits for it within the budget; false when given up on.
    bool Run(const std::shared_ptr<Job>& job);
    // Runs a call of the client for path (given the server's address): throws for operation when
    // the computer cannot be reached or the call fails, as OpenRead does. Returns the host.
    QString Call(const QString& path, FileOperation operation, const std::shared_ptr<Job>& job,
                 std::function<void(ShareClient&, const QString& server, Job&)> work);
    // A further call on a file already open on host (a read, a write, the close).
    void Continue(const QString& host, const QString& path, FileOperation operation,
                  const std::shared_ptr<Job>& job);
    bool WasStarted() const;
    // Whether this thread made the share: only its calls show their waits and go first.
    bool OwnThread() const { return std::this_thread::get_id() == m_owner; }
    // Waits within the budget, showing the wait after ShowWaitAfterMs; false when it ran out.
    bool Await(const std::function<bool(Clock::time_point)>& waitUntil);
    bool Unreachable(const QString& host);
    void MarkUnreachable(const QString& host);
    // After a job: remembers the computer when the job says it stopped answering, and reports a
    // missing module once. True when the call went through (an error answer included).
    bool Judge(const QString& host, const Job& job, bool finished);

    Hooks m_hooks;
    const std::thread::id m_owner;
    const std::shared_ptr<Slot> m_slot;
    mutable std::mutex m_mutex; // guards what follows: calls may come from several threads
    bool m_started = false;
    const std::shared_ptr<Memory> m_memory; // of unreachable computers, shared with queued calls
    struct Address {
        QString text;
        Clock::time_point found;
    };
    QHash<QString, Address> m_addresses;
    bool m_reportedMissingClient = false;
};

} // namespace bravikon
