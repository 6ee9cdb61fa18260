// SPDX-License-Identifier: GPL-3.0-or-later
#include "lifelines/PlayFixture.h"

#include <QTest>

using namespace bravikon;
using namespace bravikon::test;

class TestTextbookHint : public QObject {
    Q_OBJECT

private slots:
    // Rows give the right answers before the click and the record prefix expected; after five
    // right answers, question 6 already comes from stage 2's file.
    void showsHintOfQuestionOnScreen_data() {
        QTest::addColumn<int>("rightAnswers");
        QTest::addColumn<QString>("record"); // stage.entry of the question on screen
        QTest::newRow("question 1") << 0 << "1.";
        QTest::newRow("question 3") << 2 << "1.";
        QTest::newRow("question 6, first of stage 2") << 5 << "2.";
        QTest::newRow("question 8") << 7 << "2.";
        QTest::newRow("question 15") << 14 << "3.";
    }
    void showsHintOfQuestionOnScreen() {
        QFETCH(int, rightAnswers);
        QFETCH(QString, record);
        Play play;
        TForm1* form = play.Form1();
        play.Start();
        play.AnswerRight(rightAnswers);
        // Records carry their id in every text: the hint must be the one of the question shown.
        const QString question = form->Memo1->Lines[0];
        QVERIFY2(question.startsWith("Вопрос " + record), qPrintable(question));
        // "Вопрос " is seven characters, so mid(7) keeps the text after it, and that text must
        // follow "подсказка " in the box.
        const QString id = question.mid(7);
        // Drops the boxes shown while answering, so only the box the click opens is compared.
        play.dialogs.Shown.clear();

        form->Label1->Click();

        QCOMPARE(play.dialogs.Texts(), QStringList{"подсказка " + id});
        QCOMPARE(play.dialogs.Shown[0].error, false);
        // 2 is the used state; the other tests see 1 while the box is open and 0 before any game.
        QCOMPARE(form->Game.TextbookState(), 2);
    }

    // The label keeps its look while the box is open and takes the used look once it is closed.
    void usedLookAfterTheBoxCloses_data() {
        QTest::addColumn<QByteArray>("hint");
        // The spaces at both ends, the § and the guillemets must reach the box unchanged; the
        // empty row checks that an empty hint still opens a box.
        QTest::newRow("hint") << ToCp1251(" Смотри § 12, «Сила трения» ");
        QTest::newRow("empty hint") << QByteArray();
    }
    void usedLookAfterTheBoxCloses() {
        QFETCH(QByteArray, hint);
        Play play;
        ScriptedRandom random; // the file's order: question 2 is record 2
        // Record 2 of stage 1 gets the row's hint, and after one right answer it is the question
        // on screen.
        WriteFile(play.Folder(LocalStageFile(1)), StageFile(1, 5).replace(ToCp1251("подсказка 1.2"), hint));
        TForm1* form = play.Form1();
        play.Start();
        play.AnswerRight();
        RecordingDialogs dialogs;
        const int left = form->Label1->Left, top = form->Label1->Top;
        // Pins the start so the used look below is a known shift: ten to the right and three up.
        QCOMPARE(left, 644);
        QCOMPARE(top, 29);
        bool lookedAtOpenBox = false;
        // Checked while the box is still open: nothing about the label changes until it closes.
        dialogs.WhileOpen = [&](const RecordingDialogs::Box&) {
            lookedAtOpenBox = true;
            QCOMPARE(form->Label1->Caption.Get(), QString("Учебник"));
            QCOMPARE(form->Label1->Font.Color.Get(), clWhite);
            QCOMPARE(form->Label1->Left.Get(), left);
            QCOMPARE(form->Game.TextbookState(), 1);
        };

        form->Label1->Click();

        // Without this, a callback that never ran would let the checks inside it pass unseen.
        QVERIFY(lookedAtOpenBox);
        QCOMPARE(dialogs.Texts(), QStringList{FromCp1251(hint)});
        QCOMPARE(form->Label1->Caption.Get(), QString("  X"));
        QCOMPARE(form->Label1->Font.Color.Get(), clRed);
        QCOMPARE(form->Label1->Font.Size.Get(), 16);
        QCOMPARE(form->Label1->Left.Get(), 654);
        QCOMPARE(form->Label1->Top.Get(), 26);
        QCOMPARE(form->Game.TextbookState(), 2);

        // Used: a second click shows nothing and moves nothing.
        dialogs.WhileOpen = nullptr;
        form->Label1->Click();
        QCOMPARE(dialogs.Shown.size(), size_t(1));
        QCOMPARE(form->Label1->Left.Get(), 654);
        QCOMPARE(form->Label1->Top.Get(), 26);
    }

    void beforeFirstGameNothingHappens() {
        Forms forms;
        RecordingDialogs dialogs;
        forms.Form1->Label1Click(forms.Form1->Label1);
        QVERIFY(dialogs.Shown.empty());
        QCOMPARE(forms.Form1->Game.TextbookState(), 0);
        QCOMPARE(forms.Form1->Label1->Caption.Get(), QString("Учебник"));
    }

    // A stage file that cannot be played ends the game: no hint is left to show.
    void noHintOnceAStageFileEndedTheGame() {
        Play play;
        QVERIFY(QFile::remove(play.Folder(LocalStageFile(2))));
        TForm1* form = play.Form1();
        play.Start();
        // Five right answers reach stage 2, whose file is gone, and the ended game leaves the
        // label disabled.
        play.AnswerRight(5);
        QVERIFY(!form->Label1->Enabled);
        play.dialogs.Shown.clear();

        // Calling the handler instead of Click() means the disabled label alone cannot be what
        // keeps the box closed.
        form->Label1Click(form->Label1);

        QVERIFY(play.dialogs.Shown.empty());
        QCOMPARE(form->Label1->Caption.Get(), QString("Учебник"));
        // The state is 2, as after a used hint, yet the caption keeps its unused text.
        QCOMPARE(form->Game.TextbookState(), 2);
    }
};

QTEST_MAIN(TestTextbookHint)
#include "TestTextbookHint.moc"
