// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bounds for tests of network waits. CI machines run many tests at once, so a wait may overrun
// its cap by a scheduling delay; the bounds still tell one wait from two, and a remembered
// failure (no wait at all) from a real wait.

#include "system/FileAccess.h"

#include <QtGlobal>

namespace bravikon::test {

// What a loaded machine may add to a wait that gives up on time.
inline constexpr qint64 SchedulingSlackMs = 1500;

// The longest a lookup may take: the share's budget for an action, plus the slack.
inline constexpr qint64 OneLookupMs = NetworkWaitBudget::DefaultMs + SchedulingSlackMs;

// A call answered from what the share remembers, without asking the network.
inline constexpr qint64 NoWaitMs = 500;

// Shorter than the shortest real wait (a frozen server's 1.2 s): a step that took longer waited.
inline constexpr qint64 WaitedMs = 800;

} // namespace bravikon::test
