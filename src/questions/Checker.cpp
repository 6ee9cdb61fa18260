/*
 * Checks the game's question files for the --check command and reports what the game would read
 * from each. RunChecker turns each path into files through FilesToCheck (the file itself, or a
 * folder's three stage files). CheckFile loads each file with the game's own loader and a random
 * source that always draws bound - 1, and copies the eight fields of each record into a
 * FileReport. It then adds remarks from the raw bytes (CheckBytes) and from the records
 * (CheckRecords). The remarks are ordered by record and printed as text, or as one JSON line per
 * file; the exit status is 2 if any file was unreadable, else 1 if any had remarks, else 0.
 */
#include "questions/Checker.h"

#include "questions/Location.h"
#include "questions/QuestionBank.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTextStream>

#include <cstdio>

namespace bravikon {

namespace {

// Leaves every order as the file has it, so the report follows the file.
class FileOrder : public RandomSource {
public:
    void Randomize() override {}
    int Draw(int bound) override { return bound - 1; }
};

// Questions each stage shows, indexed by FileReport::stage; slot 0 belongs to files that are no
// stage's and is never read, because both users check stage > 0 first.
constexpr int kShownPerStage[] = {0, 5, 6, 4};
// Fields per record, in the order of kFieldNames and of the lists CheckFile builds: 0 to 4 are the
// question and the four answers (1 the right one), 5 and 7 are picture names, 6 is the hint.
constexpr int kAllFields = 8;

const char* const kFieldNames[kAllFields] = {"вопрос",   "верный ответ", "неверный ответ 1", "неверный ответ 2",
                                             "неверный ответ 3", "картинка", "подсказка", "картинка конспекта"};

// Record remarks carry the 1-based number the report prints, so sorting by record puts file-wide
// remarks first.
struct Problem {
    int record; // 0: the file as a whole
    QString message;
};

struct FileReport {
    QString file;   // as the teacher named it
    int stage = 0;  // 0 when the name is no stage file's
    // Eight byte fields per record, still in the file's encoding; when loading failed, these are
    // what was read before the error.
    std::vector<QByteArrayList> records;
    std::vector<Problem> problems;
    // Set when the file is missing or a read throws; it stops further checks and makes the exit
    // status 2.
    bool unreadable = false;
};

QString Quoted(const QByteArray& text)
{
    return QStringLiteral("«%1»").arg(FromCp1251(text));
}

// "вопросы1.txt" .. "вопросы3.txt", in any letter case; 0 for any other name.
int StageOfFileName(const QString& gamePath)
{
    // The name after the last backslash, or the whole path when there is none (-1 + 1 is 0); paths
    // reach here through GamePath, so forward slashes are already backslashes.
    const QString name = gamePath.mid(gamePath.lastIndexOf(QLatin1Char('\\')) + 1);
    for (int stage = 1; stage <= 3; ++stage) {
        if (name.compare(LocalStageFile(stage), Qt::CaseInsensitive) == 0)
            return stage;
    }
    return 0;
}

bool CanShowPicture(const QByteArray& name)
{
    // The suffix is lowered, so "рычаг.BMP" passes; a name without a dot has an empty suffix and
    // fails.
    const QString suffix = QFileInfo(FromCp1251(name)).suffix().toLower();
    static const QStringList shown = {"bmp", "ico", "wmf", "emf", "png", "jpg", "jpeg", "gif"};
    return shown.contains(suffix);
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // The buffer is decoded only to learn whether the decoder met an invalid sequence; the text
    // itself is discarded.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

// Problems that show only in the bytes: encoding, line ends, text after a Ctrl-Z.
void CheckBytes(const QByteArray& bytes, FileReport& report)
{
    const qsizetype stop = bytes.indexOf('\x1A');
    const QByteArray text = stop < 0 ? bytes : bytes.left(stop);

    // The encoding remarks exclude one another: a byte-order mark decides first, and only without
    // one is text with a byte at 0x80 or above called UTF-8, and then only if it decodes as UTF-8.
    // Plain ASCII gets no remark.
    if (text.startsWith("\xEF\xBB\xBF")) {
        report.problems.push_back({0, QStringLiteral("файл сохранён в UTF-8 с меткой порядка байтов: игра читает "
                                                     "Windows-1251 и покажет метку и русские буквы как мусор; "
                                                     "сохраните файл в кодировке Windows-1251 (ANSI)")});
    } else if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) {
        report.problems.push_back({0, QStringLiteral("файл сохранён в UTF-16 («Юникод»): игра его не прочтёт; "
                                                     "сохраните файл в кодировке Windows-1251 (ANSI)")});
    } else if (std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x80; }) &&
               IsValidUtf8(text)) {
        report.problems.push_back({0, QStringLiteral("файл сохранён в UTF-8: игра читает Windows-1251 и покажет "
                                                     "русские буквы как мусор; сохраните файл в кодировке "
                                                     "Windows-1251 (ANSI)")});
    }

    // With no CR anywhere, a single LF earns the file-wide remark and the per-field search is
    // skipped. Otherwise each of the eight fields is searched for a stray LF, which needs
    // CheckFile to have filled the records first.
    if (!text.contains('\r') && text.contains('\n')) {
        report.problems.push_back({0, QStringLiteral("строки кончаются одним символом LF (как в Linux), а игра "
                                                     "делит строки только по CR LF или CR: весь файл читается как "
                                                     "одна запись; сохраните файл с концами строк Windows (CR LF)")});
    } else {
        for (std::size_t k = 0; k < report.records.size(); ++k) {
            for (int field = 0; field < kAllFields; ++field) {
                if (report.records[k][field].contains('\n'))
                    report.problems.push_back(
                        {int(k) + 1, QStringLiteral("%1: внутри строки стоит перевод строки LF без CR; игра не "
                                                    "считает его концом строки, и он останется в тексте")
                                         .arg(kFieldNames[field])});
            }
        }
    }

    if (stop >= 0) {
        // rest starts at the Ctrl-Z itself, hence size - 1 bytes after it. Example: in a 100-byte
        // file with Ctrl-Z at offset 90, rest has 10 bytes and the remark says 9 follow. Trailing
        // CR, LF, spaces or further Ctrl-Z alone give no remark.
        const QByteArray rest = bytes.mid(stop);
        const bool onlyBlank = std::all_of(rest.begin(), rest.end(),
                                           [](char c) { return c == '\x1A' || c == '\r' || c == '\n' || c == ' '; });
        if (!onlyBlank)
            report.problems.push_back({0, QStringLiteral("байт 26 (Ctrl-Z) на позиции %1 обрывает файл: следующие "
                                                         "%2 байт игра не читает")
                                              .arg(stop)
                                              .arg(rest.size() - 1)});
    }
}

void CheckRecords(const QString& gamePath, FileReport& report)
{
    const int count = int(report.records.size());
    // Only stage files are counted. Example: stage 2 with 5 records is below its 6 and gets a
    // file-wide remark; stage 3 with 4 passes.
    if (report.stage > 0 && count < kShownPerStage[report.stage]) {
        report.problems.push_back({0, QStringLiteral("записей %1, а этап %2 показывает %3 вопросов: "
                                                     "игре не хватит вопросов")
                                          .arg(count)
                                          .arg(report.stage)
                                          .arg(kShownPerStage[report.stage])});
    }

    const QString folder = ExtractQuestionFolder(gamePath);
    for (int k = 1; k <= count; ++k) {
        const QByteArrayList& record = report.records[k - 1];
        // An all-empty record gets this one remark and no others, so blank lines at the end do not
        // also raise five empty-text remarks.
        if (std::all_of(record.begin(), record.end(), [](const QByteArray& line) { return line.isEmpty(); })) {
            report.problems.push_back({k, QStringLiteral("запись пуста: в игре это пустой вопрос с пустыми "
                                                         "ответами (лишние пустые строки в конце файла?)")});
            continue;
        }
        for (int field = 0; field < 5; ++field) {
            if (record[field].isEmpty())
                report.problems.push_back({k, QStringLiteral("пустой текст: %1").arg(kFieldNames[field])});
        }
        // Each pair among the four answers; an empty pair is skipped, as it was reported above.
        // Example: answers 1 and 3 equal give "одинаковые ответы: верный ответ и неверный ответ
        // 2".
        for (int first = 1; first < 5; ++first) {
            for (int second = first + 1; second < 5; ++second) {
                if (!record[first].isEmpty() && record[first] == record[second])
                    report.problems.push_back({k, QStringLiteral("одинаковые ответы: %1 и %2")
                                                      .arg(kFieldNames[first], kFieldNames[second])});
            }
        }
        // The question picture and the notes picture. The lookup and the format check are
        // independent, so a missing file in an unshown format gets two remarks.
        for (int field : {5, 7}) {
            const QByteArray& name = record[field];
            if (name.isEmpty())
                continue;
            if (IsAbsolutePictureName(FromCp1251(name))) {
                // Never looked up: the lookup alone would connect to the host such a name gives.
                report.problems.push_back(
                    {k, QStringLiteral("%1 %2 задана полным путём: игра её не откроет; имена рисунков "
                                       "задаются относительно папки файла вопросов (например «рычаг.bmp» "
                                       "или «рисунки\\рычаг.bmp»)")
                            .arg(kFieldNames[field], Quoted(name))});
                continue;
            }
            if (!Files().FileExists(folder + FromCp1251(name)))
                report.problems.push_back(
                    {k, QStringLiteral("%1 %2 не найдена рядом с файлом").arg(kFieldNames[field], Quoted(name))});
            if (!CanShowPicture(name))
                report.problems.push_back({k, QStringLiteral("%1 %2: такой формат игра показать не может (годятся "
                                                             "bmp, ico, wmf, emf, png, jpg, gif)")
                                                  .arg(kFieldNames[field], Quoted(name))});
        }
    }
}

FileReport CheckFile(const QString& shownPath, const QString& gamePath)
{
    FileReport report;
    report.file = shownPath;
    report.stage = StageOfFileName(gamePath);

    FileSystem& files = Files();
    if (!files.FileExists(gamePath)) {
        report.unreadable = true;
        report.problems.push_back({0, QStringLiteral("файл не найден")});
        return report;
    }

    QuestionBank bank;
    std::vector<int> permutation;
    FileOrder fileOrder;
    bool loaded = true;
    // Load failures arrive as EInOutError; the error message becomes a file-wide remark and the
    // file counts as unreadable. Other exceptions are not caught here.
    try {
        LoadQuestions(bank, permutation, gamePath, files, fileOrder);
    } catch (const EInOutError& error) {
        report.unreadable = true;
        report.problems.push_back({0, error.Message});
        loaded = false;
    }
    // The file-order lists hold what was read even when the reading failed.
    for (std::size_t k = 1; k < bank.FileQuestions.size(); ++k) {
        // The loader's lists are read from index 1, and answer slots 1 to 4 map to the right
        // answer and the three wrong ones, so record k here is the number the teacher sees.
        const AnswerRow& answers = bank.Answers[k];
        report.records.push_back({bank.FileQuestions[k], answers[1], answers[2], answers[3], answers[4],
                                  bank.FileQuestionPictures[k], bank.FileTextbookHints[k],
                                  bank.FileNotesPictures[k]});
    }
    // After a failed load, neither the bytes nor the records are checked; the report holds what
    // was read and the error.
    if (!loaded)
        return report;

    try {
        // The bytes are checked only after the records are copied, because CheckBytes searches
        // their fields for stray LFs. A read error here also skips the record checks.
        CheckBytes(files.ReadAll(gamePath), report);
    } catch (const EInOutError& error) {
        report.unreadable = true;
        report.problems.push_back({0, error.Message});
        return report;
    }
    CheckRecords(gamePath, report);
    // The sort is stable and keyed on the record alone: file-wide remarks come first, and remarks
    // within one record keep the order in which they were found.
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.record < b.record; });
    return report;
}

// The game's form of a path from the command line: backslashes between folders.
QString GamePath(const QString& path)
{
    QString game = path;
    // Example: "урок/вопросы1.txt" becomes "урок\вопросы1.txt".
    game.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return game;
}

// The files a command-line path stands for: the file itself, or a folder's stage files.
std::vector<std::pair<QString, QString>> FilesToCheck(const QString& path)
{
    const QString game = GamePath(path);
    if (Files().FileExists(game))
        return {{path, game}};

    std::vector<std::pair<QString, QString>> found;
    const QString shownFolder = path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))
                                    ? path
                                    : path + QLatin1Char('/');
    const QString gameFolder = GamePath(shownFolder);
    const QFileInfo local(LocalFileSystem::ResolvedPath(game));
    // In a local directory, each stage gets every entry that matches its name in any letter case,
    // hidden files included. A stage with no match still gets its expected name, so it is reported
    // as "файл не найден".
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
            if (!any)
                found.push_back({shownFolder + LocalStageFile(stage), gameFolder + LocalStageFile(stage)});
        }
        return found;
    }

    // A folder on the share: its network names, else its local names.
    bool isFolder = false;
    // On the share, or when the local path is no directory, each stage prefers «вопросыN.txt» when
    // it exists. If none of the three exists, the path itself is returned and CheckFile reports it
    // as not found.
    for (int stage = 1; stage <= 3; ++stage) {
        const QString network = QStringLiteral("вопросы%1.txt").arg(stage);
        QString name = Files().FileExists(gameFolder + network) ? network : LocalStageFile(stage);
        isFolder = isFolder || Files().FileExists(gameFolder + name);
        found.push_back({shownFolder + name, gameFolder + name});
    }
    if (!isFolder)
        return {{path, game}}; // reported as not found
    return found;
}

QString Shown(const QByteArray& text, const QString& ifEmpty)
{
    // An empty field shows the caller's placeholder. An LF becomes "[LF]" so that a stray line
    // feed does not break the report's layout.
    if (text.isEmpty())
        return ifEmpty;
    QString shown = FromCp1251(text);
    shown.replace(QLatin1Char('\n'), QLatin1String("[LF]"));
    return shown;
}

QString ProblemPlace(int record)
{
    return record == 0 ? QStringLiteral("файл") : QStringLiteral("запись %1").arg(record);
}

void PrintPlain(QTextStream& out, const FileReport& report)
{
    out << "Файл " << report.file << "\n";
    // An unreadable file shows how many records were read before the error, if any. A stage file
    // shows its count against what the stage shows; any other name notes that the count is not
    // checked.
    if (report.unreadable) {
        if (!report.records.empty())
            out << "  прочитано записей до ошибки: " << report.records.size() << "\n";
    } else if (report.stage > 0)
        out << "  этап " << report.stage << ", записей: " << report.records.size() << " (этап показывает "
            << kShownPerStage[report.stage] << ")\n";
    else
        out << "  записей: " << report.records.size()
            << "; имя файла не «вопросы1.txt»..«вопросы3.txt», поэтому число записей не проверяется\n";

    const QString none = QStringLiteral("(нет)");
    const QString empty = QStringLiteral("(пусто)");
    for (std::size_t k = 0; k < report.records.size(); ++k) {
        const QByteArrayList& r = report.records[k];
        out << "\n  Запись " << k + 1 << "\n";
        out << "    Вопрос:             " << Shown(r[0], empty) << "\n";
        out << "    Верный ответ:       " << Shown(r[1], empty) << "\n";
        for (int i = 2; i <= 4; ++i)
            out << "    Неверный ответ " << i - 1 << ":   " << Shown(r[i], empty) << "\n";
        out << "    Картинка:           " << Shown(r[5], none) << "\n";
        out << "    Подсказка:          " << Shown(r[6], none) << "\n";
        out << "    Картинка конспекта: " << Shown(r[7], none) << "\n";
    }
    out << "\n";
    if (report.problems.empty()) {
        out << "  Замечаний нет.\n\n";
        return;
    }
    out << "  Замечания (" << report.problems.size() << "):\n";
    for (const Problem& problem : report.problems)
        out << "    " << ProblemPlace(problem.record) << ": " << problem.message << "\n";
    out << "\n";
}

void PrintJson(QTextStream& out, const FileReport& report)
{
    QJsonArray records;
    for (const QByteArrayList& r : report.records) {
        records.append(QJsonObject{{"question", FromCp1251(r[0])},
                                   {"answers", QJsonArray{FromCp1251(r[1]), FromCp1251(r[2]), FromCp1251(r[3]),
                                                          FromCp1251(r[4])}},
                                   {"picture", FromCp1251(r[5])},
                                   {"hint", FromCp1251(r[6])},
                                   {"notes", FromCp1251(r[7])}});
    }
    QJsonArray problems;
    for (const Problem& problem : report.problems)
        problems.append(QJsonObject{{"record", problem.record}, {"message", problem.message}});
    const QJsonObject object{{"file", report.file}, {"records", records}, {"problems", problems}};
    // One compact object per line, so the output can be read line by line; RunChecker leaves out
    // the totals line in JSON mode.
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << "\n";
}

void PrintUsage(QTextStream& err)
{
    err << "Использование: bravikon --check [--json] ПУТЬ...\n"
           "  ПУТЬ — файл вопросов или папка с файлами «Вопросы1.txt»..«Вопросы3.txt».\n"
           "  Показывает, что игра прочтёт из каждого файла, и все замечания к нему.\n"
           "  --json  по одному объекту JSON на файл, в одну строку.\n"
           "  Код выхода: 0 — замечаний нет, 1 — есть замечания, 2 — файл не удалось прочитать.\n";
}

} // namespace

int RunChecker(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    bool json = false;
    bool optionsEnd = false;
    QStringList paths;
    // Options count only before "--"; after it, every argument is a path, even one starting with
    // "--". Any argument not starting with "--", other than "-h", is a path.
    for (const QString& argument : arguments) {
        if (!optionsEnd && argument == QLatin1String("--json")) {
            json = true;
        } else if (!optionsEnd && argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            PrintUsage(out);
            return 0;
        } else if (!optionsEnd && argument.startsWith(QLatin1String("--"))) {
            err << "Неизвестный ключ: " << argument << "\n";
            PrintUsage(err);
            return 2;
        } else {
            paths << argument;
        }
    }
    if (paths.isEmpty()) {
        PrintUsage(err);
        return 2;
    }

    // Each file counts once, and unreadable takes precedence over having remarks.
    int checked = 0, withProblems = 0, unreadable = 0;
    for (const QString& path : paths) {
        for (const auto& [shown, game] : FilesToCheck(path)) {
            const FileReport report = CheckFile(shown, game);
            ++checked;
            if (report.unreadable)
                ++unreadable;
            else if (!report.problems.empty())
                ++withProblems;
            if (json)
                PrintJson(out, report);
            else
                PrintPlain(out, report);
            out.flush();
        }
    }
    if (!json)
        out << "Проверено файлов: " << checked << ", с замечаниями: " << withProblems
            << ", не прочитано: " << unreadable << "\n";
    out.flush();
    // Example: of three files, one with remarks and one unreadable give 2; with only the remarks,
    // the status is 1.
    if (unreadable > 0)
        return 2;
    return withProblems > 0 ? 1 : 0;
}

int RunChecker(const QStringList& arguments)
{
    // Runs on the process's stdout and stderr; both are flushed before the status is returned.
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = RunChecker(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}

} // namespace bravikon
