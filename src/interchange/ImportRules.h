// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every importer hands over: a source question before the game's rules are applied.
// Private to the importers.

#include "interchange/Import.h"

namespace bravikon::importing {

struct SourceAnswer {
    QString Text;
    double Fraction = 0; // 100: fully right; 0 or less: wrong; in between: partial credit
};

struct SourceQuestion {
    QString Title; // the source's own name for it (Moodle's <name>, GIFT's ::title::), or empty
    QString Kind;  // not empty: a type the game cannot play, as the report names it
    QString Text;
    std::vector<SourceAnswer> Answers; // in source order
    QString Hint;
    QString PictureName;
    QByteArray PictureData;
    std::vector<Problem> Changes; // what reading it already changed
};

// A change reading a source question made; AddQuestion gives it the question's number.
inline Problem Change(ProblemKind kind, QString message) {
    return {kind, QString(), 0, std::nullopt, std::move(message)};
}

// Reports the powers and indices HtmlToText wrote in line, once per question.
void ReportScripts(const QStringList& rewritten, SourceQuestion& question);

// Applies the game's rules (one fully right answer, at least three wrong ones, no empty text) and
// adds the question to result, imported or skipped.
void AddQuestion(ImportResult& result, int number, SourceQuestion&& question);

// Splits text into lines at CR LF, CR or LF.
QStringList SplitLines(const QString& text);

} // namespace bravikon::importing
