// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/GameRecord.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>

#include <cmath>
#include <vector>

#ifdef Q_OS_WIN
#include <QtGlobal>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace bravikon::journal {

namespace {

// Written as the "format" member; FromJson refuses any other value.
const char* const kFormat = "bravikon-journal";

QString LoginName() {
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    // The account the game runs as, whatever the environment says.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
#endif
}

// JSON text, written by hand so that the fields keep the order a reader expects to see them in.
QByteArray Quote(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

// Seconds to the millisecond, without trailing zeros.
QByteArray Number(double value) {
    // Negative, infinite and NaN values are written as 0. 12.3456 rounds to 12.346; 2.5 prints as
    // "2.500" and trims to "2.5"; 3.0 trims to "3." and then to "3".
    if (!std::isfinite(value) || value < 0)
        value = 0;
    QByteArray text = QByteArray::number(std::round(value * 1000) / 1000, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Writes the items on one line separated by ", ", for example ["a", "b"]. An empty list gives
// "[]".
template <typename T, typename Format> QByteArray List(const QList<T>& items, Format format) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + format(items[i]);
    return out + ']';
}

using Members = QList<std::pair<const char*, QByteArray>>;

// An object, one member a line, indented to depth.
QByteArray Object(const Members& members, int depth) {
    // Members are indented by 2·depth+2 spaces and the closing brace by 2·depth. The caller places
    // the opening brace, so at depth 2 the members sit at 6 spaces and the brace at 4, matching
    // the "    " prefix ToJson puts before each question.
    const QByteArray indent(2 * depth + 2, ' ');
    QByteArray out = "{\n";
    for (qsizetype i = 0; i < members.size(); ++i)
        out += indent + '"' + members[i].first + "\": " + members[i].second +
               (i + 1 < members.size() ? ",\n" : "\n");
    return out + QByteArray(2 * depth, ' ') + '}';
}

// Reads the fields of one JSON object, noting the first one missing or of the wrong type.
class Fields {
public:
    // error may be null. where prefixes every message, as in "вопрос 3: ". Only the first failure
    // is reported; after it the getters still return values, mostly defaults, but add no further
    // message.
    Fields(const QJsonObject& object, QString where, QString* error)
        : m_object(object), m_where(std::move(where)), m_error(error) {}
    bool Ok() const { return m_ok; }

    QString Text(const char* name) {
        const QJsonValue value = m_object.value(QLatin1String(name));
        // The comma operator records the failure and then returns an empty string.
        if (!value.isString())
            return Fail(name, QStringLiteral("текст")), QString();
        return value.toString();
    }
    // A text added after the first records were written: empty where it is missing.
    QString LaterText(const char* name) {
        // A missing member gives an empty string without failing, but a member that is present and
        // not a string still fails.
        return m_object.contains(QLatin1String(name)) ? Text(name) : QString();
    }
    int Integer(const char* name) { return ToInteger(name, m_object.value(QLatin1String(name))); }
    bool Flag(const char* name) {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isBool())
            return Fail(name, QStringLiteral("true или false")), false;
        return value.toBool();
    }
    double Number(const char* name) {
        const QJsonValue value = m_object.value(QLatin1String(name));
        // isDouble is true for every JSON number, integers included. Non-finite and negative
        // values are refused.
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
            return Fail(name, QStringLiteral("число не меньше нуля")), 0;
        return value.toDouble();
    }
    QDateTime Time(const char* name) {
        // An empty or malformed text gives an invalid time. It is reported only if nothing has
        // failed before, so a missing member keeps its "текст" message.
        const QDateTime time = QDateTime::fromString(Text(name), Qt::ISODate);
        if (m_ok && !time.isValid())
            Fail(name, QStringLiteral("дата и время ISO 8601"));
        return time;
    }
    // One of names; its index.
    int Choice(const char* name, const QStringList& names) {
        // Returns -1 when the text is missing or not in names. Otherwise it returns the position
        // in the list, so "network" in VariantNames gives 1.
        const int index = int(names.indexOf(Text(name)));
        if (m_ok && index < 0)
            Fail(name, names.join(QStringLiteral(", ")));
        return index;
    }
    QStringList Texts(const char* name) {
        QStringList texts;
        // If the member is not an array, the loop does not run. A single non-string element
        // discards the whole list.
        for (const QJsonValue& value : Array(name)) {
            if (!value.isString())
                return Fail(name, QStringLiteral("список текстов")), QStringList();
            texts << value.toString();
        }
        return texts;
    }
    // An index into a list of count, or -1 for null when nullAllowed.
    int Index(const char* name, qsizetype count, bool nullAllowed = false) {
        const QJsonValue value = m_object.value(QLatin1String(name));
        // Only an explicit JSON null counts as null. A missing member is undefined rather than
        // null, so it fails in ToInteger.
        if (nullAllowed && value.isNull())
            return -1;
        return CheckIndex(name, ToInteger(name, value), count);
    }
    QList<int> Indices(const char* name, qsizetype count) {
        QList<int> indices;
        // Every element is checked against count. A bad element still adds a value to the list,
        // but it marks the whole reader as failed.
        for (const QJsonValue& value : Array(name))
            indices << CheckIndex(name, ToInteger(name, value), count);
        return indices;
    }
    QJsonArray Array(const char* name) {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isArray())
            return Fail(name, QStringLiteral("список")), QJsonArray();
        return value.toArray();
    }
    // Keeps only the first message. The message has the form "<where>поле «name»: нет его или это
    // не <expected>".
    void Fail(const char* name, const QString& expected) {
        if (!m_ok)
            return;
        m_ok = false;
        if (m_error)
            *m_error = QStringLiteral("%1поле «%2»: нет его или это не %3")
                           .arg(m_where, QLatin1String(name), expected);
    }

private:
    int ToInteger(const char* name, const QJsonValue& value) {
        // The default -1.5 only matters for non-numbers, which isDouble already refuses. 3.5 fails
        // the floor test, and 2e9 fails the 1e9 bound, so the int conversion cannot overflow.
        const double number = value.toDouble(-1.5);
        if (!value.isDouble() || number != std::floor(number) || std::abs(number) > 1e9)
            return Fail(name, QStringLiteral("целое число")), 0;
        return int(number);
    }
    int CheckIndex(const char* name, int index, qsizetype count) {
        // With count 4, index 4 fails; with count 0, every index fails. The index is returned
        // unchanged either way.
        if (m_ok && (index < 0 || index >= count))
            Fail(name, QStringLiteral("номер ответа из списка «answers»"));
        return index;
    }

    QJsonObject m_object;
    QString m_where;
    QString* m_error;
    bool m_ok = true;
};

// The position in this list is the GameEnding value: EndingName indexes it with int(ending), and
// FromJson casts the index back.
const QStringList& EndingNames() {
    static const QStringList names{"won", "wrong", "stopped", "unfinished"};
    return names;
}

// Index 1 means a network game, both when writing and when reading.
const QStringList& VariantNames() {
    static const QStringList names{"local", "network"};
    return names;
}

} // namespace

// Fills only the identity fields. Ended, Pupil, the result fields and the questions keep their
// defaults for the caller to fill.
GameRecord NewGameRecord() {
    GameRecord record;
    record.Id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.Program = QStringLiteral(BRAVIKON_VERSION);
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds to match the seconds precision of TimeText, so 10:15:30.742 becomes
    // 10:15:30.
    record.Started = now.addMSecs(-now.time().msec());
    record.Computer = QSysInfo::machineHostName();
    record.User = LoginName();
    return record;
}

// The question and right answer are joined by a newline, hashed with SHA-1, and the first 16 hex
// characters (64 bits) are kept. The same pair gives the same key in any file.
QString QuestionKey(const QString& question, const QString& rightAnswer) {
    const QByteArray text = (question + QLatin1Char('\n') + rightAnswer).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(16));
}

QString EndingName(GameEnding ending) {
    return EndingNames().at(int(ending));
}

QString TimeText(const QDateTime& time) {
    if (!time.isValid())
        return {};
    // Seconds in the offset are dropped. An offset of +10800 s is 180 minutes, written "+03:00";
    // an offset of −19800 s is written "-05:30".
    const int offset = time.offsetFromUtc();
    const QDateTime local = time.toOffsetFromUtc(offset);
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The text is built by hand so the members keep a fixed order. The questions array is built as
// ready text and inserted as one member value.
QByteArray ToJson(const GameRecord& record) {
    const auto number = [](int value) { return QByteArray::number(value); };
    // An empty list stays "[]" on one line.
    QByteArray questions = "[]";
    if (!record.Questions.isEmpty()) {
        questions = "[\n";
        for (qsizetype i = 0; i < record.Questions.size(); ++i) {
            const QuestionEntry& entry = record.Questions[i];
            Members members{{"n", number(entry.N)},
                            {"stage", number(entry.Stage)},
                            {"file", Quote(entry.File)},
                            {"record", number(entry.Record)}};
            // The member is left out when empty; LaterText on reading turns its absence back into
            // an empty text.
            if (!entry.Source.isEmpty())
                members.append({"source", Quote(entry.Source)});
            members.append({{"key", Quote(entry.Key)},
                            {"question", Quote(entry.Question)},
                            {"answers", List(entry.Answers, Quote)},
                            {"right", number(entry.Right)},
                            {"chosen", entry.Chosen < 0 ? QByteArray("null") : number(entry.Chosen)},
                            {"hidden", List(entry.Hidden, number)},
                            {"hint", entry.Hint ? "true" : "false"},
                            {"notes", entry.Notes ? "true" : "false"},
                            {"seconds", Number(entry.Seconds)}});
            questions += "    " + Object(members, 2) + (i + 1 < record.Questions.size() ? ",\n" : "\n");
        }
        questions += "  ]";
    }
    // The top-level object is at depth 0, and the text ends with a newline.
    return Object({{"format", Quote(QLatin1String(kFormat))},
                   {"version", number(GameRecord::Version)},
                   {"id", Quote(record.Id)},
                   {"program", Quote(record.Program)},
                   {"started", Quote(TimeText(record.Started))},
                   {"ended", Quote(TimeText(record.Ended))},
                   {"computer", Quote(record.Computer)},
                   {"user", Quote(record.User)},
                   {"pupil", Quote(record.Pupil)},
                   {"class", Quote(record.Class)},
                   {"variant", Quote(VariantNames().at(record.Network ? 1 : 0))},
                   {"source", Quote(record.Source)},
                   {"ending", Quote(EndingName(record.Ending))},
                   {"cause", Quote(record.Cause)},
                   {"grade", Quote(record.Grade)},
                   {"right", number(record.Right)},
                   {"questions", questions}},
                  0) +
           '\n';
}

std::optional<GameRecord> FromJson(const QByteArray& json, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A parse error reports Qt's message with its byte offset; valid JSON that is not an object,
    // such as an array, gets its own message.
    if (!document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? QStringLiteral("не JSON: %1 (байт %2)")
                                                                        .arg(parseError.errorString())
                                                                        .arg(parseError.offset)
                                                                  : QStringLiteral("не объект JSON");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Fields fields(object, QString(), error);
    // The format is checked before anything else. If the member is missing, Text has already
    // recorded the "текст" failure, and this second Fail is ignored.
    if (fields.Text("format") != QLatin1String(kFormat)) {
        fields.Fail("format", QStringLiteral("«%1»").arg(QLatin1String(kFormat)));
        return std::nullopt;
    }
    // Later versions only add fields.
    if (fields.Integer("version") < 1)
        fields.Fail("version", QStringLiteral("номер версии"));

    GameRecord record;
    record.Id = fields.Text("id");
    record.Program = fields.Text("program");
    record.Started = fields.Time("started");
    record.Ended = fields.Time("ended");
    record.Computer = fields.Text("computer");
    record.User = fields.Text("user");
    record.Pupil = fields.Text("pupil");
    record.Class = fields.Text("class");
    // Only "network" sets Network. A failed Choice gives -1, that is false, but it also marks the
    // reader failed, so the record is refused.
    record.Network = fields.Choice("variant", VariantNames()) == 1;
    record.Source = fields.Text("source");
    // max keeps the cast in range when Choice returns -1; that record is refused at the end
    // anyway.
    record.Ending = GameEnding(std::max(0, fields.Choice("ending", EndingNames())));
    record.Cause = fields.LaterText("cause");
    record.Grade = fields.Text("grade");
    record.Right = fields.Integer("right");
    const QJsonArray questions = fields.Array("questions");
    // The loop stops as soon as anything has failed, including a bad "questions" member, which
    // yields an empty array.
    for (qsizetype i = 0; fields.Ok() && i < questions.size(); ++i) {
        const QString where = QStringLiteral("вопрос %1: ").arg(i + 1);
        if (!questions[i].isObject()) {
            fields.Fail("questions", QStringLiteral("список объектов"));
            break;
        }
        // Each question has its own reader writing to the same error, with its number prefixed.
        Fields question(questions[i].toObject(), where, error);
        QuestionEntry entry;
        entry.N = question.Integer("n");
        entry.Stage = question.Integer("stage");
        entry.File = question.Text("file");
        entry.Record = question.Integer("record");
        entry.Source = question.LaterText("source");
        entry.Key = question.Text("key");
        entry.Question = question.Text("question");
        entry.Answers = question.Texts("answers");
        // Right, Chosen and Hidden are checked against the answer count, so the answers are read
        // first. If the answers failed, the count is 0 and every index fails.
        entry.Right = question.Index("right", entry.Answers.size());
        entry.Chosen = question.Index("chosen", entry.Answers.size(), true);
        entry.Hidden = question.Indices("hidden", entry.Answers.size());
        entry.Hint = question.Flag("hint");
        entry.Notes = question.Flag("notes");
        entry.Seconds = question.Number("seconds");
        // The failing question has already written its message to error.
        if (!question.Ok())
            return std::nullopt;
        record.Questions << entry;
    }
    if (!fields.Ok())
        return std::nullopt;
    return record;
}

} // namespace bravikon::journal
