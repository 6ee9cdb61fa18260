// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The time as the programs read it: when the game's events happened, when typing in the editor
// counts as one step and a recovery copy is due. Tests hold it still or move it on.

#include <QDateTime>

namespace bravikon {

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime Now() const = 0;
};

// The clock in use: the computer's local time with its offset from UTC, so that a time says when
// something happened as the computer's clock showed it, unless a test set another.
const WallClock& Clock();
// nullptr restores the computer's clock.
void SetClock(const WallClock* clock);

inline QDateTime Now() {
    return Clock().Now();
}

} // namespace bravikon
