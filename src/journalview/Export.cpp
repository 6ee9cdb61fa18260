// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Export.h"

#include "journalview/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace bravikon::journalview {

// With codes off the map stays empty and Name uses the journal's names. Numbers come only from the
// filtered games: with figures.Games newest first as [B, A, C], walking backwards gives C 1, A 2,
// B 3, and a pupil's later games keep the number of their first.
PupilNames::PupilNames(const Journal& journal, const Figures& figures, bool codes)
    : m_journal(journal), m_codes(codes) {
    if (!codes)
        return;
    // Games are newest first: number them from the oldest.
    for (auto it = figures.Games.rbegin(); it != figures.Games.rend(); ++it) {
        // figures.Games holds indices into journal.Games(), so each identity is read from the
        // journal's own game.
        const int identity = journal.Games()[std::size_t(*it)].Identity;
        if (!m_numbers.contains(identity))
            m_numbers.insert(identity, int(m_numbers.size()) + 1);
    }
}

QString PupilNames::Name(int identity) const {
    if (!m_codes)
        return m_journal.IdentityName(identity);
    // A pupil who is not among the filtered games has no number and gets the map's default, 0.
    return QStringLiteral("Ученик %1").arg(m_numbers.value(identity));
}

QString PupilNames::Login(const Journal::Game& game) const {
    // Empty when codes are on, so the login cell is left blank instead of showing the login beside
    // the code.
    return m_codes ? QString() : m_journal.Text(game.User);
}

namespace {

// Writes into a temporary file beside path, then renames it over path.
class FileInPlace {
public:
    // The probe creates the temporary file at once under a unique name, in the destination's
    // folder so the final rename stays on one file system. Auto-removal is off so the file and its
    // name survive the probe's close, and the writer can open it again.
    explicit FileInPlace(const QString& path) : m_path(path) {
        QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.export-XXXXXX.tmp"));
        probe.setAutoRemove(false);
        if (probe.open()) {
            m_temporary = probe.fileName();
            probe.close();
        } else {
            m_error = QStringLiteral("Не удаётся создать файл в папке «%1»: %2")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), probe.errorString());
        }
    }
    // A temporary file that was never committed is deleted, so every early return from an export
    // leaves no stray file beside the destination.
    ~FileInPlace() {
        if (!m_temporary.isEmpty())
            QFile::remove(m_temporary);
    }
    bool Ok() const { return !m_temporary.isEmpty(); }
    const QString& Temporary() const { return m_temporary; }
    const QString& Error() const { return m_error; }
    // After a successful rename the temporary name is cleared, so the destructor leaves the new
    // file alone. On failure errno's text goes into error, and the destructor later removes the
    // temporary file.
    bool Commit(QString* error) {
        if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_path).constData()) !=
            0) {
            if (error)
                *error =
                    QStringLiteral("Не удаётся записать файл «%1»: %2")
                        .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_temporary.clear();
        return true;
    }

private:
    QString m_path, m_temporary, m_error;
};

// Excel's cell holds at most 32767 characters.
QByteArray Cell(const QString& text) {
    // left() counts UTF-16 code units. The cut is made before the text is converted to the UTF-8
    // that the library takes.
    return (text.size() > 32767 ? text.left(32767) : text).toUtf8();
}

// Writes one worksheet row by row: m_row starts at 1 because row 0 holds the header, and only Next
// moves it, always forward. The book is opened in constant-memory mode, where rows must arrive in
// ascending order, and this single forward cursor keeps that order.
class Sheet {
public:
    Sheet(lxw_workbook* book, const char* name, lxw_format* header) : m_header(header) {
        m_sheet = workbook_add_worksheet(book, name);
    }
    // A title without a width gets 12. The top row is frozen so the header stays visible while
    // scrolling, and the column count is kept for the autofilter in Finish.
    void Header(const QStringList& titles, const std::vector<double>& widths) {
        for (int c = 0; c < titles.size(); ++c) {
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c),
                                 c < int(widths.size()) ? widths[std::size_t(c)] : 12, nullptr);
            worksheet_write_string(m_sheet, 0, lxw_col_t(c), Cell(titles[c]).constData(), m_header);
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        m_columns = int(titles.size());
    }
    void Text(int column, const QString& text) {
        // Empty text writes nothing, so the cell stays blank instead of holding an empty string.
        if (!text.isEmpty())
            worksheet_write_string(m_sheet, m_row, lxw_col_t(column), Cell(text).constData(), nullptr);
    }
    void Number(int column, double value, lxw_format* format = nullptr) {
        // NaN, which is what unknown figures such as kUnknown are, leaves the cell blank.
        if (!std::isnan(value))
            worksheet_write_number(m_sheet, m_row, lxw_col_t(column), value, format);
    }
    void Time(int column, const QDateTime& time, lxw_format* format) {
        const QDate d = time.date();
        const QTime t = time.time();
        // Only whole seconds go in, so the time's milliseconds are dropped. The date and time are
        // written as they stand, with no zone conversion.
        lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
        worksheet_write_datetime(m_sheet, m_row, lxw_col_t(column), &when, format);
    }
    void Next() { ++m_row; }
    void Finish() {
        // The filter spans the header and every data row. With no data rows m_row is 1, and the
        // range is still stretched to row 1 so the filter covers two rows. A sheet with no columns
        // gets no filter.
        if (m_row > 0 && m_columns > 0)
            worksheet_autofilter(m_sheet, 0, 0, m_row > 1 ? m_row - 1 : 1, lxw_col_t(m_columns - 1));
    }
    lxw_row_t Row() const { return m_row; }

private:
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_header;
    lxw_row_t m_row = 1;
    int m_columns = 0;
};

// Captions follow the order of kQuestionFlags, not the bit values. For example, TooHard together
// with WrongUnused gives those two captions joined by "; ".
QString FlagsText(unsigned flags) {
    QStringList names;
    for (QuestionFlag flag : kQuestionFlags)
        if (flags & flag)
            names << FlagCaption(flag);
    return names.join(QStringLiteral("; "));
}

QString YesNo(bool value) {
    // False yields an empty string, which Sheet::Text turns into a blank cell.
    return value ? QStringLiteral("да") : QString();
}

// Excel opens a row of more than this in no sheet.
constexpr lxw_row_t kMaxRows = 1048576;

} // namespace

bool ExportWorkbook(const QString& path, const Journal& journal, const Figures& figures, bool codes,
                    QString* error) {
    // The temporary file is made first. If that fails, nothing else is created and the file at
    // path stays untouched.
    FileInPlace file(path);
    if (!file.Ok()) {
        if (error)
            *error = file.Error();
        return false;
    }
    const PupilNames names(journal, figures, codes);
    // Both byte arrays live until the function returns, past workbook_close, so the raw pointers
    // handed to the library stay valid for the book's whole life.
    const QByteArray temporary = QFile::encodeName(file.Temporary());
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as written: a large journal fits
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    // The zip64 extension lets the workbook, a zip archive, grow past plain zip's 4 GB limit.
    options.use_zip64 = LXW_TRUE;
    // If the library cannot start the book, FileInPlace's destructor removes the empty temporary
    // file.
    lxw_workbook* book = workbook_new_opt(temporary.constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("Не удаётся создать книгу «%1».").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // These formats belong to the book and are shared by every sheet: bold headers, day-month-year
    // times, whole percents and one decimal place.
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    lxw_format* when = workbook_add_format(book);
    format_set_num_format(when, "dd.mm.yyyy hh:mm");
    lxw_format* percent = workbook_add_format(book);
    format_set_num_format(percent, "0%");
    lxw_format* tenths = workbook_add_format(book);
    format_set_num_format(tenths, "0.0");
    const auto& games = journal.Games();
    const auto& questions = journal.Questions();

    {
        // Each sheet lives in its own block, so its autofilter is set before the next sheet starts
        // taking rows.
        Sheet sheet(book, "Игры", header);
        sheet.Header({QStringLiteral("Дата и время"), QStringLiteral("Ученик"), QStringLiteral("Логин"),
                      QStringLiteral("Компьютер"), QStringLiteral("Класс"), QStringLiteral("Оценка"),
                      QStringLiteral("Верных ответов"), QStringLiteral("Окончание"),
                      QStringLiteral("Длительность, с"), QStringLiteral("Запись")},
                     {16, 24, 14, 14, 8, 8, 10, 16, 12, 38});
        // Rows follow figures.Games, which runs newest first.
        for (int index : figures.Games) {
            const Journal::Game& game = games[std::size_t(index)];
            sheet.Time(0, game.Started(), when);
            sheet.Text(1, names.Name(game.Identity));
            sheet.Text(2, names.Login(game));
            sheet.Text(3, journal.Text(game.Computer));
            sheet.Text(4, journal.Text(game.Class));
            sheet.Text(5, GradeText(game.Grade));
            sheet.Number(6, game.Right);
            sheet.Text(7, EndingCaption(game.Ending));
            // The duration is rounded to whole seconds.
            sheet.Number(8, std::round(game.Seconds()));
            sheet.Text(9, game.Id);
            sheet.Next();
        }
        sheet.Finish();
    }
    {
        Sheet sheet(book, "Ученики", header);
        sheet.Header({QStringLiteral("Ученик"), QStringLiteral("Классы"), QStringLiteral("Игр"),
                      QStringLiteral("Окончено"), QStringLiteral("Лучшая оценка"),
                      QStringLiteral("Последняя оценка"), QStringLiteral("Обычная оценка"),
                      QStringLiteral("Неверных ответов"), QStringLiteral("Вопросы с неверным ответом")},
                     {24, 10, 6, 9, 9, 9, 9, 9, 80});
        for (const PupilFigures& pupil : figures.Pupils) {
            sheet.Text(0, names.Name(pupil.Identity));
            sheet.Text(1, pupil.Classes.join(QStringLiteral(", ")));
            sheet.Number(2, pupil.Games);
            sheet.Number(3, pupil.Finished);
            sheet.Text(4, GradeText(pupil.Best));
            sheet.Text(5, GradeText(pupil.Last));
            sheet.Text(6, GradeText(pupil.Usual));
            // The wrong-answer total counts repeats. A question missed three times adds 3 and is
            // listed as "text (3)", while one missed once is listed by its text alone.
            int wrong = 0;
            QStringList list;
            for (const auto& [question, times] : pupil.Wrong) {
                wrong += times;
                list << (times > 1 ? QStringLiteral("%1 (%2)")
                                         .arg(journal.Text(questions[std::size_t(question)].Text))
                                         .arg(times)
                                   : journal.Text(questions[std::size_t(question)].Text));
            }
            sheet.Number(7, wrong);
            sheet.Text(8, list.join(QStringLiteral("; ")));
            sheet.Next();
        }
        sheet.Finish();
    }
    {
        // There are at least three distractor groups, more if any question has more, so every
        // question's distractors fit under the same columns.
        std::size_t distractors = 3;
        for (const QuestionFigures& q : figures.Questions)
            distractors = std::max(distractors, q.Distractors.size());
        QStringList titles{QStringLiteral("Класс"),
                           QStringLiteral("Вопрос"),
                           QStringLiteral("Верный ответ"),
                           QStringLiteral("Файл"),
                           QStringLiteral("№ в файле"),
                           QStringLiteral("Ключ"),
                           QStringLiteral("Показан"),
                           QStringLiteral("Отвечен"),
                           QStringLiteral("Верно"),
                           QStringLiteral("Доля верных"),
                           QStringLiteral("95 % от"),
                           QStringLiteral("95 % до"),
                           QStringLiteral("Медиана времени, с"),
                           QStringLiteral("С подсказкой"),
                           QStringLiteral("«50:50»"),
                           QStringLiteral("«Учебник»"),
                           QStringLiteral("«Конспект»"),
                           QStringLiteral("Отметки")};
        std::vector<double> widths{8, 50, 24, 13, 8, 17, 8, 8, 8, 8, 8, 8, 9, 9, 8, 8, 8, 30};
        // Each distractor adds four columns: its text, how many wrong answers were given while it
        // was on screen, how often it was chosen, and its share. Titles and widths grow together
        // so they stay aligned.
        for (std::size_t d = 1; d <= distractors; ++d) {
            titles << QStringLiteral("Неверный ответ %1").arg(d) << QStringLiteral("виден при неверных")
                   << QStringLiteral("выбран") << QStringLiteral("доля");
            widths.insert(widths.end(), {24, 9, 8, 8});
        }
        Sheet sheet(book, "Вопросы", header);
        sheet.Header(titles, widths);
        for (const QuestionFigures& q : figures.Questions) {
            const Journal::Question& question = questions[std::size_t(q.Question)];
            sheet.Text(0, journal.Text(question.Class));
            sheet.Text(1, journal.Text(question.Text));
            sheet.Text(2, journal.Text(question.RightAnswer));
            sheet.Text(3, q.File);
            // A zero Record leaves the cell blank. Compute sets the record only when it finds the
            // question's key in a folder's files.
            if (q.Record)
                sheet.Number(4, q.Record);
            sheet.Text(5, journal.Text(question.Key));
            sheet.Number(6, q.Shown);
            sheet.Number(7, q.Answered);
            sheet.Number(8, q.Right);
            sheet.Number(9, q.Facility, percent);
            sheet.Number(10, q.Low, percent);
            sheet.Number(11, q.High, percent);
            sheet.Number(12, q.SecondsMedian, tenths);
            sheet.Number(13, q.Lifelines);
            sheet.Number(14, q.FiftyFifty);
            sheet.Number(15, q.Hints);
            sheet.Number(16, q.Notes);
            sheet.Text(17, FlagsText(q.Flags));
            // Distractors start after the 18 fixed columns, in the order Compute sorted them,
            // highest chosen share first.
            int column = 18;
            for (const DistractorFigures& d : q.Distractors) {
                sheet.Text(column, journal.Text(d.Answer));
                sheet.Number(column + 1, d.Visible);
                sheet.Number(column + 2, d.Chosen);
                sheet.Number(column + 3, d.Share(), percent);
                column += 4;
            }
            sheet.Next();
        }
        sheet.Finish();
    }
    {
        const QStringList titles{
            QStringLiteral("Дата и время"), QStringLiteral("Ученик"),          QStringLiteral("Класс"),
            QStringLiteral("Запись"),       QStringLiteral("№ вопроса"),       QStringLiteral("Этап"),
            QStringLiteral("Вопрос"),       QStringLiteral("Выбранный ответ"), QStringLiteral("Верный ответ"),
            QStringLiteral("Верно"),        QStringLiteral("Убраны «50:50»"),  QStringLiteral("«Учебник»"),
            QStringLiteral("«Конспект»"),   QStringLiteral("Время, с"),        QStringLiteral("Ключ")};
        const std::vector<double> widths{16, 24, 8, 38, 9, 6, 50, 24, 24, 7, 30, 9, 9, 8, 17};
        // Answers beyond Excel's row limit continue on further sheets, numbered from 2.
        int part = 1;
        auto sheet = std::make_unique<Sheet>(book, "Ответы", header);
        sheet->Header(titles, widths);
        for (int index : figures.Games) {
            const Journal::Game& game = games[std::size_t(index)];
            for (const Journal::Shown& shown : game.Questions) {
                // Row() is the index of the next row, so at kMaxRows the sheet already holds the
                // header plus 1048575 answers, which fills Excel's rows. The old sheet gets its
                // autofilter before the pointer is replaced, and its worksheet stays in the book.
                if (sheet->Row() >= kMaxRows) {
                    sheet->Finish();
                    const QByteArray name = QStringLiteral("Ответы %1").arg(++part).toUtf8();
                    sheet = std::make_unique<Sheet>(book, name.constData(), header);
                    sheet->Header(titles, widths);
                }
                sheet->Time(0, game.Started(), when);
                sheet->Text(1, names.Name(game.Identity));
                sheet->Text(2, journal.Text(game.Class));
                sheet->Text(3, game.Id);
                sheet->Number(4, shown.N);
                sheet->Number(5, shown.Stage);
                sheet->Text(6, journal.Text(questions[std::size_t(shown.Question)].Text));
                // An unanswered question leaves the chosen-answer cell blank.
                if (shown.Answered())
                    sheet->Text(7, AnswerText(journal, shown, shown.Chosen));
                sheet->Text(8, AnswerText(journal, shown, shown.Right));
                sheet->Text(9, !shown.Answered()       ? QStringLiteral("нет ответа")
                               : shown.AnsweredRight() ? QStringLiteral("да")
                                                       : QStringLiteral("нет"));
                QStringList hidden;
                // Lists the answers 50:50 removed: each of the four that Visible reports as not
                // shown, by its text.
                for (int a = 0; a < 4; ++a)
                    if (!shown.Visible(a))
                        hidden << AnswerText(journal, shown, a);
                sheet->Text(10, hidden.join(QStringLiteral("; ")));
                sheet->Text(11, YesNo(shown.Hint));
                sheet->Text(12, YesNo(shown.Notes));
                sheet->Number(13, shown.Seconds, tenths);
                sheet->Text(14, journal.Text(questions[std::size_t(shown.Question)].Key));
                sheet->Next();
            }
        }
        sheet->Finish();
    }

    // workbook_close writes the whole book into the temporary file. Only when it succeeds is that
    // file moved over path.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("Книга «%1» не записана: %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    return file.Commit(error);
}

namespace {

// A spreadsheet takes a cell starting with = + - @ for a formula: a pupil's name must stay text.
QString CsvCell(QString text, bool guard) {
    // The guard applies only when asked. For example, "-Иванов" is written as "'-Иванов". The
    // grade is passed with the guard off, so it keeps its first character.
    if (guard && !text.isEmpty() &&
        (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' || text[0] == u'@' || text[0] == u'\t' ||
         text[0] == u'\r'))
        text.prepend(QLatin1Char('\''));
    // A cell holding ';', '"' or a line break is wrapped in quotes, with any inner quotes doubled,
    // so a"b;c becomes "a""b;c".
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

} // namespace

bool ExportCsv(const QString& path, const Journal& journal, const Figures& figures, bool codes,
               QString* error) {
    FileInPlace file(path);
    if (!file.Ok()) {
        if (error)
            *error = file.Error();
        return false;
    }
    const PupilNames names(journal, figures, codes);
    QString text;
    // About 100 characters per game plus room for the header are reserved, so the string does not
    // keep regrowing.
    text.reserve(qsizetype(figures.Games.size()) * 100 + 200);
    // Date and time get separate columns, and every line ends in CR LF.
    text += QStringLiteral(
        "Дата;Время;Ученик;Логин;Компьютер;Класс;Оценка;Верных ответов;Окончание;Длительность, с\r\n");
    for (int index : figures.Games) {
        const Journal::Game& game = journal.Games()[std::size_t(index)];
        const QDateTime started = game.Started();
        // Each game's start is split into a date and an hour:minute, and its duration is rounded
        // to whole seconds.
        const QStringList cells{started.toString(QStringLiteral("dd.MM.yyyy")),
                                started.toString(QStringLiteral("HH:mm")),
                                CsvCell(names.Name(game.Identity), true),
                                CsvCell(names.Login(game), true),
                                CsvCell(journal.Text(game.Computer), true),
                                CsvCell(journal.Text(game.Class), true),
                                CsvCell(GradeText(game.Grade), false),
                                QString::number(game.Right),
                                EndingCaption(game.Ending),
                                QString::number(std::llround(game.Seconds()))};
        text += cells.join(QLatin1Char(';'));
        text += QLatin1String("\r\n");
    }
    QFile out(file.Temporary());
    // The UTF-8 byte-order mark goes first so that Excel reads the text as UTF-8.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // A short write or a failed flush counts as failure, and the destination stays as it was.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
        !out.flush()) {
        if (error)
            *error = QStringLiteral("Не удаётся записать файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), out.errorString());
        return false;
    }
    // The file is closed before Commit, so it is complete and no handle is open while it is
    // renamed.
    out.close();
    return file.Commit(error);
}

bool ExportFile(const QString& path, const Journal& journal, const Figures& figures, bool codes,
                QString* error) {
    // The extension is matched ignoring case, so "Journal.XLSX" gives a workbook.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return ExportWorkbook(path, journal, figures, codes, error);
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return ExportCsv(path, journal, figures, codes, error);
    if (error)
        *error = QStringLiteral("Экспорт пишет книгу .xlsx или таблицу .csv, а не «%1».")
                     .arg(QFileInfo(path).fileName());
    return false;
}

} // namespace bravikon::journalview
