// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the game reports as it is played: enough, event by event, to tell afterwards who was shown
// which question from which file, what they chose, which help they took and how the game ended.

#include "questions/QuestionBank.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

namespace bravikon::game {

// Where the stage files are looked for first: the current folder, or the grade's folder on the
// teacher's share.
enum class Variant { Local, Network };

enum class Lifeline { FiftyFifty, Textbook, Notes };

enum class Ending { Won, Wrong, Stopped, Unfinished };

// Why a game was left unfinished; None for the other endings.
enum class EndCause { None, DoorIcon, WindowClosed, StageFileFailed, ProgramEnding };

// The names records use: "local", "network"; "won", "wrong", "stopped", "unfinished"; "" (none),
// "door", "window closed", "stage file failed", "program ending".
QString VariantName(Variant variant);
QString EndingName(Ending ending);
QString EndCauseName(EndCause cause);

struct GameStart {
    QDateTime Time;
    int Game = 0;        // the game's number in this program run, from 1
    QString GradeBox;    // the grade box's text as the game began: the class the pupil chose
    QString GradeFolder; // the grade folder a network stage file comes from: the box's text at the
                         // run's first start, kept for every later game
    game::Variant Variant = game::Variant::Local; // as the settings window had it at the start
    QString Pupil; // the name the player gave before the run's first game, or empty
};

// A question as it went on screen. Texts come both as the stage file holds them (Windows-1251,
// byte for byte) and decoded; answers are in the answer buttons' order, 1 to 4 (the left column
// top then bottom, then the right column).
struct ShownQuestion {
    QDateTime Time;
    int Number = 0; // question of the game, 1..15
    int Stage = 0;  // 1..3
    QString File; // the stage file as the game names it: "Вопросы2.txt", "\\host\сеть\...\вопросы2.txt"
    QString FileName; // its name alone
    QString Folder;   // the folder it was read from: absolute, or the share's folder as a UNC path
    int Record = 0;   // the record's number in that file, from 1 in file order
    Text QuestionBytes;
    std::array<Text, 4> AnswerBytes;
    QString Question;
    std::array<QString, 4> Answers;
    int Right = 0; // the button (1..4) showing the right answer
};

struct GivenAnswer {
    QDateTime Time;
    int Number = 0; // question of the game
    int Chosen = 0; // the button clicked, 1..4
    bool Right = false;
};

struct LifelineUse {
    QDateTime Time;
    int Number = 0; // question of the game on screen
    game::Lifeline Lifeline = game::Lifeline::FiftyFifty;
    std::vector<int> Hidden; // fifty-fifty: the two buttons taken away, in the order hidden
};

struct GameEnd {
    QDateTime Time;
    int Game = 0;
    game::Ending Ending = game::Ending::Unfinished;
    EndCause Cause = EndCause::None;
    QString Grade;        // the grade awarded as the game shows it: "1-" .. "5+", empty when none
    int RightAnswers = 0; // 0..15
};

} // namespace bravikon::game
