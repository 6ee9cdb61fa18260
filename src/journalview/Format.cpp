// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Format.h"

#include <QLocale>

#include <cmath>

namespace bravikon::journalview {

namespace {
const QString kDash = QStringLiteral("—");
}

QString GradeCaption(int grade) {
    return grade > 0 ? GradeText(grade) : kDash;
}

QString PercentText(double share) {
    return std::isnan(share) ? kDash : QStringLiteral("%1 %").arg(std::lround(share * 100));
}

QString IntervalText(double low, double high) {
    if (std::isnan(low) || std::isnan(high))
        return kDash;
    return QStringLiteral("%1–%2 %").arg(std::lround(low * 100)).arg(std::lround(high * 100));
}

QString SecondsText(double seconds) {
    if (std::isnan(seconds))
        return kDash;
    // Whole seconds drop the decimal and otherwise one decimal is kept, with the Russian decimal
    // comma: 12.04 gives 120.4 against 120, under 0.5, so "12 с"; 12.06 gives "12,1 с".
    return QLocale(QLocale::Russian)
               .toString(seconds, 'f', std::abs(seconds * 10 - std::round(seconds) * 10) < 0.5 ? 0 : 1) +
           QStringLiteral(" с");
}

QString DurationText(double seconds) {
    if (std::isnan(seconds) || seconds < 0)
        return kDash;
    // Rounded to whole seconds before splitting, so 245.4 becomes 245, written "4:05" with the
    // seconds padded to two digits.
    const qint64 whole = std::llround(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString StartedText(const Journal::Game& game) {
    return game.Started().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString AnswerText(const Journal& journal, const Journal::Shown& shown, int answer) {
    // Only indices 0 to 3 name one of the four answers shown; any other value, such as a negative
    // one for no answer, gives the dash.
    return answer >= 0 && answer < 4 ? journal.Text(shown.Answers[std::size_t(answer)]) : kDash;
}

} // namespace bravikon::journalview
