// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal at the end of a game: what the pupil's thread spends handing a finished
// record over (setting the ending's fields and Journal::Record; the game's start has started the
// journal's threads with SendPending, timed too), against the time the journal's
// own threads then spend writing it locally and delivering it to a folder. The hand-off is timed
// when the journal is idle (a game ends) and while it still writes and delivers the record before
// (a worst case: games ending back to back).
//
//   bravikon_bench_journal [--rounds N] [--questions N]

#include "BenchCommon.h"

#include "journal/Journal.h"
#include "journal/JournalFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>
#include <iostream>

using namespace bravikon;
using namespace bravikon::bench;

namespace {

constexpr double GoalMs = 2.0;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Sample {
    double wall = 0; // what the pupil's thread took, preemption by other processes included
    double cpu = 0;  // what it ran itself
};

// The ending handler's part: the ending's fields, then the hand-off. Milliseconds.
Sample HandOver(journal::Journal& journal, journal::GameRecord record) {
    const double cpu = ThreadCpuMs();
    const Clock::time_point start = Clock::now();
    record.Ended = QDateTime::currentDateTime();
    record.Ending = journal::GameEnding::Won;
    record.Grade = QStringLiteral("5+");
    record.Right = 15;
    journal.Record(std::move(record));
    return {SecondsSince(start) * 1e3, ThreadCpuMs() - cpu};
}

void Print(const char* what, const std::vector<double>& ms) {
    std::printf("  %-46s median %7.4f ms   99%% %7.4f ms   max %7.4f ms\n", what, Median(ms),
                Percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
}

void Print(const char* what, const std::vector<Sample>& samples) {
    std::vector<double> wall, cpu;
    for (const Sample& sample : samples) {
        wall.push_back(sample.wall);
        cpu.push_back(sample.cpu);
    }
    Print(what, wall);
    Print("  of which the thread ran", cpu);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 200;
    int questions = 15;
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--rounds") == 0)
                rounds = std::max(1, std::stoi(OptionValue(argc, argv, i)));
            else if (std::strcmp(argv[i], "--questions") == 0)
                questions = std::clamp(std::stoi(OptionValue(argc, argv, i)), 1, 15);
            else
                throw std::runtime_error(std::string("unknown option ") + argv[i]);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\nusage: bravikon_bench_journal [--rounds N] [--questions N]\n";
        return 2;
    }

    QTemporaryDir dir;
    const QString teacher = dir.filePath("teacher");
    QDir().mkpath(teacher);
    journal::Journal::Setup setup;
    setup.folder = dir.filePath("journal");
    setup.destination = [teacher](bool) {
        return journal::Destination{journal::Destination::Folder, teacher};
    };
    journal::Journal journal(setup);
    const journal::GameRecord record = test::SampleRecord(QStringLiteral("8кл"), questions);

    std::printf(
        "Journal benchmark: %d games of %d questions, the record written locally and copied to a folder\n",
        rounds, questions);
    // The game's start asks for what is pending to be sent, which starts the journal's threads.
    const double startCpu = ThreadCpuMs();
    Clock::time_point start = Clock::now();
    journal.SendPending(true);
    const double first = SecondsSince(start) * 1e3, firstCpu = ThreadCpuMs() - startCpu;
    journal.WaitUntilIdle(30000);

    std::vector<Sample> idle, busy;
    std::vector<double> elsewhere;
    for (int round = 0; round < rounds; ++round) {
        idle.push_back(HandOver(journal, record));
        start = Clock::now();
        journal.WaitUntilIdle(30000);
        elsewhere.push_back(SecondsSince(start) * 1e3);
    }
    for (int round = 0; round < rounds; ++round)
        busy.push_back(HandOver(journal, record));
    journal.WaitUntilIdle(60000);

    std::printf("  %-46s %7.4f ms, of which the thread ran %.4f ms\n",
                "game start: SendPending, threads started", first, firstCpu);
    Print("hand-off, journal idle (a game ends)", idle);
    Print("hand-off, journal busy (games back to back)", busy);
    Print("then elsewhere: written, synced, delivered", elsewhere);
    // The goal holds for 99 hand-offs in 100 of wall time, and for every one of the thread's own
    // time: on a shared machine any thread may lose the processor for a few milliseconds.
    std::vector<double> wall, cpu;
    for (const std::vector<Sample>* samples : {&idle, &busy}) {
        for (const Sample& sample : *samples) {
            wall.push_back(sample.wall);
            cpu.push_back(sample.cpu);
        }
    }
    const double wall99 = Percentile(wall, 0.99);
    const double cpuMax = *std::max_element(cpu.begin(), cpu.end());
    std::printf(
        "Goal: the ending handler's thread spends at most %.1f ms on the journal: %s (99%% %.4f ms of "
        "wall time, at most %.4f ms of its own)\n",
        GoalMs, wall99 <= GoalMs && cpuMax <= GoalMs ? "met" : "MISSED", wall99, cpuMax);
    const int delivered = int(QDir(teacher).entryList({QStringLiteral("*.json")}, QDir::Files).size());
    if (delivered != 2 * rounds) {
        std::fprintf(stderr, "only %d of %d records arrived\n", delivered, 2 * rounds);
        return 1;
    }
    return 0;
}
