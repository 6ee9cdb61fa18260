/*
 * Adds to the checker's rules the problems that depend on the game's layout or on a decoded
 * picture: a question taller than its panel, an answer wider than its strip or with a lone "&", a
 * picture that fails to decode or, for the question's picture, one larger than its box. Check runs
 * CheckRecord first and stops there for an empty record. Otherwise it measures text through the
 * owned QuestionScreen and decodes pictures through Picture, whose results are cached per path
 * until the file's size or modification time changes.
 */
#include "editor/RecordChecker.h"

#include "system/FileAccess.h"
#include "questions/FileText.h"
#include "questions/Location.h"
#include "questions/QuestionFile.h"

#include <QDir>
#include <QFileInfo>

namespace bravikon::editor {

RecordChecker::RecordChecker() : m_screen(std::make_unique<QuestionScreen>()) {}
RecordChecker::~RecordChecker() = default;

QString PictureFile(const QString& folder, const QString& name) {
    // A full path is never looked up: the lookup alone would reach the computer it names.
    if (name.isEmpty() || IsAbsolutePictureName(name))
        return {};
    // A relative name is converted by NativePath, joined to the question folder, then resolved by
    // LocalFileSystem.
    return LocalFileSystem::ResolvedPath(QDir(folder).filePath(LocalFileSystem::NativePath(name)));
}

std::vector<Problem> RecordChecker::Check(const QuestionRecord& record, int number, const QString& folder) {
    std::vector<Problem> problems = CheckRecord(record, number, folder);
    // An empty record gets only CheckRecord's problems; the layout and picture checks are skipped.
    if (record.IsEmpty())
        return problems;
    CheckPlaces(record, number, problems);
    // The picture checks run last so that CheckPicture can see whether a problem was already
    // reported for the picture field.
    CheckPicture(record.Picture, RecordField::Picture, number, folder, problems);
    CheckPicture(record.NotesPicture, RecordField::NotesPicture, number, folder, problems);
    return problems;
}

void RecordChecker::CheckPlaces(const QuestionRecord& record, int number, std::vector<Problem>& problems) {
    // Measured on the text as it will be written, the way the game will show it.
    const QString question = ToFileText(record.Question).Text;
    const QuestionFit fit = m_screen->MeasureQuestion(question);
    if (!fit.Fits())
        problems.push_back({ProblemKind::QuestionTooLong, QString(), number, RecordField::Question,
                            QStringLiteral("вопрос не помещается в панель вопроса: ему нужно строк: %1, а видно "
                                           "только %2; конец вопроса ученик не увидит")
                                .arg(fit.Lines)
                                .arg(fit.Shown)});

    for (RecordField field : {RecordField::RightAnswer, RecordField::WrongAnswer1, RecordField::WrongAnswer2,
                              RecordField::WrongAnswer3}) {
        const QString answer = ToFileText(record[field]).Text;
        const AnswerFit width = m_screen->MeasureAnswer(answer);
        if (!width.Fits())
            problems.push_back({ProblemKind::AnswerTooWide, QString(), number, field,
                                QStringLiteral("%1 шире полосы ответа (%2 из %3 точек): игра обрежет его с обеих "
                                               "сторон")
                                    .arg(FieldName(field))
                                    .arg(width.Width)
                                    .arg(width.Room)});
        // A lone "&" marks the next letter as the bar's accelerator key; "&&" shows one "&".
        QString rest = answer;
        // Example: "Tom && Jerry" becomes "Tom  Jerry" and passes, while "R&D" and "&&&" (which
        // leaves "&") are reported.
        rest.replace(QLatin1String("&&"), QString());
        if (rest.contains(QLatin1Char('&')))
            problems.push_back({ProblemKind::LoneAmpersand, QString(), number, field,
                                QStringLiteral("%1: знак «&» игра не покажет, а следующую букву подчеркнёт; "
                                               "чтобы показать «&», напишите «&&»")
                                    .arg(FieldName(field))});
    }
}

RecordChecker::PictureState RecordChecker::Picture(const QString& path) {
    const QFileInfo info(path);
    CachedPicture& cached = m_pictures[path];
    // A fresh entry has Bytes -1, which no file size equals, so a path's first lookup always
    // decodes. Later lookups decode again only when the size or the modification time differs.
    if (cached.Bytes == info.size() && cached.Modified == info.lastModified())
        return cached.State;
    cached.Bytes = info.size();
    cached.Modified = info.lastModified();
    // Reset before decoding so that neither an old size nor an old error survives into the new
    // result.
    cached.State = {};
    try {
        TPicture picture([] {});
        picture.LoadFromFile(path);
        cached.State.Size = picture.Graphic().size();
    } catch (const Exception& error) {
        // On failure Size stays an invalid QSize and only Error is set, which is why callers test
        // Error first.
        cached.State.Error = error.Message;
    }
    return cached.State;
}

void RecordChecker::CheckPicture(const QString& name, RecordField field, int number, const QString& folder,
                                 std::vector<Problem>& problems) {
    if (name.isEmpty())
        return;
    // Missing files and unknown formats are the checker's; here, what the file itself holds.
    const QString path = PictureFile(folder, name);
    // Any problem already on this field, such as one from CheckRecord, means the file is not
    // decoded, so one field never gets two reports.
    const bool reported = std::any_of(problems.begin(), problems.end(), [&](const Problem& problem) {
        return problem.Field == field;
    });
    if (reported || !Files().FileExists(path))
        return;
    const PictureState state = Picture(path);
    if (!state.Error.isEmpty()) {
        problems.push_back(
            {ProblemKind::PictureUnreadable, QString(), number, field, QStringLiteral("%1: %2").arg(FieldName(field), state.Error)});
        return;
    }
    const QSize box = screen::kQuestionPicture.size();
    // Only the question picture has a box to fit; the notes picture is checked only for
    // readability. One dimension over the box is enough: a picture exactly as wide as the box but
    // one point taller is reported.
    if (field == RecordField::Picture && (state.Size.width() > box.width() || state.Size.height() > box.height()))
        problems.push_back({ProblemKind::PictureTooLarge, QString(), number, field,
                            QStringLiteral("картинка %1 × %2 точек больше места для неё (%3 × %4): игра покажет "
                                           "только её левую верхнюю часть")
                                .arg(state.Size.width())
                                .arg(state.Size.height())
                                .arg(box.width())
                                .arg(box.height())});
}

} // namespace bravikon::editor
