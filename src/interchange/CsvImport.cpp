// SPDX-License-Identifier: GPL-3.0-or-later
// CSV and TSV as spreadsheets save them: the separator (";", "," or tab) found from the first
// line, RFC 4180 quoting, an optional header row naming the columns in Russian or English.

#include "interchange/Import.h"
#include "interchange/ImportRules.h"
#include "questions/Cp1251.h"
#include "questions/Location.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace bravikon {

namespace {

using importing::SourceQuestion;

using Row = QStringList;

QChar FindSeparator(QStringView firstLine) {
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : firstLine) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            semicolons += c == QLatin1Char(';'), commas += c == QLatin1Char(','),
                tabs += c == QLatin1Char('\t');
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

// RFC 4180 rows from text given a piece at a time, each row handed on as it ends: a large sheet
// is never held whole, neither as text nor as rows. Nothing looks ahead, so a piece may end
// anywhere, between the two quotes of "" or the CR and LF of a line end.
template <typename OnRow> class RowParser {
public:
    RowParser(QChar separator, OnRow onRow) : m_separator(separator), m_onRow(std::move(onRow)) {}

    void Feed(QStringView text) {
        for (const QChar c : text)
            Take(c);
    }

    // The last row; an opening quote that no quote closed: where.
    std::optional<OpenQuote> Finish() {
        std::optional<OpenQuote> open;
        m_quoteAfterQuote = false; // a quote last of all closed its field
        if (m_quoted)
            open = OpenQuote{m_quoteLine, m_line};
        if (!m_field.isEmpty() || !m_row.isEmpty() || m_wasQuoted)
            EndRow();
        return open;
    }

private:
    void Take(QChar c) {
        const bool afterCr = std::exchange(m_afterCr, c == QLatin1Char('\r'));
        if (c == QLatin1Char('\r') || (c == QLatin1Char('\n') && !afterCr))
            ++m_line;
        if (m_quoted) {
            if (std::exchange(m_quoteAfterQuote, false)) {
                if (c == QLatin1Char('"')) { // "" inside quotes: one quote
                    m_field += c;
                    return;
                }
                m_quoted = false; // that quote closed the field; c is outside it
            } else if (c == QLatin1Char('"')) {
                m_quoteAfterQuote = true;
                return;
            } else {
                m_field += c;
                return;
            }
        }
        if (c == QLatin1Char('"') && m_field.trimmed().isEmpty() && !m_wasQuoted) {
            m_quoted = true;
            m_quoteLine = m_line;
            m_wasQuoted = true;
            m_field.clear();
        } else if (c == m_separator) {
            EndField();
        } else if (c == QLatin1Char('\n') && afterCr) {
            // the LF of a CR LF that already ended the row
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            EndRow();
        } else {
            m_field += c;
        }
    }

    void EndField() {
        m_row << m_field;
        m_field.clear();
        m_wasQuoted = false;
    }

    void EndRow() {
        EndField();
        m_onRow(m_row);
        m_row = Row();
    }

    QChar m_separator;
    OnRow m_onRow;
    Row m_row;
    QString m_field;
    qsizetype m_line = 1, m_quoteLine = 0;
    bool m_quoted = false;          // inside a quoted field
    bool m_quoteAfterQuote = false; // inside one, a quote just read: a closing one or the first of ""
    bool m_wasQuoted = false;       // the current field began with a quote
    bool m_afterCr = false;
};

enum Column { Question, Right, Wrong, Picture, Hint, Notes, Unknown };

// A header cell's column, and for a wrong answer its number (0 when it has none).
Column ColumnOf(const QString& cell, int& wrongNumber) {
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
bool HeaderLayout(const Row& row, Layout& layout) {
    Layout found;
    found.question = found.right = found.picture = found.hint = found.notes = -1;
    found.wrong.clear();
    std::vector<std::pair<int, int>> wrongs; // number, column
    for (int k = 0; k < row.size(); ++k) {
        const QString cell = row[k].trimmed();
        if (cell.isEmpty())
            continue;
        int number = 0;
        // The first column of a kind is the one read.
        auto take = [k](int& column) {
            if (column < 0)
                column = k;
        };
        switch (ColumnOf(cell, number)) {
        case Question:
            take(found.question);
            break;
        case Right:
            take(found.right);
            break;
        case Wrong:
            wrongs.push_back({number > 0 ? number : 1000 + k, k});
            break;
        case Picture:
            take(found.picture);
            break;
        case Hint:
            take(found.hint);
            break;
        case Notes:
            take(found.notes);
            break;
        case Unknown:
            return false;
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

QString Cell(const Row& row, int column) {
    return column >= 0 && column < row.size() ? PlainText(row[column]) : QString();
}

} // namespace

ImportResult ImportCsv(const QByteArray& source) {
    // Decoded a piece at a time; UTF-16 (rare) at once, for its surrogate pairs.
    bool marked = false;
    const FileEncoding encoding = SourceEncoding(source, &marked);
    const bool utf16 = encoding == FileEncoding::Utf16LE || encoding == FileEncoding::Utf16BE;
    QString whole = utf16 ? DecodeSource(source) : QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QByteArrayView rest = utf16 ? QByteArrayView() : QByteArrayView(source);
    if (encoding == FileEncoding::Utf8WithBom)
        rest = rest.sliced(3);
    constexpr qsizetype kPiece = 1 << 20;
    auto nextPiece = [&]() -> QString {
        if (utf16 || rest.isEmpty())
            return std::exchange(whole, QString());
        const QByteArrayView piece = rest.first(std::min(rest.size(), kPiece));
        rest = rest.sliced(piece.size());
        if (encoding == FileEncoding::Windows1251)
            return FromCp1251(QByteArray::fromRawData(piece.data(), piece.size()));
        return utf8.decode(piece);
    };

    QString text = nextPiece();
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
        while (lineEnd < text.size() && text[lineEnd] != QLatin1Char('\n') &&
               text[lineEnd] != QLatin1Char('\r'))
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
            const QString name = full.mid(
                std::max(full.lastIndexOf(QLatin1Char('\\')), full.lastIndexOf(QLatin1Char('/'))) + 1);
            question.Changes.push_back(importing::Change(
                ProblemKind::PicturePathDropped,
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
    RowParser parser(separator, addRow);
    for (; !text.isEmpty() || !rest.isEmpty(); text = nextPiece())
        parser.Feed(text);
    const std::optional<OpenQuote> open = parser.Finish();
    // Everything after an unclosed quote would be one cell: the rows it swallows are not guessed at.
    if (open) {
        const qsizetype from = open->line + firstLine - 1, to = open->lastLine + firstLine - 1;
        result.Error =
            Problem{ProblemKind::SourceUnreadable,
                    {},
                    0,
                    std::nullopt,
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
