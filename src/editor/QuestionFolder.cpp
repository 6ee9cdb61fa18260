// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/QuestionFolder.h"

#include "questions/Location.h"
#include "system/Problem.h"

#include <QDir>
#include <QFileInfo>

namespace bravikon::editor {

// cleanPath resolves ".." and trailing separators first, so "…/Бравикон/8кл/" and
// "…/Бравикон/8кл/x/.." both yield the parent "Бравикон". The parent's name is compared ignoring
// letter case.
bool IsGradeFolder(const QString& folder) {
    const QDir dir(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QString parent = QFileInfo(dir.absolutePath()).dir().dirName();
    return parent.compare(GradesFolderName(), Qt::CaseInsensitive) == 0;
}

QString StageFileName(int stage, bool gradeFolder) {
    return gradeFolder ? NetworkStageFileName(stage) : LocalStageFile(stage);
}

// Hidden and system files are listed too, so a file with such flags is still found. An exact match
// wins. Otherwise the first case-insensitive match in name order is chosen, and every other case
// variant lands in OtherSpellings. With no match, Path names the wanted file.
StageFileLocation FindStageFile(const QString& folder, int stage) {
    const QDir dir(folder);
    const QString wanted = StageFileName(stage, IsGradeFolder(folder));
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);

    StageFileLocation location;
    QString chosen;
    if (entries.contains(wanted))
        chosen = wanted;
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (chosen.isEmpty())
            chosen = entry;
        else if (entry != chosen)
            location.OtherSpellings << entry;
    }
    location.Exists = !chosen.isEmpty();
    location.Path = dir.absoluteFilePath(location.Exists ? chosen : wanted);
    return location;
}

// The grade folder is created inside the grades folder. Each mkpath failure throws with the folder
// that could not be made. mkpath also succeeds when the folder already exists.
QString MakeGradeFolder(const QString& base, const QString& grade) {
    QDir dir(base);
    if (dir.dirName().compare(GradesFolderName(), Qt::CaseInsensitive) != 0) {
        const QString grades = dir.absoluteFilePath(GradesFolderName());
        if (!dir.mkpath(GradesFolderName()))
            throw EInOutError(
                {ProblemKind::FileFailed, grades, 0, std::nullopt,
                 QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(grades))});
        dir.setPath(grades);
    }
    const QString folder = dir.absoluteFilePath(grade);
    if (!dir.mkpath(grade))
        throw EInOutError(
            {ProblemKind::FileFailed, folder, 0, std::nullopt,
             QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder))});
    return folder;
}

} // namespace bravikon::editor
