// SPDX-License-Identifier: GPL-3.0-or-later
#include "lifelines/PlayFixture.h"

#include <QTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

QList<int> HiddenButtons(TForm1* form) {
    QList<int> hidden;
    for (int n = 1; n <= 4; ++n) {
        if (!static_cast<TControl*>(form->FindComponent("speedButton" + QString::number(n)))->Visible)
            hidden << n;
    }
    return hidden;
}

// A game on screen whose first question has its right answer at `right`; the draws made so far
// are forgotten.
void StartWithRightAnswerAt(Play& play, ScriptedRandom& random, int right) {
    random.Script = DrawsForLoad(5, {right});
    play.Start();
    QCOMPARE(play.Form1()->Game.Bank().CorrectAnswers.at(1), right);
    random.Bounds.clear();
    random.Seeds = 0;
}

} // namespace

class TestFiftyFifty : public QObject {
    Q_OBJECT

private slots:
    void hidesTwoWrongAnswers_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<QList<int>>("draws"); // for MakePermutation(3): below 3, below 2, below 1
        QTest::addColumn<QList<int>>("hidden");
        // Permutation (1, 2, 3): W1 and W2 go.
        QTest::newRow("right at 1") << 1 << QList<int>{2, 1, 0} << QList<int>{2, 3};
        // Permutation (2, 3, 1): W2 and W3 go.
        QTest::newRow("right at 2") << 2 << QList<int>{0, 0, 0} << QList<int>{3, 4};
        // The worked case: W = (1, 2, 4), permutation (2, 3, 1) hides buttons 2 and 4.
        QTest::newRow("right at 3") << 3 << QList<int>{0, 0, 0} << QList<int>{2, 4};
        // Permutation (3, 2, 1): W3 and W2 go, W1 stays.
        QTest::newRow("right at 4") << 4 << QList<int>{0, 1, 0} << QList<int>{2, 3};
    }
    void hidesTwoWrongAnswers() {
        QFETCH(int, right);
        QFETCH(QList<int>, draws);
        QFETCH(QList<int>, hidden);
        Play play;
        ScriptedRandom random;
        StartWithRightAnswerAt(play, random, right);
        random.Script.assign(draws.begin(), draws.end());

        play.Form1()->Label2->Click();

        QCOMPARE(HiddenButtons(play.Form1()), hidden);
        QVERIFY(!hidden.contains(right));
        // One permutation of three from the running generator, which is not seeded again.
        QCOMPARE(random.Bounds, (std::vector<int>{3, 2, 1}));
        QCOMPARE(random.Seeds, 0);
        QCOMPARE(play.Form1()->Game.FiftyFiftyState(), 2);
    }

    void usedLookAndSecondClick() {
        Play play;
        TForm1* form = play.Form1();
        ScriptedRandom random;
        StartWithRightAnswerAt(play, random, 3);
        QCOMPARE(form->Label2->Left.Get(), 590);
        QCOMPARE(form->Label2->Top.Get(), 30);

        form->Label2->Click();
        QCOMPARE(form->Label2->Caption.Get(), QString("  X"));
        QCOMPARE(form->Label2->Font.Color.Get(), clRed);
        QCOMPARE(form->Label2->Font.Size.Get(), 16);
        QCOMPARE(form->Label2->Left.Get(), 591);
        QCOMPARE(form->Label2->Top.Get(), 27);

        // A second click: no draw, no further button, no move.
        for (TSpeedButton* button :
             {form->SpeedButton1, form->SpeedButton2, form->SpeedButton3, form->SpeedButton4})
            button->Visible = true;
        form->Label2->Click();
        QCOMPARE(random.Bounds.size(), size_t(3));
        QCOMPARE(HiddenButtons(form), QList<int>());
        QCOMPARE(form->Label2->Left.Get(), 591);
        QCOMPARE(form->Label2->Top.Get(), 27);
        QCOMPARE(form->Game.FiftyFiftyState(), 2);
    }

    void beforeFirstGameNothingHappens() {
        Forms forms;
        ScriptedRandom random;
        forms.Form1->Label2Click(forms.Form1->Label2);
        QCOMPARE(forms.Form1->Game.FiftyFiftyState(), 0);
        QCOMPARE(HiddenButtons(forms.Form1), QList<int>());
        QVERIFY(random.Bounds.empty());
        QCOMPARE(forms.Form1->Label2->Caption.Get(), QString(" 50:50"));
    }

    void inPlayedGames() {
        Play play;
        TForm1* form = play.Form1();
        play.Start();
        QCOMPARE(form->Game.FiftyFiftyState(), 1);

        form->Label2->Click();
        const QList<int> hidden = HiddenButtons(form);
        QCOMPARE(hidden.size(), 2);
        QVERIFY(!hidden.contains(form->Game.Bank().CorrectAnswers[form->Game.CurrentQuestion()]));
        QCOMPARE(form->Label2->Left.Get(), 591);
        QCOMPARE(form->Label2->Top.Get(), 27);

        // The next question brings all four answers back; the lifeline stays used.
        play.AnswerRight();
        QCOMPARE(HiddenButtons(form), QList<int>());
        form->Label2->Click();
        QCOMPARE(HiddenButtons(form), QList<int>());

        // A game begun by a restart starts the label from (592, 30) and so ends at (593, 27).
        form->Label4->Click();
        form->Button1->Click();
        QCOMPARE(form->Game.FiftyFiftyState(), 1);
        QCOMPARE(form->Label2->Caption.Get(), QString("50:50"));
        form->Label2->Click();
        QCOMPARE(HiddenButtons(form).size(), 2);
        QCOMPARE(form->Label2->Left.Get(), 593);
        QCOMPARE(form->Label2->Top.Get(), 27);
    }
};

QTEST_MAIN(TestFiftyFifty)
#include "TestFiftyFifty.moc"
