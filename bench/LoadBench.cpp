// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a question file: LoadQuestions with its shuffle against two readers of the same file,
// a plain read split with memchr (the limit) and a std::getline reader, interleaved in one run.
// Also the peak resident memory of each, measured in a fresh child process.

#include "BenchCommon.h"
#include "ChildPeak.h"
#include "questions/QuestionBank.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bravikon;
using namespace bravikon::bench;

namespace {

// ---- the three readers -------------------------------------------------------------------------

struct MemchrLines {
    std::unique_ptr<char[]> bytes;
    std::vector<std::string_view> lines;
};

// Reads the whole file with one open and a read loop, then cuts it into views. A read interrupted
// by a signal (EINTR) is retried, and end of file or an error stops the loop, so only the `used`
// bytes are split. The views point into `bytes`. Moving the unique_ptr out in the return keeps the
// buffer where it is, so the views stay valid as long as the result lives.
MemchrLines ReadWithMemchr(const std::string& path) {
    MemchrLines result;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    struct stat info;
    ::fstat(fd, &info);
    const std::size_t size = std::size_t(info.st_size);
    // At least one byte is allocated, so an empty file still gets a buffer; it then yields no
    // lines.
    result.bytes.reset(new char[size ? size : 1]);
    std::size_t used = 0;
    while (used < size) {
        const ssize_t got = ::read(fd, result.bytes.get() + used, size - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += std::size_t(got);
    }
    ::close(fd);
    const char* p = result.bytes.get();
    const char* const end = p + used;
    // Lines end at a carriage return, and a line feed right after it is skipped as part of the
    // same ending. A line feed on its own stays inside the line. A final "\r\n" adds no empty last
    // line, and text after the last carriage return becomes one more line.
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)));
        if (!cr) {
            result.lines.emplace_back(p, std::size_t(end - p));
            break;
        }
        result.lines.emplace_back(p, std::size_t(cr - p));
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
    }
    return result;
}

// Binary mode keeps the carriage returns, and getline splits at line feeds. Stripping one trailing
// '\r' makes CRLF lines match what ReadWithMemchr returns. A last line without a line feed is
// still returned.
std::vector<std::string> ReadWithGetline(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // This copies the line, because `line` is reused by the next getline.
        lines.push_back(line);
    }
    return lines;
}

// Both are held through a unique_ptr, so TimeOnce can stop the clock and free them later, outside
// the timed span.
struct Loaded {
    QuestionBank bank;
    std::vector<int> permutation;
};

std::unique_ptr<Loaded> ReadWithLoader(const QString& path) {
    auto loaded = std::make_unique<Loaded>();
    LoadQuestions(loaded->bank, loaded->permutation, path);
    return loaded;
}

// What was read goes here, so that no reader can be left out as unused.
volatile std::size_t g_sink = 0;

// kMethods counts the readers and sizes every per-reader array. The order here must match
// kMethodNames and kChildModes.
enum Method { kMemchr, kGetline, kLoader, kMethods };
const char* const kMethodNames[kMethods] = {"read + memchr (limit)", "std::getline reader",
                                            "LoadQuestions + shuffle"};
// These names are both the child mode that RunChild compares against and the values accepted by
// --only.
const char* const kChildModes[kMethods] = {"memchr", "getline", "loader"};

// Times one read of the file; what was read is released after the clock stops.
double TimeOnce(Method method, const std::string& path, const QString& qpath, std::size_t& sink) {
    const Clock::time_point start = Clock::now();
    // Each branch reads the clock before it touches `sink`. The lines are freed only when the
    // branch scope ends, after the time is taken. The default branch is kLoader.
    switch (method) {
    case kMemchr: {
        MemchrLines lines = ReadWithMemchr(path);
        const double seconds = SecondsSince(start);
        sink += lines.lines.size();
        return seconds;
    }
    case kGetline: {
        std::vector<std::string> lines = ReadWithGetline(path);
        const double seconds = SecondsSince(start);
        sink += lines.size();
        return seconds;
    }
    default: {
        std::unique_ptr<Loaded> loaded = ReadWithLoader(qpath);
        const double seconds = SecondsSince(start);
        sink += std::size_t(loaded->bank.Size());
        return seconds;
    }
    }
}

// ---- peak memory in a child process ------------------------------------------------------------

// The child: reads a one-record file every way first, so that the code of all three readers is
// paged in for the baseline as well, then reads the file one way (or not at all, "baseline"),
// keeps it and prints its peak.
int RunChild(const std::string& mode, const std::string& path, const std::string& tinyPath) {
    // Reading the one-record file every way also gives each reader's result a use through `sink`.
    std::size_t sink = ReadWithMemchr(tinyPath).lines.size() + ReadWithGetline(tinyPath).size() +
                       std::size_t(ReadWithLoader(QString::fromStdString(tinyPath))->bank.Size());
    if (mode == "memchr") {
        MemchrLines lines = ReadWithMemchr(path);
        sink = lines.lines.size();
    } else if (mode == "getline") {
        std::vector<std::string> lines = ReadWithGetline(path);
        sink = lines.size();
    } else if (mode == "loader") {
        std::unique_ptr<Loaded> loaded = ReadWithLoader(QString::fromStdString(path));
        sink = std::size_t(loaded->bank.Size());
    } else if (mode != "baseline") {
        return 2;
    }
    // The parent reads this line: the peak, then the count that was read. The flush is needed
    // because _exit skips flushing stdio buffers, so without it the line could be lost.
    std::printf("%lld %zu\n", (long long)OwnPeak(), sink);
    std::fflush(stdout);
    // Leave without freeing: the peak is what counts, and freeing a large bank takes time.
    _exit(0);
}

// Peak resident set of a fresh child process that reads the file one way, in bytes.
std::int64_t ChildPeak(const std::string& mode, const std::string& path, const std::string& tinyPath) {
    // With the program name, these five arguments give the argc == 5 "--child" form that main
    // hands to RunChild.
    return bench::ChildPeak({"bravikon_bench_load", "--child", mode, path, tinyPath},
                            "memory child '" + mode + "' failed");
}

// ---- the run -----------------------------------------------------------------------------------

struct FileSpec {
    // Only one of the two sizes is set by ParseSpec; `text` names the file and heads its table.
    std::int64_t records = 0;
    std::int64_t megabytes = 0;
    std::string text;
};

// "100MB" gives megabytes 100 and "300" gives records 300. "MB" on its own fails the size > 2
// test, so it goes to stoll, which throws. Zero or a negative number throws here. Any exception
// ends up in main's catch, which prints the usage.
FileSpec ParseSpec(const std::string& text) {
    FileSpec spec;
    spec.text = text;
    if (text.size() > 2 && (text.ends_with("MB") || text.ends_with("mb")))
        spec.megabytes = std::stoll(text.substr(0, text.size() - 2));
    else
        spec.records = std::stoll(text);
    if (spec.records <= 0 && spec.megabytes <= 0)
        throw std::runtime_error("bad file size: " + text);
    return spec;
}

// `only` holds a Method index, or -1 to time all readers.
struct Options {
    std::vector<FileSpec> files;
    int reps = 0;         // 0: as many as fit into `seconds`, at least minReps
    double seconds = 2.0; // per method and file
    int minReps = 5;
    int memoryRuns = 3;
    int only = -1; // one reader alone, for profiling it
};

void Usage() {
    std::cout << "usage: bravikon_bench_load [--file N|NMB]... [--reps N] [--seconds S] [--memory-runs N]\n"
                 "  --file N      a generated file of N records; --file 100MB one of about 100 MB\n"
                 "                (default: --file 300 --file 100000 --file 100MB)\n"
                 "  --reps N      timed repetitions per reader and file (default: as many as fit\n"
                 "                into --seconds, at least 5)\n"
                 "  --seconds S   time budget per reader and file (default 2)\n"
                 "  --memory-runs N  child processes per reader for the peak memory (default 3, 0: skip)\n"
                 "  --only R      time one reader alone (memchr, getline or loader), to profile it\n";
}

// Sizes are in decimal megabytes: 2,500,000 bytes prints as "2.50".
std::string Mb(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", bytes / 1e6);
    return text;
}

// One file per spec: it is generated, timed, measured in child processes, reported, and then
// removed.
void RunFile(const FileSpec& spec, const Options& options, const QDir& dir) {
    const QString qpath =
        dir.filePath(QStringLiteral("вопросы-%1.txt").arg(QString::fromStdString(spec.text)));
    const Clock::time_point generating = Clock::now();
    // The byte target is in decimal bytes, 100MB meaning 100,000,000. The returned record count
    // and size are what the table uses.
    const GeneratedFile file = WriteQuestionFile(qpath, spec.records, spec.megabytes * 1000 * 1000);
    const std::string path = qpath.toStdString();
    std::printf("\n== %s: %lld records, %s MB (%lld bytes), generated in %.1f s\n", spec.text.c_str(),
                (long long)file.records, Mb(double(file.bytes)).c_str(), (long long)file.bytes,
                SecondsSince(generating));

    std::size_t sink = 0;
    // One untimed pass of each puts the file in the page cache and warms the allocator.
    for (int m = 0; m < kMethods; ++m)
        if (options.only < 0 || m == options.only)
            TimeOnce(Method(m), path, qpath, sink);

    std::vector<double> times[kMethods];
    double spent[kMethods] = {};
    // With --reps N, exactly N rounds run. Otherwise at least minReps run, then the loop stops
    // once every reader has spent `seconds`, or at 1000 rounds. For example, with 2 s and a 0.5 s
    // reader, 4 rounds fill the budget but 5 still run; a 1 ms reader would need 2000 rounds and
    // is capped at 1000.
    for (int rep = 0;; ++rep) {
        if (options.reps ? rep >= options.reps
                         : rep >= options.minReps &&
                               (rep >= 1000 || *std::min_element(spent, spent + kMethods) >= options.seconds))
            break;
        // Interleaved, starting with a different reader each time, so drift hits all alike.
        for (int k = 0; k < kMethods; ++k) {
            // Round 0 runs memchr, getline, loader; round 1 runs getline, loader, memchr; and so
            // on.
            const Method m = Method((rep + k) % kMethods);
            // A reader left out by --only counts as full, so the stop test depends on the chosen
            // reader alone.
            if (options.only >= 0 && m != options.only) {
                spent[m] = options.seconds;
                continue;
            }
            const double t = TimeOnce(m, path, qpath, sink);
            times[m].push_back(t);
            spent[m] += t;
        }
    }

    double median[kMethods];
    for (int m = 0; m < kMethods; ++m)
        median[m] = Median(times[m]);

    std::int64_t peak[kMethods] = {};
    std::int64_t baseline = 0;
    // Each round starts one baseline child and then one child per reader. The peak reported is the
    // median reader peak minus the median baseline: 130 MB minus 30 MB gives 100 MB.
    if (options.memoryRuns > 0) {
        const std::string tinyPath = dir.filePath(QStringLiteral("один.txt")).toStdString();
        WriteQuestionFile(QString::fromStdString(tinyPath), 1, 0);
        // The last slot, index kMethods, holds the baseline runs.
        std::vector<double> runs[kMethods + 1];
        for (int r = 0; r < options.memoryRuns; ++r) {
            runs[kMethods].push_back(double(ChildPeak("baseline", path, tinyPath)));
            for (int m = 0; m < kMethods; ++m)
                runs[m].push_back(double(ChildPeak(kChildModes[m], path, tinyPath)));
        }
        baseline = std::int64_t(Median(runs[kMethods]));
        for (int m = 0; m < kMethods; ++m)
            peak[m] = std::int64_t(Median(runs[m])) - baseline;
    }

    std::printf("%-26s %6s %12s %10s %10s %11s %14s %8s\n", "reader", "runs", "median ms", "MB/s", "/memchr",
                "/getline", "peak MB", "x file");
    // With --only, memory runs are off and only the time columns are printed. The file is removed
    // and the goals are skipped.
    if (options.only >= 0) {
        std::printf("%-26s %6zu %12.3f %10.1f\n", kMethodNames[options.only], times[options.only].size(),
                    Median(times[options.only]) * 1e3,
                    double(file.bytes) / 1e6 / Median(times[options.only]));
        QFile::remove(qpath);
        return;
    }
    for (int m = 0; m < kMethods; ++m) {
        // The ratio columns are another reader's median over this one's. With memchr at 10 ms and
        // the loader at 25 ms, the loader's /memchr is 0.40. MB/s is the file's decimal megabytes
        // over the median seconds.
        std::printf("%-26s %6zu %12.3f %10.1f %10.2f %11.2f", kMethodNames[m], times[m].size(),
                    median[m] * 1e3, double(file.bytes) / 1e6 / median[m], median[kMemchr] / median[m],
                    median[kGetline] / median[m]);
        if (options.memoryRuns > 0)
            std::printf(" %14s %8.2f\n", Mb(double(peak[m])).c_str(), double(peak[m]) / double(file.bytes));
        else
            std::printf(" %14s %8s\n", "-", "-");
    }
    if (options.memoryRuns > 0)
        std::printf("peak memory is above a child that reads only a one-record file (%s MB)\n",
                    Mb(double(baseline)).c_str());

    const double vsGetline = median[kGetline] / median[kLoader];
    // The loader's time may be up to three times memchr's, so the ratio must be at least 1/3.
    const double vsMemchr = median[kMemchr] / median[kLoader];
    std::printf("goal: loader at least as fast as getline: %.2fx -> %s\n", vsGetline,
                vsGetline >= 1.0 ? "met" : "MISSED");
    std::printf("goal: loader at least 1/3 of memchr:     %.2f -> %s\n", vsMemchr,
                vsMemchr >= 1.0 / 3 ? "met" : "MISSED");
    if (file.records >= 100'000) {
        // The loader median is scaled to 100,000 records: 200,000 records in 80 ms gives 40 ms.
        const double per100k = median[kLoader] * 1e3 * 100'000 / double(file.records);
        std::printf("goal: 100,000 records in at most 50 ms:  %.1f ms -> %s\n", per100k,
                    per100k <= 50 ? "met" : "MISSED");
    }
    if (options.memoryRuns > 0) {
        const double times3 = double(peak[kLoader]) / double(file.bytes);
        std::printf("goal: loader peak memory at most 3x file: %.2fx -> %s%s\n", times3,
                    times3 <= 3 ? "met" : "MISSED",
                    file.bytes < 1'000'000 ? " (a small file: pages of noise weigh much)" : "");
    }
    // Storing into the volatile keeps every read's result in use.
    g_sink = sink;
    QFile::remove(qpath);
}

} // namespace

int main(int argc, char** argv) {
    // A child started by ChildPeak only measures and prints; it parses no options.
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], argv[3], argv[4]);

    Options options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--file")
                options.files.push_back(ParseSpec(OptionValue(argc, argv, i)));
            else if (arg == "--reps")
                options.reps = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--seconds")
                options.seconds = std::stod(OptionValue(argc, argv, i));
            else if (arg == "--memory-runs")
                options.memoryRuns = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--only") {
                const std::string name = OptionValue(argc, argv, i);
                const auto* found = std::find(kChildModes, kChildModes + kMethods, name);
                if (found == kChildModes + kMethods)
                    throw std::runtime_error("unknown reader " + name);
                options.only = int(found - kChildModes);
                // --only turns memory runs off. A --memory-runs given after it sets them again.
                options.memoryRuns = 0;
            } else if (arg == "--help" || arg == "-h") {
                Usage();
                return 0;
            } else
                throw std::runtime_error("unknown argument " + arg);
        }
        // Used only when no --file is given.
        if (options.files.empty())
            options.files = {ParseSpec("300"), ParseSpec("100000"), ParseSpec("100MB")};

        // The files are created in this directory, which QTemporaryDir removes when it goes out of
        // scope.
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        std::printf("Loading benchmark: medians of interleaved runs; MB/s = file size / median time;\n"
                    "/memchr and /getline = that reader's time / this one's (above 1: this one is faster)\n");
        for (const FileSpec& spec : options.files)
            RunFile(spec, options, QDir(dir.path()));
    } catch (const std::exception& error) {
        std::cerr << "bravikon_bench_load: " << error.what() << "\n";
        Usage();
        return 1;
    }
    return 0;
}
