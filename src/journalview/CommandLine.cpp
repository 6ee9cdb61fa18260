// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/CommandLine.h"

#include "journalview/Export.h"
#include "journalview/JournalIndex.h"
#include "journalview/Report.h"

#include <QCommandLineParser>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

namespace bravikon::journalview {

namespace {

// A value name makes the option take a value; without one it is a plain flag.
QCommandLineOption Option(const QStringList& names, const QString& help, const QString& value = {}) {
    return value.isEmpty() ? QCommandLineOption(names, help) : QCommandLineOption(names, help, value);
}

// Only the strict yyyy-MM-dd form is accepted; a day or month written without its leading zero
// fails. Each failure overwrites error, so only the last bad date is told, and the invalid date is
// returned anyway.
QDate Day(const QString& text, QString& error) {
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        error = QStringLiteral("дата «%1» не в виде ГГГГ-ММ-ДД").arg(text);
    return day;
}

} // namespace

QString CommandLineHelp() {
    return QStringLiteral(
        "Использование:\n"
        "  bravikon-journal [ПАПКА]\n"
        "  bravikon-journal --report ПАПКА [--class КЛАСС] [--from ГГГГ-ММ-ДД] [--to ГГГГ-ММ-ДД] [--json]\n"
        "  bravikon-journal --export ПАПКА --to ФАЙЛ.xlsx|ФАЙЛ.csv [--class КЛАСС] [--from ГГГГ-ММ-ДД]\n"
        "                   [--until ГГГГ-ММ-ДД] [--codes]\n"
        "  bravikon-journal --collect [ЯЩИК --into ПАПКА] [--watch]\n"
        "\n"
        "Журнал игр «Бравикона»: кто какую оценку получил, какие вопросы даются классу труднее.\n"
        "ПАПКА — папка журнала (папка, куда игры присылают записи, или свой журнал ученика).\n"
        "\n"
        "  --report ПАПКА       цифры окна текстом (с --json — одним объектом JSON)\n"
        "  --export ПАПКА       книга .xlsx (листы «Игры», «Ученики», «Вопросы», «Ответы») или\n"
        "                       таблица игр .csv для журнала оценок\n"
        "  --class КЛАСС        только игры этого класса (8кл)\n"
        "  --from ДАТА          только игры с этого дня\n"
        "  --to ДАТА            только игры по этот день (в --report; в --export --to — файл)\n"
        "  --until ДАТА         только игры по этот день\n"
        "  --pupil ТЕКСТ        только ученики, в имени или логине которых есть ТЕКСТ\n"
        "  --codes              имена учеников заменить кодами «Ученик 1», «Ученик 2»...\n"
        "  --questions ПАПКА    где искать нынешние файлы вопросов классов\n"
        "  --collect            перенести записи из ящика, куда их присылают игры, в папку журнала,\n"
        "                       куда ученикам не попасть (без папок — из раздела [Collect] настроек;\n"
        "                       с --watch — каждую секунду, пока не остановят)\n"
        "  -h, --help           эта справка\n"
        "  -v, --version        версия\n"
        "\n"
        "Код возврата: 0, или 2, когда папку не удалось прочитать или файл записать.\n");
}

Command ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // With this mode "-report" is read like "--report".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption report = Option({QStringLiteral("report")}, {}, QStringLiteral("folder"));
    const QCommandLineOption exporting = Option({QStringLiteral("export")}, {}, QStringLiteral("folder"));
    const QCommandLineOption to = Option({QStringLiteral("to")}, {}, QStringLiteral("to"));
    const QCommandLineOption className = Option({QStringLiteral("class")}, {}, QStringLiteral("class"));
    const QCommandLineOption from = Option({QStringLiteral("from")}, {}, QStringLiteral("date"));
    const QCommandLineOption until = Option({QStringLiteral("until")}, {}, QStringLiteral("date"));
    const QCommandLineOption pupil = Option({QStringLiteral("pupil")}, {}, QStringLiteral("text"));
    const QCommandLineOption json = Option({QStringLiteral("json")}, {});
    const QCommandLineOption codes = Option({QStringLiteral("codes")}, {});
    const QCommandLineOption questions = Option({QStringLiteral("questions")}, {}, QStringLiteral("folder"));
    const QCommandLineOption help = Option({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version = Option({QStringLiteral("v"), QStringLiteral("version")}, {});
    parser.addOptions(
        {report, exporting, to, className, from, until, pupil, json, codes, questions, help, version});
    parser.addPositionalArgument(QStringLiteral("folder"), {});

    Command command;
    const auto wrong = [&command](const QString& why) {
        command.Mode = Command::Wrong;
        command.Error = why;
        return command;
    };
    if (!parser.parse(arguments))
        return wrong(parser.errorText());
    // Help and version are checked before anything else, so "--help" beside any other options
    // still prints the help.
    if (parser.isSet(help)) {
        command.Mode = Command::Help;
        return command;
    }
    if (parser.isSet(version)) {
        command.Mode = Command::Version;
        return command;
    }
    if (parser.isSet(report) && parser.isSet(exporting))
        return wrong(QStringLiteral("--report и --export вместе не бывают"));
    const QStringList positional = parser.positionalArguments();
    QString error;
    if (parser.isSet(report) || parser.isSet(exporting)) {
        if (!positional.isEmpty())
            return wrong(QStringLiteral("лишний аргумент «%1»").arg(positional.front()));
        command.Mode = parser.isSet(report) ? Command::Report : Command::Export;
        command.Folder = parser.value(parser.isSet(report) ? report : exporting);
    } else {
        if (positional.size() > 1)
            return wrong(QStringLiteral("лишний аргумент «%1»").arg(positional.at(1)));
        command.Folder = positional.value(0);
        return command;
    }
    command.Filters.Class = parser.value(className);
    if (parser.isSet(from))
        command.Filters.From = Day(parser.value(from), error);
    if (parser.isSet(until))
        command.Filters.To = Day(parser.value(until), error);
    // In a report --to is a last day like --until, and parsed after it, it wins when both are
    // given. In an export --to names the output file and --until alone sets the last day.
    if (command.Mode == Command::Report && parser.isSet(to))
        command.Filters.To = Day(parser.value(to), error);
    if (command.Mode == Command::Export) {
        command.Output = parser.value(to);
        if (command.Output.isEmpty())
            return wrong(QStringLiteral("--export без --to ФАЙЛ.xlsx или ФАЙЛ.csv"));
    }
    // Checked after the export's output, so a missing --to ФАЙЛ is told before any bad date.
    if (!error.isEmpty())
        return wrong(error);
    command.Filters.Pupil = parser.value(pupil);
    command.Json = parser.isSet(json);
    command.Codes = parser.isSet(codes);
    // An explicit --questions wins over the stored setting.
    command.QuestionsFolder = parser.isSet(questions) ? parser.value(questions) : QuestionsFolderSetting();
    return command;
}

int RunCommand(const Command& command, QTextStream& out, QTextStream& err) {
    // A folder the index cannot open ends with status 2, while a warning is printed and the
    // command goes on.
    JournalIndex index(QDir(command.Folder).absolutePath());
    if (!index.Open()) {
        err << "bravikon-journal: " << index.Error() << '\n';
        return 2;
    }
    if (!index.Warning().isEmpty())
        err << "bravikon-journal: " << index.Warning() << '\n';
    Journal journal;
    const IndexDelta loaded = index.Load();
    // The loaded delta is applied, then handed to Know, and Update's deltas are applied through
    // the callback. The two counts the callback gets are ignored here.
    journal.Apply(loaded);
    index.Know(loaded);
    index.Update([&journal](IndexDelta&& delta, int, int) { journal.Apply(delta); });
    // An empty questions folder stays empty instead of becoming the working directory, which
    // QDir("").absolutePath() would give.
    StageFiles stages(command.QuestionsFolder.isEmpty() ? QString()
                                                        : QDir(command.QuestionsFolder).absolutePath());
    const Figures figures = Compute(journal, command.Filters, stages);

    if (command.Mode == Command::Report) {
        if (command.Json) {
            out.flush();
            out << QString::fromUtf8(ReportJson(journal, figures));
        } else {
            out << ReportText(journal, figures, QDir::toNativeSeparators(index.Folder()), command.Filters);
        }
        out.flush();
        return 0;
    }
    QString error;
    // Only the export can fail after loading: its error text is printed and the status is 2.
    if (!ExportFile(command.Output, journal, figures, command.Codes, &error)) {
        err << "bravikon-journal: " << error << '\n';
        return 2;
    }
    return 0;
}

// An unset key gives an empty string, which RunCommand passes on as no questions folder.
QString QuestionsFolderSetting() {
    return QSettings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-journal"))
        .value(QStringLiteral("QuestionsFolder"))
        .toString();
}

void SetQuestionsFolderSetting(const QString& folder) {
    QSettings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-journal"))
        .setValue(QStringLiteral("QuestionsFolder"), folder);
}

} // namespace bravikon::journalview

namespace bravikon::journalview {

// Empty when never set.
QString LastFolderSetting() {
    return QSettings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-journal"))
        .value(QStringLiteral("LastFolder"))
        .toString();
}

void SetLastFolderSetting(const QString& folder) {
    QSettings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-journal"))
        .setValue(QStringLiteral("LastFolder"), folder);
}

// Builds the same path as LocalJournalFolder does for the game.
QString OwnJournalFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Bravikon/journal");
}

} // namespace bravikon::journalview
