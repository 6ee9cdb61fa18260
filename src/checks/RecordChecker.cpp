// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/RecordChecker.h"

#include "questions/FileText.h"
#include "questions/Location.h"
#include "system/FileAccess.h"
#include "system/Plural.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace bravikon {

// The one off-screen question area made here is what CheckScreen measures every text on, so a
// single checker can be reused across records and files without rebuilding it.
RecordChecker::RecordChecker() : m_screen(std::make_unique<QuestionScreen>()) {}
RecordChecker::~RecordChecker() = default;

// The name, in the game's form with "\" between subfolders, is turned into a native path by
// NativePath, joined to folder, and the result resolved by the file system seam; an empty return
// means there is no file to look at.
QString PictureFile(const QString& folder, const QString& name) {
    // A full path is never looked up: the lookup alone would reach the computer it names.
    if (name.isEmpty() || IsAbsolutePictureName(name))
        return {};
    return LocalFileSystem::ResolvedPath(QDir(folder).filePath(LocalFileSystem::NativePath(name)));
}

// Every one of the kRecordFields fields goes through ToFileText, picture names included, and only
// the converted text is kept; the caller gets a full copy, so fields ToFileText leaves alone keep
// their values.
QuestionRecord AsWritten(const QuestionRecord& record) {
    QuestionRecord written = record;
    for (int f = 0; f < kRecordFields; ++f)
        written[RecordField(f)] = ToFileText(record[RecordField(f)]).Text;
    return written;
}

// The record rules run on the record as the editor holds it; an empty record gets only their
// findings, because no screen rule applies to it.
std::vector<Problem> RecordChecker::Check(const QuestionRecord& record, int number, const QString& folder) {
    std::vector<Problem> problems = CheckRecord(record, number, folder);
    if (record.IsEmpty())
        return problems;
    // The texts as saving writes them; pictures are looked up by the names the teacher sees.
    QuestionRecord written = AsWritten(record);
    // AsWritten converted the picture names too; the two picture fields are put back so
    // CheckPicture opens the file the teacher typed.
    written.Picture = record.Picture;
    written.NotesPicture = record.NotesPicture;
    CheckScreen(written, number, folder, problems);
    return problems;
}

namespace {

// Marks a batch for the lifetime of a check of many records.
class Batch {
public:
    // Each batch takes the next number from count (after 3 batches, the fourth is 4), so it is
    // never 0; the destructor sets current back to 0, so Picture outside a batch always looks at
    // the disk.
    Batch(int& current, int& count) : m_current(current) { m_current = ++count; }
    ~Batch() { m_current = 0; }

private:
    int& m_current;
};

} // namespace

// The lambda only hands out references into records, which outlive the call.
std::vector<Problem> RecordChecker::CheckWritten(const QuestionRecords& records, const QString& folder) {
    return CheckWritten(
        records.size(), [&](std::size_t k) -> const QuestionRecord& { return records[k]; }, folder);
}

std::vector<Problem> RecordChecker::CheckWritten(std::size_t count, const RecordAt& record,
                                                 const QString& folder) {
    // Held for the whole loop, so a picture named by many records is looked at on disk once.
    const Batch batch(m_batch, m_batches);
    std::vector<Problem> problems;
    for (std::size_t k = 0; k < count; ++k) {
        // Unlike Check, the record rules and the picture lookups see the written form, picture
        // names included.
        const QuestionRecord written = AsWritten(record(k));
        std::vector<Problem> found = CheckRecord(written, int(k) + 1, folder);
        // An empty record keeps only the record rules' findings.
        if (!written.IsEmpty())
            CheckScreen(written, int(k) + 1, folder, found);
        // The findings are moved over record by record, so the result stays in record order.
        problems.insert(problems.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    }
    return problems;
}

// The reader's problems come first; an unreadable file gets no screen checks, since its records
// may stop part-way.
std::vector<Problem> RecordChecker::CheckFile(const QuestionFile& file) {
    std::vector<Problem> problems = file.Problems;
    if (file.Unreadable)
        return problems;
    const Batch batch(m_batch, m_batches);
    // The folder runs up to and including the last "\" or "/"; with neither, lastIndexOf gives -1
    // and the folder is empty, so pictures are looked up by their names alone.
    const qsizetype separator =
        std::max(file.Path.lastIndexOf(QLatin1Char('\\')), file.Path.lastIndexOf(QLatin1Char('/')));
    const QString folder = file.Path.left(separator + 1);
    // The record rules' findings of one record, for the screen's rules to build on.
    auto first = problems.begin();
    std::vector<Problem> screen;
    for (std::size_t k = 0; k < file.Records.size(); ++k) {
        const int number = int(k) + 1;
        // The reader's problems must already be in record order: each search starts where the
        // previous record's run began, and the second search ends the run at the first later
        // record.
        first = std::find_if(first, problems.end(), [&](const Problem& p) { return p.Record >= number; });
        const auto last =
            std::find_if(first, problems.end(), [&](const Problem& p) { return p.Record > number; });
        // A copy of the record's own findings, so CheckPicture can see which picture fields they
        // already report.
        std::vector<Problem> found(first, last);
        const std::size_t known = found.size();
        // Measured as the game shows the text, not as saving would write it.
        if (!file.Records[k].IsEmpty())
            CheckScreen(file.Records[k], number, folder, found);
        // Only what CheckScreen added past the copied findings is kept; those findings are in
        // problems already.
        screen.insert(screen.end(), found.begin() + qsizetype(known), found.end());
    }
    // The stage-wide finding has record 0, so the sort below places it with the file's own
    // problems.
    if (std::optional<Problem> notes = MissingNotesPictures(file.Records, file.Stage))
        screen.push_back(std::move(*notes));
    // Screen findings are gathered apart and joined only here, because problems must not grow
    // while first points into it; only they get the file's path.
    for (Problem& problem : screen) {
        problem.File = file.Path;
        problems.push_back(std::move(problem));
    }
    // The sort is stable, so within a record the reader's problems stay ahead of the screen's.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.Record < b.Record; });
    return problems;
}

// Stages outside 1..3 and files without records give nothing; filled counts the non-empty records,
// missing those among them with no notes picture.
std::optional<Problem> MissingNotesPictures(const QuestionRecords& records, int stage) {
    if (stage < 1 || stage > 3 || records.empty())
        return std::nullopt;
    QStringList numbers;
    int missing = 0;
    int filled = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        // An empty record is reported as such.
        if (records[k].IsEmpty())
            continue;
        ++filled;
        if (!records[k].NotesPicture.isEmpty())
            continue;
        // A long list helps nobody: the first few, then how many more.
        if (++missing <= 10)
            numbers << QString::number(k + 1);
    }
    // Records that are all empty give missing 0, so no problem is reported for them.
    if (missing == 0)
        return std::nullopt;
    QString message;
    // missing equals filled only when every non-empty record lacks a notes picture; then the
    // message names the stage, not records.
    if (missing == filled)
        message =
            QStringLiteral("ни в одной записи нет картинки конспекта: окно «Конспект» на этапе %1 минуту "
                           "будет пустым")
                .arg(stage);
    else {
        QString list = numbers.join(QStringLiteral(", "));
        if (missing > numbers.size())
            list += QStringLiteral(" и ещё %1").arg(missing - numbers.size());
        message = QStringLiteral("нет картинки конспекта в %1 (%2): окно «Конспект» показывает картинку той "
                                 "записи, что выпала на этапе первой, и для них минуту будет пустым")
                      .arg(CountOf(missing, QStringLiteral("записи"), QStringLiteral("записях"),
                                   QStringLiteral("записях")),
                           list);
    }
    // Record 0 and an empty File: a finding for the whole file, which CheckFile gives its path.
    return Problem{ProblemKind::NotesPictureMissing, QString(), 0, RecordField::NotesPicture, message};
}

void RecordChecker::CheckScreen(const QuestionRecord& record, int number, const QString& folder,
                                std::vector<Problem>& problems) {
    // Laying out a text costs its length, and the panel and the bars show a few hundred characters
    // at most: a longer text is measured by its beginning, which already overflows.
    constexpr qsizetype kMeasured = 5000;
    const QString& question = record.Question;
    const bool questionCut = question.size() > kMeasured;
    // A text of 6000 characters is measured on its first 5000; if those already overflow, the
    // message gives the line count as "more than".
    QuestionFit fit = m_screen->MeasureQuestion(questionCut ? question.left(kMeasured) : question);
    // The beginning fits, so it says nothing about the whole: the full text is measured after all.
    if (questionCut && fit.Fits())
        fit = m_screen->MeasureQuestion(question);
    if (!fit.Fits())
        problems.push_back(
            {ProblemKind::QuestionTooLong, QString(), number, RecordField::Question,
             QStringLiteral("вопрос не помещается в панель вопроса: ему нужно строк: %1, а видно "
                            "только %2; конец вопроса ученик не увидит")
                 .arg(questionCut ? QStringLiteral("больше %1").arg(fit.Lines) : QString::number(fit.Lines))
                 .arg(fit.Shown)});

    // All four answers are measured the same way; one answer can be both too wide and carry a lone
    // "&".
    for (RecordField field : {RecordField::RightAnswer, RecordField::WrongAnswer1, RecordField::WrongAnswer2,
                              RecordField::WrongAnswer3}) {
        const QString& answer = record[field];
        const bool answerCut = answer.size() > kMeasured;
        AnswerFit width = m_screen->MeasureAnswer(answerCut ? answer.left(kMeasured) : answer);
        if (answerCut && width.Fits())
            width = m_screen->MeasureAnswer(answer);
        if (!width.Fits())
            problems.push_back(
                {ProblemKind::AnswerTooWide, QString(), number, field,
                 QStringLiteral("%1 шире полосы ответа (%2 из %3 точек): игра обрежет его с обеих "
                                "сторон")
                     .arg(FieldName(field))
                     .arg(answerCut ? QStringLiteral("больше %1").arg(width.Width)
                                    : QString::number(width.Width))
                     .arg(width.Room)});
        // A lone "&" marks the next letter as the bar's accelerator key; "&&" shows one "&".
        QString rest = answer;
        // Pairs are removed first, so "A && B" is not flagged while "A & B" and "&&&" are.
        rest.replace(QLatin1String("&&"), QString());
        if (rest.contains(QLatin1Char('&')))
            problems.push_back({ProblemKind::LoneAmpersand, QString(), number, field,
                                QStringLiteral("%1: знак «&» игра не покажет, а следующую букву подчеркнёт; "
                                               "чтобы показать «&», напишите «&&»")
                                    .arg(FieldName(field))});
    }
    // Picture fields are checked last, against every finding gathered so far for the record.
    CheckPicture(record.Picture, RecordField::Picture, number, folder, problems);
    CheckPicture(record.NotesPicture, RecordField::NotesPicture, number, folder, problems);
}

RecordChecker::PictureState RecordChecker::Picture(const QString& path) {
    // A file on the teacher's share is decoded once: its size and time are not looked at.
    CachedPicture& cached = m_pictures[path];
    // Within one batch, an entry already looked at returns at once, without even reading the
    // file's size.
    if (m_batch != 0 && cached.Batch == m_batch)
        return cached.State;
    cached.Batch = m_batch;
    // A share path gets an empty QFileInfo, so its size and time compare equal on every later call
    // and the first decoding stands until ForgetPictures.
    const QFileInfo info(LocalFileSystem::IsNetworkPath(path) ? QString()
                                                              : LocalFileSystem::ResolvedPath(path));
    // A new entry's Bytes of -1 matches no size, so a file is decoded the first time it is asked
    // for.
    if (cached.Bytes == info.size() && cached.Modified == info.lastModified())
        return cached.State;
    cached.Bytes = info.size();
    cached.Modified = info.lastModified();
    // Cleared first so a failed load leaves an empty Size and only the error set.
    cached.State = {};
    try {
        TPicture picture([] {});
        picture.LoadFromFile(path);
        cached.State.Size = picture.Graphic().size();
    } catch (const Exception& error) {
        cached.State.Error = error.Message;
    }
    return cached.State;
}

// An empty name asks for no picture.
void RecordChecker::CheckPicture(const QString& name, RecordField field, int number, const QString& folder,
                                 std::vector<Problem>& problems) {
    if (name.isEmpty())
        return;
    // Missing files and unknown formats are the checker's; here, what the file itself holds. The
    // game's path form, which the file system seam takes for the local disk and the share alike.
    const QString path = FolderPrefix(folder) + name;
    // Any finding on this field, of whatever kind, stops the lookup, so a file the record rules
    // already reported is not opened.
    const bool reported = std::any_of(problems.begin(), problems.end(),
                                      [&](const Problem& problem) { return problem.Field == field; });
    // The record rules said so when the file is missing.
    if (reported)
        return;
    const PictureState state = Picture(path);
    if (!state.Error.isEmpty()) {
        problems.push_back({ProblemKind::PictureUnreadable, QString(), number, field,
                            QStringLiteral("%1: %2").arg(FieldName(field), state.Error)});
        return;
    }
    // Only the question picture is held to the box; a notes picture is only checked for opening.
    const QSize box = screen::kQuestionPicture.size();
    // Either side too large is enough: a picture one point wider than the box is reported even if
    // it is shorter.
    if (field == RecordField::Picture &&
        (state.Size.width() > box.width() || state.Size.height() > box.height()))
        problems.push_back(
            {ProblemKind::PictureTooLarge, QString(), number, field,
             QStringLiteral("картинка %1 × %2 точек больше места для неё (%3 × %4): игра покажет "
                            "только её левую верхнюю часть")
                 .arg(state.Size.width())
                 .arg(state.Size.height())
                 .arg(box.width())
                 .arg(box.height())});
}

} // namespace bravikon
