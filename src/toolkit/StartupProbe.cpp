// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/StartupProbe.h"
#include "toolkit/Toolkit.h"
#include "toolkit/Widgets.h"

#include <QFile>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace bravikon {

namespace {

double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double g_mainStarted = 0;

// Milliseconds since boot at which the kernel started this process (in clock ticks, so to 10 ms).
double ProcessStartedMs() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    return fields[19].toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK)); // field 22, starttime
}

} // namespace

void MarkMainStarted() {
    g_mainStarted = Now(CLOCK_MONOTONIC);
}

bool InstallStartupProbe(TForm* form) {
    if (qEnvironmentVariableIsEmpty("BRAVIKON_STARTUP_PROBE"))
        return false;
    auto* widget = static_cast<FormWidget*>(form->Widget());
    widget->onFirstFrame = [] {
        PrintFirstFrame();
        Application()->Terminate();
    };
    return true;
}

void PrintFirstFrame() {
    const double started = ProcessStartedMs();
    if (started >= 0)
        std::printf("first-frame-ms %.1f\n", Now(CLOCK_BOOTTIME) - started);
    if (g_mainStarted > 0)
        std::printf("main-to-frame-ms %.1f\n", Now(CLOCK_MONOTONIC) - g_mainStarted);
    std::fflush(stdout);
}

} // namespace bravikon
