// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Game.h"

#include "game/StageFiles.h"
#include "questions/Location.h"
#include "system/Clock.h"
#include "system/FileAccess.h"
#include "system/RandomSource.h"

#include <QDir>

namespace bravikon::game {

namespace {

// An entry of a 1-based bank list, or an empty value where the bank holds none.
template <typename T> T Entry(const std::vector<T>& list, int entry) {
    // Bank lists are 1-based and slot 0 is never read: with 16 entries, only entries 1 to 15 are
    // returned. Zero, negative or past-the-end entries give a default value instead of failing.
    return entry >= 1 && entry < int(list.size()) ? list[std::size_t(entry)] : T();
}

// Only a backslash separates folders here. With none, lastIndexOf gives -1 and mid(0) returns the
// whole name.
QString FileNameOf(const QString& questionFile) {
    return questionFile.mid(questionFile.lastIndexOf(QLatin1Char('\\')) + 1);
}

// The folder a stage file was read from, for a record that must still make sense elsewhere.
QString SourceFolder(const QString& questionFile) {
    // A share path keeps its UNC form, cut at the last backslash. A local path is resolved against
    // the current folder, so the record names the folder absolutely.
    if (LocalFileSystem::IsNetworkPath(questionFile))
        return questionFile.left(questionFile.lastIndexOf(QLatin1Char('\\')));
    const QString local = QDir::current().absoluteFilePath(LocalFileSystem::NativePath(questionFile));
    return QDir::toNativeSeparators(QFileInfo(local).absolutePath());
}

} // namespace

QString VariantName(Variant variant) {
    return variant == Variant::Network ? QStringLiteral("network") : QStringLiteral("local");
}

QString EndingName(Ending ending) {
    switch (ending) {
    case Ending::Won:
        return QStringLiteral("won");
    case Ending::Wrong:
        return QStringLiteral("wrong");
    case Ending::Stopped:
        return QStringLiteral("stopped");
    case Ending::Unfinished:
        break;
    }
    return QStringLiteral("unfinished");
}

QString EndCauseName(EndCause cause) {
    switch (cause) {
    case EndCause::None:
        break;
    case EndCause::DoorIcon:
        return QStringLiteral("door");
    case EndCause::WindowClosed:
        return QStringLiteral("window closed");
    case EndCause::StageFileFailed:
        return QStringLiteral("stage file failed");
    case EndCause::ProgramEnding:
        return QStringLiteral("program ending");
    }
    return QString();
}

Game::Game(QObject* parent) : QObject(parent) {}

Game::~Game() = default;

void Game::SetVariant(Variant variant) {
    m_variant = variant;
}

// Refused while a game is being played. m_prepared is cleared first, so a failed load leaves Begin
// doing nothing. The ladder gets kQuestions + 1 empty slots, one per question numbered from 1, and
// stays empty until Begin fills it.
std::optional<StageProblem> Game::Prepare(const QString& gradeBox) {
    if (m_phase == Phase::Playing)
        return std::nullopt;
    m_prepared = false;
    m_gradeLadder.assign(kQuestions + 1, Text());
    // The grade is chosen once per run: later games play the first one's folder, whatever the box
    // says by then.
    if (m_games == 0)
        m_gradeFolder = gradeBox;
    m_gradeBox = gradeBox;
    if (std::optional<StageProblem> problem = LoadStage(kStages.front()))
        return problem;
    m_prepared = true;
    return std::nullopt;
}

// Runs only after a successful Prepare and uses it up, so every new game needs its own Prepare.
// Started is emitted before the first question's report, so the records keep that order.
void Game::Begin() {
    if (!m_prepared)
        return;
    m_prepared = false;
    m_fiftyFifty = m_notes = m_textbook = kAvailable;
    m_safeGrade = kStages.front().SafeGrade;
    m_questionsLeft = kQuestions;
    for (int k = 1; k <= kQuestions; ++k)
        m_gradeLadder[std::size_t(k)] = GradeMark(k).toLatin1();
    m_currentQuestion = 1;
    m_chosenAnswer = 0;
    m_phase = Phase::Playing;
    ++m_games;
    emit Started({Clock().Now(), m_games, m_gradeBox, m_gradeFolder, m_variant, m_pupil});
    ReportQuestionShown();
}

std::optional<Judgement> Game::Answer(int button) {
    if (m_phase != Phase::Playing)
        return std::nullopt;
    // A question that went on screen without NextQuestionShown is reported here, so every answer
    // record follows its question's record.
    if (!m_questionReported)
        ReportQuestionShown();
    m_chosenAnswer = button;
    const bool right = button == Entry(m_bank.CorrectAnswers, m_currentQuestion);
    emit Answered({Clock().Now(), QuestionNumber(), button, right});
    if (!right) {
        // The fall-back grade of the stage; nothing at question 1.
        const QString grade = m_questionsLeft == kQuestions ? QString() : Grade(m_safeGrade);
        End(Ending::Wrong, EndCause::None, grade);
        return Judgement{Verdict::Wrong, grade, std::nullopt};
    }

    // m_currentQuestion indexes the current stage's bank and is set back to 1 at each stage
    // boundary. It is not the game's question number.
    ++m_currentQuestion;
    --m_questionsLeft;
    if (m_questionsLeft == 0) {
        m_currentQuestion = 1;
        const QString grade = Grade(kQuestions);
        End(Ending::Won, EndCause::None, grade);
        return Judgement{Verdict::Won, grade, std::nullopt};
    }

    const Stage& stage = StageOfQuestion(QuestionNumber());
    // The next question opens a new stage: the safe grade rises to the stage's value, and the bank
    // is reloaded from that stage's file, starting at its entry 1.
    if (stage.FirstQuestion == QuestionNumber()) {
        m_safeGrade = stage.SafeGrade;
        m_currentQuestion = 1;
        // A failed file ends the game as Unfinished, but with the grade of the right answers so
        // far, unlike Abandon.
        if (std::optional<StageProblem> problem = LoadStage(stage)) {
            // The game stops there: the player keeps the grade of the answers given, as with a stop.
            m_textbook = m_notes = kUsed;
            const QString grade = Grade(RightAnswers());
            End(Ending::Unfinished, EndCause::StageFileFailed, grade);
            return Judgement{Verdict::StageFailed, grade, std::move(problem)};
        }
    }
    // Cleared so that the next question is reported once, by NextQuestionShown or by the next
    // Answer.
    m_questionReported = false;
    return Judgement{Verdict::Right, Grade(RightAnswers()), std::nullopt};
}

void Game::NextQuestionShown() {
    if (m_phase == Phase::Playing && !m_questionReported)
        ReportQuestionShown();
}

bool Game::Available(Lifeline lifeline) const {
    if (m_phase != Phase::Playing)
        return false;
    switch (lifeline) {
    case Lifeline::FiftyFifty:
        return m_fiftyFifty == kAvailable;
    case Lifeline::Textbook:
        return m_textbook == kAvailable;
    case Lifeline::Notes:
        return m_notes == kAvailable;
    }
    return false;
}

std::optional<std::array<int, 2>> Game::UseFiftyFifty() {
    if (!Available(Lifeline::FiftyFifty))
        return std::nullopt;
    const int right = Entry(m_bank.CorrectAnswers, m_currentQuestion);
    // The leading 0 fills slot 0, so the three wrong buttons sit in slots 1 to 3. For example,
    // with right answer 2, wrong is {0, 1, 3, 4}. Permutation entries 1 and 2 pick the two hidden
    // buttons from these slots.
    std::vector<int> wrong{0};
    for (int j = 1; j <= 4; ++j) {
        if (j != right)
            wrong.push_back(j);
    }
    // The same generator as the shuffle, not seeded again: the wrong answer that stays is
    // W[Permutation[3]].
    MakePermutation(m_permutation, 3);
    const std::array<int, 2> hidden{wrong[std::size_t(m_permutation[1])],
                                    wrong[std::size_t(m_permutation[2])]};
    m_fiftyFifty = kUsed;
    ReportLifeline(Lifeline::FiftyFifty, {hidden[0], hidden[1]});
    return hidden;
}

bool Game::UseTextbook() {
    if (!Available(Lifeline::Textbook))
        return false;
    m_textbook = kUsed;
    ReportLifeline(Lifeline::Textbook);
    return true;
}

bool Game::UseNotes() {
    if (!Available(Lifeline::Notes))
        return false;
    m_notes = kUsed;
    ReportLifeline(Lifeline::Notes);
    return true;
}

// With no right answer yet the grade is empty; otherwise it is the grade for the right answers
// given so far.
std::optional<GameEnd> Game::Stop() {
    if (m_phase != Phase::Playing)
        return std::nullopt;
    m_textbook = m_notes = kUsed;
    return End(Ending::Stopped, EndCause::None,
               m_questionsLeft == kQuestions ? QString() : Grade(RightAnswers()));
}

void Game::Abandon(EndCause cause) {
    // Nothing is on screen any more to award a grade with.
    if (m_phase == Phase::Playing)
        End(Ending::Unfinished, cause, QString());
}

// After this, Grade and the bank accessors find no entries and return empty values until the next
// Prepare and Begin.
void Game::Release() {
    m_gradeLadder = {};
    m_bank.Release();
}

// Fails when the file is gone, and the picture folder then keeps its old value.
bool Game::FollowQuestionFile() {
    if (!Files().FileExists(m_questionFile))
        return false;
    m_pictureFolder = ExtractQuestionFolder(m_questionFile);
    return true;
}

// Reads 1 from the first Begin on, unless the last game ended with a win. A game ended by a wrong
// answer or a stop still reads 1.
int Game::GameActive() const {
    return m_games > 0 && !(m_phase == Phase::Ended && m_lastEnding == Ending::Won) ? 1 : 0;
}

// The ladder holds bytes for questions 1 to kQuestions, filled by Begin. Before Begin, or after
// Release, every grade is empty.
QString Game::Grade(int k) const {
    return FromCp1251(Entry(m_gradeLadder, k));
}

Text Game::Question() const {
    return Entry(m_bank.Questions, m_currentQuestion);
}

Text Game::AnswerText(int button) const {
    // Buttons run from 1 to 4, and each bank answer entry is indexed by button number.
    if (button < 1 || button > 4)
        return Text();
    return Entry(m_bank.Answers, m_currentQuestion)[std::size_t(button)];
}

Text Game::Hint() const {
    return Entry(m_bank.TextbookHints, m_currentQuestion);
}

Text Game::QuestionPicture(int entry) const {
    return Entry(m_bank.QuestionPictures, entry);
}

// One notes picture per stage file, kept at entry 1.
Text Game::NotesPicture() const {
    return Entry(m_bank.NotesPictures, 1);
}

// LoadStageFile returns a message only on failure. The message is paired with the stage number so
// the caller can name the stage.
std::optional<StageProblem> Game::LoadStage(const Stage& stage) {
    std::optional<QString> problem =
        LoadStageFile(m_bank, m_permutation, m_questionFile, stage, m_variant, m_gradeFolder);
    if (!problem)
        return std::nullopt;
    return StageProblem{stage.Number, *problem};
}

// The flag is set first, so a later Answer does not send a second report for this question. Bytes
// are decoded from Windows-1251. Buttons 1 to 4 are stored in array slots 0 to 3.
void Game::ReportQuestionShown() {
    m_questionReported = true;
    ShownQuestion shown;
    shown.Time = Clock().Now();
    shown.Number = QuestionNumber();
    shown.Stage = StageOfQuestion(shown.Number).Number;
    shown.File = m_questionFile;
    shown.FileName = FileNameOf(m_questionFile);
    shown.Folder = SourceFolder(m_questionFile);
    shown.Record = Entry(m_bank.RecordNumbers, m_currentQuestion);
    shown.QuestionBytes = Question();
    shown.Question = FromCp1251(shown.QuestionBytes);
    for (int n = 1; n <= 4; ++n) {
        shown.AnswerBytes[std::size_t(n - 1)] = AnswerText(n);
        shown.Answers[std::size_t(n - 1)] = FromCp1251(shown.AnswerBytes[std::size_t(n - 1)]);
    }
    shown.Right = Entry(m_bank.CorrectAnswers, m_currentQuestion);
    emit QuestionShown(shown);
}

void Game::ReportLifeline(Lifeline lifeline, std::vector<int> hidden) {
    emit LifelineUsed({Clock().Now(), QuestionNumber(), lifeline, std::move(hidden)});
}

// Every ending goes through here. The phase becomes Ended, which blocks further answers and
// lifelines, and RightAnswers is read once more for the record.
GameEnd Game::End(Ending ending, EndCause cause, QString grade) {
    m_phase = Phase::Ended;
    m_lastEnding = ending;
    m_questionReported = false;
    GameEnd end{Clock().Now(), m_games, ending, cause, std::move(grade), RightAnswers()};
    emit Ended(end);
    return end;
}

} // namespace bravikon::game
