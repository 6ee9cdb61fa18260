// A question file out to Moodle: GIFT or Moodle XML, UTF-8, each record a multiple-choice
// question. Texts are written as HTML so that any character survives the way back.

#include "questions/Export.h"

#include "questions/CommandLine.h"
#include "questions/Location.h"
#include "questions/Plural.h"
#include "questions/QuestionFile.h"

#include <QTextStream>
#include <QUrl>
#include <QXmlStreamWriter>

namespace bravikon {

namespace {

// Qt's escaping turns <, >, & and " into entities, so each text reaches Moodle under format html
// as the same literal characters rather than as markup; both exporters pass every record text
// through it.
QString HtmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// GIFT's special characters escaped, in a text that is HTML already.
QString GiftEscaped(const QString& html)
{
    QString out;
    out.reserve(html.size() + 8);
    // Each of ~ = # { } : and backslash gets a backslash in front, e.g. "a=b" becomes "a\=b";
    // entity text is escaped too, so "&#37;" leaves as "&\#37;".
    for (QChar c : html) {
        if (QStringView(u"~=#{}:\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The order matters: HTML first, then the leading percent, then the GIFT escapes. A text like "%50
// ..." would otherwise be read as an answer weight, so its first percent becomes "&#37;".
QString GiftText(const QString& text)
{
    QString html = HtmlEscaped(text);
    // A percent sign first in an answer would read as a weight.
    if (html.startsWith(QLatin1Char('%')))
        html.replace(0, 1, QStringLiteral("&#37;"));
    return GiftEscaped(html);
}

// Cuts after the last separator of either kind; with none, both searches give -1 and the whole
// name is kept, e.g. "pics\cat.png" gives "cat.png" and "cat.png" stays "cat.png".
QString BaseName(const QString& picture)
{
    return picture.mid(std::max(picture.lastIndexOf(QLatin1Char('\\')), picture.lastIndexOf(QLatin1Char('/'))) + 1);
}

// An empty folder stays empty, so picture names are read relative to the current folder; otherwise
// a backslash is added unless one is there, e.g. "q" gives "q\". The local file system turns
// backslashes into slashes.
QString FolderPrefix(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

// XML 1.0 cannot carry control characters (other than tab and line ends) or U+FFFE/U+FFFF.
QString XmlSafe(const QString& text, bool& dropped)
{
    // Works on UTF-16 units, so surrogate pairs pass through untouched. It only ever sets dropped
    // and never clears it, so the caller resets the flag for each record.
    QString safe;
    safe.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF) {
            dropped = true;
            continue;
        }
        safe += c;
    }
    return safe;
}

// Both exporters call this, since neither format carries notes pictures; all such records give one
// warning with their count.
void WarnAboutNotes(const QuestionRecords& records, QStringList& warnings)
{
    int notes = 0;
    for (const QuestionRecord& record : records)
        notes += record.NotesPicture.isEmpty() ? 0 : 1;
    if (notes > 0)
        warnings << QStringLiteral("картинки конспекта (%1) в Moodle не переносятся").arg(notes);
}

} // namespace

// Records are written in order, each as a block: an optional comment naming the picture,
// "[html]question {", "=right", one "~" line per wrong answer, an optional "####hint", then "}"
// and a blank line. GIFT cannot embed the picture, so only its name survives.
ExportResult ExportGift(const QuestionRecords& records)
{
    ExportResult result;
    QString text;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const QuestionRecord& record = records[k];
        if (!record.Picture.isEmpty())
            text += QStringLiteral("// картинка: ") + record.Picture + QLatin1Char('\n');
        // No title: Moodle names the question after its text.
        text += QStringLiteral("[html]") + GiftText(record.Question) +
                QStringLiteral(" {\n=") + GiftText(record.RightAnswer) + QLatin1Char('\n');
        for (const QString& wrong : record.WrongAnswers)
            text += QLatin1Char('~') + GiftText(wrong) + QLatin1Char('\n');
        if (!record.Hint.isEmpty())
            text += QStringLiteral("####") + GiftText(record.Hint) + QLatin1Char('\n');
        text += QStringLiteral("}\n\n");
    }
    WarnAboutNotes(records, result.Warnings);
    result.Bytes = text.toUtf8();
    return result;
}

// The writer fills result.Bytes directly, and QXmlStreamWriter writes UTF-8 by default.
ExportResult ExportMoodleXml(const QuestionRecords& records, const QString& folder, FileSystem& files)
{
    ExportResult result;
    QXmlStreamWriter xml(&result.Bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    // Writes an element with format="html" and a single text child; with an empty html it gives
    // the empty feedback Moodle expects.
    auto rich = [&](const QString& element, const QString& html) {
        xml.writeStartElement(element);
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        xml.writeTextElement(QStringLiteral("text"), html);
        xml.writeEndElement();
    };
    // Fraction 100 marks the right answer and 0 each wrong one; every answer carries an empty
    // feedback element.
    auto answer = [&](const QString& text, const char* fraction) {
        xml.writeStartElement(QStringLiteral("answer"));
        xml.writeAttribute(QStringLiteral("fraction"), QLatin1String(fraction));
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        xml.writeTextElement(QStringLiteral("text"), HtmlEscaped(text));
        rich(QStringLiteral("feedback"), QString());
        xml.writeEndElement();
    };
    const QString prefix = FolderPrefix(folder);
    for (std::size_t k = 0; k < records.size(); ++k) {
        bool dropped = false;
        // A copy, so XmlSafe can clean every field without touching the caller's records; dropped
        // is reset here so each warning names its own question, counted from 1.
        QuestionRecord record = records[k];
        for (int field = 0; field < kRecordFields; ++field)
            record[RecordField(field)] = XmlSafe(record[RecordField(field)], dropped);
        if (dropped)
            result.Warnings << QStringLiteral("вопрос %1: управляющие символы, которых XML не допускает, убраны")
                                   .arg(k + 1);
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        xml.writeStartElement(QStringLiteral("name"));
        // Moodle needs a name: the first 60 UTF-16 units of the cleaned question, trimmed.
        xml.writeTextElement(QStringLiteral("text"), record.Question.left(60).trimmed());
        xml.writeEndElement();

        // Stays empty when there is no picture, when it is named by a full path, or when it cannot
        // be read; a picture file of zero bytes also stays empty, so it gets neither an img nor a
        // file element.
        QByteArray picture;
        if (IsAbsolutePictureName(record.Picture)) {
            // Not opened, as the game would not: the name could lead to any computer.
            result.Warnings << QStringLiteral("вопрос %1: картинка «%2» задана полным путём и не выгружена")
                                   .arg(k + 1)
                                   .arg(record.Picture);
        } else if (!record.Picture.isEmpty()) {
            try {
                // A read error only adds a warning; the question is still exported, without its
                // picture.
                picture = files.ReadAll(prefix + record.Picture);
            } catch (const EInOutError& error) {
                result.Warnings << QStringLiteral("вопрос %1: картинка «%2» не прочитана и не выгружена: %3")
                                       .arg(k + 1)
                                       .arg(record.Picture, error.Message);
            }
        }
        // The same base name feeds the img source and the file element so Moodle can pair them; it
        // is percent-encoded only in the source, e.g. "my pic.png" becomes
        // "@@PLUGINFILE@@/my%20pic.png" there while name stays "my pic.png".
        const QString name = BaseName(record.Picture);
        QString html = QStringLiteral("<p>") + HtmlEscaped(record.Question) + QStringLiteral("</p>");
        if (!picture.isEmpty())
            html += QStringLiteral("<p><img src=\"@@PLUGINFILE@@/%1\" alt=\"\"></p>")
                        .arg(QString::fromUtf8(QUrl::toPercentEncoding(name)));
        xml.writeStartElement(QStringLiteral("questiontext"));
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        xml.writeTextElement(QStringLiteral("text"), html);
        // The embedded file sits inside questiontext, after its text, as base64.
        if (!picture.isEmpty()) {
            xml.writeStartElement(QStringLiteral("file"));
            xml.writeAttribute(QStringLiteral("name"), name);
            xml.writeAttribute(QStringLiteral("path"), QStringLiteral("/"));
            xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
            xml.writeCharacters(QString::fromLatin1(picture.toBase64()));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        // The hint becomes general feedback; an empty hint gives empty feedback.
        rich(QStringLiteral("generalfeedback"), HtmlEscaped(record.Hint));
        xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
        xml.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0.3333333"));
        xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
        // One right answer per question, and Moodle shuffles the answers so the right one is not
        // always first.
        xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
        answer(record.RightAnswer, "100");
        for (const QString& wrong : record.WrongAnswers)
            answer(wrong, "0");
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    WarnAboutNotes(records, result.Warnings);
    return result;
}

namespace {

void PrintUsage(QTextStream& stream)
{
    stream << "Использование: bravikon --export ФАЙЛ --to ВЫХОД.gift|ВЫХОД.xml\n"
              "  Выгружает вопросы файла вопросов ФАЙЛ для Moodle: в формате GIFT (.gift) или\n"
              "  Moodle XML (.xml, с картинками), в кодировке UTF-8.\n"
              "  Код выхода: 0 — всё выгружено, 1 — есть предупреждения, 2 — ФАЙЛ не прочитан\n"
              "  или ВЫХОД не записан.\n";
}

} // namespace

// Arguments are read in one pass: help anywhere returns 0 at once; "--to" takes the next argument,
// once; the first argument not starting with "--" is the file. A second file, a second "--to",
// "--to" as the last argument or any other option becomes a usage error, and the last such error
// is the one printed.
int RunExport(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QString source, to, usageError;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            PrintUsage(out);
            return 0;
        }
        if (argument == QLatin1String("--to") && i + 1 < arguments.size() && to.isEmpty())
            to = arguments[++i];
        else if (!argument.startsWith(QLatin1String("--")) && source.isEmpty())
            source = argument;
        else
            usageError = QStringLiteral("непонятный аргумент: %1").arg(argument);
    }
    // The text after the last dot, lowercased: "Out.GIFT" gives "gift"; with no dot the search
    // gives -1 and the whole name is taken, so "out" fails the check below.
    const QString suffix = to.mid(to.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (usageError.isEmpty() && (source.isEmpty() || to.isEmpty()))
        usageError = QStringLiteral("нужны файл вопросов и --to ВЫХОД");
    if (usageError.isEmpty() && suffix != QLatin1String("gift") && suffix != QLatin1String("xml"))
        usageError = QStringLiteral("ВЫХОД должен кончаться на .gift или .xml");
    if (!usageError.isEmpty()) {
        err << "Ошибка: " << usageError << "\n";
        PrintUsage(err);
        return 2;
    }

    FileSystem& files = Files();
    const QString path = GamePath(source);
    // Read as written; an unreadable file ends with 2 before anything is written.
    const QuestionFile file = ReadQuestionFile(path, ReadingMode::AsWritten, files);
    if (file.Unreadable) {
        err << "Ошибка: " << source << ": " << file.Error << "\n";
        return 2;
    }
    QuestionRecords records;
    QStringList warnings;
    // Empty records are left out with a warning numbered by their place in the file, while the
    // exporters number questions among the exported records only, so after a skipped record the
    // two numberings differ.
    for (std::size_t k = 0; k < file.Records.size(); ++k) {
        if (file.Records[k].IsEmpty())
            warnings << QStringLiteral("запись %1 пуста и не выгружена").arg(k + 1);
        else
            records.push_back(file.Records[k]);
    }
    const ExportResult result = suffix == QLatin1String("gift")
                                    ? ExportGift(records)
                                    : ExportMoodleXml(records, ExtractQuestionFolder(path), files);
    warnings << result.Warnings;
    try {
        // A failed write returns 2 even though the export was built.
        WriteFileAtomically(GamePath(to), result.Bytes, files);
    } catch (const EInOutError& error) {
        err << "Ошибка: " << error.Message << "\n";
        return 2;
    }
    // The Russian verb and noun take their plural forms from the count.
    const int count = int(records.size());
    out << "В файл «" << to << "» "
        << Plural(count, QStringLiteral("выгружен"), QStringLiteral("выгружено"), QStringLiteral("выгружено")) << " "
        << CountOf(count, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов")) << ".\n";
    for (const QString& warning : warnings)
        out << "Предупреждение: " << warning << "\n";
    // Any warning, whether from reading or exporting, makes the exit code 1.
    return warnings.isEmpty() ? 0 : 1;
}

// The same command wired to the standard streams.
int RunExport(const QStringList& arguments)
{
    return RunOnStandardStreams(RunExport, arguments);
}

} // namespace bravikon
