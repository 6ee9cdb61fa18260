// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the game on the model alone, without a window: answers and endings through the
// three stages, the lifelines, stop and quit, and what the events report.

#include "game/Game.h"
#include "questions/Location.h"
#include "support/FakeFiles.h"
#include "support/Seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace bravikon;
using namespace bravikon::game;
using namespace bravikon::test;

namespace {

// Record i of stage s: "Вопрос s.i", the right answer "Верно s.i", wrong ones "Неверно s.i/1".."/3",
// the hint "Подсказка s.i". Windows-1251 with CR LF.
QByteArray StageBytes(int stage, int records) {
    // Each record takes eight lines: question, right answer, three wrong ones, a blank, the hint,
    // a blank; so StageBytes(2, 1) begins «Вопрос 2.1\r\nВерно 2.1\r\n». The right answer is
    // always second in the file, so the tests read the right button from the game, never from the
    // file.
    QStringList lines;
    for (int i = 1; i <= records; ++i) {
        const QString id = QStringLiteral("%1.%2").arg(stage).arg(i);
        lines << "Вопрос " + id << "Верно " + id << "Неверно " + id + "/1"
              << "Неверно " + id + "/2"
              << "Неверно " + id + "/3" << QString() << "Подсказка " + id << QString();
    }
    // Zero records give empty bytes rather than a lone CR LF, so the «empty» row of
    // startThatCannotBePlayed gets a file of length 0.
    return records == 0 ? QByteArray() : ToCp1251(lines.join("\r\n") + "\r\n");
}

// Everything the game reported, in order.
struct Events {
    // Each signal's payload goes into its own vector, in the order the game emitted it.
    explicit Events(Game& game) {
        QObject::connect(&game, &Game::Started, [this](const GameStart& e) { Starts.push_back(e); });
        QObject::connect(&game, &Game::QuestionShown, [this](const ShownQuestion& e) { Shown.push_back(e); });
        QObject::connect(&game, &Game::Answered, [this](const GivenAnswer& e) { Answers.push_back(e); });
        QObject::connect(&game, &Game::LifelineUsed,
                         [this](const LifelineUse& e) { Lifelines.push_back(e); });
        QObject::connect(&game, &Game::Ended, [this](const GameEnd& e) { Ends.push_back(e); });
    }
    // The sum over all five vectors; tests take it before and after a call to show that the call
    // reported nothing.
    int Count() const {
        return int(Starts.size() + Shown.size() + Answers.size() + Lifelines.size() + Ends.size());
    }

    std::vector<GameStart> Starts;
    std::vector<ShownQuestion> Shown;
    std::vector<GivenAnswer> Answers;
    std::vector<LifelineUse> Lifelines;
    std::vector<GameEnd> Ends;
};

// The three stage files in memory, the draws and the clock scripted, and the game.
struct Rules {
    // Every stage file sits in the fake files under its local name, holding as many records as
    // kStages gives that stage.
    Rules() {
        for (const Stage& stage : kStages)
            Files.Add(LocalStageFile(stage.Number), StageBytes(stage.Number, stage.Size));
    }

    // Begin is reached only when Prepare found no problem, since a failed check returns from Start
    // before it.
    void Start(const QString& gradeBox = QStringLiteral("7кл")) {
        const std::optional<StageProblem> problem = Game.Prepare(gradeBox);
        QVERIFY2(!problem, problem ? qPrintable(problem->Message) : "");
        Game.Begin();
    }
    // The right button for the current question, read from the bank at CurrentQuestion.
    int RightButton() const { return Game.Bank().CorrectAnswers.at(std::size_t(Game.CurrentQuestion())); }
    // Maps 1→2, 2→3, 3→4 and 4→1, so the result is always a button in 1..4 other than the right
    // one.
    int WrongButton() const { return RightButton() % 4 + 1; }
    // As the window does it: the grade's message box, then the next question.
    void AnswerRight(int times = 1) {
        for (int k = 0; k < times; ++k) {
            const std::optional<Judgement> judged = Game.Answer(RightButton());
            QVERIFY(judged);
            Game.NextQuestionShown();
        }
    }
    // The three states joined as one string in the order fifty-fifty, textbook, notes, so «122» is
    // fifty-fifty 1, textbook 2, notes 2.
    QString LifelineStates() const {
        return QStringLiteral("%1%2%3")
            .arg(Game.FiftyFiftyState())
            .arg(Game.TextbookState())
            .arg(Game.NotesState());
    }

    // Members are built in declaration order, so Game exists before Reported, whose constructor
    // connects to it.
    FakeFiles Files;
    ScriptedRandom Random;
    ScriptedClock Clock;
    game::Game Game;
    Events Reported{Game};
};

} // namespace

Q_DECLARE_METATYPE(bravikon::game::Ending)
Q_DECLARE_METATYPE(bravikon::game::EndCause)

class TestGameRules : public QObject {
    Q_OBJECT

private slots:
    void endings_data();
    void endings();
    void stagesAndGradesThroughAGame();
    void eachLifelineOncePerGame_data();
    void eachLifelineOncePerGame();
    void fiftyFiftyTakesTwoWrongAnswers();
    void startThatCannotBePlayed_data();
    void startThatCannotBePlayed();
    void gradeFolderOfTheFirstGameStays();
    void variantTakesEffectAtTheNextStageFile();
    void eventsFillAJournalRecord();
};

void TestGameRules::endings_data() {
    QTest::addColumn<int>("rightFirst");   // right answers before the last move
    QTest::addColumn<QString>("last");     // "wrong", "right", "stop", or what leaves the game
    QTest::addColumn<int>("missingStage"); // a stage file that is not there; 0: all are
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<EndCause>("cause");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QList<int>>("state");  // QuestionsLeft, CurrentQuestion, SafeGrade, GameActive
    QTest::addColumn<QString>("lifelines"); // fifty-fifty, textbook, notes states afterwards

    // Traced on «wrong at 6»: five right answers finish stage 1, so question 6 is the first of
    // stage 2, with QuestionsLeft 10, CurrentQuestion 1 and SafeGrade 5, and the grade is «2».
    const EndCause none = EndCause::None;
    QTest::newRow("wrong at 1") << 0 << "wrong" << 0 << Ending::Wrong << none << "" << QList<int>{15, 1, 1, 1}
                                << "111";
    // After a wrong answer the grade is the one reached after SafeGrade right answers: SafeGrade 1
    // gives «1-», 5 gives «2», 11 gives «4»; with no right answer yet it is empty.
    QTest::newRow("wrong at 2") << 1 << "wrong" << 0 << Ending::Wrong << none << "1-"
                                << QList<int>{14, 2, 1, 1} << "111";
    QTest::newRow("wrong at 5") << 4 << "wrong" << 0 << Ending::Wrong << none << "1-"
                                << QList<int>{11, 5, 1, 1} << "111";
    QTest::newRow("wrong at 6") << 5 << "wrong" << 0 << Ending::Wrong << none << "2"
                                << QList<int>{10, 1, 5, 1} << "111";
    QTest::newRow("wrong at 11") << 10 << "wrong" << 0 << Ending::Wrong << none << "2"
                                 << QList<int>{5, 6, 5, 1} << "111";
    QTest::newRow("wrong at 12") << 11 << "wrong" << 0 << Ending::Wrong << none << "4"
                                 << QList<int>{4, 1, 11, 1} << "111";
    QTest::newRow("wrong at 15") << 14 << "wrong" << 0 << Ending::Wrong << none << "4"
                                 << QList<int>{1, 4, 11, 1} << "111";
    // Stop keeps the grade already reached, «3-» after seven right answers, and leaves textbook
    // and notes at 2 where a wrong answer leaves them at 1.
    QTest::newRow("stop at 1") << 0 << "stop" << 0 << Ending::Stopped << none << "" << QList<int>{15, 1, 1, 1}
                               << "122";
    QTest::newRow("stop at 8") << 7 << "stop" << 0 << Ending::Stopped << none << "3-"
                               << QList<int>{8, 3, 5, 1} << "122";
    QTest::newRow("stop at 15") << 14 << "stop" << 0 << Ending::Stopped << none << "5"
                                << QList<int>{1, 4, 11, 1} << "122";
    // The win answers all fifteen: nothing left, GameActive back to 0 and the grade «5+».
    QTest::newRow("win") << 14 << "right" << 0 << Ending::Won << none << "5+" << QList<int>{0, 1, 11, 0}
                         << "111";
    // A missing file is found at the answer that opens its stage, the fifth or the eleventh right
    // one, so the game ends there unfinished with the grade those answers earned.
    QTest::newRow("stage 2 file missing")
        << 4 << "right" << 2 << Ending::Unfinished << EndCause::StageFileFailed << "2"
        << QList<int>{10, 1, 5, 1} << "122";
    QTest::newRow("stage 3 file missing")
        << 10 << "right" << 3 << Ending::Unfinished << EndCause::StageFileFailed << "4"
        << QList<int>{4, 1, 11, 1} << "122";
    // Leaving by the door or window ends unfinished with an empty grade, even after right answers.
    QTest::newRow("door at 3") << 2 << "door" << 0 << Ending::Unfinished << EndCause::DoorIcon << ""
                               << QList<int>{13, 3, 1, 1} << "111";
    QTest::newRow("window closed at 13") << 12 << "window" << 0 << Ending::Unfinished
                                         << EndCause::WindowClosed << "" << QList<int>{3, 2, 11, 1} << "111";
}

void TestGameRules::endings() {
    QFETCH(int, rightFirst);
    QFETCH(QString, last);
    QFETCH(int, missingStage);
    QFETCH(Ending, ending);
    QFETCH(EndCause, cause);
    QFETCH(QString, grade);
    QFETCH(QList<int>, state);
    QFETCH(QString, lifelines);
    Rules rules;
    Game& game = rules.Game;
    if (missingStage)
        rules.Files.Contents.erase(LocalStageFile(missingStage));
    rules.Start();
    rules.AnswerRight(rightFirst);
    // The game must still be playing before the last move, even in the missing-file rows, whose
    // failure comes with that move.
    QCOMPARE(game.CurrentPhase(), Phase::Playing);

    std::optional<Judgement> judged;
    if (last == "wrong" || last == "right")
        judged = game.Answer(last == "right" ? rules.RightButton() : rules.WrongButton());
    else if (last == "stop")
        QVERIFY(game.Stop());
    else
        game.Abandon(last == "door" ? EndCause::DoorIcon : EndCause::WindowClosed);

    QCOMPARE(game.CurrentPhase(), Phase::Ended);
    QCOMPARE(rules.Reported.Ends.size(), size_t(1));
    const GameEnd& end = rules.Reported.Ends.front();
    QCOMPARE(end.Ending, ending);
    QCOMPARE(end.Cause, cause);
    QCOMPARE(end.Grade, grade);
    // RightAnswers equals 15 minus QuestionsLeft, e.g. 15 − 10 = 5 for «wrong at 6».
    QCOMPARE(end.RightAnswers, 15 - state[0]);
    QCOMPARE(end.Game, 1);
    if (judged) {
        QCOMPARE(judged->Grade, grade);
        // A judgement carries a problem only when loading the next stage failed, and its message
        // names that stage's file.
        QCOMPARE(judged->Problem.has_value(), cause == EndCause::StageFileFailed);
        if (judged->Problem)
            QVERIFY2(judged->Problem->Message.contains(LocalStageFile(missingStage)),
                     qPrintable(judged->Problem->Message));
    }
    QCOMPARE((QList<int>{game.QuestionsLeft(), game.CurrentQuestion(), game.SafeGrade(), game.GameActive()}),
             state);
    QCOMPARE(rules.LifelineStates(), lifelines);
    // A failed stage load leaves the bank empty.
    if (cause == EndCause::StageFileFailed)
        QCOMPARE(game.Bank().Size(), 0);

    // Ended: nothing more happens and nothing more is reported until a new game.
    const int reported = rules.Reported.Count();
    QVERIFY(!game.Answer(1));
    QVERIFY(!game.Stop());
    // Abandon returns nothing, so its silence is checked through the event count below.
    game.Abandon(EndCause::ProgramEnding);
    QVERIFY(!game.UseFiftyFifty());
    QVERIFY(!game.UseTextbook());
    QVERIFY(!game.UseNotes());
    QCOMPARE(rules.Reported.Count(), reported);
}

void TestGameRules::stagesAndGradesThroughAGame() {
    Rules rules;
    Game& game = rules.Game;
    rules.Start();
    QStringList grades, opened;
    QList<int> safeGrades;
    for (int k = 1; k <= 14; ++k) {
        // Clearing before each answer leaves in each entry only the files that one answer opened.
        rules.Files.Opened.clear();
        const std::optional<Judgement> judged = game.Answer(rules.RightButton());
        QVERIFY(judged);
        QCOMPARE(judged->Verdict, Verdict::Right);
        grades << judged->Grade;
        opened << rules.Files.Opened.join(',');
        safeGrades << game.SafeGrade();
        game.NextQuestionShown();
    }
    QCOMPARE(grades, QString("1- 1 1+ 2- 2 2+ 3- 3 3+ 4- 4 4+ 5- 5").split(' '));
    // Each stage's file is read once, at the answer that opens the stage.
    QCOMPARE(opened, QString("||||Вопросы2.txt||||||Вопросы3.txt|||").split('|'));
    // SafeGrade turns 5 with the fifth right answer and 11 with the eleventh, the answers that
    // open stages 2 and 3.
    QCOMPARE(safeGrades, (QList<int>{1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 11, 11, 11, 11}));

    QStringList shown;
    for (const ShownQuestion& question : rules.Reported.Shown)
        shown << QStringLiteral("%1:%2:%3:%4")
                     .arg(question.Number)
                     .arg(question.Stage)
                     .arg(question.FileName)
                     .arg(question.Record);
    // Questions 1–5 come from stage 1, 6–11 from stage 2 and 12–15 from stage 3, and here the
    // records follow file order.
    QCOMPARE(shown, QString("1:1:Вопросы1.txt:1 2:1:Вопросы1.txt:2 3:1:Вопросы1.txt:3 4:1:Вопросы1.txt:4 "
                            "5:1:Вопросы1.txt:5 6:2:Вопросы2.txt:1 7:2:Вопросы2.txt:2 8:2:Вопросы2.txt:3 "
                            "9:2:Вопросы2.txt:4 10:2:Вопросы2.txt:5 11:2:Вопросы2.txt:6 12:3:Вопросы3.txt:1 "
                            "13:3:Вопросы3.txt:2 14:3:Вопросы3.txt:3 15:3:Вопросы3.txt:4")
                        .split(' '));
    QCOMPARE(rules.Reported.Answers.size(), size_t(14));

    // The fifteenth right answer is judged Won and shows no further question.
    const std::optional<Judgement> won = game.Answer(rules.RightButton());
    QCOMPARE(won->Verdict, Verdict::Won);
    QCOMPARE(rules.Reported.Shown.size(), size_t(15)); // nothing after the win
    QCOMPARE(rules.Reported.Ends.back().Ending, Ending::Won);
}

void TestGameRules::eachLifelineOncePerGame_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("fifty-fifty") << int(Lifeline::FiftyFifty);
    QTest::newRow("textbook") << int(Lifeline::Textbook);
    QTest::newRow("notes") << int(Lifeline::Notes);
}

void TestGameRules::eachLifelineOncePerGame() {
    QFETCH(int, which);
    const Lifeline lifeline = Lifeline(which);
    Rules rules;
    Game& game = rules.Game;
    // The fifty-fifty hands back the hidden buttons and the other two a bool; each branch yields
    // true only when the lifeline was used.
    auto use = [&] {
        switch (lifeline) {
        case Lifeline::FiftyFifty:
            return game.UseFiftyFifty().has_value();
        case Lifeline::Textbook:
            return game.UseTextbook();
        case Lifeline::Notes:
            return game.UseNotes();
        }
        return false;
    };
    // Before any game, no lifeline is available and using one does nothing.
    QVERIFY(!game.Available(lifeline));
    QVERIFY(!use());

    rules.Start();
    rules.AnswerRight(2);
    QVERIFY(game.Available(lifeline));
    QVERIFY(use());
    QVERIFY(!game.Available(lifeline));
    QVERIFY(!use());
    rules.AnswerRight(4); // into stage 2: still used
    QVERIFY(!use());
    QCOMPARE(rules.Reported.Lifelines.size(), size_t(1));
    QCOMPARE(rules.Reported.Lifelines[0].Lifeline, lifeline);
    // Number is the question on screen when it was used: two right answers put the game at
    // question 3.
    QCOMPARE(rules.Reported.Lifelines[0].Number, 3);
    // The other two are untouched.
    for (Lifeline other : {Lifeline::FiftyFifty, Lifeline::Textbook, Lifeline::Notes})
        QCOMPARE(game.Available(other), other != lifeline);

    // A new game gives it back.
    QVERIFY(game.Stop());
    rules.Start();
    QVERIFY(game.Available(lifeline));
    QVERIFY(use());
    QCOMPARE(rules.Reported.Lifelines.size(), size_t(2));
    // Number counts from 1 again in the new game.
    QCOMPARE(rules.Reported.Lifelines[1].Number, 1);
}

void TestGameRules::fiftyFiftyTakesTwoWrongAnswers() {
    Rules rules;
    // The load draws put the first question's right answer on button 3, leaving 1, 2 and 4 wrong.
    rules.Random.Script = DrawsForLoad(5, {3});
    rules.Start();
    // Cleared so that only the fifty-fifty's own draws are recorded.
    rules.Random.Bounds.clear();
    rules.Random.Script = {0, 1, 0}; // the permutation (3, 2, 1) of the wrong answers 1, 2, 4

    const std::optional<std::array<int, 2>> hidden = rules.Game.UseFiftyFifty();

    QVERIFY(hidden);
    // The first two of the permutation, 4 and 2, are hidden; the bounds shrink 3, 2, 1 as each
    // wrong answer is taken.
    QCOMPARE((QList<int>{(*hidden)[0], (*hidden)[1]}), (QList<int>{4, 2}));
    QCOMPARE(rules.Random.Bounds, (std::vector<int>{3, 2, 1}));
    QCOMPARE(rules.Reported.Lifelines.at(0).Hidden, (std::vector<int>{4, 2}));
}

void TestGameRules::startThatCannotBePlayed_data() {
    QTest::addColumn<int>("records"); // -1: no file
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("says");
    QTest::newRow("no file") << -1 << false << "Не найден файл вопросов";
    QTest::newRow("empty") << 0 << false << "пуст";
    // Four records are too few for stage 1, from which a full game shows five questions.
    QTest::newRow("four records") << 4 << false << "только 4 вопроса";
    QTest::newRow("unreadable") << 5 << true << "Не удалось прочитать файл вопросов";
}

void TestGameRules::startThatCannotBePlayed() {
    QFETCH(int, records);
    QFETCH(bool, unreadable);
    QFETCH(QString, says);
    Rules rules;
    Game& game = rules.Game;
    const QString file = LocalStageFile(1);
    // -1 removes the file; otherwise it holds that many records, and unreadable makes opening it
    // fail though its contents are there.
    if (records < 0)
        rules.Files.Contents.erase(file);
    else
        rules.Files.Add(file, StageBytes(1, records));
    if (unreadable)
        rules.Files.FailOpen(file, QStringLiteral("Отказано в доступе."));

    const std::optional<StageProblem> problem = game.Prepare(QStringLiteral("8кл"));
    QVERIFY(problem);
    QCOMPARE(problem->Stage, 1);
    QVERIFY2(problem->Message.contains(says) && problem->Message.contains(file),
             qPrintable(problem->Message));
    QCOMPARE(game.Bank().Size(), 0);
    // Begin after a failed Prepare starts nothing: the phase stays before the first game and no
    // event is reported.
    game.Begin();
    QCOMPARE(game.CurrentPhase(), Phase::BeforeFirstGame);
    QCOMPARE(game.GameActive(), 0);
    QCOMPARE(rules.Reported.Count(), 0);
    QVERIFY(!game.Answer(1));
}

// The first game's grade folder serves every later game; until a game has begun, each try
// takes the box's text afresh.
void TestGameRules::gradeFolderOfTheFirstGameStays() {
    Rules rules;
    Game& game = rules.Game;
    rules.Files.Contents.erase(LocalStageFile(1));
    // Prepare fails for lack of stage 1, yet the folder already reads «7кл».
    QVERIFY(game.Prepare(QStringLiteral("7кл")));
    QCOMPARE(game.GradeFolder(), QStringLiteral("7кл"));
    rules.Files.Add(LocalStageFile(1), StageBytes(1, 5));

    // The first game that begins fixes the folder at «9кл».
    rules.Start(QStringLiteral("9кл"));
    game.Stop();
    rules.Start(QStringLiteral("11кл"));

    // The second game reports the box's «11кл» but keeps playing from the «9кл» folder.
    QCOMPARE(game.GradeFolder(), QStringLiteral("9кл"));
    QCOMPARE(rules.Reported.Starts.size(), size_t(2));
    QCOMPARE(rules.Reported.Starts[1].Game, 2);
    QCOMPARE(rules.Reported.Starts[1].GradeBox, QStringLiteral("11кл"));
    QCOMPARE(rules.Reported.Starts[1].GradeFolder, QStringLiteral("9кл"));
}

void TestGameRules::variantTakesEffectAtTheNextStageFile() {
    Rules rules;
    Game& game = rules.Game;
    // The network file for stage 2 under «7кл», the grade Start uses by default.
    const QString network = NetworkStageFile(2, TeacherHost(), QStringLiteral("7кл"));
    rules.Files.Add(network, StageBytes(2, 6));
    rules.Start();
    // Set after the game began, the variant first matters when stage 2's file is read at the fifth
    // right answer.
    game.SetVariant(Variant::Network);
    rules.AnswerRight(5);

    QCOMPARE(game.QuestionFile(), network);
    const ShownQuestion& sixth = rules.Reported.Shown.back();
    QCOMPARE(sixth.File, network);
    QCOMPARE(sixth.FileName, QStringLiteral("вопросы2.txt"));
    // Folder is the file's path up to its last backslash.
    QCOMPARE(sixth.Folder, network.left(network.lastIndexOf('\\')));
    // Local files are found in the current directory, reported with native separators.
    QCOMPARE(rules.Reported.Shown.front().Folder, QDir::toNativeSeparators(QDir::currentPath()));
    QCOMPARE(rules.Reported.Starts.front().Variant, Variant::Local); // as it was when the game began
}

namespace {

// What a results journal makes of the events: one record per game, in the journal's names
// (indices from 0, null for an answer not given).
class JournalObserver {
public:
    explicit JournalObserver(Game& game) {
        // Started resets the record and the question list, so each record holds only its own game.
        QObject::connect(&game, &Game::Started, [this](const GameStart& start) {
            m_record = QJsonObject{{"started", start.Time.toString(Qt::ISODate)},
                                   {"class", start.GradeBox},
                                   {"variant", VariantName(start.Variant)}};
            m_questions.clear();
        });
        QObject::connect(&game, &Game::QuestionShown, [this](const ShownQuestion& q) {
            // The first question's folder becomes the record's source.
            if (m_questions.empty())
                m_record["source"] = q.Folder;
            QJsonArray answers;
            for (const QString& answer : q.Answers)
                answers << answer;
            // The key is made of the texts as the file has them.
            const QString keyed =
                FromCp1251(q.QuestionBytes) + "\n" + FromCp1251(q.AnswerBytes[std::size_t(q.Right - 1)]);
            // The key is the first 16 hex digits of the SHA-1 of question and right answer,
            // decoded from Windows-1251 and joined by a newline; Right counts from 1, hence Right
            // - 1.
            const QByteArray key =
                QCryptographicHash::hash(keyed.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
            // Chosen and seconds stay null until an Answered event fills them; hidden, hint and
            // notes change only through lifelines.
            m_questions.push_back({{"n", q.Number},
                                   {"stage", q.Stage},
                                   {"file", q.FileName},
                                   {"record", q.Record},
                                   {"key", QString::fromLatin1(key)},
                                   {"question", q.Question},
                                   {"answers", answers},
                                   {"right", q.Right - 1},
                                   {"chosen", QJsonValue()},
                                   {"hidden", QJsonArray()},
                                   {"hint", false},
                                   {"notes", false},
                                   {"seconds", QJsonValue()}});
            m_shownAt = q.Time;
        });
        QObject::connect(&game, &Game::Answered, [this](const GivenAnswer& a) {
            m_questions.back()["chosen"] = a.Chosen - 1;
            // Seconds run from the time the question was shown to the time of the answer.
            m_questions.back()["seconds"] = m_shownAt.secsTo(a.Time);
        });
        QObject::connect(&game, &Game::LifelineUsed, [this](const LifelineUse& use) {
            // A lifeline marks the question shown last.
            QJsonObject& question = m_questions.back();
            switch (use.Lifeline) {
            case Lifeline::Textbook:
                question["hint"] = true;
                break;
            case Lifeline::Notes:
                question["notes"] = true;
                break;
            case Lifeline::FiftyFifty: {
                QJsonArray hidden;
                for (int button : use.Hidden)
                    hidden << button - 1;
                question["hidden"] = hidden;
                break;
            }
            }
        });
        QObject::connect(&game, &Game::Ended, [this](const GameEnd& end) {
            // Only Ended appends a record, so a game that never ends leaves none.
            m_record["ended"] = end.Time.toString(Qt::ISODate);
            m_record["ending"] = EndingName(end.Ending);
            m_record["cause"] = EndCauseName(end.Cause);
            m_record["grade"] = end.Grade;
            m_record["right"] = end.RightAnswers;
            QJsonArray questions;
            for (const QJsonObject& question : m_questions)
                questions << question;
            m_record["questions"] = questions;
            Records << m_record;
        });
    }

    QList<QJsonObject> Records;

private:
    QJsonObject m_record;
    std::vector<QJsonObject> m_questions;
    QDateTime m_shownAt;
};

QString Indented(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QJsonObject Expected(const char* json) {
    QJsonObject object = QJsonDocument::fromJson(json).object();
    // The source folder is the current directory at run time, so it is filled in here rather than
    // written in the JSON.
    object["source"] = QDir::toNativeSeparators(QDir::currentPath());
    return object;
}

} // namespace

// Two games as a journal would keep them: one ended by a wrong answer after the textbook and
// fifty-fifty, one left by the door with the notes open. Shuffled, so records are not positions.
void TestGameRules::eventsFillAJournalRecord() {
    Rules rules;
    Game& game = rules.Game;
    JournalObserver journal(game);
    // Stage 1 shows records 2, 3, 4, 5, 1; question 1's right answer lands on button 4.
    rules.Random.Script = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    rules.Start(QStringLiteral("8кл"));
    // Counted in seconds from the first Start: textbook at 7, first answer at 12, next question at
    // 14, second answer at 24, which is when the first game ends.
    rules.Clock.Advance(7);
    QVERIFY(game.UseTextbook());
    rules.Clock.Advance(5);
    QCOMPARE(game.Answer(4)->Verdict, Verdict::Right);
    rules.Clock.Advance(2); // the grade's message box
    game.NextQuestionShown();
    QVERIFY(game.UseFiftyFifty());
    rules.Clock.Advance(10);
    // Button 4 is wrong here: question 2's right answer sits at index 0, and the fifty-fifty hid
    // indices 1 and 2.
    QCOMPARE(game.Answer(4)->Verdict, Verdict::Wrong);

    // The second game starts 84 seconds after the first; the notes follow at 87 and the door at
    // 91.
    rules.Clock.Advance(60);
    rules.Start(QStringLiteral("9кл"));
    rules.Clock.Advance(3);
    QVERIFY(game.UseNotes());
    rules.Clock.Advance(4);
    game.Abandon(EndCause::DoorIcon);

    QCOMPARE(journal.Records.size(), 2);
    // The first record ends on the wrong answer with grade «1-» for one right answer: textbook on
    // question 1, two answers hidden on question 2.
    QCOMPARE(Indented(journal.Records[0]), Indented(Expected(R"({
        "started": "2025-03-14T09:00:00+03:00", "ended": "2025-03-14T09:00:24+03:00",
        "class": "8кл", "variant": "local",
        "ending": "wrong", "cause": "", "grade": "1-", "right": 1,
        "questions": [
            {"n": 1, "stage": 1, "file": "Вопросы1.txt", "record": 2, "key": "abec963e62232df0",
             "question": "Вопрос 1.2", "answers": ["Неверно 1.2/1", "Неверно 1.2/2", "Неверно 1.2/3", "Верно 1.2"],
             "right": 3, "chosen": 3, "hidden": [], "hint": true, "notes": false, "seconds": 12},
            {"n": 2, "stage": 1, "file": "Вопросы1.txt", "record": 3, "key": "e8ad6f886a3b645b",
             "question": "Вопрос 1.3", "answers": ["Верно 1.3", "Неверно 1.3/1", "Неверно 1.3/2", "Неверно 1.3/3"],
             "right": 0, "chosen": 3, "hidden": [1, 2], "hint": false, "notes": false, "seconds": 10}
        ]})")));
    // An unanswered question keeps chosen and seconds null; leaving by the door gives the cause
    // «door», an empty grade and no right answers.
    QCOMPARE(Indented(journal.Records[1]), Indented(Expected(R"({
        "started": "2025-03-14T09:01:24+03:00", "ended": "2025-03-14T09:01:31+03:00",
        "class": "9кл", "variant": "local",
        "ending": "unfinished", "cause": "door", "grade": "", "right": 0,
        "questions": [
            {"n": 1, "stage": 1, "file": "Вопросы1.txt", "record": 1, "key": "c70b3c01ac92d65a",
             "question": "Вопрос 1.1", "answers": ["Верно 1.1", "Неверно 1.1/1", "Неверно 1.1/2", "Неверно 1.1/3"],
             "right": 0, "chosen": null, "hidden": [], "hint": false, "notes": true, "seconds": null}
        ]})")));
}

QTEST_GUILESS_MAIN(TestGameRules)
#include "TestGameRules.moc"
