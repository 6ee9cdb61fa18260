// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game's windows drawn larger on today's screens, when the lab's administrator asks for it:
// "--scale fit|N" on the command line, else "Scale=fit|N" in the read-only settings files. Qt then
// draws every window, message boxes included, at that factor, and every place and size of the
// layout holds in the scaled coordinates.

#include <QPoint>
#include <QSize>
#include <QStringList>

class QTextStream;

namespace bravikon {

struct ScaleRequest {
    bool fit = false;  // the largest factor at which the game fits its screen
    double factor = 1; // otherwise this one
};

// From "--scale X" or "--scale=X" in arguments (the program's name first), which wins, else from
// the Scale setting, per user before system-wide. A value that is neither "fit" nor a number from
// 1 to 4 is skipped with one line on err.
ScaleRequest RequestedScale(const QStringList& arguments, QTextStream& err);

// The largest factor, in steps of 0.25 from 1 to 4, at which the 800 x 600 game fits a screen of
// that many pixels.
double FitFactor(const QSize& screenPixels);

// Call before the application object exists: makes it draw every window at the requested factor,
// on top of any scaling the desktop already does. For "fit", a short-lived application object
// names the screen at mainWindowAt (else the primary one); a screen the desktop already scales keeps
// its own factor. When nothing is requested, only the command line and the settings are read.
void ApplyRequestedScale(int argc, char** argv, const QPoint& mainWindowAt);

} // namespace bravikon
