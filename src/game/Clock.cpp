// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Clock.h"

namespace bravikon::game {

namespace {

class SystemClock : public WallClock {
public:
    QDateTime Now() override {
        // A fixed offset rather than local time: the time reads the same wherever it is formatted,
        // with the offset in it.
        const QDateTime local = QDateTime::currentDateTime();
        return local.toOffsetFromUtc(local.offsetFromUtc());
    }
};

SystemClock g_system;
WallClock* g_clock = &g_system;

} // namespace

WallClock& Clock() {
    return *g_clock;
}

void SetClock(WallClock* clock) {
    g_clock = clock ? clock : &g_system;
}

} // namespace bravikon::game
