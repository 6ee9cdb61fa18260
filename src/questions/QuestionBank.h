// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questions/Cp1251.h"
#include "system/FileAccess.h"
#include "system/RandomSource.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace bravikon {

// Texts are kept as the file's bytes (Windows-1251); decode with FromCp1251 (Cp1251.h) when shown.
using Text = QByteArray;
// Slots 1..4 hold answers; slots 0 and 5 exist and stay empty.
using AnswerRow = std::array<Text, 6>;

// The records of one stage's question file. Every list is 1-based: element 0 exists and stays
// empty; after a load of N records each list has N + 1 elements.
struct QuestionBank {
    // Working lists of the load, in file order.
    std::vector<Text> FileQuestions;
    std::vector<Text> FileQuestionPictures;
    std::vector<Text> FileTextbookHints;
    std::vector<Text> FileNotesPictures;
    std::vector<AnswerRow> OrderedAnswers;

    // Shuffled order: what the game shows.
    std::vector<Text> Questions;
    std::vector<AnswerRow> Answers;
    std::vector<int> CorrectAnswers;
    std::vector<Text> QuestionPictures;
    std::vector<Text> TextbookHints;
    std::vector<Text> NotesPictures;
    // The number, from 1 in file order, of the record each shuffled entry came from.
    std::vector<int> RecordNumbers;

    // Number the next record would get; N + 1 after a load of N records.
    int QuestionCount = 0;

    // Records the shuffled lists hold (0 when nothing was loaded).
    int Size() const { return Questions.empty() ? 0 : int(Questions.size()) - 1; }
    void Release();
};

// Fills Permutation[1..n] with a random order of 1..n (top-down Fisher-Yates, exactly n draws).
// Element 0 stays 0. Never seeds.
void MakePermutation(std::vector<int>& Permutation, int n, RandomSource& random = Random());

// Reads the question file at path into bank and shuffles it. A missing file changes nothing.
// Throws EInOutError when the file exists but cannot be opened, read or closed; the records read
// so far then stay in the file-order lists and Answers, and nothing is shuffled.
void LoadQuestions(QuestionBank& bank, std::vector<int>& Permutation, const QString& path,
                   FileSystem& files = Files(), RandomSource& random = Random());

} // namespace bravikon
