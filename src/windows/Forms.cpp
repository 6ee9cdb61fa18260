// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Forms.h"

namespace bravikon {

void LinkForms(TForm1* form1, TForm2* form2, TForm3* form3, TForm4* form4) {
    form1->Form2 = form2;
    form1->Form3 = form3;
    form1->Form4 = form4;
    form2->Form1 = form1;
    form4->Form1 = form1;
    form2->PopupParent = form1;
    form3->PopupParent = form1;
    form4->PopupParent = form1;
    // The settings window's choice goes to the game as it is made.
    auto variant = [form1, form3](TObject*) {
        form1->Game.SetVariant(form3->RadioButton1->Checked ? game::Variant::Network : game::Variant::Local);
    };
    form3->RadioButton1->OnChange = variant;
    form3->RadioButton2->OnChange = variant;
    variant(nullptr);
}

Forms::Forms()
    : m_form1(std::make_unique<TForm1>()), m_form2(std::make_unique<TForm2>()),
      m_form3(std::make_unique<TForm3>()), m_form4(std::make_unique<TForm4>()) {
    Form1 = m_form1.get();
    Form2 = m_form2.get();
    Form3 = m_form3.get();
    Form4 = m_form4.get();
    LinkForms(Form1, Form2, Form3, Form4);
}

// The secondary windows go first: their handlers may reach the main window.
Forms::~Forms() {
    m_form4.reset();
    m_form3.reset();
    m_form2.reset();
    m_form1.reset();
}

} // namespace bravikon
