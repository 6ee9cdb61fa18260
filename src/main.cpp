// SPDX-License-Identifier: GPL-3.0-or-later
// The program block: answers help and the teachers' commands, or creates the four windows in order
// and runs the event loop.

#include "cli/Commands.h"
#include "journal/Journal.h"
#include "share/TeacherShare.h"
#include "toolkit/DisplayCheck.h"
#include "toolkit/ScreenScale.h"
#include "toolkit/StartupProbe.h"
#include "windows/Forms.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace bravikon;

namespace {

// A call to the teacher's computer that was given up on may still run inside the share
// library, or the journal may be sending a record: the process then ends at once, without the
// library's exit handlers (it has nothing to save; a record half sent is sent again next time).
int Finish(const TeacherShare& share, int status, const journal::Journal* journal = nullptr) {
    if (share.Busy() || (journal && journal->Busy())) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    MarkMainStarted();

    // Help and the version need nothing else: no share, no display.
    if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv))
        return *status;

    // Paths on the teacher's computer go through the share, whose module is loaded only when a
    // network stage file is first looked for. It outlives the windows.
    TeacherShare::Hooks hooks;
    hooks.waitBegins = BeginBusyWait;
    hooks.whileWaiting = ContinueBusyWait;
    hooks.waitEnds = EndBusyWait;
    TeacherShare teacherShare(hooks);
    SetNetworkFiles(&teacherShare);

    // The teachers' tools need no display.
    if (IsTeachersCommand(argc, argv)) {
        const std::unique_ptr<QCoreApplication> app = TeachersApplication(argc, argv);
        return Finish(teacherShare, RunTeachersCommand(app->arguments().mid(1)));
    }

    DisplayCheck display(
        QStringLiteral("bravikon"),
        QStringLiteral("нет экрана: игре нужен графический сеанс (X11 или Wayland); проверке, "
                       "импорту и экспорту вопросов он не нужен (bravikon --help)"));
    // Drawn larger when the lab's administrator asks for it; only then does this look at a screen.
    ApplyRequestedScale(argc, argv, TForm1::RestoredBounds.center());
    QApplication app(argc, argv);
    // Every game goes into the journal, written and sent on threads of its own.
    journal::Journal gameJournal;
    journal::SetGameJournal(&gameJournal);
    display.End();
    QGuiApplication::setDesktopFileName(QStringLiteral("bravikon"));
    Application()->Icon = {QStringLiteral(":/assets/bravikon.ico")};
    if (qApp->devicePixelRatio() > 1)
        Application()->Icon << QStringLiteral(":/assets/bravikon@2x.ico");
    Application()->Title = QString();
    Application()->Initialize();

    TForm1* Form1 = nullptr;
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    Application()->CreateForm(Form1);
    Application()->CreateForm(Form2);
    Application()->CreateForm(Form3);
    Application()->CreateForm(Form4);
    LinkForms(Form1, Form2, Form3, Form4);
    InstallStartupProbe(Form1);

    // Destroys the four windows when the loop ends; the game's lists go with the main window.
    const int status = Application()->Run();
    // The last game is on the disk before the program ends; its delivery may wait for next time.
    gameJournal.Stop();
    journal::SetGameJournal(nullptr);
    return Finish(teacherShare, status, &gameJournal);
}
