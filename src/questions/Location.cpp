// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/Location.h"

#include "system/Problem.h"

namespace bravikon {

QString LocalStageFile(int stage) {
    // For example, stage 2 gives "Вопросы2.txt", relative to the current folder.
    return QStringLiteral("Вопросы%1.txt").arg(stage);
}

QString NetworkStageFileName(int stage) {
    return QStringLiteral("вопросы%1.txt").arg(stage);
}

QString GradesFolderName() {
    return QStringLiteral("Бравикон");
}

QStringList GradeFolderNames() {
    return {QStringLiteral("7кл"), QStringLiteral("8кл"), QStringLiteral("9кл"), QStringLiteral("10кл"),
            QStringLiteral("11кл")};
}

QString NetworkStageFile(int stage, const QString& teacherHost, const QString& gradeFolder) {
    // For example, stage 1, host PC and grade "7кл" give "\\PC\сеть\Бравикон\7кл\вопросы1.txt".
    // The grade is not checked here.
    return QStringLiteral("\\\\") + teacherHost + QStringLiteral("\\сеть\\Бравикон\\") + gradeFolder +
           QStringLiteral("\\вопросы%1.txt").arg(stage);
}

bool NamesGradeFolder(const QString& gradeFolder) {
    // The grade text is typed by the pupil: it must not lead the path out of the grade folders.
    return !gradeFolder.contains(QLatin1Char('\\')) && !gradeFolder.contains(QLatin1Char('/')) &&
           gradeFolder != QLatin1String(".") && gradeFolder != QLatin1String("..");
}

QString LocateStageFile(int stage, bool networkVariant, const QString& gradeFolder, FileSystem& files,
                        const QString& teacherHost) {
    // The local file is used when this is not the network variant, when the grade text is not a
    // folder name, or when the share has no such file.
    if (networkVariant && NamesGradeFolder(gradeFolder)) {
        const QString network = NetworkStageFile(stage, teacherHost, gradeFolder);
        if (files.FileExists(network))
            return network;
    }
    return LocalStageFile(stage);
}

QString ExtractQuestionFolder(const QString& questionFile) {
    // Only backslashes count as separators. "D:\q\вопросы1.txt" gives "D:\q\", and "q/x.txt" gives
    // an empty string.
    const qsizetype slash = questionFile.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : questionFile.left(slash + 1);
}

QString FolderPrefix(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

QString GamePath(const QString& commandLinePath) {
    QString game = commandLinePath;
    game.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return game;
}

bool IsAbsolutePictureName(const QString& name) {
    if (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        return true;
    // "C:\x.bmp", and "c:x.bmp", which Windows reads from the drive's current folder.
    return name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter() && name[0].unicode() < 128;
}

QString PicturePath(const QString& pictureFolder, const QString& name) {
    if (IsAbsolutePictureName(name))
        throw Exception(QStringLiteral("Рисунок «%1» не открыт: имена рисунков в файле вопросов "
                                       "задаются относительно папки файла вопросов (например «рычаг.bmp» "
                                       "или «рисунки\\рычаг.bmp»); полный путь и путь к другому "
                                       "компьютеру не годятся.")
                            .arg(name));
    // pictureFolder is expected to be empty or to end in a separator, as ExtractQuestionFolder
    // returns it.
    return pictureFolder + name;
}

} // namespace bravikon
