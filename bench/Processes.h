// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the start-up benchmarks: programs started as child processes and timed until their
// first line on standard output, and an Xvfb of their own when there is no display.

#include "BenchCommon.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bravikon::bench {

struct Child {
    pid_t pid = -1;
    int out = -1;
};

inline Child Spawn(const std::vector<std::string>& command, const std::vector<std::string>& env,
                   const std::string& workDir) {
    const std::string& program = command.front();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Child child;
    const int error = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    child.out = pipeFds[0];
    return child;
}

// Waits for the child's first line; empty when it ends or times out without one.
inline std::optional<std::string> FirstLine(const Child& child, double timeout) {
    std::string text;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const double left = timeout - SecondsSince(start);
        if (left <= 0)
            return std::nullopt;
        pollfd fd{child.out, POLLIN, 0};
        const int ready = ::poll(&fd, 1, int(left * 1000) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[512];
        const ssize_t got = ::read(child.out, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        text.append(buffer, std::size_t(got));
        const std::size_t newline = text.find('\n');
        if (newline != std::string::npos)
            return text.substr(0, newline);
    }
}

// The probe quits by itself; a child that does not is stopped.
inline void Reap(Child& child, double grace) {
    const Clock::time_point start = Clock::now();
    int status = 0;
    while (::waitpid(child.pid, &status, WNOHANG) == 0) {
        if (SecondsSince(start) > grace) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            break;
        }
        ::usleep(2000);
    }
    ::close(child.out);
    child = Child();
}

// One program started again and again, and what it took each time.
struct Contestant {
    std::string name;
    std::vector<std::string> command;
    std::vector<std::string> env;
    std::vector<double> ms{};
    std::string lastLine{};
    int failures = 0;
};

inline void StartOnce(Contestant& result, const std::string& workDir, double timeout) {
    const Clock::time_point start = Clock::now();
    Child child = Spawn(result.command, result.env, workDir);
    const std::optional<std::string> line = FirstLine(child, timeout);
    const double ms = SecondsSince(start) * 1e3;
    Reap(child, line ? 5.0 : 0.0);
    if (line) {
        result.ms.push_back(ms);
        result.lastLine = *line;
    } else {
        ++result.failures;
    }
}

// An Xvfb of our own, for when there is no display.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    void Start() {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        Child reader{pid, fds[0]};
        const std::optional<std::string> number = FirstLine(reader, 15);
        ::close(fds[0]);
        if (!number)
            throw std::runtime_error("Xvfb did not start");
        display = ":" + *number;
    }

    ~Xvfb() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The caller's environment without the variables whose names start with one of drop.
inline std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(drop.begin(), drop.end(),
                         [&](const std::string& name) { return entry.starts_with(name); }))
            env.push_back(entry);
    }
    return env;
}

// base with the Qt platform set; for xcb, the caller's display or else an Xvfb of our own, started
// at first need. *where then says which.
inline std::vector<std::string> PlatformEnvironment(std::vector<std::string> env, const std::string& platform,
                                                    std::optional<Xvfb>& xvfb, std::string* where) {
    env.push_back("QT_QPA_PLATFORM=" + platform);
    *where = platform;
    if (platform != "xcb")
        return env;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        env.push_back(std::string("DISPLAY=") + display);
        *where += std::string(" on ") + display;
        return env;
    }
    if (!xvfb) {
        xvfb.emplace();
        xvfb->Start();
    }
    env.push_back("DISPLAY=" + xvfb->display);
    *where += " on its own Xvfb " + xvfb->display;
    return env;
}

// Each contestant started runs times, interleaved and each run starting with a different one so
// that drift hits all alike, after one untimed start each that loads the libraries and fonts into
// the page cache; then a table of the times under the heading where.
inline void RaceContestants(std::vector<Contestant>& contestants, int runs, const std::string& workDir,
                            double timeout, const std::string& where) {
    for (Contestant& c : contestants) {
        StartOnce(c, workDir, timeout);
        c.ms.clear();
        c.failures = 0;
    }
    for (int run = 0; run < runs; ++run)
        for (std::size_t k = 0; k < contestants.size(); ++k)
            StartOnce(contestants[(std::size_t(run) + k) % contestants.size()], workDir, timeout);

    std::printf("\n== %s\n", where.c_str());
    std::printf("%-22s %5s %12s %12s %12s  %s\n", "program", "runs", "median ms", "min ms", "max ms",
                "its first line");
    for (const Contestant& c : contestants) {
        if (c.ms.empty()) {
            std::printf("%-22s %5d %12s %12s %12s  %s\n", c.name.c_str(), 0, "-", "-", "-",
                        "no first frame reported");
            continue;
        }
        std::printf("%-22s %5zu %12.1f %12.1f %12.1f  %s\n", c.name.c_str(), c.ms.size(), Median(c.ms),
                    *std::min_element(c.ms.begin(), c.ms.end()), *std::max_element(c.ms.begin(), c.ms.end()),
                    c.lastLine.c_str());
    }
}

} // namespace bravikon::bench
