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

// An entry of a 1-based bank list at the question on screen, or an empty value when the bank
// holds no such record (an empty or broken stage file): the lifelines never read beyond it.
template <typename T> T AtQuestion(const std::vector<T>& list, int question) {
    return question >= 1 && question < int(list.size()) ? list[question] : T();
}

} // namespace

void TForm1::Label1Click(TObject*) {
    if (TextbookState != 1)
        return;
    ShowMessage(FromCp1251(AtQuestion(Bank.TextbookHints, CurrentQuestion)));
    // Only now, once the box is dismissed, does the label change.
    TakeUsedLook(Label1, 10);
    TextbookState = 2;
}

void TForm1::Label2Click(TObject*) {
    UseFiftyFifty();
}

void TForm1::UseFiftyFifty() {
    if (FiftyFiftyState != 1)
        return;

    const int right = AtQuestion(Bank.CorrectAnswers, CurrentQuestion);
    std::vector<int> wrong{0};
    for (int j = 1; j <= 4; ++j) {
        if (j != right)
            wrong.push_back(j);
    }

    // Same generator as the shuffle, not seeded again: the one left standing is W[Permutation[3]].
    MakePermutation(Permutation, 3);
    for (int m = 1; m <= 2; ++m) {
        auto* button =
            static_cast<TSpeedButton*>(FindComponent("speedButton" + QString::number(wrong[Permutation[m]])));
        button->Visible = false;
    }

    TakeUsedLook(Label2, 1);
    FiftyFiftyState = 2;
}

void TForm1::Label3Click(TObject*) {
    if (NotesState != 1)
        return;
    // A picture that fails to load is reported inside Show; the window still opens and the
    // lifeline counts as used.
    Form2->Show();
    TakeUsedLook(Label3, 12);
    NotesState = 2;
    // Until the notes window closes, nothing on the main window may run.
    Enabled = false;
}

} // namespace bravikon
