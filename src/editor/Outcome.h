// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a use case of the editor has to tell the teacher once it is done: a line for the status
// bar, lines for the report pane under a heading, or a warning the teacher must read.

#include <QString>
#include <QStringList>

namespace bravikon::editor {

struct Outcome {
    QString Status;
    QString ReportTitle; // empty: nothing for the report pane
    QStringList Report;
    QString WarningTitle, Warning; // empty: no box

    bool Failed() const { return !Warning.isEmpty(); }
    static Outcome Warn(const QString& title, const QString& text) {
        Outcome outcome;
        outcome.WarningTitle = title;
        outcome.Warning = text;
        return outcome;
    }
};

} // namespace bravikon::editor
