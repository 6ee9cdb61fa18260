// SPDX-License-Identifier: GPL-3.0-or-later
// bravikon --check: every problem of each question file, the game screen's included, and on
// request what the game reads from it.

#include "checks/RecordChecker.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "questions/Location.h"
#include "questions/QuestionFile.h"
#include "system/Plural.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace bravikon {

namespace {

// A checked file as the teacher named it.
struct FileReport {
    // The path as the teacher typed it, or the typed folder with a stage file's name; both
    // printers show this, not the game's form.
    QString file;
    QuestionFile contents;
    std::vector<Problem> problems; // the reader's and the screen's, by record
};

// The files a command-line path stands for: the file itself, or a folder's stage files.
std::vector<std::pair<QString, QString>> FilesToCheck(const QString& path) {
    // A path that is itself a file gives one pair: the name to show and the game-form path to
    // read.
    const QString game = GamePath(path);
    if (Files().FileExists(game))
        return {{path, game}};

    std::vector<std::pair<QString, QString>> found;
    // The shown folder gets a trailing separator so file names can be appended to it.
    const QString shownFolder =
        path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('/');
    const QString gameFolder = GamePath(shownFolder);
    const QFileInfo local(LocalFileSystem::ResolvedPath(game));
    // A local folder is listed, so the files found keep the letter case they have on disk.
    if (!LocalFileSystem::IsNetworkPath(game) && local.isDir()) {
        // Every name that is a stage file's in some letter case: both spellings may exist here.
        const QStringList entries = QDir(local.filePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (int stage = 1; stage <= 3; ++stage) {
            bool any = false;
            for (const QString& entry : entries) {
                if (entry.compare(LocalStageFile(stage), Qt::CaseInsensitive) == 0) {
                    found.push_back({shownFolder + entry, gameFolder + entry});
                    any = true;
                }
            }
            // A stage with no matching file still gets its standard name, so reading it reports
            // the file as missing.
            if (!any)
                found.push_back({shownFolder + LocalStageFile(stage), gameFolder + LocalStageFile(stage)});
        }
        return found;
    }

    // A folder on the share: its network names, else its local names.
    bool isFolder = false;
    for (int stage = 1; stage <= 3; ++stage) {
        // On a share, each stage's network name is used when that file exists, else the local
        // name.
        const QString network = QStringLiteral("вопросы%1.txt").arg(stage);
        QString name = Files().FileExists(gameFolder + network) ? network : LocalStageFile(stage);
        isFolder = isFolder || Files().FileExists(gameFolder + name);
        found.push_back({shownFolder + name, gameFolder + name});
    }
    if (!isFolder)
        return {{path, game}}; // reported as not found
    return found;
}

// Line feeds become "[LF]" so each field stays on one output line; an empty field shows ifEmpty
// instead.
QString Shown(const QString& text, const QString& ifEmpty) {
    if (text.isEmpty())
        return ifEmpty;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1String("[LF]"));
    return shown;
}

// Record 0 is a problem of the whole file.
QString ProblemPlace(int record) {
    return record == 0 ? QStringLiteral("файл") : QStringLiteral("запись %1").arg(record);
}

void PrintPlain(QTextStream& out, const FileReport& report, bool records) {
    const QuestionFile& file = report.contents;
    out << "Файл " << report.file << "\n";
    // An unreadable file shows how many records were read before the error; a file with no stage
    // gets no count check.
    if (file.Unreadable) {
        if (!file.Records.empty())
            out << "  прочитано записей до ошибки: " << file.Records.size() << "\n";
    } else if (file.Stage > 0)
        out << "  этап " << file.Stage << ", записей: " << file.Records.size() << " (этап показывает "
            << CountOf(RecordsShownByStage(file.Stage), "вопрос", "вопроса", "вопросов") << ")\n";
    else
        out << "  записей: " << file.Records.size()
            << "; имя файла не «вопросы1.txt»..«вопросы3.txt», поэтому число записей не проверяется\n";

    const QString none = QStringLiteral("(нет)");
    const QString empty = QStringLiteral("(пусто)");
    // Records are listed only with records set; problems follow, each with its record or the file.
    for (std::size_t k = 0; records && k < file.Records.size(); ++k) {
        const QuestionRecord& r = file.Records[k];
        out << "\n  Запись " << k + 1 << "\n";
        out << "    Вопрос:             " << Shown(r.Question, empty) << "\n";
        out << "    Верный ответ:       " << Shown(r.RightAnswer, empty) << "\n";
        for (int i = 0; i < 3; ++i)
            out << "    Неверный ответ " << i + 1 << ":   " << Shown(r.WrongAnswers[std::size_t(i)], empty)
                << "\n";
        out << "    Картинка:           " << Shown(r.Picture, none) << "\n";
        out << "    Подсказка:          " << Shown(r.Hint, none) << "\n";
        out << "    Картинка конспекта: " << Shown(r.NotesPicture, none) << "\n";
    }
    if (records)
        out << "\n";
    if (report.problems.empty()) {
        out << "  Замечаний нет.\n\n";
        return;
    }
    out << "  Замечания (" << report.problems.size() << "):\n";
    for (const Problem& problem : report.problems)
        out << "    " << ProblemPlace(problem.Record) << ": " << problem.Message << "\n";
    out << "\n";
}

// One compact object per line; answers list the right one first, then the three wrong ones, and
// problems give only record and message.
void PrintJson(QTextStream& out, const FileReport& report) {
    QJsonArray records;
    for (const QuestionRecord& r : report.contents.Records) {
        records.append(QJsonObject{
            {"question", r.Question},
            {"answers", QJsonArray{r.RightAnswer, r.WrongAnswers[0], r.WrongAnswers[1], r.WrongAnswers[2]}},
            {"picture", r.Picture},
            {"hint", r.Hint},
            {"notes", r.NotesPicture}});
    }
    QJsonArray problems;
    for (const Problem& problem : report.problems)
        problems.append(QJsonObject{{"record", problem.Record}, {"message", problem.Message}});
    const QJsonObject object{{"file", report.file}, {"records", records}, {"problems", problems}};
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << "\n";
}

const char kUsage[] = "Использование: bravikon --check [--json] [--verbose] ПУТЬ...\n"
                      "  ПУТЬ — файл вопросов или папка с файлами «Вопросы1.txt»..«Вопросы3.txt».\n"
                      "  Показывает все замечания к каждому файлу, в том числе что игра покажет\n"
                      "  не так: длинный вопрос, широкий ответ, знак «&», большую картинку,\n"
                      "  вопросы без картинки конспекта.\n"
                      "  --verbose  показать ещё и каждую запись, как её прочтёт игра.\n"
                      "  --json     по одному объекту JSON на файл, в одну строку, с записями.\n"
                      "  Код выхода: 0 — замечаний нет, 1 — есть замечания, 2 — файл не удалось прочитать.\n";

} // namespace

// Parse returns a status only for --help or a usage error; nullopt means go on with the paths.
int RunChecker(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    CommandLine line(QStringLiteral("--check"), QString::fromUtf8(kUsage));
    line.AddFlag(QStringLiteral("json"));
    line.AddFlag(QStringLiteral("verbose"));
    if (const std::optional<int> done = line.Parse(arguments, out, err))
        return *done;
    const bool json = line.IsSet(QStringLiteral("json"));
    const bool verbose = line.IsSet(QStringLiteral("verbose"));
    const QStringList paths = line.Positional();
    if (paths.isEmpty())
        return line.Refuse(QStringLiteral("не указан ни один файл или папка"), err);

    // Texts are measured on the game screen: that takes a QApplication (the program makes one on
    // the offscreen platform).
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Measuring texts needs a widget application, so without one nothing is checked and the
        // status is 2.
        err << "Ошибка: проверке нужен объект приложения с виджетами\n";
        return 2;
    }
    // One checker serves every path, so its picture cache outlives each file, though each
    // CheckFile starts its own batch.
    RecordChecker checker;
    int checked = 0, withProblems = 0, unreadable = 0;
    for (const QString& path : paths) {
        // A file on the teacher's share is waited for as long as the game would wait for it.
        std::vector<std::pair<QString, QString>> files;
        {
            // This budget covers only finding the files; each file read below gets a fresh one.
            const NetworkWaitBudget budget;
            files = FilesToCheck(path);
        }
        for (const auto& [shown, game] : files) {
            const NetworkWaitBudget budget;
            FileReport report{shown, ReadQuestionFile(game), {}};
            report.problems = checker.CheckFile(report.contents);
            ++checked;
            // An unreadable file is counted only as unreadable, even if it also has problems.
            if (report.contents.Unreadable)
                ++unreadable;
            else if (!report.problems.empty())
                ++withProblems;
            if (json)
                PrintJson(out, report);
            else
                PrintPlain(out, report, verbose);
            // Flushed per file, so each report shows as soon as its file is done.
            out.flush();
        }
    }
    if (!json)
        out << "Проверено файлов: " << checked << ", с замечаниями: " << withProblems
            << ", не прочитано: " << unreadable << "\n";
    out.flush();
    // An unreadable file outweighs problems: status 2 before 1.
    if (unreadable > 0)
        return 2;
    return withProblems > 0 ? 1 : 0;
}

int RunChecker(const QStringList& arguments) {
    return RunOnStandardStreams(RunChecker, arguments);
}

} // namespace bravikon
