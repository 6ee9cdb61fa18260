// Judging an answer and moving through the stages.

#include "game/GameSteps.h"

namespace bravikon {

using namespace game;

void TForm1::SpeedButton1Click(TObject*)
{
    ChosenAnswer = 1;
    CheckAnswer();
}

void TForm1::SpeedButton2Click(TObject*)
{
    ChosenAnswer = 2;
    CheckAnswer();
}

void TForm1::SpeedButton3Click(TObject*)
{
    ChosenAnswer = 3;
    CheckAnswer();
}

void TForm1::SpeedButton4Click(TObject*)
{
    ChosenAnswer = 4;
    CheckAnswer();
}

void TForm1::CheckAnswer()
{
    if (ChosenAnswer != Bank.CorrectAnswers[CurrentQuestion]) {
        ShowMessage(QStringLiteral("Наверное в школе этому не учат!!!"));
        EndGame(*this, QuestionsLeft == 15 ? QStringLiteral("Вы ничего не заработали!!!")
                                           : QStringLiteral("Вы заработали оценку - ") + Grade(*this, SafeGrade));
        return;
    }
    ++CurrentQuestion;
    --QuestionsLeft;
    if (QuestionsLeft == 0) {
        CurrentQuestion = 1;
        GameActive = 0;
        EndGame(*this, QStringLiteral("Вы получаете. - ") + Grade(*this, 15) +
                           QStringLiteral(" Можете попробовать попросить у Жублянова ДВЕ пятёрки"));
    }
    if (GameActive != 1)
        return;

    // A stage whose file cannot be played ends the game as a stop would: the player keeps the
    // grade of the answers given so far.
    const QString stopped = QStringLiteral("Игра остановлена, оценка поставлена за уже данные ответы.");
    if (QuestionsLeft == 10) {
        SafeGrade = 5;
        CurrentQuestion = 1;
        if (!LoadStage(*this, 2, stopped)) {
            Label4Click(nullptr);
            return;
        }
    }
    if (QuestionsLeft == 4) {
        SafeGrade = 11;
        CurrentQuestion = 1;
        if (!LoadStage(*this, 3, stopped)) {
            Label4Click(nullptr);
            return;
        }
    }

    // The first letter of "oтвет" is a Latin o, and "осенку" is spelt so on purpose: players
    // know the text as it is.
    ShowMessage(QStringLiteral("Ваш oтвет правильный!!!  Вы заработали осенку -> ") + Grade(*this, 15 - QuestionsLeft));

    Memo1->Clear();
    Memo1->Lines.Add(FromCp1251(Bank.Questions[CurrentQuestion]));
    ListBox5->Top = ListBox5->Top - 17;
    ListBox5->Items.Clear();
    ListBox5->Items.Add(ListBox1->Items[QuestionsLeft]);
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(*this, n);
        button->Visible = true;
        button->Caption = FromCp1251(Bank.Answers[CurrentQuestion][n]);
    }
    ShowQuestionPicture(*this, CurrentQuestion, WhenFileGone::HidePicture);
}

} // namespace bravikon
