// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editor's clock: when typing counts as one step, when a recovery copy is due, and the time a
// copy carries. Tests script it instead of waiting.

#include <QDateTime>

namespace bravikon::editor {

class EditorClock {
public:
    virtual ~EditorClock() = default;
    virtual QDateTime Now() const = 0;
};

// The clock in use: the system's, unless a test set another.
const EditorClock& Clock();
void SetClock(const EditorClock* clock); // nullptr restores the system's

inline QDateTime Now() {
    return Clock().Now();
}

} // namespace bravikon::editor
