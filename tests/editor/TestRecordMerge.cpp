// SPDX-License-Identifier: GPL-3.0-or-later
// Two versions of a stage that grew apart from one base, merged question by question.

#include "editor/RecordMerge.h"

#include <QTest>

using namespace bravikon;
using namespace bravikon::editor;

namespace {

// Records written as short strings: "a" is a question whose text is "a"; "a'" is "a" edited.
QuestionRecords Records(const QString& letters) {
    // Splits on spaces and skips empty parts, so an empty string gives no records. Every record
    // gets the same right answer, so records differ only in their question.
    QuestionRecords records;
    for (const QString& text : letters.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QuestionRecord record;
        record.Question = text;
        record.RightAnswer = QStringLiteral("ответ");
        records.push_back(record);
    }
    return records;
}

// Joins the questions with single spaces, the inverse of Records, for comparison.
QString Letters(const QuestionRecords& records) {
    QStringList texts;
    for (const QuestionRecord& record : records)
        texts << record.Question;
    return texts.join(QLatin1Char(' '));
}

} // namespace

// Tests RecordMerge's three-way merge of question lists and the choices it offers for conflicts.
class TestRecordMerge : public QObject {
    Q_OBJECT

private slots:
    void mergesWhatOnlyOneSideChanged_data();
    void mergesWhatOnlyOneSideChanged();
    void questionsBothChangedAreLeftToTheTeacher_data();
    void questionsBothChangedAreLeftToTheTeacher();
    void largeStages();
};

// Each row gives base, mine, theirs, and the result expected when the merge has no conflict.
void TestRecordMerge::mergesWhatOnlyOneSideChanged_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged");
    QTest::newRow("nobody changed anything") << "a b c"
                                             << "a b c"
                                             << "a b c"
                                             << "a b c";
    QTest::newRow("mine only") << "a b c"
                               << "a b' c"
                               << "a b c"
                               << "a b' c";
    QTest::newRow("theirs only") << "a b c"
                                 << "a b c"
                                 << "a b c'"
                                 << "a b c'";
    QTest::newRow("different questions, next to each other") << "a b c d"
                                                             << "a b' c d"
                                                             << "a b c' d"
                                                             << "a b' c' d";
    QTest::newRow("first and last") << "a b c"
                                    << "a' b c"
                                    << "a b c'"
                                    << "a' b c'";
    QTest::newRow("the same change on both sides") << "a b c"
                                                   << "a b' c"
                                                   << "a b' c"
                                                   << "a b' c";
    // When both sides append at the same place, theirs' addition comes first, then mine.
    QTest::newRow("both added at the end") << "a b"
                                           << "a b x"
                                           << "a b y"
                                           << "a b y x";
    QTest::newRow("both added the same") << "a b"
                                         << "a b x"
                                         << "a b x"
                                         << "a b x";
    // Deletions merge like edits: row b is gone and c is edited.
    QTest::newRow("I deleted, they edited another") << "a b c"
                                                    << "a c"
                                                    << "a b c'"
                                                    << "a c'";
    QTest::newRow("they deleted, I edited another") << "a b c"
                                                    << "a b' c"
                                                    << "a b"
                                                    << "a b'";
    // A move on one side is a change of order, not a conflict with an edit of another question.
    QTest::newRow("I moved one up, they edited another") << "a b c d"
                                                         << "a c b d"
                                                         << "a b c d'"
                                                         << "a c b d'";
    QTest::newRow("they inserted in the middle, I appended") << "a b c"
                                                             << "a b c x"
                                                             << "a y b c"
                                                             << "a y b c x";
    // With no base, both sides' records are additions, and theirs again comes first.
    QTest::newRow("an empty base: a file both created") << ""
                                                        << "x"
                                                        << "y"
                                                        << "y x";
    // Identical base records are matched by position, so the edit lands on the middle one.
    QTest::newRow("duplicates in the base") << "a a a"
                                            << "a a' a"
                                            << "a a a"
                                            << "a a' a";
}

void TestRecordMerge::mergesWhatOnlyOneSideChanged() {
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    // The constructor's arguments are base, mine, theirs, in that order.
    const RecordMerge merge(Records(base), Records(mine), Records(theirs));
    QVERIFY(merge.Conflicts().isEmpty());
    // Resolve is called with no choices, since there are no conflicts.
    QCOMPARE(Letters(merge.Resolve().Records), merged);
}

// Each row adds the result expected for each of the three choices on its single conflict.
void TestRecordMerge::questionsBothChangedAreLeftToTheTeacher_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("keepingMine");
    QTest::addColumn<QString>("keepingTheirs");
    QTest::addColumn<QString>("keepingBoth");
    // Keeping both gives both versions, theirs first, the same order as two appends.
    QTest::newRow("one question, edited twice") << "a b c"
                                                << "a b1 c"
                                                << "a b2 c"
                                                << "a b1 c"
                                                << "a b2 c"
                                                << "a b2 b1 c";
    // Keeping both when one side deleted leaves just the edited version.
    QTest::newRow("edited here, deleted there") << "a b c"
                                                << "a b1 c"
                                                << "a c"
                                                << "a b1 c"
                                                << "a c"
                                                << "a b1 c";
    // The edits of a and d merge under every choice; only b's resolution differs.
    QTest::newRow("others still merge around it") << "a b c d"
                                                  << "a' b1 c d"
                                                  << "a b2 c d'"
                                                  << "a' b1 c d'"
                                                  << "a' b2 c d'"
                                                  << "a' b2 b1 c d'";
}

void TestRecordMerge::questionsBothChangedAreLeftToTheTeacher() {
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, keepingMine);
    QFETCH(QString, keepingTheirs);
    QFETCH(QString, keepingBoth);
    const RecordMerge merge(Records(base), Records(mine), Records(theirs));
    // Conflicts holds indices into Parts; here there is exactly one.
    QCOMPARE(merge.Conflicts().size(), 1);
    // BaseRow counts base rows from 0, so 1 is b.
    QCOMPARE(merge.Parts()[std::size_t(merge.Conflicts().front())].BaseRow, 1);
    // Resolve takes one choice per conflict, in the order of Conflicts.
    QCOMPARE(Letters(merge.Resolve({ConflictChoice::Mine}).Records), keepingMine);
    QCOMPARE(Letters(merge.Resolve({ConflictChoice::Theirs}).Records), keepingTheirs);
    QCOMPARE(Letters(merge.Resolve({ConflictChoice::Both}).Records), keepingBoth);
}

// Checks merging and row bookkeeping on 10000 questions.
void TestRecordMerge::largeStages() {
    // Ten thousand questions, a few edits on each side.
    QStringList base;
    for (int k = 0; k < 10000; ++k)
        base << QStringLiteral("q%1").arg(k);
    // Mine edits q10 and inserts "new" before q5000; theirs edits q9000 and removes q20.
    QStringList mine = base, theirs = base;
    mine[10] = QStringLiteral("q10'");
    mine.insert(5000, QStringLiteral("new"));
    theirs[9000] = QStringLiteral("q9000'");
    theirs.removeAt(20);
    const RecordMerge merge(Records(base.join(' ')), Records(mine.join(' ')), Records(theirs.join(' ')));
    QVERIFY(merge.Conflicts().isEmpty());
    const MergedRecords merged = merge.Resolve();
    // 10000 base rows, plus one insertion, minus one deletion.
    QCOMPARE(int(merged.Records.size()), 10000);
    QCOMPARE(merged.Records[10].Question, QStringLiteral("q10'"));
    // q20 is removed, so index 20 holds q21.
    QCOMPARE(merged.Records[20].Question, QStringLiteral("q21"));
    // These are the merged rows that came from mine: q10' at 10, and "new", which stood at 5000 in
    // mine but moves to 4999 once q20 is gone. The deletion itself lists no row.
    QCOMPARE(merged.FromMine, QList<int>({10, 4999}));
    // q9000' stays at 9000: one row earlier because of the deletion, one later because of the
    // insertion.
    QCOMPARE(merged.FromTheirs, QList<int>({9000}));
}

QTEST_GUILESS_MAIN(TestRecordMerge)
#include "TestRecordMerge.moc"
