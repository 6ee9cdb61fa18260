// SPDX-License-Identifier: GPL-3.0-or-later
// The game writes records with the journal library and the teacher's program reads them with its
// own reader: both must agree on every field the figures use.

#include "journal/GameRecord.h"
#include "journalview/Record.h"

#include <QTest>

using namespace bravikon;

class TestJournalContract : public QObject {
    Q_OBJECT

private slots:
    void gameRecordsReadBack_data();
    void gameRecordsReadBack();
};

namespace {

// Builds a finished game with questions numbered 1..questions, five per stage. The first `right`
// questions are answered right; the last is answered wrong only when the ending is Wrong, and any
// other question has Chosen -1. For example, 7 questions with 6 right and Wrong gives questions
// 1–6 right and question 7 chosen as (Right+1)%4.
journal::GameRecord Played(journal::GameEnding ending, int questions, int right) {
    journal::GameRecord record = journal::NewGameRecord();
    record.Pupil = QStringLiteral("Иванова Анна");
    record.Class = QStringLiteral("8кл");
    record.Network = true;
    record.Source = QStringLiteral("\\\\учитель\\вопросы\\8кл");
    record.Ended = record.Started.addSecs(95);
    record.Ending = ending;
    record.Right = right;
    for (int n = 1; n <= questions; ++n) {
        journal::QuestionEntry entry;
        entry.N = n;
        // n = 1..5 gives stage 1, n = 6..10 gives stage 2.
        entry.Stage = (n - 1) / 5 + 1;
        entry.File = QStringLiteral("вопросы%1.txt").arg(entry.Stage);
        entry.Record = n + 2;
        entry.Question = QStringLiteral("Чему равна сила тока %1?").arg(n);
        entry.Answers = {QStringLiteral("1 А"), QStringLiteral("2 А"), QStringLiteral("3 А"),
                         QStringLiteral("4 А")};
        // The right answer cycles through 1, 2, 3, 0, so every answer position is tried.
        entry.Right = n % 4;
        entry.Key = journal::QuestionKey(entry.Question, entry.Answers[entry.Right]);
        entry.Chosen =
            n <= right
                ? entry.Right
                : (n == questions && ending == journal::GameEnding::Wrong ? (entry.Right + 1) % 4 : -1);
        // A 50:50 on question 2 hides two answers next to the right one, never the right one
        // itself.
        if (n == 2)
            entry.Hidden = {(entry.Right + 1) % 4, (entry.Right + 2) % 4};
        // A hint on question 3 and notes on question 4, which also gets a source path other than
        // the record's.
        entry.Hint = n == 3;
        entry.Notes = n == 4;
        if (n == 4)
            entry.Source = QStringLiteral("/home/ученик/Бравикон/8кл");
        // The times are fractional, such as 2.5 s and 7.5 s, so that a reader rounding to whole
        // seconds would fail.
        entry.Seconds = 2.5 * n;
        record.Questions << entry;
    }
    return record;
}

} // namespace

// One row per ending; only the unfinished game has a cause, and it has an empty grade.
void TestJournalContract::gameRecordsReadBack_data() {
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("cause");

    QTest::newRow("wrong answer") << int(journal::GameEnding::Wrong) << 7 << 6 << "3-"
                                  << "";
    QTest::newRow("stopped") << int(journal::GameEnding::Stopped) << 5 << 4 << "2"
                             << "";
    QTest::newRow("won") << int(journal::GameEnding::Won) << 15 << 15 << "5+"
                         << "";
    QTest::newRow("left at the door") << int(journal::GameEnding::Unfinished) << 3 << 2 << ""
                                      << "door";
}

void TestJournalContract::gameRecordsReadBack() {
    QFETCH(int, ending);
    QFETCH(int, questions);
    QFETCH(int, right);
    QFETCH(QString, grade);
    QFETCH(QString, cause);

    journal::GameRecord written = Played(journal::GameEnding(ending), questions, right);
    written.Grade = grade;
    written.Cause = cause;
    // Written by the game's library and read by the viewer's own reader; when reading fails, Error
    // holds the reason.
    const journalview::ReadResult read = journalview::ReadRecord(journal::ToJson(written));
    QVERIFY2(read.Record, qPrintable(read.Error));
    const journalview::GameRecord& game = *read.Record;

    QCOMPARE(game.Id, written.Id);
    QCOMPARE(game.Pupil, written.Pupil);
    QCOMPARE(game.Class, written.Class);
    QCOMPARE(game.Source, written.Source);
    // Network = true must read back as the "network" variant.
    QCOMPARE(game.Variant, QStringLiteral("network"));
    QCOMPARE(game.Started, written.Started);
    QCOMPARE(game.Ended, written.Ended);
    // Endings are compared by name, since each side has its own enumeration.
    QCOMPARE(journalview::EndingName(game.Ending), journal::EndingName(written.Ending));
    QCOMPARE(journalview::GradeText(game.Grade), grade);
    QCOMPARE(game.Right, right);
    QCOMPARE(int(game.Questions.size()), questions);
    for (int i = 0; i < questions; ++i) {
        const journal::QuestionEntry& entry = written.Questions[i];
        const journalview::ShownQuestion& shown = game.Questions[std::size_t(i)];
        QCOMPARE(shown.N, entry.N);
        QCOMPARE(shown.Stage, entry.Stage);
        QCOMPARE(shown.File, entry.File);
        QCOMPARE(shown.RecordNumber, entry.Record);
        QCOMPARE(shown.Key, entry.Key);
        // The viewer's key must equal the library's for the same question and right answer, so
        // questions from both sides line up.
        QCOMPARE(shown.Key, journalview::QuestionKey(entry.Question, entry.Answers[entry.Right]));
        QCOMPARE(shown.Question, entry.Question);
        for (int a = 0; a < 4; ++a)
            QCOMPARE(shown.Answers[std::size_t(a)], entry.Answers[a]);
        QCOMPARE(shown.Right, entry.Right);
        QCOMPARE(shown.Chosen, entry.Chosen);
        // The viewer keeps hidden answers as a bit mask. For question 2, Right is 2 and answers 3
        // and 0 are hidden, so (1<<3) | (1<<0) = 9.
        std::uint8_t hidden = 0;
        for (int h : entry.Hidden)
            hidden |= std::uint8_t(1u << h);
        QCOMPARE(shown.Hidden, hidden);
        QCOMPARE(shown.Hint, entry.Hint);
        QCOMPARE(shown.Notes, entry.Notes);
        QCOMPARE(shown.Seconds, entry.Seconds);
    }
}

QTEST_GUILESS_MAIN(TestJournalContract)
#include "TestJournalContract.moc"
