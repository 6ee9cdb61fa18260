// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/GameScreen.h"

#include "questions/Location.h"
#include "system/Problem.h"

namespace bravikon::game {

// Finds the button by component name, "speedButton" followed by the digit. Q_ASSERT checks the
// result only in debug builds; elsewhere a failed lookup returns nullptr to the caller.
TSpeedButton* AnswerButton(const TForm1& form, int n) {
    auto* button = dynamic_cast<TSpeedButton*>(form.FindComponent("speedButton" + QString::number(n)));
    Q_ASSERT(button);
    return button;
}

namespace {
// Buttons 1 and 2 are the left column, 3 and 4 the right one.
constexpr int kButtonAtPlace[5] = {0, 1, 3, 2, 4};
} // namespace

// Looks up the table by place, which must be 1..4 (index 0 gives 0, no button). For example, place
// 2, the upper right bar, gives button 3.
int ButtonAtPlace(int place) {
    return kButtonAtPlace[place];
}

// The table is its own inverse, because it only swaps 2 and 3, so one lookup serves both ways:
// button 3 gives place 2, button 2 gives place 3, and 1 and 4 stay put.
int PlaceOfButton(int button) {
    // The order swaps the two middle bars both ways.
    return kButtonAtPlace[button];
}

// The stage problem's message and the consequence go on separate lines of one error box.
void ReportStageProblem(const StageProblem& problem, const QString& consequence) {
    Application()->HandleException(Exception(problem.Message + QLatin1Char('\n') + consequence));
}

void ShowQuestionPicture(TForm1& form, int i, OldPicture old) {
    // With Hide, the old picture goes first, even when the question file is no longer followed and
    // the step returns at once.
    if (old == OldPicture::Hide)
        form.Image2->Visible = false;
    if (!form.Game.FollowQuestionFile())
        return;
    const Text& picture = form.Game.QuestionPicture(i);
    if (picture.isEmpty()) {
        form.Image2->Visible = false;
        return;
    }
    const QString path = PicturePath(form.Game.PictureFolder(), FromCp1251(picture));
    if (old == OldPicture::Hide) {
        // Shown only once loaded: a picture that fails leaves none rather than the last one.
        form.Image2->Picture.LoadFromFile(path);
        form.Image2->Visible = true;
        return;
    }
    // With Keep, Image2 is made visible before the load, so a load that throws leaves it shown
    // with what it held.
    form.Image2->Visible = true;
    form.Image2->Picture.LoadFromFile(path);
}

void ShowRestartPrompt(TForm1& form) {
    form.Button1->Visible = true;
    form.Button2->Visible = true;
    form.label5->Visible = true;
}

// An empty grade means the pupil earned nothing.
QString EarnedText(const QString& grade) {
    return grade.isEmpty() ? QStringLiteral("Вы ничего не заработали!!!")
                           : QStringLiteral("Вы заработали оценку - ") + grade;
}

void EndGame(TForm1& form, const QString& result) {
    form.Memo1->Color = clRed;
    form.Memo1->Font.Color = clWhite;
    form.Memo1->Font.Size = 24;
    form.Memo1->Text = result;
    ShowRestartPrompt(form);
    form.ComboBox1->Enabled = true;
    form.Label1->Enabled = false;
    form.Label2->Enabled = false;
    form.Label3->Enabled = false;
    form.Label4->Enabled = false;
    // Only Enabled is cleared. Buttons that fifty-fifty hid stay hidden until the next start sets
    // Visible again.
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(form, n);
        button->Caption = QString();
        button->Enabled = false;
    }
}

} // namespace bravikon::game
