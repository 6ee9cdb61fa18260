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

// One finished game on its way.
struct Item {
    GameRecord record;
    QString name;           // its file name, chosen once: a copy that went anyway is never sent twice
    QString localError;     // why the local journal did not take it
    QString sendError;      // why the destination did not
    bool announced = false; // a line said the program holds it
};

void Say(const QString& text) {
    std::fprintf(stderr, "bravikon: журнал: %s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

QString RetryLater() {
    return QStringLiteral(
        "программа хранит её в памяти и попробует снова в начале и в конце следующей игры и "
        "при выходе.");
}

struct Journal::State {
    Setup setup;
    LocalFileSystem ownLocal;
    FileSystem* local = nullptr;

    std::mutex mutex;
    std::condition_variable toWriter, toSender, done;
    std::deque<Item> records; // handed over, not written yet
    std::deque<Item> direct;  // the local journal did not take them: they go straight to the teacher
    std::deque<Item> held;    // nothing took them yet: tried again at the next hand-over and at the end
    bool writing = false;
    std::optional<bool> sendFor; // a delivery asked for, for a game in that variant
    bool sending = false;
    bool senderDone = false;
    int lost = 0; // records nothing took by the program's end
    std::atomic<bool> stopping = false;
    std::chrono::steady_clock::time_point stopBy; // once stopping: deliveries end then

    std::thread writer, sender;

    // A delivery asked for after the sender ended waits for the next run.
    bool Idle() const {
        return records.empty() && direct.empty() && !writing && !sending && (!sendFor || senderDone);
    }
    bool OutOfTime() const { return stopping && std::chrono::steady_clock::now() >= stopBy; }
    // What a delivery may still take, in milliseconds.
    int TimeLeft() {
        const std::lock_guard lock(mutex);
        if (!stopping)
            return NetworkWaitBudget::DefaultMs;
        return int(
            std::chrono::duration_cast<std::chrono::milliseconds>(stopBy - std::chrono::steady_clock::now())
                .count());
    }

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

    // With the mutex held.
    void Retry() {
        while (!held.empty()) {
            records.push_back(std::move(held.front()));
            held.pop_front();
        }
    }

    // With the mutex held: one line for each record nothing took by the program's end.
    void ReportLost(std::deque<Item>& items) {
        for (const Item& item : items) {
            QString text = QStringLiteral("игра потеряна: к выходу из программы она не записана в %1 (%2)")
                               .arg(setup.folder, item.localError.isEmpty() ? QStringLiteral("не успела")
                                                                            : item.localError);
            if (!item.sendError.isEmpty())
                text += QStringLiteral(" и не отправлена учителю (%1)").arg(item.sendError);
            Say(text + QLatin1Char('.'));
        }
        lost += int(items.size());
        items.clear();
    }

    void WriteLoop() {
        for (;;) {
            std::unique_lock lock(mutex);
            toWriter.wait(lock, [this] { return !records.empty() || stopping; });
            if (records.empty())
                return;
            Item item = std::move(records.front());
            records.pop_front();
            writing = true;
            lock.unlock();

            const Destination destination = setup.destination(item.record.Network);
            bool written = destination.kind == Destination::Off;
            if (!written) {
                try {
                    JournalFolder(setup.folder, *local, nullptr).Write(item.record, item.name);
                    written = true;
                    if (item.announced)
                        Say(QStringLiteral("игра, не записанная раньше, теперь записана в %1.")
                                .arg(setup.folder));
                } catch (const EInOutError& error) {
                    item.localError = error.Message;
                }
            }

            lock.lock();
            writing = false;
            if (written) {
                if (destination.kind == Destination::Folder)
                    sendFor = item.record.Network;
            } else if (destination.kind == Destination::Folder) {
                direct.push_back(std::move(item));
            } else {
                if (!std::exchange(item.announced, true))
                    Say(QStringLiteral("игра не записана в %1 (%2); %3")
                            .arg(setup.folder, item.localError, RetryLater()));
                held.push_back(std::move(item));
            }
            lock.unlock();
            toSender.notify_one();
            done.notify_all();
        }
    }

    // A record the local journal did not take, straight to the teacher.
    void SendDirect(Item item) {
        const Destination destination = setup.destination(item.record.Network);
        bool sent = false;
        if (destination.kind == Destination::Folder) {
            const NetworkWaitBudget budget(std::min(TimeLeft(), NetworkWaitBudget::DefaultMs));
            try {
                JournalFolder(setup.folder, *local, setup.network ? setup.network() : NetworkFiles())
                    .Send(destination.folder, item.name, ToJson(item.record));
                sent = true;
            } catch (const EInOutError& error) {
                item.sendError = error.Message;
            }
        }
        if (sent) {
            Say(item.announced
                    ? QStringLiteral("игра, не записанная раньше, отправлена в %1.").arg(destination.folder)
                    : QStringLiteral("игра не записана в %1 (%2); она отправлена прямо в %3.")
                          .arg(setup.folder, item.localError, destination.folder));
            return;
        }
        const std::lock_guard lock(mutex);
        if (!stopping && !std::exchange(item.announced, true))
            Say(QStringLiteral("игра не записана ни в %1 (%2), ни в %3 (%4); %5")
                    .arg(setup.folder, item.localError, destination.folder, item.sendError, RetryLater()));
        held.push_back(std::move(item));
        if (stopping)
            ReportLost(held);
    }

    void SendLoop() {
        for (;;) {
            std::unique_lock lock(mutex);
            // Once the program is ending, what was handed over still goes while there is time.
            for (;;) {
                if ((sendFor || !direct.empty()) && !OutOfTime())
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
            sending = true;
            if (!direct.empty()) {
                Item item = std::move(direct.front());
                direct.pop_front();
                lock.unlock();
                SendDirect(std::move(item));
            } else {
                const bool networkVariant = *sendFor;
                sendFor.reset();
                lock.unlock();
                SendPending(networkVariant);
            }
            lock.lock();
            sending = false;
            lock.unlock();
            done.notify_all();
        }
    }

    // What the local journal holds, each record on its own.
    void SendPending(bool networkVariant) {
        const Destination destination = setup.destination(networkVariant);
        if (destination.kind != Destination::Folder)
            return;
        JournalFolder folder(setup.folder, *local, setup.network ? setup.network() : NetworkFiles());
        folder.SetLeftoverAgeSeconds(setup.leftoverAgeSeconds);
        const JournalFolder::Delivery delivery =
            folder.Deliver(destination.folder, [this] { return TimeLeft(); });
        if (!delivery.error.isEmpty()) {
            Say(QStringLiteral(
                    "в %1 не отправлено: %2 (%3); отправка повторится в начале или в конце следующей игры.")
                    .arg(destination.folder,
                         CountOf(delivery.left, QStringLiteral("запись"), QStringLiteral("записи"),
                                 QStringLiteral("записей")),
                         delivery.error));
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
    Item item;
    item.name = RecordFileName(record);
    item.record = std::move(record);
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->Retry();
        m_state->records.push_back(std::move(item));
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
    if (!m_state->stopping) {
        m_state->stopBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        m_state->stopping = true;
        // The last try for what nothing took during the run.
        m_state->Retry();
    }
    m_state->toWriter.notify_one();
    m_state->toSender.notify_one();
    if (!m_state->writer.joinable())
        return true;
    const bool idle = m_state->done.wait_until(lock, m_state->stopBy, [this] { return m_state->Idle(); });
    m_state->ReportLost(m_state->held);
    m_state->ReportLost(m_state->records);
    m_state->ReportLost(m_state->direct);
    return idle && m_state->lost == 0;
}

bool Journal::Busy() const {
    const std::lock_guard lock(m_state->mutex);
    return !m_state->records.empty() || !m_state->direct.empty() || m_state->writing || m_state->sending;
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
