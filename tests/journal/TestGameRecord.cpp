// SPDX-License-Identifier: GPL-3.0-or-later
// A game's record as a journal file: every field under its fixed name, UTF-8, read back whole.

#include "journal/GameRecord.h"
#include "journal/JournalFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::journal;

// Registering the record as a metatype is what lets roundTrip_data use it as a QTest column and
// roundTrip take it back with QFETCH.
Q_DECLARE_METATYPE(bravikon::journal::GameRecord)

namespace {

// Two questions: one answered after 50:50 and the hint, one left without an answer after the notes,
// its stage file read from another folder.
GameRecord TwoQuestions() {
    // Every value here is matched in the expected JSON of everyFieldUnderItsName, so changing one
    // means changing that text too.
    GameRecord record;
    record.Id = QStringLiteral("6f1c2d3e-4b5a-4c6d-8e7f-901a2b3c4d5e");
    record.Program = QStringLiteral("1.1.0");
    record.Started = QDateTime(QDate(2025, 3, 14), QTime(10, 5, 0), QTimeZone(3 * 3600));
    // The 999 ms are there to be dropped: the expected "ended" is 10:06:30, so the writer
    // truncates to the second rather than rounding up to 10:06:31.
    record.Ended = QDateTime(QDate(2025, 3, 14), QTime(10, 6, 30, 999), QTimeZone(3 * 3600));
    record.Computer = QStringLiteral("kab12-pc03");
    record.User = QStringLiteral("pupil7");
    record.Pupil = QStringLiteral("Иванова Мария");
    record.Class = QStringLiteral("8кл");
    // A false Network is written as "variant": "local" in the expected JSON.
    record.Network = false;
    record.Source = QStringLiteral("/var/lib/bravikon/questions/");
    record.Ending = GameEnding::Unfinished;
    record.Cause = QStringLiteral("door");
    record.Grade = QStringLiteral("1-");
    record.Right = 1;
    QuestionEntry first;
    first.N = 1;
    first.Stage = 1;
    first.File = QStringLiteral("Вопросы1.txt");
    first.Record = 7;
    first.Question = QStringLiteral("Единица силы тока?");
    first.Answers = {QStringLiteral("Вольт"), QStringLiteral("Ампер"), QStringLiteral("Ом"),
                     QStringLiteral("Ватт")};
    // The key is built from the answer at index 1, the same one Right names; questionKey checks
    // this exact value.
    first.Key = QuestionKey(first.Question, QStringLiteral("Ампер"));
    first.Right = 1;
    first.Chosen = 1;
    first.Hidden = {0, 3};
    first.Hint = true;
    first.Seconds = 12.5;
    // The second question starts as a copy, so stage, file, text, answers and key stay shared and
    // only the fields set below differ.
    QuestionEntry second = first;
    second.N = 2;
    second.Record = 2;
    second.Source = QStringLiteral("/home/pupil7/Бравикон");
    // A Chosen of -1 is written as null in the expected JSON, while -1 itself is refused by
    // readerRefuses.
    second.Chosen = -1;
    second.Hidden = {};
    second.Hint = false;
    second.Notes = true;
    second.Seconds = 0;
    record.Questions = {first, second};
    return record;
}

} // namespace

class TestGameRecord : public QObject {
    Q_OBJECT

private slots:
    void everyFieldUnderItsName();
    void roundTrip_data();
    void roundTrip();
    void timeWithItsOffset_data();
    void timeWithItsOffset();
    void questionKey();
    void readerRefuses_data();
    void readerRefuses();
    void readerTakesLaterVersions();
    void readerTakesRecordsWithoutLaterFields();
};

void TestGameRecord::everyFieldUnderItsName() {
    const QByteArray json = ToJson(TwoQuestions());
    const QByteArray expected = R"({
      "format": "bravikon-journal", "version": 1, "id": "6f1c2d3e-4b5a-4c6d-8e7f-901a2b3c4d5e", "program": "1.1.0",
      "started": "2025-03-14T10:05:00+03:00", "ended": "2025-03-14T10:06:30+03:00",
      "computer": "kab12-pc03", "user": "pupil7", "pupil": "Иванова Мария",
      "class": "8кл", "variant": "local", "source": "/var/lib/bravikon/questions/",
      "ending": "unfinished", "cause": "door", "grade": "1-", "right": 1,
      "questions": [
        {"n": 1, "stage": 1, "file": "Вопросы1.txt", "record": 7, "key": "6bf467a90b72e38e",
         "question": "Единица силы тока?", "answers": ["Вольт", "Ампер", "Ом", "Ватт"], "right": 1,
         "chosen": 1, "hidden": [0, 3], "hint": true, "notes": false, "seconds": 12.5},
        {"n": 2, "stage": 1, "file": "Вопросы1.txt", "record": 2, "source": "/home/pupil7/Бравикон",
         "key": "6bf467a90b72e38e",
         "question": "Единица силы тока?", "answers": ["Вольт", "Ампер", "Ом", "Ватт"], "right": 1,
         "chosen": null, "hidden": [], "hint": false, "notes": true, "seconds": 0}
      ]})";
    // Comparing parsed objects ignores key order and spacing, so this checks names, values and
    // types; the byte checks below cover the layout.
    QCOMPARE(QJsonDocument::fromJson(json).object(), QJsonDocument::fromJson(expected).object());

    // Plain UTF-8 (no escapes for Cyrillic), the fields in the order above, one a line.
    QVERIFY(json.startsWith("{\n  \"format\": \"bravikon-journal\",\n  \"version\": 1,\n  \"id\": "));
    QVERIFY(json.contains("\"pupil\": \"Иванова Мария\",\n"));
    QVERIFY(json.endsWith("  ]\n}\n"));
    // Each name's first occurrence must come after the previous one; a missing name gives -1,
    // which fails even on the first pass against -1.
    qsizetype last = -1;
    for (const char* name :
         {"\"format\"", "\"id\"", "\"started\"", "\"ended\"", "\"computer\"", "\"user\"", "\"pupil\"",
          "\"class\"", "\"variant\"", "\"source\"", "\"ending\"", "\"cause\"", "\"grade\"", "\"questions\"",
          "\"n\"", "\"key\"", "\"answers\"", "\"chosen\"", "\"seconds\""}) {
        const qsizetype at = json.indexOf(name);
        QVERIFY2(at > last, name);
        last = at;
    }
}

void TestGameRecord::roundTrip_data() {
    QTest::addColumn<GameRecord>("record");
    QTest::newRow("won, 15 questions, every lifeline") << test::SampleRecord();
    // With one question, SampleRecord gives a wrong ending, 0 right and answer 3 chosen at
    // question 1; with 12, question 12 falls in stage 3 and 11 are right.
    QTest::newRow("wrong at question 1") << test::SampleRecord(QStringLiteral("7кл"), 1);
    QTest::newRow("wrong at question 12") << test::SampleRecord(QStringLiteral("11кл"), 12);
    // SampleRecord with 6 questions ends as Wrong with answer 3 chosen last; both are overridden
    // to make a stop with no answer.
    GameRecord stopped = test::SampleRecord(QStringLiteral("9кл"), 6);
    stopped.Ending = GameEnding::Stopped;
    stopped.Questions.last().Chosen = -1;
    QTest::newRow("stopped at question 6") << stopped;
    GameRecord nothing = TwoQuestions();
    nothing.Questions.clear();
    nothing.Grade.clear();
    nothing.Pupil.clear();
    nothing.Right = 0;
    QTest::newRow("unfinished before any question, empty texts") << nothing;
    GameRecord odd = TwoQuestions();
    // Quote, backslash, newline, tab, a control character and a character outside the basic plane
    // must be escaped by the writer and restored by the reader.
    odd.Class = QStringLiteral("8\"кл\\ \n\t\x01 ⚛ 😀");
    odd.Questions[0].Question = QStringLiteral("\"цитата\" \\путь\\ \r\n строка\x1f");
    // An answer spelled as a backslash-u escape must come back as those six characters, not as a
    // decoded letter.
    odd.Questions[0].Answers = {QString(), QStringLiteral("}"), QStringLiteral("]"),
                                QStringLiteral("\\u0041")};
    // The offset is minus three and a half hours, so minutes and the sign must both survive.
    odd.Started = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), QTimeZone(-(3 * 3600 + 1800)));
    // A small fraction of a second must come back as the same double.
    odd.Questions[1].Seconds = 0.001;
    QTest::newRow("quotes, backslashes, control characters, a negative offset") << odd;
}

void TestGameRecord::roundTrip() {
    QFETCH(GameRecord, record);
    QString error;
    const std::optional<GameRecord> read = FromJson(ToJson(record), &error);
    QVERIFY2(read, qPrintable(error));
    // Times are kept to the second.
    record.Ended = record.Ended.addMSecs(-record.Ended.time().msec());
    // Checking the times and questions apart before the whole record gives a narrower failure
    // message.
    QCOMPARE(read->Started, record.Started);
    QCOMPARE(read->Ended, record.Ended);
    QCOMPARE(read->Questions, record.Questions);
    QVERIFY(*read == record);
}

void TestGameRecord::timeWithItsOffset_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    const QDate date(2025, 1, 20);
    // The 450 ms are always dropped in the text; every zone is taken in January, so New York is at
    // its winter offset of -05:00.
    const QTime time(8, 3, 9, 450);
    QTest::newRow("UTC") << QDateTime(date, time, QTimeZone::utc()) << "2025-01-20T08:03:09+00:00";
    QTest::newRow("Moscow") << QDateTime(date, time, QTimeZone("Europe/Moscow"))
                            << "2025-01-20T08:03:09+03:00";
    QTest::newRow("New York in winter")
        << QDateTime(date, time, QTimeZone("America/New_York")) << "2025-01-20T08:03:09-05:00";
    QTest::newRow("India") << QDateTime(date, time, QTimeZone("Asia/Kolkata")) << "2025-01-20T08:03:09+05:30";
    QTest::newRow("Newfoundland") << QDateTime(date, time, QTimeZone("America/St_Johns"))
                                  << "2025-01-20T08:03:09-03:30";
}

void TestGameRecord::timeWithItsOffset() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    // UTC is written as +00:00, not Z, and half-hour offsets as +05:30 or -03:30.
    QCOMPARE(TimeText(time), text);
    // The same moment read back, whatever zone the reader is in.
    QCOMPARE(QDateTime::fromString(text, Qt::ISODate), time.addMSecs(-450));
}

void TestGameRecord::questionKey() {
    // As another tool computes it: sha1("Единица силы тока?\nАмпер") in UTF-8, first 16 hex digits.
    QCOMPARE(QuestionKey(QStringLiteral("Единица силы тока?"), QStringLiteral("Ампер")),
             QStringLiteral("6bf467a90b72e38e"));
    // Even with both texts empty the newline is hashed, so the key is a fixed 16 digits, never
    // empty.
    QCOMPARE(QuestionKey(QString(), QString()), QStringLiteral("adc83b19e793491b"));
    // A different answer changes the key, so the key ties a question to its right answer.
    QVERIFY(QuestionKey(QStringLiteral("Единица силы тока?"), QStringLiteral("Вольт")) !=
            QStringLiteral("6bf467a90b72e38e"));
}

void TestGameRecord::readerRefuses_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("field");
    // Only the first occurrence is replaced: here the opening brace becomes a bracket, so the
    // document no longer parses.
    QTest::newRow("not JSON") << QByteArray("{") << QByteArray("[") << "JSON";
    QTest::newRow("another format") << QByteArray("\"bravikon-journal\"") << QByteArray("\"journal\"")
                                    << "format";
    QTest::newRow("version 0") << QByteArray("\"version\": 1") << QByteArray("\"version\": 0") << "version";
    QTest::newRow("no end time") << QByteArray("\"ended\"") << QByteArray("\"finished\"") << "ended";
    QTest::newRow("a time that is no time")
        << QByteArray("2025-03-14T10:06:30+03:00") << QByteArray("вчера") << "ended";
    QTest::newRow("an unknown ending") << QByteArray("\"unfinished\"") << QByteArray("\"lost\"") << "ending";
    // The following "questions" picks the record's own right count, not a question's.
    QTest::newRow("a count as text") << QByteArray("\"right\": 1,\n  \"questions\"")
                                     << QByteArray("\"right\": \"1\",\n  \"questions\"") << "right";
    // Followed by "chosen", this is the first question's right answer; index 4 is past the four
    // answers 0 to 3.
    QTest::newRow("the right answer beyond the list")
        << QByteArray("\"right\": 1,\n      \"chosen\": 1")
        << QByteArray("\"right\": 4,\n      \"chosen\": 1") << "right";
    // The first "chosen": 1 is the first question's; an unanswered question must be null, not -1.
    QTest::newRow("a chosen answer beyond the list")
        << QByteArray("\"chosen\": 1") << QByteArray("\"chosen\": -1") << "chosen";
    QTest::newRow("a hidden answer that is no number")
        << QByteArray("[0, 3]") << QByteArray("[0, \"3\"]") << "hidden";
    QTest::newRow("a lifeline as text")
        << QByteArray("\"hint\": true") << QByteArray("\"hint\": \"да\"") << "hint";
    QTest::newRow("negative seconds")
        << QByteArray("\"seconds\": 12.5") << QByteArray("\"seconds\": -1") << "seconds";
    QTest::newRow("a cause that is no text")
        << QByteArray("\"cause\": \"door\"") << QByteArray("\"cause\": 1") << "cause";
    // "n": 2 occurs only in the second question, and a fraction is refused even though JSON
    // numbers allow it.
    QTest::newRow("a fraction of a question number")
        << QByteArray("\"n\": 2") << QByteArray("\"n\": 2.5") << "n";
}

void TestGameRecord::readerRefuses() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, field);
    QByteArray json = ToJson(TwoQuestions());
    // This guard makes sure each row's text is present, so every row really changes the JSON
    // before it is read.
    QVERIFY2(json.contains(from), from.constData());
    json.replace(json.indexOf(from), from.size(), to);
    QString error;
    QVERIFY(!FromJson(json, &error));
    QVERIFY2(error.contains(field), qPrintable(error));
}

// Later versions add fields and never rename one: a reader of version 1 takes what it knows.
void TestGameRecord::readerTakesLaterVersions() {
    QByteArray json = ToJson(TwoQuestions());
    // Unknown fields are added at the record level and version 2 is accepted, while version 0 is
    // refused in readerRefuses.
    json.replace("\"version\": 1,", "\"version\": 2, \"room\": \"каб. 12\", \"scores\": [1, 2],");
    // Only the second question has 0 seconds, so the unknown field lands inside that question
    // alone.
    json.replace("\"seconds\": 0", "\"seconds\": 0, \"pauses\": 3");
    QString error;
    const std::optional<GameRecord> read = FromJson(json, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->Questions, TwoQuestions().Questions);
}

// The first records had no cause and no folder per question: they read as none.
void TestGameRecord::readerTakesRecordsWithoutLaterFields() {
    QByteArray json = ToJson(TwoQuestions());
    // Each line is removed with its comma and newline so the JSON stays valid.
    json.replace("\"cause\": \"door\",\n", "");
    // This matches only the second question's source; the record's source has another value and
    // stays, which the last check confirms.
    json.replace("\"source\": \"/home/pupil7/Бравикон\",\n", "");
    QString error;
    const std::optional<GameRecord> read = FromJson(json, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->Cause, QString());
    QCOMPARE(read->Questions[1].Source, QString());
    QCOMPARE(read->Source, TwoQuestions().Source);
}

// The tests run under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestGameRecord)
#include "TestGameRecord.moc"
