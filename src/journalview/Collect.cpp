// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Collect.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bravikon::journalview {

namespace {

// A file descriptor closed when it goes.
class Fd {
public:
    // Copying is deleted so that no two objects close the same descriptor; -1 means none held.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Reads errno, so it is meaningful only when called straight after the call that failed, before
// anything else can change errno.
QString Why() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString Path(const QString& folder, const QByteArray& name) {
    return folder + QLatin1Char('/') + QFile::decodeName(name);
}

// The names in a folder, "." and ".." left out.
std::vector<QByteArray> Names(int folder) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a dup'ed copy is
    // handed over and the caller's folder stays open. The copy shares its read position with the
    // original, which is why rewinddir starts the listing from the top even after an earlier
    // listing. A folder that cannot be listed yields no names.
    std::vector<QByteArray> names;
    const int copy = ::dup(folder);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// At most limit + 1 bytes of a regular file: one more than the limit says it is too large.
bool ReadAt(int folder, const QByteArray& name, qint64 limit, QByteArray* bytes, struct stat* st) {
    // O_NOFOLLOW refuses a link at that name, and O_NONBLOCK keeps a FIFO put there from blocking
    // the open until fstat rejects it. Reading stops once more than limit bytes are held, so an
    // oversized file costs at most limit plus one buffer.
    const Fd fd(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok() || ::fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode))
        return false;
    bytes->clear();
    char buffer[64 * 1024];
    while (bytes->size() <= limit) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes->append(buffer, n);
    }
    return true;
}

// write may take fewer bytes than asked, so the loop resumes from done. EINTR retries; zero or a
// negative count is failure.
bool WriteAll(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The n-th name for other contents under a name collected already.
QByteArray Alternative(const QByteArray& name, int n) {
    // ("a.json", 2) gives "a-2.json"; a name without ".json", such as a dot file, gets the suffix
    // at the very end: ".x.tmp" gives ".x.tmp-2".
    const QByteArray suffix = '-' + QByteArray::number(n);
    return name.endsWith(".json") ? name.chopped(5) + suffix + ".json" : name + suffix;
}

constexpr char Leftover[] = ".collecting";

QByteArray Temporary(const QByteArray& name) {
    // "a.json" is copied as ".a.json.collecting"; the leading dot keeps readers of the journal
    // from taking a half-written copy for a record.
    return '.' + name + Leftover;
}

// A copy this collector did not finish, killed midway: its name starts with a dot and ends so.
void RemoveLeftovers(int folder, bool top) {
    // Runs on the journal folder before each round. Called with top set, it also looks one level
    // down into class folders, and the recursive call passes false so it goes no deeper. Links are
    // neither followed nor removed.
    for (const QByteArray& name : Names(folder)) {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && name.startsWith('.') && name.endsWith(Leftover)) {
            ::unlinkat(folder, name.constData(), 0);
        } else if (top && S_ISDIR(st.st_mode)) {
            const Fd sub(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.ok())
                RemoveLeftovers(sub.get(), false);
        }
    }
}

// Device and inode name the file, while size and the nanosecond modification time change when it
// is rewritten. A record changed in place after collecting therefore gets a new key and is
// collected again.
QString Key(const struct stat& st) {
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}

} // namespace

// Each missing key gives an empty string, so Set() is false unless both are present.
CollectPlaces CollectSetting() {
    QSettings settings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-journal"));
    settings.beginGroup(QStringLiteral("Collect"));
    return {settings.value(QStringLiteral("DropBox")).toString().trimmed(),
            settings.value(QStringLiteral("Journal")).toString().trimmed()};
}

Collector::Collector(CollectPlaces places) : m_places(std::move(places)) {}

// The key, not the text, decides sameness, and m_told only grows: a problem is told in the first
// round that meets it and never again while this Collector lives.
void Collector::Problem(Round& round, const QString& key, const QString& text) {
    if (m_told.contains(key))
        return;
    m_told.insert(key);
    round.problems << text;
}

Collector::Round Collector::Collect() {
    Round round;
    // fail returns a copy of round with error set every time, but the message goes through
    // Problem, so an unreachable drop box is told only once.
    const auto fail = [&](const QString& text) {
        round.error = text;
        Problem(round, QStringLiteral("error ") + text, text);
        return round;
    };
    const Fd from(
        ::open(QFile::encodeName(m_places.dropBox).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from.ok())
        return fail(QStringLiteral("ящик %1 не открыть: %2").arg(m_places.dropBox, Why()));
    // One inside the other, a record would be taken for its own copy and removed: looked at as
    // written, and as they are on disk once the journal's folder is there.
    const auto nested = [](QString a, QString b) {
        // The added '/' keeps "/srv/box" and "/srv/box2" apart, while "/srv/box" and "/srv/box/j"
        // count as nested.
        a += QLatin1Char('/');
        b += QLatin1Char('/');
        return a.startsWith(b) || b.startsWith(a);
    };
    const auto refuse = [&] {
        return fail(QStringLiteral("ящик %1 и папка журнала %2 — одна в другой: журнал должен быть вне ящика")
                        .arg(m_places.dropBox, m_places.journal));
    };
    if (nested(QDir::cleanPath(QDir(m_places.dropBox).absolutePath()),
               QDir::cleanPath(QDir(m_places.journal).absolutePath())))
        return refuse();
    // The journal folder must exist before canonicalPath can resolve its links; the second check
    // catches nesting that only links reveal.
    QDir().mkpath(m_places.journal);
    if (nested(QDir(m_places.dropBox).canonicalPath(), QDir(m_places.journal).canonicalPath()))
        return refuse();
    const Fd into(
        ::open(QFile::encodeName(m_places.journal).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!into.ok())
        return fail(QStringLiteral("папку журнала %1 не открыть: %2").arg(m_places.journal, Why()));
    // Another collector on this journal (the service, the window) is at work: its turn.
    if (::flock(into.get(), LOCK_EX | LOCK_NB) != 0)
        return round;
    RemoveLeftovers(into.get(), true);
    CollectFolder(from.get(), m_places.dropBox, into.get(), m_places.journal, true, round);
    return round;
}

void Collector::CollectFolder(int from, const QString& fromPath, int into, const QString& intoPath, bool top,
                              Round& round) {
    // Taken once per folder, so every dot file in it is aged against the same moment.
    const time_t now = std::time(nullptr);
    for (const QByteArray& name : Names(from)) {
        struct stat st {};
        if (::fstatat(from, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path = Path(fromPath, name);
        if (S_ISDIR(st.st_mode)) {
            if (!top) {
                Problem(round, path, QStringLiteral("%1: папка в папке ящика, оставлена").arg(path));
                continue;
            }
            // A class's folder, as older versions of the game made them.
            const Fd sub(::openat(from, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.ok()) {
                Problem(round, path,
                        QStringLiteral("%1: папка не читается (%2), оставлена").arg(path, Why()));
                continue;
            }
            ::mkdirat(into, name.constData(), 0777);
            const Fd subInto(
                ::openat(into, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!subInto.ok()) {
                Problem(round, path,
                        QStringLiteral("%1: некуда собрать (%2)").arg(Path(intoPath, name), Why()));
                continue;
            }
            // Only one level of class folders is entered: inside one, top is false, so a deeper
            // folder is left and told.
            CollectFolder(sub.get(), path, subInto.get(), Path(intoPath, name), false, round);
            // Either goes only when empty.
            ::unlinkat(into, name.constData(), AT_REMOVEDIR);
            ::unlinkat(from, name.constData(), AT_REMOVEDIR);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            Problem(round, path,
                    QStringLiteral("%1: не обычный файл (ссылка, канал или устройство), оставлен").arg(path));
            continue;
        }
        // A dot file modified 300 seconds ago is skipped; at 600 seconds or more it is collected.
        if (name.startsWith('.')) {
            // Still being written, or left by a game killed midway or hidden by someone: after ten
            // minutes it goes to the journal, which names it.
            if (now - st.st_mtim.tv_sec < DotFileAgeSeconds)
                continue;
        } else if (!name.endsWith(".json")) {
            Problem(round, path, QStringLiteral("%1: не запись журнала, оставлен").arg(path));
            continue;
        }
        // This size is from fstatat; CollectFile checks the bytes it actually reads again, since
        // the file can grow in between.
        if (st.st_size > RecordLimitBytes) {
            Problem(round, path, QStringLiteral("%1: больше 1 МБ, оставлен").arg(path));
            continue;
        }
        // A record collected earlier whose original could not be removed is skipped here instead
        // of being counted as a copy every round.
        if (m_copied.contains(Key(st)))
            continue;
        CollectFile(from, fromPath, name, into, intoPath, round);
    }
}

void Collector::CollectFile(int from, const QString& fromPath, const QByteArray& name, int into,
                            const QString& intoPath, Round& round) {
    const QString path = Path(fromPath, name);
    QByteArray bytes;
    struct stat st {};
    // The bytes read here, and st from the same open file, are what the rest compares, copies and
    // dates.
    if (!ReadAt(from, name, RecordLimitBytes, &bytes, &st) || bytes.size() > RecordLimitBytes) {
        Problem(round, path, QStringLiteral("%1: не прочитать (%2), оставлен").arg(path, Why()));
        return;
    }

    // Where it goes: its own name, or a copy of it there already, or the next free other name.
    QByteArray target = name;
    bool there = false;
    // Tries name, then name-2 up to name-99. It stops at the first free name, or at a regular file
    // with the same size and bytes, which marks a copy already collected. With "a.json" holding
    // other bytes and "a-2.json" free, the target is "a-2.json".
    for (int n = 2;; ++n) {
        struct stat existing {};
        if (::fstatat(into, target.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        QByteArray old;
        struct stat oldStat {};
        if (S_ISREG(existing.st_mode) && existing.st_size == qint64(bytes.size()) &&
            ReadAt(into, target, RecordLimitBytes, &old, &oldStat) && old == bytes) {
            there = true;
            break;
        }
        if (n > 99) {
            Problem(round, path,
                    QStringLiteral("%1: слишком много записей с этим именем, оставлен").arg(path));
            return;
        }
        target = Alternative(name, n);
    }

    if (!there) {
        // A stale temporary left at that name is removed first, because O_EXCL refuses an existing
        // file. O_EXCL and O_NOFOLLOW together keep the write from going through a link put there.
        const QByteArray temporary = Temporary(target);
        ::unlinkat(into, temporary.constData(), 0);
        bool written = false;
        {
            const Fd out(::openat(into, temporary.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640));
            if (out.ok() && WriteAll(out.get(), bytes) && ::fsync(out.get()) == 0) {
                // The time it arrived, not the time it was collected.
                const timespec times[2] = {st.st_mtim, st.st_mtim};
                ::futimens(out.get(), times);
                written = true;
            }
        }
        // A hard link never replaces: whatever is at that name stays.
        if (!written || ::linkat(into, temporary.constData(), into, target.constData(), 0) != 0) {
            Problem(round, path,
                    QStringLiteral("%1: не записать в %2 (%3), оставлен")
                        .arg(path, Path(intoPath, target), Why()));
            ::unlinkat(into, temporary.constData(), 0);
            return;
        }
        ::unlinkat(into, temporary.constData(), 0);
        ::fsync(into);
        ++round.collected;
        // A record kept under another name is told, so the teacher can look at both.
        if (target != name)
            Problem(round, Path(intoPath, target),
                    QStringLiteral("%1: другое содержимое под именем собранной записи, сохранено как %2")
                        .arg(path, Path(intoPath, target)));
    } else {
        ++round.copies;
    }

    // Removed only while the name still holds the file copied.
    struct stat now {};
    // If the name was replaced since it was read, the newer file stays for the next round.
    if (::fstatat(from, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino)
        return;
    // When removal fails, the key stops later rounds from copying or counting it again. The "
    // remove" key keeps this message apart from other problems with the same path.
    if (::unlinkat(from, name.constData(), 0) != 0) {
        m_copied.insert(Key(st));
        Problem(round, path + QStringLiteral(" remove"),
                QStringLiteral("%1: собран, но из ящика не убран (%2): ученики по-прежнему видят его")
                    .arg(path, Why()));
    }
}

CollectWatch::CollectWatch(CollectPlaces places, std::function<void(const Collector::Round&)> told,
                           int everyMs) {
    // Without places no thread starts; the destructor then finds nothing to join.
    if (!places.Set())
        return;
    // The thread holds this, so the object must stay in place, which the deleted copy operations
    // help ensure. The lock is dropped during Collect so the destructor can set m_stop without
    // waiting for a whole round. Rounds with nothing new are not passed to told.
    m_thread = std::thread([this, places = std::move(places), told = std::move(told), everyMs] {
        Collector collector(places);
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            lock.unlock();
            const Collector::Round round = collector.Collect();
            if (told && (round.collected > 0 || round.copies > 0 || !round.problems.isEmpty()))
                told(round);
            lock.lock();
            m_wake.wait_for(lock, std::chrono::milliseconds(everyMs), [this] { return m_stop; });
        }
    });
}

CollectWatch::~CollectWatch() {
    {
        // Setting the flag under the mutex means the worker cannot miss it between checking the
        // predicate and starting to wait; notify then ends the wait at once, and join waits out
        // any round in progress.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

namespace {

// A volatile sig_atomic_t is what a signal handler may set; the handler does nothing else.
volatile std::sig_atomic_t g_stopCollecting = 0;

extern "C" void StopCollecting(int) {
    g_stopCollecting = 1;
}

// Counts go to out, problems to err, each stream flushed so a service log shows them at once.
void Tell(const Collector::Round& round, const CollectPlaces& places, QTextStream& out, QTextStream& err) {
    if (round.collected > 0)
        out << "bravikon-journal: собрано записей: " << round.collected << " (" << places.dropBox << " → "
            << places.journal << ")\n";
    if (round.copies > 0)
        out << "bravikon-journal: убрано повторно присланных копий: " << round.copies << '\n';
    out.flush();
    for (const QString& problem : round.problems)
        err << "bravikon-journal: " << problem << '\n';
    err.flush();
}

} // namespace

int RunCollect(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption into(QStringLiteral("into"), {}, QStringLiteral("folder"));
    const QCommandLineOption watch(QStringLiteral("watch"));
    parser.addOptions({into, watch});
    parser.addPositionalArgument(QStringLiteral("dropbox"), {});
    const QString usage = QStringLiteral("bravikon-journal --collect [ЯЩИК --into ПАПКА] [--watch]");
    // The program name is put first because the parser treats the first entry as the program, not
    // an argument.
    if (!parser.parse(QStringList{QStringLiteral("bravikon-journal")} + arguments)) {
        err << "bravikon-journal: " << parser.errorText() << "\n" << usage << '\n';
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    CollectPlaces places{positional.value(0), parser.value(into)};
    // One folder without the other is refused; when neither is given, the settings supply both.
    if (positional.size() > 1 || places.dropBox.isEmpty() != places.journal.isEmpty()) {
        err << "bravikon-journal: нужны и ЯЩИК, и --into ПАПКА, или ни того ни другого\n" << usage << '\n';
        return 2;
    }
    if (!places.Set())
        places = CollectSetting();
    if (!places.Set()) {
        err << "bravikon-journal: не задано, откуда и куда собирать: " << usage
            << ", или DropBox= и Journal= в разделе [Collect] файла настроек bravikon-journal.conf\n";
        return 2;
    }
    // Made absolute so that messages name full paths whatever the working directory.
    places.dropBox = QDir(places.dropBox).absolutePath();
    places.journal = QDir(places.journal).absolutePath();

    Collector collector(places);
    if (!parser.isSet(watch)) {
        const Collector::Round round = collector.Collect();
        Tell(round, places, out, err);
        // Only a round that could not collect at all gives exit status 2; problems with single
        // files still give 0.
        return round.error.isEmpty() ? 0 : 2;
    }
    // Until the service is stopped.
    struct sigaction action {};
    action.sa_handler = StopCollecting;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // Each round is followed by ten sleeps of 100 ms, so SIGTERM or SIGINT is noticed within about
    // 100 ms, not after a full second.
    while (!g_stopCollecting) {
        Tell(collector.Collect(), places, out, err);
        for (int i = 0; i < 10 && !g_stopCollecting; ++i)
            ::usleep(100 * 1000);
    }
    return 0;
}

} // namespace bravikon::journalview
