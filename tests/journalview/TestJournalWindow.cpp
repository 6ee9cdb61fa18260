// SPDX-License-Identifier: GPL-3.0-or-later
// The journal window driven as the teacher drives it: the tabs filled from the folder, a game's
// questions, the filters, a record arriving while it is open, the editor started at a question,
// deleting with the count asked first, the export.

#include "journalview/JournalFixture.h"
#include "journalview/app/ChartsPage.h"
#include "journalview/app/JournalDialogs.h"
#include "journalview/app/JournalWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <deque>

using namespace bravikon;
using namespace bravikon::journalview;
using namespace bravikon::test;

namespace {

// Answers the window's questions from a script and keeps what it was asked and what it started.
class ScriptedDialogs : public JournalDialogs {
public:
    // Registers this object through SetJournalAsks for as long as it lives and clears the
    // registration with nullptr on destruction; init makes a new one for each test and cleanup
    // drops it, so each script serves one test only.
    ScriptedDialogs() { SetJournalAsks(this); }
    ~ScriptedDialogs() override { SetJournalAsks(nullptr); }

    // Records "title: text" in Asked, takes the next scripted answer and returns its position in
    // buttons; for example, "Отмена" among {"Удалить 4", "Отмена"} gives 1. An answer that matches
    // no button gives -1 through indexOf, and an empty script counts as Unexpected and also gives
    // -1.
    int Ask(QWidget*, const QString& title, const QString& text, const QStringList& buttons) override {
        Asked << title + QStringLiteral(": ") + text;
        if (Answers.empty()) {
            ++Unexpected;
            return -1;
        }
        const QString answer = Answers.front();
        Answers.pop_front();
        return int(buttons.indexOf(answer));
    }
    // Only records the message; exportAsksAboutNames counts these entries to see that a failed
    // export was reported.
    void Inform(QWidget*, const QString& title, const QString& text) override {
        Told << title + QStringLiteral(": ") + text;
    }
    // Folder and save-file choices both take the next scripted string, so a script lists paths in
    // the order the window asks for them.
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return next(); }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return next();
    }
    // Keeps the offered list so a test can check which names were offered, then returns the
    // scripted choice.
    QString ChooseItem(QWidget*, const QString&, const QString&, const QStringList& items) override {
        Items = items;
        return next();
    }
    // The scripted answer is read as an ISO date such as "2026-03-03"; a missing or unparsable
    // answer gives an invalid QDate.
    QDate ChooseDate(QWidget*, const QString&, const QString&, const QDate&) override {
        return QDate::fromString(next(), Qt::ISODate);
    }
    // Stores the program and its arguments as one list and reports success without running
    // anything; tests read the arguments from Started.
    bool Start(const QString& program, const QStringList& arguments) override {
        Started << QStringList{program} + arguments;
        return true;
    }

    // One queue shared by Ask and every Choose method, consumed front to back in the order the
    // window asks, so a script mixes paths, dates and button labels, e.g. {path, "Заменить
    // кодами"}.
    std::deque<QString> Answers;
    QStringList Asked, Told, Items;
    QList<QStringList> Started;
    // Counts questions asked after the script ran out; cleanup requires this to stay 0.
    int Unexpected = 0;

private:
    // Shared by the Choose methods: it pops the front answer, or counts an unexpected question and
    // returns an empty string.
    QString next() {
        if (Answers.empty()) {
            ++Unexpected;
            return {};
        }
        QString answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// Reads the display text through the model, so it sees cells in their current sort order and
// formatting.
QString Cell(QTableView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

// Linear scan over the current row order; returns the first match or -1, which callers check
// before selecting.
int RowWith(QTableView* view, int column, const QString& text) {
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (Cell(view, row, column) == text)
            return row;
    return -1;
}

// Makes the row current through column 0; the tests read the dependent views right after this
// call.
void Select(QTableView* view, int row) {
    view->setCurrentIndex(view->model()->index(row, 0));
}

} // namespace

class TestJournalWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabsShowTheFolder();
    void aGameOpensToItsQuestions();
    void filters();
    void questionsWithTheirWrongAnswersAndTheEditor();
    void chartsPerClass();
    void aNewRecordAppearsWhileOpen();
    void deletingAsksHowManyFirst();
    void exportAsksAboutNames();

private:
    // Builds a window on ":memory:" with the fixture's folders and returns only after the first
    // read finishes, or after a warning on timeout.
    std::unique_ptr<JournalWindow> open();

    // Temporary home for the XDG cache and config folders and for the exported files.
    QTemporaryDir m_home;
    std::unique_ptr<SmallJournal> m_small;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

// Runs once before any window exists and points the XDG cache and config variables into the
// temporary folder, so the window's stored state starts empty and stays there.
void TestJournalWindow::initTestCase() {
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
}

void TestJournalWindow::init() {
    m_small = std::make_unique<SmallJournal>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

// Unanswered questions are checked before the scripted dialogs are dropped; the dialogs go before
// the journal fixture.
void TestJournalWindow::cleanup() {
    QCOMPARE(m_dialogs->Unexpected, 0);
    m_dialogs.reset();
    m_small.reset();
}

std::unique_ptr<JournalWindow> TestJournalWindow::open() {
    // The questions folder is set before OpenFolder, so the first read can already match records
    // to question files.
    auto window = std::make_unique<JournalWindow>(QStringLiteral(":memory:"));
    window->SetQuestionsFolder(m_small->Questions());
    window->show();
    // The spy is made before OpenFolder so a ReadingDone emitted during the call is not missed.
    QSignalSpy done(window.get(), &JournalWindow::ReadingDone);
    window->OpenFolder(m_small->Folder());
    // A timeout only warns; the test then fails at its own comparisons.
    if (!done.wait(20000))
        qWarning("the journal was not read in time");
    return window;
}

void TestJournalWindow::tabsShowTheFolder() {
    auto window = open();
    // Tab titles carry row counts; tab 3 is the charts page and has no count.
    QCOMPARE(window->Tabs()->tabText(0), QStringLiteral("Игры (6)"));
    QCOMPARE(window->Tabs()->tabText(1), QStringLiteral("Ученики (4)"));
    QCOMPARE(window->Tabs()->tabText(2), QStringLiteral("Вопросы (9)"));
    QCOMPARE(window->Tabs()->tabText(4), QStringLiteral("Замечания (4)"));
    QTableView* games = window->GamesView();
    QCOMPARE(games->model()->rowCount(), 6);
    // Newest first.
    QCOMPARE(Cell(games, 0, 0), QStringLiteral("05.03.2026 01:30"));
    QCOMPARE(Cell(games, 0, 1), QStringLiteral("Козлов Иван"));
    QCOMPARE(Cell(games, 5, 0), QStringLiteral("02.03.2026 10:00"));
    // A column sorts by its value, not its text: «2+» above «1-» above no grade.
    games->sortByColumn(3, Qt::DescendingOrder);
    QCOMPARE(Cell(games, 0, 3), QStringLiteral("2+"));
    QCOMPARE(Cell(games, 5, 3), QStringLiteral("—"));
    games->sortByColumn(6, Qt::AscendingOrder);
    // Durations are minutes:seconds, and the ascending sort is by seconds.
    QCOMPARE(Cell(games, 0, 6), QStringLiteral("0:12"));
    // G5: 8 + 16 + 40 s of questions and 5 s more.
    QCOMPARE(Cell(games, 5, 6), QStringLiteral("1:09"));
    // Four problem entries, as the «Замечания (4)» tab says; column 1 holds the file path relative
    // to the journal folder.
    QCOMPARE(window->ProblemsView()->model()->rowCount(), 4);
    QCOMPARE(Cell(window->ProblemsView(), 0, 1), QStringLiteral("8кл/broken.json"));
}

void TestJournalWindow::aGameOpensToItsQuestions() {
    auto window = open();
    QTableView* games = window->GamesView();
    // G5: right, right with the textbook, then wrong 2 chosen after 50:50 took wrong 1 and 3.
    const int row = RowWith(games, 0, QStringLiteral("04.03.2026 09:00"));
    QVERIFY(row >= 0);
    // Making the game current fills GameView with one row per question asked in that game.
    Select(games, row);
    QTableView* game = window->GameView();
    QCOMPARE(game->model()->rowCount(), 3);
    const QuestionRecord third = StageRecord(QStringLiteral("8кл"), 1, 2);
    QCOMPARE(Cell(game, 2, 2), third.Question);
    // Column 3 is the answer the pupil chose, here the second wrong answer.
    QCOMPARE(Cell(game, 2, 3), third.WrongAnswers[1]);
    QCOMPARE(Cell(game, 2, 4), third.RightAnswer);
    // The lifeline column names the two answers 50:50 removed, in wrong-answer order.
    QCOMPARE(Cell(game, 2, 5),
             QStringLiteral("50:50 (убраны «%1», «%2»)").arg(third.WrongAnswers[0], third.WrongAnswers[2]));
    QCOMPARE(Cell(game, 1, 5), QStringLiteral("учебник"));
    QCOMPARE(Cell(game, 2, 6), QStringLiteral("40 с"));
    // Right, wrong and unanswered look different.
    QVERIFY(game->model()->index(0, 0).data(Qt::BackgroundRole) !=
            game->model()->index(2, 0).data(Qt::BackgroundRole));
}

void TestJournalWindow::filters() {
    auto window = open();
    // The first change is awaited through Updated; the later ones are polled with QTRY, since the
    // test sees no single signal for them.
    QSignalSpy updated(window.get(), &JournalWindow::Updated);
    // Classes are found by their item data, not by their display text.
    window->ClassBox()->setCurrentIndex(window->ClassBox()->findData(QStringLiteral("8кл")));
    QVERIFY(updated.wait(5000));
    // Five of the six games and seven of the nine questions belong to 8кл.
    QCOMPARE(window->GamesView()->model()->rowCount(), 5);
    QCOMPARE(window->QuestionsView()->model()->rowCount(), 7);

    // Both dates are set before the period is switched to Range; the range is 3 March only, which
    // holds 2 of the 8кл games.
    window->FromEdit()->setDate(QDate(2026, 3, 3));
    window->ToEdit()->setDate(QDate(2026, 3, 3));
    window->PeriodBox()->setCurrentIndex(JournalWindow::Range);
    QTRY_COMPARE(window->GamesView()->model()->rowCount(), 2);

    window->PeriodBox()->setCurrentIndex(JournalWindow::AllTime);
    QTRY_COMPARE(window->GamesView()->model()->rowCount(), 5);
    // Lowercase «петрова» still narrows the pupils to one, so matching ignores case; the class
    // filter still applies to the games.
    window->PupilEdit()->setText(QStringLiteral("петрова"));
    QTRY_COMPARE(window->PupilsView()->model()->rowCount(), 1);
    QCOMPARE(window->GamesView()->model()->rowCount(), 2);

    // Nothing played this lesson in a journal of March 2026.
    window->PupilEdit()->clear();
    window->PeriodBox()->setCurrentIndex(JournalWindow::ThisLesson);
    QTRY_COMPARE(window->GamesView()->model()->rowCount(), 0);
}

void TestJournalWindow::questionsWithTheirWrongAnswersAndTheEditor() {
    auto window = open();
    QTableView* questions = window->QuestionsView();
    const QuestionRecord third = StageRecord(QStringLiteral("8кл"), 1, 2);
    const int row = RowWith(questions, 0, third.Question);
    QVERIFY(row >= 0);
    Select(questions, row);
    QCOMPARE(Cell(questions, row, 4), QStringLiteral("33 %"));
    QCOMPARE(Cell(questions, row, 5), QStringLiteral("6–79 %"));
    QTableView* answers = window->AnswersView();
    QCOMPARE(answers->model()->rowCount(), 3);
    QCOMPARE(Cell(answers, 0, 0), third.WrongAnswers[0]);
    QCOMPARE(Cell(answers, 1, 1), QStringLiteral("2"));
    QCOMPARE(Cell(answers, 1, 3), QStringLiteral("50 %"));

    // The selected question's file is on disk, so the editor button is enabled.
    QVERIFY(window->EditorButton()->isEnabled());
    QTest::mouseClick(window->EditorButton(), Qt::LeftButton);
    QCOMPARE(m_dialogs->Started.size(), 1);
    const QStringList started = m_dialogs->Started.front();
    QVERIFY(started[0].endsWith(QStringLiteral("bravikon-editor")));
    // The editor gets the class folder under the questions root, then «--at» and the question file
    // with a number after a colon.
    QCOMPARE(started.mid(1), (QStringList{m_small->Questions() + QStringLiteral("/8кл"),
                                          QStringLiteral("--at"), QStringLiteral("вопросы1.txt:3")}));

    // 9кл's files are not on this computer: nothing to open.
    const int ninth = RowWith(questions, 1, QStringLiteral("9кл"));
    QVERIFY(ninth >= 0);
    Select(questions, ninth);
    // No question file for 9кл in the fixture, so the button turns off when that row is selected.
    QVERIFY(!window->EditorButton()->isEnabled());
}

void TestJournalWindow::chartsPerClass() {
    auto window = open();
    ChartsPage* charts = window->Charts();
    // Grades: a set of bars per class, 16 grades each (none, «1-» .. «5+»).
    const auto grades = charts->GradesView()->chart()->series();
    // A single bar series whose sets are the two classes, each with 16 grade slots.
    QCOMPARE(grades.size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(grades.front());
    QVERIFY(bars);
    QCOMPARE(bars->count(), 2);
    QCOMPARE(bars->barSets()[0]->count(), 16);
    QCOMPARE(bars->barSets()[0]->at(1), 2.0); // 8кл: «1-» twice
    QCOMPARE(bars->barSets()[0]->at(6), 1.0); // «2+» once
    // How far games get: every class together, then each class.
    const auto lines = charts->ReachedView()->chart()->series();
    // Three line series: all classes together first, then one for each class.
    QCOMPARE(lines.size(), 3);
    auto* all = qobject_cast<QLineSeries*>(lines.front());
    QCOMPARE(all->count(), 7); // known up to question 7
    // Point 1 is 5 of 6 games, 83.33…%; qFuzzyCompare is used because the value is not exact in
    // binary.
    QVERIFY(qFuzzyCompare(all->at(1).y(), 100.0 * 5 / 6));
    // Right answers per stage, 8кл: 10 of 13, 1 of 1, none answered.
    auto* stages = qobject_cast<QBarSeries*>(charts->StagesView()->chart()->series().front());
    // 100 * 10 / 13 is not exact in floating point, so an absolute tolerance is used instead of
    // QCOMPARE.
    QVERIFY(std::abs(stages->barSets()[0]->at(0) - 100.0 * 10 / 13) < 1e-9);
    QCOMPARE(stages->barSets()[0]->at(1), 100.0);
}

void TestJournalWindow::aNewRecordAppearsWhileOpen() {
    auto window = open();
    QCOMPARE(window->GamesView()->model()->rowCount(), 6);
    // The record is written into the open folder with no call on the window; the test expects the
    // window to notice it on its own.
    journalgen::WriteRecord(m_small->Folder(),
                            MakeGame(QStringLiteral("8кл"), QStringLiteral("Морозова Дарья"),
                                     QStringLiteral("2026-03-09T10:00:00+03:00"), {{0, 0}, {1, 2}},
                                     GameEnding::Wrong));
    // Polled for up to 10 s because the new record arrives asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(window->GamesView()->model()->rowCount(), 7, 10000);
    // Its 9 March date is newer than every other game, so it sorts to row 0.
    QCOMPARE(Cell(window->GamesView(), 0, 1), QStringLiteral("Морозова Дарья"));
}

void TestJournalWindow::deletingAsksHowManyFirst() {
    auto window = open();
    // Иванов: G1, its copy, G3 and G6 (set aside, but his): four files.
    window->Tabs()->setCurrentIndex(1);
    const int row = RowWith(window->PupilsView(), 0, QStringLiteral("Иванов Пётр"));
    QVERIFY(row >= 0);
    Select(window->PupilsView(), row);
    // First cancel: exactly one question is asked, and the first file is still on disk.
    m_dialogs->Answers = {QStringLiteral("Отмена")};
    window->DeletePupilRecords();
    QCOMPARE(m_dialogs->Asked.size(), 1);
    QVERIFY2(m_dialogs->Asked.back().contains(QStringLiteral("«Иванов Пётр»: 4")),
             qPrintable(m_dialogs->Asked.back()));
    QVERIFY(QFile::exists(m_small->Path(m_small->Paths[0])));

    // The confirm button's label includes the count, so the script must spell it exactly for
    // indexOf to find it.
    m_dialogs->Answers = {QStringLiteral("Удалить 4")};
    window->DeletePupilRecords();
    for (int g : {0, 2, 5})
        QVERIFY(!QFile::exists(m_small->Path(m_small->Paths[g])));
    // The views refresh asynchronously after files are removed, so both counts are polled.
    QTRY_COMPARE_WITH_TIMEOUT(window->GamesView()->model()->rowCount(), 4, 10000);
    QTRY_COMPARE(window->ProblemsView()->model()->rowCount(), 2);

    // Older than 03.03: G2 alone is left of those.
    m_dialogs->Answers = {QStringLiteral("2026-03-03"), QStringLiteral("Удалить 1")};
    window->DeleteOlderRecords();
    QVERIFY2(m_dialogs->Asked.back().contains(QStringLiteral("раньше 03.03.2026: 1")),
             qPrintable(m_dialogs->Asked.back()));
    QVERIFY(!QFile::exists(m_small->Path(m_small->Paths[1])));
    QTRY_COMPARE_WITH_TIMEOUT(window->GamesView()->model()->rowCount(), 3, 10000);

    // From another tab, the pupil is chosen from a list.
    window->Tabs()->setCurrentIndex(0);
    // A name chosen from the offered list, then cancel, so this step removes nothing.
    m_dialogs->Answers = {QStringLiteral("u8-03 (pc03)"), QStringLiteral("Отмена")};
    window->DeletePupilRecords();
    QVERIFY(m_dialogs->Items.contains(QStringLiteral("Козлов Иван")));
    QVERIFY(m_dialogs->Asked.back().contains(QStringLiteral("«u8-03 (pc03)»: 1")));
}

void TestJournalWindow::exportAsksAboutNames() {
    auto window = open();
    const QString path = m_home.filePath(QStringLiteral("из-окна.csv"));
    // Save path first, then the names question; «Заменить кодами» writes pupils as «Ученик N»
    // instead of their names.
    m_dialogs->Answers = {path, QStringLiteral("Заменить кодами")};
    // The same export is reached through the «export» action here and through Export() below.
    window->Action(QStringLiteral("export"))->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral("Ученик 1")));
    QVERIFY(!text.contains(QStringLiteral("Иванов")));
    // Cancelled at the question about names: nothing written.
    const QString other = m_home.filePath(QStringLiteral("не-записан.xlsx"));
    // Cancelling the names question leaves no file at the chosen path.
    m_dialogs->Answers = {other, QStringLiteral("Отмена")};
    window->Export();
    QVERIFY(!QFile::exists(other));
    // A place that cannot be written is said, not passed over.
    QVERIFY(!window->ExportTo(QStringLiteral("/nonexistent/журнал.xlsx"), false));
    QCOMPARE(m_dialogs->Told.size(), 1);
}

QTEST_MAIN(TestJournalWindow)
#include "TestJournalWindow.moc"
