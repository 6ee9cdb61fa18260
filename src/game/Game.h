// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the game, without a window: the game in progress, its three stages, the grade
// ladder, the answers, the lifelines and the endings. The main window asks it what happens and
// shows the result; whoever wants to know what was played (the results journal) listens to its
// signals. Stage files and pictures are read through Files(), draws come from Random() and times
// from Clock().

#include "game/Events.h"
#include "game/Stages.h"
#include "questions/QuestionBank.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace bravikon::game {

enum class Phase { BeforeFirstGame, Playing, Ended };

// A lifeline's state: before the first game, available, used.
inline constexpr int kNoGameYet = 0;
inline constexpr int kAvailable = 1;
inline constexpr int kUsed = 2;

// A stage file that cannot be played: missing, unreadable, or with fewer records than its stage
// shows. Message tells the player (and the teacher) which file and what is wrong with it.
struct StageProblem {
    int Stage = 0;
    QString Message;
};

enum class Verdict { Right, Wrong, Won, StageFailed };

struct Judgement {
    game::Verdict Verdict = game::Verdict::Wrong;
    // Right: the grade the answers given so far earn. An ending: the grade awarded, empty when none.
    QString Grade;
    // StageFailed: the next stage's file, which could not be played.
    std::optional<StageProblem> Problem;
};

class Game : public QObject {
    Q_OBJECT

public:
    explicit Game(QObject* parent = nullptr);
    ~Game() override;

    // ---- the settings window's choice, read each time a stage file is located
    void SetVariant(Variant variant);
    Variant ChosenVariant() const { return m_variant; }

    // ---- who plays: the name given before the first game, reported with every game from the next
    // Begin on (a restart keeps the same player). Empty when none was given.
    void SetPupil(const QString& name) { m_pupil = name; }
    const QString& Pupil() const { return m_pupil; }

    // ---- a new game, in two steps, so that the window can show question 1's picture in between
    // and a picture that fails leaves no game begun.

    // The grade ladder made anew; until a game has begun, the grade folder becomes gradeBox (later
    // games keep the first one's); the stage-1 file located and loaded. Returns why it cannot be
    // played, the bank then left empty. Nothing happens while a game is being played.
    std::optional<StageProblem> Prepare(const QString& gradeBox);
    // The prepared game begins: the lifelines available, question 1 of stage 1 on screen.
    // Reports Started and the first QuestionShown. Does nothing unless Prepare succeeded last.
    void Begin();

    // ---- playing

    // Judges answer button 1..4 for the question on screen and carries out the rules: the next
    // question, the next stage's file loaded (5th and 11th right answer), or an ending. Nothing
    // (nullopt) when no game is being played.
    std::optional<Judgement> Answer(int button);
    // After a right answer the window tells the player the grade first; the next question counts
    // as shown from this call on. (An answer to a question not yet reported shown reports it.)
    void NextQuestionShown();

    // Whether the lifeline can be used now: a game is being played and it is still available.
    bool Available(Lifeline lifeline) const;
    // The two answer buttons fifty-fifty takes away, in the order to hide them: two wrong answers,
    // drawn from Random() without seeding it. Nothing when the lifeline is not available.
    std::optional<std::array<int, 2>> UseFiftyFifty();
    // The textbook and the notes count as used from these calls on; false when not available.
    bool UseTextbook();
    bool UseNotes();

    // The player stops and keeps the grade of the right answers given. Nothing when no game is
    // being played.
    std::optional<GameEnd> Stop();
    // The game being played is left unfinished; nothing happens when there is none.
    void Abandon(EndCause cause);
    // The grade ladder and the question bank go, as when the main window closes.
    void Release();

    // ---- the picture step: whether the stage file is still where it was loaded from. If it is,
    // the picture folder follows it; if not, the picture folder stays as it was.
    bool FollowQuestionFile();

    // ---- what the game holds, by the names of the rules
    Phase CurrentPhase() const { return m_phase; }
    int QuestionsLeft() const { return m_questionsLeft; }
    int CurrentQuestion() const { return m_currentQuestion; }
    int ChosenAnswer() const { return m_chosenAnswer; }
    int SafeGrade() const { return m_safeGrade; }
    // 1 from a game's beginning on, 0 before the first game and after a win.
    int GameActive() const;
    int FiftyFiftyState() const { return m_fiftyFifty; }
    int TextbookState() const { return m_textbook; }
    int NotesState() const { return m_notes; }
    const std::vector<Text>& GradeLadder() const { return m_gradeLadder; }
    const QString& GradeFolder() const { return m_gradeFolder; }
    const QString& QuestionFile() const { return m_questionFile; }
    const QString& PictureFolder() const { return m_pictureFolder; }
    const QuestionBank& Bank() const { return m_bank; }

    // Question of the game on screen (1..15) and right answers given so far.
    int QuestionNumber() const { return kQuestions + 1 - m_questionsLeft; }
    int RightAnswers() const { return kQuestions - m_questionsLeft; }
    // GradeLadder[k] decoded; empty outside the ladder.
    QString Grade(int k) const;

    // The question on screen: its text, answer button 1..4's text and its textbook hint. Empty when
    // the bank holds no such entry.
    Text Question() const;
    Text AnswerText(int button) const;
    Text Hint() const;
    // The picture of entry `entry` of the stage's shuffled bank (the start shows entry 1's before
    // the game begins).
    Text QuestionPicture(int entry) const;
    // The notes window always shows entry 1's notes picture, whichever question is on screen.
    Text NotesPicture() const;

signals:
    void Started(const bravikon::game::GameStart& start);
    void QuestionShown(const bravikon::game::ShownQuestion& question);
    void Answered(const bravikon::game::GivenAnswer& answer);
    void LifelineUsed(const bravikon::game::LifelineUse& use);
    void Ended(const bravikon::game::GameEnd& end);

private:
    std::optional<StageProblem> LoadStage(const Stage& stage);
    void ReportQuestionShown();
    void ReportLifeline(Lifeline lifeline, std::vector<int> hidden = {});
    GameEnd End(Ending ending, EndCause cause, QString grade);

    Variant m_variant = Variant::Local;
    Phase m_phase = Phase::BeforeFirstGame;
    bool m_prepared = false;
    bool m_questionReported = false;
    int m_games = 0;
    QString m_gradeBox;
    QString m_pupil;
    Ending m_lastEnding = Ending::Unfinished;

    int m_questionsLeft = 0;
    int m_currentQuestion = 0;
    int m_chosenAnswer = 0;
    int m_safeGrade = 0;
    int m_fiftyFifty = kNoGameYet;
    int m_textbook = kNoGameYet;
    int m_notes = kNoGameYet;
    std::vector<Text> m_gradeLadder;
    QString m_gradeFolder;
    QString m_questionFile;
    QString m_pictureFolder;
    QuestionBank m_bank;
    std::vector<int> m_permutation;
};

} // namespace bravikon::game
