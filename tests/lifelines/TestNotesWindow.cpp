// SPDX-License-Identifier: GPL-3.0-or-later
#include "lifelines/PlayFixture.h"

#include <QImage>
#include <QTest>
#include <QWidget>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// Columns of the gauge's middle row drawn in the filled colour.
int FilledPixels(TGauge* gauge) {
    // Grabs the gauge widget as an image and counts middle-row pixels equal to clGreen, the
    // gauge's fill colour; a half-filled bar shows half as many.
    const QImage image = gauge->Widget()->grab().toImage();
    const int y = image.height() / 2;
    int filled = 0;
    for (int x = 0; x < image.width(); ++x)
        filled += QColor(image.pixel(x, y)) == clGreen;
    return filled;
}

// Calls the timer's Tick handler directly, so a test advances the minute without waiting in real
// time.
void Tick(TForm2* form, int times) {
    for (int k = 0; k < times; ++k)
        form->Timer1->Tick();
}

// Stage 1 with every record naming `notes` as its notes picture (empty: none).
QByteArray StageOneWithNotes(const QString& notes) {
    // Builds stage 1's five records, then replaces each «notes1_i.bmp» in the CP1251 bytes; an
    // empty name leaves the notes line blank.
    QByteArray bytes = StageFile(1, 5);
    for (int i = 1; i <= 5; ++i)
        bytes.replace(ToCp1251(QString("notes1_%1.bmp").arg(i)), ToCp1251(notes));
    return bytes;
}

} // namespace

class TestNotesWindow : public QObject {
    Q_OBJECT

private slots:
    void layout() {
        Forms forms;
        TForm2* notes = forms.Form2;
        QCOMPARE(notes->Caption.Get(), QString("Конспект"));
        QCOMPARE((QList<int>{notes->Left, notes->Top, notes->Width, notes->Height}),
                 (QList<int>{95, 159, 668, 576}));
        QVERIFY(!notes->Visible);
        // A 60-step gauge advanced by a 1000 ms timer fills in one minute.
        QCOMPARE(notes->Gauge1->MaxValue.Get(), 60);
        QCOMPARE(notes->Gauge1->Progress.Get(), 0);
        QCOMPARE(notes->Gauge1->ForeColor.Get(), clGreen);
        QCOMPARE(notes->Gauge1->BackColor.Get(), clLime);
        QVERIFY(!notes->Gauge1->ShowText);
        QVERIFY(!notes->Timer1->Enabled);
        QCOMPARE(notes->Timer1->Interval.Get(), 1000);
    }

    // Whatever question of the stage is on screen, the window shows the notes of entry 1.
    void showsNotesOfTheStagesFirstEntry_data() {
        QTest::addColumn<int>("rightAnswers");
        QTest::newRow("question 1") << 0;
        QTest::newRow("question 3") << 2;
        QTest::newRow("question 7, stage 2") << 6;
        QTest::newRow("question 13, stage 3") << 12;
    }
    void showsNotesOfTheStagesFirstEntry() {
        QFETCH(int, rightAnswers);
        Play play;
        TForm1* form = play.Form1();
        play.Start();
        play.AnswerRight(rightAnswers);
        const int left = form->Label3->Left, top = form->Label3->Top;

        // The click opens the notes window, disables the main form and marks the lifeline used.
        form->Label3->Click();

        TForm2* notes = play.forms.Form2;
        QVERIFY(notes->Visible);
        QVERIFY(notes->Image1->Visible);
        // Whatever question is on screen, the picture width matches record 1's notes name, e.g. 11
        // px for «notes1_1.bmp».
        QCOMPARE(notes->Image1->Picture.Graphic().width(),
                 PictureWidthFor(form->Game.Bank().NotesPictures[1]));
        QVERIFY(notes->Timer1->Enabled);
        QCOMPARE(form->Form2->NotesTicks, 0);
        QVERIFY(!form->Enabled);
        QCOMPARE(form->Game.NotesState(), 2);
        QCOMPARE(form->Label3->Caption.Get(), QString("  X"));
        QCOMPARE(form->Label3->Font.Color.Get(), clRed);
        QCOMPARE(form->Label3->Font.Size.Get(), 16);
        // The used label shifts 12 px right and 3 px up from where it stood.
        QCOMPARE(form->Label3->Left.Get(), left + 12);
        QCOMPARE(form->Label3->Top.Get(), top - 3);
        // A loaded picture produces no dialog text mentioning notes.
        QVERIFY(play.dialogs.Texts().filter("notes").isEmpty());
    }

    void stageTwoNotesComeFromTheStageTwoFilesFolder() {
        Play play;
        // On the share only the stage-2 file; its pictures are wider than the local ones.
        QVERIFY(QDir(play.Folder()).mkpath("share/7кл"));
        WriteFile(play.Folder("share/7кл/вопросы2.txt"), StageFile(2, 6));
        for (int i = 1; i <= 6; ++i)
            WritePicture(play.Folder(QString("share/7кл/notes2_%1.bmp").arg(i)), 100 + 20 + i);
        // Installed after the files exist; from here, paths under the teacher's share are read
        // from the local «share» folder.
        ShareOnDisk share(play.Folder("share"));
        TForm1* form = play.Form1();
        form->Form3->RadioButton1->Checked = true;
        play.Start();
        QCOMPARE(form->Game.PictureFolder(), QString()); // stage 1 fell back to the current folder
        // Five right answers bring the game to stage 2, whose file is on the share, so the picture
        // folder becomes the share's grade folder.
        play.AnswerRight(5);
        QCOMPARE(form->Game.PictureFolder(), share.GradeFolder("7кл"));

        form->Label3->Click();

        QCOMPARE(play.forms.Form2->Image1->Picture.Graphic().width(),
                 100 + PictureWidthFor(form->Game.Bank().NotesPictures[1]));
    }

    void gaugeFillsOverAMinuteAndTheWindowClosesAtTheSixtyFirstTick() {
        Play play;
        TForm1* form = play.Form1();
        TForm2* notes = play.forms.Form2;
        play.Start();
        form->Label3->Click();
        QVERIFY(notes->Visible);
        QCOMPARE(FilledPixels(notes->Gauge1), 0);

        Tick(notes, 30);
        QCOMPARE(notes->Gauge1->Progress.Get(), 30);
        const int half = FilledPixels(notes->Gauge1);
        Tick(notes, 30);
        QCOMPARE(notes->Gauge1->Progress.Get(), 60);
        const int full = FilledPixels(notes->Gauge1);
        QVERIFY(full > 600); // the whole inner width of a 653-pixel bar
        // The gauge at 30 of 60 fills exactly half the full width, rounded down.
        QCOMPARE(half, full * 50 / 100);
        QVERIFY(notes->Visible);
        QVERIFY(!form->Enabled);

        // Tick 61 closes the window, stops the timer, empties the gauge and re-enables the main
        // form.
        Tick(notes, 1);
        QCOMPARE(form->Form2->NotesTicks, 61);
        QVERIFY(!notes->Visible);
        QVERIFY(!notes->Timer1->Enabled);
        QCOMPARE(notes->Gauge1->Progress.Get(), 0);
        QVERIFY(form->Enabled);
    }

    // The window's own timer, sped up: minimised and resized, the window still closes at tick 61.
    void countGoesOnWhileMinimisedOrResized() {
        Play play;
        TForm1* form = play.Form1();
        TForm2* notes = play.forms.Form2;
        play.Start();
        form->Label3->Click();
        // A 2 ms interval lets the real timer reach 61 ticks well within the 10 s QTRY limit.
        notes->Timer1->Interval = 2;
        notes->Widget()->showMinimized();
        notes->Width = 300;
        notes->Left = 10;

        QTRY_VERIFY_WITH_TIMEOUT(!notes->Visible, 10000);
        QCOMPARE(form->Form2->NotesTicks, 61);
        QVERIFY(!notes->Timer1->Enabled);
        QVERIFY(form->Enabled);
    }

    void gaugeHoldsValuesAboveSixty() {
        Forms forms;
        forms.Form2->Gauge1->Progress = 61;
        // Values above MaxValue are held at 60.
        QCOMPARE(forms.Form2->Gauge1->Progress.Get(), 60);
    }

    void closingEarlyStopsTheCount() {
        Play play;
        TForm1* form = play.Form1();
        TForm2* notes = play.forms.Form2;
        play.Start();
        form->Label3->Click();
        Tick(notes, 10);

        // Closing through the widget stops the count where it is; the tick count stays at 10 while
        // the gauge resets.
        notes->Widget()->close(); // the player's close box

        QVERIFY(!notes->Visible);
        QVERIFY(!notes->Timer1->Enabled);
        QCOMPARE(notes->Gauge1->Progress.Get(), 0);
        QCOMPARE(form->Form2->NotesTicks, 10);
        QVERIFY(form->Enabled);
        // Used: the label opens nothing more in this game.
        form->Label3->Click();
        QVERIFY(!notes->Visible);
        QCOMPARE(form->Game.NotesState(), 2);
    }

    void mainWindowTakesNoInputWhileOpen() {
        Play play;
        TForm1* form = play.Form1();
        play.Start();
        form->Label3->Click();
        const int question = form->Game.QuestionsLeft();

        // Real mouse clicks on the main form's controls; while it is disabled none of them changes
        // the game.
        for (TControl* control :
             std::initializer_list<TControl*>{form->Label1, form->Label2, form->Label4, form->SpeedButton1,
                                              form->SpeedButton2, form->SpeedButton3, form->SpeedButton4})
            QTest::mouseClick(control->Widget(), Qt::LeftButton);

        QCOMPARE(form->Game.QuestionsLeft(), question);
        QCOMPARE(form->Game.TextbookState(), 1);
        QCOMPARE(form->Game.FiftyFiftyState(), 1);
        QVERIFY(form->Game.GameActive() == 1);
        QVERIFY(play.forms.Form2->Visible);
    }

    // The window opens without a picture and the minute runs as usual.
    void noNotesPicture() {
        Play play;
        // The stage file is rewritten before Start, so the game loads records with no notes
        // picture.
        WriteFile(play.Folder(LocalStageFile(1)), StageOneWithNotes(QString()));
        play.Start();

        play.Form1()->Label3->Click();

        TForm2* notes = play.forms.Form2;
        QVERIFY(notes->Visible);
        QVERIFY(!notes->Image1->Visible);
        QVERIFY(notes->Timer1->Enabled);
        // A missing picture name shows no dialog; only an unloadable picture does.
        QVERIFY(play.dialogs.Shown.empty());
        Tick(notes, 61);
        QVERIFY(!notes->Visible);
        QVERIFY(play.Form1()->Enabled);
    }

    // The error is reported, the window opens without counting and waits for the player.
    void pictureThatFailsToLoad_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no such file
        QTest::newRow("no such file") << "nowhere.bmp" << QByteArray();
        QTest::newRow("not a bitmap") << "broken.bmp" << QByteArray("no picture here");
        QTest::newRow("unknown extension") << "notes.xyz" << QByteArray("BM");
    }
    void pictureThatFailsToLoad() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        Play play;
        TForm1* form = play.Form1();
        TForm2* notes = play.forms.Form2;
        // An earlier game's notes ran their minute; the count is not reset, as nothing counts.
        play.Start();
        form->Label3->Click();
        Tick(notes, 61);
        form->Label4->Click();
        // Null content means the file is never written, giving the «no such file» case.
        if (!content.isNull())
            WriteFile(play.Folder(name), content);
        // The stage file is replaced before the restart, so the new game names the failing
        // picture.
        WriteFile(play.Folder(LocalStageFile(1)), StageOneWithNotes(name));
        form->Button1->Click();
        // A recorder made just before the click; the test expects its Shown list to hold only this
        // click's error.
        RecordingDialogs dialogs;

        form->Label3->Click();

        QCOMPARE(dialogs.Shown.size(), size_t(1));
        QVERIFY(dialogs.Shown[0].error);
        QVERIFY(!dialogs.Shown[0].text.isEmpty());
        QVERIFY(notes->Visible);
        QVERIFY(notes->Image1->Visible);
        QVERIFY(!notes->Timer1->Enabled);
        // Still 61 from the earlier game, since nothing counted this time.
        QCOMPARE(notes->NotesTicks, 61);
        QCOMPARE(form->Game.NotesState(), 2);
        QCOMPARE(form->Label3->Caption.Get(), QString("  X"));
        QVERIFY(!form->Enabled);

        // Without a timer the window closes only by Close, which re-enables the main form.
        notes->Close();
        QVERIFY(!notes->Visible);
        QVERIFY(form->Enabled);
    }

    void restartedGameCountsFromZero() {
        Play play;
        TForm1* form = play.Form1();
        TForm2* notes = play.forms.Form2;
        play.Start();
        form->Label3->Click();
        Tick(notes, 61);
        form->Label4->Click();  // stop
        form->Button1->Click(); // "ДА"
        // Stopping and confirming with «ДА» starts a new game with the notes lifeline available
        // again.
        QCOMPARE(form->Game.NotesState(), 1);

        form->Label3->Click();

        QVERIFY(notes->Visible);
        // The new opening starts from 0 ticks and an empty gauge, not from the earlier 61.
        QCOMPARE(form->Form2->NotesTicks, 0);
        QCOMPARE(notes->Gauge1->Progress.Get(), 0);
        QCOMPARE(FilledPixels(notes->Gauge1), 0);
        Tick(notes, 1);
        QCOMPARE(notes->Gauge1->Progress.Get(), 1);
    }

    void beforeFirstGameNothingHappens() {
        Forms forms;
        // Calling the handler directly before any game: NotesState is 0, so the window stays
        // hidden and the form enabled.
        forms.Form1->Label3Click(forms.Form1->Label3);
        QVERIFY(!forms.Form2->Visible);
        QVERIFY(forms.Form1->Enabled);
        QCOMPARE(forms.Form1->Game.NotesState(), 0);
    }
};

QTEST_MAIN(TestNotesWindow)
#include "TestNotesWindow.moc"
