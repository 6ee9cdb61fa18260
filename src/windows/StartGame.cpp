// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the first game from the start hot zone, and every later one from "ДА".

#include "windows/GameScreen.h"

#include "journal/JournalPlaces.h"
#include "windows/PupilName.h"

namespace bravikon {

using namespace game;

namespace {

const QString CannotStart = QStringLiteral("Игру начать нельзя.");

// What the start and the restart show alike once the game has begun: the level marker on the
// lowest row, question 1 in the panel, its answers on buttons that take clicks. Buttons that
// fifty-fifty hid in the previous game are shown again (before the first game all are visible).
void ShowFirstQuestion(TForm1& form) {
    form.ListBox5->Items.Add(form.ListBox1->Items[15]);
    form.Memo1->Clear();
    form.Memo1->Lines.Add(FromCp1251(form.Game.Question()));
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(form, n);
        button->Caption = FromCp1251(form.Game.AnswerText(n));
        button->Enabled = true;
        button->Visible = true;
    }
}

} // namespace

void TForm1::Label7Click(TObject*) {
    // A game being played is never started over.
    if (Game.CurrentPhase() == Phase::Playing)
        return;
    // A failed start leaves everything else as it was, the start hot zone included: the next
    // click tries afresh.
    if (const std::optional<StageProblem> problem = Game.Prepare(ComboBox1->Text)) {
        ReportStageProblem(*problem, CannotStart);
        return;
    }
    // Who plays is asked before anything of question 1 is on screen: the game has not begun, so
    // no question's time runs while the name is typed. "ДА" keeps the same pupil.
    if (journal::AskPupilName())
        Game.SetPupil(PupilNames().Ask(Widget(), Game.Pupil()));
    ShowQuestionPicture(*this, 1);
    Game.Begin();
    ShowFirstQuestion(*this);
    Label7->Enabled = false;
    ComboBox1->Enabled = false;
    Label1->Enabled = true;
    Label2->Enabled = true;
    Label3->Enabled = true;
    Label4->Enabled = true;
}

void TForm1::Button1Click(TObject*) {
    if (Game.CurrentPhase() == Phase::Playing)
        return;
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

    Button1->Visible = false;
    Button2->Visible = false;
    label5->Visible = false;
    Memo1->Color = clBlack;
    Memo1->Font.Color = label5->Font.Color;
    Memo1->Font.Size = 12;
    ListBox5->Top = 322;
    ListBox5->Items.Clear();
    // The grade box's text goes to the game's report only: every game of a run plays the first
    // start's grade.
    if (const std::optional<StageProblem> problem = Game.Prepare(ComboBox1->Text)) {
        ReportStageProblem(*problem, CannotStart);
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
    Game.Begin();
    ShowFirstQuestion(*this);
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
