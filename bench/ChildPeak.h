// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Peak memory measured in a fresh child process: the benchmark runs itself again with other
// arguments, and the child prints its own peak as the first number on its standard output.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace bravikon::bench {

// Peak resident set of this process so far, in bytes (VmHWM: since the last exec only, unlike
// ru_maxrss, which keeps the high-water mark of the forked copy of the parent); -1 when unknown.
inline std::int64_t OwnPeak() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb * 1024;
}

// Runs this program again as arguments (the first is its name), and returns the peak the child
// prints. Throws runtime_error(failure) when the child fails or prints no peak.
inline std::int64_t ChildPeak(const std::vector<std::string>& arguments, const std::string& failure) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long long peak = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lld", &peak) != 1 ||
        peak < 0)
        throw std::runtime_error(failure);
    return peak;
}

} // namespace bravikon::bench
