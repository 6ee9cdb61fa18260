// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StageExport.h"

#include "editor/FolderDocument.h"
#include "interchange/Export.h"
#include "questions/QuestionFile.h"
#include "system/Plural.h"
#include "system/Problem.h"

#include <QDir>
#include <QFileInfo>

namespace bravikon::editor {

// Writes one stage's records to a file the user chose, as GIFT or Moodle XML, through an atomic
// write. The suggested name comes from the stage file's name, and the outcome reports the question
// count and the exporter's warnings.
QString ExportName(const FolderDocument& document, int stage) {
    // completeBaseName drops only the last suffix: "stage1.v2.txt" gives "stage1.v2.gift".
    return QFileInfo(document.File(stage).Location.Path).completeBaseName() + QStringLiteral(".gift");
}

Outcome ExportStage(const FolderDocument& document, int stage, const QString& chosen) {
    QString path = chosen;
    // The suffix test ignores case, so "a.XML" keeps its name and is exported as XML, while
    // "a.txt" becomes "a.txt.gift".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xml") && suffix != QLatin1String("gift"))
        path += QStringLiteral(".gift");
    const QuestionRecords& records = document.Model(stage).Records();
    const ExportResult result = path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
                                    ? ExportMoodleXml(records, document.Folder())
                                    : ExportGift(records);
    try {
        WriteFileAtomically(path, result.Bytes);
    } catch (const Exception& error) {
        return Outcome::Warn(QStringLiteral("Экспорт не удался"), error.Message);
    }
    Outcome outcome;
    outcome.ReportTitle = QStringLiteral("Этап %1 выгружен в «%2»: %3.")
                              .arg(stage)
                              .arg(QDir::toNativeSeparators(path),
                                   CountOf(int(records.size()), QStringLiteral("вопрос"),
                                           QStringLiteral("вопроса"), QStringLiteral("вопросов")));
    outcome.Report = result.Warnings;
    outcome.Status = outcome.ReportTitle;
    return outcome;
}

} // namespace bravikon::editor
