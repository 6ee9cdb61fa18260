// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/Toolkit.h"

namespace bravikon {

class TForm1;

// The notes window: a picture of notes while a gauge fills for a minute.
class TForm2 : public TForm {
public:
    TForm2();
    TForm1* Form1 = nullptr; // set by the program block
    // Seconds counted since the window was last shown; not reset when it closes.
    int NotesTicks = 0;

    TImage* Image1;
    TGauge* Gauge1;
    TTimer* Timer1;

    void FormShow(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Escape closes the window, as its close box does.
    void FormKeyDown(TObject* Sender, int& Key, TShiftState Shift);
};

} // namespace bravikon
