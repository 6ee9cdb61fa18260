// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace bravikon::journal {

// How a game ended.
enum class GameEnding { Won, Wrong, Stopped, Unfinished };

// One question as it was shown and answered.
struct QuestionEntry {
    int N = 0;      // 1..15
    int Stage = 0;  // 1..3
    QString File;   // the stage file's name
    int Record = 0; // the record's number in that file, from 1
    QString Source; // the folder of that file when it is not the game's Source (a stage that
                    // fell back to the local file); else empty, and not written
    QString Key;    // QuestionKey of the question and its right answer
    QString Question;
    QStringList Answers; // as shown, top to bottom
    int Right = -1;      // index into Answers
    int Chosen = -1;     // index into Answers, or -1: none
    QList<int> Hidden;   // indices hidden by 50:50
    bool Hint = false;   // the textbook hint was used on this question
    bool Notes = false;  // the notes were used on this question
    double Seconds = 0;  // from the question shown to the answer

    bool operator==(const QuestionEntry&) const = default;
};

// One game as the journal keeps it.
struct GameRecord {
    static constexpr int Version = 1;

    QString Id;      // a random UUID, without braces
    QString Program; // the game's version
    QDateTime Started, Ended;
    QString Computer;     // host name
    QString User;         // login name
    QString Pupil;        // the name typed, or empty
    QString Class;        // the grade box's text
    bool Network = false; // the variant
    QString Source;       // the folder the stage files came from
    GameEnding Ending = GameEnding::Unfinished;
    // Why an unfinished game was left: "door", "window closed", "stage file failed", "program
    // ending"; empty for the other endings (and in records written before there was one).
    QString Cause;
    QString Grade; // as the game shows it, "1-" .. "5+", or empty
    int Right = 0; // answers right
    QList<QuestionEntry> Questions;

    bool operator==(const GameRecord&) const = default;
};

// A record for a game starting now on this computer: a new id, the program's version, the
// start time, the computer and the login name. The rest is the caller's.
GameRecord NewGameRecord();

// The first 16 hex digits of the SHA-1 of the UTF-8 of question, a line feed and rightAnswer:
// the same question in any file, wherever it moved, whatever else changed.
QString QuestionKey(const QString& question, const QString& rightAnswer);

// The record as a journal file: UTF-8 JSON, the fields in a fixed order, one a line.
QByteArray ToJson(const GameRecord& record);
// A journal file read back. Fields it does not know are skipped; a missing or mistyped one is an
// error, said in *error.
std::optional<GameRecord> FromJson(const QByteArray& json, QString* error = nullptr);

// "won", "wrong", "stopped", "unfinished".
QString EndingName(GameEnding ending);
// ISO 8601 with the offset from UTC: "2025-03-14T10:05:00+03:00".
QString TimeText(const QDateTime& time);

} // namespace bravikon::journal
