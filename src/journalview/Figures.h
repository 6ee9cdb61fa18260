// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the teacher reads off a journal: the games counted, per pupil, per question, per class,
// and what was set aside («Замечания»). Computed afresh from the journal in memory for the
// filters in force; the window, the report and the exports all show these same figures.

#include "journalview/Journal.h"
#include "journalview/StageFiles.h"

#include <QDate>
#include <QString>

#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace bravikon::journalview {

struct Filter {
    QString Class;      // empty: every class
    QDate From, To;     // inclusive, by the day the game started on the pupil's clock; null: open
    qint64 SinceMs = 0; // only games started at or after this moment (ms since the epoch); 0: any
    QString Pupil;      // part of the pupil's name or login, letter case aside; empty: everyone
};

// The flags a question can earn, each with its tooltip (FlagExplanation).
enum QuestionFlag : unsigned {
    TooEasy = 1,
    TooHard = 2,
    WrongBeatsRight = 4,
    WrongUnused = 8,
};
constexpr std::array<QuestionFlag, 4> kQuestionFlags{TooEasy, TooHard, WrongBeatsRight, WrongUnused};
// A flag needs the question shown this many times (and a wrong answer «never chosen», this many
// wrong answers given while it was on screen): fewer say too little.
constexpr int kFlagMinimumShown = 20;
QString FlagCaption(QuestionFlag flag);     // «слишком лёгкий» ...
QString FlagExplanation(QuestionFlag flag); // the tooltip
QString FlagName(QuestionFlag flag);        // for JSON: "too_easy" ...

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

struct DistractorFigures {
    int Answer = 0;  // text
    int Visible = 0; // wrong answers given while this answer was on screen
    int Chosen = 0;  // of them, this one
    double Share() const { return Visible ? double(Chosen) / Visible : kUnknown; }
};

struct QuestionFigures {
    int Question = 0; // index into Journal::Questions()
    int Shown = 0, Answered = 0, Right = 0;
    double Facility = kUnknown, Low = kUnknown, High = kUnknown; // right / answered, 95 % Wilson
    double SecondsMedian = kUnknown;                             // of the answers given
    int Lifelines = 0, FiftyFifty = 0, Hints = 0, Notes = 0;     // showings with a lifeline used on it
    std::vector<DistractorFigures> Distractors;                  // most chosen first
    unsigned Flags = 0;
    // Where the question is now, when its stage files were found.
    QString Folder, File;
    int Record = 0;
};

struct PupilFigures {
    int Identity = 0;
    QStringList Classes;
    int Games = 0;
    // Over finished games (won, wrong, stopped); 0 when none or no grade.
    int Best = 0, Last = 0, Usual = 0;
    int Finished = 0;
    std::vector<std::pair<int, int>> Wrong; // question, times answered wrong; most first
    int LastGame = -1;                      // index into Journal::Games(): the newest
};

struct ClassFigures {
    QString Class; // empty: every class together
    int Games = 0;
    std::array<int, 16> Grades{};       // by ladder index, 0 none
    std::array<int, 15> Reached{};      // games that reached question k (k = 1..15 at index k-1)
    std::array<double, 15> Surviving{}; // share of games reaching question k, unfinished and stopped
                                        // games leaving the count (NaN where nobody answered before)
    std::array<int, 3> StageAnswered{}, StageRight{};
};

enum class ProblemKind { Unreadable, Duplicate, UnknownQuestions, Unchecked };

struct Problem {
    ProblemKind Kind = ProblemKind::Unreadable;
    QString Path; // the record file, relative to the journal folder; empty when about many
    QString Message;
};
QString ProblemKindName(ProblemKind kind); // for JSON

struct Figures {
    std::vector<int> Games; // counted, newest first: indices into Journal::Games()
    ClassFigures All;
    std::vector<ClassFigures> Classes;      // by name
    std::vector<QuestionFigures> Questions; // by class, then their place in the stage files
    std::vector<PupilFigures> Pupils;       // by name
    std::vector<Problem> Problems;
    int SetAside = 0; // games not counted: duplicates and questions not in the stage files
};

Figures Compute(const Journal& journal, const Filter& filter, StageFiles& stages);

// Whether a game passes the filter (duplicates and the stage check aside).
bool Matches(const Journal& journal, const Journal::Game& game, const Filter& filter);

// The 95 % Wilson score interval of right out of n; NaN for n = 0.
std::pair<double, double> Wilson(int right, int n);
// The middle value, or the mean of the two middle ones; NaN for none.
double Median(std::vector<double> values);

} // namespace bravikon::journalview
