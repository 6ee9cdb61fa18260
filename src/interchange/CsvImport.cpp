// CSV and TSV as spreadsheets save them: the separator (";", "," or tab) found from the first
// line, RFC 4180 quoting, an optional header row naming the columns in Russian or English.

#include "interchange/Import.h"
#include "interchange/ImportRules.h"
#include "questions/Location.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace bravikon {

namespace {

using importing::SourceQuestion;

using Row = QStringList;

QChar FindSeparator(QStringView firstLine)
{
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : firstLine) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            semicolons += c == QLatin1Char(';'), commas += c == QLatin1Char(','), tabs += c == QLatin1Char('\t');
    }
    if (tabs > 0 && tabs >= semicolons && tabs >= commas)
        return QLatin1Char('\t');
    if (semicolons > 0 && semicolons >= commas)
        return QLatin1Char(';');
    return commas > 0 ? QLatin1Char(',') : QLatin1Char(';');
}

// An opening quote that no quote closes: the line it is on and the file's last line.
struct OpenQuote {
    qsizetype line = 0;
    qsizetype lastLine = 0;
};

// Hands each row to onRow as it is read: a large sheet is never held as rows all at once.
template <typename OnRow>
void ParseRows(QStringView text, QChar separator, std::optional<OpenQuote>& open, OnRow onRow)
{
    qsizetype line = 1, quoteLine = 0;
    Row row;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the current field began with a quote
    const qsizetype size = text.size();
    auto endField = [&] {
        row << field;
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        onRow(row);
        row = Row();
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(i + 1 < size && text[i + 1] == QLatin1Char('\n'))))
            ++line;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < size && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            quoted = true;
            quoteLine = line;
            wasQuoted = true;
            field.clear();
        } else if (c == separator) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n')) {
                ++i;
                ++line;
            }
            endRow();
        } else {
            field += c;
        }
    }
    if (quoted)
        open = OpenQuote{quoteLine, line};
    if (!field.isEmpty() || !row.isEmpty() || wasQuoted)
        endRow();
}

enum Column { Question, Right, Wrong, Picture, Hint, Notes, Unknown };

// A header cell's column, and for a wrong answer its number (0 when it has none).
Column ColumnOf(const QString& cell, int& wrongNumber)
{
    QString name = cell.toLower();
    wrongNumber = 0;
    QString digits;
    for (QChar c : name)
        if (c.isDigit())
            digits += c;
    if (!digits.isEmpty())
        wrongNumber = digits.toInt();
    name.remove(QRegularExpression(QStringLiteral("[^\\p{L}]")));
    auto starts = [&](std::initializer_list<const char*> prefixes) {
        for (const char* prefix : prefixes)
            if (name.startsWith(QString::fromUtf8(prefix)))
                return true;
        return false;
    };
    if (starts({"неверн", "неправильн", "wrong", "incorrect", "distractor"}))
        return Wrong;
    if (starts({"вопрос", "question"}))
        return Question;
    if (starts({"верн", "правильн", "right", "correct"}))
        return Right;
    if (starts({"картинк", "рисун", "изображен", "picture", "image"}))
        return Picture;
    if (starts({"подсказк", "hint"}))
        return Hint;
    if (starts({"конспект", "notes"}))
        return Notes;
    return Unknown;
}

struct Layout {
    int question = 0, right = 1;
    std::vector<int> wrong = {2, 3, 4};
    int picture = 5, hint = 6, notes = 7;
};

// The columns a header row names; false when the row is no header.
bool HeaderLayout(const Row& row, Layout& layout)
{
    Layout found;
    found.question = found.right = found.picture = found.hint = found.notes = -1;
    found.wrong.clear();
    std::vector<std::pair<int, int>> wrongs; // number, column
    for (int k = 0; k < row.size(); ++k) {
        const QString cell = row[k].trimmed();
        if (cell.isEmpty())
            continue;
        int number = 0;
        switch (ColumnOf(cell, number)) {
        case Question: found.question = found.question < 0 ? k : found.question; break;
        case Right: found.right = found.right < 0 ? k : found.right; break;
        case Wrong: wrongs.push_back({number > 0 ? number : 1000 + k, k}); break;
        case Picture: found.picture = found.picture < 0 ? k : found.picture; break;
        case Hint: found.hint = found.hint < 0 ? k : found.hint; break;
        case Notes: found.notes = found.notes < 0 ? k : found.notes; break;
        case Unknown: return false;
        }
    }
    if (found.question < 0)
        return false;
    std::stable_sort(wrongs.begin(), wrongs.end());
    for (const auto& [number, column] : wrongs)
        found.wrong.push_back(column);
    layout = found;
    return true;
}

QString Cell(const Row& row, int column)
{
    return column >= 0 && column < row.size() ? PlainText(row[column]) : QString();
}

} // namespace

ImportResult ImportCsv(const QByteArray& source)
{
    QString text = DecodeSource(source);
    QChar separator;
    qsizetype firstLine = 1;
    // Spreadsheets may name the separator on a first line of its own: "sep=;".
    if (text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && text.size() > 4) {
        separator = text[4];
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        text = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
        firstLine = 2;
    } else {
        qsizetype lineEnd = 0;
        while (lineEnd < text.size() && text[lineEnd] != QLatin1Char('\n') && text[lineEnd] != QLatin1Char('\r'))
            ++lineEnd;
        separator = FindSeparator(QStringView(text).left(lineEnd));
    }
    ImportResult result;
    Layout layout;
    bool firstRow = true;
    int number = 0;
    auto addRow = [&](const Row& row) {
        if (std::exchange(firstRow, false) && HeaderLayout(row, layout))
            return;
        if (std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); }))
            return;
        SourceQuestion question;
        question.Text = Cell(row, layout.question);
        question.Answers.push_back({Cell(row, layout.right), 100});
        // A blank cell is no answer: the row then has fewer wrong answers.
        for (int column : layout.wrong) {
            const QString wrong = Cell(row, column);
            if (!wrong.isEmpty())
                question.Answers.push_back({wrong, 0});
        }
        question.PictureName = Cell(row, layout.picture);
        // The game reads pictures only from beside the question file.
        if (IsAbsolutePictureName(question.PictureName)) {
            const QString& full = question.PictureName;
            const QString name = full.mid(std::max(full.lastIndexOf(QLatin1Char('\\')), full.lastIndexOf(QLatin1Char('/'))) + 1);
            question.Changes.push_back(
                importing::Change(ProblemKind::PicturePathDropped,
                                  QStringLiteral("у картинки «%1» убран путь: игра берёт картинки только из папки "
                                                 "файла вопросов, положите «%2» туда")
                                      .arg(full, name)));
            question.PictureName = name;
        }
        question.Hint = Cell(row, layout.hint);
        importing::AddQuestion(result, ++number, std::move(question));
        if (!result.Questions.empty() && result.Questions.back().Number == number) {
            QString& notes = result.Questions.back().Record.NotesPicture;
            notes = Cell(row, layout.notes);
            notes.squeeze();
        }
    };
    std::optional<OpenQuote> open;
    ParseRows(text, separator, open, addRow);
    text = QString();
    // Everything after an unclosed quote would be one cell: the rows it swallows are not guessed at.
    if (open) {
        const qsizetype from = open->line + firstLine - 1, to = open->lastLine + firstLine - 1;
        result.Error = Problem{ProblemKind::SourceUnreadable, {}, 0, std::nullopt,
                               from == to ? QStringLiteral("кавычка в строке %1 не закрыта до конца файла").arg(from)
                                          : QStringLiteral("кавычка в строке %1 не закрыта до конца файла: строки %1–%2 "
                                                           "слились бы в одну ячейку")
                                                .arg(from)
                                                .arg(to)};
        result.Questions.clear();
        result.Skipped.clear();
        result.Titles.clear();
        return result;
    }
    return result;
}

} // namespace bravikon
