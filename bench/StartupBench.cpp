// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from process start to the first painted frame of the main window, against a bare Qt
// window of the same size started the same way, interleaved, offscreen and under Xvfb.
// The clock runs here, from just before the process is spawned until its first line arrives on
// standard output: the game prints it when BRAVIKON_STARTUP_PROBE is set, the bare window always.

#include "BenchCommon.h"
#include "Processes.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace bravikon::bench;
namespace fs = std::filesystem;

namespace {

struct Options {
    int runs = 15;
    std::string program;
    std::string bare;
    std::vector<std::string> others; // further builds of the game, to compare a change side by side
    std::vector<std::string> platforms = {"offscreen", "xcb"};
    double timeout = 20;
};

void Usage() {
    std::cout
        << "usage: bravikon_bench_startup [--runs N] [--platform offscreen|xcb]... [--program PATH]\n"
           "                              [--bare PATH] [--timeout S]\n"
           "  --runs N      start-ups of each program per platform (default 15)\n"
           "  --platform P  offscreen, xcb or both (default both; xcb uses $DISPLAY, or starts\n"
           "                its own Xvfb when $DISPLAY is unset)\n"
           "  --program     the game (default: ../src/bravikon next to this program)\n"
           "  --bare        the bare window (default: bravikon_bench_bare_window next to this program)\n"
           "  --timeout S   seconds to wait for a first frame (default 20)\n"
           "  --compare P   also start another build of the game at P, in the same rounds\n";
}

std::string Here() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// Paths left empty resolve next to this executable, not the caller's working folder: the game at
// ../src/bravikon, with weakly_canonical folding the ".." even if part of the path is absent, and
// the bare window beside it.
int Run(Options options) {
    if (options.program.empty())
        options.program = fs::weakly_canonical(fs::path(Here()) / ".." / "src" / "bravikon").string();
    if (options.bare.empty())
        options.bare = (fs::path(Here()) / "bravikon_bench_bare_window").string();
    std::vector<std::string> programs = {options.program, options.bare};
    programs.insert(programs.end(), options.others.begin(), options.others.end());
    // Every program is checked for execute permission before any folder is made, so a wrong path
    // fails early and names that path.
    for (const std::string& p : programs)
        if (::access(p.c_str(), X_OK) != 0)
            throw std::runtime_error("no program at " + p);

    // A private, empty working folder and runtime folder: nothing of the caller's leaks in.
    char workTemplate[] = "/tmp/bravikon-startup-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, which is why the template is a writable array
    // and why work is read from it afterwards.
    if (!::mkdtemp(workTemplate))
        throw std::runtime_error("no temporary folder");
    const std::string work = workTemplate;
    const std::string runtime = work + "/runtime";
    ::mkdir(runtime.c_str(), 0700);

    // The caller's platform, display, runtime folder and probe flag are stripped, so each platform
    // below sets them itself and only the game contestants get the probe.
    std::vector<std::string> baseEnv =
        EnvironmentWithout({"QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "BRAVIKON_STARTUP_PROBE=", "DISPLAY="});
    baseEnv.push_back("XDG_RUNTIME_DIR=" + runtime);

    std::printf(
        "Start-up benchmark: process start to first painted frame, %d interleaved runs each, medians\n"
        "game:   %s (BRAVIKON_STARTUP_PROBE=1)\nbare:   %s\n",
        options.runs, options.program.c_str(), options.bare.c_str());

    // Kept outside the loop and passed by reference, so an Xvfb started for xcb, as the usage text
    // describes for an unset $DISPLAY, stays available for every platform and lasts until Run
    // returns.
    std::optional<Xvfb> xvfb;
    int failures = 0;
    for (const std::string& platform : options.platforms) {
        std::string where;
        const std::vector<std::string> env = PlatformEnvironment(baseEnv, platform, xvfb, &where);
        std::vector<std::string> gameEnv = env;
        gameEnv.push_back("BRAVIKON_STARTUP_PROBE=1");
        // Order matters: indices 0, 1 and 2 are taken as bare, text and game below, and every
        // --compare build follows from index 3.
        std::vector<Contestant> contestants = {
            {"bare window", {options.bare}, env},
            {"bare + text", {options.bare, "--text"}, env},
            {"game", {options.program}, gameEnv},
        };
        for (const std::string& other : options.others)
            contestants.push_back({fs::path(other).filename().string(), {other}, gameEnv});
        // References are taken only after every push_back, since a later push_back could
        // reallocate the vector and leave them dangling.
        Contestant& bare = contestants[0];
        Contestant& text = contestants[1];
        Contestant& game = contestants[2];

        // Afterwards each contestant's ms holds its successful timings and failures counts
        // start-ups that gave no first line within the timeout.
        RaceContestants(contestants, options.runs, work, options.timeout, where);
        if (game.failures)
            std::printf("the game reported no first frame in %d of %d start-ups within %.0f s: is the probe "
                        "(BRAVIKON_STARTUP_PROBE) built in?\n",
                        game.failures, options.runs, options.timeout);
        // Any window that shows a word pays for the fonts: the goal is measured against that.
        if (!game.ms.empty() && !text.ms.empty()) {
            // A ratio of medians, e.g. game 300 ms over text 250 ms is 1.20x and met, while 320 ms
            // gives 1.28x and MISSED.
            const double ratio = Median(game.ms) / Median(text.ms);
            std::printf("goal: game at most 1.25x the bare window with one line of text: %.2fx -> %s\n",
                        ratio, ratio <= 1.25 ? "met" : "MISSED");
            if (!bare.ms.empty())
                std::printf("(game / bare window without text: %.2fx)\n", Median(game.ms) / Median(bare.ms));
            // The --compare builds, each set against the text window and against the game of this
            // platform.
            for (std::size_t k = 3; k < contestants.size(); ++k)
                if (!contestants[k].ms.empty())
                    std::printf("(%s / bare window with text: %.2fx, / game: %.2fx)\n",
                                contestants[k].name.c_str(), Median(contestants[k].ms) / Median(text.ms),
                                Median(contestants[k].ms) / Median(game.ms));
        } else {
            std::printf("goal: game at most 1.25x the bare window with one line of text: not measured\n");
        }
        // Summed over all platforms and every contestant, the bare windows included, so any single
        // missed start-up makes the exit status 1.
        for (const Contestant& c : contestants)
            failures += c.failures;
    }
    fs::remove_all(work);
    // A start-up that never reported its first frame means the benchmark itself is broken.
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        // The first --platform drops the default list and later ones append, so "--platform xcb
        // --platform offscreen" gives xcb then offscreen, while "both" resets the list to both
        // platforms.
        bool platformGiven = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // std::stoi and std::stod throw on text that is not a number; the catch below reports
            // that as an error and prints the usage.
            if (arg == "--runs")
                options.runs = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--program")
                options.program = OptionValue(argc, argv, i);
            else if (arg == "--bare")
                options.bare = OptionValue(argc, argv, i);
            else if (arg == "--compare")
                options.others.push_back(OptionValue(argc, argv, i));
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
        // Checked only after every argument is read, so the order of options does not matter.
        if (options.runs < 1)
            throw std::runtime_error("--runs must be at least 1");
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "bravikon_bench_startup: " << error.what() << "\n";
        Usage();
        return 1;
    }
}
