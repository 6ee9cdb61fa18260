// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teacher's side of a merge: each question that both versions changed, shown both ways, with
// no answer chosen in advance; and what the merge took from where, for the report.

#include "editor/RecordMerge.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace bravikon::editor {

struct MergeSides {
    QString Mine;   // "в редакторе", "в копии правок"
    QString Theirs; // "в файле «Вопросы1.txt»"
    QString MineButton, TheirsButton;
};

// One choice per conflict, asked in order. Escape keeps both versions.
MergedRecords ResolveConflicts(const RecordMerge& merge, int stage, const MergeSides& sides, QWidget* parent);

// "вопросы 3, 7" for rows 2 and 6.
QString QuestionNumbers(const QList<int>& rows);

// A record as the question shows it to the teacher, on a few lines.
QString DescribeRecord(const QuestionRecord& record);

} // namespace bravikon::editor
