// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One game as the game writes it into the journal: a UTF-8 JSON file. The reader takes the
// fields by their fixed names and refuses a record that contradicts itself, so that no figure is
// ever computed from half a record.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bravikon::journalview {

enum class GameEnding : std::uint8_t { Won, Wrong, Stopped, Unfinished };

// One question shown in a game, in the order shown.
struct ShownQuestion {
    int N = 0;     // 1..15
    int Stage = 0; // 1..3
    QString File;  // the stage file's name
    int RecordNumber = 0;
    QString Key; // 16 hex digits
    QString Question;
    std::array<QString, 4> Answers; // as shown, top to bottom
    int Right = 0;                  // index into Answers
    int Chosen = -1;                // index, or -1 when none was chosen
    std::uint8_t Hidden = 0;        // bit i: answer i hidden by 50:50
    bool Hint = false;
    bool Notes = false;
    double Seconds = 0;

    bool Answered() const { return Chosen >= 0; }
    bool AnsweredRight() const { return Chosen == Right; }
};

struct GameRecord {
    QString Id;
    QString Program;
    QDateTime Started; // with the pupil's own offset
    QDateTime Ended;
    QString Computer, User, Pupil;
    QString Class;
    QString Variant, Source;
    GameEnding Ending = GameEnding::Unfinished;
    int Grade = 0; // ladder index: 0 none, 1 "1-" .. 15 "5+"
    int Right = 0;
    std::vector<ShownQuestion> Questions;
};

struct ReadResult {
    std::optional<GameRecord> Record;
    QString Error; // why it could not be read, for the teacher; empty when Record is set
};

ReadResult ReadRecord(const QByteArray& json);

// The first 16 hex digits of the SHA-1 of the UTF-8 bytes of the question, a line feed and the
// right answer: the same question in any file and any order of answers.
QString QuestionKey(const QString& question, const QString& rightAnswer);

// "1-" .. "5+" for 1..15, "" for 0.
QString GradeText(int grade);
// 0..15, or -1 when text is no grade.
int GradeIndex(const QString& text);

QString EndingName(GameEnding ending);    // "won", "wrong", "stopped", "unfinished"
QString EndingCaption(GameEnding ending); // as the teacher reads it

} // namespace bravikon::journalview
