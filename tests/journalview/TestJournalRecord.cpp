// SPDX-License-Identifier: GPL-3.0-or-later
// The record reader: a record the game writes reads back whole; one that contradicts itself is
// refused with the reason, never half read.

#include "journalview/JournalFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace bravikon;
using namespace bravikon::journalview;
using namespace bravikon::test;

namespace {

// A stopped game of three questions: right, right with 50:50 (wrong 1 and 3 hidden), then «СТОП».
GameRecord Sample() {
    // The question list is checked field by field in readsWhatTheGameWrites: the hidden pair {1,
    // 3} comes back as the mask 0b1010, the trailing numbers as Seconds (4.25 and 12), and the -1
    // of the third entry as Chosen, the «СТОП» with no answer.
    GameRecord game = MakeGame(
        QStringLiteral("8кл"), QStringLiteral("Иванов Пётр"), QStringLiteral("2026-03-02T10:00:00+03:00"),
        {{0, 0, {}, false, 4.25}, {1, 0, {1, 3}, true, 12}, {2, -1}}, GameEnding::Stopped);
    // Notes is set on the built record rather than through the question list, and
    // readsWhatTheGameWrites expects it to read back true on the second question only.
    game.Questions[1].Notes = true;
    return game;
}

// The generated bytes are parsed back into an object so that each refusal row can change one field
// of an otherwise valid record.
QJsonObject SampleObject() {
    return QJsonDocument::fromJson(journalgen::RecordJson(Sample())).object();
}

// The record arrives by value, so each row gets its own changed copy and the shared sample stays
// valid. An undefined value removes the field instead of setting it.
QJsonObject WithQuestion(QJsonObject record, int index, const QString& field, const QJsonValue& value) {
    QJsonArray questions = record.value(QStringLiteral("questions")).toArray();
    QJsonObject question = questions.at(index).toObject();
    if (value.isUndefined())
        question.remove(field);
    else
        question.insert(field, value);
    // QJsonArray and QJsonObject are values: the changed question must be written back into the
    // array, and the array back into the record, or the returned record would be unchanged.
    questions.replace(index, question);
    record.insert(QStringLiteral("questions"), questions);
    return record;
}

// This is the top-level counterpart of WithQuestion, with the same rule that an undefined value
// removes the field, as the "no class" row uses.
QJsonObject With(QJsonObject record, const QString& field, const QJsonValue& value) {
    if (value.isUndefined())
        record.remove(field);
    else
        record.insert(field, value);
    return record;
}

// toJson writes indented text, so every refusal row also shows that the reader accepts whitespace
// and line breaks.
QByteArray Bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

} // namespace

class TestJournalRecord : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheGameWrites();
    // Each row gives the bytes to read and a fragment that the refusal's message must contain.
    // Every row breaks one field of the valid sample, so the message must come from that field
    // alone.
    void refusesWhatContradictsItself_data();
    void refusesWhatContradictsItself();
    void questionKey();
    void packedGameReadsBack();
};

void TestJournalRecord::readsWhatTheGameWrites() {
    const GameRecord written = Sample();
    const ReadResult read = ReadRecord(journalgen::RecordJson(written));
    // On failure the reader's own message is printed, so a refused sample shows why.
    QVERIFY2(read.Record, qPrintable(read.Error));
    const GameRecord& record = *read.Record;
    QCOMPARE(record.Id, written.Id);
    QCOMPARE(record.Started, written.Started);
    // +03:00 is 3 × 3600 = 10800 seconds. The offset must survive reading, not just the instant,
    // so the time is not moved to UTC.
    QCOMPARE(record.Started.offsetFromUtc(), 3 * 3600);
    QCOMPARE(record.Pupil, QStringLiteral("Иванов Пётр"));
    QCOMPARE(record.Class, QStringLiteral("8кл"));
    // The C++ escapes make this a path that starts with two backslashes, the form RecordJson
    // writes for a game of 8кл.
    QCOMPARE(record.Source, QStringLiteral("\\\\teacher\\сеть\\Бравикон\\8кл"));
    QCOMPARE(record.Ending, GameEnding::Stopped);
    QCOMPARE(record.Grade, 2); // «1» for two right answers
    // Only answers that were chosen and right count: two of the three, because the third question
    // was stopped with no choice.
    QCOMPARE(record.Right, 2);
    QCOMPARE(int(record.Questions.size()), 3);
    const ShownQuestion& second = record.Questions[1];
    QCOMPARE(second.N, 2);
    QCOMPARE(second.File, QStringLiteral("вопросы1.txt"));
    QCOMPARE(second.RecordNumber, 2);
    // Hidden keeps one bit per answer position, so hiding wrong answers 1 and 3 sets bits 1 and 3:
    // 2 + 8 = 10.
    QCOMPARE(second.Hidden, std::uint8_t(0b1010));
    QVERIFY(second.Hint);
    QVERIFY(second.Notes);
    QCOMPARE(second.Seconds, 12.0);
    QCOMPARE(record.Questions[0].Seconds, 4.25);
    QCOMPARE(record.Questions[2].Chosen, -1);
    // Unknown fields are for later versions: they do not stop the reader.
    QVERIFY(ReadRecord(Bytes(With(SampleObject(), QStringLiteral("lesson"), 3))).Record);
}

void TestJournalRecord::refusesWhatContradictsItself_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("why");

    const QJsonObject sample = SampleObject();
    QTest::newRow("not JSON") << QByteArray("Это не запись.") << "не JSON";
    // Cutting the record at 300 bytes leaves broken JSON, which must be refused like text that was
    // never JSON rather than read in part.
    QTest::newRow("cut off") << journalgen::RecordJson(Sample()).left(300) << "не JSON";
    QTest::newRow("another format") << Bytes(With(sample, QStringLiteral("format"), QStringLiteral("other")))
                                    << "не запись журнала";
    QTest::newRow("no class") << Bytes(With(sample, QStringLiteral("class"), QJsonValue::Undefined))
                              << "нет поля «class»";
    QTest::newRow("no date") << Bytes(With(sample, QStringLiteral("started"), QStringLiteral("вчера")))
                             << "не дата и время";
    QTest::newRow("unknown ending") << Bytes(With(sample, QStringLiteral("ending"), QStringLiteral("lost")))
                                    << "неизвестное окончание";
    // The grade must be one of the ladder's marks; "6" is not on it.
    QTest::newRow("grade off the ladder")
        << Bytes(With(sample, QStringLiteral("grade"), QStringLiteral("6"))) << "не из лестницы";
    // The stored count must agree with the answers: the sample has two right, so 3 is refused, and
    // the message gives both numbers.
    QTest::newRow("right answers miscounted")
        << Bytes(With(sample, QStringLiteral("right"), 3)) << "верных ответов записано 3, а в вопросах 2";
    // A won game needs all fifteen right; the message names the two the sample has.
    QTest::newRow("won without 15") << Bytes(With(sample, QStringLiteral("ending"), QStringLiteral("won")))
                                    << "выиграна с 2";
    // The sample's answers are two right and one stop, so an ending of "wrong" points to an answer
    // that is not there.
    QTest::newRow("wrong without a wrong answer")
        << Bytes(With(sample, QStringLiteral("ending"), QStringLiteral("wrong")))
        << "неверным ответом, которого нет";
    QTest::newRow("three answers") << Bytes(WithQuestion(sample, 0, QStringLiteral("answers"),
                                                         QJsonArray{QStringLiteral("a"), QStringLiteral("b"),
                                                                    QStringLiteral("c")}))
                                   << "вопрос 1: в поле «answers» не четыре ответа";
    // Chosen must fall within the four answers (or be -1), so 4 is refused with the same message
    // as a value that is not an integer.
    QTest::newRow("chosen out of range")
        << Bytes(WithQuestion(sample, 0, QStringLiteral("chosen"), 4)) << "вопрос 1: поле «chosen» не целое";
    // The second question's 50:50 hid answers 1 and 3, so choosing 1 would pick an answer the
    // pupil could not see.
    QTest::newRow("chosen a hidden answer")
        << Bytes(WithQuestion(sample, 1, QStringLiteral("chosen"), 1)) << "выбран убранный ответ";
    // Answer 0 is the right one, since the first question's choice of 0 counts as right, so hiding
    // {0, 1} means the 50:50 took the right answer away.
    QTest::newRow("50:50 hid the right answer")
        << Bytes(WithQuestion(sample, 1, QStringLiteral("hidden"), QJsonArray{0, 1})) << "убрал верный ответ";
    // Questions must be numbered 1, 2, 3 in order, so the second one may not carry n = 3.
    QTest::newRow("numbered out of order")
        << Bytes(WithQuestion(sample, 1, QStringLiteral("n"), 3)) << "не по порядку";
    // Making the first answer wrong (2) ends the game there, yet two more questions follow it in
    // the record.
    QTest::newRow("played on after a wrong answer")
        << Bytes(WithQuestion(sample, 0, QStringLiteral("chosen"), 2)) << "игра продолжилась после вопроса 1";
    QTest::newRow("key not hex") << Bytes(
                                        WithQuestion(sample, 0, QStringLiteral("key"), QStringLiteral("xyz")))
                                 << "16 шестнадцатеричных";
    QTest::newRow("seconds negative")
        << Bytes(WithQuestion(sample, 0, QStringLiteral("seconds"), -1)) << "не число секунд";
}

// Both must hold: no record at all, never a partial one, and the reason containing the row's
// fragment.
void TestJournalRecord::refusesWhatContradictsItself() {
    QFETCH(QByteArray, json);
    QFETCH(QString, why);
    const ReadResult read = ReadRecord(json);
    QVERIFY(!read.Record);
    QVERIFY2(read.Error.contains(why), qPrintable(read.Error));
}

void TestJournalRecord::questionKey() {
    // The first 16 hex digits of SHA-1 of "Сколько будет 2+2?\n4" in UTF-8.
    QCOMPARE(QuestionKey(QStringLiteral("Сколько будет 2+2?"), QStringLiteral("4")),
             QStringLiteral("b6482ea7071b7315"));
}

void TestJournalRecord::packedGameReadsBack() {
    // What the index stores is the record, texts and all, to the millisecond.
    const GameRecord written = Sample();
    // PackGame writes the game's texts into the table, and TakeNew hands those strings to the same
    // delta as the pack, so Apply receives the texts together with the game that refers to them.
    StringTable table;
    const QByteArray packed = PackGame(written, table);
    IndexDelta delta;
    delta.Strings = table.TakeNew();
    delta.Files.push_back({QStringLiteral("8кл/a.json"), 100, written.Id, packed, {}});
    Journal journal;
    journal.Apply(delta);
    QCOMPARE(journal.GameCount(), 1);
    const Journal::Game& game = journal.Games()[0];
    QCOMPARE(game.Started(), written.Started);
    QCOMPARE(game.Started().offsetFromUtc(), written.Started.offsetFromUtc());
    // Seconds is the span from Started to Ended in milliseconds, divided by 1000.
    QCOMPARE(game.Seconds(), double(written.Started.msecsTo(written.Ended)) / 1000);
    QCOMPARE(journal.Text(game.Pupil), written.Pupil);
    QCOMPARE(game.Grade, written.Grade);
    QCOMPARE(int(game.Questions.size()), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const Journal::Shown& shown = game.Questions[i];
        const ShownQuestion& original = written.Questions[i];
        // A shown question refers to the journal's question list by index, and that entry's Text
        // gives the question's wording.
        QCOMPARE(journal.Text(journal.Questions()[std::size_t(shown.Question)].Text), original.Question);
        for (std::size_t a = 0; a < 4; ++a)
            QCOMPARE(journal.Text(shown.Answers[a]), original.Answers[a]);
        QCOMPARE(int(shown.Chosen), original.Chosen);
        QCOMPARE(shown.Hidden, original.Hidden);
        QCOMPARE(shown.Hint, original.Hint);
        QCOMPARE(shown.Notes, original.Notes);
        QCOMPARE(shown.Seconds, original.Seconds);
    }
    // A damaged pack is an unreadable file, not a crash.
    delta.Files.front().Game.chop(3);
    journal.Apply(delta);
    // GameCount falls to zero while the game keeps its slot at index 0 marked Removed, so Games()
    // must be filtered on Removed by any caller.
    QCOMPARE(journal.GameCount(), 0);
    QVERIFY(journal.Games()[0].Removed);
    QCOMPARE(int(journal.UnreadableFiles().size()), 1);
}

QTEST_MAIN(TestJournalRecord)
#include "TestJournalRecord.moc"
