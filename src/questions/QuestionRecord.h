// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/Problem.h"

#include <QString>

#include <array>
#include <vector>

namespace bravikon {

// The eight lines of a record, in file order.
enum class RecordField : int {
    Question,
    RightAnswer,
    WrongAnswer1,
    WrongAnswer2,
    WrongAnswer3,
    Picture,
    Hint,
    NotesPicture
};
constexpr int kRecordFields = 8;

// One question of a question file as the teacher sees it: Unicode texts, in file order.
struct QuestionRecord {
    QString Question;
    QString RightAnswer;
    std::array<QString, 3> WrongAnswers;
    QString Picture;      // file name beside the question file, may name a subfolder; empty: none
    QString Hint;         // the textbook hint; empty: none
    QString NotesPicture; // the notes window's picture; empty: none

    QString& operator[](RecordField field);
    const QString& operator[](RecordField field) const;
    // All eight texts empty: what blank lines at the end of a file turn into.
    bool IsEmpty() const;

    friend bool operator==(const QuestionRecord&, const QuestionRecord&) = default;
};

using QuestionRecords = std::vector<QuestionRecord>;

// How reports name a field: "вопрос", "верный ответ", "неверный ответ 1", ..., "картинка конспекта".
QString FieldName(RecordField field);

} // namespace bravikon
