// SPDX-License-Identifier: GPL-3.0-or-later
// A stage change: the 5th right answer of a game, whose CheckAnswer locates, loads and shuffles
// the stage-2 file and shows its first question, against loading and shuffling that file alone,
// interleaved in one run. Played on the real main window, offscreen, message boxes answered at once.

#include "BenchCommon.h"
#include "questions/Location.h"
#include "support/Seams.h"
#include "windows/Forms.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <iostream>

// Under valgrind --tool=callgrind --collect-atstart=no, only the timed stage changes are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// CALLGRIND_TOGGLE_COLLECT flips counting on or off, so the two calls around the click bracket it.
// Without valgrind's header the macro does nothing.
#define BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_TOGGLE_COLLECT() ((void)0)
#endif

using namespace bravikon;
using namespace bravikon::bench;

namespace {

struct Options {
    int records = 300;
    int reps = 300;
};

void Usage() {
    std::cout << "usage: bravikon_bench_stage [--records N] [--reps N]\n"
                 "  --records N  records in each stage file (default 300)\n"
                 "  --reps N     stage changes timed, each beside one load of the file alone (default 300)\n";
}

// Finds the button named "speedButtonN". dynamic_cast gives null if that component is not a
// TSpeedButton.
TSpeedButton* Button(TForm1& form, int n) {
    return dynamic_cast<TSpeedButton*>(form.FindComponent("speedButton" + QString::number(n)));
}

// The wrong choice is correct % 4 + 1, which maps 1→2, 2→3, 3→4 and 4→1. For a correct answer in
// 1..4 this is always a different button.
TSpeedButton* AnswerButton(TForm1& form, bool right) {
    const int correct = form.Game.Bank().CorrectAnswers[form.Game.CurrentQuestion()];
    return Button(form, right ? correct : correct % 4 + 1);
}

void Answer(TForm1& form, bool right) {
    AnswerButton(form, right)->Click();
}

void Expect(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("unexpected game state: ") + what);
}

// The three stage files are written under their local names. The working directory must then
// change to the temporary folder before QFileInfo and LoadQuestions use the relative stage-2 name.
int Run(const Options& options) {
    QTemporaryDir dir;
    Expect(dir.isValid(), "no temporary folder");
    for (int stage = 1; stage <= 3; ++stage)
        WriteQuestionFile(QDir(dir.path()).filePath(LocalStageFile(stage)), options.records, 0, false);
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString stage2 = LocalStageFile(2);
    const qint64 stage2Bytes = QFileInfo(stage2).size();

    test::RecordingDialogs dialogs;
    std::vector<double> stageChange, repaint, toFrame, loadAlone;
    {
        // The scope ends the forms before the old working directory is restored.
        Forms forms;
        TForm1& form = *forms.Form1;
        form.Show();
        QApplication::processEvents();

        form.Label7->Click();
        // The click on Label7 must start a game of 15 questions.
        Expect(form.Game.QuestionsLeft() == 15, "the game did not start");
        // Round 0 only warms up, so reps + 1 rounds give reps timings.
        for (int rep = 0; rep < options.reps + 1; ++rep) {
            for (int k = 1; k <= 4; ++k)
                Answer(form, true);
            Expect(form.Game.QuestionsLeft() == 11, "four right answers did not count");
            QApplication::processEvents();

            // The first round only warms up; after that the two alternate which goes first.
            auto timeStageChange = [&] {
                // The button is looked up before the clock starts, so only the click is timed.
                TSpeedButton* right = AnswerButton(form, true);
                const Clock::time_point start = Clock::now();
                BENCH_TOGGLE_COLLECT();
                right->Click();
                BENCH_TOGGLE_COLLECT();
                const double changed = SecondsSince(start);
                const Clock::time_point painting = Clock::now();
                // Events posted by the click are processed and timed on their own, as the repaint.
                QApplication::processEvents();
                const double painted = SecondsSince(painting);
                // After the 5th right answer the state must be: 10 questions left, safe grade 5,
                // question 1 current, and the bank holding the stage-2 file's records.
                Expect(form.Game.QuestionsLeft() == 10 && form.Game.SafeGrade() == 5 &&
                           form.Game.CurrentQuestion() == 1 && form.Game.Bank().Size() == options.records,
                       "the 5th right answer did not begin stage 2");
                if (rep > 0) {
                    stageChange.push_back(changed);
                    repaint.push_back(painted);
                    toFrame.push_back(changed + painted);
                }
            };
            // Each call uses a fresh bank, which is freed after the time is taken.
            auto timeLoad = [&] {
                QuestionBank bank;
                std::vector<int> permutation;
                const Clock::time_point start = Clock::now();
                LoadQuestions(bank, permutation, stage2);
                const double loaded = SecondsSince(start);
                Expect(bank.Size() == options.records, "the stage-2 file did not load");
                if (rep > 0)
                    loadAlone.push_back(loaded);
            };
            // Odd rounds load first and even rounds change stage first, so cache and allocator
            // state favour neither.
            if (rep % 2) {
                timeLoad();
                timeStageChange();
            } else {
                timeStageChange();
                timeLoad();
            }

            // A wrong answer ends the game, "ДА" starts the next one.
            Answer(form, false);
            form.Button1->Click();
            Expect(form.Game.QuestionsLeft() == 15, "the restart did not start a game");
            // Any error box shown in the round fails the run with its text. The list is cleared
            // for the next round.
            for (const test::RecordingDialogs::Box& box : dialogs.Shown)
                Expect(!box.error, qPrintable(box.text));
            dialogs.Shown.clear();
        }
    }
    QDir::setCurrent(oldCurrent);

    const double change = Median(stageChange);
    const double load = Median(loadAlone);
    std::printf(
        "Stage change benchmark: %d-record stage files (%lld bytes each), %zu interleaved rounds, medians\n",
        options.records, (long long)stage2Bytes, stageChange.size());
    std::printf("%-52s %10.3f ms\n", "CheckAnswer, 5th right answer (stage 2 begins)", change * 1e3);
    std::printf("%-52s %10.3f ms\n", "LoadQuestions + shuffle of the stage-2 file alone", load * 1e3);
    std::printf("%-52s %10.3f ms\n", "the events after it, up to the repaint (not in goal)",
                Median(repaint) * 1e3);
    std::printf("%-52s %10.3f ms\n", "click to painted frame, both together (not in goal)",
                Median(toFrame) * 1e3);
    // For example, a 3 ms change against a 2.4 ms load gives 1.25, which meets the goal.
    const double ratio = change / load;
    std::printf("goal: stage change at most 1.5x the load alone: %.2fx -> %s\n", ratio,
                ratio <= 1.5 ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Options options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--records")
                options.records = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--reps")
                options.reps = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--help" || arg == "-h") {
                Usage();
                return 0;
            } else
                throw std::runtime_error("unknown argument " + arg);
        }
        // This rule is checked before the QApplication exists, so bad options fail without
        // starting the GUI.
        Expect(options.records >= 6 && options.reps >= 1, "--records must be at least 6, --reps at least 1");
        QApplication app(argc, argv);
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "bravikon_bench_stage: " << error.what() << "\n";
        return 1;
    }
}
