// SPDX-License-Identifier: GPL-3.0-or-later
// A question file out to Moodle as Moodle XML, UTF-8, each record a multiple-choice question with
// its picture embedded. Texts are written as HTML so that any character survives the way back.

#include "interchange/ExportRules.h"
#include "questions/Location.h"

#include <QUrl>
#include <QXmlStreamWriter>

namespace bravikon {

namespace {

// The file name without folders, either slash counting as a separator: "pics\a.png" and
// "pics/a.png" both give "a.png"; a name without a separator is returned whole.
QString BaseName(const QString& picture) {
    return picture.mid(
        std::max(picture.lastIndexOf(QLatin1Char('\\')), picture.lastIndexOf(QLatin1Char('/'))) + 1);
}

// XML 1.0 cannot carry control characters (other than tab and line ends) or U+FFFE/U+FFFF.
QString XmlSafe(const QString& text, bool& dropped) {
    QString safe;
    safe.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Tab, LF and CR are kept; every other character below U+0020, and U+FFFE and U+FFFF, is
        // dropped.
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF) {
            // dropped is only ever set here, never cleared; the caller resets it for each
            // question.
            dropped = true;
            continue;
        }
        safe += c;
    }
    return safe;
}

} // namespace

// Writes every record as one multiple-choice question inside a single <quiz> into result.Bytes,
// reading pictures through files relative to folder.
ExportResult ExportMoodleXml(const QuestionRecords& records, const QString& folder, FileSystem& files) {
    ExportResult result;
    QXmlStreamWriter xml(&result.Bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    auto rich = [&](const QString& element, const QString& html) {
        xml.writeStartElement(element);
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        xml.writeTextElement(QStringLiteral("text"), html);
        xml.writeEndElement();
    };
    // Each answer carries an empty feedback of its own. The text is HTML-escaped here and escaped
    // again as XML by the writer, so "a<b" is written as "a&amp;lt;b", reads back as the HTML
    // "a&lt;b", and HtmlToText turns that into "a<b".
    auto answer = [&](const QString& text, const char* fraction) {
        xml.writeStartElement(QStringLiteral("answer"));
        xml.writeAttribute(QStringLiteral("fraction"), QLatin1String(fraction));
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        xml.writeTextElement(QStringLiteral("text"), text.toHtmlEscaped());
        rich(QStringLiteral("feedback"), QString());
        xml.writeEndElement();
    };
    const QString prefix = FolderPrefix(folder);
    for (std::size_t k = 0; k < records.size(); ++k) {
        bool dropped = false;
        // A copy, so the cleaning below leaves the caller's records untouched.
        QuestionRecord record = records[k];
        for (int field = 0; field < kRecordFields; ++field)
            record[RecordField(field)] = XmlSafe(record[RecordField(field)], dropped);
        // One warning per question, numbered from 1, however many characters were removed.
        if (dropped)
            result.Warnings << QStringLiteral(
                                   "вопрос %1: управляющие символы, которых XML не допускает, убраны")
                                   .arg(k + 1);
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        xml.writeStartElement(QStringLiteral("name"));
        // The name is the first 60 characters of the question, trimmed.
        xml.writeTextElement(QStringLiteral("text"), record.Question.left(60).trimmed());
        xml.writeEndElement();

        QByteArray picture;
        // A name that is an absolute path is warned about and never read.
        if (IsAbsolutePictureName(record.Picture)) {
            // Not opened, as the game would not: the name could lead to any computer.
            result.Warnings << QStringLiteral("вопрос %1: картинка «%2» задана полным путём и не выгружена")
                                   .arg(k + 1)
                                   .arg(record.Picture);
        } else if (!record.Picture.isEmpty()) {
            try {
                // A read failure becomes a warning; the question is still written, without its
                // picture.
                picture = files.ReadAll(prefix + record.Picture);
            } catch (const EInOutError& error) {
                result.Warnings << QStringLiteral("вопрос %1: картинка «%2» не прочитана и не выгружена: %3")
                                       .arg(k + 1)
                                       .arg(record.Picture, error.Message);
            }
        }
        const QString name = BaseName(record.Picture);
        QString html = QStringLiteral("<p>") + record.Question.toHtmlEscaped() + QStringLiteral("</p>");
        if (!picture.isEmpty())
            html += QStringLiteral("<p><img src=\"@@PLUGINFILE@@/%1\" alt=\"\"></p>")
                        .arg(QString::fromUtf8(QUrl::toPercentEncoding(name)));
        xml.writeStartElement(QStringLiteral("questiontext"));
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        xml.writeTextElement(QStringLiteral("text"), html);
        if (!picture.isEmpty()) {
            xml.writeStartElement(QStringLiteral("file"));
            xml.writeAttribute(QStringLiteral("name"), name);
            xml.writeAttribute(QStringLiteral("path"), QStringLiteral("/"));
            xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
            xml.writeCharacters(QString::fromLatin1(picture.toBase64()));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        // The hint becomes the general feedback, HTML-escaped like the question.
        rich(QStringLiteral("generalfeedback"), record.Hint.toHtmlEscaped());
        xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
        xml.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0.3333333"));
        xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
        // The right answer gets fraction 100 and each wrong one 0, which the importer's
        // AddQuestion reads back as right and wrong answers.
        answer(exporting::AnswerAsShown(record.RightAnswer), "100");
        for (const QString& wrong : record.WrongAnswers)
            answer(exporting::AnswerAsShown(wrong), "0");
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Warnings about notes come after all the warnings about single questions.
    exporting::WarnAboutNotes(records, result.Warnings);
    return result;
}

} // namespace bravikon
