// GIFT, as Moodle reads it: questions separated by blank lines, "//" comment lines, an optional
// ::title::, a [format] marker, and the answers in braces: "=" right, "~" wrong, "%n%" weights,
// "#" feedback, "####" general feedback. Backslash escapes the special characters.

#include "questions/Import.h"
#include "questions/ImportRules.h"

namespace bravikon {

namespace {

using importing::SourceAnswer;
using importing::SourceQuestion;

// Html is the default. Only the [plain] and [markdown] markers select Plain.
enum class TextFormat { Html, Plain };

// The position of the first c at or after from that no backslash escapes; -1 if none.
qsizetype FindUnescaped(QStringView text, QChar c, qsizetype from = 0)
{
    // A backslash makes the loop skip the unit after it, so "\=" never matches '='. A backslash as
    // the last unit just ends the loop.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == c)
            return i;
    }
    return -1;
}

// A multi-character mark such as "::", "->" or "####" may only begin at an unescaped position. In
// "a\::b", the search for "::" skips the escaped colon, sees ":b" and returns -1.
qsizetype FindUnescaped(QStringView text, QLatin1StringView what, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text.mid(i).startsWith(what))
            return i;
    }
    return -1;
}

QString Unescape(QStringView text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (QStringView(u"~=#{}:\\").contains(next)) {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Escapes are removed before the format conversion, so the converters only ever see the plain
// characters.
QString Text(QStringView raw, TextFormat format)
{
    const QString text = Unescape(raw);
    return format == TextFormat::Html ? HtmlToText(text) : PlainText(text);
}

// Only the part before an unescaped '#' feedback is compared, trimmed and case-insensitively. For
// example, "TRUE#Right" is true/false, but "yes" is not.
bool IsTrueFalse(QStringView answers)
{
    const qsizetype feedback = FindUnescaped(answers, QLatin1Char('#'));
    const QStringView value = (feedback < 0 ? answers : answers.left(feedback)).trimmed();
    for (const char* word : {"T", "F", "TRUE", "FALSE"}) {
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A kind that is not imported gets a Russian name in Kind and returns early with no Answers.
// Multiple-choice questions leave Kind empty and fill Answers.
SourceQuestion ParseQuestion(QStringView block)
{
    SourceQuestion question;
    QStringView rest = block.trimmed();
    // The title is skipped only when a closing "::" is found. Otherwise "::" stays at the start of
    // the text.
    if (rest.startsWith(QLatin1String("::"))) {
        const qsizetype end = FindUnescaped(rest, QLatin1StringView("::"), 2);
        if (end >= 0)
            rest = rest.mid(end + 2).trimmed();
    }
    TextFormat format = TextFormat::Html;
    // Only one marker is recognized, and only right at the start after the title.
    for (const char* marker : {"[html]", "[moodle]", "[plain]", "[markdown]"}) {
        if (rest.startsWith(QLatin1String(marker))) {
            rest = rest.mid(qsizetype(qstrlen(marker)));
            const QLatin1StringView name(marker);
            format = name == QLatin1String("[plain]") || name == QLatin1String("[markdown]") ? TextFormat::Plain
                                                                                              : TextFormat::Html;
            break;
        }
    }

    // A block with no unescaped '{' is only a description.
    const qsizetype open = FindUnescaped(rest, QLatin1Char('{'));
    if (open < 0) {
        question.Kind = QStringLiteral("описание");
        return question;
    }
    const qsizetype close = FindUnescaped(rest, QLatin1Char('}'), open + 1);
    if (close < 0) {
        question.Kind = QStringLiteral("без закрывающей скобки «}»");
        return question;
    }
    const QStringView before = rest.left(open);
    const QStringView after = rest.mid(close + 1);
    QStringView answers = rest.mid(open + 1, close - open - 1);

    // Answers in the middle of the sentence: the gap shows where they stood.
    if (!after.trimmed().isEmpty())
        question.Text = Text(before.toString() + QStringLiteral(" _____ ") + after.toString(), format);
    else
        question.Text = Text(before, format);

    // The general feedback must be cut off before the answers are examined. Otherwise its '#'
    // characters would look like a numeric question or per-answer feedback.
    const qsizetype general = FindUnescaped(answers, QLatin1StringView("####"));
    if (general >= 0) {
        question.Hint = Text(answers.mid(general + 4), format);
        answers = answers.left(general);
    }
    const QStringView trimmed = answers.trimmed();
    if (trimmed.isEmpty()) {
        question.Kind = QStringLiteral("эссе");
        return question;
    }
    if (trimmed.startsWith(QLatin1Char('#'))) {
        question.Kind = QStringLiteral("числовой ответ");
        return question;
    }
    if (IsTrueFalse(trimmed)) {
        question.Kind = QStringLiteral("верно/неверно");
        return question;
    }

    // The answers: each starts at an unescaped "=" or "~".
    std::vector<qsizetype> starts;
    // Every unescaped '=' or '~' starts an answer, and the answer runs up to the next such marker.
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == QLatin1Char('\\'))
            ++i;
        else if (trimmed[i] == QLatin1Char('=') || trimmed[i] == QLatin1Char('~'))
            starts.push_back(i);
    }
    // Text before the first marker, or no marker at all, means the braces cannot be read as
    // answers.
    if (starts.empty() || starts[0] != 0) {
        question.Kind = QStringLiteral("с ответами, которые не удалось разобрать");
        return question;
    }
    bool anyWrongMarker = false;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : trimmed.size();
        const bool right = trimmed[starts[k]] == QLatin1Char('=');
        anyWrongMarker = anyWrongMarker || !right;
        QStringView content = trimmed.mid(starts[k] + 1, end - starts[k] - 1).trimmed();
        // A right answer containing "->" makes the question a matching one, and the answers
        // collected so far are dropped.
        if (right && FindUnescaped(content, QLatin1StringView("->")) >= 0) {
            question.Kind = QStringLiteral("на соответствие");
            return question;
        }
        SourceAnswer answer;
        // '=' gives 100 and '~' gives 0 unless "%n%" parses. For example, "~%50%half" has Fraction
        // 50 and text "half". "%x%" keeps the default but still loses the marker.
        answer.Fraction = right ? 100 : 0;
        if (content.startsWith(QLatin1Char('%'))) {
            const qsizetype percent = content.indexOf(QLatin1Char('%'), 1);
            if (percent > 0) {
                bool ok = false;
                const double weight = content.mid(1, percent - 1).trimmed().toString().toDouble(&ok);
                if (ok)
                    answer.Fraction = weight;
                content = content.mid(percent + 1);
            }
        }
        // Per-answer feedback after an unescaped '#' is discarded.
        const qsizetype feedback = FindUnescaped(content, QLatin1Char('#'));
        if (feedback >= 0)
            content = content.left(feedback);
        answer.Text = Text(content, format);
        question.Answers.push_back(std::move(answer));
    }
    // When no answer uses '~', the question is a short answer, and Answers is still filled.
    if (!anyWrongMarker)
        question.Kind = QStringLiteral("короткий ответ");
    return question;
}

} // namespace

// Blank lines end a block. "//" and "$CATEGORY:" lines are dropped without ending one. Blocks are
// numbered from 1 in file order.
ImportResult ImportGift(const QByteArray& source)
{
    const QString text = DecodeSource(source);
    ImportResult result;
    int number = 0;
    QString block;
    // Because of the isEmpty check, consecutive blank lines consume no question number.
    auto flush = [&] {
        if (block.isEmpty())
            return;
        importing::AddQuestion(result, ++number, ParseQuestion(block));
        block.clear();
    };
    const qsizetype size = text.size();
    qsizetype start = 0;
    // Using <= lets a last line without a line end be read. A line ends at '\n', '\r' or "\r\n".
    while (start <= size) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            flush();
        else if (!trimmed.startsWith(QLatin1String("//")) && !trimmed.startsWith(QLatin1String("$CATEGORY:")))
            block += block.isEmpty() ? line.toString() : QLatin1Char('\n') + line.toString();
        if (end >= size)
            break;
        // "\r\n" counts as one end. Otherwise it would yield an empty line that splits the block.
        // For "a\r\nb", end is 1, so start becomes 3.
        start = end + (text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n') ? 2 : 1);
    }
    // This catches the last block when the text does not end with a blank line.
    flush();
    return result;
}

} // namespace bravikon
