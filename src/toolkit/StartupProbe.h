// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace bravikon {

class TForm;

// For the start-up benchmark: when BRAVIKON_STARTUP_PROBE is set, prints how long the process took
// to put the window's first frame on screen ("first-frame-ms 123.4", counted from the process's
// start, and "main-to-frame-ms 98.7", from main) and ends the application. Returns whether it is set.
bool InstallStartupProbe(TForm* form);

// Marks the moment main began; call first thing in main.
void MarkMainStarted();

// Prints the two lines above for a frame on screen now; for programs whose window is no TForm.
void PrintFirstFrame();

} // namespace bravikon
