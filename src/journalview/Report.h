// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's figures on standard output: as text for the teacher, or as one JSON object for
// other programs.

#include "journalview/Figures.h"
#include "journalview/Journal.h"

#include <QByteArray>
#include <QString>

namespace bravikon::journalview {

// {"games", "grades": {"1-": n, ..., "5+": n, "": n}, "reached": [15 numbers], "questions": [...],
//  "problems": [...]}: one line.
QByteArray ReportJson(const Journal& journal, const Figures& figures);
QString ReportText(const Journal& journal, const Figures& figures, const QString& folder,
                   const Filter& filter);

} // namespace bravikon::journalview
