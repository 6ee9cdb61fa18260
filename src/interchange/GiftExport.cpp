// SPDX-License-Identifier: GPL-3.0-or-later
// A question file out to Moodle as GIFT, UTF-8, each record a multiple-choice question. Texts are
// written as HTML so that any character survives the way back.

#include "interchange/ExportRules.h"

namespace bravikon {

namespace {

// GIFT's special characters escaped, in a text that is HTML already.
QString GiftEscaped(const QString& html) {
    QString out;
    out.reserve(html.size() + 8);
    for (QChar c : html) {
        if (QStringView(u"~=#{}:\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString GiftText(const QString& text) {
    QString html = text.toHtmlEscaped();
    // A percent sign first in an answer would read as a weight.
    if (html.startsWith(QLatin1Char('%')))
        html.replace(0, 1, QStringLiteral("&#37;"));
    // A bracket first in an answer would read as a format marker such as "[plain]".
    if (html.startsWith(QLatin1Char('[')))
        html.replace(0, 1, QStringLiteral("&#91;"));
    return GiftEscaped(html);
}

} // namespace

ExportResult ExportGift(const QuestionRecords& records) {
    ExportResult result;
    QString text;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const QuestionRecord& record = records[k];
        if (!record.Picture.isEmpty())
            text += QStringLiteral("// картинка: ") + record.Picture + QLatin1Char('\n');
        // No title: Moodle names the question after its text.
        text += QStringLiteral("[html]") + GiftText(record.Question) + QStringLiteral(" {\n=") +
                GiftText(exporting::AnswerAsShown(record.RightAnswer)) + QLatin1Char('\n');
        for (const QString& wrong : record.WrongAnswers)
            text += QLatin1Char('~') + GiftText(exporting::AnswerAsShown(wrong)) + QLatin1Char('\n');
        if (!record.Hint.isEmpty())
            text += QStringLiteral("####") + GiftText(record.Hint) + QLatin1Char('\n');
        text += QStringLiteral("}\n\n");
    }
    exporting::WarnAboutNotes(records, result.Warnings);
    result.Bytes = text.toUtf8();
    return result;
}

} // namespace bravikon
