// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/StageFiles.h"

#include "questions/Location.h"
#include "system/FileAccess.h"
#include "system/Plural.h"
#include "system/Problem.h"

#include <QDir>

namespace bravikon::game {

namespace {

// The variant decides whether the message names the share path and the local fallback, or only the
// local file.
QString MissingFileText(const Stage& stage, Variant variant, const QString& gradeFolder) {
    const QString local = ShownPath(LocalStageFile(stage.Number));
    if (variant == Variant::Local)
        return QStringLiteral("Не найден файл вопросов «%1».").arg(local);
    const QString network = NetworkStageFile(stage.Number, TeacherHost(), gradeFolder);
    return QStringLiteral("Не найден файл вопросов «%1» на компьютере учителя, и нет запасного "
                          "файла «%2».")
        .arg(network, local);
}

QString TooFewText(const QString& file, const Stage& stage, int count) {
    // After "не меньше" the noun takes the genitive plural whatever the number.
    const QString need = QStringLiteral("для этапа %1 (вопросы %2–%3) нужно не меньше %4 вопросов")
                             .arg(stage.Number)
                             .arg(stage.FirstQuestion)
                             .arg(stage.LastQuestion())
                             .arg(stage.Size);
    if (count == 0)
        return QStringLiteral("Файл вопросов «%1» пуст: в нём нет ни одного вопроса, а %2.").arg(file, need);
    return QStringLiteral("В файле вопросов «%1» только %2 %3, а %4.")
        .arg(file)
        .arg(count)
        .arg(QuestionsWord(count), need);
}

} // namespace

QString ShownPath(const QString& path) {
    if (LocalFileSystem::IsNetworkPath(path))
        return path;
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(LocalFileSystem::NativePath(path)));
}

std::optional<QString> LoadStageFile(QuestionBank& bank, std::vector<int>& permutation, QString& questionFile,
                                     const Stage& stage, Variant variant, const QString& gradeFolder) {
    // The previous stage's records go first, so every failure below returns with the bank empty.
    bank.Release();
    questionFile = LocateStageFile(stage.Number, variant == Variant::Network, gradeFolder);
    try {
        try {
            LoadQuestions(bank, permutation, questionFile);
        } catch (const EInOutError&) {
            // Any error is rethrown unless the path is on the share and that file no longer
            // exists; only then is the local file read.
            if (!LocalFileSystem::IsNetworkPath(questionFile) || Files().FileExists(questionFile))
                throw;
            bank.Release();
            questionFile = LocalStageFile(stage.Number);
            LoadQuestions(bank, permutation, questionFile);
        }
    } catch (const EInOutError& error) {
        // The message is returned instead of shown, leaving the reporting to the caller.
        bank.Release();
        return QStringLiteral("Не удалось прочитать файл вопросов «%1».\n%2")
            .arg(ShownPath(questionFile), error.Message);
    }
    const int count = bank.Size();
    if (count >= stage.Size)
        return std::nullopt;
    // A short file is emptied out too, so a caller can never play a stage with too few records.
    bank.Release();
    // No records and no file means missing; otherwise, e.g., 4 records for stage 2 gives "only 4
    // …, need 6".
    if (count == 0 && !Files().FileExists(questionFile))
        return MissingFileText(stage, variant, gradeFolder);
    return TooFewText(ShownPath(questionFile), stage, count);
}

} // namespace bravikon::game
