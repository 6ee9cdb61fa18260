// SPDX-License-Identifier: GPL-3.0-or-later
#include "lifelines/PlayFixture.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

using namespace bravikon;
using namespace bravikon::test;

// Each slot builds its own Forms, so no slot sees the windows another slot has opened, moved or
// closed; the about window is always opened through a click on the main window's Label10.
class TestAboutWindow : public QObject {
    Q_OBJECT

private slots:
    // Geometry, caption, memo lines and button are compared exactly, while the two credit labels
    // are matched by pattern because the full name in them is set at build time.
    void textsAndLayout() {
        Forms forms;
        TForm4* about = forms.Form4;
        QCOMPARE(about->Caption.Get(), QString("О программе"));
        QCOMPARE((QList<int>{about->Left, about->Top, about->Width, about->Height}),
                 (QList<int>{247, 139, 350, 202}));
        QVERIFY(!about->Visible);
        QCOMPARE(
            about->Memo1->Lines.List(),
            (QStringList{"Программа \"Бравикон\"", " была разработана в Ведрянской средней школе\"", ""}));
        QVERIFY(about->Memo1->ReadOnly);
        // Credits: fixed runs of spaces around a full name set at build time.
        QVERIFY2(QRegularExpression("^Руководитель проекта {9}\\S(.*\\S)?  $")
                     .match(about->Label1->Caption)
                     .hasMatch(),
                 qPrintable(about->Label1->Caption.Get()));
        // Label2 is matched like Label1 but with nineteen spaces before the name and a single
        // trailing space, where Label1 has nine spaces and two trailing ones.
        QVERIFY2(
            QRegularExpression("^Программный код {19}\\S(.*\\S)? $").match(about->Label2->Caption).hasMatch(),
            qPrintable(about->Label2->Caption.Get()));
        QCOMPARE(about->Button1->Caption.Get(), QString("ок"));
        QCOMPARE((QList<int>{about->Button1->Left, about->Button1->Top, about->Button1->Width,
                             about->Button1->Height}),
                 (QList<int>{240, 136, 75, 25}));
        // No system menu and no close box.
        const Qt::WindowFlags flags = about->Widget()->windowFlags();
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));

        // Tied to no edge: resized, the memo's centre keeps its proportional place.
        forms.Form1->Label10->Click();
        // The memo's position is checked only after the window has been opened.
        QCOMPARE((QList<int>{about->Memo1->Left, about->Memo1->Top}), (QList<int>{23, 28}));
        about->ClientWidth = about->ClientWidth * 2;
        about->ClientHeight = about->ClientHeight * 2;
        // Doubling both client sizes gives Left 2*172-149 = 195 and Top 2*52-24 = 80.
        QCOMPARE((QList<int>{about->Memo1->Left, about->Memo1->Top}),
                 (QList<int>{2 * 172 - 149, 2 * 52 - 24}));
    }

    // Typing, Backspace and Ctrl+X must all leave the memo's text unchanged, while Ctrl+A must
    // still select the whole text.
    void memoCannotBeChanged() {
        Forms forms;
        TForm4* about = forms.Form4;
        forms.Form1->Label10->Click();
        auto* edit = qobject_cast<QTextEdit*>(about->Memo1->Widget());
        QVERIFY(edit);
        const QString before = edit->toPlainText();
        QVERIFY(before.startsWith("Программа"));
        // Ctrl+End moves the cursor to the end first, so any text that did get through would show
        // up at the end of the memo.
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, "xyz");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        // A single compare covers the typed letters, the Backspace and the cut together.
        QCOMPARE(edit->toPlainText(), before);
        // Selectable all the same.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A selects everything, so the selection is exactly as long as the memo's text.
        QCOMPARE(edit->textCursor().selectedText().size(), before.size());
    }

    // However the window goes, the main window works again; the window opens the same next time.
    void mainWindowDisabledWhileOpen_data() {
        // way picks one of the four dismissal branches below; any value other than the first three
        // falls into the final else.
        QTest::addColumn<QString>("way");
        QTest::newRow("ok button") << "ok";
        QTest::newRow("window manager close, Alt+F4") << "close";
        QTest::newRow("Escape in the memo") << "escape memo";
        QTest::newRow("Escape on the button") << "escape button";
    }
    // Each row opens and dismisses the window twice, so the second pass checks that it reopens
    // with the same Label1 caption and disables the main window again.
    void mainWindowDisabledWhileOpen() {
        QFETCH(QString, way);
        Forms forms;
        TForm1* form = forms.Form1;
        TForm4* about = forms.Form4;
        const QString lead = about->Label1->Caption;
        for (int time = 1; time <= 2; ++time) {
            form->Label10->Click();
            QVERIFY(about->Visible);
            QVERIFY(!form->Enabled);
            // The start hot zone takes no click meanwhile.
            QTest::mouseClick(form->Label7->Widget(), Qt::LeftButton);
            // QuestionsLeft staying at 0 shows the click on the start zone did not begin a game
            // while the main window was disabled.
            QCOMPARE(form->Game.QuestionsLeft(), 0);

            if (way == "ok")
                QTest::mouseClick(about->Button1->Widget(), Qt::LeftButton);
            else if (way == "close")
                about->Widget()->close();
            else if (way == "escape memo")
                QTest::keyClick(about->Memo1->Widget(), Qt::Key_Escape);
            else
                QTest::keyClick(about->Button1->Widget(), Qt::Key_Escape);

            QVERIFY(!about->Visible);
            QVERIFY(form->Enabled);
            // Label1's caption is compared with the value captured before the first opening.
            QCOMPARE(about->Label1->Caption.Get(), lead);
        }
    }

    // Opening the about window in the middle of a game and closing it with OK changes neither the
    // question, the counters nor the lifeline states.
    void gameGoesOnUnchanged() {
        Play play;
        TForm1* form = play.Form1();
        play.Start();
        play.AnswerRight(2);
        // After this click, the lifeline states expected below are 2, 1 and 1.
        form->Label2->Click();
        const QString question = form->Memo1->Lines[0];
        const int left = form->Game.QuestionsLeft(), current = form->Game.CurrentQuestion();

        form->Label10->Click();
        // The window is closed through Button1's Click, not a mouse event.
        play.forms.Form4->Button1->Click();

        QCOMPARE(form->Memo1->Lines[0], question);
        QCOMPARE(form->Game.QuestionsLeft(), left);
        QCOMPARE(form->Game.CurrentQuestion(), current);
        QCOMPARE(
            (QList<int>{form->Game.FiftyFiftyState(), form->Game.TextbookState(), form->Game.NotesState()}),
            (QList<int>{2, 1, 1}));
        // The main window and its Label1 are both enabled again once the window is closed.
        QVERIFY(form->Enabled);
        QVERIFY(form->Label1->Enabled);
    }
};

// QTEST_MAIN supplies main() and runs every private slot of the class.
QTEST_MAIN(TestAboutWindow)
#include "TestAboutWindow.moc"
