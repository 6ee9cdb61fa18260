// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

namespace bravikon::game {

// Where the game reads the time its events carry: the computer's local time, with its offset from
// UTC, so that a record says when a pupil played as the pupil's clock showed it.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime Now() = 0;
};

WallClock& Clock();
// nullptr restores the computer's clock.
void SetClock(WallClock* clock);

} // namespace bravikon::game
