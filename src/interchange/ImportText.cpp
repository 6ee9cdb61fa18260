// SPDX-License-Identifier: GPL-3.0-or-later
// What the importers share: decoding a source, HTML to plain text, the rule for which questions
// fit the game, and telling the formats apart.

#include "interchange/Import.h"
#include "interchange/ImportRules.h"
#include "interchange/PictureFit.h"
#include "questions/QuestionFile.h"
#include "system/Plural.h"

#include <libxml/HTMLparser.h>

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace bravikon {

// Maps each format to the lower-case name that SourceFormatFromName accepts back; MoodleXml, and
// any value outside the four cases, falls through to "moodle".
QString SourceFormatName(SourceFormat format) {
    switch (format) {
    case SourceFormat::Gift:
        return QStringLiteral("gift");
    case SourceFormat::Aiken:
        return QStringLiteral("aiken");
    case SourceFormat::Csv:
        return QStringLiteral("csv");
    case SourceFormat::MoodleXml:
        break;
    }
    return QStringLiteral("moodle");
}

// Compares the name with the four format names case-insensitively, so "GIFT" or "Moodle" are
// accepted; anything else, an empty name included, gives nullopt.
std::optional<SourceFormat> SourceFormatFromName(const QString& name) {
    for (SourceFormat format :
         {SourceFormat::Gift, SourceFormat::Aiken, SourceFormat::Csv, SourceFormat::MoodleXml}) {
        if (name.compare(SourceFormatName(format), Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

// Guesses the format first from the file's suffix, then from its decoded text, and gives nullopt
// when neither settles it.
std::optional<SourceFormat> DetectSourceFormat(const QString& fileName, const QByteArray& bytes) {
    // The text after the last dot, lower-cased; a name with no dot yields the whole name, since
    // lastIndexOf returns -1 and mid then starts at 0.
    const QString suffix = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (suffix == QLatin1String("gift"))
        return SourceFormat::Gift;
    if (suffix == QLatin1String("xml"))
        return SourceFormat::MoodleXml;
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv"))
        return SourceFormat::Csv;

    // Any other suffix (".txt", or none) is settled by the content, decoded the way the importers
    // decode it so that the tests below see characters, not bytes.
    const QString text = DecodeSource(bytes);
    static const QRegularExpression answerLine(QStringLiteral("^[ \\t]*ANSWER:[ \\t]*\\S"),
                                               QRegularExpression::MultilineOption);
    // The tests run in this order, so a text with both an "ANSWER:" line and a "{...}" pair counts
    // as Aiken, and one with braces and "<quiz" counts as GIFT.
    if (answerLine.match(text).hasMatch())
        return SourceFormat::Aiken;
    // Only a '{' with a '}' somewhere after it counts; a lone brace is not enough.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    if (open >= 0 && text.indexOf(QLatin1Char('}'), open) > open)
        return SourceFormat::Gift;
    // Leading white space is trimmed before looking for the XML declaration; "<quiz" anywhere in
    // the text also counts.
    if (text.trimmed().startsWith(QLatin1String("<?xml")) || text.contains(QLatin1String("<quiz")))
        return SourceFormat::MoodleXml;
    return std::nullopt;
}

namespace {

// Whether bytes are UTF-8 but for a few stray bytes: many valid sequences of two to four bytes,
// few bytes that fit none. Windows-1251 letters seldom make a valid sequence.
bool MostlyUtf8(QByteArrayView bytes) {
    // Counts well-formed multi-byte sequences against bytes that start or continue none; ASCII
    // bytes count as neither.
    qsizetype valid = 0, invalid = 0;
    const qsizetype size = bytes.size();
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    for (qsizetype i = 0; i < size;) {
        const uchar lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF get length 0 and so count as invalid, as do lone
        // continuation bytes 0x80 to 0xBF.
        const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        // A sequence cut short by the end of the data is invalid, and every byte after the lead
        // must have the form 10xxxxxx.
        bool ok = length > 0 && i + length <= size;
        for (int k = 1; ok && k < length; ++k)
            ok = (data[i + k] & 0xC0) == 0x80;
        if (ok && length == 3) // no surrogates, no overlong forms
            ok = !(lead == 0xE0 && data[i + 1] < 0xA0) && !(lead == 0xED && data[i + 1] >= 0xA0);
        if (ok && length == 4)
            ok = !(lead == 0xF0 && data[i + 1] < 0x90) && !(lead == 0xF4 && data[i + 1] >= 0x90);
        if (ok) {
            ++valid;
            i += length;
        } else {
            ++invalid;
            ++i;
        }
    }
    // At most one stray byte per eight valid sequences: 40 sequences allow 5 stray bytes, 6 fail.
    // Pure ASCII has no sequences at all and gives false.
    return valid > 0 && invalid * 8 <= valid;
}

// UTF-16 without a byte-order mark: its ASCII characters put a zero byte in every other place.
std::optional<FileEncoding> Utf16WithoutMark(QByteArrayView bytes) {
    // Looks at no more than the first 65536 bytes, as 32768 pairs; an odd last byte is left out.
    // Fewer than two pairs tell nothing.
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), 1 << 16) / 2;
    if (pairs < 2)
        return std::nullopt;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype k = 0; k < pairs; ++k) {
        evenZeros += bytes[2 * k] == 0;
        oddZeros += bytes[2 * k + 1] == 0;
    }
    // Little-endian ASCII puts its zero in the odd place. At least a third of the pairs must have
    // it there, and the even places must be almost free of zeros: 100 pairs with 40 odd zeros and
    // 1 even zero pass (120 >= 100, 20 < 40); with 2 even zeros they fail (40 is not < 40).
    if (oddZeros * 3 >= pairs && evenZeros * 20 < oddZeros)
        return FileEncoding::Utf16LE;
    if (evenZeros * 3 >= pairs && oddZeros * 20 < evenZeros)
        return FileEncoding::Utf16BE;
    return std::nullopt;
}

} // namespace

// Chooses the encoding of a source. marked, when given, ends up true for an accepted UTF-8 mark or
// a UTF-16 result of DetectEncoding, and false for every other outcome.
FileEncoding SourceEncoding(const QByteArray& bytes, bool* marked) {
    if (marked)
        *marked = true;
    // A UTF-8 mark is believed only if what follows it is UTF-8 too, valid or mostly so; a mark
    // placed before Windows-1251 text falls through to the checks below. A file that is nothing
    // but the mark counts as UTF-8 with mark.
    if (bytes.startsWith("\xEF\xBB\xBF") &&
        (bytes.size() == 3 || MostlyUtf8(QByteArrayView(bytes).sliced(3)) ||
         QByteArrayView(bytes).sliced(3).isValidUtf8()))
        return FileEncoding::Utf8WithBom;
    const FileEncoding detected = DetectEncoding(bytes);
    if (detected == FileEncoding::Utf16LE || detected == FileEncoding::Utf16BE)
        return detected;
    // From here on the encoding is inferred from the bytes, not marked.
    if (marked)
        *marked = false;
    if (detected == FileEncoding::Utf8)
        return detected;
    // Only text with zero bytes is tested for unmarked UTF-16, since its ASCII characters always
    // produce them.
    if (bytes.contains('\0')) {
        if (const std::optional<FileEncoding> utf16 = Utf16WithoutMark(bytes))
            return *utf16;
    }
    // What is left is a choice between UTF-8 with a few stray bytes and Windows-1251; a text with
    // no multi-byte sequence at all lands on Windows-1251.
    return MostlyUtf8(bytes) ? FileEncoding::Utf8 : FileEncoding::Windows1251;
}

QString DecodeSource(const QByteArray& bytes) {
    bool marked = false;
    const FileEncoding encoding = SourceEncoding(bytes, &marked);
    if (!marked && (encoding == FileEncoding::Utf16LE || encoding == FileEncoding::Utf16BE))
        return DecodeBytes(QByteArray(2, '\0') + bytes, encoding); // as if it had its mark
    return DecodeBytes(bytes, encoding);
}

namespace {

// One look at a text: whether it has white space to simplify, and whether it may hold HTML.
struct Shape {
    bool simple = true;  // no white space but single spaces between words, no stray marks
    bool markup = false; // a '<' or a '&'
};

Shape ShapeOf(const QString& text) {
    Shape shape;
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    // Leading or trailing white space already makes the text not simple; an empty text is simple.
    shape.simple = size == 0 || (!data[0].isSpace() && !data[size - 1].isSpace());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        // Below U+1680 only these are white space; Cyrillic and the rest need no closer look.
        if (c > 0x20 && c < 0x1680 && c != 0x85 && c != 0xA0) {
            shape.markup = shape.markup || c == u'<' || c == u'&';
            continue;
        }
        // A space is a fault only right after another space; any other white space (tab, line end,
        // U+0085, no-break space, wider Unicode spaces) or U+FEFF always is. Control characters
        // that are not white space leave the text simple. "a  b" and "a\tb" are not simple, "a b"
        // is.
        if (c == u' ' ? i > 0 && data[i - 1] == QLatin1Char(' ') : QChar::isSpace(c) || c == 0xFEFF)
            shape.simple = false;
    }
    return shape;
}

// A text of that shape with its white space simplified and stray marks dropped.
QString Simplified(const QString& text, Shape shape) {
    // Most texts have nothing to simplify: keep them instead of copying.
    if (shape.simple)
        return text;
    // A byte-order mark inside a text (a file glued to another, a spreadsheet cell pasted from
    // one) is invisible and means nothing; left in, it would sit between a teacher's words.
    QString cleaned = text;
    cleaned.remove(QChar(0xFEFF));
    // simplified() trims both ends and turns each run of white space into a single space.
    return cleaned.simplified();
}

} // namespace

// Only white space is simplified; no HTML is interpreted, so "&amp;" stays as written.
QString PlainText(const QString& text) {
    return Simplified(text, ShapeOf(text));
}

namespace {

// Every entity HTML 4 names, from libxml2's table.
char32_t NamedEntity(const QString& name) {
    // Characters outside Latin-1 become '?' in toLatin1, so such names find no entity.
    const QByteArray latin = name.toLatin1();
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(latin.constData()));
    if (entity)
        return char32_t(entity->value);
    // 0 means no such entity; HtmlToText then keeps the '&' and the name as written.
    return name == QLatin1String("apos") ? U'\'' : 0; // XML's, which HTML 4 lacks and Moodle writes
}

// Tags after which the text goes on as a new line or block: they leave a space.
bool BreaksText(QStringView tag) {
    // Names compare case-insensitively, so <BR> breaks like <br>; closing tags such as </p> break
    // as well, since the caller passes the name without its slash.
    static const QStringList breaking = {"br", "p",  "div",        "li", "ul",  "ol", "tr",
                                         "td", "th", "table",      "h1", "h2",  "h3", "h4",
                                         "h5", "h6", "blockquote", "hr", "pre", "dd", "dt"};
    for (const QString& name : breaking) {
        if (tag.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The end of the tag that starts at text[open] ('<'), quotes in attributes respected; -1 if none.
qsizetype TagEnd(const QString& text, qsizetype open) {
    // Holds the quote that opened an attribute value while inside it, so a '>' there does not end
    // the tag: in <img alt="a>b"> the end is the last '>'. An unclosed quote or a missing '>'
    // gives -1.
    QChar quote;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return -1;
}

} // namespace

QString HtmlToText(const QString& html, QStringList* rewritten) {
    const Shape shape = ShapeOf(html);
    // Without '<' or '&' there is nothing to decode, so the text only has its white space
    // simplified.
    if (!shape.markup)
        return Simplified(html, shape);
    QString out;
    out.reserve(html.size());
    const qsizetype size = html.size();
    // Only one script is open at a time; a <sup> or <sub> inside an open one is dropped like any
    // other tag.
    char16_t script = 0; // '^' inside <sup>, '_' inside <sub>
    qsizetype scriptStart = 0;
    // Ends a power or index: keeps what was written since it began, reports it together with the
    // word it is attached to, and clears the open script.
    auto closeScript = [&] {
        QString written = out.mid(scriptStart);
        written.replace(QChar(0x2212), QLatin1Char('-')); // the minus of "10^−19" as typed
        // An empty <sup></sup> left only its '^'; that is dropped and not reported.
        if (written == QLatin1String("^"))
            written.clear();
        out.truncate(scriptStart);
        out += written;
        if (rewritten && !written.isEmpty()) {
            // Goes back from the script's start to the previous white space, so the report shows
            // the whole place: 10<sup>5</sup> reports "10^5", and H<sub>2</sub>O reports "H2",
            // because the "O" is not written yet.
            qsizetype word = scriptStart;
            while (word > 0 && !out[word - 1].isSpace())
                --word;
            rewritten->append(out.mid(word));
        }
        script = 0;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<') && i + 1 < size) {
            const QChar next = html[i + 1];
            // A comment is skipped whole; one that is never closed swallows the rest of the text.
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? size : end + 2;
                continue;
            }
            // Only a '<' followed by a letter, '/', '!' or '?' can open a tag; "a < b" or "x<5"
            // keeps its '<' as text.
            if (next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!') ||
                next == QLatin1Char('?')) {
                const qsizetype end = TagEnd(html, i);
                // An unterminated tag is not removed: its '<' is copied as text and reading goes
                // on with the next character.
                if (end > 0) {
                    qsizetype nameStart = i + 1 + (next == QLatin1Char('/') ? 1 : 0);
                    qsizetype nameEnd = nameStart;
                    // The name is the run of letters and digits after "<" or "</": "<h1 class=x>"
                    // gives "h1", while "<!DOCTYPE html>" gives an empty name and is simply
                    // dropped.
                    while (nameEnd < end && (html[nameEnd].isLetterOrNumber()))
                        ++nameEnd;
                    const QStringView name = QStringView(html).mid(nameStart, nameEnd - nameStart);
                    // The content of <script> and <style> is not text: everything up to the
                    // matching close tag is skipped, and the rest of the text if that tag is
                    // missing.
                    if (next != QLatin1Char('/') &&
                        (name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
                         name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
                        const qsizetype close =
                            html.indexOf(QLatin1String("</") + name.toString(), end, Qt::CaseInsensitive);
                        const qsizetype closeEnd = close < 0 ? -1 : TagEnd(html, close);
                        i = closeEnd < 0 ? size : closeEnd;
                        continue;
                    }
                    // The space keeps the words of adjacent blocks apart: "<p>a</p><p>b</p>" reads
                    // "a b", not "ab"; PlainText at the end merges any spaces left over.
                    if (BreaksText(name))
                        out += QLatin1Char(' ');
                    const bool sup = name.compare(QLatin1String("sup"), Qt::CaseInsensitive) == 0;
                    if (sup || name.compare(QLatin1String("sub"), Qt::CaseInsensitive) == 0) {
                        // Only a closing tag of the same kind as the open script ends it; a stray
                        // </sub> inside a power is dropped like any other tag.
                        if (next != QLatin1Char('/') && !script) {
                            script = sup ? u'^' : u'_';
                            scriptStart = out.size();
                            // A power is "^" and its characters: 10<sup>5</sup> is 10^5, not 105.
                            if (sup)
                                out += QLatin1Char('^');
                        } else if (next == QLatin1Char('/') && script == (sup ? u'^' : u'_')) {
                            closeScript();
                        }
                    }
                    i = end;
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            const qsizetype semicolon = html.indexOf(QLatin1Char(';'), i + 1);
            // An entity needs a ';' within twelve characters of the '&' and a name of at least one
            // character; "&amp" without ';' and "&;" stay as written.
            if (semicolon > i + 1 && semicolon - i <= 12) {
                const QString name = html.mid(i + 1, semicolon - i - 1);
                char32_t code = 0;
                if (name.startsWith(QLatin1Char('#'))) {
                    bool ok = false;
                    const bool hex =
                        name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
                    // "&#65;" and "&#x41;" both give 'A'; "&#;" and "&#x;" do not parse and stay
                    // as written.
                    const uint value = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
                    // Zero, values past U+10FFFF and lone surrogate halves are refused, which
                    // leaves the entity as written.
                    if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                        code = value;
                } else {
                    code = NamedEntity(name);
                }
                if (code != 0) {
                    // A no-break space becomes a plain one, so it merges with the spaces around
                    // it.
                    out += code == 0xA0 ? QString(QLatin1Char(' ')) : QString::fromUcs4(&code, 1);
                    i = semicolon;
                    continue;
                }
            }
        }
        // Every character that is not part of recognised markup is copied unchanged.
        out += c;
    }
    // A script still open at the end is closed here, so it is written and reported all the same.
    if (script)
        closeScript();
    // Block breaks, no-break spaces and decoded entities can leave extra or doubled spaces; they
    // are merged here.
    return PlainText(out);
}

namespace importing {

// "a\r\nb\n" gives ["a", "b"] and "a\n\nb" gives ["a", "", "b"]; a final line end adds no empty
// line, and an empty text gives no lines.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            // CR LF counts as one line end, not two.
            if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

namespace {

// Up to six significant digits: 33.3333333 shows as "33.3333%", 50 as "50%".
QString Percent(double fraction) {
    return QString::number(fraction, 'g', 6) + QLatin1Char('%');
}

// Quotes the texts of the answers from index from on, in the order given, joined by ", ".
template <typename List> QString QuotedList(const List& answers, qsizetype from = 0) {
    QStringList quoted;
    for (qsizetype k = from; k < qsizetype(answers.size()); ++k)
        quoted << QStringLiteral("«%1»").arg(answers[k]->Text);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

void ReportScripts(const QStringList& rewritten, SourceQuestion& question) {
    QStringList powers, indices;
    // A place holding '^' came from <sup>, any other from <sub>; each kind becomes one change that
    // lists every place in reading order.
    for (const QString& place : rewritten)
        (place.contains(QLatin1Char('^')) ? powers : indices) << QStringLiteral("«%1»").arg(place);
    if (!powers.isEmpty())
        question.Changes.push_back(
            Change(ProblemKind::ScriptWritten,
                   QStringLiteral("степени записаны через «^»: %1").arg(powers.join(QStringLiteral(", ")))));
    if (!indices.isEmpty())
        question.Changes.push_back(Change(
            ProblemKind::ScriptWritten,
            QStringLiteral("нижние индексы записаны в строку: %1").arg(indices.join(QStringLiteral(", ")))));
}

// The checks run in a fixed order, and the first that fails decides the single reason recorded:
// unplayable type, empty question, unreadable bytes, an empty answer, several right answers,
// partial credit, no right answer, fewer than three wrong ones. A skipped question loses the
// changes made while reading it.
void AddQuestion(ImportResult& result, int number, SourceQuestion&& question) {
    // The title is kept under the question's number whether the question is then imported or
    // skipped.
    if (!question.Title.isEmpty())
        result.Titles[number] = PlainText(question.Title);
    auto skip = [&](ProblemKind kind, const QString& reason) {
        result.Skipped.push_back({kind, QString(), number, std::nullopt, reason});
    };
    if (!question.Kind.isEmpty()) {
        skip(ProblemKind::UnplayableType,
             QStringLiteral("вопрос типа «%1»: в игре бывают только вопросы с одним верным ответом и тремя "
                            "неверными")
                 .arg(question.Kind));
        return;
    }
    if (question.Text.isEmpty()) {
        skip(ProblemKind::EmptyQuestion, QStringLiteral("пустой вопрос"));
        return;
    }
    // Bytes that were no text in the source's encoding: what they stood for is unknown.
    auto unreadable = [](const QString& text) { return text.contains(QChar::ReplacementCharacter); };
    // A single U+FFFD in the text, the hint or any answer skips the whole question.
    if (unreadable(question.Text) || unreadable(question.Hint) ||
        std::any_of(question.Answers.begin(), question.Answers.end(),
                    [&](const SourceAnswer& answer) { return unreadable(answer.Text); })) {
        skip(ProblemKind::UnreadableBytes,
             QStringLiteral("в тексте есть байты, которые не читаются как буквы (UTF-8); "
                            "исправьте это место в источнике"));
        return;
    }
    // Pointers into question.Answers; they stay valid because Answers is never moved out of the
    // question.
    QVarLengthArray<const SourceAnswer*, 8> right, partial, wrong;
    for (const SourceAnswer& answer : question.Answers) {
        if (answer.Text.isEmpty()) {
            skip(ProblemKind::EmptyAnswer, QStringLiteral("пустой ответ"));
            return;
        }
        constexpr double kEpsilon = 1e-6;
        // Fractions are compared with a tolerance: 99.9999995 counts as right, 50 as partial
        // credit, and 0 or a negative fraction such as -33.333 as wrong.
        if (answer.Fraction >= 100 - kEpsilon)
            right.push_back(&answer);
        else if (answer.Fraction > kEpsilon)
            partial.push_back(&answer);
        else
            wrong.push_back(&answer);
    }
    if (right.size() > 1) {
        skip(ProblemKind::SeveralRightAnswers,
             QStringLiteral("несколько верных ответов: %1").arg(QuotedList(right)));
        return;
    }
    // Partial credit makes a question unplayable even when one right and three wrong answers are
    // also present; the message shows the first partial answer's percentage.
    if (!partial.empty()) {
        skip(ProblemKind::PartialCredit, QStringLiteral("ответ с частичным баллом (%1): %2")
                                             .arg(Percent(partial[0]->Fraction), QuotedList(partial)));
        return;
    }
    if (right.empty()) {
        skip(ProblemKind::NoRightAnswer, QStringLiteral("нет верного ответа"));
        return;
    }
    // With two wrong answers, say, the reason is that count in its proper plural form, followed by
    // the remark that three are needed.
    if (wrong.size() < 3) {
        skip(ProblemKind::TooFewWrongAnswers,
             CountOf(wrong.size(), QStringLiteral("неверный ответ"), QStringLiteral("неверных ответа"),
                     QStringLiteral("неверных ответов")) +
                 QStringLiteral(", а нужно три"));
        return;
    }

    ImportedQuestion imported;
    imported.Number = number;
    imported.Record.Question = std::move(question.Text);
    // right[0] is copied, not moved, from the answer it points to.
    imported.Record.RightAnswer = right[0]->Text;
    // Only the first three wrong answers in source order are used; the rest are reported further
    // down.
    for (std::size_t k = 0; k < 3; ++k)
        imported.Record.WrongAnswers[k] = wrong[qsizetype(k)]->Text;
    imported.Record.Hint = std::move(question.Hint);
    imported.Record.Picture = std::move(question.PictureName);
    imported.Changes = std::move(question.Changes);
    // Without picture data, the name from the source stays as it is; with data, the name follows
    // what FitPicture made of it.
    if (!question.PictureData.isEmpty()) {
        // Only what reads as a picture is written, under its real format's name, fitted to the box.
        FittedPicture picture = FitPicture(question.PictureData);
        // The source bytes are released at once; only the fitted data is kept.
        question.PictureData.clear();
        const QString given = imported.Record.Picture;
        // A picture that could not be written leaves the question with none, and the reason,
        // prefixed with the given name, becomes a change.
        if (!picture.Written()) {
            imported.Changes.push_back(
                Change(ProblemKind::PictureNotCarried, QStringLiteral("«%1»: %2").arg(given, picture.Note)));
            imported.Record.Picture.clear();
        } else {
            // A ".jpeg" name for a JPEG keeps its name instead of being renamed to ".jpg".
            const bool jpeg = picture.Suffix == QLatin1String("jpg") &&
                              given.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
            const QString named = jpeg ? given : WithSuffix(given, picture.Suffix);
            // Only a real change of name counts; a difference in letter case alone is not
            // reported.
            const bool renamed = named.compare(given, Qt::CaseInsensitive) != 0;
            // When the picture was scaled, only the scaling note is reported, even if the name
            // changed too.
            if (!picture.Note.isEmpty())
                imported.Changes.push_back(
                    Change(ProblemKind::PictureScaled, QStringLiteral("«%1»: %2").arg(given, picture.Note)));
            else if (renamed)
                imported.Changes.push_back(Change(
                    ProblemKind::PictureRenamed,
                    QStringLiteral("картинка «%1» названа «%2» по её настоящему формату").arg(given, named)));
            imported.Record.Picture = named;
            imported.PictureData = std::move(picture.Data);
        }
    }
    // The answer bar takes a single "&" as the mark of a shortcut letter and hides it.
    QStringList doubled;
    // Only the four answers are doubled; the question and the hint keep a single '&'. "Q&A"
    // becomes "Q&&A".
    for (QString* answer : {&imported.Record.RightAnswer, &imported.Record.WrongAnswers[0],
                            &imported.Record.WrongAnswers[1], &imported.Record.WrongAnswers[2]}) {
        if (!answer->contains(QLatin1Char('&')))
            continue;
        doubled << QStringLiteral("«%1»").arg(*answer);
        answer->replace(QLatin1Char('&'), QLatin1String("&&"));
    }
    if (!doubled.isEmpty())
        imported.Changes.push_back(
            Change(ProblemKind::AmpersandDoubled,
                   QStringLiteral("знак «&» в ответах записан как «&&», чтобы игра его показала: %1")
                       .arg(doubled.join(QStringLiteral(", ")))));
    // The dropped wrong answers are listed from the fourth on.
    if (wrong.size() > 3) {
        imported.Changes.push_back(
            Change(ProblemKind::ExtraWrongAnswers,
                   QStringLiteral("лишние неверные ответы отброшены: %1").arg(QuotedList(wrong, 3))));
    }
    // Changes made by Change() carry record 0; here each one, those made while reading included,
    // gets the question's number.
    for (Problem& change : imported.Changes)
        change.Record = number;
    // Decoding leaves texts room to spare (UTF-8 Cyrillic: twice their size); a large bank keeps
    // only what it holds.
    for (int field = 0; field < kRecordFields; ++field)
        imported.Record[RecordField(field)].squeeze();
    // Questions are kept in the order AddQuestion is called for them.
    result.Questions.push_back(std::move(imported));
}

} // namespace importing

// Hands the source to the importer of its format; MoodleXml, and any value outside the four cases,
// goes to ImportMoodleXml.
ImportResult ImportQuestions(SourceFormat format, const QByteArray& source) {
    switch (format) {
    case SourceFormat::Gift:
        return ImportGift(source);
    case SourceFormat::Aiken:
        return ImportAiken(source);
    case SourceFormat::Csv:
        return ImportCsv(source);
    case SourceFormat::MoodleXml:
        break;
    }
    return ImportMoodleXml(source);
}

// A question is unwritable when RefusedTexts refuses any of its texts; all the reasons are joined
// by "; " into one skip.
std::optional<Problem> UnwritableQuestion(const QuestionRecord& record, int number) {
    const std::vector<Problem> refused = RefusedTexts(record, number);
    if (refused.empty())
        return std::nullopt;
    return Problem{ProblemKind::NoStandIn, QString(), number, std::nullopt,
                   JoinMessages(refused, QStringLiteral("; "))};
}

// Removes the questions that cannot be written, keeping the others in their order, and adds their
// reasons to the skipped list.
void SkipUnwritable(ImportResult& result) {
    // In place: a large bank is not held twice.
    auto kept = result.Questions.begin();
    bool skipped = false;
    for (auto it = result.Questions.begin(); it != result.Questions.end(); ++it) {
        if (std::optional<Problem> skip = UnwritableQuestion(it->Record, it->Number)) {
            result.Skipped.push_back(std::move(*skip));
            skipped = true;
        } else {
            // kept trails it, so a question is moved only after an earlier one has been dropped.
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
    }
    // Everything from kept on is moved-from or dropped and is cut off.
    result.Questions.erase(kept, result.Questions.end());
    // Skips added here come after those AddQuestion made; the stable sort by number interleaves
    // them and keeps two reasons with the same number in the order they were added.
    if (skipped)
        std::stable_sort(result.Skipped.begin(), result.Skipped.end(),
                         [](const Problem& a, const Problem& b) { return a.Record < b.Record; });
}

} // namespace bravikon
