// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionRecord.h"

namespace bravikon {

namespace {

// Serves both operator[] overloads: with a const record, Record is deduced const and the reference
// it returns is const too. NotesPicture is returned after the switch, so every path returns, and
// any field value outside the listed cases also gives NotesPicture.
template <typename Record> auto& FieldOf(Record& record, RecordField field) {
    switch (field) {
    case RecordField::Question:
        return record.Question;
    case RecordField::RightAnswer:
        return record.RightAnswer;
    case RecordField::WrongAnswer1:
        return record.WrongAnswers[0];
    case RecordField::WrongAnswer2:
        return record.WrongAnswers[1];
    case RecordField::WrongAnswer3:
        return record.WrongAnswers[2];
    case RecordField::Picture:
        return record.Picture;
    case RecordField::Hint:
        return record.Hint;
    case RecordField::NotesPicture:
        break;
    }
    return record.NotesPicture;
}

} // namespace

// Gives the field itself, so a caller can assign to record[field].
QString& QuestionRecord::operator[](RecordField field) {
    return FieldOf(*this, field);
}

const QString& QuestionRecord::operator[](RecordField field) const {
    return FieldOf(*this, field);
}

// Walks the fields by their numbers 0..kRecordFields-1, which relies on RecordField listing
// exactly eight values from 0 in file order.
bool QuestionRecord::IsEmpty() const {
    for (int field = 0; field < kRecordFields; ++field) {
        if (!(*this)[RecordField(field)].isEmpty())
            return false;
    }
    return true;
}

// As in FieldOf, the last field is named after the switch, so any unlisted value also reads
// "картинка конспекта".
QString FieldName(RecordField field) {
    switch (field) {
    case RecordField::Question:
        return QStringLiteral("вопрос");
    case RecordField::RightAnswer:
        return QStringLiteral("верный ответ");
    case RecordField::WrongAnswer1:
        return QStringLiteral("неверный ответ 1");
    case RecordField::WrongAnswer2:
        return QStringLiteral("неверный ответ 2");
    case RecordField::WrongAnswer3:
        return QStringLiteral("неверный ответ 3");
    case RecordField::Picture:
        return QStringLiteral("картинка");
    case RecordField::Hint:
        return QStringLiteral("подсказка");
    case RecordField::NotesPicture:
        break;
    }
    return QStringLiteral("картинка конспекта");
}

} // namespace bravikon
