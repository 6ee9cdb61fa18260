// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Record.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>

namespace bravikon::journalview {

namespace {

// The grade ladder, indexed as GameRecord::Grade: GradeText reads it forward and GradeIndex
// searches it, so index 0, the empty text, stands for no grade and 15 for "5+".
constexpr const char* kGrades[16] = {"",  "1-", "1",  "1+", "2-", "2",  "2+", "3-",
                                     "3", "3+", "4-", "4",  "4+", "5-", "5",  "5+"};

using Value = rapidjson::Value;

// Thrown inside the reader only: the first thing wrong, worded for the teacher.
struct Refusal {
    // The message is already worded for the teacher; ReadShown adds the question's position in
    // front before the message reaches ReadRecord.
    QString Why;
};

// Every check below ends the read through here, and only ReadRecord catches it, so a record comes
// out whole or not at all.
[[noreturn]] void Refuse(const QString& why) {
    throw Refusal{why};
}

// Looks the member up once, and a missing member refuses with its name, so callers never test for
// MemberEnd themselves.
const Value& Field(const Value& object, const char* name) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd())
        Refuse(QStringLiteral("нет поля «%1»").arg(QLatin1String(name)));
    return member->value;
}

// Bytes that are not UTF-8 refuse the record rather than turn into replacement characters.
QString String(const Value& value) {
    // A fresh decoder for each value, so hasError below speaks of this value's bytes only.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(value.GetString(), qsizetype(value.GetStringLength())));
    if (decoder.hasError())
        Refuse(QStringLiteral("текст не в UTF-8"));
    return text;
}

QString Text(const Value& object, const char* name) {
    const Value& value = Field(object, name);
    if (!value.IsString())
        Refuse(QStringLiteral("поле «%1» не строка").arg(QLatin1String(name)));
    return String(value);
}

// A whole number within [low, high]: 3.0 is 3, 3.5 is refused.
int Whole(const Value& value, const QString& name, int low, int high) {
    // A non-number becomes NaN, and NaN fails the equality with its own floor, so strings, null
    // and booleans refuse by the same test as 3.5 or an out-of-range 16.
    const double number = value.IsNumber() ? value.GetDouble() : std::nan("");
    if (!(number == std::floor(number) && number >= low && number <= high))
        Refuse(QStringLiteral("поле «%1» не целое число от %2 до %3").arg(name).arg(low).arg(high));
    return int(number);
}

int Whole(const Value& object, const char* name, int low, int high) {
    return Whole(Field(object, name), QLatin1String(name), low, high);
}

bool Flag(const Value& object, const char* name) {
    const Value& value = Field(object, name);
    if (!value.IsBool())
        Refuse(QStringLiteral("поле «%1» не true/false").arg(QLatin1String(name)));
    return value.GetBool();
}

QDateTime Time(const Value& object, const char* name) {
    const QString text = Text(object, name);
    // Two ISO 8601 readings are tried in turn, and the field refuses only when both give an
    // invalid time.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        Refuse(QStringLiteral("поле «%1» не дата и время: «%2»").arg(QLatin1String(name), text));
    return time;
}

// Checks only the length and hex digits, in either case. ReadShown lowers the key first, so a
// stored key is always lower case, as QuestionKey makes it.
bool IsKey(const QString& key) {
    if (key.size() != 16)
        return false;
    for (QChar c : key)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

ShownQuestion ReadShown(const Value& object, int position) {
    if (!object.IsObject())
        Refuse(QStringLiteral("вопрос %1 записан не объектом").arg(position));
    ShownQuestion shown;
    // Every refusal inside this block is caught once and raised again with the question's
    // position, e.g. "вопрос 3: нет поля «key»".
    try {
        shown.N = Whole(object, "n", 1, 15);
        shown.Stage = Whole(object, "stage", 1, 3);
        shown.File = Text(object, "file");
        shown.RecordNumber = Whole(object, "record", 1, 1 << 30);
        shown.Key = Text(object, "key").toLower();
        if (!IsKey(shown.Key))
            Refuse(QStringLiteral("поле «key» не 16 шестнадцатеричных цифр"));
        shown.Question = Text(object, "question");
        const Value& answers = Field(object, "answers");
        if (!answers.IsArray() || answers.Size() != 4)
            Refuse(QStringLiteral("в поле «answers» не четыре ответа"));
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
            if (!answers[i].IsString())
                Refuse(QStringLiteral("ответ %1 не строка").arg(i + 1));
            shown.Answers[i] = String(answers[i]);
        }
        shown.Right = Whole(object, "right", 0, 3);
        const Value& chosen = Field(object, "chosen");
        // A null value means no answer was chosen and becomes -1, which Answered() reads as
        // unanswered.
        shown.Chosen = chosen.IsNull() ? -1 : Whole(chosen, QStringLiteral("chosen"), 0, 3);
        const Value& hidden = Field(object, "hidden");
        if (!hidden.IsArray())
            Refuse(QStringLiteral("поле «hidden» не список"));
        for (const Value& index : hidden.GetArray())
            shown.Hidden |= std::uint8_t(1u << Whole(index, QStringLiteral("hidden"), 0, 3));
        shown.Hint = Flag(object, "hint");
        shown.Notes = Flag(object, "notes");
        const Value& seconds = Field(object, "seconds");
        // NaN, infinity and negative times refuse. GetDouble also reads integer values, so both 12
        // and 12.5 pass.
        if (!seconds.IsNumber() || !std::isfinite(seconds.GetDouble()) || seconds.GetDouble() < 0)
            Refuse(QStringLiteral("поле «seconds» не число секунд"));
        shown.Seconds = seconds.GetDouble();
    } catch (const Refusal& refusal) {
        Refuse(QStringLiteral("вопрос %1: %2").arg(position).arg(refusal.Why));
    }
    // These cross-checks sit outside the try, so the position is added to the message only once.
    // With Hidden = 5 and Right = 2, 5 & 4 is nonzero and the record refuses.
    if (shown.Hidden & (1u << shown.Right))
        Refuse(QStringLiteral("вопрос %1: «50:50» убрал верный ответ").arg(position));
    // The Chosen >= 0 test comes first, so no shift by -1 is ever evaluated.
    if (shown.Chosen >= 0 && (shown.Hidden & (1u << shown.Chosen)))
        Refuse(QStringLiteral("вопрос %1: выбран убранный ответ").arg(position));
    return shown;
}

// The checks run in a fixed order and the first failure wins: JSON syntax, object, format tag,
// version, header fields, ending, grade, then each question and the totals.
GameRecord Read(const QByteArray& json) {
    rapidjson::Document document;
    // Parsed in place, in a copy: the strings stay where they are.
    QByteArray buffer(json.constData(), json.size());
    document.ParseInsitu(buffer.data());
    if (document.HasParseError())
        Refuse(QStringLiteral("не JSON: %1 (байт %2)")
                   .arg(QString::fromUtf8(rapidjson::GetParseError_En(document.GetParseError())))
                   .arg(document.GetErrorOffset()));
    if (!document.IsObject())
        Refuse(QStringLiteral("не объект JSON"));
    const Value& object = document;
    // The format tag is looked up by hand rather than with Text, so a missing, non-string or
    // different tag all give the single "not a journal record" message.
    const auto format = object.FindMember("format");
    if (format == object.MemberEnd() || !format->value.IsString() ||
        String(format->value) != QLatin1String("bravikon-journal"))
        Refuse(QStringLiteral("не запись журнала «Бравикона»"));
    // The version must be a whole number from 1 up, but its value is not kept.
    Whole(object, "version", 1, 1 << 30);

    GameRecord record;
    record.Id = Text(object, "id");
    // An id made only of white space counts as empty.
    if (record.Id.trimmed().isEmpty())
        Refuse(QStringLiteral("пустое поле «id»"));
    const auto program = object.FindMember("program");
    // The program field is optional: when it is absent or not a string, Program stays empty and
    // nothing is refused.
    if (program != object.MemberEnd() && program->value.IsString())
        record.Program = String(program->value);
    record.Started = Time(object, "started");
    record.Ended = Time(object, "ended");
    record.Computer = Text(object, "computer");
    record.User = Text(object, "user");
    record.Pupil = Text(object, "pupil");
    record.Class = Text(object, "class");
    record.Variant = Text(object, "variant");
    record.Source = Text(object, "source");

    // Only the four names that EndingName produces are accepted; any other text refuses.
    const QString ending = Text(object, "ending");
    if (ending == QLatin1String("won"))
        record.Ending = GameEnding::Won;
    else if (ending == QLatin1String("wrong"))
        record.Ending = GameEnding::Wrong;
    else if (ending == QLatin1String("stopped"))
        record.Ending = GameEnding::Stopped;
    else if (ending == QLatin1String("unfinished"))
        record.Ending = GameEnding::Unfinished;
    else
        Refuse(QStringLiteral("неизвестное окончание «%1»").arg(ending));
    const QString grade = Text(object, "grade");
    // Text off the ladder gives -1 and refuses; the ladder's first entry gives grade 0.
    record.Grade = GradeIndex(grade);
    if (record.Grade < 0)
        Refuse(QStringLiteral("оценка «%1» не из лестницы").arg(grade));
    record.Right = Whole(object, "right", 0, 15);

    const Value& questions = Field(object, "questions");
    if (!questions.IsArray())
        Refuse(QStringLiteral("поле «questions» не список"));
    // Capping the count at 15 lets N, which ReadShown bounds to 1..15, match every position.
    if (questions.Size() > 15)
        Refuse(QStringLiteral("больше 15 вопросов"));
    int right = 0;
    for (rapidjson::SizeType i = 0; i < questions.Size(); ++i) {
        ShownQuestion shown = ReadShown(questions[i], int(i) + 1);
        if (shown.N != int(i) + 1)
            Refuse(
                QStringLiteral("вопросы не по порядку: %1-й записан под номером %2").arg(i + 1).arg(shown.N));
        // The game goes on only after a right answer: only the last question can be anything else.
        if (i + 1 < questions.Size() && !shown.AnsweredRight())
            Refuse(QStringLiteral("игра продолжилась после вопроса %1, на который не дан верный ответ")
                       .arg(i + 1));
        // The right answers are counted here separately, so the header's right can be checked
        // against the questions.
        right += shown.AnsweredRight() ? 1 : 0;
        record.Questions.push_back(std::move(shown));
    }
    // Example: three questions, the first two answered right and the third wrong. Right must then
    // be 2, and the ending "wrong" also holds, because the last question is answered and not
    // right.
    if (right != record.Right)
        Refuse(QStringLiteral("верных ответов записано %1, а в вопросах %2").arg(record.Right).arg(right));
    if (record.Ending == GameEnding::Won && record.Right != 15)
        Refuse(QStringLiteral("игра выиграна с %1 верными ответами").arg(record.Right));
    // A wrong ending needs a last question that was answered and not right; no questions, no
    // answer, or a right last answer all refuse.
    if (record.Ending == GameEnding::Wrong &&
        (record.Questions.empty() || !record.Questions.back().Answered() ||
         record.Questions.back().AnsweredRight()))
        Refuse(QStringLiteral("игра окончена неверным ответом, которого нет"));
    return record;
}

} // namespace

// The only place that catches Refusal: on failure Record stays empty and Error holds the message;
// on success Error stays empty.
ReadResult ReadRecord(const QByteArray& json) {
    ReadResult result;
    try {
        result.Record = Read(json);
    } catch (const Refusal& refusal) {
        result.Error = refusal.Why;
    }
    return result;
}

QString QuestionKey(const QString& question, const QString& rightAnswer) {
    // Only the right answer takes part, not its position among the four, so shuffled answers give
    // the same key.
    const QByteArray hash = QCryptographicHash::hash((question + QLatin1Char('\n') + rightAnswer).toUtf8(),
                                                     QCryptographicHash::Sha1);
    // toHex gives 40 lower-case digits; the first 16 are kept, the same width and case that IsKey
    // accepts for a stored key.
    return QString::fromLatin1(hash.toHex().left(16));
}

QString GradeText(int grade) {
    // A grade outside 0..15 gives an empty string, the same as grade 0.
    return grade >= 0 && grade <= 15 ? QString::fromLatin1(kGrades[grade]) : QString();
}

int GradeIndex(const QString& text) {
    for (int i = 0; i < 16; ++i)
        if (text == QLatin1String(kGrades[i]))
            return i;
    return -1;
}

QString EndingName(GameEnding ending) {
    switch (ending) {
    case GameEnding::Won:
        return QStringLiteral("won");
    case GameEnding::Wrong:
        return QStringLiteral("wrong");
    case GameEnding::Stopped:
        return QStringLiteral("stopped");
    case GameEnding::Unfinished:
        // Unfinished breaks out to the shared return below, which also answers for any value
        // outside the four enumerators.
        break;
    }
    return QStringLiteral("unfinished");
}

QString EndingCaption(GameEnding ending) {
    switch (ending) {
    case GameEnding::Won:
        return QStringLiteral("выиграна");
    case GameEnding::Wrong:
        return QStringLiteral("неверный ответ");
    case GameEnding::Stopped:
        return QStringLiteral("«СТОП»");
    case GameEnding::Unfinished:
        // As in EndingName, the return after the switch covers Unfinished and any other value.
        break;
    }
    return QStringLiteral("не окончена");
}

} // namespace bravikon::journalview
