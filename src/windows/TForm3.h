// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/Toolkit.h"

namespace bravikon {

// The settings window: network or local variant, for this run only. Not modal: the main window
// stays usable while it is open, and closing it only hides it, so the choice survives.
class TForm3 : public TForm {
public:
    TForm3();
    TRadioButton* RadioButton1; // "Сетевой вариант": checked selects the network variant
    TRadioButton* RadioButton2; // "Локальный вариант"
    // Escape closes the window, as its close box does.
    void FormKeyDown(TObject* Sender, int& Key, TShiftState Shift);
};

} // namespace bravikon
