// SPDX-License-Identifier: GPL-3.0-or-later
// bravikon --import: every source's questions appended to a question file, in one atomic write.

#include "checks/RecordChecker.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "interchange/Import.h"
#include "questions/FileText.h"
#include "questions/Location.h"
#include "questions/QuestionFile.h"
#include "system/Plural.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <map>

namespace bravikon {

namespace {

// Filled by ReadOptions. An empty format means each source's format is detected from its name and
// bytes.
struct Options {
    bool json = false;
    std::optional<SourceFormat> format;
    QStringList sources;
    QString to;
};

// The largest source read.
constexpr qint64 kMaxSourceBytes = qint64(512) * 1024 * 1024;

const char kUsage[] =
    "Использование: bravikon --import [--json] [--format gift|aiken|csv|moodle] ИСТОЧНИК... --to ФАЙЛ\n"
    "  Добавляет вопросы из файлов GIFT, Aiken, CSV/TSV (таблица) или Moodle XML в конец\n"
    "  файла вопросов ФАЙЛ (он создаётся, если его нет).\n"
    "  Формат узнаётся по расширению (.gift, .xml, .csv, .tsv) или, для .txt, по содержимому.\n"
    "  Отчёт называет и вопросы, которые игра покажет не так (как bravikon --check).\n"
    "  --json  отчёт одним объектом JSON в одну строку.\n"
    "  Код выхода: 0 — все вопросы добавлены без изменений и замечаний, 1 — какие-то\n"
    "  пропущены, изменены или с замечаниями, 2 — источник не прочитан или ФАЙЛ не записан\n"
    "  (тогда он не изменился).\n";

// The options, or the exit status when the command line says all there is to do.
std::optional<int> ReadOptions(const QStringList& arguments, Options& options, QTextStream& out,
                               QTextStream& err) {
    CommandLine line(QStringLiteral("--import"), QString::fromUtf8(kUsage));
    line.AddFlag(QStringLiteral("json"));
    line.AddValue(QStringLiteral("format"), QStringLiteral("gift|aiken|csv|moodle"));
    line.AddValue(QStringLiteral("to"), QStringLiteral("ФАЙЛ"));
    if (const std::optional<int> done = line.Parse(arguments, out, err))
        return done;
    options.json = line.IsSet(QStringLiteral("json"));
    options.sources = line.Positional();
    const QStringList to = line.Values(QStringLiteral("to"));
    // --to may be given only once, but for --format the last value given wins. A missing --to
    // leaves an empty string from value(0), which is refused below.
    if (to.size() > 1)
        return line.Refuse(QStringLiteral("--to можно указать только один раз"), err);
    options.to = to.value(0);
    const QStringList formats = line.Values(QStringLiteral("format"));
    // The assignment stores the parsed format. A name SourceFormatFromName does not know leaves it
    // empty, which makes the condition true and refuses the command.
    if (!formats.isEmpty() && !(options.format = SourceFormatFromName(formats.last())))
        return line.Refuse(
            QStringLiteral("неизвестный формат «%1»: годятся gift, aiken, csv, moodle").arg(formats.last()),
            err);
    if (options.sources.isEmpty())
        return line.Refuse(QStringLiteral("не указан ни один источник"), err);
    if (options.to.isEmpty())
        return line.Refuse(QStringLiteral("не указан файл вопросов: --to ФАЙЛ"), err);
    return std::nullopt;
}

// The imported questions of one source, with where they came from.
struct Source {
    // The source path as ShownPath prints it. Report lines and JSON entries use it to name the
    // source.
    QString shown;
    ImportResult result;
};

// How new records join an existing file without touching its bytes: after its last full line,
// its last record filled up with empty lines, and before a Ctrl-Z, which would hide them.
struct Append {
    // The existing bytes before the first Ctrl-Z, plus any line ends added by PlanAppend. The new
    // records are written after it.
    QByteArray head;
    // The first Ctrl-Z and everything after it, written again after the new records so the old
    // bytes stay as they were.
    QByteArray tail;
    std::optional<Problem> refusal; // the file would be spoilt: nothing is appended
};

// Returns a refusal, with no head or tail, for a file that is not Windows-1251 or that ends its
// lines with bare LFs. Otherwise it splits the file at Ctrl-Z and pads the head so the new records
// begin on a record boundary.
Append PlanAppend(const QByteArray& bytes, const QString& shown) {
    Append plan;
    if (DetectEncoding(bytes) != FileEncoding::Windows1251) {
        plan.refusal =
            Problem{ProblemKind::NotWindows1251, shown, 0, std::nullopt,
                    QStringLiteral("файл «%1» записан не в Windows-1251, и вопросы в другой кодировке "
                                   "его бы испортили; пересохраните его в Windows-1251 (ANSI) или "
                                   "укажите новый файл")
                        .arg(shown)};
        return plan;
    }
    // Only the first Ctrl-Z splits the file. Anything after it, including further Ctrl-Z bytes,
    // stays in the tail.
    const qsizetype stop = bytes.indexOf('\x1A');
    plan.head = stop < 0 ? bytes : bytes.left(stop);
    plan.tail = stop < 0 ? QByteArray() : bytes.mid(stop);
    // Only a head with LFs and no CR at all is refused. A file that mixes CR LF and LF passes this
    // test.
    if (!plan.head.contains('\r') && plan.head.contains('\n')) {
        plan.refusal =
            Problem{ProblemKind::LfLineEnds, shown, 0, std::nullopt,
                    QStringLiteral("в файле «%1» строки кончаются одним LF, игра читает его как одну "
                                   "запись; пересохраните его с концами строк Windows (CR LF) или "
                                   "укажите новый файл")
                        .arg(shown)};
        return plan;
    }
    // A head that does not end in CR or CR LF gets a CR LF to end its last line. An empty head
    // gets nothing, so a file that holds only a Ctrl-Z needs no padding.
    if (!plan.head.isEmpty() && !plan.head.endsWith('\r') && !plan.head.endsWith("\r\n"))
        plan.head += "\r\n";
    // Every CR ends a line for the game: a last record cut short is filled up to eight lines.
    const qsizetype lines = plan.head.count('\r');
    // The remainder is the number of lines in the last, unfinished record. Each pass adds one line
    // until the count reaches the next multiple of kRecordFields. If kRecordFields is 8, then 19
    // lines leave 3, so 5 are added to reach 24. A remainder of 0 adds nothing.
    for (qsizetype k = lines % kRecordFields; k != 0 && k < kRecordFields; ++k)
        plan.head += "\r\n";
    return plan;
}

// "file, вопрос 3 «Закон Ома»": the source's own title finds it in the teacher's bank.
QString Place(const Source& source, int number) {
    // count() is used so the lookup never inserts into Titles. A question with no title, or an
    // empty one, is named by its number alone.
    const QString title = source.result.Titles.count(number) ? source.result.Titles.at(number) : QString();
    if (title.isEmpty())
        return QStringLiteral("%1, вопрос %2").arg(source.shown).arg(number);
    return QStringLiteral("%1, вопрос %2 «%3»").arg(source.shown).arg(number).arg(title);
}

// The JSON form of Place. "title" is present whenever Titles has the number, even when the title
// is empty.
QJsonObject Entry(const Source& source, int number) {
    QJsonObject entry{{"source", source.shown}, {"question", number}};
    if (source.result.Titles.count(number))
        entry.insert(QStringLiteral("title"), source.result.Titles.at(number));
    return entry;
}

// The checker's problems of the records written, one entry per question: how many, for --json,
// for people. origin gives a written record's source and question number.
struct Flagged {
    int count = 0;
    QJsonArray json;
    QStringList lines;
};
// Relies on all problems of one record lying next to each other: each run of equal Record values
// becomes one entry, with its messages joined by "; ". For records 2, 2, 5 the result is two
// entries. If a record's problems were split apart, it would be counted twice.
template <typename Origin> Flagged FlaggedReport(const std::vector<Problem>& problems, Origin origin) {
    Flagged flagged;
    for (auto first = problems.begin(); first != problems.end();) {
        const auto last =
            std::find_if(first, problems.end(), [&](const Problem& p) { return p.Record != first->Record; });
        const auto [source, number] = origin(first->Record);
        const QString message = JoinMessages({first, last}, QStringLiteral("; "));
        ++flagged.count;
        flagged.json.append(QJsonObject{{"source", source}, {"question", number}, {"message", message}});
        flagged.lines << QStringLiteral("  %1, вопрос %2: %3").arg(source).arg(number).arg(message);
        first = last;
    }
    return flagged;
}

} // namespace

// The order of work is: read and convert every source, plan the append, store pictures, then write
// all records in one atomic write. Any error along the way removes the pictures this run created
// and returns 2. Otherwise a report follows, and the status is 1 if anything was skipped, changed
// or flagged.
int RunImport(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    Options options;
    if (const std::optional<int> done = ReadOptions(arguments, options, out, err))
        return *done;

    FileSystem& files = Files();
    QStringList errors;
    std::vector<Source> sources;
    // A failing source does not stop the loop, so one run names every unreadable source. Any
    // error, though, blocks the picture and record writes below.
    for (const QString& shown : options.sources) {
        const QString path = GamePath(shown);
        if (!files.FileExists(path)) {
            errors << QStringLiteral("%1: %2").arg(ShownPath(path), NotAFile(path));
            continue;
        }
        QByteArray bytes;
        try {
            // Memory grows with the source (about three times its size): a bound for all of it.
            if (const qint64 size = files.OpenRead(path)->SizeHint(); size > kMaxSourceBytes) {
                errors << QStringLiteral("%1: файл больше %2 МБ; разделите его на несколько")
                              .arg(ShownPath(path))
                              .arg(kMaxSourceBytes / (1024 * 1024));
                continue;
            }
            bytes = files.ReadAll(path);
        } catch (const EInOutError& error) {
            errors << ShownMessage(error.Failure);
            continue;
        }
        const std::optional<SourceFormat> format =
            options.format ? options.format : DetectSourceFormat(shown, bytes);
        if (!format) {
            errors
                << QStringLiteral("%1: не понять, GIFT это или Aiken; укажите --format").arg(ShownPath(path));
            continue;
        }
        Source source{ShownPath(path), ImportQuestions(*format, bytes)};
        // The raw bytes are released once converted, so they are not held alongside every later
        // source.
        bytes = QByteArray();
        if (source.result.Error) {
            errors << QStringLiteral("%1: %2").arg(source.shown, source.result.Error->Message);
            continue;
        }
        // A question Windows-1251 cannot hold is skipped, naming the characters, before any
        // picture of its is stored.
        SkipUnwritable(source.result);
        sources.push_back(std::move(source));
    }

    // Through a symbolic link: the pictures go beside the file the link names.
    const QString to = GamePath(LocalFileSystem::LinkTarget(options.to));
    // Named as the teacher gave it, a link included.
    const QString shownTo = ShownPath(GamePath(options.to));
    Append append;
    // The target is read only when no error has occurred yet. A target that does not exist keeps
    // an empty head and tail, so it is created from the new records alone.
    if (errors.isEmpty() && files.FileExists(to)) {
        try {
            append = PlanAppend(files.ReadAll(to), options.to);
        } catch (const EInOutError& error) {
            // A read failure is handled like the encoding and line-end refusals: it is reported as
            // an error and nothing is written.
            append.refusal = error.Failure;
        }
        if (append.refusal)
            errors << ShownMessage(*append.refusal);
    }

    // Pictures first, so that a failure leaves no question file naming a missing picture.
    const qsizetype folderEnd = to.lastIndexOf(QLatin1Char('\\'));
    const QString folder = to.left(folderEnd + 1);
    // Pointers into sources and into each source's Questions. Neither vector is resized after this
    // point, so the pointers stay valid to the end.
    struct Kept {
        Source* source;
        ImportedQuestion* question;
    };
    std::vector<Kept> kept;
    QStringList createdPictures;
    // Removal errors are swallowed: cleanup runs only on a path that already has an error to
    // report, and that error is what gets shown.
    auto removeCreated = [&](const QString& path) {
        try {
            files.Remove(path);
        } catch (const EInOutError&) {
        }
    };
    if (errors.isEmpty()) {
        std::size_t count = 0;
        for (const Source& source : sources)
            count += source.result.Questions.size();
        // Reserved in advance from the question count of every source, so kept never grows past
        // this size.
        kept.reserve(count);
        try {
            for (Source& source : sources) {
                for (ImportedQuestion& question : source.result.Questions) {
                    if (!question.PictureData.isEmpty()) {
                        bool created = false;
                        // StorePicture returns the name it actually used, which may differ from
                        // the one the source gave. Only pictures it reports as newly created go on
                        // the removal list, so a failure never deletes a picture that was already
                        // there.
                        const QString name = StorePicture(question.PictureData, question.Record.Picture,
                                                          folder, files, &created);
                        if (created)
                            createdPictures << folder + name;
                        // A rename is recorded as a change to the question, which makes the exit
                        // status 1 and lists it under "Добавлено с изменениями".
                        if (name != question.Record.Picture)
                            question.Changes.push_back({ProblemKind::PictureRenamed, QString(),
                                                        question.Number, RecordField::Picture,
                                                        QStringLiteral("картинка «%1» сохранена как «%2»")
                                                            .arg(question.Record.Picture, name)});
                        question.Record.Picture = name;
                    }
                    kept.push_back({&source, &question});
                }
            }
        } catch (const EInOutError& error) {
            // A failure part-way through leaves earlier pictures on disk until the cleanup at the
            // error branch removes those this run created.
            errors << ShownMessage(error.Failure);
        }
    }

    // Written and checked where they lie: a large bank is not gathered a second time.
    const RecordAt keptRecord = [&](std::size_t k) -> const QuestionRecord& {
        return kept[k].question->Record;
    };
    // Nothing to add leaves the target as it was, or not there at all.
    if (errors.isEmpty() && !kept.empty()) {
        try {
            // The records go between the existing head and tail. If the target did not exist, both
            // are empty.
            WrittenRecords written =
                WriteRecordsAtomically(to, append.head, kept.size(), keptRecord, append.tail, files);
            // The unwritable ones were skipped above; a refusal now means the two rules differ.
            for (const Problem& refused : written.Refused) {
                // Record numbers from the write are 1-based positions among the written records:
                // record 1 is kept[0].
                const Kept& entry = kept[std::size_t(refused.Record) - 1];
                errors << QStringLiteral("%1: %2").arg(Place(*entry.source, entry.question->Number),
                                                       refused.Message);
            }
            for (Problem& change : written.Changes) {
                ImportedQuestion& question = *kept[std::size_t(change.Record) - 1].question;
                // Renumbered from the position in the file to the question's number in its source,
                // so the report names the question as the teacher's bank numbers it.
                change.Record = question.Number;
                question.Changes.push_back(std::move(change));
            }
        } catch (const EInOutError& error) {
            errors << ShownMessage(error.Failure);
        }
    }
    // Pictures created by this run are removed whenever any error was gathered, whatever stage it
    // came from.
    if (!errors.isEmpty()) {
        for (const QString& path : createdPictures)
            removeCreated(path);
        // The JSON form reports nothing imported and lists the errors. The errors are also printed
        // to err in plain text.
        if (options.json) {
            out << QString::fromUtf8(
                       QJsonDocument(QJsonObject{{"to", shownTo},
                                                 {"imported", 0},
                                                 {"skipped", QJsonArray()},
                                                 {"changed", QJsonArray()},
                                                 {"errors", QJsonArray::fromStringList(errors)}})
                           .toJson(QJsonDocument::Compact))
                << "\n";
        }
        for (const QString& error : errors)
            err << "Ошибка: " << error << "\n";
        // Says "не изменён" if the target exists now, and "не создан" if it does not.
        err << "Файл «" << shownTo << "» " << (files.FileExists(to) ? "не изменён" : "не создан") << ".\n";
        return 2;
    }

    // The report, with what the checker finds in the questions as written.
    const std::vector<Problem> flagged = RecordChecker().CheckWritten(kept.size(), keptRecord, folder);
    int skippedCount = 0, changedCount = 0;
    QJsonArray skipped, changed;
    QStringList skippedLines, changedLines;
    for (Source& source : sources) {
        // Skipped problems carry the source's question number in Record. The stable sort lists
        // them by that number and keeps equal numbers in their original order.
        std::stable_sort(source.result.Skipped.begin(), source.result.Skipped.end(),
                         [](const Problem& a, const Problem& b) { return a.Record < b.Record; });
        for (const Problem& skip : source.result.Skipped) {
            ++skippedCount;
            QJsonObject entry = Entry(source, skip.Record);
            entry.insert(QStringLiteral("reason"), skip.Message);
            skipped.append(entry);
            skippedLines << QStringLiteral("  %1: %2").arg(Place(source, skip.Record), skip.Message);
        }
    }
    // Walked in the written order, so changed questions are listed as they lie in the file.
    for (const Kept& entry : kept) {
        const ImportedQuestion& question = *entry.question;
        if (question.Changes.empty())
            continue;
        ++changedCount;
        const QString message = JoinMessages(question.Changes, QStringLiteral("; "));
        QJsonObject json = Entry(*entry.source, question.Number);
        json.insert(QStringLiteral("message"), message);
        changed.append(json);
        changedLines << QStringLiteral("  %1: %2").arg(Place(*entry.source, question.Number), message);
    }
    // Maps a 1-based written record back to its source and question number, as in the renumbering
    // of the write's changes.
    const auto [flaggedCount, flaggedJson, flaggedLines] = FlaggedReport(flagged, [&](int record) {
        const Kept& entry = kept[std::size_t(record) - 1];
        return std::pair{entry.source->shown, entry.question->Number};
    });
    const int imported = int(kept.size());
    if (options.json) {
        const QJsonObject report{{"to", shownTo},
                                 {"imported", imported},
                                 {"skipped", skipped},
                                 {"changed", changed},
                                 {"flagged", flaggedJson}};
        out << QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)) << "\n";
    } else if (imported == 0) {
        out << "Ни один вопрос не подошёл для игры; файл «" << shownTo << "» "
            << (files.FileExists(to) ? "не изменён" : "не создан") << ".\n";
        if (skippedCount > 0)
            out << "Пропущено (" << skippedCount << "):\n" << skippedLines.join(QLatin1Char('\n')) << "\n";
    } else {
        out << "В файл «" << shownTo << "» "
            << Plural(imported, QStringLiteral("добавлен"), QStringLiteral("добавлено"),
                      QStringLiteral("добавлено"))
            << " "
            << CountOf(imported, QStringLiteral("вопрос"), QStringLiteral("вопроса"),
                       QStringLiteral("вопросов"))
            << ".\n";
        if (skippedCount > 0)
            out << "Пропущено (" << skippedCount << "):\n" << skippedLines.join(QLatin1Char('\n')) << "\n";
        if (changedCount > 0)
            out << "Добавлено с изменениями (" << changedCount << "):\n"
                << changedLines.join(QLatin1Char('\n')) << "\n";
        if (flaggedCount > 0)
            out << "Замечания проверки (" << flaggedCount << "):\n"
                << flaggedLines.join(QLatin1Char('\n')) << "\n";
    }
    // Any skipped, changed or flagged question gives 1, even when questions were added, and the
    // same holds in --json mode.
    return skippedCount + changedCount + flaggedCount > 0 ? 1 : 0;
}

int RunImport(const QStringList& arguments) {
    return RunOnStandardStreams(RunImport, arguments);
}

} // namespace bravikon
