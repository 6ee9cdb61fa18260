// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/FileAccess.h"
#include "system/TeacherHost.h"

#include <QString>
#include <QStringList>

namespace bravikon {

// The stage's file in the current folder: "Вопросы1.txt" .. "Вопросы3.txt".
QString LocalStageFile(int stage);
// The stage-K file in a grade folder on the teacher's share: "вопросы1.txt" .. "вопросы3.txt".
QString NetworkStageFileName(int stage);
// The folder on the teacher's share that holds one folder per grade: "Бравикон".
QString GradesFolderName();
// The grade box's items, "7кл" .. "11кл": the names of the grade folders.
QStringList GradeFolderNames();

// "\\HOST\сеть\Бравикон\GRADE\вопросыK.txt", built exactly so.
QString NetworkStageFile(int stage, const QString& teacherHost, const QString& gradeFolder);
// A grade text names a folder unless it holds a path separator or is "." or "..".
bool NamesGradeFolder(const QString& gradeFolder);

// Where the stage-K file is: on the teacher's share in the network variant when it exists
// there (and the grade text names a folder), else the local file.
QString LocateStageFile(int stage, bool networkVariant, const QString& gradeFolder,
                        FileSystem& files = Files(), const QString& teacherHost = TeacherHost());

// A path from the command line in the game's form: backslashes between folders.
QString GamePath(const QString& commandLinePath);

// folder followed by a folder separator, unless it is empty (the current folder) or ends in one
// already: what a file name inside it is appended to. Either path form.
QString FolderPrefix(const QString& folder);

// The folder part of questionFile up to and including its last backslash, or empty.
QString ExtractQuestionFolder(const QString& questionFile);

// A picture name from a question file that names a place of its own instead of a file beside the
// question file: it starts with a backslash or a slash (a network path among them), or with a
// drive letter and a colon.
bool IsAbsolutePictureName(const QString& name);

// The path of a picture named in a question file: pictureFolder followed by name. An absolute
// name is refused before anything is opened, with the error a picture that cannot be loaded
// raises: a question file must not send every pupil's computer to a host or file it chooses.
QString PicturePath(const QString& pictureFolder, const QString& name);

} // namespace bravikon
