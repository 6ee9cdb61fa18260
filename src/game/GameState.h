#pragma once

#include "questions/QuestionBank.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace bravikon {

// The one game in progress and the question bank of its stage. Everything is 0 or empty
// before the first start; nothing of it is stored between runs.
struct GameState {
    int QuestionsLeft = 0;   // right answers still needed to win; 15 at the start
    int CurrentQuestion = 0; // position of the question on screen in the stage's shuffled bank
    int ChosenAnswer = 0;    // 1..4, the answer button clicked last
    int SafeGrade = 0;       // index into GradeLadder a wrong answer awards: 1, 5, 11
    std::uint8_t GameActive = 0;
    int FiftyFiftyState = 0; // 0 before the first game, 1 available, 2 used
    int TextbookState = 0;
    int NotesState = 0;
    int NotesTicks = 0;      // seconds the notes window has been counting

    std::vector<QByteArray> GradeLadder; // 16 entries from the first start on; entry 0 empty

    QString GradeFolder;   // the grade box's text at the first start
    QString QuestionFile;  // the current stage's question file
    QString PictureFolder; // its folder part, ending in a backslash, or empty

    QuestionBank Bank;
    std::vector<int> Permutation;
};

} // namespace bravikon
