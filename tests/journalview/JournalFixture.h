// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small journals whose figures are worked out by hand in the tests: the games are written out one
// by one on the generator's question files, then read as the program reads them.

#include "JournalGenerator.h"
#include "journalview/Figures.h"
#include "journalview/Journal.h"
#include "journalview/JournalIndex.h"
#include "journalview/Record.h"
#include "questions/QuestionFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace bravikon::test {

using journalview::GameEnding;
using journalview::GameRecord;
using journalview::ShownQuestion;

// One question of a game written by hand: which stage-file record (0-based in its stage's file),
// what was chosen (0 the right answer, 1..3 the record's wrong answers, -1 none), which wrong
// answers 50:50 hid, the textbook, the seconds.
struct Step {
    int Record = 0;
    int Chosen = 0;
    std::vector<int> Hidden = {};
    bool Hint = false;
    double Seconds = 10;
};

inline QDateTime At(const QString& iso) {
    return QDateTime::fromString(iso, Qt::ISODate);
}

// A game of class on the generator's stage files: question n takes the stage of n and the record
// its step names. The ending, grade and right answers follow from the steps as the game sets them.
inline GameRecord MakeGame(const QString& className, const QString& pupil, const QString& started,
                           const std::vector<Step>& steps, GameEnding ending,
                           const QString& user = QStringLiteral("u"),
                           const QString& computer = QStringLiteral("pc01")) {
    static int counter = 0;
    GameRecord game;
    game.Id = QStringLiteral("00000000-0000-4000-8000-%1").arg(++counter, 12, 10, QLatin1Char('0'));
    game.Program = QStringLiteral("1.1.0");
    game.Started = At(started);
    double seconds = 0;
    for (const Step& step : steps)
        seconds += step.Seconds;
    game.Ended = game.Started.addMSecs(qint64(seconds * 1000) + 5000);
    game.Computer = computer;
    game.User = user;
    game.Pupil = pupil;
    game.Class = className;
    game.Variant = QStringLiteral("network");
    game.Source = QStringLiteral("\\\\teacher\\сеть\\Бравикон\\") + className;
    game.Ending = ending;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int n = int(i) + 1;
        const int stage = n <= 5 ? 1 : n <= 11 ? 2 : 3;
        const auto records = journalgen::StageRecords(className, stage, 12);
        ShownQuestion shown = journalgen::Shown(
            records[std::size_t(steps[i].Record)], n, stage, journalgen::NetworkStageName(stage),
            steps[i].Record + 1, {0, 1, 2, 3}, steps[i].Chosen, steps[i].Hidden, steps[i].Seconds);
        shown.Hint = steps[i].Hint;
        game.Right += shown.AnsweredRight();
        game.Questions.push_back(shown);
    }
    const int n = int(steps.size());
    switch (ending) {
    case GameEnding::Won:
        game.Grade = 15;
        break;
    case GameEnding::Wrong:
        game.Grade = n == 1 ? 0 : n <= 5 ? 1 : n <= 11 ? 5 : 11;
        break;
    case GameEnding::Stopped:
        game.Grade = game.Right;
        break;
    case GameEnding::Unfinished:
        game.Grade = 0;
        break;
    }
    return game;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The class's stage files under root/<class>/, as the generator writes them.
inline void WriteStageFiles(const QString& root, const QString& className) {
    QDir().mkpath(root + QLatin1Char('/') + className);
    for (int stage = 1; stage <= 3; ++stage) {
        const auto records = journalgen::StageRecords(className, stage, 12);
        QVERIFY(SaveQuestionFile(root + QLatin1Char('/') + className + QLatin1Char('/') +
                                     journalgen::NetworkStageName(stage),
                                 QuestionRecords(records.begin(), records.end()))
                    .Saved());
    }
}

// The journal every figure test reads (the numbers in the tests are worked out from this list):
//   G1 Иванов Пётр, 8кл, 02.03 10:00: right, right, wrong (1st wrong answer) at 3      -> «1-»
//   G2 Петрова Анна, 8кл, 02.03 10:05: six right, «СТОП» at question 7                 -> «2+»
//   G3 Иванов Пётр, 8кл, 03.03 11:00: right, left unfinished at question 2             -> none
//   G4 no name (u8-03 on pc03), 8кл, 03.03 11:10: 50:50 hid wrong 1 and 2, wrong 3 at 1 -> none
//   G5 Петрова Анна, 8кл, 04.03 09:00: right, right with the textbook, at 3 50:50 hid
//      wrong 1 and 3 and she chose wrong 2                                             -> «1-»
//   G7 Козлов Иван, 9кл, 05.03 01:30 (+03:00; still 04.03 in UTC): right, wrong at 2   -> «1-»
// and, never counted: a copy of G1 under a longer name, G6 (Иванов, 8кл, 04.03 09:30) whose first
// question was reworded in the file since, a file that is no JSON, and a file being written
// (".….json", skipped). 9кл has no question folder here: its game is counted, not checked.
class SmallJournal {
public:
    SmallJournal() {
        WriteStageFiles(Questions(), QStringLiteral("8кл"));
        G1 = MakeGame(
            QStringLiteral("8кл"), QStringLiteral("Иванов Пётр"), QStringLiteral("2026-03-02T10:00:00+03:00"),
            {{0, 0, {}, false, 10}, {1, 0, {}, false, 20}, {2, 1, {}, false, 30}}, GameEnding::Wrong);
        G2 = MakeGame(QStringLiteral("8кл"), QStringLiteral("Петрова Анна"),
                      QStringLiteral("2026-03-02T10:05:00+03:00"),
                      {{0, 0, {}, false, 5},
                       {1, 0, {}, false, 6},
                       {2, 0, {}, false, 7},
                       {3, 0, {}, false, 8},
                       {4, 0, {}, false, 9},
                       {0, 0, {}, false, 10},
                       {1, -1, {}, false, 11}},
                      GameEnding::Stopped);
        G3 = MakeGame(QStringLiteral("8кл"), QStringLiteral("иванов  пётр"),
                      QStringLiteral("2026-03-03T11:00:00+03:00"),
                      {{0, 0, {}, false, 12}, {1, -1, {}, false, 50}}, GameEnding::Unfinished);
        G4 = MakeGame(QStringLiteral("8кл"), QString(), QStringLiteral("2026-03-03T11:10:00+03:00"),
                      {{0, 3, {1, 2}, false, 25}}, GameEnding::Wrong, QStringLiteral("u8-03"),
                      QStringLiteral("pc03"));
        G5 = MakeGame(QStringLiteral("8кл"), QStringLiteral("Петрова Анна"),
                      QStringLiteral("2026-03-04T09:00:00+03:00"),
                      {{0, 0, {}, false, 8}, {1, 0, {}, true, 16}, {2, 2, {1, 3}, false, 40}},
                      GameEnding::Wrong);
        G6 =
            MakeGame(QStringLiteral("8кл"), QStringLiteral("Иванов Пётр"),
                     QStringLiteral("2026-03-04T09:30:00+03:00"), {{3, 1, {}, false, 14}}, GameEnding::Wrong);
        G6.Questions[0].Question += QStringLiteral(" (старая редакция)");
        G6.Questions[0].Key = journalview::QuestionKey(G6.Questions[0].Question, G6.Questions[0].Answers[0]);
        G7 = MakeGame(QStringLiteral("9кл"), QStringLiteral("Козлов Иван"),
                      QStringLiteral("2026-03-05T01:30:00+03:00"),
                      {{0, 0, {}, false, 3}, {1, 1, {}, false, 4}}, GameEnding::Wrong);
        for (const GameRecord* game : {&G1, &G2, &G3, &G4, &G5, &G6, &G7})
            Paths << journalgen::WriteRecord(Folder(), *game);
        // A copy lands under a longer name than the original's (the original is what counts).
        QString copy = Paths[0];
        copy.replace(QLatin1String(".json"), QLatin1String("-copy.json"));
        WriteFile(Folder() + QLatin1Char('/') + copy, journalgen::RecordJson(G1));
        WriteFile(Folder() + QStringLiteral("/8кл/broken.json"),
                  "{\"format\": \"bravikon-journal\", \"version\": 1,");
        WriteFile(Folder() + QStringLiteral("/8кл/.being-written.json"), "{");
    }

    QString Folder() const { return m_dir.filePath(QStringLiteral("journal")); }
    QString Questions() const { return m_dir.filePath(QStringLiteral("questions")); }
    QString Path(const QString& relative) const { return Folder() + QLatin1Char('/') + relative; }

    GameRecord G1, G2, G3, G4, G5, G6, G7;
    QStringList Paths; // G1..G7, relative

private:
    QTemporaryDir m_dir;
};

// The journal of folder as the program reads it, with an index in memory.
inline journalview::Journal ReadJournal(const QString& folder) {
    journalview::JournalIndex index(folder, QStringLiteral(":memory:"));
    journalview::Journal journal;
    if (!index.Open())
        return journal;
    const journalview::IndexDelta loaded = index.Load();
    journal.Apply(loaded);
    index.Know(loaded);
    index.Update([&journal](journalview::IndexDelta&& delta, int, int) { journal.Apply(delta); });
    return journal;
}

// The text numbers of a stage file record of the generator.
inline QuestionRecord StageRecord(const QString& className, int stage, int record) {
    return journalgen::StageRecords(className, stage, 12)[std::size_t(record)];
}

} // namespace bravikon::test
