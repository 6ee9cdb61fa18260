// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Stages.h"

namespace bravikon::game {

const Stage& StageOfQuestion(int n) {
    // Returns the first stage whose last question is at least n, e.g. n=7 gives stage 2 (last 11),
    // and n≤0 gives stage 1.
    for (const Stage& stage : kStages) {
        if (n <= stage.LastQuestion())
            return stage;
    }
    return kStages.back();
}

QString GradeMark(int k) {
    static const char* const marks[kQuestions + 1] = {"",  "1-", "1",  "1+", "2-", "2",  "2+", "3-",
                                                      "3", "3+", "4-", "4",  "4+", "5-", "5",  "5+"};
    // Any k outside 0..15 yields an empty QString instead of reading past the table.
    return k >= 0 && k <= kQuestions ? QString::fromLatin1(marks[k]) : QString();
}

} // namespace bravikon::game
