// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/Journal.h"

#include "journal/JournalFolder.h"
#include "system/Plural.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace bravikon::journal {

namespace {

// The journal's threads give way to the game's: waking one never holds up the pupil's.
void Background() {
#ifdef Q_OS_LINUX
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
#endif
}

} // namespace

struct Journal::State {
    Setup setup;
    LocalFileSystem ownLocal;
    FileSystem* local = nullptr;

    std::mutex mutex;
    std::condition_variable toWriter, toSender, done;
    std::deque<GameRecord> records;   // handed over, not written yet
    std::deque<GameRecord> unwritten; // their write failed: tried again at the next hand-over
    bool writing = false;
    std::optional<bool> sendFor; // a delivery asked for, for a game in that variant
    bool sending = false;
    bool senderDone = false;
    std::atomic<bool> stopping = false;
    std::chrono::steady_clock::time_point stopBy; // once stopping: deliveries end then
    std::thread writer, sender;

    // A delivery asked for after the sender ended waits for the next run.
    bool Idle() const { return records.empty() && !writing && !sending && (!sendFor || senderDone); }
    bool OutOfTime() const { return stopping && std::chrono::steady_clock::now() >= stopBy; }

    // With the mutex held.
    void Start(const std::shared_ptr<State>& self) {
        if (writer.joinable() || stopping)
            return;
        writer = std::thread([self] {
            Background();
            self->WriteLoop();
        });
        sender = std::thread([self] {
            Background();
            self->SendLoop();
        });
    }

    void Retry() {
        while (!unwritten.empty()) {
            records.push_back(std::move(unwritten.front()));
            unwritten.pop_front();
        }
    }

    void WriteLoop() {
        for (;;) {
            std::unique_lock lock(mutex);
            toWriter.wait(lock, [this] { return !records.empty() || stopping; });
            if (records.empty())
                return;
            GameRecord record = std::move(records.front());
            records.pop_front();
            writing = true;
            lock.unlock();

            const Destination destination = setup.destination(record.Network);
            bool written = destination.kind == Destination::Off;
            if (!written) {
                try {
                    JournalFolder(setup.folder, *local, nullptr).Write(record);
                    written = true;
                } catch (const EInOutError& error) {
                    std::fprintf(stderr,
                                 "bravikon: журнал: игра не записана в %s: %s; запись повторится после "
                                 "следующей игры.\n",
                                 qUtf8Printable(setup.folder), qUtf8Printable(error.Message));
                    std::fflush(stderr);
                }
            }

            lock.lock();
            writing = false;
            if (!written)
                unwritten.push_back(std::move(record));
            else if (destination.kind == Destination::Folder)
                sendFor = record.Network;
            lock.unlock();
            toSender.notify_one();
            done.notify_all();
        }
    }

    void SendLoop() {
        for (;;) {
            std::unique_lock lock(mutex);
            // Once the program is ending, what was handed over still goes while there is time.
            for (;;) {
                if (sendFor && !OutOfTime())
                    break;
                if (stopping && ((records.empty() && !writing) || OutOfTime())) {
                    senderDone = true;
                    lock.unlock();
                    done.notify_all();
                    return;
                }
                if (stopping)
                    toSender.wait_until(lock, stopBy);
                else
                    toSender.wait(lock);
            }
            const bool networkVariant = *sendFor;
            sendFor.reset();
            sending = true;
            lock.unlock();

            const Destination destination = setup.destination(networkVariant);
            if (destination.kind == Destination::Folder) {
                JournalFolder folder(setup.folder, *local, setup.network ? setup.network() : NetworkFiles());
                folder.SetLeftoverAgeSeconds(setup.leftoverAgeSeconds);
                const JournalFolder::Delivery delivery = folder.Deliver(destination.folder, [this] {
                    const std::lock_guard lock(mutex);
                    return OutOfTime();
                });
                if (!delivery.error.isEmpty()) {
                    std::fprintf(stderr,
                                 "bravikon: журнал: в %s не отправлено: %s (%s); отправка повторится в "
                                 "начале или в конце следующей игры.\n",
                                 qUtf8Printable(destination.folder),
                                 qUtf8Printable(CountOf(delivery.left, QStringLiteral("запись"),
                                                        QStringLiteral("записи"), QStringLiteral("записей"))),
                                 qUtf8Printable(delivery.error));
                    std::fflush(stderr);
                }
            }

            lock.lock();
            sending = false;
            lock.unlock();
            done.notify_all();
        }
    }
};

Journal::Journal() : Journal(Setup{}) {}

Journal::Journal(Setup setup) : m_state(std::make_shared<State>()) {
    if (setup.folder.isEmpty())
        setup.folder = LocalJournalFolder();
    if (!setup.destination)
        setup.destination = JournalDestination;
    m_state->local = setup.local ? setup.local : &m_state->ownLocal;
    m_state->setup = std::move(setup);
}

Journal::~Journal() {
    Stop();
    std::unique_lock lock(m_state->mutex);
    const bool writing = m_state->writing || !m_state->records.empty();
    const bool sending = m_state->sending;
    lock.unlock();
    // A thread still busy holds the state and ends by itself; the program does not wait for it.
    if (m_state->writer.joinable())
        writing ? m_state->writer.detach() : m_state->writer.join();
    if (m_state->sender.joinable())
        sending ? m_state->sender.detach() : m_state->sender.join();
}

void Journal::Record(GameRecord record) {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->Retry();
        m_state->records.push_back(std::move(record));
        m_state->Start(m_state);
    }
    m_state->toWriter.notify_one();
}

void Journal::SendPending(bool networkVariant) {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->Retry();
        m_state->sendFor = networkVariant;
        m_state->Start(m_state);
    }
    m_state->toWriter.notify_one(); // records whose write failed
    m_state->toSender.notify_one();
}

bool Journal::Stop(int timeoutMs) {
    std::unique_lock lock(m_state->mutex);
    m_state->stopBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    m_state->stopping = true;
    m_state->toWriter.notify_one();
    m_state->toSender.notify_one();
    if (!m_state->writer.joinable())
        return true;
    return m_state->done.wait_until(lock, m_state->stopBy, [this] { return m_state->Idle(); });
}

bool Journal::Busy() const {
    const std::lock_guard lock(m_state->mutex);
    return !m_state->records.empty() || m_state->writing || m_state->sending;
}

bool Journal::WaitUntilIdle(int ms) const {
    std::unique_lock lock(m_state->mutex);
    return !m_state->writer.joinable() ||
           m_state->done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_state->Idle(); });
}

namespace {
Journal* g_journal = nullptr;
}

Journal* GameJournal() {
    return g_journal;
}

void SetGameJournal(Journal* journal) {
    g_journal = journal;
}

} // namespace bravikon::journal
