// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Journals made up for the tests and the benchmarks: classes with their question folders, pupils
// of different strength playing games with realistic endings (wrong answers, «СТОП», games left
// unfinished, fifteen right), lifelines with 50:50's hidden answers, and on request a few records
// that cannot be read, copies of records, and records of questions edited since. The same seed
// gives the same journal.

#include "journalview/Record.h"
#include "questions/QuestionRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace bravikon::journalgen {

struct Options {
    quint32 Seed = 1;
    int Games = 100;
    QStringList Classes{QStringLiteral("7кл"), QStringLiteral("8кл"), QStringLiteral("9кл")};
    int PupilsPerClass = 25;
    int RecordsPerStage[3] = {12, 12, 8};
    int Unreadable = 0; // files that are no record
    int Duplicates = 0; // copies of records under another name
    int Edited = 0;     // records of questions changed in the stage files since
    QDateTime First = QDateTime(QDate(2026, 9, 1), QTime(8, 30), Qt::OffsetFromUTC, 3 * 3600);
    int Days = 60;
    QString Host = QStringLiteral("teacher");
};

struct Summary {
    int Records = 0; // readable records written, duplicates aside
    int Unreadable = 0;
    int Duplicates = 0;
    int Edited = 0;
};

// Writes questionsRoot/<class>/вопросы1..3.txt (the teacher's share as a local folder) and the
// records under journal/<class>/. Either folder may be empty to skip it.
Summary Generate(const QString& journal, const QString& questionsRoot, const Options& options);

// "вопросы1.txt".."вопросы3.txt": the stage files' names in a class folder.
QString NetworkStageName(int stage);

// The stage files Generate writes for a class (records in file order), for tests that build
// their own games on them.
std::vector<QuestionRecord> StageRecords(const QString& className, int stage, int count);

// A record as the game writes it.
QByteArray RecordJson(const journalview::GameRecord& record);
// Writes it under journal/<class>/<started>-<computer>-<id's first 8 hex>.json (or name, relative),
// through a temporary ".….tmp" name as the game does. Returns the relative path.
QString WriteRecord(const QString& journal, const journalview::GameRecord& record, const QString& name = {});

// One question as shown: answers in the given order of the record's (0 the right one, 1..3 the
// wrong ones), chosen and hidden by that same numbering (chosen -1: none).
journalview::ShownQuestion Shown(const QuestionRecord& record, int n, int stage, const QString& file,
                                 int number, std::array<int, 4> order, int chosen,
                                 std::vector<int> hidden = {}, double seconds = 10);

} // namespace bravikon::journalgen
