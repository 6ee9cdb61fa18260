// SPDX-License-Identifier: GPL-3.0-or-later
// Judging an answer and moving through the stages.

#include "windows/GameScreen.h"

namespace bravikon {

using namespace game;

void TForm1::SpeedButton1Click(TObject*) {
    ChosenAnswer = 1;
    CheckAnswer();
}

void TForm1::SpeedButton2Click(TObject*) {
    ChosenAnswer = 2;
    CheckAnswer();
}

void TForm1::SpeedButton3Click(TObject*) {
    ChosenAnswer = 3;
    CheckAnswer();
}

void TForm1::SpeedButton4Click(TObject*) {
    ChosenAnswer = 4;
    CheckAnswer();
}

void TForm1::CheckAnswer() {
    const std::optional<Judgement> judged = Game.Answer(ChosenAnswer);
    if (!judged)
        return;
    switch (judged->Verdict) {
    case Verdict::Wrong:
        ShowMessage(QStringLiteral("Наверное в школе этому не учат!!!"));
        EndGame(*this, EarnedText(judged->Grade));
        return;
    case Verdict::Won:
        EndGame(*this, QStringLiteral("Вы получаете. - ") + judged->Grade +
                           QStringLiteral(" Можете попробовать попросить у Жублянова ДВЕ пятёрки"));
        return;
    case Verdict::StageFailed:
        // A stage whose file cannot be played ends the game as a stop would: the player keeps the
        // grade of the answers given so far.
        ReportStageProblem(*judged->Problem,
                           QStringLiteral("Игра остановлена, оценка поставлена за уже данные ответы."));
        EndGame(*this, EarnedText(judged->Grade));
        return;
    case Verdict::Right:
        break;
    }

    // The first letter of "oтвет" is a Latin o, and "осенку" is spelt so on purpose: players
    // know the text as it is.
    ShowMessage(QStringLiteral("Ваш oтвет правильный!!!  Вы заработали осенку -> ") + judged->Grade);

    Game.NextQuestionShown();
    Memo1->Clear();
    Memo1->Lines.Add(FromCp1251(Game.Question()));
    ListBox5->Top = ListBox5->Top - 17;
    ListBox5->Items.Clear();
    ListBox5->Items.Add(ListBox1->Items[Game.QuestionsLeft()]);
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(*this, n);
        button->Visible = true;
        button->Caption = FromCp1251(Game.AnswerText(n));
    }
    ShowQuestionPicture(*this, Game.CurrentQuestion(), OldPicture::Hide);
}

} // namespace bravikon
