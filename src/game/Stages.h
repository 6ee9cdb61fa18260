// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The shape of every game: three stages, each served by a stage file of its own, and the ladder of
// grades the right answers climb.

#include <QString>
#include <array>

namespace bravikon::game {

// Questions in a game: the 15th right answer wins.
inline constexpr int kQuestions = 15;

struct Stage {
    int Number; // 1..3: the stage file "Вопросы<Number>.txt" (or "вопросы<Number>.txt" on the share)
    int FirstQuestion; // the question of the game that opens the stage
    int Size;          // questions it shows, and so the records its file must hold at least
    int SafeGrade;     // right answers whose grade a wrong answer in the stage awards

    int LastQuestion() const { return FirstQuestion + Size - 1; }
};

inline constexpr std::array<Stage, 3> kStages{{
    {1, 1, 5, 1},   // questions 1-5; a wrong answer earns "1-"
    {2, 6, 6, 5},   // questions 6-11; "2"
    {3, 12, 4, 11}, // questions 12-15; "4"
}};

// The stage that shows question n of a game; questions before the first belong to stage 1, those
// after the last to stage 3, so no lookup can leave the table.
const Stage& StageOfQuestion(int n);

// The grade earned with k right answers: "1-" for 1 .. "5+" for 15; empty for 0 and for any k
// outside the ladder.
QString GradeMark(int k);

} // namespace bravikon::game
