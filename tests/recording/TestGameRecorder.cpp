// SPDX-License-Identifier: GPL-3.0-or-later
// A game's record as the recorder makes it from the game model's reports, without a window: every
// way a game ends, every field, the times, and the hand-over to a journal.

#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "questions/Location.h"
#include "recording/GameRecorder.h"
#include "support/FakeFiles.h"
#include "support/Seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::game;
using namespace bravikon::test;
using journal::GameRecord;
using journal::QuestionEntry;

namespace {

// Record i of stage s: "Вопрос s.i", the right answer "Верно s.i", wrong ones "Неверно s.i/1".."/3".
QByteArray StageBytes(int stage, int records) {
    QStringList lines;
    for (int i = 1; i <= records; ++i) {
        const QString id = QStringLiteral("%1.%2").arg(stage).arg(i);
        lines << "Вопрос " + id << "Верно " + id << "Неверно " + id + "/1"
              << "Неверно " + id + "/2"
              << "Неверно " + id + "/3" << QString() << "Подсказка " + id << QString();
    }
    return ToCp1251(lines.join("\r\n") + "\r\n");
}

// Computed here the way another tool would, not with the journal's own function.
QString Key(const QString& question, const QString& right) {
    return QString::fromLatin1(
        QCryptographicHash::hash((question + "\n" + right).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
}

// What the player saw of a question and did with it, noted from the model as the screen shows it.
struct Seen {
    int n = 0;
    int stage = 0;
    int record = 0;
    QStringList answers; // buttons 1..4
    int right = 0;       // button
    int chosen = 0;      // button, 0: none
    QList<int> hidden;   // buttons
    bool hint = false, notes = false;
    int seconds = 0;
};

// The stage files in memory, the draws and the clock scripted, the game, and its recorder.
struct Table {
    Table() {
        for (const Stage& stage : kStages)
            Files.Add(LocalStageFile(stage.Number), StageBytes(stage.Number, stage.Size));
        QObject::connect(&Recorder, &recording::GameRecorder::Recorded,
                         [this](const GameRecord& record) { Records << record; });
    }

    void Start(const QString& gradeBox = QStringLiteral("8кл")) {
        const std::optional<StageProblem> problem = Game.Prepare(gradeBox);
        QVERIFY2(!problem, problem ? qPrintable(problem->Message) : "");
        Game.Begin();
        Look();
    }
    // The question now on screen, as the player sees it.
    void Look() {
        Seen seen;
        seen.n = Game.QuestionNumber();
        seen.stage = StageOfQuestion(seen.n).Number;
        seen.record = Game.Bank().RecordNumbers.at(std::size_t(Game.CurrentQuestion()));
        for (int b = 1; b <= 4; ++b)
            seen.answers << FromCp1251(Game.AnswerText(b));
        seen.right = Game.Bank().CorrectAnswers.at(std::size_t(Game.CurrentQuestion()));
        Shown << seen;
    }
    // The player thinks for n seconds at question n, then answers; a right answer's message box
    // stays open for a minute before the next question.
    std::optional<Judgement> Answer(bool right) {
        Seen& seen = Shown.last();
        seen.seconds += seen.n;
        Clock.Advance(seen.n);
        seen.chosen = right ? seen.right : seen.right % 4 + 1;
        if (seen.hidden.contains(seen.chosen))
            seen.chosen = 10 - seen.right - seen.hidden[0] - seen.hidden[1]; // the one wrong answer left
        std::optional<Judgement> judged = Game.Answer(seen.chosen);
        if (judged && judged->Verdict == Verdict::Right) {
            Clock.Advance(60);
            Game.NextQuestionShown();
            Look();
        }
        return judged;
    }
    void Lifelines(int fifty, int hint, int notes) {
        Seen& seen = Shown.last();
        if (seen.n == fifty) {
            Clock.Advance(1);
            const std::optional<std::array<int, 2>> hidden = Game.UseFiftyFifty();
            QVERIFY(hidden);
            seen.hidden = {(*hidden)[0], (*hidden)[1]};
            seen.seconds += 1;
        }
        if (seen.n == hint) {
            Clock.Advance(2);
            QVERIFY(Game.UseTextbook());
            seen.hint = true;
            seen.seconds += 2;
        }
        if (seen.n == notes) {
            Clock.Advance(4);
            QVERIFY(Game.UseNotes());
            seen.notes = true;
            seen.seconds += 4;
        }
    }

    FakeFiles Files;
    ScriptedRandom Random;
    ScriptedClock Clock;
    game::Game Game;
    recording::GameRecorder Recorder{Game, [] { return nullptr; }};
    QList<GameRecord> Records;
    QList<Seen> Shown;
};

// Every field of one question's entry against what the player saw.
void CompareEntry(const QuestionEntry& entry, const Seen& seen) {
    const QString id = QStringLiteral("%1.%2").arg(seen.stage).arg(seen.record);
    QCOMPARE(entry.N, seen.n);
    QCOMPARE(entry.Stage, seen.stage);
    QCOMPARE(entry.File, QStringLiteral("Вопросы%1.txt").arg(seen.stage));
    QCOMPARE(entry.Record, seen.record);
    QCOMPARE(entry.Source, QString());
    QCOMPARE(entry.Question, "Вопрос " + id);
    QCOMPARE(entry.Answers, seen.answers);
    QCOMPARE(entry.Answers.value(entry.Right), "Верно " + id);
    QCOMPARE(entry.Right, seen.right - 1);
    QCOMPARE(entry.Key, Key("Вопрос " + id, "Верно " + id));
    QCOMPARE(entry.Chosen, seen.chosen - 1);
    QList<int> hidden;
    for (int button : seen.hidden)
        hidden << button - 1;
    QCOMPARE(entry.Hidden, hidden);
    QCOMPARE(entry.Hint, seen.hint);
    QCOMPARE(entry.Notes, seen.notes);
    QCOMPARE(entry.Seconds, double(seen.seconds));
}

} // namespace

class TestGameRecorder : public QObject {
    Q_OBJECT

private slots:
    void endings_data();
    void endings();
    void classIsTheGradePlayedAndThePupilStays();
    void networkGameWithAStageFromTheLocalFile();
    void handedToTheJournalWhichSendsWhatWasPending();
};

void TestGameRecorder::endings_data() {
    QTest::addColumn<int>("rightFirst");   // right answers before the last move
    QTest::addColumn<QString>("last");     // "right", "wrong", "stop", or what leaves the game
    QTest::addColumn<int>("goneStage");    // a stage file deleted once the game has begun
    QTest::addColumn<QList<int>>("helps"); // the questions fifty-fifty, the textbook, the notes are used at
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("grade");

    QTest::newRow("won") << 14 << "right" << 0 << QList<int>{3, 7, 13} << "won"
                         << ""
                         << "5+";
    QTest::newRow("wrong at 1, after fifty-fifty") << 0 << "wrong" << 0 << QList<int>{1, 0, 0} << "wrong"
                                                   << ""
                                                   << "";
    QTest::newRow("wrong at 6, after two lifelines there")
        << 5 << "wrong" << 0 << QList<int>{6, 6, 0} << "wrong"
        << ""
        << "2";
    QTest::newRow("wrong at 12, after the notes") << 11 << "wrong" << 0 << QList<int>{0, 0, 12} << "wrong"
                                                  << ""
                                                  << "4";
    QTest::newRow("stopped at 8") << 7 << "stop" << 0 << QList<int>{2, 8, 0} << "stopped"
                                  << ""
                                  << "3-";
    QTest::newRow("stopped at 1") << 0 << "stop" << 0 << QList<int>{0, 0, 0} << "stopped"
                                  << ""
                                  << "";
    QTest::newRow("the door at 3, after fifty-fifty and the notes")
        << 2 << "door" << 0 << QList<int>{3, 0, 3} << "unfinished"
        << "door"
        << "";
    QTest::newRow("the window closed at 13") << 12 << "window" << 0 << QList<int>{0, 4, 0} << "unfinished"
                                             << "window closed"
                                             << "";
    QTest::newRow("the stage 3 file gone") << 10 << "right" << 3 << QList<int>{9, 0, 0} << "unfinished"
                                           << "stage file failed"
                                           << "4";
}

void TestGameRecorder::endings() {
    QFETCH(int, rightFirst);
    QFETCH(QString, last);
    QFETCH(int, goneStage);
    QFETCH(QList<int>, helps);
    QFETCH(QString, ending);
    QFETCH(QString, cause);
    QFETCH(QString, grade);
    Table table;
    // Stage 1 keeps the file's order and puts the right answers on buttons 3, 1, 4, 2, 3.
    table.Random.Script = DrawsForLoad(5, {3, 1, 4, 2});
    table.Game.SetPupil(QStringLiteral("Иванова Мария"));
    const QDateTime started = table.Clock.Time;
    table.Start();
    if (goneStage)
        table.Files.Contents.erase(LocalStageFile(goneStage));

    for (int k = 0; k < rightFirst; ++k) {
        table.Lifelines(helps[0], helps[1], helps[2]);
        QCOMPARE(table.Answer(true)->Verdict, Verdict::Right);
    }
    table.Lifelines(helps[0], helps[1], helps[2]);
    if (last == "right" || last == "wrong") {
        table.Answer(last == "right");
    } else {
        Seen& seen = table.Shown.last();
        seen.seconds += 30; // looked at it for half a minute, then left
        table.Clock.Advance(30);
        if (last == "stop")
            QVERIFY(table.Game.Stop());
        else
            table.Game.Abandon(last == "door" ? EndCause::DoorIcon : EndCause::WindowClosed);
    }
    QCOMPARE(table.Game.CurrentPhase(), Phase::Ended);

    QCOMPARE(table.Records.size(), 1);
    const GameRecord& record = table.Records.front();
    QCOMPARE(record.Id.size(), 36);
    QVERIFY(!QUuid(record.Id).isNull());
    QCOMPARE(record.Program, QStringLiteral(BRAVIKON_VERSION));
    QCOMPARE(record.Started, started);
    QCOMPARE(record.Ended, table.Clock.Time);
    QCOMPARE(record.Computer, QSysInfo::machineHostName());
    QVERIFY(!record.User.isEmpty());
    QCOMPARE(record.Pupil, QStringLiteral("Иванова Мария"));
    QCOMPARE(record.Class, QStringLiteral("8кл"));
    QCOMPARE(record.Network, false);
    QCOMPARE(record.Source, QDir::toNativeSeparators(QDir::currentPath()));
    QCOMPARE(journal::EndingName(record.Ending), ending);
    QCOMPARE(record.Cause, cause);
    QCOMPARE(record.Grade, grade);
    const int right = rightFirst + (last == "right" ? 1 : 0);
    QCOMPARE(record.Right, right);
    // Every question shown, in order; none after the last.
    QCOMPARE(record.Questions.size(), table.Shown.size());
    QCOMPARE(record.Questions.size(), rightFirst + 1);
    for (qsizetype i = 0; i < record.Questions.size(); ++i) {
        CompareEntry(record.Questions[i], table.Shown[i]);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at question %1").arg(i + 1)));
    }
    // Every right answer is counted, and only those.
    int chosenRight = 0;
    for (const QuestionEntry& entry : record.Questions)
        chosenRight += entry.Chosen == entry.Right ? 1 : 0;
    QCOMPARE(chosenRight, right);
}

// The class is the grade whose questions are played: a restart keeps the first start's, whatever
// the box says by then. "ДА" keeps the pupil, and each game gets a record of its own.
void TestGameRecorder::classIsTheGradePlayedAndThePupilStays() {
    Table table;
    table.Game.SetPupil(QStringLiteral("Петров Пётр"));
    table.Start(QStringLiteral("7кл"));
    QVERIFY(table.Game.Stop());
    table.Start(QStringLiteral("9кл"));
    table.Answer(false);

    QCOMPARE(table.Records.size(), 2);
    for (const GameRecord& record : table.Records) {
        QCOMPARE(record.Class, QStringLiteral("7кл"));
        QCOMPARE(record.Pupil, QStringLiteral("Петров Пётр"));
    }
    QVERIFY(table.Records[0].Id != table.Records[1].Id);
    QCOMPARE(table.Records[1].Questions.size(), 1);
    QCOMPARE(table.Records[1].Questions[0].N, 1);
    QVERIFY(!table.Recorder.Current());
}

// Stage 1 from the teacher's share, stage 2 from the local file because the share has none: the
// questions of stage 2 say where they came from.
void TestGameRecorder::networkGameWithAStageFromTheLocalFile() {
    Table table;
    const QString network1 = NetworkStageFile(1, TeacherHost(), QStringLiteral("8кл"));
    table.Files.Add(network1, StageBytes(1, 5));
    table.Game.SetVariant(Variant::Network);
    table.Start();
    for (int k = 0; k < 5; ++k)
        table.Answer(true);
    QVERIFY(table.Game.Stop());

    QCOMPARE(table.Records.size(), 1);
    const GameRecord& record = table.Records.front();
    QCOMPARE(record.Network, true);
    QCOMPARE(record.Source, network1.left(network1.lastIndexOf('\\')));
    QCOMPARE(record.Questions.size(), 6);
    QCOMPARE(record.Questions[0].File, QStringLiteral("вопросы1.txt"));
    QCOMPARE(record.Questions[4].Source, QString());
    QCOMPARE(record.Questions[5].File, QStringLiteral("Вопросы2.txt"));
    QCOMPARE(record.Questions[5].Source, QDir::toNativeSeparators(QDir::currentPath()));
}

// The record goes to the journal at the end; what an earlier game left undelivered goes when the
// next one starts, before it ends.
void TestGameRecorder::handedToTheJournalWhichSendsWhatWasPending() {
    QTemporaryDir dir;
    const QString local = dir.filePath("journal"), teacher = dir.filePath("teacher");
    QVERIFY(QDir().mkpath(teacher));
    GameRecord earlier = journal::NewGameRecord();
    earlier.Class = QStringLiteral("5кл");
    LocalFileSystem disk;
    journal::JournalFolder(local, disk, nullptr).Write(earlier);

    journal::Journal::Setup setup;
    setup.folder = local;
    setup.destination = [teacher](bool) {
        return journal::Destination{journal::Destination::Folder, teacher};
    };
    journal::Journal journal(setup);
    Table table;
    recording::GameRecorder recorder(table.Game, [&journal] { return &journal; });
    QList<GameRecord> handed;
    connect(&recorder, &recording::GameRecorder::Recorded,
            [&handed](const GameRecord& record) { handed << record; });

    table.Start();
    QVERIFY(journal.WaitUntilIdle(10000));
    const QStringList pending = QDir(teacher).entryList(QDir::Files);
    QCOMPARE(pending.size(), 1);
    QVERIFY(QFile::exists(local + "/sent/5кл/" + pending.front()));

    table.Answer(true);
    table.Answer(false);
    QVERIFY(journal.WaitUntilIdle(10000));
    QStringList files = QDir(teacher).entryList(QDir::Files);
    files.removeAll(pending.front());
    QCOMPARE(files.size(), 1);
    QFile file(teacher + '/' + files.front());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<GameRecord> read = journal::FromJson(file.readAll(), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(handed.size(), 1);
    QCOMPARE(*read, handed.front());
    // Both delivered: nothing is left waiting in the local journal.
    QCOMPARE(QDir(local + "/8кл").entryList(QStringList{"*.json"}, QDir::Files).size(), 0);
    QCOMPARE(QDir(local + "/sent/8кл").entryList(QStringList{"*.json"}, QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestGameRecorder)
#include "TestGameRecorder.moc"
