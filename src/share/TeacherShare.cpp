// SPDX-License-Identifier: GPL-3.0-or-later
#include "share/TeacherShare.h"

#include "share/ShareClient.h"
#include "system/Modules.h"
#include "system/TeacherHost.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace bravikon {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A result that one thread waits for and another delivers; the waiting one may give up on it.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool abandoned = false;

    bool WaitUntil(Clock::time_point deadline) {
        std::unique_lock lock(mutex);
        return changed.wait_until(lock, deadline, [this] { return done; });
    }
    // For the waiting thread: nobody takes the result any more. False when it came in meanwhile.
    bool Abandon() {
        const std::lock_guard lock(mutex);
        if (done)
            return false;
        abandoned = true;
        return true;
    }
    bool Abandoned() {
        const std::lock_guard lock(mutex);
        return abandoned;
    }
    // For the delivering thread: false when nobody takes the result any more.
    bool Finish() {
        {
            const std::lock_guard lock(mutex);
            if (abandoned)
                return false;
            done = true;
        }
        changed.notify_all();
        return true;
    }
};

struct Lookup : Completion {
    QString address;
};

QString NoAnswer() {
    return QStringLiteral("компьютер учителя не отвечает");
}

QString NoClient() {
    return QStringLiteral("на этом компьютере не установлен модуль общих папок");
}

QString NoFile() {
    return QStringLiteral("файла нет на компьютере учителя");
}

bool IsAddress(const QString& host) {
#ifdef Q_OS_WIN
    Q_UNUSED(host);
    return false;
#else
    in_addr address{};
    return inet_pton(AF_INET, host.toLatin1().constData(), &address) == 1;
#endif
}

QString SystemResolve(const QString& host) {
#ifdef Q_OS_WIN
    // Windows finds the teacher's computer by itself when it opens the UNC path.
    Q_UNUSED(host);
    return {};
#else
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) : QString();
#endif
}

std::unique_ptr<ShareClient> OpenModuleClient(quint16 port, QString* error) {
    const auto open = reinterpret_cast<OpenShareClientFunction>(
        ModuleFunction(ShareModuleName, OpenShareClientSymbol, error));
    if (!open)
        return nullptr;
    std::unique_ptr<ShareClient> client(open(port));
    if (!client)
        *error = QStringLiteral("клиент общих папок Samba не запустился");
    return client;
}

} // namespace

// How long the share's thread waits for another call before it tells the clients it is idle.
constexpr int IdleAfterMs = 300;

// The computers that stopped answering, by host name in lower case: since when. Read by the
// share's thread too, just before it makes a call.
struct TeacherShare::Memory {
    std::mutex mutex;
    QHash<QString, Clock::time_point> unreachable;
    int forgetAfterMs = 60000;

    bool Unreachable(const QString& host) {
        const std::lock_guard lock(mutex);
        const auto it = unreachable.find(host.toLower());
        if (it == unreachable.end())
            return false;
        if (Clock::now() - *it < milliseconds(forgetAfterMs))
            return true;
        unreachable.erase(it);
        return false;
    }
    void Mark(const QString& host) {
        const std::lock_guard lock(mutex);
        unreachable.insert(host.toLower(), Clock::now());
    }
};

// One TeacherShare's client, made and used on the share's thread only.
struct TeacherShare::Slot {
    std::function<std::unique_ptr<ShareClient>(QString*)> open;
    std::unique_ptr<ShareClient> client;
    bool tried = false;
    QString openError;
};

// One call of a client, made on the share's thread.
struct TeacherShare::Job : Completion {
    std::shared_ptr<Slot> slot;
    std::function<void(ShareClient&, Job&)> work; // cleared on the share's thread once run
    bool release = false;                         // ends the slot's client instead
    // The computer the call goes to: a call whose computer was found unreachable while it waited
    // for its turn is not made. Empty for the calls that always run (loading, releasing).
    QString host;
    std::shared_ptr<Memory> memory;
    // Results, read by the caller once done.
    std::exception_ptr error;
    bool lost = false;     // the client says the computer did not answer
    bool skipped = false;  // not made: the computer was found unreachable meanwhile
    bool noClient = false; // the client could not be made
    QString clientError;
    bool exists = false;
    bool renamed = false;
    QByteArray bytes;
    std::shared_ptr<FileReader> reader; // released on the share's thread when given up on
    std::shared_ptr<FileWriter> writer; // the same
};

// The one thread that calls the share library, for every TeacherShare of the process: the
// library's state is process-wide and not thread-safe. It lives to the end of the process.
class TeacherShare::Worker {
public:
    static Worker& Instance() {
        static Worker* const worker = new Worker; // never destroyed: a call may still run at exit
        return *worker;
    }

    // A background job runs once no other one waits.
    void Submit(std::shared_ptr<Job> job, bool background = false) {
        {
            const std::lock_guard lock(m_mutex);
            (background ? m_background : m_queue).push_back(std::move(job));
            ++m_pending;
        }
        m_wake.notify_one();
    }

    bool WaitUntilIdle(int ms) {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, milliseconds(ms), [this] { return m_pending == 0; });
    }

private:
    Worker() {
        std::thread([this] { Loop(); }).detach();
    }

    void Loop() {
        std::vector<std::shared_ptr<Slot>> used; // clients called since they were last told they are idle
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                const auto work = [this] { return !m_queue.empty() || !m_background.empty(); };
                // The calls of one stage lookup come in quick succession and share a connection.
                if (!used.empty() && !m_wake.wait_for(lock, milliseconds(IdleAfterMs), work)) {
                    lock.unlock();
                    for (const std::shared_ptr<Slot>& slot : used)
                        if (slot->client)
                            slot->client->Idle();
                    used.clear();
                    continue;
                }
                m_wake.wait(lock, work);
                std::deque<std::shared_ptr<Job>>& from = m_queue.empty() ? m_background : m_queue;
                job = std::move(from.front());
                from.pop_front();
            }
            if (Execute(*job) && std::find(used.begin(), used.end(), job->slot) == used.end())
                used.push_back(job->slot);
            job.reset(); // whatever the job still holds goes here, on this thread, unless its caller has it
            {
                const std::lock_guard lock(m_mutex);
                --m_pending;
            }
            m_idle.notify_all();
        }
    }

    // True when the job called the client.
    bool Execute(Job& job) {
        Slot& slot = *job.slot;
        bool called = false;
        if (job.release) {
            slot.client.reset();
        } else if (!job.Abandoned()) { // a call nobody waits for any more is not made
            if (!slot.tried) {
                slot.tried = true;
                slot.client = slot.open(&slot.openError);
            }
            if (!slot.client) {
                job.noClient = true;
                job.clientError = slot.openError;
            } else if (job.work && !job.host.isEmpty() && job.memory->Unreachable(job.host)) {
                job.skipped = true;
            } else if (job.work) {
                called = true;
                try {
                    job.work(*slot.client, job);
                } catch (...) {
                    job.error = std::current_exception();
                }
                job.lost = slot.client->ServerLost();
                // Remembered before the next call is taken: it may be for the same computer.
                if (job.lost && !job.host.isEmpty())
                    job.memory->Mark(job.host);
                // Once the library has set itself up, the process's end waits for a call still
                // running in it before the library's own exit handlers, registered before this, run.
                static std::once_flag registered;
                std::call_once(registered, [] { std::atexit([] { Instance().WaitUntilIdle(30000); }); });
            }
        }
        job.work = nullptr;
        if (!job.Finish()) {
            job.reader.reset();
            job.writer.reset();
        }
        return called;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::shared_ptr<Job>> m_queue, m_background;
    int m_pending = 0; // queued or running
};

// A file being read from the share: every read is a call on the share's thread, bounded as the
// others; the client's reader lives and dies on that thread.
class TeacherShare::Reader : public FileReader {
public:
    Reader(TeacherShare& share, QString host, QString path, std::shared_ptr<FileReader> inner)
        : m_share(share), m_host(std::move(host)), m_path(std::move(path)), m_inner(std::move(inner)) {}

    ~Reader() override {
        // Released over there, without waiting: closing on a computer that stopped answering
        // may take a while.
        auto job = m_share.NewJob();
        job->work = [inner = std::move(m_inner)](ShareClient&, Job&) mutable { inner.reset(); };
        Worker::Instance().Submit(std::move(job));
    }

    qint64 Read(char* data, qint64 maxSize) override {
        if (maxSize <= 0)
            return 0;
        const qint64 size = std::min<qint64>(maxSize, 256 * 1024);
        auto job = m_share.NewJob();
        job->work = [inner = m_inner, size](ShareClient&, Job& self) {
            self.bytes.resize(size);
            qint64 got = 0;
            while (got < size) {
                const qint64 n = inner->Read(self.bytes.data() + got, size - got);
                if (n == 0)
                    break;
                got += n;
            }
            self.bytes.resize(got);
        };
        m_share.Continue(m_host, m_path, FileOperation::Read, job);
        std::memcpy(data, job->bytes.constData(), size_t(job->bytes.size()));
        return job->bytes.size();
    }

    void Close() override {
        auto job = m_share.NewJob();
        job->work = [inner = m_inner](ShareClient&, Job&) { inner->Close(); };
        m_share.Continue(m_host, m_path, FileOperation::Close, job);
    }

private:
    TeacherShare& m_share;
    QString m_host;
    QString m_path;
    std::shared_ptr<FileReader> m_inner;
};

// A new file being written on the share: every write is a call on the share's thread, bounded as
// the others; the client's writer lives and dies on that thread.
class TeacherShare::Writer : public FileWriter {
public:
    Writer(TeacherShare& share, QString host, QString path, std::shared_ptr<FileWriter> inner)
        : m_share(share), m_host(std::move(host)), m_path(std::move(path)), m_inner(std::move(inner)) {}

    ~Writer() override {
        auto job = m_share.NewJob();
        job->work = [inner = std::move(m_inner)](ShareClient&, Job&) mutable { inner.reset(); };
        Worker::Instance().Submit(std::move(job), !m_share.OwnThread());
    }

    QString Path() const override { return m_path; }

    void Write(const QByteArray& bytes) override {
        auto job = m_share.NewJob();
        job->work = [inner = m_inner, bytes](ShareClient&, Job&) { inner->Write(bytes); };
        m_share.Continue(m_host, m_path, FileOperation::Write, job);
    }

    void Sync() override {
        auto job = m_share.NewJob();
        job->work = [inner = m_inner](ShareClient&, Job&) { inner->Sync(); };
        m_share.Continue(m_host, m_path, FileOperation::Sync, job);
    }

    void Close() override {
        auto job = m_share.NewJob();
        job->work = [inner = m_inner](ShareClient&, Job&) { inner->Close(); };
        m_share.Continue(m_host, m_path, FileOperation::Close, job);
    }

private:
    TeacherShare& m_share;
    QString m_host;
    QString m_path;
    std::shared_ptr<FileWriter> m_inner;
};

TeacherShare::TeacherShare() : TeacherShare(Hooks{}) {}

TeacherShare::TeacherShare(Hooks hooks)
    : m_hooks(std::move(hooks)), m_owner(std::this_thread::get_id()), m_slot(std::make_shared<Slot>()),
      m_memory(std::make_shared<Memory>()) {
    if (!m_hooks.resolve)
        m_hooks.resolve = SystemResolve;
    m_memory->forgetAfterMs = m_hooks.forgetAfterMs;
}

TeacherShare::~TeacherShare() {
    // The client ends over there, after the calls before it; a call given up on may go on for a
    // while yet, and ends by itself.
    if (!WasStarted())
        return;
    auto job = NewJob();
    job->release = true;
    Worker::Instance().Submit(std::move(job), true);
}

bool TeacherShare::WasStarted() const {
    const std::lock_guard lock(m_mutex);
    return m_started;
}

bool TeacherShare::Busy() const {
    return !WaitUntilIdle(0);
}

bool TeacherShare::WaitUntilIdle(int ms) const {
    return !WasStarted() || Worker::Instance().WaitUntilIdle(ms);
}

std::shared_ptr<TeacherShare::Job> TeacherShare::NewJob() const {
    auto job = std::make_shared<Job>();
    job->slot = m_slot;
    job->memory = m_memory;
    return job;
}

void TeacherShare::Start() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
        // Set before the first job goes to the share's thread, and never again.
        m_slot->open = m_hooks.openClient;
        if (!m_slot->open) {
            const quint16 port = TeacherPort();
            m_slot->open = [port](QString* error) { return OpenModuleClient(port, error); };
        }
    }
    // The client is loaded now, while the host name is looked up.
    Worker::Instance().Submit(NewJob(), !OwnThread());
}

bool TeacherShare::Await(const std::function<bool(Clock::time_point)>& waitUntil) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + milliseconds(NetworkWaitBudget::RemainingMs());
    // The windows belong to the thread that made the share: another thread waits unseen.
    const bool show = OwnThread();
    bool finished = waitUntil(std::min(deadline, start + milliseconds(ShowWaitAfterMs)));
    if (!finished && Clock::now() < deadline) {
        if (show && m_hooks.waitBegins)
            m_hooks.waitBegins();
        while (!finished && Clock::now() < deadline) {
            if (show && m_hooks.whileWaiting)
                m_hooks.whileWaiting();
            finished = waitUntil(std::min(deadline, Clock::now() + milliseconds(show ? PumpEveryMs : 1000)));
        }
        if (show && m_hooks.waitEnds)
            m_hooks.waitEnds();
    }
    NetworkWaitBudget::Spend(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
    return finished;
}

bool TeacherShare::Run(const std::shared_ptr<Job>& job) {
    Worker::Instance().Submit(job, !OwnThread());
    if (Await([&job](Clock::time_point deadline) { return job->WaitUntil(deadline); }))
        return true;
    return !job->Abandon();
}

bool TeacherShare::Unreachable(const QString& host) {
    return m_memory->Unreachable(host);
}

void TeacherShare::MarkUnreachable(const QString& host) {
    m_memory->Mark(host);
}

TeacherShare::Target TeacherShare::Prepare(const QString& path) {
    Target target;
    target.failure = NoFile();
    if (!path.startsWith(QLatin1String("\\\\")))
        return target;
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    target.host = rest.section(QLatin1Char('\\'), 0, 0);
    if (!NamesAComputer(target.host))
        return target;
    target.failure = NoAnswer();
    if (Unreachable(target.host) || NetworkWaitBudget::RemainingMs() <= 0)
        return target;
    Start();

    if (IsAddress(target.host)) {
        target.server = target.host;
        target.ok = true;
        return target;
    }
    const QString key = target.host.toLower();
    {
        const std::lock_guard lock(m_mutex);
        const auto known = m_addresses.constFind(key);
        if (known != m_addresses.constEnd() &&
            Clock::now() - known->found < milliseconds(m_hooks.forgetAfterMs)) {
            target.server = known->text;
            target.ok = true;
            return target;
        }
    }
    // The resolver has no timeout of ours: it runs on a thread of its own, given up on at the
    // deadline, and finishes by itself.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, resolve = m_hooks.resolve, host = target.host] {
        const QString address = resolve(host);
        {
            const std::lock_guard lock(lookup->mutex);
            lookup->address = address;
        }
        lookup->Finish();
    }).detach();
    if (!Await([&lookup](Clock::time_point deadline) { return lookup->WaitUntil(deadline); }) &&
        lookup->Abandon()) {
        MarkUnreachable(target.host);
        return target;
    }
    target.server = lookup->address;
    if (!target.server.isEmpty()) {
        const std::lock_guard lock(m_mutex);
        m_addresses.insert(key, {target.server, Clock::now()});
    }
    target.ok = true;
    return target;
}

bool TeacherShare::Judge(const QString& host, const Job& job, bool finished) {
    if (!finished) {
        MarkUnreachable(host);
        return false;
    }
    if (job.skipped)
        return false;
    if (job.noClient) {
        if (const std::lock_guard lock(m_mutex); !std::exchange(m_reportedMissingClient, true)) {
            std::fprintf(stderr, "bravikon: %s (%s); сетевой вариант берёт вопросы из текущей папки.\n",
                         qUtf8Printable(NoClient()), qUtf8Printable(job.clientError));
            std::fflush(stderr);
        }
        return false;
    }
    if (job.lost)
        MarkUnreachable(host);
    return true;
}

bool TeacherShare::FileExists(const QString& path) {
    const Target target = Prepare(path);
    if (!target.ok)
        return false;
    auto job = NewJob();
    job->host = target.host;
    job->work = [path, server = target.server](ShareClient& client, Job& self) {
        self.exists = client.FileExists(path, server);
    };
    const Clock::time_point start = Clock::now();
    if (!Judge(target.host, *job, Run(job)) || job->error)
        return false;
    // A computer that kept a stage lookup waiting for its "no" is not asked again for a while
    // either: its name may be one the client looked for in vain. (The journal's thread asks
    // before it writes, and a busy server's slow "no" is an answer there.)
    if (!job->exists && OwnThread() && Clock::now() - start >= milliseconds(LongWaitMs))
        MarkUnreachable(target.host);
    return job->exists;
}

std::unique_ptr<FileReader> TeacherShare::OpenRead(const QString& path) {
    const Target target = Prepare(path);
    if (!target.ok)
        throw InOutError(FileOperation::Open, path, target.failure);
    auto job = NewJob();
    job->host = target.host;
    job->work = [path, server = target.server](ShareClient& client, Job& self) {
        self.reader = client.OpenRead(path, server);
    };
    const Clock::time_point start = Clock::now();
    if (!Judge(target.host, *job, Run(job)))
        throw InOutError(FileOperation::Open, path, job->noClient ? NoClient() : NoAnswer());
    if (job->error) {
        if (Clock::now() - start >= milliseconds(LongWaitMs))
            MarkUnreachable(target.host);
        std::rethrow_exception(job->error);
    }
    return std::make_unique<Reader>(*this, target.host, path, std::move(job->reader));
}

void TeacherShare::Continue(const QString& host, const QString& path, FileOperation operation,
                            const std::shared_ptr<Job>& job) {
    if (Unreachable(host) || NetworkWaitBudget::RemainingMs() <= 0)
        throw InOutError(operation, path, NoAnswer());
    job->host = host;
    if (!Run(job) || job->skipped) {
        MarkUnreachable(host);
        throw InOutError(operation, path, NoAnswer());
    }
    if (job->lost)
        MarkUnreachable(host);
    if (job->error)
        std::rethrow_exception(job->error);
}

QString TeacherShare::Call(const QString& path, FileOperation operation, const std::shared_ptr<Job>& job,
                           std::function<void(ShareClient&, const QString&, Job&)> work) {
    const Target target = Prepare(path);
    if (!target.ok)
        throw InOutError(operation, path, target.failure);
    job->host = target.host;
    job->work = [work = std::move(work), server = target.server](ShareClient& client, Job& self) {
        work(client, server, self);
    };
    // Unlike a lookup, a write that waited long for its error answer leaves the computer
    // reachable: the first write of a busy lab also opens the connection.
    if (!Judge(target.host, *job, Run(job)))
        throw InOutError(operation, path, job->noClient ? NoClient() : NoAnswer());
    if (job->error)
        std::rethrow_exception(job->error);
    return target.host;
}

std::unique_ptr<FileWriter> TeacherShare::CreateNew(const QString& path) {
    auto job = NewJob();
    const QString host =
        Call(path, FileOperation::Create, job, [path](ShareClient& client, const QString& server, Job& self) {
            self.writer = client.CreateNew(path, server);
        });
    if (!job->writer)
        return nullptr;
    return std::make_unique<Writer>(*this, host, path, std::move(job->writer));
}

bool TeacherShare::RenameNew(const QString& from, const QString& to) {
    // One share's files only: the client takes the address of to's computer for both.
    const auto host = [](const QString& path) {
        return QString(path)
            .replace(QLatin1Char('/'), QLatin1Char('\\'))
            .section(QLatin1Char('\\'), 2, 3)
            .toLower();
    };
    if (host(from) != host(to))
        throw InOutError(FileOperation::Rename, to, QStringLiteral("файлы в разных общих папках"));
    auto job = NewJob();
    Call(to, FileOperation::Rename, job, [from, to](ShareClient& client, const QString& server, Job& self) {
        self.renamed = client.RenameNew(from, to, server);
    });
    return job->renamed;
}

void TeacherShare::MakeFolder(const QString& path) {
    Call(path, FileOperation::Create, NewJob(),
         [path](ShareClient& client, const QString& server, Job&) { client.MakeFolder(path, server); });
}

void TeacherShare::Remove(const QString& path) {
    Call(path, FileOperation::Remove, NewJob(),
         [path](ShareClient& client, const QString& server, Job&) { client.Remove(path, server); });
}

} // namespace bravikon
