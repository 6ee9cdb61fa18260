// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace bravikon {

// Around the making of the application object: when Qt cannot reach a display (none is set, or it
// does not answer), the process ends with status 1 and one plain line on standard error,
// "PROGRAM: message", instead of Qt's abort with its plug-in advice. Qt's own messages meanwhile
// are held back, and passed on by End when the display was reached.
class DisplayCheck {
public:
    DisplayCheck(const QString& program, const QString& message);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // The display was reached: Qt's messages go where they went before, the held ones first.
    void End();

private:
    bool m_ended = false;
};

} // namespace bravikon
