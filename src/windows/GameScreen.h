// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Steps of the game screen that the start, the restart, the answer and the endings share.

#include "windows/TForm1.h"

#include <QString>

namespace bravikon::game {

// Answer button N (1..4), looked up by name as the lifelines do.
TSpeedButton* AnswerButton(const TForm1& form, int n);

// The answer bars in the order a pupil reads them, line by line: upper left, upper right, lower
// left, lower right. Answer button N stands at place PlaceOfButton(N); the keys 1..4 and the names a
// screen reader reads count places.
int ButtonAtPlace(int place);
int PlaceOfButton(int button);

// The player is told why a stage file cannot be played (the default error box), followed by what
// that means for the game.
void ReportStageProblem(const StageProblem& problem, const QString& consequence);

// What the picture step does with the picture on screen.
enum class OldPicture {
    Keep, // the start and the restart: a question file gone since it was loaded changes nothing
    Hide, // the next question: the last picture belongs to another question, even while the
          // next one is still being looked for on a slow share
};

// The picture step for bank entry i: Image2 shows the entry's picture from the folder of the
// stage file, or is hidden for an entry without one. A picture that cannot be loaded, or whose
// name is absolute, throws.
void ShowQuestionPicture(TForm1& form, int i, OldPicture old = OldPicture::Keep);

// "Хотите начать снова?" with "ДА" and "НЕТ".
void ShowRestartPrompt(TForm1& form);

// The result of a wrong answer or a stop: the grade awarded, or that there is none.
QString EarnedText(const QString& grade);

// The result look and text in the question panel, the answer buttons, lifeline labels and stop
// label disabled, the grade box enabled and the restart prompt shown.
void EndGame(TForm1& form, const QString& result);

} // namespace bravikon::game
