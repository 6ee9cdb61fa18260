// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's journal on a large generated journal (100,000 games by default): the first
// indexing with the window open (and how long its event loop ever stalled meanwhile), opening the
// indexed journal and showing every tab, and a new record appearing while the window is open.
//
//   bravikon_bench_journal [--games N] [--journal DIR] [--index FILE] [--arrivals N]
//
// --journal DIR keeps the generated journal there (made when missing), so a second run skips
// generating it; --index FILE keeps the index, so a second run skips the first indexing. Never fails on a
// time: a goal missed is printed as MISSED.

#include "BenchCommon.h"
#include "JournalGenerator.h"
#include "journalview/app/JournalWindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

using namespace bravikon;
using namespace bravikon::bench;
using namespace bravikon::journalview;

namespace {

// The thread's own processor time, in ms: on a busy machine a stall can be mostly waiting for a
// processor, not work of the window's.
qint64 ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The longest the event loop went without running a 5 ms timer: what a click would wait for, and
// how much of it the window's thread spent working.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed(), cpu = ThreadCpuMs();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestCpu = cpu - m_lastCpu;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void Start() {
        m_clock.start();
        m_last = 0;
        m_lastCpu = ThreadCpuMs();
        m_longest = m_longestCpu = 0;
        m_timer.start();
    }
    qint64 Stop() {
        m_timer.stop();
        return m_longest;
    }
    qint64 LongestCpu() const { return m_longestCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0, m_lastCpu = 0, m_longestCpu = 0;
};

// Runs the event loop until the signal comes (true) or the time is up (false).
template <typename Signal> bool WaitFor(JournalWindow* window, Signal signal, int milliseconds) {
    QEventLoop loop;
    bool came = false;
    QObject::connect(window, signal, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

void ShowEveryTab(JournalWindow& window) {
    for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
        window.Tabs()->setCurrentIndex(tab);
        window.Tabs()->currentWidget()->repaint();
        QCoreApplication::processEvents();
    }
    window.Tabs()->setCurrentIndex(0);
    window.repaint();
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

// The processor time of the whole process (every thread), in seconds: on a shared, busy machine
// the wall clock says as much about the neighbours as about the program.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int games = 100000, arrivals = 5;
    QString journal, index;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--games")
                games = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--journal")
                journal = QString::fromStdString(OptionValue(argc, argv, i));
            else if (arg == "--index")
                index = QString::fromStdString(OptionValue(argc, argv, i));
            else if (arg == "--arrivals")
                arrivals = std::stoi(OptionValue(argc, argv, i));
            else
                throw std::runtime_error("unknown option " + arg);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\nusage: %s [--games N] [--journal DIR] [--index FILE] [--arrivals N]\n",
                     error.what(), argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    if (journal.isEmpty())
        journal = scratch.filePath(QStringLiteral("journal"));
    const QString questions = journal + QStringLiteral("-questions");
    const bool indexed = !index.isEmpty() && QFileInfo::exists(index);
    const QString database = index.isEmpty() ? scratch.filePath(QStringLiteral("index.sqlite")) : index;

    if (!QDir(journal).exists()) {
        const auto start = Clock::now();
        journalgen::Options options;
        options.Games = games;
        options.Classes = QStringList{QStringLiteral("7кл"), QStringLiteral("8кл"), QStringLiteral("9кл"),
                                      QStringLiteral("10кл"), QStringLiteral("11кл")};
        options.Days = 240;
        options.Unreadable = 20;
        options.Duplicates = 20;
        options.Edited = 20;
        const auto summary = journalgen::Generate(journal, questions, options);
        std::printf("generated %d records (and %d unreadable, %d copies, %d edited) in %.1f s\n",
                    summary.Records, summary.Unreadable, summary.Duplicates, summary.Edited,
                    SecondsSince(start));
    } else {
        std::printf("journal %s\n", qPrintable(journal));
    }
    std::fflush(stdout);

    // 1. First indexing, the window open.
    if (indexed) {
        std::printf("first indexing: skipped, index %s\n", qPrintable(index));
        JournalWindow window(database);
        window.SetQuestionsFolder(questions);
    } else {
        JournalWindow window(database);
        window.SetQuestionsFolder(questions);
        window.resize(1280, 800);
        window.show();
        StallMeter stalls;
        stalls.Start();
        const auto start = Clock::now();
        const double processor = ProcessorSeconds();
        qint64 longestRecompute = 0;
        QObject::connect(&window, &JournalWindow::Updated, &window,
                         [&] { longestRecompute = std::max(longestRecompute, window.LastRecomputeMs()); });
        window.OpenFolder(journal);
        if (!WaitFor(&window, &JournalWindow::ReadingDone, 600000)) {
            std::fprintf(stderr, "the first indexing did not end\n");
            return 1;
        }
        const double seconds = SecondsSince(start);
        const qint64 stall = stalls.Stop();
        std::printf(
            "first indexing: %.1f s (processor %.1f s) for %d files (goal <= 30 s: %s); longest the window "
            "did not respond: %lld ms, of which its thread worked %lld ms\n",
            seconds, ProcessorSeconds() - processor, window.Data().FileCount(), Verdict(seconds <= 30),
            static_cast<long long>(stall), static_cast<long long>(stalls.LongestCpu()));
        std::printf(
            "  games counted %zu, set aside %d, remarks %zu; the figures computed and shown at most in "
            "%lld ms, the last time in %lld ms\n",
            window.Current().Games.size(), window.Current().SetAside, window.Current().Problems.size(),
            static_cast<long long>(longestRecompute), static_cast<long long>(window.LastRecomputeMs()));
    }
    std::fflush(stdout);

    // 2. Opening the indexed journal and showing every tab.
    std::vector<double> opens, processors;
    for (int run = 0; run < 3; ++run) {
        JournalWindow window(database);
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
        bool read = false;
        QObject::connect(&window, &JournalWindow::ReadingDone, &window, [&read] { read = true; });
        const auto start = Clock::now();
        const double processor = ProcessorSeconds();
        window.OpenFolder(journal);
        while (window.Current().Games.empty())
            if (!WaitFor(&window, &JournalWindow::Updated, 60000))
                return 1;
        ShowEveryTab(window);
        opens.push_back(SecondsSince(start));
        processors.push_back(ProcessorSeconds() - processor);
        // The look over the folder that follows, before the next window opens.
        if (!read)
            WaitFor(&window, &JournalWindow::ReadingDone, 120000);
    }
    std::printf(
        "opening the indexed journal and showing every tab: median %.2f s (processor %.2f s), slowest %.2f s "
        "(goal <= 1 s: %s)\n",
        bench::Median(opens), bench::Median(processors), *std::max_element(opens.begin(), opens.end()),
        Verdict(bench::Median(opens) <= 1));
    std::fflush(stdout);

    // 3. A record arriving while the window is open.
    {
        JournalWindow window(database);
        window.resize(1280, 800);
        window.show();
        window.OpenFolder(journal);
        if (!WaitFor(&window, &JournalWindow::ReadingDone, 600000))
            return 1;
        std::vector<double> delays;
        for (int i = 0; i < arrivals; ++i) {
            const int before = window.GamesView()->model()->rowCount();
            journalview::GameRecord record;
            record.Id = QStringLiteral("bench-arrival-%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(i);
            record.Program = QStringLiteral("bench");
            record.Started = QDateTime::currentDateTime().addSecs(-60);
            record.Ended = QDateTime::currentDateTime();
            record.Computer = QStringLiteral("bench-pc");
            record.User = QStringLiteral("bench");
            record.Class = QStringLiteral("8кл");
            record.Variant = QStringLiteral("local");
            record.Source = QStringLiteral("/nowhere");
            record.Ending = GameEnding::Unfinished;
            const auto start = Clock::now();
            journalgen::WriteRecord(journal, record,
                                    QStringLiteral("8кл/bench-pc-arrival-%1-%2.json")
                                        .arg(QDateTime::currentMSecsSinceEpoch())
                                        .arg(i));
            while (window.GamesView()->model()->rowCount() == before && SecondsSince(start) < 30)
                WaitFor(&window, &JournalWindow::Updated, 100);
            delays.push_back(SecondsSince(start));
        }
        std::printf("a new record shown: median %.2f s, slowest %.2f s over %d (goal <= 2 s: %s)\n",
                    bench::Median(delays), *std::max_element(delays.begin(), delays.end()), arrivals,
                    Verdict(*std::max_element(delays.begin(), delays.end()) <= 2));
        // Leave the generated journal as it was found.
        for (const QString& name :
             QDir(journal + QStringLiteral("/8кл")).entryList({QStringLiteral("*bench-pc*")}))
            QFile::remove(journal + QStringLiteral("/8кл/") + name);
    }
    std::printf("peak memory: %ld MB\n", PeakMegabytes());
    return 0;
}
