// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: windows created in order, the event loop, and the ways it ends.

#include "support/Seams.h"
#include "toolkit/Toolkit.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace bravikon;

namespace {

// The event log shared by all the windows, cleared before each test. Destructors write to it too,
// so it also records the order in which forms are destroyed.
QStringList g_events;

// A form that logs its OnShow, its OnClose and its destruction under its Name.
class Recorded : public TForm {
public:
    explicit Recorded(const QString& name) : TForm(name) {
        OnShow = [this](TObject*) { g_events << Name + ".OnShow"; };
        OnClose = [this](TObject*, TCloseAction&) { g_events << Name + ".OnClose"; };
    }
    ~Recorded() override { g_events << Name + " destroyed"; }
};

struct MainWindow : Recorded {
    MainWindow() : Recorded(QStringLiteral("Main")) {}
};
struct Secondary : Recorded {
    Secondary() : Recorded(QStringLiteral("Secondary")) {}
};

} // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot. The one Application() object is shared by all the tests, so
    // Terminated and Title are reset and Initialize is called again after the previous test ended
    // it.
    void init() {
        g_events.clear();
        Application()->Terminated = false;
        Application()->Title = QString();
        Application()->Initialize();
    }

    void endings_data();
    void endings();
    void terminateBeforeTheLoopEndsItAtOnce();
    void emptyTitleOnTheMainWindowOnly();
};

// In every row only the main window shows at the start, and both forms are destroyed at the end,
// Secondary first. Terminate skips OnClose. Closing the main window, by Close or by the widget's
// own close(), runs Main.OnClose. Closing the secondary window runs its OnClose but does not end
// the program.
void TestApplication::endings_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("events");
    const QStringList created{"Main.OnShow"};
    const QStringList destroyed{"Secondary destroyed", "Main destroyed"};
    QTest::newRow("Terminate from a handler skips OnClose") << "terminate" << created + destroyed;
    QTest::newRow("closing the main window runs OnClose")
        << "close" << created + QStringList{"Main.OnClose"} + destroyed;
    QTest::newRow("the window system's close request")
        << "system close" << created + QStringList{"Main.OnClose"} + destroyed;
    QTest::newRow("closing a secondary window only hides it")
        << "secondary" << created + QStringList{"Secondary.OnShow", "Secondary.OnClose"} + destroyed;
}

// The first form created becomes MainForm. The action runs from a zero-delay timer, so it fires
// once Run's loop has started. A 10-second timer exits with code 1, so a loop that never ends
// fails the comparison with 0 instead of hanging.
void TestApplication::endings() {
    QFETCH(QString, how);
    QFETCH(QStringList, events);
    MainWindow* main = nullptr;
    Secondary* secondary = nullptr;
    Application()->CreateForm(main);
    Application()->CreateForm(secondary);
    QCOMPARE(Application()->MainForm, static_cast<TForm*>(main));
    QVERIFY(!secondary->Visible); // created hidden

    QTimer::singleShot(0, [&] {
        QVERIFY(main->Visible);
        if (how == "terminate") {
            // Terminate is called through RunHandler, as an event handler would call it.
            RunHandler([] { Application()->Terminate(); });
        } else if (how == "close") {
            main->Close();
        } else if (how == "system close") {
            // This goes through Qt's own close of the widget, as a window system's close button
            // would, not through TForm::Close.
            main->Widget()->close();
        } else {
            // The secondary window is shown and closed while the loop runs. The program must still
            // not be terminated, so an explicit Terminate is needed to end the loop.
            secondary->Show();
            secondary->Close();
            QVERIFY(!secondary->Visible);
            QVERIFY(!Application()->Terminated);
            Application()->Terminate();
        }
    });
    const QTime started = QTime::currentTime();
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // safety stop
    QCOMPARE(Application()->Run(), 0);
    // Ending well under 10000 ms shows that the safety stop was not what ended the loop.
    QVERIFY(started.msecsTo(QTime::currentTime()) < 10000);
    QCOMPARE(g_events, events);
    QVERIFY(Application()->Terminated);
    QCOMPARE(Application()->MainForm, nullptr);
}

// Terminate called before Run makes Run return 0 at once. The main form is never shown, so the log
// holds only its destruction.
void TestApplication::terminateBeforeTheLoopEndsItAtOnce() {
    MainWindow* main = nullptr;
    Application()->CreateForm(main);
    Application()->Terminate();
    QCOMPARE(Application()->Run(), 0);
    QCOMPARE(g_events, QStringList{"Main destroyed"});
}

// init leaves Title empty. The main window's title must be blank, trimmed so that spaces pass,
// while the secondary window shows its Caption. RecordingDialogs answers the message box at once,
// and the box's caption is expected to be empty as well.
void TestApplication::emptyTitleOnTheMainWindowOnly() {
    test::RecordingDialogs dialogs;
    MainWindow* main = nullptr;
    Secondary* secondary = nullptr;
    Application()->CreateForm(main);
    Application()->CreateForm(secondary);
    secondary->Caption = QStringLiteral("Конспект");
    QTimer::singleShot(0, [&] {
        // Qt would show the program's name for an empty title; the task bar entry stays blank.
        QVERIFY(main->Widget()->windowTitle().trimmed().isEmpty());
        QCOMPARE(secondary->Widget()->windowTitle(), QStringLiteral("Конспект"));
        QCOMPARE(secondary->Caption.Get(), QStringLiteral("Конспект"));
        ShowMessage(QStringLiteral("Наверное в школе этому не учат!!!"));
        Application()->Terminate();
    });
    Application()->Run();
    QCOMPARE(dialogs.Shown.size(), size_t(1));
    QCOMPARE(dialogs.Shown[0].caption, QString());
}

QTEST_MAIN(TestApplication)
#include "TestApplication.moc"
