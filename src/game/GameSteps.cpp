/*
 * Shared steps for TForm1's start, restart, answer and endings: loading a stage's question file
 * into the form's bank, writing the player's message when that file cannot be played, filling the
 * grade ladder, showing a question's picture and putting the form into its ended look. LoadStage
 * sets QuestionFile and fills Bank. ShowQuestionPicture reads QuestionFile and sets PictureFolder
 * from it, so it belongs after a successful load. Every failure goes through Report, which empties
 * the bank before the default error box shows the problem and the caller's consequence. EndGame
 * relies on ShowRestartPrompt for the restart buttons.
 */
#include "game/GameSteps.h"

#include "system/Problem.h"
#include "system/FileAccess.h"
#include "questions/Location.h"
#include "system/Plural.h"
#include "windows/TForm3.h"

#include <QDir>

namespace bravikon::game {

namespace {

// Indexed by right answers, 1..15; entry 0 is never copied, because FillGradeLadder starts at 1.
const char* const Marks[16] = {"",   "1-", "1",  "1+", "2-", "2",  "2+", "3-",
                               "3",  "3+", "4-", "4",  "4+", "5-", "5",  "5+"};

// The file as a teacher would look for it: a local name together with the folder it was
// looked for in.
QString ShownPath(const QString& path)
{
    // A network path is shown unchanged; a relative local name is resolved against the current
    // folder and given native separators.
    if (LocalFileSystem::IsNetworkPath(path))
        return path;
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(LocalFileSystem::NativePath(path)));
}

QString StageQuestions(int stage)
{
    // Any stage other than 1 or 2 falls to the default, so it is described with stage 3's question
    // range.
    switch (stage) {
    case 1: return QStringLiteral("вопросы 1–5");
    case 2: return QStringLiteral("вопросы 6–11");
    default: return QStringLiteral("вопросы 12–15");
    }
}

QString MissingFileText(const TForm1& form, int stage)
{
    const QString local = ShownPath(LocalStageFile(stage));
    // The local variant names only the local file; the network variant names the share path and
    // the local file, since neither was found.
    if (!NetworkVariantChosen(form))
        return QStringLiteral("Не найден файл вопросов «%1».").arg(local);
    const QString network = NetworkStageFile(stage, TeacherHost(), form.GradeFolder);
    return QStringLiteral("Не найден файл вопросов «%1» на компьютере учителя, и нет запасного "
                          "файла «%2».")
        .arg(network, local);
}

QString TooFewText(const QString& file, int stage, int count)
{
    // Comes from StageSize, e.g. stage 2 needs 6 records.
    const int needed = StageSize(stage);
    // After "не меньше" the noun takes the genitive plural whatever the number.
    const QString need = QStringLiteral("для этапа %1 (%2) нужно не меньше %3 вопросов")
                             .arg(stage)
                             .arg(StageQuestions(stage))
                             .arg(needed);
    // An empty file gets its own wording; otherwise the count is followed by QuestionsWord(count)
    // for the noun's form.
    if (count == 0)
        return QStringLiteral("Файл вопросов «%1» пуст: в нём нет ни одного вопроса, а %2.").arg(file, need);
    return QStringLiteral("В файле вопросов «%1» только %2 %3, а %4.")
        .arg(file)
        .arg(count)
        .arg(QuestionsWord(count), need);
}

void Report(TForm1& form, const QString& problem, const QString& consequence)
{
    // The bank is released before the box appears, so after any failure the caller holds an empty
    // bank.
    form.Bank.Release();
    Application()->HandleException(Exception(problem + QLatin1Char('\n') + consequence));
}

} // namespace

int StageSize(int stage)
{
    // Entry 0 is unused and stage must be 1..3, because the array is indexed directly.
    static const int sizes[4] = {0, 5, 6, 4};
    return sizes[stage];
}

void FillGradeLadder(TForm1& form)
{
    // Index 0 is left as it is; callers size the ladder to 16 entries first.
    for (int k = 1; k <= 15; ++k)
        form.GradeLadder[k] = Marks[k];
}

QString Grade(const TForm1& form, int k)
{
    // Ladder entries are stored as cp1251 bytes and decoded for the screen.
    return FromCp1251(form.GradeLadder[k]);
}

TSpeedButton* AnswerButton(const TForm1& form, int n)
{
    // Found by object name "speedButton<n>"; the Q_ASSERT checks the cast only in debug builds.
    auto* button = dynamic_cast<TSpeedButton*>(form.FindComponent("speedButton" + QString::number(n)));
    Q_ASSERT(button);
    return button;
}

bool NetworkVariantChosen(const TForm1& form)
{
    // Each pointer is tested in turn, so a missing settings window or radio button reads as the
    // local variant.
    return form.Form3 && form.Form3->RadioButton1 && form.Form3->RadioButton1->Checked;
}

bool LoadStage(TForm1& form, int stage, const QString& consequence)
{
    // Releasing first means a failed locate or load never leaves the previous stage's entries
    // behind.
    form.Bank.Release();
    form.QuestionFile = LocateStageFile(stage, NetworkVariantChosen(form), form.GradeFolder);
    try {
        try {
            LoadQuestions(form.Bank, form.Permutation, form.QuestionFile);
        } catch (const EInOutError&) {
            // A teacher's computer that stops answering while its file is read is one that cannot
            // be reached: the local file is used, as when it was never found.
            if (!LocalFileSystem::IsNetworkPath(form.QuestionFile) || Files().FileExists(form.QuestionFile))
                throw;
            // The bank is emptied again so nothing from the failed share read mixes with the local
            // file's records.
            form.Bank.Release();
            form.QuestionFile = LocalStageFile(stage);
            LoadQuestions(form.Bank, form.Permutation, form.QuestionFile);
        }
    } catch (const EInOutError& error) {
        // A read error from the share or from the local fallback ends here; the message names the
        // file tried last.
        Report(form,
               QStringLiteral("Не удалось прочитать файл вопросов «%1».\n%2")
                   .arg(ShownPath(form.QuestionFile), error.Message),
               consequence);
        return false;
    }
    const int count = form.Bank.Size();
    // Enough records means success with the bank filled, e.g. 6 or more for stage 2.
    if (count >= StageSize(stage))
        return true;
    // Zero records and no file on disk count as missing; otherwise, e.g., 3 records for stage 1
    // gives the too-few message.
    if (count == 0 && !Files().FileExists(form.QuestionFile))
        Report(form, MissingFileText(form, stage), consequence);
    else
        Report(form, TooFewText(ShownPath(form.QuestionFile), stage, count), consequence);
    return false;
}

void ShowQuestionPicture(TForm1& form, int i, WhenFileGone whenGone)
{
    // QuestionFile is checked again at picture time, because the file may have gone since it was
    // loaded.
    if (!Files().FileExists(form.QuestionFile)) {
        // PictureFolder stays as it is; only the picture of a question no longer on screen goes.
        if (whenGone == WhenFileGone::HidePicture)
            form.Image2->Visible = false;
        return;
    }
    // PictureFolder is derived anew from QuestionFile on every call.
    form.PictureFolder = ExtractQuestionFolder(form.QuestionFile);
    const Text& picture = form.Bank.QuestionPictures[i];
    if (!picture.isEmpty()) {
        form.Image2->Visible = true;
        // The stored picture name is decoded and joined to PictureFolder; a failed load propagates
        // to the caller.
        form.Image2->Picture.LoadFromFile(PicturePath(form.PictureFolder, FromCp1251(picture)));
    } else {
        form.Image2->Visible = false;
    }
}

void ShowRestartPrompt(TForm1& form)
{
    form.Button1->Visible = true;
    form.Button2->Visible = true;
    form.label5->Visible = true;
}

void EndGame(TForm1& form, const QString& result)
{
    // The red panel with white 24-point text marks an ending; Button1Click puts back black and 12
    // points.
    form.Memo1->Color = clRed;
    form.Memo1->Font.Color = clWhite;
    form.Memo1->Font.Size = 24;
    form.Memo1->Text = result;
    ShowRestartPrompt(form);
    form.ComboBox1->Enabled = true;
    form.Label1->Enabled = false;
    form.Label2->Enabled = false;
    form.Label3->Enabled = false;
    form.Label4->Enabled = false;
    // The buttons are emptied and disabled, so no answer can be given until a restart fills them.
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(form, n);
        button->Caption = QString();
        button->Enabled = false;
    }
}

} // namespace bravikon::game
