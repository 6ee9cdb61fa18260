// SPDX-License-Identifier: GPL-3.0-or-later
// What the ending handlers of the real main window spend on the results journal: played offscreen
// with message boxes answered at once, each game 15 questions with the three lifelines, ended in
// turn by «СТОП», a wrong answer and the win. The journal's share is the recorder's handling of
// the game's end (the record's last fields, the hand-off to the journal's threads), timed from
// inside the handler; the whole handler is timed around it, and the journal's own threads then
// write each record and deliver it to a folder.
//
// Then «ДА» right after a game whose delivery hangs, against «ДА» with the journal off, in the
// network variant, the teacher's computer hanging on every call for the share module's own timeout.
//
//   bravikon_bench_ending [--rounds N] [--hung-rounds N]

#include "BenchCommon.h"
#include "journal/Journal.h"
#include "recording/GameRecorder.h"
#include "share/ShareClient.h"
#include "share/TeacherShare.h"
#include "support/Seams.h"
#include "windows/Forms.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <ctime>
#include <iostream>
#include <thread>

using namespace bravikon;
using namespace bravikon::bench;

namespace {

constexpr double GoalMs = 2.0;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

void Print(const char* what, const std::vector<double>& ms) {
    std::printf("  %-52s median %7.4f ms   99%% %7.4f ms   max %7.4f ms\n", what, Median(ms),
                Percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

TSpeedButton* Button(TForm1& form, int n) {
    return dynamic_cast<TSpeedButton*>(form.FindComponent("speedButton" + QString::number(n)));
}

// The right button, or a wrong one still on screen.
int Choose(TForm1& form, bool right) {
    const int correct = form.Game.Bank().CorrectAnswers[std::size_t(form.Game.CurrentQuestion())];
    if (right)
        return correct;
    for (int n = 1; n <= 4; ++n)
        if (n != correct && Button(form, n)->Visible)
            return n;
    return 0;
}

// Brackets one handling of a signal: a stopwatch started by a slot connected before it and read by
// one connected after it.
struct Bracket {
    Clock::time_point wall;
    double cpu = 0;
    std::vector<double> wallMs, cpuMs;
    void Open() {
        cpu = ThreadCpuMs();
        wall = Clock::now();
    }
    void Close() {
        wallMs.push_back(SecondsSince(wall) * 1e3);
        cpuMs.push_back(ThreadCpuMs() - cpu);
    }
};

// A teacher's computer that hangs: each call waits as long as the share module waits for an answer,
// then the client says the server is gone.
class HungClient : public ShareClient {
public:
    bool FileExists(const QString&, const QString&) override {
        Hang();
        return false;
    }
    std::unique_ptr<FileReader> OpenRead(const QString& path, const QString&) override {
        Hang();
        throw InOutError(FileOperation::Open, path, QStringLiteral("нет ответа"));
    }
    std::unique_ptr<FileWriter> CreateNew(const QString& path, const QString&) override {
        Hang();
        throw InOutError(FileOperation::Create, path, QStringLiteral("нет ответа"));
    }
    bool ServerLost() const override { return m_lost; }

private:
    void Hang() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        m_lost = true;
    }
    bool m_lost = false;
};

// «ДА» right after «СТОП», in the network variant against a hung teacher's computer, with the
// journal delivering to it or off. Milliseconds of the click on «ДА».
double RestartAfterHungDelivery(bool journalOn, const QString& folder) {
    TeacherShare::Hooks hooks;
    hooks.openClient = [](QString*) { return std::make_unique<HungClient>(); };
    hooks.resolve = [](const QString&) { return QStringLiteral("10.0.0.1"); };
    // Forgotten while the game is played, so that the game's end finds it hanging anew.
    hooks.forgetAfterMs = 500;
    TeacherShare share(hooks);
    SetNetworkFiles(&share);
    journal::Journal::Setup setup;
    setup.folder = folder;
    setup.network = [&share] { return &share; };
    setup.destination = [](bool) {
        return journal::Destination{journal::Destination::Folder, QStringLiteral("\\\\teacher\\журнал")};
    };
    journal::Journal journal(setup);
    journal::SetGameJournal(journalOn ? &journal : nullptr);
    double ms = 0;
    {
        Forms forms;
        forms.Form3->RadioButton1->Checked = true;
        forms.Form1->Label7->Click();
        QThread::msleep(700);
        forms.Form1->Label4->Click(); // «СТОП»: the record goes to the journal
        QThread::msleep(50);
        const Clock::time_point start = Clock::now();
        forms.Form1->Button1->Click(); // «ДА»
        ms = SecondsSince(start) * 1e3;
    }
    journal::SetGameJournal(nullptr);
    // The journal's threads use the share: they are done before it goes.
    journal.WaitUntilIdle(10000);
    journal.Stop();
    share.WaitUntilIdle(5000);
    SetNetworkFiles(nullptr);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 150;
    int hungRounds = 5;
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--rounds") == 0)
                rounds = std::max(3, std::stoi(OptionValue(argc, argv, i)));
            else if (std::strcmp(argv[i], "--hung-rounds") == 0)
                hungRounds = std::max(1, std::stoi(OptionValue(argc, argv, i)));
            else if (std::strcmp(argv[i], "--help") != 0)
                throw std::runtime_error(std::string("unknown option ") + argv[i]);
            else
                throw std::runtime_error("");
        }
    } catch (const std::exception& error) {
        std::cerr
            << error.what()
            << "\nusage: bravikon_bench_ending [--rounds N] [--hung-rounds N]   (games, default 150 and 5)\n";
        return 2;
    }
    QApplication app(argc, argv);

    QTemporaryDir dir;
    for (int stage = 1; stage <= 3; ++stage)
        WriteQuestionFile(QDir(dir.path()).filePath(QStringLiteral("Вопросы%1.txt").arg(stage)), 40, 0,
                          false);
    const QString teacher = dir.filePath("teacher");
    QDir().mkpath(teacher);
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());

    journal::Journal::Setup setup;
    setup.folder = dir.filePath("journal");
    setup.destination = [teacher](bool) {
        return journal::Destination{journal::Destination::Folder, teacher};
    };
    journal::Journal journal(setup);
    journal::SetGameJournal(&journal);
    test::RecordingDialogs dialogs;

    Bracket started, ended, handler; // handler: the click on «СТОП», a wrong answer, the 15th right one
    std::vector<double> elsewhere, idleShare, busyShare, idleCpu, busyCpu, idleHandler, busyHandler;
    int games = 0;
    {
        Forms forms;
        TForm1& form = *forms.Form1;
        // The window's own recorder goes; the same recorder, attached between two stopwatches,
        // takes its place: first the stopwatches' openings, then the recorder, then their closings.
        QObject::disconnect(&form.Game, nullptr, &form.Recorder, nullptr);
        QObject::connect(&form.Game, &game::Game::Started, [&] { started.Open(); });
        QObject::connect(&form.Game, &game::Game::Ended, [&] { ended.Open(); });
        recording::GameRecorder recorder(form.Game);
        QObject::connect(&form.Game, &game::Game::Started, [&] { started.Close(); });
        QObject::connect(&form.Game, &game::Game::Ended, [&] { ended.Close(); });

        for (int round = 0; round < 2 * rounds; ++round) {
            const bool busy = round >= rounds; // games back to back: the journal still works on the last
            if (round == 0)
                form.Label7->Click();
            else
                form.Button1->Click();
            if (form.Game.CurrentPhase() != game::Phase::Playing) {
                std::fprintf(stderr, "the game did not start\n");
                return 1;
            }
            // 14 right answers, the lifelines at questions 2, 7 and 12.
            for (int k = 1; k <= 14; ++k) {
                if (k == 2)
                    form.Label2->Click();
                if (k == 7)
                    form.Label1->Click();
                if (k == 12) {
                    form.Label3->Click();
                    forms.Form2->Close();
                }
                Button(form, Choose(form, true))->Click();
            }
            if (!busy)
                journal.WaitUntilIdle(30000);
            const int ending = round % 3;
            TControl* control =
                ending == 0 ? static_cast<TControl*>(form.Label4) : Button(form, Choose(form, ending == 2));
            handler.Open();
            control->Click();
            handler.Close();
            ++games;
            if (!busy) {
                const Clock::time_point start = Clock::now();
                journal.WaitUntilIdle(30000);
                elsewhere.push_back(SecondsSince(start) * 1e3);
            }
            (busy ? busyHandler : idleHandler).push_back(handler.wallMs.back());
            (busy ? busyShare : idleShare).push_back(ended.wallMs.back());
            (busy ? busyCpu : idleCpu).push_back(ended.cpuMs.back());
        }
        journal.WaitUntilIdle(60000);
    }
    QDir::setCurrent(oldCurrent);
    journal::SetGameJournal(nullptr);

    std::printf(
        "Ending benchmark: %d games of 15 questions on the real main window, offscreen; records written "
        "locally and copied to a folder\n",
        games);
    Print("journal idle (a game ends): ending handler, whole", idleHandler);
    Print("  of which the journal's share", idleShare);
    Print("    of which the thread ran", idleCpu);
    Print("journal busy (games back to back): handler, whole", busyHandler);
    Print("  of which the journal's share", busyShare);
    Print("    of which the thread ran", busyCpu);
    Print("game start: the record begun, pending records asked for", started.wallMs);
    Print("then elsewhere: written, synced, delivered", elsewhere);
    std::vector<double> share = idleShare, cpu = idleCpu;
    share.insert(share.end(), busyShare.begin(), busyShare.end());
    cpu.insert(cpu.end(), busyCpu.begin(), busyCpu.end());
    const double share99 = Percentile(share, 0.99);
    const double cpuMax = *std::max_element(cpu.begin(), cpu.end());
    std::printf("Goal: the ending handler spends at most %.1f ms of the pupil's thread on the journal: %s "
                "(99%% %.4f ms "
                "of wall time, at most %.4f ms of its own)\n",
                GoalMs, share99 <= GoalMs && cpuMax <= GoalMs ? "met" : "MISSED", share99, cpuMax);

    // «ДА» after a delivery that hangs, interleaved with «ДА» with the journal off.
    std::vector<double> restartOff, restartHung;
    for (int round = 0; round < hungRounds; ++round) {
        QDir::setCurrent(dir.path());
        restartOff.push_back(RestartAfterHungDelivery(false, dir.filePath("hung-journal")));
        restartHung.push_back(RestartAfterHungDelivery(true, dir.filePath("hung-journal")));
        QDir::setCurrent(oldCurrent);
    }
    std::printf("«ДА» in the network variant, the teacher's computer hanging (%d rounds):\n", hungRounds);
    Print("journal off", restartOff);
    Print("right after a game whose delivery hangs", restartHung);
    const double slower = Median(restartHung) / std::max(1.0, Median(restartOff));
    std::printf("Goal: «ДА» after a hung delivery as fast as with the journal off (at most 1.1 times): %s "
                "(%.2f times)\n",
                slower <= 1.1 ? "met" : "MISSED", slower);

    int delivered = 0;
    for (QDirIterator it(teacher, {"*.json"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++delivered;
    if (delivered != games) {
        std::fprintf(stderr, "only %d of %d records arrived\n", delivered, games);
        return 1;
    }
    return 0;
}
