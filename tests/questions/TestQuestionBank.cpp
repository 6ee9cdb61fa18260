// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionBank.h"
#include "support/FakeFiles.h"
#include "support/QuestionFixtures.h"
#include "support/Seams.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// The records as the file holds them, from the file-order lists and the unshuffled answers.
Records FileOrder(const QuestionBank& bank) {
    Records records;
    // Slot 0 of every list is an empty placeholder, so records start at index 1.
    for (std::size_t k = 1; k < bank.FileQuestions.size(); ++k) {
        const AnswerRow& answers = bank.Answers[k];
        records.append({bank.FileQuestions[k], answers[1], answers[2], answers[3], answers[4],
                        bank.FileQuestionPictures[k], bank.FileTextbookHints[k], bank.FileNotesPictures[k]});
    }
    return records;
}

// The records in the shuffled order, with the right answer moved back to the front.
Records Shown(const QuestionBank& bank) {
    // Rebuilds each shown question in record layout: question, right answer, the three others,
    // picture, hint and notes picture.
    Records records;
    for (int i = 1; i <= bank.Size(); ++i) {
        const AnswerRow& answers = bank.Answers[i];
        Record record = {bank.Questions[i], answers[bank.CorrectAnswers[i]]};
        // The other three are taken in slot order, so they come out in their shuffled order; the
        // clock test sorts them before comparing.
        for (int slot = 1; slot <= 4; ++slot) {
            if (slot != bank.CorrectAnswers[i])
                record << answers[slot];
        }
        record << bank.QuestionPictures[i] << bank.TextbookHints[i] << bank.NotesPictures[i];
        records << record;
    }
    return records;
}

// Only slots 1 to 4 hold answers; 0 and 5 stay empty, as the reader test checks.
AnswerRow Row(const Text& first, const Text& second, const Text& third, const Text& fourth) {
    AnswerRow row;
    row[1] = first;
    row[2] = second;
    row[3] = third;
    row[4] = fourth;
    return row;
}

// A bank already holding the given number of records, for tests that check what a later load keeps
// or replaces.
QuestionBank Filled(int records) {
    FakeFiles files(false);
    Records content;
    for (int i = 0; i < records; ++i)
        content << MakeRecord("old" + QByteArray::number(i));
    files.Add("old.txt", Join(content));
    QuestionBank bank;
    std::vector<int> permutation;
    ScriptedRandom random;
    // An unscripted generator leaves every order as it is in the file.
    LoadQuestions(bank, permutation, "old.txt", files, random);
    return bank;
}

} // namespace

class TestQuestionBank : public QObject {
    Q_OBJECT

private slots:
    void reader_data();
    void reader();
    void emptyFileChangesNothing();
    void missingFileChangesNothing();
    void newLoadReplacesTheBank();
    void textsShareTheFileBytes();
    void readErrors_data();
    void readErrors();
    void makePermutation_data();
    void makePermutation();
    void shuffleUnderScriptedDraws();
    void correctAnswerFollowsTheSlotNotTheText();
    void singleRecordIsShuffledToo();
    void clockShuffleKeepsRecordsTogether();
    void release();
    void windows1251();
};

void TestQuestionBank::reader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("records");
    for (const LoaderCase& c : LoaderCases())
        QTest::newRow(c.name) << c.bytes << c.records;
}

// Through the real disk, so the platform's reader is the one under test.
void TestQuestionBank::reader() {
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);

    QTemporaryDir dir;
    QFile file(dir.filePath("q.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QuestionBank bank;
    std::vector<int> permutation;
    ScriptedRandom random; // no script: every order stays as the file has it
    LocalFileSystem disk;
    // QTemporaryDir gives forward slashes, and the loader is handed backslashes, the form the
    // game's paths use.
    LoadQuestions(bank, permutation, QString(file.fileName()).replace('/', '\\'), disk, random);

    QCOMPARE(FileOrder(bank), records);
    // QuestionCount counts slot 0 too: three records give 4, and an empty file gives 1.
    QCOMPARE(bank.QuestionCount, int(records.size()) + 1);
    // Every load that reads a file seeds twice; the tests below show no seeding when the file is
    // missing or a read fails.
    QCOMPARE(random.Seeds, 2);
    // An empty file leaves Questions without even slot 0.
    if (records.isEmpty()) {
        QVERIFY(bank.Questions.empty());
        return;
    }
    const std::size_t size = std::size_t(records.size()) + 1;
    // All eleven lists, file order and shown order alike, hold one entry per record plus slot 0.
    for (std::size_t listSize :
         {bank.FileQuestions.size(), bank.FileQuestionPictures.size(), bank.FileTextbookHints.size(),
          bank.FileNotesPictures.size(), bank.OrderedAnswers.size(), bank.Questions.size(),
          bank.Answers.size(), bank.CorrectAnswers.size(), bank.QuestionPictures.size(),
          bank.TextbookHints.size(), bank.NotesPictures.size()})
        QCOMPARE(listSize, size);
    QCOMPARE(Shown(bank), records);
    QVERIFY(bank.Questions[0].isEmpty());
    QCOMPARE(bank.CorrectAnswers[0], 0);
    for (const AnswerRow& row : bank.Answers)
        QVERIFY(row[0].isEmpty() && row[5].isEmpty());
}

void TestQuestionBank::emptyFileChangesNothing() {
    QuestionBank bank = Filled(3);
    const QuestionBank before = bank;
    FakeFiles files(false);
    files.Add("empty.txt", "");
    // A leading Ctrl-Z ends the text, so this file loads like an empty one even though a line
    // follows it.
    files.Add("ctrlz.txt", "\x1A\r\nq\r\n");
    for (const char* path : {"empty.txt", "ctrlz.txt"}) {
        // Preset so that the reset to {0} is visible, while the bank's lists stay as they were.
        std::vector<int> permutation = {0, 2, 1};
        ScriptedRandom random;
        LoadQuestions(bank, permutation, path, files, random);
        QCOMPARE(bank.FileQuestions, before.FileQuestions);
        QCOMPARE(bank.Questions, before.Questions);
        QCOMPARE(bank.Answers, before.Answers);
        QCOMPARE(bank.CorrectAnswers, before.CorrectAnswers);
        // The count drops to 1 while the lists still hold the old questions.
        QCOMPARE(bank.QuestionCount, 1);
        QCOMPARE(permutation, std::vector<int>{0});
        QCOMPARE(random.Seeds, 2);
        QVERIFY(random.Bounds.empty());
    }
}

void TestQuestionBank::missingFileChangesNothing() {
    QuestionBank bank = Filled(2);
    const QuestionBank before = bank;
    FakeFiles files(false);
    std::vector<int> permutation = {0, 2, 1};
    ScriptedRandom random;
    // A missing file is not even opened: nothing is seeded, drawn or changed, the permutation
    // included.
    LoadQuestions(bank, permutation, "nowhere.txt", files, random);
    QCOMPARE(bank.Questions, before.Questions);
    QCOMPARE(bank.FileQuestions, before.FileQuestions);
    QCOMPARE(permutation, (std::vector<int>{0, 2, 1}));
    QCOMPARE(random.Seeds, 0);
    QVERIFY(random.Bounds.empty());
    QVERIFY(files.Opened.isEmpty());
}

void TestQuestionBank::newLoadReplacesTheBank() {
    QuestionBank bank = Filled(5);
    FakeFiles files(false);
    files.Add("new.txt", Join({MakeRecord("n")}));
    std::vector<int> permutation;
    ScriptedRandom random;
    LoadQuestions(bank, permutation, "new.txt", files, random);
    QCOMPARE(bank.Size(), 1);
    // Two entries, slot 0 and the new record: the five old records are gone.
    QCOMPARE(bank.FileQuestions.size(), std::size_t(2));
    QCOMPARE(Shown(bank), Records{MakeRecord("n")});
}

// Lines are slices of the blocks read, shuffled lists share them, and every text still ends in a
// NUL for code that hands constData() to C.
void TestQuestionBank::textsShareTheFileBytes() {
    FakeFiles files(false);
    files.Add("q.txt", Join({MakeRecord("a"), MakeRecord("b")}));
    QuestionBank bank;
    std::vector<int> permutation;
    // Two questions with a first draw of 0: m = 2 swaps positions 2 and 1, so "b?" is shown first.
    ScriptedRandom random({0});
    LoadQuestions(bank, permutation, "q.txt", files, random);
    QCOMPARE(bank.Questions[1], "b?");
    // Same address: the shown list points into the file-order bytes instead of copying them.
    QCOMPARE(bank.Questions[1].constData(), bank.FileQuestions[2].constData());
    QCOMPARE(bank.Answers[1][1].constData(), bank.OrderedAnswers[1][1].constData());
    for (const auto& list : {bank.FileQuestions, bank.Questions, bank.FileQuestionPictures,
                             bank.TextbookHints, bank.FileNotesPictures})
        for (const Text& text : list)
            QCOMPARE(text.constData()[text.size()], '\0');
    for (const AnswerRow& row : bank.Answers)
        for (const Text& text : row)
            QCOMPARE(text.constData()[text.size()], '\0');
}

void TestQuestionBank::readErrors_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<qint64>("afterBytes");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<Records>("kept");

    const Record a = MakeRecord("a"), b = MakeRecord("b");
    // The size of one joined record, so a failure at that offset falls exactly between records a
    // and b.
    const qint64 recordBytes = Join({a}).size();
    const int open = int(FileOperation::Open), read = int(FileOperation::Read),
              close = int(FileOperation::Close);
    QTest::newRow("open fails") << open << qint64(0) << 0 << Records{};
    QTest::newRow("first read fails") << read << qint64(0) << 0 << Records{};
    QTest::newRow("read fails after a record") << read << recordBytes << 0 << Records{a};
    // "b?\r\nb+\r\nb-" arrived: two whole lines of b; the third was cut and is not kept.
    QTest::newRow("read fails inside a record")
        << read << recordBytes + 10 << 0 << Records{a, {"b?", "b+", {}, {}, {}, {}, {}, {}}};
    // The same cut with small reads, so lines arrive split across them.
    QTest::newRow("read fails inside a record, small reads")
        << read << recordBytes + 10 << 3 << Records{a, {"b?", "b+", {}, {}, {}, {}, {}, {}}};
    // A failing close comes after everything was read: both records are kept, yet the error is
    // still raised.
    QTest::newRow("close fails") << close << qint64(0) << 0 << Records{a, b};
}

void TestQuestionBank::readErrors() {
    QFETCH(int, operation);
    QFETCH(qint64, afterBytes);
    QFETCH(int, chunk);
    QFETCH(Records, kept);

    FakeFiles files(false);
    files.ChunkSize = chunk;
    const QString path = QStringLiteral("\\\\teacher\\сеть\\Бравикон\\7кл\\вопросы1.txt");
    files.Add(path, Join({MakeRecord("a"), MakeRecord("b")}));
    const QString reason = QStringLiteral("Input/output error (код 5)");
    // The fault is tied to this path: which operation fails, after how many bytes, and with what
    // reason text.
    files.Failures[path] = {FileOperation(operation), afterBytes, reason};

    QuestionBank bank;
    std::vector<int> permutation;
    ScriptedRandom random;
    try {
        LoadQuestions(bank, permutation, path, files, random);
        QFAIL("no error raised");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains(reason) && error.Message.contains(path), qPrintable(error.Message));
    }
    QCOMPARE(FileOrder(bank), kept);
    // After any failure nothing is seeded or shuffled: the permutation stays empty and no shown
    // question is filled.
    QCOMPARE(random.Seeds, 0);
    QVERIFY(permutation.empty());
    for (const Text& question : bank.Questions)
        QVERIFY(question.isEmpty());
}

void TestQuestionBank::makePermutation_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QList<int>>("expected");
    // Each draw d, made with bound m from n down to 1, swaps position d + 1 with position m; entry
    // 0 stays 0.
    QTest::newRow("n = 0 draws nothing") << 0 << QList<int>{} << QList<int>{0};
    QTest::newRow("n = 1 still draws once") << 1 << QList<int>{0} << QList<int>{0, 1};
    QTest::newRow("top draws leave the order") << 4 << QList<int>{3, 2, 1, 0} << QList<int>{0, 1, 2, 3, 4};
    // m = 4 swaps 4 and 1, m = 3 swaps 3 and 1, m = 2 swaps 2 and 1.
    QTest::newRow("bottom draws rotate") << 4 << QList<int>{0, 0, 0, 0} << QList<int>{0, 2, 3, 4, 1};
    // Draws 1, 3, 0, 1, 0 on (1,2,3,4,5): m = 5 swaps 2 and 5 giving (1,5,3,4,2), m = 4 keeps it,
    // m = 3 swaps 1 and 3 giving (3,5,1,4,2), and the rest keep it.
    QTest::newRow("mixed") << 5 << QList<int>{1, 3, 0, 1, 0} << QList<int>{0, 3, 5, 1, 4, 2};
}

void TestQuestionBank::makePermutation() {
    QFETCH(int, n);
    QFETCH(QList<int>, draws);
    QFETCH(QList<int>, expected);

    ScriptedRandom random(std::deque<int>(draws.begin(), draws.end()));
    // The preset is longer than needed and full of 9s, so the result must be resized to n + 1 and
    // refilled.
    std::vector<int> permutation = {0, 9, 9, 9, 9, 9, 9, 9, 9};
    MakePermutation(permutation, n, random);
    QCOMPARE(QList<int>(permutation.begin(), permutation.end()), expected);
    std::vector<int> bounds;
    // One draw per m from n down to 1, m = 1 included, and no seeding.
    for (int m = n; m >= 1; --m)
        bounds.push_back(m);
    QCOMPARE(random.Bounds, bounds);
    QCOMPARE(random.Seeds, 0);
}

void TestQuestionBank::shuffleUnderScriptedDraws() {
    const Record a = MakeRecord("a"), b = MakeRecord("b"), c = MakeRecord("c");
    FakeFiles files(false);
    files.Add("q.txt", Join({a, b, c}));
    // Questions: m = 3 draws 0 and swaps 3 with 1, the rest stay: (3,2,1).
    // Answers of question 1: all bottom draws, order (2,3,4,1): the right answer lands in slot 4.
    // Question 2: top draws, identity. Question 3: m = 4 -> 2: (1,4,3,2), then top draws.
    ScriptedRandom random({0, 1, 0, /*q1*/ 0, 0, 0, 0, /*q2*/ 3, 2, 1, 0, /*q3*/ 1, 2, 1, 0});
    QuestionBank bank;
    std::vector<int> permutation;
    LoadQuestions(bank, permutation, "q.txt", files, random);

    QCOMPARE(random.Seeds, 2);
    // Three question draws with bounds 3, 2 and 1, then four per question, taken in shown order.
    QCOMPARE(random.Bounds, (std::vector<int>{3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1}));
    QCOMPARE(bank.Questions, (std::vector<Text>{{}, "c?", "b?", "a?"}));
    // RecordNumbers maps each shown position to its 1-based record in the file.
    QCOMPARE(bank.RecordNumbers, (std::vector<int>{0, 3, 2, 1}));
    QCOMPARE(bank.NotesPictures[1], "cn.bmp");
    QCOMPARE(bank.TextbookHints[3], "a hint");
    QCOMPARE(bank.CorrectAnswers, (std::vector<int>{0, 4, 1, 1}));
    QCOMPARE(bank.Answers[1], Row("c-1", "c-2", "c-3", "c+"));
    // OrderedAnswers follows the shown question order but keeps the file's answer order, right
    // answer first.
    QCOMPARE(bank.OrderedAnswers[1], Row("c+", "c-1", "c-2", "c-3"));
    // Record a took draws 1, 2, 1, 0: m = 4 swaps 2 and 4 giving (1,4,3,2), the rest keep it, so
    // the right answer stays in slot 1.
    QCOMPARE(bank.Answers[3], Row("a+", "a-3", "a-2", "a-1"));
    // The shared list ends with the answer order of the last question.
    QCOMPARE(permutation, (std::vector<int>{0, 1, 4, 3, 2}));
}

void TestQuestionBank::correctAnswerFollowsTheSlotNotTheText() {
    FakeFiles files(false);
    // All four answers are identical, so only the slot the first answer line lands in can mark the
    // right one.
    files.Add("q.txt", Join({{"q", "same", "same", "same", "same", {}, {}, {}}}));
    // Answer order (2,3,4,1): line 2 lands in slot 4.
    ScriptedRandom random({0, 0, 0, 0, 0});
    QuestionBank bank;
    std::vector<int> permutation;
    LoadQuestions(bank, permutation, "q.txt", files, random);
    QCOMPARE(bank.CorrectAnswers[1], 4);
}

void TestQuestionBank::singleRecordIsShuffledToo() {
    FakeFiles files(false);
    files.Add("q.txt", Join({MakeRecord("a")}));
    ScriptedRandom random({0, 1, 0, 0, 0});
    QuestionBank bank;
    std::vector<int> permutation;
    LoadQuestions(bank, permutation, "q.txt", files, random);
    // A single question still costs one draw with bound 1 before its answers are shuffled.
    QCOMPARE(random.Bounds, (std::vector<int>{1, 4, 3, 2, 1}));
    QCOMPARE(bank.Questions[1], "a?");
    // m = 4 -> 2: (1,4,3,2); m = 3 -> 1: (3,4,1,2); m = 2 -> 1: (4,3,1,2).
    QCOMPARE(bank.Answers[1], Row("a-3", "a-2", "a+", "a-1"));
    QCOMPARE(bank.CorrectAnswers[1], 3);
}

// With the real generator: whatever the orders, each record stays whole and every question has
// exactly one right slot.
void TestQuestionBank::clockShuffleKeepsRecordsTogether() {
    Records records;
    for (int i = 0; i < 40; ++i)
        records << MakeRecord("r" + QByteArray::number(i));
    FakeFiles files(false);
    files.Add("q.txt", Join(records));
    ClockRandom random;
    QSet<int> slotsSeen;
    // Twenty loads of forty questions give 800 right slots, enough to expect every one of the four
    // slots to appear.
    for (int round = 0; round < 20; ++round) {
        QuestionBank bank;
        std::vector<int> permutation;
        LoadQuestions(bank, permutation, "q.txt", files, random);
        Records shown = Shown(bank);
        for (Record& record : shown)
            std::sort(record.begin() + 2, record.begin() + 5); // the wrong answers in any order
        for (int i = 1; i <= bank.Size(); ++i) {
            // RecordNumbers is 1-based, hence the - 1 into the fixture list.
            QCOMPARE(bank.Questions[i], records.at(bank.RecordNumbers[i] - 1).at(0));
            QVERIFY(bank.CorrectAnswers[i] >= 1 && bank.CorrectAnswers[i] <= 4);
            slotsSeen << bank.CorrectAnswers[i];
        }
        // Sorting by question text, which is unique per record, compares the sets of records
        // regardless of question order.
        Records sorted = shown;
        std::sort(sorted.begin(), sorted.end(), [](const Record& x, const Record& y) { return x[0] < y[0]; });
        Records expected = records;
        std::sort(expected.begin(), expected.end(),
                  [](const Record& x, const Record& y) { return x[0] < y[0]; });
        QCOMPARE(sorted, expected);
    }
    QCOMPARE(slotsSeen.size(), 4);
}

void TestQuestionBank::release() {
    QuestionBank bank = Filled(3);
    // Release leaves Size at 0 and the file-order, answer and shown lists empty.
    bank.Release();
    QCOMPARE(bank.Size(), 0);
    QVERIFY(bank.FileQuestions.empty() && bank.Answers.empty() && bank.OrderedAnswers.empty() &&
            bank.CorrectAnswers.empty() && bank.NotesPictures.empty());
}

void TestQuestionBank::windows1251() {
    const QByteArray bytes("\xC2\xEE\xEF\xF0\xEE\xF1 \xB9 1");
    // Converts both ways, and an empty array gives a null string.
    QCOMPARE(FromCp1251(bytes), QStringLiteral("Вопрос № 1"));
    QCOMPARE(ToCp1251(QStringLiteral("Вопрос № 1")), bytes);
    QCOMPARE(FromCp1251(QByteArray()), QString());
}

QTEST_GUILESS_MAIN(TestQuestionBank)
#include "TestQuestionBank.moc"
