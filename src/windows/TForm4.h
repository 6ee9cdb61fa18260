// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/Toolkit.h"

namespace bravikon {

class TForm1;

// The About window. While it is open the main window is disabled; "ок" gives it back.
class TForm4 : public TForm {
public:
    TForm4();
    TForm1* Form1 = nullptr; // set by the program block

    TMemo* Memo1;
    TLabel* Label1;
    TLabel* Label2;
    TButton* Button1;

    void Button1Click(TObject* Sender);
    // Runs however the window closes ("ок", the window manager, Alt+F4, Escape): the main
    // window must never stay disabled behind a hidden About window.
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Escape closes the window; Enter presses "ок", wherever the focus is.
    void FormKeyDown(TObject* Sender, int& Key, TShiftState Shift);

    // The texts, as built.
    static QString ProjectLeadCredit();
    static QString ProgrammerCredit();
};

} // namespace bravikon
