// SPDX-License-Identifier: GPL-3.0-or-later
// A monkey plays the real main window offscreen: thousands of clicks on enabled and disabled
// controls over question folders that are broken in every way a school lab manages, answering
// every message box through the seam. After each event it checks the window against the game's
// state table and the game state against its ranges. Seeded and reproducible:
//
//   BRAVIKON_MONKEY_SEED=7 BRAVIKON_MONKEY_EVENTS=100000 build/tests/TestMonkey
//
// A failure prints its seed, the event it failed at, the last events and the files it played on.
// Every game's record is held to what the game reported; the name is asked at each run's start.

#include "game/Game.h"
#include "lifelines/TForm2.h"
#include "questions/Location.h"
#include "support/MonkeyWorld.h"
#include "support/Seams.h"
#include "support/SettingsFiles.h"
#include "windows/Forms.h"
#include "windows/PupilName.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <optional>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// Classify() maps the window's controls onto these four phases. None means the controls match no
// row of the table, and Check() reports that as a failure.
enum class Phase { Before, Playing, Ended, None };

// Gives the phase's name for failure reports. Report() calls it with None when no main form is
// left, so the default case covers that too.
const char* PhaseName(Phase phase) {
    switch (phase) {
    case Phase::Before:
        return "Before the first game";
    case Phase::Playing:
        return "Playing";
    case Phase::Ended:
        return "Ended";
    default:
        return "no state of the table";
    }
}

// Indexed by stage 1 to 3, so slot 0 is never read. Stage 1 holds 5 questions, stage 2 holds 6 and
// stage 3 holds 4, 15 in all, which matches the QuestionsLeft range of 0 to 15 that Check()
// enforces.
const int kStageSize[4] = {0, 5, 6, 4};

// Maps questions left to a stage. Left 15 to 11 gives stage 1, 10 to 5 gives stage 2, and 4 or
// fewer gives stage 3. For example, left 11 is still stage 1 and left 10 is the first question of
// stage 2.
int StageOf(int questionsLeft) {
    return questionsLeft >= 11 ? 1 : questionsLeft >= 5 ? 2 : 3;
}

// Counters are only ever incremented, some by bool sums. They are printed once after the run and
// decide nothing except the final games > 0 check.
struct Stats {
    long long events = 0, runs = 0, games = 0, failedStarts = 0, failedRestarts = 0;
    long long wrong = 0, stops = 0, wins = 0, stageFailures = 0, quits = 0;
    long long rightAnswers = 0, reachedStage2 = 0, reachedStage3 = 0;
    long long boxes = 0, errorBoxes = 0, notesOpened = 0, notesTimedOut = 0, aboutOpened = 0;
    long long refusedClicks = 0, fromShare = 0;

    // QString::arg fills the lowest-numbered placeholder first. So although %10 appears early in
    // the text, it is filled by the tenth call, fromShare, after %9. The text is split into three
    // strings so that each has no more than ten placeholders.
    QString Summary() const {
        return QStringLiteral("%1 events, %2 program runs, %3 games played (%10 from the share; %4 failed "
                              "starts, %5 failed restarts); "
                              "endings: %6 wrong answers, %7 stops, %8 wins, %9 ended by a stage file; ")
                   .arg(events)
                   .arg(runs)
                   .arg(games)
                   .arg(failedStarts)
                   .arg(failedRestarts)
                   .arg(wrong)
                   .arg(stops)
                   .arg(wins)
                   .arg(stageFailures)
                   .arg(fromShare) +
               QStringLiteral(
                   "%1 quits; %2 right answers, stage 2 reached %3 times, stage 3 %4 times; "
                   "%5 message boxes (%6 errors); notes opened %7 times (%8 ran out), About %9 times; ")
                   .arg(quits)
                   .arg(rightAnswers)
                   .arg(reachedStage2)
                   .arg(reachedStage3)
                   .arg(boxes)
                   .arg(errorBoxes)
                   .arg(notesOpened)
                   .arg(notesTimedOut)
                   .arg(aboutOpened) +
               QStringLiteral("%1 clicks refused by disabled or hidden controls").arg(refusedClicks);
    }
};

class Monkey {
public:
    // m_world is built from m_dir.path(). This works only because m_dir is declared before
    // m_world, and members are constructed in declaration order. m_gameRandom takes the same seed
    // through a different formula, so its sequence differs from m_rng's.
    Monkey(std::uint64_t seed, long long events)
        : m_seed(seed), m_events(events), m_rng(seed), m_gameRandom(seed * 0x9E3779B97F4A7C15ull + 1),
          m_world(m_dir.path()) {}

    // Empty when every event kept every rule; else what broke, with all it takes to replay it.
    QString Run() {
        // The lab asks who plays: the monkey gives a name, or none.
        const SettingsFiles settings({}, "[General]\nJournalAskName=true\n");
        // Draws a name, possibly empty, from the same seeded generator as the events, so the
        // answers replay exactly with the seed. Names::Ask stores each answer in given.
        m_names.answer = [this] {
            static const QStringList names{"Иванова Мария", "", "Петров Пётр", "Ким Ли"};
            return names[m_rng.Below(int(names.size()))];
        };
        // The current directory is switched to the temporary folder for the whole run and restored
        // before returning, so relative question paths resolve inside the generated world.
        const QString oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_world.Generate(m_rng);
        // Verbose mode prints the folder and every event. Turning off auto-removal leaves the
        // files on disk after the test.
        if (m_verbose) {
            // Kept for a look at the files afterwards.
            m_dir.setAutoRemove(false);
            qInfo().noquote() << "folder " + m_dir.path() + ", files:\n" + m_world.Describe();
        }
        StartRun();
        QString failure;
        // Stops after m_events events or at the first failure. Each event is one Step() followed
        // by the checks that apply to it.
        for (long long event = 0; event < m_events && failure.isEmpty(); ++event) {
            // Clears the boxes of the previous event, so Account() and Report() see only the boxes
            // this event caused.
            m_dialogs.Shown.clear();
            const QString what = Step();
            m_trail.push_back(QStringLiteral("%1: %2").arg(event).arg(what));
            // Keeps only the last 40 events for the failure report, so memory stays flat over long
            // runs.
            if (m_trail.size() > 40)
                m_trail.pop_front();
            if (m_verbose) {
                qInfo().noquote() << m_trail.back();
                for (const RecordingDialogs::Box& box : m_dialogs.Shown)
                    qInfo().noquote() << (box.error ? "  error:" : "  box:") << box.text;
            }
            ++stats.events;
            // After "НЕТ", the exit or closing the main window the program is over: nothing to check.
            if (m_problem.isEmpty() && !Application()->Terminated)
                Check();
            // A problem from Step(), from the game's signals, or from Check() ends the loop.
            // Problem() keeps only the first message.
            if (!m_problem.isEmpty()) {
                failure = Report(event);
                break;
            }
            // The flag is cleared before EndRun and StartRun, so the next run's first event is not
            // taken for an exit.
            if (Application()->Terminated) {
                // "НЕТ", the exit or closing the main window: this program run is over.
                Application()->Terminated = false;
                ++stats.quits;
                EndRun();
                if (!m_problem.isEmpty()) {
                    failure = Report(event);
                    break;
                }
                // Half of the new runs get freshly generated folders, and the rest reuse the world
                // as it was left.
                if (m_rng.Percent(50))
                    m_world.Generate(m_rng);
                StartRun();
            }
        }
        // Closes the last run, which checks its record counts. Because of this, a problem found
        // only at teardown is reported at event m_events.
        EndRun();
        if (failure.isEmpty() && !m_problem.isEmpty())
            failure = Report(m_events);
        QDir::setCurrent(oldCurrent);
        return failure;
    }

    Stats stats;

private:
    // ---- one program run ----------------------------------------------------------------------

    void StartRun() {
        // Each run builds a fresh set of forms. The signal connections are made again on the new
        // form's game and recorder, because the old ones went away with the old forms.
        m_forms = std::make_unique<Forms>();
        f = m_forms->Form1;
        ListenToTheGame();
        Application()->MainForm = f;
        f->Show();
        // Resets the per-run tracking. m_leftBefore makes any return to Before fail, and
        // m_gradeFolder is re-taken at the run's first start.
        m_phase = Phase::Before;
        m_leftBefore = false;
        m_careful = false;
        m_gradeFolder.reset();
        ++stats.runs;
    }

    // Clears MainForm before destroying the forms, so the application holds no pointer into them.
    void EndRun() {
        Application()->MainForm = nullptr;
        m_forms.reset();
        // Every game begun in this run must have produced exactly one record. For example, 3
        // Started signals with 2 Recorded signals fail here.
        if (m_records != m_gamesThisRun)
            Problem(QStringLiteral("%1 games began, %2 were recorded").arg(m_gamesThisRun).arg(m_records));
        m_records = m_gamesThisRun = 0;
        m_pupil.reset();
        f = nullptr;
        // A game still open when its window goes away means the game never signalled its end.
        if (m_openGames != 0)
            Problem("a game that began never reported its end");
        m_openGames = 0;
    }

    // What the game reports must match what the window shows: every game that begins ends once,
    // the question reported shown is the one on screen.
    void ListenToTheGame() {
        // Starting while another game is open breaks the rule that each game ends once. The
        // per-game lists are cleared here, so CheckRecord compares only this game's questions.
        QObject::connect(&f->Game, &game::Game::Started, [this](const game::GameStart& start) {
            if (m_openGames != 0)
                Problem("a game began before the last one ended");
            ++m_openGames;
            ++m_gamesThisRun;
            m_lastShown.reset();
            m_shownThisGame.clear();
            // The name given at the run's first start goes with every game of the run.
            if (!m_pupil)
                m_pupil = m_names.given;
            if (start.Pupil != *m_pupil)
                Problem("the game reports the pupil «" + start.Pupil + "», who gave the name «" + *m_pupil +
                        "»");
            m_class = start.GradeFolder;
        });
        // Collects each shown question in order. Check() compares the last one with the screen,
        // and CheckRecord() compares the whole list with the record.
        QObject::connect(&f->Game, &game::Game::QuestionShown, [this](const game::ShownQuestion& shown) {
            m_lastShown = shown;
            m_shownThisGame.push_back(shown);
        });
        // The window's recorder hears of the end first: its record is there when the end is.
        QObject::connect(&f->Recorder, &recording::GameRecorder::Recorded,
                         [this](const journal::GameRecord& record) {
                             // m_record is cleared at each Ended, so a second record before the
                             // end means one game was recorded twice.
                             if (m_record)
                                 Problem("two records for one game");
                             m_record = record;
                             ++m_records;
                         });
        // Ended must arrive with exactly one game open. Its end is queued for Account() to compare
        // with the window after the event. The record must already be present, because the
        // recorder is connected first.
        QObject::connect(&f->Game, &game::Game::Ended, [this](const game::GameEnd& end) {
            if (m_openGames != 1)
                Problem("a game ended that was not being played");
            m_openGames = 0;
            m_endsThisEvent.push_back(end);
            if (!m_record)
                Problem("a game ended without a record");
            else
                CheckRecord(*m_record, end);
            m_record.reset();
        });
    }

    // A game's record says what the game reported: its ending, each question shown in order with
    // the answers as shown, an answer only where one was given, and the right ones counted.
    void CheckRecord(const journal::GameRecord& record, const game::GameEnd& end) {
        // Collects every mismatch, so a single Problem message lists all fields that disagree.
        QStringList wrong;
        if (journal::EndingName(record.Ending) != game::EndingName(end.Ending) ||
            record.Cause != game::EndCauseName(end.Cause))
            wrong << "ending " + journal::EndingName(record.Ending) + "/" + record.Cause;
        if (record.Grade != end.Grade || record.Right != end.RightAnswers)
            wrong << QStringLiteral("grade «%1», %2 right").arg(record.Grade).arg(record.Right);
        if (record.Pupil != m_pupil.value_or(QString()) || record.Class != m_class)
            wrong << "pupil «" + record.Pupil + "», class «" + record.Class + "»";
        // An empty record fails even when no questions were shown, so every recorded game must
        // hold at least one question.
        if (record.Questions.size() != qsizetype(m_shownThisGame.size()) || record.Questions.isEmpty()) {
            wrong << QStringLiteral("%1 questions of %2 shown")
                         .arg(record.Questions.size())
                         .arg(m_shownThisGame.size());
        } else {
            // Question numbers must run 1, 2, 3 in order. The record's right answer is 0-based
            // while the shown one is 1-based: shown Right 3 must be recorded as 2. Every question
            // except the last must have been answered right, because only a right answer moves the
            // game on.
            int right = 0;
            for (qsizetype i = 0; i < record.Questions.size(); ++i) {
                const journal::QuestionEntry& entry = record.Questions[i];
                const game::ShownQuestion& shown = m_shownThisGame[std::size_t(i)];
                const QStringList answers(shown.Answers.begin(), shown.Answers.end());
                const bool last = i + 1 == record.Questions.size();
                if (entry.N != shown.Number || entry.N != int(i) + 1 || entry.Question != shown.Question ||
                    entry.Answers != answers || entry.Right != shown.Right - 1 ||
                    entry.Record != shown.Record || entry.Seconds < 0 ||
                    (!last && entry.Chosen != entry.Right))
                    wrong << QStringLiteral("question %1").arg(i + 1);
                // Indices are 0-based answer slots from 0 to 3. A hidden answer can never be the
                // right answer or the one chosen.
                for (int hidden : entry.Hidden)
                    if (hidden == entry.Right || hidden == entry.Chosen || hidden < 0 || hidden > 3)
                        wrong << QStringLiteral("question %1 hid %2").arg(i + 1).arg(hidden);
                // Recounts the right answers from the entries. For example, four entries where the
                // last was wrong give 3, which must equal record.Right.
                right += entry.Chosen == entry.Right ? 1 : 0;
            }
            if (right != record.Right)
                wrong << QStringLiteral("%1 right answers chosen").arg(right);
        }
        if (!wrong.isEmpty())
            Problem("the game's record does not match what was played: " + wrong.join(", "));
    }

    // ---- events -------------------------------------------------------------------------------

    enum Event {
        RightAnswer,
        AnyAnswer,
        FiftyFifty,
        Textbook,
        Notes,
        Stop,
        Start,
        Yes,
        No,
        Exit,
        Settings,
        NetworkVariant,
        LocalVariant,
        SettingsClose,
        About,
        AboutOk,
        AboutClose,
        NotesClose,
        NotesTick,
        NotesMinute,
        GradeText,
        AnyControl,
        MainClose,
        NewStageFile,
        FileVanishes,
        FaultToggles,
        ShareToggles,
        NewFolders,
        Paint,
        EventCount
    };

    // Base weights apply in any state. A few weights are then raised according to what is open or
    // the phase, so the monkey mostly does what the screen invites and still tries the rest.
    // NotesMinute stays at 0 unless the notes window is shown.
    std::vector<int> Weights() const {
        std::vector<int> w(EventCount, 0);
        w[RightAnswer] = 60;
        w[AnyAnswer] = 60;
        w[FiftyFifty] = w[Textbook] = 30;
        w[Notes] = 20;
        w[Stop] = 12;
        w[Start] = w[Yes] = 10;
        w[No] = w[Exit] = 2;
        w[MainClose] = 1;
        w[Settings] = w[SettingsClose] = 10;
        w[NetworkVariant] = w[LocalVariant] = 15;
        w[About] = 8;
        w[AboutOk] = 5;
        w[AboutClose] = 3;
        w[NotesClose] = w[NotesTick] = 5;
        w[GradeText] = 5;
        w[AnyControl] = 60;
        w[NewStageFile] = 10;
        w[FileVanishes] = w[FaultToggles] = 8;
        w[ShareToggles] = 5;
        w[NewFolders] = 2;
        w[Paint] = 10;

        const bool notesOpen = f->Form2->Visible;
        const bool aboutOpen = f->Form4->Visible;
        // Only one branch applies. An open notes window or About box takes priority over the game
        // phase, because the main window is disabled while either is shown.
        if (notesOpen) {
            w[NotesTick] = 300;
            w[NotesMinute] = 40;
            w[NotesClose] = 80;
        } else if (aboutOpen) {
            w[AboutOk] = 300;
            w[AboutClose] = 50;
        } else if (m_phase == Phase::Before) {
            w[Start] = 300;
        } else if (m_phase == Phase::Ended) {
            w[Yes] = 300;
        } else if (m_phase == Phase::Playing) {
            w[RightAnswer] = 450;
            // A careful game drops every event that could end or disturb it, leaving right answers
            // and harmless clicks. Over 15 questions this makes wins reachable.
            if (m_careful) {
                // Some games are played to the end without mischief, so that wins happen.
                for (int e : {AnyAnswer, Stop, No, Exit, MainClose, AnyControl, NewStageFile, FileVanishes,
                              FaultToggles, ShareToggles, NewFolders})
                    w[e] = 0;
            }
        }
        return w;
    }

    // A weighted pick. r falls through the weights by subtracting each in turn. For example, r =
    // 70 skips RightAnswer (60) and leaves 10, which lands in AnyAnswer.
    Event Choose() {
        const std::vector<int> w = Weights();
        int total = 0;
        for (int x : w)
            total += x;
        int r = m_rng.Below(total);
        for (int e = 0; e < EventCount; ++e) {
            if (r < w[e])
                return Event(e);
            r -= w[e];
        }
        return Paint;
    }

    // Looks up answer buttons 1 to 4 by the component names speedButton1 to speedButton4.
    TSpeedButton* Button(int n) const {
        return dynamic_cast<TSpeedButton*>(f->FindComponent("speedButton" + QString::number(n)));
    }

    // The right answer's button as the bank has it; 0 when there is none to see.
    int RightButton() const {
        // Reads the bank's slot for the current question. A question number below 1 or beyond the
        // list gives 0, which Step() reports as nothing to answer.
        const auto& right = f->Game.Bank().CorrectAnswers;
        const int q = f->Game.CurrentQuestion();
        return q >= 1 && q < int(right.size()) ? right[q] : 0;
    }

    // A click as the mouse gives it. A control that does not take it must change nothing at all.
    QString Click(TControl* control) {
        // A snapshot is taken only when the control will refuse the click. That click must then
        // leave the whole snapshot unchanged and show no box.
        const bool takes = control->Clickable();
        const QString before = takes ? QString() : Snapshot();
        control->Click();
        if (!takes) {
            ++stats.refusedClicks;
            if (Snapshot() != before)
                Problem("a click on the disabled or hidden " + control->Name + " changed the game:\nbefore " +
                        before + "\nafter  " + Snapshot());
            else if (!m_dialogs.Shown.empty())
                Problem("a click on the disabled or hidden " + control->Name + " showed a box");
        }
        return control->Name + (takes ? "" : " (refused)");
    }

    // A control of a secondary window can be clicked only while that window is shown.
    QString ClickShown(TForm* form, TControl* control) {
        // Clicking a control of a hidden secondary window is recorded but not performed, because
        // the mouse cannot reach it.
        if (!form->Visible)
            return control->Name + " of the hidden " + form->Name + " (not there to click)";
        return form->Name + "." + Click(control);
    }

    QString Step() {
        // Earlier state, and whether the notes were open, are taken before the event, so Account()
        // can judge what the event changed.
        m_endsThisEvent.clear();
        const Earlier before = Remember();
        const bool notesBefore = f->Form2->Visible;
        const Event event = Choose();
        QString what;
        switch (event) {
        case RightAnswer: {
            const int n = RightButton();
            // With no valid right answer, for example before the first game, the event does
            // nothing and is only logged.
            what = n >= 1 && n <= 4 ? "right answer: " + Click(Button(n))
                                    : QStringLiteral("no right answer to give");
            break;
        }
        case AnyAnswer:
            what = "answer: " + Click(Button(m_rng.Between(1, 4)));
            break;
        case FiftyFifty:
            what = Click(f->Label2);
            break;
        case Textbook:
            what = Click(f->Label1);
            break;
        case Notes:
            what = Click(f->Label3);
            break;
        case Stop:
            what = Click(f->Label4);
            break;
        case Start:
            what = Click(f->Label7);
            break;
        case Yes:
            what = Click(f->Button1);
            break;
        case No:
            what = Click(f->Button2);
            break;
        case Exit:
            what = Click(f->Label6);
            break;
        case Settings:
            what = Click(f->Label8);
            break;
        case NetworkVariant:
        case LocalVariant: {
            // The radio is checked directly, as the mouse would before its click handler runs, and
            // only when it could take the click.
            TRadioButton* radio = event == NetworkVariant ? f->Form3->RadioButton1 : f->Form3->RadioButton2;
            if (f->Form3->Visible && radio->Clickable())
                radio->Checked = true;
            what = ClickShown(f->Form3, radio);
            break;
        }
        case SettingsClose:
            what = f->Form3->Visible ? (f->Form3->Close(), QStringLiteral("settings closed"))
                                     : QStringLiteral("settings not open");
            break;
        case About:
            what = Click(f->Label10);
            break;
        case AboutOk:
            what = ClickShown(f->Form4, f->Form4->Button1);
            break;
        case AboutClose:
            what = f->Form4->Visible
                       ? (f->Form4->Close(), QStringLiteral("About closed by the window manager"))
                       : QStringLiteral("About not open");
            break;
        case NotesClose:
            what = f->Form2->Visible ? (f->Form2->Close(), QStringLiteral("notes closed"))
                                     : QStringLiteral("notes not open");
            break;
        case NotesTick:
        case NotesMinute: {
            // Ticks come only from a running timer, as the event loop delivers them.
            int ticks = 0;
            // NotesMinute delivers up to 61 ticks, which matches the NotesTicks ceiling that
            // Check() allows. The loop stops as soon as the timer is disabled, so a window that
            // closes itself takes no further ticks.
            const int most = event == NotesTick ? m_rng.Between(1, 3) : 61;
            while (ticks < most && f->Form2->Timer1->Enabled) {
                f->Form2->Timer1->Tick();
                ++ticks;
            }
            // The notes were open before and are hidden after ticking with no close event, which
            // is counted as the notes running out.
            if (notesBefore && !f->Form2->Visible)
                ++stats.notesTimedOut;
            what = QStringLiteral("%1 notes ticks").arg(ticks);
            break;
        }
        case GradeText: {
            const QString text =
                MonkeyWorld::GradeTexts()[m_rng.Below(int(MonkeyWorld::GradeTexts().size()))];
            // Typing is refused while the grade box is disabled. The log marks the refusal in the
            // same way as for clicks.
            if (f->ComboBox1->Clickable())
                f->ComboBox1->Text = text;
            what = "grade box: «" + text + "»" + (f->ComboBox1->Clickable() ? "" : " (refused)");
            break;
        }
        case AnyControl: {
            // Collects every control of the main form, enabled or not, so the Click() check on
            // refused controls covers them all.
            std::vector<TControl*> controls;
            for (TComponent* component : f->Components())
                if (auto* control = dynamic_cast<TControl*>(component))
                    controls.push_back(control);
            what = "any control: " + Click(controls[std::size_t(m_rng.Below(int(controls.size())))]);
            break;
        }
        case MainClose:
            f->Close();
            what = "main window closed by the window system";
            break;
        case NewStageFile:
            m_world.Regenerate(m_rng);
            what = "a stage file changes";
            break;
        case FileVanishes:
            m_world.Vanish(m_rng);
            what = "a file vanishes";
            break;
        case FaultToggles:
            m_world.ToggleFault(m_rng);
            what = "a read fault comes or goes";
            break;
        case ShareToggles:
            m_world.ToggleShare();
            what = "the share goes or comes back";
            break;
        case NewFolders:
            m_world.Generate(m_rng);
            what = "new question folders";
            break;
        case Paint:
            // grab() renders each visible window offscreen, which runs its paint code without
            // needing a display.
            for (TForm* form : {static_cast<TForm*>(f), static_cast<TForm*>(f->Form2),
                                static_cast<TForm*>(f->Form3), static_cast<TForm*>(f->Form4)})
                if (form->Visible)
                    form->Widget()->grab();
            what = "paint";
            break;
        case EventCount:
            break;
        }

        // Counts only an event that opened the notes, not every event while they are open.
        if (!notesBefore && f->Form2->Visible)
            ++stats.notesOpened;
        // Counts the About box as opened only if the main window is disabled behind it.
        if (event == About && f->Form4->Visible && !f->Enabled)
            ++stats.aboutOpened;
        Account(event, before);
        return what;
    }

    // ---- what an event did --------------------------------------------------------------------

    bool BoxShown(const QString& text) const {
        // Matches only non-error boxes with exactly this text. Error boxes are checked separately
        // by ErrorShown().
        for (const RecordingDialogs::Box& box : m_dialogs.Shown)
            if (!box.error && box.text == text)
                return true;
        return false;
    }

    bool ErrorShown() const {
        for (const RecordingDialogs::Box& box : m_dialogs.Shown)
            if (box.error)
                return true;
        return false;
    }

    // What an event's outcome is judged against.
    struct Earlier {
        Phase phase;
        bool mainEnabled;
        int left, safe, question;
        int lifelineStates[3];
        QPoint lifelinePlaces[3];
        QString hint;
    };

    // The index 0, 1, 2 is shared with LifelineState and with the used index in Account():
    // textbook, fifty-fifty, notes.
    TLabel* Lifeline(int i) const { return i == 0 ? f->Label1 : i == 1 ? f->Label2 : f->Label3; }
    int LifelineState(int i) const {
        return i == 0 ? f->Game.TextbookState() : i == 1 ? f->Game.FiftyFiftyState() : f->Game.NotesState();
    }

    Earlier Remember() const {
        Earlier e{
            m_phase, f->Enabled, f->Game.QuestionsLeft(), f->Game.SafeGrade(), f->Game.CurrentQuestion(), {},
            {},      {}};
        for (int i = 0; i < 3; ++i) {
            e.lifelineStates[i] = LifelineState(i);
            e.lifelinePlaces[i] = QPoint(Lifeline(i)->Left, Lifeline(i)->Top);
        }
        const auto& hints = f->Game.Bank().TextbookHints;
        // The hint is taken before the event because the textbook click may change the question.
        // Out-of-range questions leave the hint empty.
        if (e.question >= 1 && e.question < int(hints.size()))
            e.hint = FromCp1251(hints[std::size_t(e.question)]);
        return e;
    }

    // k is the number of right answers, from 0 to 15. 0 gives an empty mark and 15 gives "5+". For
    // example, 5 right gives "2".
    static QString Mark(int k) {
        static const char* const marks[16] = {"",  "1-", "1",  "1+", "2-", "2",  "2+", "3-",
                                              "3", "3+", "4-", "4",  "4+", "5-", "5",  "5+"};
        return QString::fromUtf8(marks[k]);
    }

    // Builds the ending text for a number of right answers. Zero gets the message for nothing
    // earned, and any other number gets the text followed by its mark.
    static QString Earned(int rightAnswers) {
        return rightAnswers == 0 ? QStringLiteral("Вы ничего не заработали!!!")
                                 : QStringLiteral("Вы заработали оценку - ") + Mark(rightAnswers);
    }

    void Account(Event event, const Earlier& before) {
        // Every box shown in the event must have an empty caption. Error boxes must have text.
        // Neither kind may carry either of the two texts listed below.
        for (const RecordingDialogs::Box& box : m_dialogs.Shown) {
            ++stats.boxes;
            stats.errorBoxes += box.error;
            if (!box.caption.isEmpty())
                Problem("a box with the caption «" + box.caption + "»");
            if (box.error && box.text.trimmed().isEmpty())
                Problem("an empty error box");
            // Errors the player must never see: the game read past its lists, or something
            // unexpected escaped a handler.
            for (const char* bad : {"Индекс списка вне границ", "Неизвестная ошибка"})
                if (box.text.contains(QString::fromUtf8(bad)))
                    Problem("error box: " + box.text);
        }
        // StrayPaths is filled by the generated world. It is cleared after being reported, so the
        // same paths are not reported again.
        if (!m_world.StrayPaths.isEmpty()) {
            Problem("the game asked for " + m_world.StrayPaths.join(", "));
            m_world.StrayPaths.clear();
        }
        // Leaving a game in progress by the door or by closing the window must have reported
        // exactly one Unfinished ending, with the matching cause.
        const bool leftPlaying = before.phase == Phase::Playing && (event == Exit || event == MainClose) &&
                                 Application()->Terminated;
        if (leftPlaying) {
            const game::EndCause cause =
                event == Exit ? game::EndCause::DoorIcon : game::EndCause::WindowClosed;
            if (m_endsThisEvent.size() != 1 || m_endsThisEvent[0].Ending != game::Ending::Unfinished ||
                m_endsThisEvent[0].Cause != cause)
                Problem("a game left by the door or the window's close did not report one unfinished ending");
        }
        // Once the program run is over, the window is not judged. The new run is started by Run().
        if (!f || Application()->Terminated)
            return;
        const Phase after = Classify();
        // An end signal is allowed only on the step from Playing to Ended, so endings reported on
        // a refused click or during Before fail here.
        if (!m_endsThisEvent.empty() && !(before.phase == Phase::Playing && after == Phase::Ended))
            Problem("the game reported an ending the window does not show");
        m_phase = after;
        const int left = f->Game.QuestionsLeft();

        // Entering Playing from Before or from Ended counts as a game. About 30 percent of games
        // are chosen to be played carefully.
        if (after == Phase::Playing && before.phase != Phase::Playing) {
            ++stats.games;
            stats.fromShare += LocalFileSystem::IsNetworkPath(f->Game.QuestionFile());
            m_careful = m_rng.Percent(30);
            // A game begins with the lifelines as laid out; a restart puts 50:50 two pixels right.
            const bool restart = before.phase == Phase::Ended;
            // Expected captions and positions of the fresh labels. A first game shows fifty-fifty
            // as " 50:50" at (590,30). A restart shows it as "50:50" at (592,30).
            const struct {
                const char* caption;
                QPoint place;
            } fresh[3] = {{"Учебник", {644, 29}},
                          {restart ? "50:50" : " 50:50", {restart ? 592 : 590, 30}},
                          {"Конспект", {721, 28}}};
            for (int i = 0; i < 3; ++i) {
                TLabel* label = Lifeline(i);
                if (label->Caption.Get() != QString::fromUtf8(fresh[i].caption) ||
                    QPoint(label->Left, label->Top) != fresh[i].place || label->Font.Size != 10 ||
                    label->Font.Color.Get() != clWhite || LifelineState(i) != 1)
                    Problem(label->Name + " is not fresh at the start of a game");
            }
            // Every later game of a run must use the grade folder taken at the run's first start,
            // even if the grade box has been edited since.
            if (m_gradeFolder && f->Game.GradeFolder() != *m_gradeFolder)
                Problem("a later game took the grade folder «" + f->Game.GradeFolder() + "» instead of «" +
                        *m_gradeFolder + "»");
            m_gradeFolder = f->Game.GradeFolder();
        }
        // A start counts as failed only if the start label is still enabled. The player must then
        // have been shown an error box.
        if (event == Start && before.phase == Phase::Before && after == Phase::Before &&
            f->Label7->Clickable()) {
            ++stats.failedStarts;
            if (!ErrorShown())
                Problem("the start failed without telling the player why");
        }
        if (event == Yes && before.phase == Phase::Ended && after == Phase::Ended &&
            f->Button1->Clickable()) {
            ++stats.failedRestarts;
            if (!ErrorShown())
                Problem("the restart failed without telling the player why");
        }

        // A lifeline used: its box, its look, its state.
        const int used = event == Textbook ? 0 : event == FiftyFifty ? 1 : event == Notes ? 2 : -1;
        if (used >= 0 && before.phase == Phase::Playing && before.mainEnabled &&
            before.lifelineStates[used] == 1) {
            TLabel* label = Lifeline(used);
            // A used label moves right by these pixels and up by 3. For example, the textbook at
            // (644,29) ends at (654,26).
            const int right[3] = {10, 1, 12};
            if (label->Caption.Get() != QLatin1String("  X") || label->Font.Size != 16 ||
                label->Font.Color.Get() != clRed ||
                QPoint(label->Left, label->Top) != before.lifelinePlaces[used] + QPoint(right[used], -3) ||
                LifelineState(used) != 2)
                Problem(label->Name + " does not have the used look after its use");
            // The textbook must show exactly one box, not an error, holding the hint that belonged
            // to the question before the click.
            if (used == 0 && (m_dialogs.Shown.size() != 1 || m_dialogs.Shown[0].error ||
                              m_dialogs.Shown[0].text != before.hint))
                Problem("the textbook did not show the hint «" + before.hint + "»");
        }

        if (before.phase == Phase::Playing && after == Phase::Ended) {
            QString expected;
            // Works out the ending from what is on screen. A wrong-answer box comes first, then a
            // win, then a stage file error after a right answer, and anything else counts as a
            // stop.
            game::Ending ending = game::Ending::Stopped;
            if (BoxShown(QStringLiteral("Наверное в школе этому не учат!!!"))) {
                ending = game::Ending::Wrong;
                ++stats.wrong;
                // A wrong answer on the first question earns nothing. Later it earns the safe
                // grade: at left 8 the safe grade is 5, which gives mark "2".
                expected = Earned(before.left == 15 ? 0 : before.safe);
                if (left != before.left)
                    Problem("a wrong answer changed QuestionsLeft");
            } else if (left == 0) {
                ending = game::Ending::Won;
                ++stats.wins;
                expected =
                    QStringLiteral("Вы получаете. - 5+ Можете попробовать попросить у Жублянова ДВЕ пятёрки");
                if (f->Game.GameActive() != 0 || f->Game.CurrentQuestion() != 1)
                    Problem("the win left GameActive or CurrentQuestion set");
            } else if (ErrorShown() && left == before.left - 1) {
                ending = game::Ending::Unfinished;
                ++stats.stageFailures; // the next stage's file could not be played
                expected = Earned(15 - left);
            } else {
                ++stats.stops;
                // A stop earns the right answers so far. For example, left 12 gives 3 right and
                // mark "1+".
                expected = Earned(15 - left);
                if (left != before.left)
                    Problem("a stop changed QuestionsLeft");
            }
            if (f->Memo1->Text.Get() != expected)
                Problem("the game ended with «" + f->Memo1->Text.Get() + "», not «" + expected + "»");
            // The grade reported is the one on screen.
            const QString shownGrade = ending == game::Ending::Won ? Mark(15)
                                       : expected.startsWith(QStringLiteral("Вы заработали оценку - "))
                                           ? expected.section(QStringLiteral(" - "), 1)
                                           : QString();
            if (m_endsThisEvent.size() != 1 || m_endsThisEvent[0].Ending != ending ||
                m_endsThisEvent[0].RightAnswers != 15 - left || m_endsThisEvent[0].Grade != shownGrade)
                Problem("the game reported its end otherwise than the window shows it");
            if (f->Memo1->Color.Get() != clRed || f->Memo1->Font.Color.Get() != clWhite ||
                f->Memo1->Font.Size != 24)
                Problem("the result is not white on red at 24 points");
        }
        // A drop of one in QuestionsLeft means a right answer. Left 10 marks entering stage 2 and
        // left 4 marks entering stage 3. A game that ends with that answer shows no right-answer
        // box.
        if (before.phase == Phase::Playing && left == before.left - 1) {
            ++stats.rightAnswers;
            stats.reachedStage2 += left == 10;
            stats.reachedStage3 += left == 4;
            if (left > 0 && after == Phase::Playing &&
                !BoxShown(QStringLiteral("Ваш oтвет правильный!!!  Вы заработали осенку -> ") +
                          Mark(15 - left)))
                Problem("a right answer without its message box");
        }
    }

    // ---- the rules ----------------------------------------------------------------------------

    Phase Classify() const {
        // Each flag requires all of its controls to agree. Mixed states leave both flags false, so
        // no row matches and the result is None.
        bool answersOff = true, answersOn = true, labelsOff = true, labelsOn = true;
        for (int n = 1; n <= 4; ++n) {
            answersOff = answersOff && !Button(n)->Enabled && Button(n)->Caption.Get().isEmpty();
            answersOn = answersOn && Button(n)->Enabled;
        }
        for (TLabel* label : {f->Label1, f->Label2, f->Label3, f->Label4}) {
            labelsOff = labelsOff && !label->Enabled;
            labelsOn = labelsOn && label->Enabled;
        }
        const bool prompt = f->label5->Visible && f->Button1->Visible && f->Button2->Visible;
        const bool noPrompt = !f->label5->Visible && !f->Button1->Visible && !f->Button2->Visible;
        const bool combo = f->ComboBox1->Enabled, start = f->Label7->Enabled;
        if (answersOff && labelsOff && combo && start && noPrompt)
            return Phase::Before;
        if (answersOn && labelsOn && !combo && !start && noPrompt)
            return Phase::Playing;
        if (answersOff && labelsOff && combo && !start && prompt)
            return Phase::Ended;
        return Phase::None;
    }

    // Called after each event of a live run. It returns at the first broken rule, so Problem()
    // gets one message.
    void Check() {
        if (!f)
            return;
        const Phase phase = Classify();
        if (phase == Phase::None)
            return Problem("the window is in no state of the table: " + WindowLine());
        // Before is only the state before the first game of a run. Once it has been left, the
        // window must never come back to it.
        if (phase == Phase::Before && m_leftBefore)
            return Problem("back in Before the first game");
        m_leftBefore = m_leftBefore || phase != Phase::Before;

        const int left = f->Game.QuestionsLeft(), q = f->Game.CurrentQuestion();
        if (left < 0 || left > 15)
            return Problem(QStringLiteral("QuestionsLeft %1").arg(left));
        for (int state : {f->Game.FiftyFiftyState(), f->Game.TextbookState(), f->Game.NotesState()})
            if (state < 0 || state > 2)
                return Problem(QStringLiteral("a lifeline in state %1").arg(state));
        if (f->Form2->NotesTicks < 0 || f->Form2->NotesTicks > 61)
            return Problem(QStringLiteral("NotesTicks %1").arg(f->Form2->NotesTicks));

        // The secondary windows and the main window's input.
        const bool notes = f->Form2->Visible, about = f->Form4->Visible;
        // The main window must be disabled exactly while the notes or About are shown.
        if (f->Enabled != !(notes || about))
            return Problem(QStringLiteral("main window enabled %1 with notes %2 and About %3")
                               .arg(bool(f->Enabled))
                               .arg(notes)
                               .arg(about));
        if (f->Form2->Timer1->Enabled && !notes)
            return Problem("the notes timer runs with the window hidden");
        if (!notes && f->Form2->Gauge1->Progress != 0)
            return Problem("the gauge is not empty with the notes window hidden");
        // While the notes run, the gauge follows the ticks but stops at 60, so tick 61 still shows
        // 60.
        if (notes && f->Form2->Timer1->Enabled &&
            f->Form2->Gauge1->Progress != std::min(f->Form2->NotesTicks, 60))
            return Problem(QStringLiteral("gauge %1 after %2 ticks")
                               .arg(f->Form2->Gauge1->Progress)
                               .arg(f->Form2->NotesTicks));

        // The lifeline labels: the used look only once used.
        const struct {
            TLabel* label;
            int state;
            QStringList unused;
        } lifelines[] = {{f->Label1, f->Game.TextbookState(), {"Учебник"}},
                         {f->Label2, f->Game.FiftyFiftyState(), {" 50:50", "50:50"}},
                         {f->Label3, f->Game.NotesState(), {"Конспект"}}};
        for (const auto& lifeline : lifelines) {
            const QString caption = lifeline.label->Caption;
            // A label reading "  X" must be in state 2. Any other caption must be one of the
            // unused captions.
            if (caption == QLatin1String("  X") ? lifeline.state != 2 : !lifeline.unused.contains(caption))
                return Problem(QStringLiteral("%1 reads «%2» in state %3")
                                   .arg(lifeline.label->Name, caption)
                                   .arg(lifeline.state));
            if (lifeline.state == 1 && caption == QLatin1String("  X"))
                return Problem(lifeline.label->Name + " looks used while available");
        }

        const int top = f->ListBox5->Top;
        const QStringList marker = f->ListBox5->Items.List();
        // Before the first game all game state must be zero and the marker must be empty at its
        // home position 322.
        if (phase == Phase::Before) {
            if (f->Game.FiftyFiftyState() || f->Game.TextbookState() || f->Game.NotesState() ||
                f->Game.GameActive() || left != 0)
                return Problem("game state set before the first game: " + StateLine());
            if (top != 322 || !marker.isEmpty())
                return Problem(QStringLiteral("marker at %1 holding %2 before the first game")
                                   .arg(top)
                                   .arg(marker.join('|')));
            return;
        }

        if (phase == Phase::Playing) {
            // A question is on screen: it and its answers come from within the loaded bank.
            const int stage = StageOf(left);
            // Question number within the stage. For example, left 15 gives question 1 of stage 1,
            // and left 10 gives question 1 of stage 2. At left 4, stage 3 gives 5 - 4 = 1. The
            // result must not exceed that stage's size.
            const int expected = stage == 1 ? 16 - left : stage == 2 ? 11 - left : 5 - left;
            const int safe = stage == 1 ? 1 : stage == 2 ? 5 : 11;
            if (left < 1 || f->Game.GameActive() != 1 || f->Game.SafeGrade() != safe || q != expected ||
                q > kStageSize[stage])
                return Problem("game state while playing: " + StateLine());
            const QString network = NetworkStageFile(stage, TeacherHost(), f->Game.GradeFolder());
            // The question file must be the local stage file, or the network one, which is allowed
            // only when the grade folder names a grade.
            if (f->Game.QuestionFile() != LocalStageFile(stage) &&
                (f->Game.QuestionFile() != network || !NamesGradeFolder(f->Game.GradeFolder())))
                return Problem("stage " + QString::number(stage) + " played from «" + f->Game.QuestionFile() +
                               "»");
            if (q < 1 || q > f->Game.Bank().Size())
                return Problem(QStringLiteral("question %1 on screen from a bank of %2")
                                   .arg(q)
                                   .arg(f->Game.Bank().Size()));
            if (f->Game.Bank().CorrectAnswers[std::size_t(q)] < 1 ||
                f->Game.Bank().CorrectAnswers[std::size_t(q)] > 4)
                return Problem(QStringLiteral("right answer in slot %1")
                                   .arg(f->Game.Bank().CorrectAnswers[std::size_t(q)]));
            if (f->Memo1->Lines.List() != QStringList{FromCp1251(f->Game.Bank().Questions[std::size_t(q)])})
                return Problem("the question panel shows «" + f->Memo1->Text + "»");
            // The game's last shown question must be the one on screen. Its number counts across
            // stages: left 10 gives number 6.
            if (!m_lastShown || m_lastShown->Number != 16 - left ||
                m_lastShown->Question != f->Memo1->Lines[0])
                return Problem("the question on screen is not the one the game reported shown");
            int hidden = 0;
            for (int n = 1; n <= 4; ++n) {
                if (Button(n)->Caption.Get() !=
                    FromCp1251(f->Game.Bank().Answers[std::size_t(q)][std::size_t(n)]))
                    return Problem(
                        QStringLiteral("answer button %1 reads «%2»").arg(n).arg(Button(n)->Caption.Get()));
                if (!Button(n)->Visible) {
                    ++hidden;
                    if (n == RightButton())
                        return Problem("the right answer's button is hidden");
                }
            }
            // Hidden answers are allowed only as a pair, and only after the fifty-fifty has been
            // used.
            if (hidden != 0 && (hidden != 2 || f->Game.FiftyFiftyState() != 2))
                return Problem(QStringLiteral("%1 answer buttons hidden, fifty-fifty in state %2")
                                   .arg(hidden)
                                   .arg(f->Game.FiftyFiftyState()));
            // The marker rises 17 pixels per right answer. At left 12 it sits at 322 - 51 = 271
            // and holds row 12 of ListBox1.
            if (top != 322 - 17 * (15 - left) || marker != QStringList{f->ListBox1->Items[left]})
                return Problem(QStringLiteral("marker at %1 holding «%2» at question %3")
                                   .arg(top)
                                   .arg(marker.join('|'))
                                   .arg(16 - left));
            if (f->Memo1->Color.Get() != clBlack || f->Memo1->Font.Color.Get() != clLime ||
                f->Memo1->Font.Size != 12)
                return Problem("the question panel does not have the question look");
            return;
        }

        // Ended. The marker stays where the last question shown put it: at the row of the right
        // answers counted, or one below when the game ended on the answer that moved past a stage
        // (a win, or a next stage that could not be read); a failed restart leaves it empty.
        if (f->Memo1->Text.Get().isEmpty())
            return Problem("the game ended with nothing in the question panel");
        // After the game ends the marker sits on one of two rows. A stop at left 7 puts it at 186,
        // holding Items[7]. Ending on a stage-crossing answer puts it one row lower, at 203,
        // holding Items[8]. An empty marker must be at 322.
        if (marker.isEmpty()) {
            if (top != 322)
                return Problem(QStringLiteral("an empty marker at %1").arg(top));
        } else if ((top != 322 - 17 * (15 - left) && top != 322 - 17 * (14 - left)) ||
                   (322 - top) % 17 != 0 ||
                   marker != QStringList{f->ListBox1->Items[15 - (322 - top) / 17]}) {
            return Problem(QStringLiteral("marker at %1 holding «%2» after the game ended with %3 left")
                               .arg(top)
                               .arg(marker.join('|'))
                               .arg(left));
        }
    }

    // ---- reports ------------------------------------------------------------------------------

    void Problem(const QString& problem) {
        // Only the first problem is kept, because later ones are usually consequences of it.
        if (m_problem.isEmpty())
            m_problem = problem;
    }

    QString StateLine() const {
        return QStringLiteral("QuestionsLeft %1, CurrentQuestion %2, SafeGrade %3, GameActive %4, "
                              "lifelines %5/%6/%7, NotesTicks %8, bank of %9")
            .arg(f->Game.QuestionsLeft())
            .arg(f->Game.CurrentQuestion())
            .arg(f->Game.SafeGrade())
            .arg(int(f->Game.GameActive()))
            .arg(f->Game.FiftyFiftyState())
            .arg(f->Game.TextbookState())
            .arg(f->Game.NotesState())
            .arg(f->Form2->NotesTicks)
            .arg(f->Game.Bank().Size());
    }

    // Encodes each answer button as E or d for enabled, h when hidden, and _ or T for an empty or
    // filled caption. Labels follow as E or d. The last three digits show the prompt's visibility.
    QString WindowLine() const {
        QString answers;
        for (int n = 1; n <= 4; ++n)
            answers += QString(Button(n)->Enabled ? "E" : "d") + (Button(n)->Visible ? "" : "h") +
                       (Button(n)->Caption.Get().isEmpty() ? "_" : "T") + " ";
        QString labels;
        for (TLabel* label : {f->Label1, f->Label2, f->Label3, f->Label4})
            labels += label->Enabled ? "E" : "d";
        return QStringLiteral("answers %1labels %2 grade box %3 start %4 prompt %5%6%7")
            .arg(answers, labels, f->ComboBox1->Enabled ? "E" : "d", f->Label7->Enabled ? "E" : "d",
                 f->label5->Visible ? "1" : "0", f->Button1->Visible ? "1" : "0",
                 f->Button2->Visible ? "1" : "0");
    }

    // Everything a click could change.
    QString Snapshot() const {
        // Joins everything a refused click could alter with " ; ", so any difference shows up as a
        // changed string.
        QStringList parts{StateLine(),
                          WindowLine(),
                          f->Memo1->Text,
                          f->ListBox5->Items.List().join('|'),
                          QString::number(f->ListBox5->Top),
                          f->Game.QuestionFile(),
                          f->Game.PictureFolder(),
                          f->Game.GradeFolder(),
                          f->ComboBox1->Text};
        for (int n = 1; n <= 4; ++n)
            parts << Button(n)->Caption.Get();
        for (TLabel* label : {f->Label1, f->Label2, f->Label3})
            parts << QStringLiteral("%1@%2,%3").arg(label->Caption.Get()).arg(label->Left).arg(label->Top);
        parts << QStringLiteral("windows %1%2%3%4")
                     .arg(bool(f->Enabled))
                     .arg(bool(f->Form2->Visible))
                     .arg(bool(f->Form3->Visible))
                     .arg(bool(f->Form4->Visible));
        return parts.join(" ; ");
    }

    // The replay count is event + 1, so the replay stops right after the failing event. When no
    // main form is left, the state parts are empty.
    QString Report(long long event) const {
        QStringList boxes;
        for (const RecordingDialogs::Box& box : m_dialogs.Shown)
            boxes << QString(box.error ? "error: " : "box: ") + box.text;
        QStringList trail(m_trail.begin(), m_trail.end());
        return QStringLiteral("monkey seed %1 failed at event %2 (program run %3): %4\n"
                              "replay: BRAVIKON_MONKEY_SEED=%1 BRAVIKON_MONKEY_EVENTS=%5 TestMonkey\n"
                              "state %6: %7\n%8\nboxes of the last event:\n%9\n")
                   .arg(m_seed)
                   .arg(event)
                   .arg(stats.runs)
                   .arg(m_problem)
                   .arg(event + 1)
                   .arg(QString::fromUtf8(PhaseName(f ? Classify() : Phase::None)))
                   .arg(f ? StateLine() + "\n" + WindowLine() : QString())
                   .arg(f ? "panel: " + f->Memo1->Text + "\nfile: " + f->Game.QuestionFile() : QString())
                   .arg(boxes.join('\n')) +
               "last events:\n" + trail.join('\n') + "\nfiles:\n" + m_world.Describe();
    }

    // Seed and event count are kept only for the report.
    std::uint64_t m_seed;
    long long m_events;
    MonkeyRng m_rng;
    QTemporaryDir m_dir;
    RecordingDialogs m_dialogs;
    MonkeyRandom m_gameRandom;
    // Declared after m_dir, whose path it is built from.
    MonkeyWorld m_world;
    std::unique_ptr<Forms> m_forms;
    // Set from m_forms->Form1 in StartRun and cleared in EndRun.
    TForm1* f = nullptr;
    Phase m_phase = Phase::Before;
    bool m_leftBefore = false;
    bool m_careful = false;
    // Kept for the whole run. It is reset at StartRun and set at the first game.
    std::optional<QString> m_gradeFolder; // taken at the first start of a program run
    const bool m_verbose = qEnvironmentVariableIsSet("BRAVIKON_MONKEY_VERBOSE");
    std::deque<QString> m_trail;
    QString m_problem;
    int m_openGames = 0;
    std::optional<game::ShownQuestion> m_lastShown;
    std::vector<game::GameEnd> m_endsThisEvent;

    // Answers «Фамилия и имя» and remembers what it gave.
    struct Names : PupilNamePrompt {
        // Registers itself while the monkey exists and unregisters in its destructor, so the
        // prompt is never left pointing at a destroyed object.
        Names() { SetPupilNames(this); }
        ~Names() override { SetPupilNames(nullptr); }
        // Returns the drawn name and also stores it in given, which the Started handler reads as
        // the run's pupil.
        QString Ask(QWidget*, const QString&) override { return given = answer(); }
        std::function<QString()> answer;
        QString given;
    } m_names;
    std::optional<QString> m_pupil; // the name the run's games go with
    QString m_class;
    // Set by Recorded and consumed by Ended. It must be empty again between games.
    std::optional<journal::GameRecord> m_record; // the game's record, until its end is heard
    std::vector<game::ShownQuestion> m_shownThisGame;
    int m_gamesThisRun = 0, m_records = 0;
};

// Falls back when the variable is unset or is not a whole unsigned number.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    bool ok = false;
    const std::uint64_t value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

QtMessageHandler g_qtMessages = nullptr;

// The offscreen platform says so at every raise() of a shown window; thousands of times here.
void QuietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Drops only this one message. Everything else goes to the handler that was installed before.
    if (message.contains(QLatin1String("does not support raise()")))
        return;
    g_qtMessages(type, context, message);
}

} // namespace

class TestMonkey : public QObject {
    Q_OBJECT

private slots:
    // Saves the earlier handler so that QuietRaise can forward to it and cleanupTestCase can
    // restore it.
    void initTestCase() { g_qtMessages = qInstallMessageHandler(QuietRaise); }
    void cleanupTestCase() { qInstallMessageHandler(g_qtMessages); }

    void playsThroughBrokenFolders() {
        const std::uint64_t seed = EnvNumber("BRAVIKON_MONKEY_SEED", 1);
        // The defaults, seed 1 and 3000 events, keep an ordinary test run short. Larger runs come
        // through the environment.
        const long long events = static_cast<long long>(EnvNumber("BRAVIKON_MONKEY_EVENTS", 3000));
        qInfo().noquote() << QStringLiteral("monkey seed %1, %2 events").arg(seed).arg(events);
        Monkey monkey(seed, events);
        const QString failure = monkey.Run();
        qInfo().noquote() << monkey.stats.Summary();
        if (!failure.isEmpty()) {
            // In full: QtTest cuts long messages short.
            qWarning().noquote() << failure;
            QFAIL("the monkey broke a rule; its report is above");
        }
        // A run that never started a game would pass all the checks without testing anything, so
        // at least one game is required.
        QVERIFY(monkey.stats.games > 0);
    }
};

QTEST_MAIN(TestMonkey)
#include "TestMonkey.moc"
