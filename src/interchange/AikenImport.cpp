// SPDX-License-Identifier: GPL-3.0-or-later
// Aiken: the question on one or more lines, then options "A. text" or "A) text", then
// "ANSWER: X". Blank lines between questions are allowed.

#include "interchange/Import.h"
#include "interchange/ImportRules.h"

namespace bravikon {

namespace {

using importing::SourceAnswer;
using importing::SourceQuestion;

// Option letters may be typed in Cyrillic where they look Latin (А, В, С...): one letter either way.
QChar OptionLetter(QChar c) {
    static const QString cyrillic = QStringLiteral("АВСЕНКМОРТХ");
    static const QString latin = QStringLiteral("ABCEHKMOPTX");
    const QChar upper = c.toUpper();
    const qsizetype k = cyrillic.indexOf(upper);
    return k >= 0 ? latin[k] : upper;
}

// "A. text" or "A) text": the letter, or a null QChar.
QChar OptionOf(QStringView line, QStringView& text) {
    if (line.size() < 3 || !line[0].isUpper() || !line[0].isLetter())
        return QChar();
    if ((line[1] != QLatin1Char('.') && line[1] != QLatin1Char(')')) || !line[2].isSpace())
        return QChar();
    text = line.mid(3);
    return OptionLetter(line[0]);
}

bool IsAnswerLine(QStringView line, QChar& letter) {
    if (!line.startsWith(QLatin1String("ANSWER:")))
        return false;
    const QStringView value = line.mid(7).trimmed();
    letter = value.isEmpty() ? QChar() : OptionLetter(value[0]);
    return true;
}

struct Pending {
    QStringList text;
    std::vector<std::pair<QChar, QString>> options;
    bool started() const { return !text.isEmpty() || !options.empty(); }
};

} // namespace

ImportResult ImportAiken(const QByteArray& source) {
    const QStringList lines = importing::SplitLines(DecodeSource(source));
    ImportResult result;
    int number = 0;
    Pending pending;

    auto finish = [&](QChar answer, bool answered) {
        SourceQuestion question;
        question.Text = PlainText(pending.text.join(QLatin1Char(' ')));
        if (!answered) {
            question.Kind = QStringLiteral("без строки «ANSWER:»");
        } else {
            bool found = false;
            for (const auto& [letter, text] : pending.options) {
                const bool right = letter == answer && !found;
                found = found || right;
                question.Answers.push_back({PlainText(text), right ? 100.0 : 0.0});
            }
        }
        importing::AddQuestion(result, ++number, std::move(question));
        pending = Pending();
    };

    for (const QString& raw : lines) {
        const QStringView line = QStringView(raw).trimmed();
        QChar letter;
        QStringView optionText;
        if (line.isEmpty())
            continue; // a question ends with its ANSWER line, not with a blank one
        if (IsAnswerLine(line, letter)) {
            if (pending.started())
                finish(letter, true);
            continue;
        }
        const QChar option = OptionOf(line, optionText);
        if (!option.isNull() && !pending.text.isEmpty()) {
            pending.options.push_back({option, optionText.toString()});
            continue;
        }
        if (!pending.options.empty())
            finish(QChar(), false); // a new question began before this one's ANSWER line
        pending.text << line.toString();
    }
    if (pending.started())
        finish(QChar(), false);
    return result;
}

} // namespace bravikon
