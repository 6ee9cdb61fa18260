// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Clock.h"

namespace bravikon {

namespace {

class SystemClock : public WallClock {
public:
    QDateTime Now() const override {
        // A fixed offset rather than local time: the time reads the same wherever it is formatted,
        // with the offset in it.
        const QDateTime local = QDateTime::currentDateTime();
        return local.toOffsetFromUtc(local.offsetFromUtc());
    }
};

const SystemClock g_system;
const WallClock* g_clock = &g_system;

} // namespace

const WallClock& Clock() {
    return *g_clock;
}

void SetClock(const WallClock* clock) {
    g_clock = clock ? clock : &g_system;
}

} // namespace bravikon
