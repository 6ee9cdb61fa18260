// SPDX-License-Identifier: GPL-3.0-or-later
// Every figure of the window on small journals, against values worked out by hand.

#include "journalview/JournalFixture.h"

#include <QTest>

#include <cmath>

using namespace bravikon;
using namespace bravikon::journalview;
using namespace bravikon::test;

Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

constexpr double kTolerance = 1e-5;

bool Near(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < kTolerance;
}

const QuestionFigures* FindQuestion(const Journal& journal, const Figures& figures, const QString& className,
                                    const QString& text) {
    for (const QuestionFigures& q : figures.Questions) {
        const Journal::Question& question = journal.Questions()[std::size_t(q.Question)];
        if (journal.Text(question.Class) == className && journal.Text(question.Text) == text)
            return &q;
    }
    return nullptr;
}

const PupilFigures* FindPupil(const Journal& journal, const Figures& figures, const QString& name) {
    for (const PupilFigures& p : figures.Pupils)
        if (journal.IdentityName(p.Identity) == name)
            return &p;
    return nullptr;
}

} // namespace

class TestJournalFigures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gamesAndGrades();
    void reachedAndSurviving();
    void questions_data();
    void questions();
    void distractorsCountOnlyWhereVisible();
    void pupils_data();
    void pupils();
    void classesAndStages();
    void problemsAreListedNotCounted();
    void filters_data();
    void filters();
    void flags_data();
    void flags();
    void wilson_data();
    void wilson();
    void median_data();
    void median();

private:
    std::unique_ptr<SmallJournal> m_small;
    Journal m_journal;
    Figures m_all;
};

void TestJournalFigures::initTestCase() {
    m_small = std::make_unique<SmallJournal>();
    m_journal = ReadJournal(m_small->Folder());
    StageFiles stages(m_small->Questions());
    m_all = Compute(m_journal, Filter(), stages);
}

void TestJournalFigures::gamesAndGrades() {
    // G1, G2, G3, G4, G5, G7; newest first.
    QCOMPARE(int(m_all.Games.size()), 6);
    QStringList order;
    for (int index : m_all.Games)
        order << m_journal.Games()[std::size_t(index)].Path;
    const QStringList& p = m_small->Paths;
    QCOMPARE(order, (QStringList{p[6], p[4], p[3], p[2], p[1], p[0]}));
    // «1-»: G1, G5, G7; «2+»: G2 (six right, then «СТОП»); none: G3 (unfinished), G4 (wrong at 1).
    std::array<int, 16> grades{};
    grades[1] = 3;
    grades[6] = 1;
    grades[0] = 2;
    QCOMPARE(m_all.All.Grades, grades);
    QCOMPARE(m_all.All.Games, 6);
}

void TestJournalFigures::reachedAndSurviving() {
    // Question 1: all 6; 2: all but G4; 3: G1, G2, G5; 4 to 7: G2 alone.
    const std::array<int, 15> reached{6, 5, 3, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    QCOMPARE(m_all.All.Reached, reached);
    // Answered right / answered: at 1, 5/6 (G4 wrong); at 2, 3/4 (G3 left, G7 wrong: the game left
    // there leaves the count instead of counting as wrong); at 3, 1/3; 4 to 6, 1/1; at 7 G2 stopped,
    // so nobody answered it and nothing is known beyond.
    const double s2 = 5.0 / 6, s3 = s2 * 3 / 4, s4 = s3 / 3;
    const double expected[15] = {1,        s2,       s3,       s4,       s4,
                                 s4,       s4,       kUnknown, kUnknown, kUnknown,
                                 kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
    for (int k = 0; k < 15; ++k)
        QVERIFY2(Near(m_all.All.Surviving[std::size_t(k)], expected[k]),
                 qPrintable(
                     QStringLiteral("question %1: %2").arg(k + 1).arg(m_all.All.Surviving[std::size_t(k)])));
}

void TestJournalFigures::questions_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("right");
    QTest::addColumn<double>("facility");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("median");
    QTest::addColumn<int>("lifelines");

    // Shown in G1..G5, G4 wrong; seconds 10, 5, 12, 25, 8; G4's 50:50.
    QTest::newRow("stage 1, record 1")
        << "8кл" << 1 << 0 << 5 << 5 << 4 << 0.8 << 0.375535 << 0.963776 << 10.0 << 1;
    // G1, G2, G3, G5: G3 left it unanswered (its 50 s do not count); G5 used the textbook.
    QTest::newRow("stage 1, record 2")
        << "8кл" << 1 << 1 << 4 << 3 << 3 << 1.0 << 0.438503 << 1.0 << 16.0 << 1;
    // G1 wrong, G2 right, G5 wrong after 50:50: 30, 7, 40 s.
    QTest::newRow("stage 1, record 3")
        << "8кл" << 1 << 2 << 3 << 3 << 1 << 1.0 / 3 << 0.061492 << 0.792340 << 30.0 << 1;
    // G2 stopped there: shown, never answered.
    QTest::newRow("stage 2, record 2, stopped")
        << "8кл" << 2 << 1 << 1 << 0 << 0 << kUnknown << kUnknown << kUnknown << kUnknown << 0;
    QTest::newRow("9кл, unchecked but counted")
        << "9кл" << 1 << 1 << 1 << 1 << 0 << 0.0 << 0.0 << 0.793451 << 4.0 << 0;
}

void TestJournalFigures::questions() {
    QFETCH(QString, className);
    QFETCH(int, stage);
    QFETCH(int, record);
    const QuestionFigures* q =
        FindQuestion(m_journal, m_all, className, StageRecord(className, stage, record).Question);
    QVERIFY(q);
    QTEST(q->Shown, "shown");
    QTEST(q->Answered, "answered");
    QTEST(q->Right, "right");
    QFETCH(double, facility);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, median);
    QVERIFY2(Near(q->Facility, facility), qPrintable(QString::number(q->Facility)));
    QVERIFY2(Near(q->Low, low), qPrintable(QString::number(q->Low)));
    QVERIFY2(Near(q->High, high), qPrintable(QString::number(q->High)));
    QVERIFY2(Near(q->SecondsMedian, median), qPrintable(QString::number(q->SecondsMedian)));
    QTEST(q->Lifelines, "lifelines");
    // The current place in the class's files, for the editor; none where the files are not found.
    if (className == QStringLiteral("8кл")) {
        QCOMPARE(q->File, QStringLiteral("вопросы%1.txt").arg(stage));
        QCOMPARE(q->Record, record + 1);
    } else {
        QVERIFY(q->File.isEmpty());
    }
}

void TestJournalFigures::distractorsCountOnlyWhereVisible() {
    // Stage 1, record 3: G1 chose wrong 1 with all three on screen; G5 chose wrong 2 after 50:50 hid
    // wrong 1 and 3. Each wrong answer's share counts only the wrong answers given while it was on
    // screen: wrong 1 1 of 1, wrong 2 1 of 2, wrong 3 0 of 1.
    const QuestionRecord record = StageRecord(QStringLiteral("8кл"), 1, 2);
    const QuestionFigures* q = FindQuestion(m_journal, m_all, QStringLiteral("8кл"), record.Question);
    QVERIFY(q);
    QCOMPARE(int(q->Distractors.size()), 3);
    const QString texts[3] = {record.WrongAnswers[0], record.WrongAnswers[1], record.WrongAnswers[2]};
    const int visible[3] = {1, 2, 1}, chosen[3] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m_journal.Text(q->Distractors[std::size_t(i)].Answer), texts[i]);
        QCOMPARE(q->Distractors[std::size_t(i)].Visible, visible[i]);
        QCOMPARE(q->Distractors[std::size_t(i)].Chosen, chosen[i]);
    }
    // Stage 1, record 1: only G4 was wrong, with wrong 1 and 2 hidden: they were never seen.
    const QuestionFigures* first = FindQuestion(m_journal, m_all, QStringLiteral("8кл"),
                                                StageRecord(QStringLiteral("8кл"), 1, 0).Question);
    QVERIFY(first);
    QCOMPARE(int(first->Distractors.size()), 1);
    QCOMPARE(m_journal.Text(first->Distractors[0].Answer),
             StageRecord(QStringLiteral("8кл"), 1, 0).WrongAnswers[2]);
    QCOMPARE(first->Distractors[0].Visible, 1);
    QCOMPARE(first->Distractors[0].Chosen, 1);
}

void TestJournalFigures::pupils_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("games");
    QTest::addColumn<int>("best");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("usual");
    QTest::addColumn<int>("wrong"); // answers

    // G1 «1-» and G3 (unfinished, typed in lower case with two spaces: the same pupil); G6 set aside.
    QTest::newRow("Иванов") << "Иванов Пётр" << 2 << 1 << 1 << 1 << 1;
    // G2 «2+» then G5 «1-»: the last is G5's; the usual is the lower middle of «1-», «2+».
    QTest::newRow("Петрова") << "Петрова Анна" << 2 << 6 << 1 << 1 << 1;
    // No name typed: the login on its computer; wrong at question 1, no grade.
    QTest::newRow("login and computer") << "u8-03 (pc03)" << 1 << 0 << 0 << 0 << 1;
    QTest::newRow("Козлов") << "Козлов Иван" << 1 << 1 << 1 << 1 << 1;
}

void TestJournalFigures::pupils() {
    QFETCH(QString, name);
    const PupilFigures* p = FindPupil(m_journal, m_all, name);
    QVERIFY2(p, qPrintable(name));
    QTEST(p->Games, "games");
    QTEST(p->Best, "best");
    QTEST(p->Last, "last");
    QTEST(p->Usual, "usual");
    int wrong = 0;
    for (const auto& [question, times] : p->Wrong)
        wrong += times;
    QTEST(wrong, "wrong");
    QCOMPARE(int(m_all.Pupils.size()), 4);
}

void TestJournalFigures::classesAndStages() {
    QCOMPARE(int(m_all.Classes.size()), 2);
    const ClassFigures& eighth = m_all.Classes[0];
    QCOMPARE(eighth.Class, QStringLiteral("8кл"));
    QCOMPARE(eighth.Games, 5);
    // Stage 1 answers: G1 3 (2 right), G2 5 (5), G3 1 (1), G4 1 (0), G5 3 (2): 10 of 13.
    QCOMPARE(eighth.StageAnswered, (std::array<int, 3>{13, 1, 0}));
    QCOMPARE(eighth.StageRight, (std::array<int, 3>{10, 1, 0}));
    // 8кл alone: at 1, 4/5; at 2, 3/3 (G3 left); at 3, 1/3.
    QVERIFY(Near(eighth.Surviving[1], 0.8));
    QVERIFY(Near(eighth.Surviving[2], 0.8));
    QVERIFY(Near(eighth.Surviving[3], 0.8 / 3));
    QCOMPARE(m_all.Classes[1].Class, QStringLiteral("9кл"));
    QCOMPARE(m_all.Classes[1].Grades[1], 1);
}

void TestJournalFigures::problemsAreListedNotCounted() {
    QCOMPARE(m_all.SetAside, 2);
    QStringList seen;
    for (const journalview::Problem& problem : m_all.Problems)
        seen << ProblemKindName(problem.Kind) + QLatin1Char(' ') + problem.Path;
    QCOMPARE(seen,
             (QStringList{
                 QStringLiteral("unreadable 8кл/broken.json"),
                 QStringLiteral("duplicate ") +
                     QString(m_small->Paths[0]).replace(QLatin1String(".json"), QLatin1String("-copy.json")),
                 QStringLiteral("unknown_questions ") + m_small->Paths[5], QStringLiteral("unchecked ")}));
    QVERIFY(m_all.Problems[1].Message.contains(m_small->Paths[0]));
    QVERIFY(m_all.Problems[2].Message.contains(QStringLiteral("старая редакция")));
    QVERIFY(m_all.Problems[3].Message.contains(QStringLiteral("9кл")));
    // A file being written is no record at all, not even an unreadable one.
    QCOMPARE(m_journal.FileCount(), 9);
}

void TestJournalFigures::filters_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("pupil");
    QTest::addColumn<int>("games");
    QTest::addColumn<int>("setAside");

    QTest::newRow("8кл") << "8кл"
                         << ""
                         << ""
                         << "" << 5 << 2;
    QTest::newRow("a class nobody played") << "11кл"
                                           << ""
                                           << ""
                                           << "" << 0 << 0;
    // G7 started at 01:30 on 05.03 by the pupil's clock, 04.03 in UTC: the pupil's day counts.
    QTest::newRow("from 05.03") << ""
                                << "2026-03-05"
                                << ""
                                << "" << 1 << 0;
    QTest::newRow("from 03.03") << ""
                                << "2026-03-03"
                                << ""
                                << "" << 4 << 1;
    QTest::newRow("up to 02.03") << ""
                                 << ""
                                 << "2026-03-02"
                                 << "" << 2 << 1;
    QTest::newRow("one day") << ""
                             << "2026-03-03"
                             << "2026-03-03"
                             << "" << 2 << 0;
    QTest::newRow("pupil, letter case aside") << ""
                                              << ""
                                              << ""
                                              << "ИВАНОВ" << 2 << 2;
    QTest::newRow("computer of a pupil without a name") << ""
                                                        << ""
                                                        << ""
                                                        << "pc03" << 1 << 0;
}

void TestJournalFigures::filters() {
    QFETCH(QString, className);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, pupil);
    Filter filter;
    filter.Class = className;
    filter.From = QDate::fromString(from, Qt::ISODate);
    filter.To = QDate::fromString(to, Qt::ISODate);
    filter.Pupil = pupil;
    StageFiles stages(m_small->Questions());
    const Figures figures = Compute(m_journal, filter, stages);
    QTEST(int(figures.Games.size()), "games");
    QTEST(figures.SetAside, "setAside");
    int graded = 0;
    for (int count : figures.All.Grades)
        graded += count;
    QCOMPARE(graded, int(figures.Games.size()));
}

void TestJournalFigures::flags_data() {
    QTest::addColumn<int>("right");
    QTest::addColumn<std::vector<int>>("wrong"); // how many chose wrong 1, 2, 3
    QTest::addColumn<bool>("fiftyFifty");        // every wrong answer given after 50:50 hid wrong 2 and 3
    QTest::addColumn<unsigned>("flags");

    // 19 of 20 right is 95 %; one wrong answer says nothing of the wrong answers not chosen.
    QTest::newRow("too easy") << 19 << std::vector<int>{1, 0, 0} << false << unsigned(TooEasy);
    QTest::newRow("19 showings flag nothing") << 19 << std::vector<int>{0, 0, 0} << false << 0u;
    QTest::newRow("30 % right is too hard") << 6 << std::vector<int>{5, 5, 4} << false << unsigned(TooHard);
    QTest::newRow("35 % is not") << 7 << std::vector<int>{5, 4, 4} << false << 0u;
    QTest::newRow("a wrong answer beats the right one")
        << 8 << std::vector<int>{9, 2, 1} << false << unsigned(WrongBeatsRight);
    // 0 of 20 wrong answers; with 19 it would say too little.
    QTest::newRow("a wrong answer nobody chooses")
        << 10 << std::vector<int>{10, 10, 0} << false << unsigned(WrongUnused);
    QTest::newRow("nobody of 19 wrong answers") << 10 << std::vector<int>{10, 9, 0} << false << 0u;
    QTest::newRow("5 % of the wrong answers is chosen") << 10 << std::vector<int>{10, 9, 1} << false << 0u;
    // Hidden every time it could have been chosen: nothing is known of wrong 2 and 3.
    QTest::newRow("hidden is not unchosen") << 20 << std::vector<int>{20, 0, 0} << true << 0u;
}

void TestJournalFigures::flags() {
    QFETCH(int, right);
    QFETCH(std::vector<int>, wrong);
    QFETCH(bool, fiftyFifty);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    WriteStageFiles(dir.filePath(QStringLiteral("questions")), QStringLiteral("7кл"));
    int minute = 0;
    const auto started = [&minute] {
        return QStringLiteral("2026-04-01T%1:%2:00+03:00")
            .arg(9 + minute / 60, 2, 10, QLatin1Char('0'))
            .arg(minute % 60, 2, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < right; ++i, ++minute)
        journalgen::WriteRecord(folder,
                                MakeGame(QStringLiteral("7кл"), QStringLiteral("Ученик %1").arg(minute),
                                         started(), {{0, 0}, {1, -1}}, GameEnding::Stopped));
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < wrong[std::size_t(w)]; ++i, ++minute)
            journalgen::WriteRecord(
                folder, MakeGame(QStringLiteral("7кл"), QStringLiteral("Ученик %1").arg(minute), started(),
                                 {{0, w + 1, fiftyFifty ? std::vector<int>{2, 3} : std::vector<int>{}}},
                                 GameEnding::Wrong));
    const Journal journal = ReadJournal(folder);
    StageFiles stages(dir.filePath(QStringLiteral("questions")));
    const Figures figures = Compute(journal, Filter(), stages);
    QCOMPARE(figures.SetAside, 0);
    const QuestionFigures* q = FindQuestion(journal, figures, QStringLiteral("7кл"),
                                            StageRecord(QStringLiteral("7кл"), 1, 0).Question);
    QVERIFY(q);
    QCOMPARE(q->Shown, right + wrong[0] + wrong[1] + wrong[2]);
    QTEST(q->Flags, "flags");
}

void TestJournalFigures::wilson_data() {
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("nothing answered") << 0 << 0 << kUnknown << kUnknown;
    QTest::newRow("4 of 5") << 4 << 5 << 0.375535 << 0.963776;
    QTest::newRow("none of 10") << 0 << 10 << 0.0 << 0.277533;
    QTest::newRow("all of 10") << 10 << 10 << 0.722467 << 1.0;
}

void TestJournalFigures::wilson() {
    QFETCH(int, right);
    QFETCH(int, n);
    QFETCH(double, low);
    QFETCH(double, high);
    const auto [l, h] = Wilson(right, n);
    QVERIFY2(Near(l, low), qPrintable(QString::number(l)));
    QVERIFY2(Near(h, high), qPrintable(QString::number(h)));
}

void TestJournalFigures::median_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("median");
    QTest::newRow("none") << std::vector<double>{} << kUnknown;
    QTest::newRow("one") << std::vector<double>{5} << 5.0;
    QTest::newRow("two") << std::vector<double>{1, 3} << 2.0;
    QTest::newRow("odd, unsorted") << std::vector<double>{3, 1, 2} << 2.0;
    QTest::newRow("even, unsorted") << std::vector<double>{4, 1, 3, 2} << 2.5;
}

void TestJournalFigures::median() {
    QFETCH(std::vector<double>, values);
    QFETCH(double, median);
    QVERIFY(Near(Median(values), median));
}

QTEST_MAIN(TestJournalFigures)
#include "TestJournalFigures.moc"
