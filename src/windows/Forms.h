// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lifelines/TForm2.h"
#include "windows/TForm1.h"
#include "windows/TForm3.h"
#include "windows/TForm4.h"

#include <memory>

namespace bravikon {

// Tells each window where the others are.
void LinkForms(TForm1* form1, TForm2* form2, TForm3* form3, TForm4* form4);

// The four windows, created hidden in order and linked; for tests and tools that need them
// without the application's event loop.
class Forms {
public:
    Forms();
    ~Forms();
    TForm1* Form1;
    TForm2* Form2;
    TForm3* Form3;
    TForm4* Form4;

private:
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
};

} // namespace bravikon
