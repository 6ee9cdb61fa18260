// SPDX-License-Identifier: GPL-3.0-or-later
#include "lifelines/TForm2.h"

#include "questions/Location.h"
#include "windows/TForm1.h"

namespace bravikon {

TForm2::TForm2()
    : TForm("Form2"), Image1(new TImage(this, "Image1")), Gauge1(new TGauge(this, "Gauge1")),
      Timer1(new TTimer(this, "Timer1")) {
    Caption = QStringLiteral("Конспект");
    Left = 95;
    Top = 159;
    Width = 668;
    Height = 576;
    Color = clBtnFace;
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnKeyDown = [this](TObject* sender, int& key, TShiftState shift) { FormKeyDown(sender, key, shift); };

    Image1->Left = 0;
    Image1->Top = 0;
    Image1->Width = 657;
    Image1->Height = 513;

    Gauge1->Left = 4;
    Gauge1->Top = 520;
    Gauge1->Width = 653;
    Gauge1->Height = 25;
    Gauge1->ShowText = false;
    Gauge1->MinValue = 0;
    Gauge1->MaxValue = 60;
    Gauge1->Progress = 0;
    Gauge1->ForeColor = clGreen;
    Gauge1->BackColor = clLime;
    Gauge1->Color = clLime;

    Timer1->Enabled = false;
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };

    Image1->AccessibleName = QStringLiteral("Конспект");
    Image1->AccessibleDescription = QStringLiteral("Экранный диктор не может прочитать рисунок");
    Gauge1->AccessibleName = QStringLiteral("Прошло секунд");
}

// Shows the notes picture of the stage's first question, then starts the minute. A picture that
// cannot be loaded throws out of here before the count starts: the window then stays up, not
// counting, until the player closes it.
void TForm2::FormShow(TObject*) {
    const Text name = Form1->Game.NotesPicture();
    if (!name.isEmpty()) {
        Image1->Visible = true;
        Image1->Picture.LoadFromFile(PicturePath(Form1->Game.PictureFolder(), FromCp1251(name)));
    } else {
        Image1->Visible = false;
    }
    NotesTicks = 0;
    Timer1->Enabled = true;
}

void TForm2::Timer1Timer(TObject*) {
    ++NotesTicks;
    Gauge1->Progress = NotesTicks;
    // Full after the 60th tick; the window goes at the 61st.
    if (NotesTicks == 61) {
        Gauge1->Progress = 0;
        Timer1->Enabled = false;
        Close();
    }
}

void TForm2::FormClose(TObject*, TCloseAction&) {
    Gauge1->Progress = 0;
    Timer1->Enabled = false;
    Form1->Enabled = true;
}

void TForm2::FormKeyDown(TObject*, int& Key, TShiftState Shift) {
    if (Key == Qt::Key_Escape && Shift == Qt::NoModifier) {
        Close();
        Key = 0;
    }
}

} // namespace bravikon
