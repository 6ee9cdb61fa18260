// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding and reading a stage's file, and saying what is wrong with one that cannot be played.

#include "game/Events.h"
#include "game/Stages.h"
#include "questions/QuestionBank.h"

#include <QString>
#include <optional>
#include <vector>

namespace bravikon::game {

// Releases the bank, locates the stage's file into questionFile (the grade's folder on the
// teacher's share first in the network variant, else the current folder) and loads it. A share
// that stops answering while its file is read counts as one that was never reached: the local
// file is read instead. Returns what the player is told when the file is missing, unreadable,
// empty or shorter than the stage; the bank is then left empty.
std::optional<QString> LoadStageFile(QuestionBank& bank, std::vector<int>& permutation, QString& questionFile,
                                     const Stage& stage, Variant variant, const QString& gradeFolder);

// A file as the player and the teacher look for it: a share's path as it is, a local one with
// the folder it is in, in the system's own form.
QString ShownPath(const QString& path);

} // namespace bravikon::game
