// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StageImport.h"

#include "editor/EditorDialogs.h"
#include "editor/FolderDocument.h"
#include "system/FileAccess.h"
#include "system/Plural.h"
#include "system/Problem.h"

#include <QFileInfo>

#include <algorithm>

namespace bravikon::editor {

namespace {

// Reads each source file, finds its format from its name and content or through the chooser,
// converts its questions and stores any embedded pictures in the folder. It then checks all
// gathered records together and adds them to the stage in one ImportRecords call. The report holds
// a summary per file, each question's changes and skips, and the checker's remarks mapped back to
// file and question number. A file that cannot be read, has no format or fails to convert is
// reported, and the remaining files still go on.
QString Questions(int n) {
    return CountOf(n, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов"));
}

} // namespace

FormatChooser AskSourceFormat(QWidget* parent) {
    return [parent](const QString& path) -> std::optional<SourceFormat> {
        const QStringList names{QStringLiteral("GIFT"), QStringLiteral("Aiken"), QStringLiteral("CSV"),
                                QStringLiteral("Moodle XML")};
        const QString chosen = EditorAsks().ChooseItem(
            parent, QStringLiteral("Формат файла"),
            QStringLiteral("В каком формате вопросы в файле «%1»?").arg(QFileInfo(path).fileName()), names,
            false);
        // Must keep the order of names, since the chosen text's position in names selects the
        // format.
        const std::array<SourceFormat, 4> formats{SourceFormat::Gift, SourceFormat::Aiken, SourceFormat::Csv,
                                                  SourceFormat::MoodleXml};
        const qsizetype index = names.indexOf(chosen);
        // Text that is not among names gives index -1, and the file is skipped.
        if (index < 0)
            return std::nullopt;
        return formats[std::size_t(index)];
    };
}

QString ImportFilter() {
    return QStringLiteral("Вопросы (*.gift *.txt *.csv *.tsv *.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;"
                          "Таблица CSV (*.csv *.tsv *.txt);;Moodle XML (*.xml);;Все файлы (*)");
}

Outcome ImportIntoStage(FolderDocument& document, int stage, const QStringList& paths,
                        const FormatChooser& choose) {
    Outcome outcome;
    // A stage that is not editable reads nothing and returns an empty outcome.
    if (!document.IsEditable(stage))
        return outcome;
    QuestionRecords records;
    std::vector<ImportedPicture> pictures;
    // Where each record came from, for the checker's report.
    std::vector<std::pair<QString, int>> origins;
    QStringList& lines = outcome.Report;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        QByteArray bytes;
        try {
            bytes = Files().ReadAll(path);
        } catch (const Exception& error) {
            lines << QStringLiteral("«%1»: не прочитан: %2").arg(name, error.Message);
            continue;
        }
        // The chooser is asked only when detection fails.
        std::optional<SourceFormat> format = DetectSourceFormat(name, bytes);
        if (!format)
            format = choose(path);
        if (!format) {
            lines << QStringLiteral("«%1»: пропущен, формат не выбран").arg(name);
            continue;
        }
        ImportResult result = ImportQuestions(*format, bytes);
        if (result.Error) {
            lines << QStringLiteral("«%1»: не прочитан: %2").arg(name, result.Error->Message);
            continue;
        }
        // Before any picture is stored: a skipped question leaves no file behind.
        SkipUnwritable(result);
        QStringList details;
        int imported = 0;
        for (const ImportedQuestion& question : result.Questions) {
            QuestionRecord record = question.Record;
            QStringList changes;
            if (!question.PictureData.isEmpty()) {
                try {
                    bool created = false;
                    // StorePicture may store under another name; only pictures it newly created
                    // are passed on with their data, and a renamed one is noted in the report.
                    const QString stored = StorePicture(question.PictureData, record.Picture,
                                                        document.Folder(), Files(), &created);
                    if (created)
                        pictures.push_back({stored, question.PictureData});
                    if (stored != record.Picture)
                        changes
                            << QStringLiteral("картинка «%1» сохранена как «%2»").arg(record.Picture, stored);
                    record.Picture = stored;
                } catch (const Exception& error) {
                    changes << QStringLiteral("картинка не сохранена: %1").arg(error.Message);
                    record.Picture.clear();
                }
            }
            for (const Problem& change : question.Changes)
                details << QStringLiteral("«%1», вопрос %2: %3")
                               .arg(name)
                               .arg(question.Number)
                               .arg(change.Message);
            for (const QString& change : changes)
                details << QStringLiteral("«%1», вопрос %2: %3").arg(name).arg(question.Number).arg(change);
            records.push_back(record);
            origins.emplace_back(name, question.Number);
            ++imported;
        }
        for (const Problem& skipped : result.Skipped)
            details << QStringLiteral("«%1», вопрос %2 пропущен: %3")
                           .arg(name)
                           .arg(skipped.Record)
                           .arg(skipped.Message);
        // The skipped count is a plain number; only the imported count gets its word form.
        lines << QStringLiteral("«%1» (%2): взято %3, пропущено %4")
                     .arg(name, SourceFormatName(*format), Questions(imported))
                     .arg(result.Skipped.size());
        lines << details;
    }
    // What the game would show wrongly, as the command line reports it: one line per question.
    const std::vector<Problem> flagged = document.Checker().CheckWritten(records, document.Folder());
    QStringList remarks;
    // Consecutive problems for the same record merge into one remark, so problems for records 2, 2
    // and 5 give two remarks.
    for (auto first = flagged.begin(); first != flagged.end();) {
        const auto last =
            std::find_if(first, flagged.end(), [&](const Problem& p) { return p.Record != first->Record; });
        // Problem.Record is a 1-based position in records, hence the minus one into origins.
        const auto& [source, number] = origins[std::size_t(first->Record) - 1];
        remarks << QStringLiteral("«%1», вопрос %2: %3")
                       .arg(source)
                       .arg(number)
                       .arg(JoinMessages({first, last}, QStringLiteral("; ")));
        first = last;
    }
    if (!remarks.isEmpty())
        lines << QStringLiteral("Замечания проверки (%1):").arg(remarks.size()) << remarks;
    // The pictures vector is moved in, so it is empty afterwards.
    document.ImportRecords(stage, records, std::move(pictures), QStringLiteral("импорт"));
    document.RecheckPictures();
    outcome.ReportTitle =
        QStringLiteral("Импорт в этап %1: добавлено %2.").arg(stage).arg(Questions(int(records.size())));
    outcome.Status = outcome.ReportTitle;
    return outcome;
}

} // namespace bravikon::editor
