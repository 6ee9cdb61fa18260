// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PictureAdoption.h"

#include "editor/EditorDialogs.h"
#include "editor/FolderDocument.h"
#include "interchange/Import.h"
#include "interchange/PictureFit.h"
#include "questions/FileText.h"
#include "questions/QuestionFile.h"
#include "screen/QuestionScreen.h"
#include "system/FileAccess.h"
#include "system/Problem.h"
#include "toolkit/Toolkit.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace bravikon::editor {

QString PictureFilter() {
    return QStringLiteral("Рисунки (*.bmp *.ico *.png *.jpg *.jpeg *.gif *.wmf *.emf)");
}

// Returns an empty Outcome, which carries no status and no warning, when the stage is not editable
// or the row is out of range. Otherwise it checks that the file exists and that it loads. For the
// question's picture it may offer a smaller copy. It then reuses the file's name if the file
// already lies under the folder, or copies the file in. Each path that sets a name calls EditField
// and then RecheckPictures.
Outcome PictureAdoption::Adopt(int stage, int row, RecordField field, const QString& path) {
    if (!m_document.IsEditable(stage) || row < 0 || row >= m_document.Model(stage).Count())
        return {};
    // Any directory or missing path fails the isFile test below and gives a warning, not an
    // exception.
    const QFileInfo source(path);
    const QString title = QStringLiteral("Картинка не добавлена");
    if (!source.isFile())
        return Outcome::Warn(title, QStringLiteral("Файла «%1» нет.").arg(QDir::toNativeSeparators(path)));
    // Only what the game can show.
    try {
        // The picture is loaded only to see whether loading throws; nothing from it is kept.
        TPicture picture([] {});
        picture.LoadFromFile(source.absoluteFilePath());
    } catch (const Exception& error) {
        return Outcome::Warn(title,
                             QStringLiteral("Игра не сможет показать эту картинку.\n\n") + error.Message);
    }

    Outcome outcome;
    // Only the question's picture is measured; a NotesPicture is never offered a smaller copy,
    // however large it is.
    if (field == RecordField::Picture && tooLarge(source.absoluteFilePath())) {
        // tooLarge has just confirmed that the checker reports no error for this path, so Size is
        // a real measurement here.
        const QSize size = m_document.Checker().Picture(source.absoluteFilePath()).Size;
        enum class Large { Shrink, AsItIs, Cancel };
        const Large answer = Ask<Large>(
            m_parent, QMessageBox::Question, QStringLiteral("Картинка больше окна игры"),
            QStringLiteral(
                "Картинка %1 × %2 точек больше места для неё в игре (%3 × %4): игра покажет только её левую "
                "верхнюю часть.\n\nУменьшить её под окно игры? Рядом с файлами вопросов появится уменьшенная "
                "копия (PNG); сам файл картинки не изменится.")
                .arg(size.width())
                .arg(size.height())
                .arg(screen::kQuestionPicture.width())
                .arg(screen::kQuestionPicture.height()),
            {{QStringLiteral("Уменьшить"), Large::Shrink},
             {QStringLiteral("Оставить как есть"), Large::AsItIs},
             {QStringLiteral("Отмена"), Large::Cancel}},
            Large::Shrink, Large::Cancel);
        // The shrunk copy replaces the picked file outright, so the function returns before the
        // copy-or-reuse steps below. A failure to write leaves the field unchanged.
        if (answer == Large::Shrink) {
            try {
                const QString name = writeFitted(source.absoluteFilePath());
                m_document.EditField(stage, row, field, name);
                m_document.RecheckPictures();
                outcome.Status =
                    QStringLiteral("Уменьшенная картинка записана к файлам вопросов как «%1».").arg(name);
            } catch (const Exception& error) {
                return Outcome::Warn(title, error.Message);
            }
            return outcome;
        }
        // Cancel leaves the record untouched; only "as it is" falls through to adopting the
        // original file.
        if (answer == Large::Cancel)
            return {};
    }
    const QDir folder(m_document.Folder());
    QString name;
    // A result starting with ".." lies outside the folder. An absolute result means Qt found no
    // relative path, as between drives. Either case sends the file to be copied.
    const QString relative = folder.relativeFilePath(source.absoluteFilePath());
    if (!relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative)) {
        // Already beside the question files (or in a subfolder): named as it is, if it can be.
        QString inFile = relative;
        // The file keeps names with backslashes, so "img/cat.png" is stored as "img\cat.png".
        inFile.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // The relative name is kept only if converting it to file text changes nothing and the
        // result fits. Any other name leaves name empty, and the file is copied under a safe name
        // instead.
        const FileText fitted = ToFileText(inFile);
        if (fitted.Fits() && fitted.Text == inFile)
            name = inFile;
    }
    if (name.isEmpty()) {
        try {
            // The bytes are read once and serve both for comparing with a same-named file and for
            // storing.
            const QByteArray data = Files().ReadAll(source.absoluteFilePath());
            const QString wanted = SafePictureName(source.fileName());
            const QString target = folder.filePath(wanted);
            // A file of that name with identical bytes is no clash; it goes straight to
            // StorePicture like a free name.
            if (QFileInfo(target).exists() && Files().ReadAll(target) != data) {
                enum class Clash { Replace, OtherName, Cancel };
                const Clash answer = Ask<Clash>(
                    m_parent, QMessageBox::Question, QStringLiteral("Такой файл уже есть"),
                    QStringLiteral(
                        "Рядом с файлами вопросов уже есть другой файл «%1». Заменить его этой картинкой? "
                        "Если он нужен другим вопросам, лучше сохранить картинку под другим именем.")
                        .arg(wanted),
                    {{QStringLiteral("Заменить"), Clash::Replace},
                     {QStringLiteral("Другое имя"), Clash::OtherName},
                     {QStringLiteral("Отмена"), Clash::Cancel}},
                    Clash::OtherName, Clash::Cancel);
                if (answer == Clash::Replace) {
                    // Replacing overwrites the other file in place, so every question already
                    // using that name now gets this picture.
                    WriteFileAtomically(target, data);
                    name = wanted;
                } else if (answer == Clash::OtherName) {
                    // The stored name is whatever StorePicture returns, which is why name is taken
                    // from its result.
                    name = StorePicture(data, wanted, m_document.Folder());
                } else {
                    return {};
                }
            } else {
                name = StorePicture(data, wanted, m_document.Folder());
            }
        } catch (const Exception& error) {
            return Outcome::Warn(title, error.Message);
        }
        // The status is set only when a copy was made; a file reused where it lies gives an empty
        // status.
        outcome.Status = QStringLiteral("Картинка скопирована к файлам вопросов как «%1».").arg(name);
    }
    m_document.EditField(stage, row, field, name);
    // The rechecking follows the edit so the checker's picture results describe the newly set
    // file.
    m_document.RecheckPictures();
    return outcome;
}

// This is false for an empty path, for a missing file, and for a picture the checker cannot read.
// It is true when either side exceeds the box, so a picture wider but not taller still counts.
bool PictureAdoption::tooLarge(const QString& path) const {
    if (path.isEmpty() || !Files().FileExists(path))
        return false;
    const RecordChecker::PictureState state = m_document.Checker().Picture(path);
    const QSize box = screen::kQuestionPicture.size();
    return state.Error.isEmpty() && (state.Size.width() > box.width() || state.Size.height() > box.height());
}

// The record's Picture name is resolved against the folder through PictureFile. The notes picture
// plays no part here.
bool PictureAdoption::TooLarge(int stage, int row) const {
    const StageModel& model = m_document.Model(stage);
    if (row < 0 || row >= model.Count())
        return false;
    return tooLarge(PictureFile(m_document.Folder(), model.Record(row).Picture));
}

// The suggested name is built from completeBaseName, so "a.b.jpg" becomes "a.b (для игры).png".
// The name actually used is the one StorePicture returns.
QString PictureAdoption::writeFitted(const QString& path) {
    const FittedPicture fitted = FitPicture(Files().ReadAll(path));
    // Only a smaller PNG is worth a copy: the teacher's original stays as it is.
    if (!fitted.Written() || fitted.Suffix != QLatin1String("png"))
        throw EInOutError(
            {ProblemKind::FileFailed, path, 0, std::nullopt,
             QStringLiteral("Картинку «%1» не удалось уменьшить.").arg(QFileInfo(path).fileName())});
    return StorePicture(fitted.Data, QFileInfo(path).completeBaseName() + QStringLiteral(" (для игры).png"),
                        m_document.Folder());
}

// All edits fall between BeginStep and EndStep, so one undo reverts the whole batch. The records
// are assumed to hold valid rows; both callers pass only rows that TooLarge accepted.
Outcome PictureAdoption::shrink(const std::vector<std::pair<int, int>>& records) {
    Outcome outcome;
    // A picture several questions share is made smaller once.
    std::map<QString, QString> fitted;
    QStringList failed;
    m_document.BeginStep(QStringLiteral("уменьшение картинок"));
    for (const auto& [stage, row] : records) {
        if (!m_document.IsEditable(stage))
            continue;
        const QString path = PictureFile(m_document.Folder(), m_document.Model(stage).Record(row).Picture);
        // A path seen before is not fitted again, and that includes a path that failed. Its error
        // is reported once, however many records share it.
        if (!fitted.count(path)) {
            try {
                fitted[path] = writeFitted(path);
            } catch (const Exception& error) {
                failed << error.Message;
                // An empty entry marks a failure, so the check below skips editing every record
                // that shares this path.
                fitted[path].clear();
            }
        }
        if (!fitted[path].isEmpty())
            m_document.EditField(stage, row, RecordField::Picture, fitted[path]);
    }
    m_document.EndStep();
    m_document.RecheckPictures();
    // This counts distinct files written, not records changed: three questions sharing one picture
    // count as 1.
    int written = 0;
    for (const auto& entry : fitted)
        written += entry.second.isEmpty() ? 0 : 1;
    outcome.Status = written == 0
                         ? QStringLiteral("Уменьшать нечего.")
                         : QStringLiteral("Картинок уменьшено под окно игры: %1 (исходные файлы не изменены; "
                                          "отменить — Ctrl+Z).")
                               .arg(written);
    if (!failed.isEmpty()) {
        outcome.ReportTitle = QStringLiteral("Не все картинки удалось уменьшить:");
        outcome.Report = failed;
    }
    return outcome;
}

// A picture that fits makes no undo step and returns an empty Outcome.
Outcome PictureAdoption::Shrink(int stage, int row) {
    if (!TooLarge(stage, row))
        return {};
    return shrink({{stage, row}});
}

// Stages 1 to 3 are scanned. With nothing too large, shrink still opens and closes an empty step
// and reports that there is nothing to shrink.
Outcome PictureAdoption::ShrinkAll() {
    std::vector<std::pair<int, int>> records;
    for (int stage = 1; stage <= 3; ++stage)
        for (int row = 0; row < m_document.Model(stage).Count(); ++row)
            if (m_document.IsEditable(stage) && TooLarge(stage, row))
                records.emplace_back(stage, row);
    return shrink(records);
}

} // namespace bravikon::editor
