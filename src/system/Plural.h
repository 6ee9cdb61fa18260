// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace bravikon {

// The Russian word for a count: Plural(n, "вопрос", "вопроса", "вопросов") gives "вопрос" for 1,
// 21, 101; "вопроса" for 2..4, 22..24; "вопросов" for 0, 5..20, 25..30.
QString Plural(long long n, const QString& one, const QString& few, const QString& many);
// The number and the word: "1 вопрос", "4 вопроса", "11 вопросов".
QString CountOf(long long n, const QString& one, const QString& few, const QString& many);
// "вопрос", "вопроса" or "вопросов", for n.
QString QuestionsWord(long long n);

} // namespace bravikon
