// SPDX-License-Identifier: GPL-3.0-or-later
#include "lifelines/PlayFixture.h"
#include "support/SettingsFiles.h"

#include <QTest>
#include <QWidget>

using namespace bravikon;
using namespace bravikon::test;

// Tests the settings window: its layout, the network or local choice read from the settings file,
// how the radio pair and showing and hiding behave, and when the game acts on the choice.
class TestSettingsWindow : public QObject {
    Q_OBJECT

private slots:
    // A freshly built Forms has the window hidden at its laid-out place and size, with the local
    // variant checked.
    void layoutAndLocalVariantAtFirst() {
        Forms forms;
        TForm3* settings = forms.Form3;
        QCOMPARE(settings->Caption.Get(), QString("Настройки"));
        QCOMPARE((QList<int>{settings->Left, settings->Top, settings->Width, settings->Height}),
                 (QList<int>{318, 199, 185, 104}));
        QVERIFY(!settings->Visible);
        QCOMPARE(settings->RadioButton1->Caption.Get(), QString("Сетевой вариант"));
        QCOMPARE(settings->RadioButton2->Caption.Get(), QString("Локальный вариант"));
        QVERIFY(!settings->RadioButton1->Checked);
        QVERIFY(settings->RadioButton2->Checked);
    }

    // The lab's administrator may start every run in the network variant; the window still
    // changes it for the run, and nothing is written.
    void theLabMayStartInTheNetworkVariant_data() {
        // settings holds the bytes of an INI file. As the rows show, the value matches network
        // regardless of case and surrounding spaces, and any other value leaves the local variant.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("network");
        QTest::newRow("Variant=network") << QByteArray("[General]\nVariant=network\n") << true;
        QTest::newRow("Network, spaced") << QByteArray("[General]\nVariant = Network \n") << true;
        QTest::newRow("Variant=local") << QByteArray("[General]\nVariant=local\n") << false;
        QTest::newRow("anything else") << QByteArray("[General]\nVariant=сеть\n") << false;
    }
    void theLabMayStartInTheNetworkVariant() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, network);
        // The file is in place before Forms is built, and the radio buttons and the game's chosen
        // variant are checked right after construction.
        const SettingsFiles files(settings, {});
        Forms forms;
        QCOMPARE(forms.Form3->RadioButton1->Checked, network);
        QCOMPARE(forms.Form3->RadioButton2->Checked, !network);
        QCOMPARE(forms.Form1->Game.ChosenVariant(), network ? game::Variant::Network : game::Variant::Local);
        // A real click on the local button changes the game's variant at once.
        QTest::mouseClick(forms.Form3->RadioButton2->Widget(), Qt::LeftButton);
        QCOMPARE(forms.Form1->Game.ChosenVariant(), game::Variant::Local);
    }

    void oneGroupShownBesideAUsableMainWindow() {
        Forms forms;
        TForm3* settings = forms.Form3;
        // Label8 opens the window beside the main one, which stays enabled, so the settings window
        // is not modal.
        forms.Form1->Label8->Click();
        QVERIFY(settings->Visible);
        QVERIFY(forms.Form1->Enabled);

        // Clicking one button unchecks the other.
        QTest::mouseClick(settings->RadioButton1->Widget(), Qt::LeftButton);
        QVERIFY(settings->RadioButton1->Checked);
        QVERIFY(!settings->RadioButton2->Checked);
        QTest::mouseClick(settings->RadioButton2->Widget(), Qt::LeftButton);
        QVERIFY(!settings->RadioButton1->Checked);
        QVERIFY(settings->RadioButton2->Checked);

        // Closing hides; reopening shows the choice made last.
        QTest::mouseClick(settings->RadioButton1->Widget(), Qt::LeftButton);
        // Closing through the widget hides the form and keeps its buttons' state for the next
        // opening.
        settings->Widget()->close();
        QVERIFY(!settings->Visible);
        forms.Form1->Label8->Click();
        QVERIFY(settings->Visible);
        QVERIFY(settings->RadioButton1->Checked);
        QVERIFY(!settings->RadioButton2->Checked);

        // A click while it is open keeps it open.
        forms.Form1->Label8->Click();
        QVERIFY(settings->Visible);
    }

    // The choice is read afresh each time a stage file is located, never in between.
    void choiceTakesEffectAtTheNextStageFile_data() {
        // The columns give the variant before the start, the one chosen during stage 1, and
        // whether each stage's question file is expected from the share; stage 1 follows the first
        // choice and stage 2 the second.
        QTest::addColumn<bool>("networkAtStart");
        QTest::addColumn<bool>("networkInStage1");
        QTest::addColumn<bool>("stage1FromShare");
        QTest::addColumn<bool>("stage2FromShare");
        QTest::newRow("never opened") << false << false << false << false;
        QTest::newRow("network before the start") << true << true << true << true;
        QTest::newRow("network during stage 1") << false << true << false << true;
        QTest::newRow("back to local during stage 1") << true << false << true << false;
    }
    void choiceTakesEffectAtTheNextStageFile() {
        QFETCH(bool, networkAtStart);
        QFETCH(bool, networkInStage1);
        QFETCH(bool, stage1FromShare);
        QFETCH(bool, stage2FromShare);
        Play play;
        QVERIFY(QDir(play.Folder()).mkpath("share/7кл"));
        WriteFile(play.Folder("share/7кл/вопросы1.txt"), StageFile(1, 5));
        WriteFile(play.Folder("share/7кл/вопросы2.txt"), StageFile(2, 6));
        // The share fixture over that folder supplies GradeFolder, against which the network paths
        // are compared; the local stage files are named with a capital letter.
        ShareOnDisk share(play.Folder("share"));
        TForm1* form = play.Form1();
        TForm3* settings = play.forms.Form3;
        // Opens the window through Label8, sets the choice by assigning Checked rather than
        // clicking, then closes it.
        auto choose = [&](bool network) {
            form->Label8->Click();
            (network ? settings->RadioButton1 : settings->RadioButton2)->Checked = true;
            settings->Close();
        };
        if (networkAtStart)
            choose(true);

        play.Start();
        QCOMPARE(form->Game.QuestionFile(),
                 stage1FromShare ? share.GradeFolder("7кл") + "вопросы1.txt" : QString("Вопросы1.txt"));
        // The second question is kept to show that a choice made mid-stage does not reload the
        // stage's bank.
        const Text shown = form->Game.Bank().Questions[1];
        choose(networkInStage1);
        // Four right answers stay in stage 1, so its file is unchanged; the next answer moves to
        // stage 2, where the choice is read anew.
        play.AnswerRight(4);
        QCOMPARE(form->Game.QuestionFile(),
                 stage1FromShare ? share.GradeFolder("7кл") + "вопросы1.txt" : QString("Вопросы1.txt"));
        QCOMPARE(form->Game.Bank().Questions[1], shown); // the stage in progress is not read again

        play.AnswerRight(1);
        QCOMPARE(form->Game.QuestionFile(),
                 stage2FromShare ? share.GradeFolder("7кл") + "вопросы2.txt" : QString("Вопросы2.txt"));
    }
};

// QTEST_MAIN creates the application and runs every private slot.
QTEST_MAIN(TestSettingsWindow)
#include "TestSettingsWindow.moc"
