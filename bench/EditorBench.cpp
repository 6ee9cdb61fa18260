// SPDX-License-Identifier: GPL-3.0-or-later
// The question editor's start, as a teacher waits for it: its first frame on the samples against
// a bare Qt window that draws one line of text, and opening a folder of three large stage files
// until the window is painted and takes input. The clock runs here, from just before the process
// is spawned until its first line arrives: the editor prints it when BRAVIKON_STARTUP_PROBE is set,
// once its first frame (with the folder open) is on screen, the bare window always.

#include "BenchCommon.h"
#include "Processes.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <iostream>
#include <sys/stat.h>

using namespace bravikon::bench;
namespace fs = std::filesystem;

namespace {

// Defaults for a plain run: 11 start-ups of each program, 10000 records in each large file, both
// platforms and a 30-second timeout; an empty editor or bare path is filled in by Run from the
// program's own folder.
struct Options {
    int runs = 11;
    int records = 10000;
    std::string editor;
    std::string bare;
    std::vector<std::string> platforms = {"offscreen", "xcb"};
    double timeout = 30;
};

void Usage() {
    std::cout
        << "usage: bravikon_bench_editor [--runs N] [--records N] [--platform offscreen|xcb|both]\n"
           "                             [--editor PATH] [--bare PATH] [--timeout S]\n"
           "  --runs N      start-ups of each program per platform (default 11)\n"
           "  --records N   records in each of the three large stage files (default 10000)\n"
           "  --platform P  offscreen, xcb or both (default both; xcb uses $DISPLAY, or starts\n"
           "                its own Xvfb when $DISPLAY is unset)\n"
           "  --editor      the editor (default: ../src/bravikon-editor next to this program)\n"
           "  --bare        the bare window (default: bravikon_bench_bare_window next to this program)\n";
}

// The running program's folder, read through /proc/self/exe, so the default paths hold whatever
// the current folder is.
std::string Here() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// Takes the options by value because it fills in the empty paths. It checks the programs, builds a
// private folder with the samples and three generated files, races the contestants on each
// platform, prints the two goals, removes the folder and returns 1 when any start-up failed.
int Run(Options options) {
    if (options.editor.empty())
        options.editor = fs::weakly_canonical(fs::path(Here()) / ".." / "src" / "bravikon-editor").string();
    if (options.bare.empty())
        options.bare = (fs::path(Here()) / "bravikon_bench_bare_window").string();
    // Both programs are checked before anything is created, so a wrong path fails with no
    // temporary folder left behind.
    for (const std::string& p : {options.editor, options.bare})
        if (::access(p.c_str(), X_OK) != 0)
            throw std::runtime_error("no program at " + p);

    // A private working folder: the samples, the large folder, and a home of its own, so that no
    // recent folder or recovery copy of the caller's is offered.
    char workTemplate[] = "/tmp/bravikon-editor-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so workTemplate holds the created folder's name
    // afterwards.
    if (!::mkdtemp(workTemplate))
        throw std::runtime_error("no temporary folder");
    const std::string work = workTemplate;
    // An owner-only folder of its own, passed below as XDG_RUNTIME_DIR.
    const std::string runtime = work + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    const QString samples = QString::fromStdString(work + "/samples");
    const QString large = QString::fromStdString(work + "/large");
    QDir().mkpath(samples);
    QDir().mkpath(large);
    const QDir source(QStringLiteral(BRAVIKON_SOURCE_DIR "/samples"));
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), samples + QLatin1Char('/') + name);
    // WriteQuestionFile starts its generator from the same state on every call, so the three stage
    // files hold the same bytes; without pictures, showing a question reads no picture. Their
    // sizes add up to the total printed in MB.
    std::int64_t largeBytes = 0;
    for (int stage = 1; stage <= 3; ++stage)
        largeBytes +=
            WriteQuestionFile(large + QStringLiteral("/Вопросы%1.txt").arg(stage), options.records, 0, false)
                .bytes;

    // The caller's values of these variables are dropped so that only what is added below and per
    // platform steers the programs. With HOME set inside the work folder and no XDG_CONFIG_HOME or
    // XDG_DATA_HOME, settings and data fall under that home.
    std::vector<std::string> baseEnv =
        EnvironmentWithout({"QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "BRAVIKON_STARTUP_PROBE=", "DISPLAY=",
                            "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "HOME="});
    baseEnv.push_back("XDG_RUNTIME_DIR=" + runtime);
    baseEnv.push_back("HOME=" + work + "/home");

    std::printf("Editor benchmark: process start to first painted frame, %d interleaved runs each, medians\n"
                "editor: %s (BRAVIKON_STARTUP_PROBE=1)\nbare:   %s\nlarge:  three stage files of %d records, "
                "%.1f MB in all\n",
                options.runs, options.editor.c_str(), options.bare.c_str(), options.records,
                largeBytes / 1e6);

    // One Xvfb for every platform: PlatformEnvironment may start it for xcb when DISPLAY is unset,
    // and where receives a description of the display used.
    std::optional<Xvfb> xvfb;
    int failures = 0;
    for (const std::string& platform : options.platforms) {
        std::string where;
        const std::vector<std::string> env = PlatformEnvironment(baseEnv, platform, xvfb, &where);
        std::vector<std::string> editorEnv = env;
        editorEnv.push_back("BRAVIKON_STARTUP_PROBE=1");
        // The goals below read the contestants by index, so this order matters. Only the editor
        // gets the probe variable; the bare window prints its line without one.
        std::vector<Contestant> contestants = {
            {"bare + text", {options.bare, "--text"}, env},
            {"editor, samples", {options.editor, samples.toStdString()}, editorEnv},
            {"editor, large folder", {options.editor, large.toStdString()}, editorEnv},
        };
        RaceContestants(contestants, options.runs, work, options.timeout, where);
        const Contestant& text = contestants[0];
        const Contestant& onSamples = contestants[1];
        const Contestant& onLarge = contestants[2];
        if (!text.ms.empty() && !onSamples.ms.empty()) {
            // For example, an editor median of 300 ms against 180 ms for the bare window gives
            // 1.67x, which meets the goal of 2x.
            const double ratio = Median(onSamples.ms) / Median(text.ms);
            std::printf(
                "goal: editor on the samples at most 2x the bare window with one line of text: %.2fx -> %s\n",
                ratio, ratio <= 2 ? "met" : "MISSED");
        }
        // Unlike the ratio above, this goal is an absolute time: the median must be at most 1000
        // ms.
        if (!onLarge.ms.empty())
            std::printf(
                "goal: three %d-record files open, window taking input, in at most 1000 ms: %.0f ms -> %s\n",
                options.records, Median(onLarge.ms), Median(onLarge.ms) <= 1000 ? "met" : "MISSED");
        for (const Contestant& c : contestants)
            failures += c.failures;
    }
    fs::remove_all(work);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        // The first --platform clears the defaults, so repeated options add up: "--platform xcb
        // --platform offscreen" runs both, while "both" resets the list to the two defaults.
        bool platformGiven = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--runs")
                options.runs = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--records")
                options.records = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--editor")
                options.editor = OptionValue(argc, argv, i);
            else if (arg == "--bare")
                options.bare = OptionValue(argc, argv, i);
            else if (arg == "--timeout")
                options.timeout = std::stod(OptionValue(argc, argv, i));
            else if (arg == "--platform") {
                const std::string platform = OptionValue(argc, argv, i);
                if (platform != "offscreen" && platform != "xcb" && platform != "both")
                    throw std::runtime_error("unknown platform " + platform);
                if (!platformGiven)
                    options.platforms.clear();
                platformGiven = true;
                if (platform == "both")
                    options.platforms = {"offscreen", "xcb"};
                else
                    options.platforms.push_back(platform);
            } else if (arg == "--help" || arg == "-h") {
                Usage();
                return 0;
            } else
                throw std::runtime_error("unknown argument " + arg);
        }
        // Checked only once every argument is read; stoi and stod throw on text that is not a
        // number, and that error is caught below.
        if (options.runs < 1 || options.records < 1)
            throw std::runtime_error("--runs and --records must be at least 1");
        return Run(options);
    } catch (const std::exception& error) {
        // Every error, a bad argument or a failure inside Run alike, prints its message and the
        // usage, then exits with 1.
        std::cerr << "bravikon_bench_editor: " << error.what() << "\n";
        Usage();
        return 1;
    }
}
