#pragma once

#include "toolkit/Toolkit.h"

namespace bravikon {

class TForm1;

// The About window.
class TForm4 : public TForm {
public:
    TForm4();
    TForm1* Form1 = nullptr; // set by the program block

    TMemo* Memo1;
    TLabel* Label1;
    TLabel* Label2;
    TButton* Button1;

    void Button1Click(TObject* Sender);
};

} // namespace bravikon
