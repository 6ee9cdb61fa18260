// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the editor's window ends the program: with a folder open and its preview drawn, and
// after the teacher put off the offer of unsaved work an editor left behind (real dialogs).

#include "editor/EditorFixture.h"
#include "editor/PreviewPane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

class TestEditorQuits : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowEndsTheEventLoop();
    void theRecoveryOfferIsPutOffByEscapeOrItsCloseBox_data();
    void theRecoveryOfferIsPutOffByEscapeOrItsCloseBox();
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

void TestEditorQuits::theRecoveryOfferIsPutOffByEscapeOrItsCloseBox_data() {
    QTest::addColumn<bool>("closeBox"); // else Escape
    QTest::newRow("Escape") << false;
    QTest::newRow("close box") << true;
}

void TestEditorQuits::theRecoveryOfferIsPutOffByEscapeOrItsCloseBox() {
    QFETCH(bool, closeBox);
    QTemporaryDir home, folder;
    UsePrivateHome(home);
    WriteStages(folder.path());
    const QString recovery = home.filePath(QStringLiteral("recovery"));
    ScriptedEditorClock clock;
    {
        // An editor with unsaved work whose copy was written, gone without saving.
        EditorWindow crashed(std::make_unique<RecoveryStore>(recovery));
        QVERIFY(crashed.OpenFolder(folder.path()));
        crashed.Document().EditField(1, 0, RecordField::Hint, QStringLiteral("несохранённая"));
        clock.Advance(RecoveryKeeper::IntervalMs);
        crashed.Keeper().Tick();
    }
    const QStringList left = QDir(recovery).entryList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(left.size(), 1);
    const QByteArray copy = ReadBytes(QDir(recovery).filePath(left.front()));

    EditorWindow window(std::make_unique<RecoveryStore>(recovery));
    window.show();
    QStringList buttons;
    int presses = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        buttons.clear();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        // A box that ignores them is left with its last button, so the test fails instead of hanging.
        if (++presses > 20)
            box->buttons().last()->click();
        else if (closeBox)
            box->close();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    answer.start(20);
    QVERIFY(window.OpenFolder(folder.path()));
    answer.stop();
    QCOMPARE(presses, 1);
    QCOMPARE(buttons, QStringList({QStringLiteral("Восстановить"), QStringLiteral("Удалить копию"),
                                   QStringLiteral("Не сейчас")}));
    // Put off: the copy stays as it was for the next start, and nothing came back.
    QCOMPARE(QDir(recovery).entryList({QStringLiteral("*.json")}, QDir::Files), left);
    QCOMPARE(ReadBytes(QDir(recovery).filePath(left.front())), copy);
    QVERIFY(!window.Document().IsModified());

    QTimer::singleShot(0, &window, &QWidget::close);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestEditorQuits)
#include "TestEditorQuits.moc"
