// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the three stage files of a question folder are, named as the game looks for them.

#include <QString>
#include <QStringList>

namespace bravikon::editor {

// A grade folder in the teacher's share layout (".../Бравикон/8кл"): the game reads
// "вопросы1.txt".."вопросы3.txt" there. In any other folder it reads the local names,
// "Вопросы1.txt".."Вопросы3.txt".
bool IsGradeFolder(const QString& folder);
QString StageFileName(int stage, bool gradeFolder);

struct StageFileLocation {
    QString Path; // absolute path of the file the game reads there; may not exist yet
    bool Exists = false;
    QStringList OtherSpellings; // other files there whose names differ from it only in letter case
};

// The exact name when it exists, else the first name that differs only in letter case, in the
// order the game's own lookup takes them.
StageFileLocation FindStageFile(const QString& folder, int stage);

// Makes base/Бравикон/grade, creating what is missing; a base that is itself the "Бравикон" folder
// is not nested again. Returns the grade folder. Throws EInOutError.
QString MakeGradeFolder(const QString& base, const QString& grade);

} // namespace bravikon::editor
