// SPDX-License-Identifier: GPL-3.0-or-later
// bravikon --export: a question file out to Moodle, GIFT or Moodle XML by the target's extension.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "interchange/Export.h"
#include "questions/Location.h"
#include "questions/QuestionFile.h"
#include "system/Plural.h"

#include <QTextStream>

namespace bravikon {

namespace {

const char kUsage[] = "Использование: bravikon --export ФАЙЛ --to ВЫХОД.gift|ВЫХОД.xml\n"
                      "  Выгружает вопросы файла вопросов ФАЙЛ для Moodle: в формате GIFT (.gift) или\n"
                      "  Moodle XML (.xml, с картинками), в кодировке UTF-8.\n"
                      "  Код выхода: 0 — всё выгружено, 1 — есть предупреждения, 2 — ФАЙЛ не прочитан\n"
                      "  или ВЫХОД не записан.\n";

} // namespace

// Returns the parser's own status when it has already answered, Refuse's status for bad arguments,
// 2 when the source cannot be read or the target cannot be written, otherwise 1 if any warning was
// gathered and 0 if none.
int RunExport(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    CommandLine line(QStringLiteral("--export"), QString::fromUtf8(kUsage));
    line.AddValue(QStringLiteral("to"), QStringLiteral("ВЫХОД"));
    if (const std::optional<int> done = line.Parse(arguments, out, err))
        return *done;
    const QStringList sources = line.Positional();
    const QStringList targets = line.Values(QStringLiteral("to"));
    // Extra sources are checked before extra targets, and the refusal names only the second value
    // found: "a b --to x.gift" names "b", and "a --to x.gift --to y.xml" names "--to y.xml".
    if (sources.size() > 1 || targets.size() > 1)
        return line.Refuse(QStringLiteral("непонятный аргумент: %1")
                               .arg(sources.size() > 1 ? sources[1] : QStringLiteral("--to ") + targets[1]),
                           err);
    if (sources.isEmpty() || targets.isEmpty())
        return line.Refuse(QStringLiteral("нужны файл вопросов и --to ВЫХОД"), err);
    const QString source = sources.front();
    const QString to = targets.front();
    // The text after the last dot, lowercased: "Bank.GIFT" gives "gift". With no dot, lastIndexOf
    // gives -1, so the whole name becomes the suffix and is refused.
    const QString suffix = to.mid(to.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (suffix != QLatin1String("gift") && suffix != QLatin1String("xml"))
        return line.Refuse(QStringLiteral("ВЫХОД должен кончаться на .gift или .xml"), err);

    FileSystem& files = Files();
    const QString path = GamePath(source);
    const QuestionFile file = ReadQuestionFile(path, ReadingMode::AsWritten, files);
    if (file.Unreadable) {
        err << "Ошибка: " << ShownPath(path) << ": "
            << (file.Missing ? NotAFile(path) : ShownMessage(*file.Failure)) << "\n";
        return 2;
    }
    QuestionRecords records;
    QStringList warnings;
    // Empty records are left out of the export, and each one becomes a warning numbered from 1. An
    // empty third record gives "запись 3", and the exit status becomes 1.
    for (std::size_t k = 0; k < file.Records.size(); ++k) {
        if (file.Records[k].IsEmpty())
            warnings << QStringLiteral("запись %1 пуста и не выгружена").arg(k + 1);
        else
            records.push_back(file.Records[k]);
    }
    // Only Moodle XML gets the question file's folder and the file system, which it needs to find
    // pictures. GIFT is built from the records alone.
    const ExportResult result = suffix == QLatin1String("gift")
                                    ? ExportGift(records)
                                    : ExportMoodleXml(records, ExtractQuestionFolder(path), files);
    warnings << result.Warnings;
    try {
        // The count is printed only after a successful write, so a failed write reports the error
        // and returns 2 with no count line.
        WriteFileAtomically(GamePath(to), result.Bytes, files);
    } catch (const EInOutError& error) {
        err << "Ошибка: " << ShownMessage(error.Failure) << "\n";
        return 2;
    }
    // Counts only the exported records, so empty records skipped above are not included.
    const int count = int(records.size());
    out << "В файл «" << to << "» "
        << Plural(count, QStringLiteral("выгружен"), QStringLiteral("выгружено"), QStringLiteral("выгружено"))
        << " "
        << CountOf(count, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов"))
        << ".\n";
    for (const QString& warning : warnings)
        out << "Предупреждение: " << warning << "\n";
    return warnings.isEmpty() ? 0 : 1;
}

int RunExport(const QStringList& arguments) {
    return RunOnStandardStreams(RunExport, arguments);
}

} // namespace bravikon
