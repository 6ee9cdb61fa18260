// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Plural.h"

namespace bravikon {

// Picks the form from the last digit and the last two digits of |n|. For 112, lastTwo is 12 and
// last is 2, so the 12..14 rule gives many. For -21 the magnitude is 21, which gives one.
QString Plural(long long n, const QString& one, const QString& few, const QString& many) {
    // The sign never changes the word: -3 gets the same word as 3.
    const long long magnitude = n < 0 ? -n : n;
    const long long lastTwo = magnitude % 100;
    const long long last = magnitude % 10;
    // 11, 111 and 211 end in 1 but take many.
    if (last == 1 && lastTwo != 11)
        return one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return few;
    return many;
}

QString CountOf(long long n, const QString& one, const QString& few, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + Plural(n, one, few, many);
}

QString QuestionsWord(long long n) {
    return Plural(n, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов"));
}

} // namespace bravikon
