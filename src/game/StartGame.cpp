// Starting the first game from the start hot zone, and every later one from "ДА".

#include "game/GameSteps.h"

namespace bravikon {

using namespace game;

namespace {

const QString CannotStart = QStringLiteral("Игру начать нельзя.");

// What the start and the restart do alike once the stage-1 file is loaded and its first picture
// shown: the level marker on the lowest row, the ladder filled, question 1 on screen.
void ShowFirstQuestion(TForm1& form)
{
    form.ListBox5->Items.Add(form.ListBox1->Items[15]);
    FillGradeLadder(form);
    form.CurrentQuestion = 1;
    form.Memo1->Clear();
    form.Memo1->Lines.Add(FromCp1251(form.Bank.Questions[1]));
}

} // namespace

void TForm1::Label7Click(TObject*)
{
    GradeLadder.assign(16, Text());
    GradeFolder = ComboBox1->Text;
    // A failed start leaves everything else as it was, the start hot zone included: the next
    // click tries afresh.
    if (!LoadStage(*this, 1, CannotStart))
        return;
    ShowQuestionPicture(*this, 1);
    FiftyFiftyState = 1;
    NotesState = 1;
    TextbookState = 1;
    GameActive = 1;
    SafeGrade = 1;
    QuestionsLeft = 15;
    ShowFirstQuestion(*this);
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(*this, n);
        button->Caption = FromCp1251(Bank.Answers[1][n]);
        button->Enabled = true;
    }
    Label7->Enabled = false;
    ComboBox1->Enabled = false;
    Label1->Enabled = true;
    Label2->Enabled = true;
    Label3->Enabled = true;
    Label4->Enabled = true;
}

void TForm1::Button1Click(TObject*)
{
    // A restart that cannot begin puts the ended game's screen back, prompt included, so the
    // player is not left with only the exit.
    const int markerTop = ListBox5->Top;
    const QStringList markerRows = ListBox5->Items.List();
    auto backToEnded = [&] {
        Memo1->Color = clRed;
        Memo1->Font.Color = clWhite;
        Memo1->Font.Size = 24;
        ListBox5->Top = markerTop;
        ListBox5->Items.Clear();
        for (const QString& row : markerRows)
            ListBox5->Items.Add(row);
        ShowRestartPrompt(*this);
    };

    GameActive = 1;
    Button1->Visible = false;
    Button2->Visible = false;
    label5->Visible = false;
    Memo1->Color = clBlack;
    Memo1->Font.Color = label5->Font.Color;
    Memo1->Font.Size = 12;
    Bank.Release();
    GradeLadder.clear();
    ListBox5->Top = 322;
    ListBox5->Items.Clear();
    GradeLadder.assign(16, Text());
    // The grade box is not read again: every game of a run plays the first start's grade.
    if (!LoadStage(*this, 1, CannotStart)) {
        backToEnded();
        return;
    }
    try {
        ShowQuestionPicture(*this, 1);
    } catch (const std::exception& error) {
        Application()->HandleException(error);
        backToEnded();
        return;
    }
    FiftyFiftyState = 1;
    NotesState = 1;
    TextbookState = 1;
    SafeGrade = 1;
    QuestionsLeft = 15;
    ShowFirstQuestion(*this);
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(*this, n);
        button->Caption = FromCp1251(Bank.Answers[1][n]);
        button->Enabled = true;
        button->Visible = true;
    }
    Label1->Enabled = true;
    Label2->Enabled = true;
    Label3->Enabled = true;
    Label4->Enabled = true;

    Label1->Caption = QStringLiteral("Учебник");
    Label1->Top = 29;
    Label1->Left = 644;
    Label1->Font.Size = 10;
    Label1->Font.Color = clWhite;
    Label2->Caption = QStringLiteral("50:50");
    Label2->Top = 30;
    Label2->Left = 592;
    Label2->Font.Size = 10;
    Label2->Font.Color = clWhite;
    Label3->Caption = QStringLiteral("Конспект");
    Label3->Top = 28;
    Label3->Left = 721;
    Label3->Font.Size = 10;
    Label3->Font.Color = clWhite;

    ComboBox1->Enabled = false;
}

} // namespace bravikon
