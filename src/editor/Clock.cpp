// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Clock.h"

namespace bravikon::editor {

namespace {

class SystemClock : public EditorClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock g_system;
// SetClock stores the pointer without owning it, so a test clock must outlive every call to Clock
// until nullptr is set again.
const EditorClock* g_clock = nullptr;

} // namespace

const EditorClock& Clock() {
    return g_clock ? *g_clock : g_system;
}

void SetClock(const EditorClock* clock) {
    g_clock = clock;
}

} // namespace bravikon::editor
