#include "editor/PictureAdoption.h"

#include "editor/EditorDialogs.h"
#include "editor/FolderDocument.h"
#include "questions/Errors.h"
#include "questions/FileAccess.h"
#include "questions/FileText.h"
#include "questions/Import.h"
#include "questions/QuestionFile.h"
#include "toolkit/Toolkit.h"

#include <QDir>
#include <QFileInfo>

namespace bravikon::editor {

namespace {

// A name for a picture copied into the question folder that Windows-1251 can hold.
QString CopyName(const QString& fileName) {
    QString name = ToFileText(fileName).Text.trimmed();
    for (QChar& c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('*') ||
            c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char('|'))
            c = QLatin1Char('_');
    const QFileInfo info(name);
    if (info.completeBaseName().isEmpty())
        name = QStringLiteral("рисунок.") + QFileInfo(fileName).suffix().toLower();
    return name;
}

} // namespace

QString PictureFilter() {
    return QStringLiteral("Рисунки (*.bmp *.ico *.png *.jpg *.jpeg *.gif *.wmf *.emf)");
}

Outcome PictureAdoption::Adopt(int stage, int row, RecordField field, const QString& path) {
    if (!m_document.IsEditable(stage) || row < 0 || row >= m_document.Model(stage).Count())
        return {};
    const QFileInfo source(path);
    const QString title = QStringLiteral("Картинка не добавлена");
    if (!source.isFile())
        return Outcome::Warn(title, QStringLiteral("Файла «%1» нет.").arg(QDir::toNativeSeparators(path)));
    // Only what the game can show.
    try {
        TPicture picture([] {});
        picture.LoadFromFile(source.absoluteFilePath());
    } catch (const Exception& error) {
        return Outcome::Warn(title, QStringLiteral("Игра не сможет показать эту картинку.\n\n") + error.Message);
    }

    Outcome outcome;
    const QDir folder(m_document.Folder());
    QString name;
    const QString relative = folder.relativeFilePath(source.absoluteFilePath());
    if (!relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative)) {
        // Already beside the question files (or in a subfolder): named as it is, if it can be.
        QString inFile = relative;
        inFile.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const FileText fitted = ToFileText(inFile);
        if (fitted.Fits() && fitted.Text == inFile)
            name = inFile;
    }
    if (name.isEmpty()) {
        try {
            const QByteArray data = Files().ReadAll(source.absoluteFilePath());
            const QString wanted = CopyName(source.fileName());
            const QString target = folder.filePath(wanted);
            if (QFileInfo(target).exists() && Files().ReadAll(target) != data) {
                const int answer = Dialogs().Ask(
                    m_parent, QMessageBox::Question, QStringLiteral("Такой файл уже есть"),
                    QStringLiteral("Рядом с файлами вопросов уже есть другой файл «%1». Заменить его этой картинкой? "
                                   "Если он нужен другим вопросам, лучше сохранить картинку под другим именем.")
                        .arg(wanted),
                    {QStringLiteral("Заменить"), QStringLiteral("Другое имя"), QStringLiteral("Отмена")}, 1);
                if (answer == 0) {
                    WriteFileAtomically(target, data);
                    name = wanted;
                } else if (answer == 1) {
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
        outcome.Status = QStringLiteral("Картинка скопирована к файлам вопросов как «%1».").arg(name);
    }
    m_document.EditField(stage, row, field, name);
    m_document.RecheckPictures();
    return outcome;
}

} // namespace bravikon::editor
