#include "questions/Location.h"

namespace bravikon {

QString LocalStageFile(int stage)
{
    return QStringLiteral("Вопросы%1.txt").arg(stage);
}

QString NetworkStageFileName(int stage)
{
    return QStringLiteral("вопросы%1.txt").arg(stage);
}

QString GradesFolderName()
{
    return QStringLiteral("Бравикон");
}

QStringList GradeFolderNames()
{
    return {QStringLiteral("7кл"), QStringLiteral("8кл"), QStringLiteral("9кл"), QStringLiteral("10кл"),
            QStringLiteral("11кл")};
}

QString NetworkStageFile(int stage, const QString& teacherHost, const QString& gradeFolder)
{
    return QStringLiteral("\\\\") + teacherHost + QStringLiteral("\\сеть\\Бравикон\\") + gradeFolder +
           QStringLiteral("\\вопросы%1.txt").arg(stage);
}

bool NamesGradeFolder(const QString& gradeFolder)
{
    // The grade text is typed by the pupil: it must not lead the path out of the grade folders.
    return !gradeFolder.contains(QLatin1Char('\\')) && !gradeFolder.contains(QLatin1Char('/')) &&
           gradeFolder != QLatin1String(".") && gradeFolder != QLatin1String("..");
}

QString LocateStageFile(int stage, bool networkVariant, const QString& gradeFolder, FileSystem& files,
                        const QString& teacherHost)
{
    if (networkVariant && NamesGradeFolder(gradeFolder)) {
        const QString network = NetworkStageFile(stage, teacherHost, gradeFolder);
        if (files.FileExists(network))
            return network;
    }
    return LocalStageFile(stage);
}

QString ExtractQuestionFolder(const QString& questionFile)
{
    const qsizetype slash = questionFile.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : questionFile.left(slash + 1);
}

QString GamePath(const QString& commandLinePath)
{
    QString game = commandLinePath;
    game.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return game;
}

} // namespace bravikon
