// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/TForm3.h"

#include "system/TeacherHost.h"
#include "windows/TForm1.h"

namespace bravikon {

TForm3::TForm3()
    : TForm("Form3"), RadioButton1(new TRadioButton(this, "RadioButton1")),
      RadioButton2(new TRadioButton(this, "RadioButton2")) {
    Caption = QStringLiteral("Настройки");
    Left = 318;
    Top = 199;
    Width = 185;
    Height = 104;
    Color = clBtnFace;

    // Both buttons sit directly on the window, so they form one exclusive group.
    RadioButton1->Left = 8;
    RadioButton1->Top = 16;
    RadioButton1->Width = 137;
    RadioButton1->Height = 17;
    RadioButton1->Caption = QStringLiteral("Сетевой вариант");
    RadioButton1->Checked = false;

    RadioButton2->Left = 8;
    RadioButton2->Top = 48;
    RadioButton2->Width = 137;
    RadioButton2->Height = 17;
    RadioButton2->Caption = QStringLiteral("Локальный вариант");
    // Every run starts in the local variant, unless the lab's administrator set Variant=network
    // in the read-only settings files; nothing chosen here is saved.
    const bool network = NetworkVariantAtStart();
    RadioButton1->Checked = network;
    RadioButton2->Checked = !network;

    OnKeyDown = [this](TObject* sender, int& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
}

void TForm3::FormKeyDown(TObject*, int& Key, TShiftState Shift) {
    if (Key == Qt::Key_Escape && Shift == Qt::NoModifier) {
        Close();
        Key = 0;
    }
}

// Shows the window, or brings it to the front when it is open already; the main window stays usable.
void TForm1::Label8Click(TObject*) {
    Form3->Show();
}

} // namespace bravikon
