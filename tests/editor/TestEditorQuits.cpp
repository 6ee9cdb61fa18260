// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the editor's window ends the program, with a folder open and its preview drawn.

#include "editor/EditorFixture.h"
#include "editor/PreviewPane.h"

#include <QApplication>
#include <QTimer>

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

class TestEditorQuits : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowEndsTheEventLoop();
};

void TestEditorQuits::closingTheWindowEndsTheEventLoop() {
    QTemporaryDir home, folder;
    UsePrivateHome(home);
    CopySamples(folder.path());
    ScriptedDialogs dialogs;
    EditorWindow window(std::make_unique<RecoveryStore>(home.filePath(QStringLiteral("recovery"))));
    window.show();
    QVERIFY(window.OpenFolder(folder.path()));
    window.Preview()->RenderNow(); // the game's screen drawn off screen

    QTimer::singleShot(0, &window, &QWidget::close);
    // Stops the loop if closing did not.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestEditorQuits)
#include "TestEditorQuits.moc"
