// SPDX-License-Identifier: GPL-3.0-or-later
// The three lifeline labels of the main window: fifty-fifty, textbook hint and notes.
#include "lifelines/TForm2.h"
#include "windows/TForm1.h"

namespace bravikon {

namespace {

// The red "  X" a lifeline label shows once used, a little higher and further right.
void TakeUsedLook(TLabel* label, int right) {
    label->Font.Color = clRed;
    label->Font.Size = 16;
    label->Top = label->Top - 3;
    label->Left = label->Left + right;
    label->Caption = QStringLiteral("  X");
}

} // namespace

void TForm1::Label1Click(TObject*) {
    if (!Game.Available(game::Lifeline::Textbook))
        return;
    ShowMessage(FromCp1251(Game.Hint()));
    // Only now, once the box is dismissed, does the label change.
    TakeUsedLook(Label1, 10);
    Game.UseTextbook();
}

void TForm1::Label2Click(TObject*) {
    UseFiftyFifty();
}

// The game decides which two wrong answers go; the window only hides them.
void TForm1::UseFiftyFifty() {
    const std::optional<std::array<int, 2>> hidden = Game.UseFiftyFifty();
    if (!hidden)
        return;
    for (int n : *hidden)
        static_cast<TSpeedButton*>(FindComponent("speedButton" + QString::number(n)))->Visible = false;
    TakeUsedLook(Label2, 1);
}

void TForm1::Label3Click(TObject*) {
    if (!Game.Available(game::Lifeline::Notes))
        return;
    // A picture that fails to load is reported inside Show; the window still opens and the
    // lifeline counts as used.
    Form2->Show();
    TakeUsedLook(Label3, 12);
    Game.UseNotes();
    // Until the notes window closes, nothing on the main window may run.
    Enabled = false;
}

} // namespace bravikon
