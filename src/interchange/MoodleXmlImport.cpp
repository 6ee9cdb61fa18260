// SPDX-License-Identifier: GPL-3.0-or-later
// Moodle XML: <quiz> holding <question type="...">; multiple choice questions with
// <answer fraction="...">, the general feedback, and pictures embedded as base64 <file>s.

#include "interchange/Import.h"
#include "interchange/ImportRules.h"
#include "questions/QuestionFile.h"
#include "system/Plural.h"

#include <QBuffer>
#include <QUrl>
#include <QXmlStreamReader>

#include <map>

namespace bravikon {

namespace {

using importing::SourceAnswer;
using importing::SourceQuestion;

// A text element's content: <text> and its format, and the files embedded beside it.
struct RichText {
    QString text;
    QString format = QStringLiteral("html");
    std::map<QString, QByteArray> files; // by name
};

QString KindName(const QString& type) {
    static const std::map<QString, QString> names = {
        {"truefalse", "верно/неверно"},
        {"shortanswer", "короткий ответ"},
        {"numerical", "числовой ответ"},
        {"matching", "на соответствие"},
        {"essay", "эссе"},
        {"description", "описание"},
        {"cloze", "вложенные ответы (cloze)"},
        {"multianswer", "вложенные ответы (cloze)"},
        {"calculated", "вычисляемый"},
        {"calculatedsimple", "вычисляемый"},
        {"calculatedmulti", "вычисляемый"},
        {"randomsamatch", "случайный на соответствие"},
        {"ddwtos", "перетаскивание в текст"},
        {"gapselect", "выбор пропущенных слов"},
        {"ordering", "упорядочивание"},
    };
    auto found = names.find(type);
    return found != names.end() ? found->second : type;
}

// Elements nested deeper than this inside a text make the source unreadable: a text is read
// without recursion, but nothing Moodle writes comes near it.
constexpr int kMaxTextDepth = 256;

// The text of the element the reader stands on, child elements' text included, read without
// recursion (the reader's own IncludeChildElements recurses once per level).
// HTML written as XML elements (<sup> not escaped) comes back as HTML, its tags kept.
QString ElementText(QXmlStreamReader& xml) {
    QString text, markup;
    bool elements = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            markup += xml.text().toString().toHtmlEscaped();
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxTextDepth) {
                xml.raiseError(
                    QStringLiteral("элементы вложены друг в друга глубже %1 уровней").arg(kMaxTextDepth));
                return QString();
            }
            elements = true;
            markup += QLatin1Char('<') + xml.name().toString() + QLatin1Char('>');
            break;
        case QXmlStreamReader::EndElement:
            if (--depth > 0)
                markup += QLatin1String("</") + xml.name().toString() + QLatin1Char('>');
            break;
        case QXmlStreamReader::Invalid:
            return QString();
        default:
            break;
        }
    }
    return elements ? markup : text;
}

// Reads the element the reader stands on (its start tag read): <text>, format, <file>s.
RichText ReadRichText(QXmlStreamReader& xml) {
    RichText rich;
    const QString format = xml.attributes().value(QLatin1String("format")).toString();
    if (!format.isEmpty())
        rich.format = format;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("text")) {
            rich.text = ElementText(xml);
        } else if (xml.name() == QLatin1String("file")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            const bool base64 = xml.attributes().value(QLatin1String("encoding")) == QLatin1String("base64");
            const QString data = xml.readElementText();
            if (base64)
                rich.files[name] = QByteArray::fromBase64(data.toLatin1());
        } else {
            xml.skipCurrentElement();
        }
    }
    return rich;
}

QString Plain(const RichText& rich, QStringList* rewritten = nullptr) {
    const bool html =
        rich.format == QLatin1String("html") || rich.format == QLatin1String("moodle_auto_format");
    return html ? HtmlToText(rich.text, rewritten) : PlainText(rich.text);
}

// The first picture of the question text, and how many there were.
void TakePicture(const RichText& text, SourceQuestion& question) {
    static const QLatin1String kPluginFile("@@PLUGINFILE@@/");
    int count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype img = text.text.indexOf(QLatin1String("<img"), from, Qt::CaseInsensitive);
        if (img < 0)
            break;
        from = img + 4;
        ++count;
        if (count > 1)
            continue;
        const qsizetype tagEnd = text.text.indexOf(QLatin1Char('>'), img);
        const QString tag = text.text.mid(img, tagEnd < 0 ? -1 : tagEnd - img);
        const qsizetype src = tag.indexOf(QLatin1String("src="), 0, Qt::CaseInsensitive);
        if (src < 0)
            continue;
        QString value = tag.mid(src + 4);
        if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) {
            const QChar quote = value[0];
            value = value.mid(1, value.indexOf(quote, 1) - 1);
        } else {
            value = value.section(QLatin1Char(' '), 0, 0);
        }
        if (!value.startsWith(kPluginFile)) {
            question.Changes.push_back(importing::Change(
                ProblemKind::PictureNotCarried,
                QStringLiteral("картинка «%1» лежит не в самом файле, её нет смысла переносить").arg(value)));
            continue;
        }
        QString name = QUrl::fromPercentEncoding(value.mid(kPluginFile.size()).toUtf8());
        name = name.section(QLatin1Char('?'), 0, 0);
        auto file = text.files.find(name);
        if (file == text.files.end()) {
            const QString tail = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
            file = text.files.find(tail);
        }
        if (file == text.files.end() || file->second.isEmpty()) {
            question.Changes.push_back(importing::Change(
                ProblemKind::PictureNotCarried, QStringLiteral("картинки «%1» нет в файле").arg(name)));
            continue;
        }
        question.PictureName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        question.PictureData = file->second;
    }
    if (count > 1)
        question.Changes.push_back(
            importing::Change(ProblemKind::PicturesDropped,
                              QStringLiteral("из %1 %2 вопроса перенесена только первая")
                                  .arg(count)
                                  .arg(Plural(count, QStringLiteral("картинки"), QStringLiteral("картинок"),
                                              QStringLiteral("картинок")))));
}

SourceQuestion ReadQuestion(QXmlStreamReader& xml, const QString& type) {
    SourceQuestion question;
    QStringList rewritten;
    if (type != QLatin1String("multichoice"))
        question.Kind = KindName(type);
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("name")) {
            question.Title = ReadRichText(xml).text;
        } else if (name == QLatin1String("questiontext")) {
            const RichText text = ReadRichText(xml);
            question.Text = Plain(text, &rewritten);
            if (question.Kind.isEmpty())
                TakePicture(text, question);
        } else if (name == QLatin1String("generalfeedback")) {
            question.Hint = Plain(ReadRichText(xml), &rewritten);
        } else if (name == QLatin1String("answer")) {
            bool ok = false;
            const double fraction =
                xml.attributes().value(QLatin1String("fraction")).toString().toDouble(&ok);
            RichText text;
            text.format = xml.attributes().value(QLatin1String("format")).toString();
            if (text.format.isEmpty())
                text.format = QStringLiteral("html");
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("text"))
                    text.text = ElementText(xml);
                else
                    xml.skipCurrentElement();
            }
            question.Answers.push_back({Plain(text, &rewritten), ok ? fraction : 0});
        } else {
            xml.skipCurrentElement();
        }
    }
    importing::ReportScripts(rewritten, question);
    return question;
}

// Whether the source's XML declaration names its encoding (or a byte-order mark does).
bool NamesEncoding(const QByteArray& source) {
    if (source.startsWith("\xFF\xFE") || source.startsWith("\xFE\xFF"))
        return true;
    const QByteArrayView start = QByteArrayView(source).first(std::min<qsizetype>(source.size(), 200));
    const qsizetype end = start.indexOf("?>");
    return start.trimmed().startsWith("<?xml") && end > 0 && start.first(end).contains("encoding");
}

} // namespace

ImportResult ImportMoodleXml(const QByteArray& source) {
    ImportResult result;
    // QXmlStreamReader reads the encoding the declaration names; a source without one that is not
    // UTF-8 is decoded first, like every other source.
    // Given whole (not through addData), the reader knows where the document ends.
    const bool declared = NamesEncoding(source);
    const FileEncoding encoding = declared ? FileEncoding::Utf8 : SourceEncoding(source);
    const bool asItIs = declared || encoding == FileEncoding::Utf8 || encoding == FileEncoding::Utf8WithBom;
    // Read through a device, the reader decodes a piece at a time instead of the whole source at
    // once (twice its size again), and still knows where the document ends.
    QBuffer device;
    device.setData(asItIs ? source : DecodeSource(source).toUtf8());
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    int number = 0;
    // One root element; reading on past its end would only report a premature end.
    if (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("quiz"))
            xml.raiseError(QStringLiteral("это не файл вопросов Moodle: нет элемента <quiz>"));
        while (!xml.hasError() && xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("question")) {
                xml.skipCurrentElement();
                continue;
            }
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (type == QLatin1String("category")) {
                xml.skipCurrentElement();
                continue;
            }
            ++number;
            SourceQuestion question = ReadQuestion(xml, type);
            if (!xml.hasError())
                importing::AddQuestion(result, number, std::move(question));
        }
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        result.Error = Problem{ProblemKind::SourceUnreadable,
                               {},
                               0,
                               std::nullopt,
                               QStringLiteral("ошибка в XML (строка %1, позиция %2): %3")
                                   .arg(xml.lineNumber())
                                   .arg(xml.columnNumber())
                                   .arg(xml.errorString())};
    else if (xml.hasError())
        result.Error = Problem{ProblemKind::SourceUnreadable,
                               {},
                               0,
                               std::nullopt,
                               QStringLiteral("файл XML обрывается на строке %1").arg(xml.lineNumber())};
    return result;
}

} // namespace bravikon
