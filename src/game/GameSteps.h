#pragma once

// Steps that the start, the restart, the answer and the endings share.

#include "windows/TForm1.h"

#include <QString>

namespace bravikon::game {

// Records each stage shows: questions 1-5, 6-11 and 12-15 of a game.
int StageSize(int stage);

// The grade marks "1-" .. "5+" into GradeLadder[1..15].
void FillGradeLadder(TForm1& form);

// GradeLadder[k] as shown on screen.
QString Grade(const TForm1& form, int k);

// Answer button N (1..4), looked up by name as the lifelines do.
TSpeedButton* AnswerButton(const TForm1& form, int n);

// Whether the settings window has the network variant chosen right now. Without a settings
// window (or its radio button) the local variant applies.
bool NetworkVariantChosen(const TForm1& form);

// Releases the question bank, locates the stage's file into QuestionFile and loads it. When the
// file is missing, unreadable, empty or shorter than its stage, the player is told what is wrong
// and with which file (the default error box), followed by `consequence`; the bank is then left
// empty and false returned, before any entry of the bank has been read.
bool LoadStage(TForm1& form, int stage, const QString& consequence);

// What the picture step does when QuestionFile has gone since it was loaded.
enum class WhenFileGone {
    KeepPicture, // the start and the restart
    HidePicture, // the next question: the last picture belongs to another question
};

// Shows the picture of bank entry i in Image2, from the folder of QuestionFile; hides Image2 for
// an entry without one. A picture that cannot be loaded, or whose name is absolute, throws.
void ShowQuestionPicture(TForm1& form, int i, WhenFileGone whenGone = WhenFileGone::KeepPicture);

// "Хотите начать снова?" with "ДА" and "НЕТ".
void ShowRestartPrompt(TForm1& form);

// The result look and text in the question panel, the answer buttons, lifeline labels and stop
// label disabled, the grade box enabled and the restart prompt shown.
void EndGame(TForm1& form, const QString& result);

} // namespace bravikon::game
