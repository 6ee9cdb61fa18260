// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the journal's figures are written for the teacher: the window, the text report and the
// exports say a grade, a share or a time the same way.

#include "journalview/Journal.h"

#include <QString>

namespace bravikon::journalview {

QString GradeCaption(int grade);                // "5+", "—" for none
QString PercentText(double share);              // "67 %", "—" for unknown
QString IntervalText(double low, double high);  // "35–88 %"
QString SecondsText(double seconds);            // "12,5 с", "—" for unknown
QString DurationText(double seconds);           // "4:05"
QString StartedText(const Journal::Game& game); // "02.03.2026 10:15" on the pupil's clock
QString AnswerText(const Journal& journal, const Journal::Shown& shown, int answer); // "—" for none

} // namespace bravikon::journalview
