// What the importers share: decoding a source, HTML to plain text, the rule for which questions
// fit the game, and telling the formats apart.

#include "interchange/Import.h"
#include "interchange/ImportRules.h"
#include "system/Plural.h"
#include "questions/QuestionFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <cmath>

namespace bravikon {

QString SourceFormatName(SourceFormat format)
{
    switch (format) {
    case SourceFormat::Gift: return QStringLiteral("gift");
    case SourceFormat::Aiken: return QStringLiteral("aiken");
    case SourceFormat::Csv: return QStringLiteral("csv");
    case SourceFormat::MoodleXml: break;
    }
    return QStringLiteral("moodle");
}

std::optional<SourceFormat> SourceFormatFromName(const QString& name)
{
    for (SourceFormat format : {SourceFormat::Gift, SourceFormat::Aiken, SourceFormat::Csv, SourceFormat::MoodleXml}) {
        if (name.compare(SourceFormatName(format), Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

std::optional<SourceFormat> DetectSourceFormat(const QString& fileName, const QByteArray& bytes)
{
    const QString suffix = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (suffix == QLatin1String("gift"))
        return SourceFormat::Gift;
    if (suffix == QLatin1String("xml"))
        return SourceFormat::MoodleXml;
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv"))
        return SourceFormat::Csv;

    const QString text = DecodeSource(bytes);
    static const QRegularExpression answerLine(QStringLiteral("^[ \\t]*ANSWER:[ \\t]*\\S"),
                                               QRegularExpression::MultilineOption);
    if (answerLine.match(text).hasMatch())
        return SourceFormat::Aiken;
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    if (open >= 0 && text.indexOf(QLatin1Char('}'), open) > open)
        return SourceFormat::Gift;
    if (text.trimmed().startsWith(QLatin1String("<?xml")) || text.contains(QLatin1String("<quiz")))
        return SourceFormat::MoodleXml;
    return std::nullopt;
}

QString DecodeSource(const QByteArray& bytes)
{
    return DecodeBytes(bytes, DetectEncoding(bytes));
}

namespace {

// One look at a text: whether it has white space to simplify, and whether it may hold HTML.
struct Shape {
    bool simple = true; // no white space but single spaces between words, no stray marks
    bool markup = false; // a '<' or a '&'
};

Shape ShapeOf(const QString& text)
{
    Shape shape;
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    shape.simple = size == 0 || (!data[0].isSpace() && !data[size - 1].isSpace());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        // Below U+1680 only these are white space; Cyrillic and the rest need no closer look.
        if (c > 0x20 && c < 0x1680 && c != 0x85 && c != 0xA0) {
            shape.markup = shape.markup || c == u'<' || c == u'&';
            continue;
        }
        if (c == u' ' ? i > 0 && data[i - 1] == QLatin1Char(' ') : QChar::isSpace(c) || c == 0xFEFF)
            shape.simple = false;
    }
    return shape;
}

// A text of that shape with its white space simplified and stray marks dropped.
QString Simplified(const QString& text, Shape shape)
{
    // Most texts have nothing to simplify: keep them instead of copying.
    if (shape.simple)
        return text;
    // A byte-order mark inside a text (a file glued to another, a spreadsheet cell pasted from
    // one) is invisible and means nothing; left in, it would sit between a teacher's words.
    QString cleaned = text;
    cleaned.remove(QChar(0xFEFF));
    return cleaned.simplified();
}

} // namespace

QString PlainText(const QString& text)
{
    return Simplified(text, ShapeOf(text));
}

namespace {

const QHash<QString, char32_t>& Entities()
{
    static const QHash<QString, char32_t> entities = {
        {"amp", '&'},       {"lt", '<'},         {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
        {"nbsp", 0xA0},     {"shy", 0xAD},       {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
        {"ndash", 0x2013},  {"mdash", 0x2014},   {"hellip", 0x2026}, {"laquo", 0xAB},    {"raquo", 0xBB},
        {"lsquo", 0x2018},  {"rsquo", 0x2019},   {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},
        {"bdquo", 0x201E},  {"bull", 0x2022},    {"middot", 0xB7},   {"deg", 0xB0},      {"plusmn", 0xB1},
        {"times", 0xD7},    {"divide", 0xF7},    {"minus", 0x2212},  {"micro", 0xB5},    {"sup1", 0xB9},
        {"sup2", 0xB2},     {"sup3", 0xB3},      {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},
        {"le", 0x2264},     {"ge", 0x2265},      {"ne", 0x2260},     {"asymp", 0x2248},  {"infin", 0x221E},
        {"radic", 0x221A},  {"rarr", 0x2192},    {"larr", 0x2190},   {"rArr", 0x21D2},   {"prime", 0x2032},
        {"Prime", 0x2033},  {"copy", 0xA9},      {"reg", 0xAE},      {"trade", 0x2122},  {"euro", 0x20AC},
        {"sect", 0xA7},     {"para", 0xB6},      {"numero", 0x2116}, {"alpha", 0x3B1},   {"beta", 0x3B2},
        {"gamma", 0x3B3},   {"delta", 0x3B4},    {"epsilon", 0x3B5}, {"zeta", 0x3B6},    {"eta", 0x3B7},
        {"theta", 0x3B8},   {"iota", 0x3B9},     {"kappa", 0x3BA},   {"lambda", 0x3BB},  {"mu", 0x3BC},
        {"nu", 0x3BD},      {"xi", 0x3BE},       {"omicron", 0x3BF}, {"pi", 0x3C0},      {"rho", 0x3C1},
        {"sigmaf", 0x3C2},  {"sigma", 0x3C3},    {"tau", 0x3C4},     {"upsilon", 0x3C5}, {"phi", 0x3C6},
        {"chi", 0x3C7},     {"psi", 0x3C8},      {"omega", 0x3C9},   {"Gamma", 0x393},   {"Delta", 0x394},
        {"Theta", 0x398},   {"Lambda", 0x39B},   {"Xi", 0x39E},      {"Pi", 0x3A0},      {"Sigma", 0x3A3},
        {"Phi", 0x3A6},     {"Psi", 0x3A8},      {"Omega", 0x3A9},
    };
    return entities;
}

// Tags after which the text goes on as a new line or block: they leave a space.
bool BreaksText(QStringView tag)
{
    static const QStringList breaking = {"br", "p", "div", "li", "ul", "ol", "tr", "td", "th", "table",
                                         "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "hr", "pre", "dd", "dt"};
    for (const QString& name : breaking) {
        if (tag.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The end of the tag that starts at text[open] ('<'), quotes in attributes respected; -1 if none.
qsizetype TagEnd(const QString& text, qsizetype open)
{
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

QString HtmlToText(const QString& html)
{
    const Shape shape = ShapeOf(html);
    if (!shape.markup)
        return Simplified(html, shape);
    QString out;
    out.reserve(html.size());
    const qsizetype size = html.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<') && i + 1 < size) {
            const QChar next = html[i + 1];
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? size : end + 2;
                continue;
            }
            if (next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?')) {
                const qsizetype end = TagEnd(html, i);
                if (end > 0) {
                    qsizetype nameStart = i + 1 + (next == QLatin1Char('/') ? 1 : 0);
                    qsizetype nameEnd = nameStart;
                    while (nameEnd < end && (html[nameEnd].isLetterOrNumber()))
                        ++nameEnd;
                    const QStringView name = QStringView(html).mid(nameStart, nameEnd - nameStart);
                    if (next != QLatin1Char('/') && (name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
                                                     name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
                        const qsizetype close =
                            html.indexOf(QLatin1String("</") + name.toString(), end, Qt::CaseInsensitive);
                        const qsizetype closeEnd = close < 0 ? -1 : TagEnd(html, close);
                        i = closeEnd < 0 ? size : closeEnd;
                        continue;
                    }
                    if (BreaksText(name))
                        out += QLatin1Char(' ');
                    i = end;
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            const qsizetype semicolon = html.indexOf(QLatin1Char(';'), i + 1);
            if (semicolon > i + 1 && semicolon - i <= 12) {
                const QString name = html.mid(i + 1, semicolon - i - 1);
                char32_t code = 0;
                if (name.startsWith(QLatin1Char('#'))) {
                    bool ok = false;
                    const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
                    const uint value = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
                    if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                        code = value;
                } else {
                    code = Entities().value(name, 0);
                }
                if (code != 0) {
                    out += code == 0xA0 ? QString(QLatin1Char(' ')) : QString::fromUcs4(&code, 1);
                    i = semicolon;
                    continue;
                }
            }
        }
        out += c;
    }
    return PlainText(out);
}

namespace importing {

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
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

QString Percent(double fraction)
{
    return QString::number(fraction, 'g', 6) + QLatin1Char('%');
}

template <typename List>
QString QuotedList(const List& answers, qsizetype from = 0)
{
    QStringList quoted;
    for (qsizetype k = from; k < qsizetype(answers.size()); ++k)
        quoted << QStringLiteral("«%1»").arg(answers[k]->Text);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

void AddQuestion(ImportResult& result, int number, SourceQuestion&& question)
{
    auto skip = [&](ProblemKind kind, const QString& reason) {
        result.Skipped.push_back({kind, QString(), number, std::nullopt, reason});
    };
    if (!question.Kind.isEmpty()) {
        skip(ProblemKind::UnplayableType, QStringLiteral("вопрос типа «%1»: в игре бывают только вопросы с одним верным ответом и тремя "
                            "неверными")
                 .arg(question.Kind));
        return;
    }
    if (question.Text.isEmpty()) {
        skip(ProblemKind::EmptyQuestion, QStringLiteral("пустой вопрос"));
        return;
    }
    QVarLengthArray<const SourceAnswer*, 8> right, partial, wrong;
    for (const SourceAnswer& answer : question.Answers) {
        if (answer.Text.isEmpty()) {
            skip(ProblemKind::EmptyAnswer, QStringLiteral("пустой ответ"));
            return;
        }
        constexpr double kEpsilon = 1e-6;
        if (answer.Fraction >= 100 - kEpsilon)
            right.push_back(&answer);
        else if (answer.Fraction > kEpsilon)
            partial.push_back(&answer);
        else
            wrong.push_back(&answer);
    }
    if (right.size() > 1) {
        skip(ProblemKind::SeveralRightAnswers, QStringLiteral("несколько верных ответов: %1").arg(QuotedList(right)));
        return;
    }
    if (!partial.empty()) {
        skip(ProblemKind::PartialCredit,
             QStringLiteral("ответ с частичным баллом (%1): %2").arg(Percent(partial[0]->Fraction), QuotedList(partial)));
        return;
    }
    if (right.empty()) {
        skip(ProblemKind::NoRightAnswer, QStringLiteral("нет верного ответа"));
        return;
    }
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
    imported.Record.RightAnswer = right[0]->Text;
    for (std::size_t k = 0; k < 3; ++k)
        imported.Record.WrongAnswers[k] = wrong[qsizetype(k)]->Text;
    imported.Record.Hint = std::move(question.Hint);
    imported.Record.Picture = std::move(question.PictureName);
    imported.PictureData = std::move(question.PictureData);
    imported.Changes = std::move(question.Changes);
    if (wrong.size() > 3) {
        imported.Changes.push_back(Change(ProblemKind::ExtraWrongAnswers,
                                          QStringLiteral("лишние неверные ответы отброшены: %1").arg(QuotedList(wrong, 3))));
    }
    for (Problem& change : imported.Changes)
        change.Record = number;
    result.Questions.push_back(std::move(imported));
}

} // namespace importing

ImportResult ImportQuestions(SourceFormat format, const QByteArray& source)
{
    switch (format) {
    case SourceFormat::Gift: return ImportGift(source);
    case SourceFormat::Aiken: return ImportAiken(source);
    case SourceFormat::Csv: return ImportCsv(source);
    case SourceFormat::MoodleXml: break;
    }
    return ImportMoodleXml(source);
}

} // namespace bravikon
