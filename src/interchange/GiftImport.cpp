// SPDX-License-Identifier: GPL-3.0-or-later
// GIFT, as Moodle reads it: questions separated by blank lines, "//" comment lines, an optional
// ::title::, a [format] marker, and the answers in braces: "=" right, "~" wrong, "%n%" weights,
// "#" feedback, "####" general feedback. Backslash escapes the special characters.
//
// Every character with a meaning in GIFT is ASCII, so the source is parsed as bytes (UTF-8 or
// Windows-1251) and only the texts are decoded: a large bank is never held as one decoded copy.

#include "interchange/Import.h"
#include "interchange/ImportRules.h"
#include "questions/FileText.h"
#include "questions/QuestionFile.h"

#include <cstring>

namespace bravikon {

namespace {

using importing::SourceAnswer;
using importing::SourceQuestion;
using Bytes = QByteArrayView;

// Html texts go through HtmlToText and Plain texts through PlainText; TakeFormat maps [moodle] to
// Html and [markdown] to Plain.
enum class TextFormat { Html, Plain };

// The position of the first c at or after from that no backslash escapes; -1 if none.
qsizetype FindUnescaped(Bytes text, char c, qsizetype from = 0) {
    // A backslash skips the byte after it, so an escaped c is passed over. For example, searching
    // "a\{b{" for '{' gives 4, not 2. A doubled backslash consumes itself, so a c right after it
    // is found.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == c)
            return i;
    }
    return -1;
}

// The first byte of what is read without a check, so what must not be empty. Only the first byte
// is compared before the full startsWith test.
qsizetype FindUnescaped(Bytes text, Bytes what, qsizetype from = 0) {
    const char first = what[0];
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == first && text.sliced(i).startsWith(what))
            return i;
    }
    return -1;
}

// Holds only the encoding flag. Parse is const, so one Parser serves every block of a source.
class Parser {
public:
    explicit Parser(bool utf8) : m_utf8(utf8) {}

    SourceQuestion Parse(Bytes block) const;

private:
    QString Decode(Bytes bytes) const {
        return m_utf8 ? QString::fromUtf8(bytes)
                      : FromCp1251(QByteArray::fromRawData(bytes.data(), bytes.size()));
    }

    // Trims first, then unescapes only when a backslash is present; most texts are decoded
    // straight from the bytes. Escapes are turned to bytes before decoding, which works because
    // every escaped character is ASCII. rewritten collects the superscript and subscript places
    // that HtmlToText reports.
    QString Text(Bytes raw, TextFormat format, QStringList* rewritten = nullptr) const {
        raw = raw.trimmed();
        QString text;
        if (!raw.contains('\\')) {
            text = Decode(raw);
        } else {
            QByteArray unescaped;
            unescaped.reserve(raw.size());
            for (qsizetype i = 0; i < raw.size(); ++i) {
                const char c = raw[i];
                // A backslash before any other byte, or a trailing one, is kept as it stands. "\n"
                // becomes a line break, which PlainText or HtmlToText later turns into a space.
                if (c == '\\' && i + 1 < raw.size()) {
                    const char next = raw[i + 1];
                    if (next == 'n') {
                        unescaped += '\n';
                        ++i;
                        continue;
                    }
                    if (Bytes("~=#{}:\\").contains(next)) {
                        unescaped += next;
                        ++i;
                        continue;
                    }
                }
                unescaped += c;
            }
            text = Decode(unescaped);
        }
        return format == TextFormat::Html ? HtmlToText(text, rewritten) : PlainText(text);
    }

    bool m_utf8;
};

// A leading [html], [moodle], [plain] or [markdown] marker, taken off text: the format it names.
TextFormat TakeFormat(Bytes& text, TextFormat otherwise) {
    // An unknown bracket such as "[x]" leaves text as it was and yields otherwise.
    if (!text.startsWith('['))
        return otherwise;
    static const std::pair<const char*, TextFormat> markers[] = {{"[html]", TextFormat::Html},
                                                                 {"[moodle]", TextFormat::Html},
                                                                 {"[plain]", TextFormat::Plain},
                                                                 {"[markdown]", TextFormat::Plain}};
    for (const auto& [marker, format] : markers) {
        if (text.startsWith(Bytes(marker))) {
            text = text.sliced(qstrlen(marker));
            return format;
        }
    }
    return otherwise;
}

// Feedback after an unescaped '#' is cut off first, so "T#well done" still counts. The comparison
// ignores case, so "true" and "f" match too.
bool IsTrueFalse(Bytes answers) {
    const qsizetype feedback = FindUnescaped(answers, '#');
    const Bytes value = (feedback < 0 ? answers : answers.first(feedback)).trimmed();
    for (const char* word : {"T", "F", "TRUE", "FALSE"}) {
        if (value.compare(Bytes(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The steps run in order: title, format marker, braces, general feedback, then the kind tests.
// Only multiple-choice and short-answer questions get their Answers filled. Every other case
// returns early with Kind naming the type.
SourceQuestion Parser::Parse(Bytes block) const {
    SourceQuestion question;
    Bytes rest = block.trimmed();
    // Without a closing "::" the title is not taken and stays part of the text.
    if (rest.startsWith("::")) {
        const qsizetype end = FindUnescaped(rest, Bytes("::"), 2);
        if (end >= 0) {
            question.Title = Text(rest.sliced(2, end - 2), TextFormat::Plain);
            rest = rest.sliced(end + 2).trimmed();
        }
    }
    const TextFormat format = TakeFormat(rest, TextFormat::Html);
    QStringList rewritten;

    const qsizetype open = FindUnescaped(rest, '{');
    if (open < 0) {
        question.Kind = QStringLiteral("описание");
        return question;
    }
    // The first unescaped '}' after the open brace closes the answers; a '}' meant as an answer
    // character must be written "\}".
    const qsizetype close = FindUnescaped(rest, '}', open + 1);
    if (close < 0) {
        question.Kind = QStringLiteral("без закрывающей скобки «}»");
        return question;
    }
    const Bytes before = rest.first(open);
    const Bytes after = rest.sliced(close + 1);
    Bytes answers = rest.sliced(open + 1, close - open - 1);

    // Answers in the middle of the sentence: the gap shows where they stood.
    if (!after.trimmed().isEmpty())
        question.Text = Text(before.toByteArray() + " _____ " + after.toByteArray(), format, &rewritten);
    else
        question.Text = Text(before, format, &rewritten);
    // GIFT carries no files: a picture in Moodle's file store stays there.
    if (before.contains("@@PLUGINFILE@@") || after.contains("@@PLUGINFILE@@"))
        question.Changes.push_back(importing::Change(
            ProblemKind::PictureNotCarried,
            QStringLiteral("картинка вопроса хранится в Moodle, а GIFT не переносит файлы; выгрузите вопросы "
                           "в формате Moodle XML, и картинки придут вместе с ними")));

    // The general feedback is cut off before the answers are split, so its '#' characters are not
    // read as per-answer feedback. It becomes the Hint.
    const qsizetype general = FindUnescaped(answers, Bytes("####"));
    if (general >= 0) {
        question.Hint = Text(answers.sliced(general + 4), format, &rewritten);
        answers = answers.first(general);
    }
    const Bytes trimmed = answers.trimmed();
    if (trimmed.isEmpty()) {
        question.Kind = QStringLiteral("эссе");
        return question;
    }
    if (trimmed.startsWith('#')) {
        question.Kind = QStringLiteral("числовой ответ");
        return question;
    }
    if (IsTrueFalse(trimmed)) {
        question.Kind = QStringLiteral("верно/неверно");
        return question;
    }

    // The answers: each starts at an unescaped "=" or "~".
    qsizetype starts[64];
    // The first 64 answer starts live in the array, any beyond that in more; startAt reads
    // whichever holds index k.
    std::vector<qsizetype> more;
    int count = 0;
    auto startAt = [&](int k) { return k < 64 ? starts[k] : more[std::size_t(k - 64)]; };
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '\\') {
            ++i;
        } else if (trimmed[i] == '=' || trimmed[i] == '~') {
            if (count < 64)
                starts[count] = i;
            else
                more.push_back(i);
            ++count;
        }
    }
    // Text before the first marker means the braces hold no answer list. For example, "x =a"
    // starts its first marker at 2, not 0.
    if (count == 0 || startAt(0) != 0) {
        question.Kind = QStringLiteral("с ответами, которые не удалось разобрать");
        return question;
    }
    bool anyWrongMarker = false;
    question.Answers.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        const qsizetype start = startAt(k);
        // An answer runs up to the next marker. For "=a ~b", the starts are 0 and 3, so answer 0
        // is bytes 1..2, "a ", which trims to "a".
        const qsizetype end = k + 1 < count ? startAt(k + 1) : trimmed.size();
        const bool right = trimmed[start] == '=';
        anyWrongMarker = anyWrongMarker || !right;
        Bytes content = trimmed.sliced(start + 1, end - start - 1).trimmed();
        // A "->" in a right answer marks a matching question; the whole question is then given
        // that kind.
        if (right && FindUnescaped(content, Bytes("->")) >= 0) {
            question.Kind = QStringLiteral("на соответствие");
            return question;
        }
        SourceAnswer answer;
        answer.Fraction = right ? 100 : 0;
        // A weight applies to '=' and '~' answers alike. "%50%b" gives Fraction 50 and text "b". A
        // non-numeric weight is still cut off, but the 100 or 0 default stays.
        if (content.startsWith('%')) {
            const qsizetype percent = content.indexOf('%', 1);
            if (percent > 0) {
                bool ok = false;
                const double weight = content.sliced(1, percent - 1).trimmed().toDouble(&ok);
                if (ok)
                    answer.Fraction = weight;
                content = content.sliced(percent + 1);
            }
        }
        const qsizetype feedback = FindUnescaped(content, '#');
        if (feedback >= 0)
            content = content.first(feedback);
        // Each answer may name its own format, as the question does.
        content = content.trimmed();
        // An answer without its own marker takes the question's format.
        const TextFormat answerFormat = TakeFormat(content, format);
        answer.Text = Text(content, answerFormat, &rewritten);
        question.Answers.push_back(std::move(answer));
    }
    importing::ReportScripts(rewritten, question);
    // With no '~' anywhere, the question is short-answer; its answers are kept, each with its
    // fraction.
    if (!anyWrongMarker)
        question.Kind = QStringLiteral("короткий ответ");
    return question;
}

} // namespace

ImportResult ImportGift(const QByteArray& source) {
    // UTF-16 is rare enough to be turned into UTF-8 first.
    QByteArray converted;
    Bytes text = source;
    bool utf8 = true;
    // For UTF-16 sources, text is a view into converted, which must stay alive until parsing ends.
    switch (SourceEncoding(source)) {
    case FileEncoding::Utf8WithBom:
        text = text.sliced(3);
        break;
    case FileEncoding::Utf16LE:
    case FileEncoding::Utf16BE:
        converted = DecodeSource(source).toUtf8();
        text = converted;
        break;
    case FileEncoding::Windows1251:
        utf8 = false;
        break;
    case FileEncoding::Utf8:
        break;
    }
    const Parser parser(utf8);

    ImportResult result;
    int number = 0;
    // A block is read in place unless a comment line inside it has to be left out.
    qsizetype blockStart = -1, blockEnd = -1;
    QByteArray joined;
    bool cut = false;
    // A block is normally a view from its first to its last content line. Once a comment line
    // falls inside it, the block is a copy joined line by line. Calling flush on no open block
    // does nothing.
    auto flush = [&] {
        if (blockStart < 0)
            return;
        const Bytes block = cut ? Bytes(joined) : text.sliced(blockStart, blockEnd - blockStart);
        importing::AddQuestion(result, ++number, parser.Parse(block));
        blockStart = -1;
        joined.clear();
        cut = false;
    };
    const qsizetype size = text.size();
    const char* data = text.data();
    qsizetype start = 0;
    // Runs while start <= size, so a last line without a line end is still read; the break below
    // stops it at the end.
    while (start <= size) {
        const void* found = std::memchr(data + start, '\n', std::size_t(size - start));
        // A line ends at the first '\r' or '\n', whichever comes first; end is left on that byte.
        qsizetype end = found ? static_cast<const char*>(found) - data : size;
        // A lone CR ends a line too.
        if (const void* cr = std::memchr(data + start, '\r', std::size_t(end - start)))
            end = static_cast<const char*>(cr) - data;
        const Bytes line = text.sliced(start, end - start);
        const Bytes trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            flush();
        } else if (trimmed.startsWith("//") || trimmed.startsWith("$CATEGORY:")) {
            if (blockStart >= 0 && !cut) {
                joined = text.sliced(blockStart, blockEnd - blockStart).toByteArray();
                cut = true;
            }
        } else {
            // After a cut, later lines are appended with '\n' between them. Their CR is already
            // excluded, since end stops on it.
            if (blockStart < 0)
                blockStart = start;
            else if (cut)
                joined += '\n';
            if (cut)
                joined += line;
            blockEnd = end;
        }
        if (end >= size)
            break;
        // A CR LF is stepped over as one line end. For "a\r\nb", end is 1 and data[2] is '\n', so
        // start becomes 3.
        start = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
    }
    // Parses a last block that no blank line ended.
    flush();
    return result;
}

} // namespace bravikon
