// SPDX-License-Identifier: GPL-3.0-or-later
// The first start from the start hot zone and every later one from "ДА".

#include "GameFixture.h"

#include "lifelines/TForm2.h"
#include "questions/Location.h"
#include "support/SettingsFiles.h"
#include "windows/TForm3.h"

using namespace bravikon;
using namespace bravikon::test;

namespace {

enum Fault { NoFile, EmptyFile, FourRecords, Unreadable, MissingPicture };

// Breaks the stage-1 file (or its first picture) the way the fault says.
void Break(GameFixture& game, TestFiles& files, Fault fault) {
    // The stage-1 local question file in the fixture's directory; NoFile and EmptyFile act on this
    // path directly, while the other faults go through the fixture or TestFiles.
    const QString path = game.Dir.filePath(LocalName(1));
    // Built for every fault but written only in the MissingPicture case, after its first record is
    // pointed at a picture that the directory does not hold.
    QList<Record> records = StageRecords(1, 5);
    switch (fault) {
    case NoFile:
        // On failure QVERIFY returns only from Break, so QTest records the failure but the calling
        // test body goes on.
        QVERIFY(QFile::remove(path));
        break;
    case EmptyFile:
        WriteFile(path, QByteArray());
        break;
    case FourRecords:
        game.WriteStage(1, StageRecords(1, 4));
        break;
    case Unreadable:
        // The file stays on disk untouched; only its name is listed in files.Unreadable.
        files.Unreadable << LocalName(1);
        break;
    case MissingPicture:
        records[0].picture = "пропал.bmp";
        game.WriteStage(1, records);
        break;
    }
}

// Undoes any fault from Break: clearing Unreadable and rewriting five fresh stage-1 records covers
// a removed, emptied, shortened or unreadable file and replaces the record whose picture was
// missing.
void Mend(GameFixture& game, TestFiles& files) {
    files.Unreadable.clear();
    game.WriteStage(1, StageRecords(1, 5));
}

// The columns shared by startFailures and restartFailures: the fault is kept as an int and cast
// back to Fault after QFETCH, and says holds the fragments the error box must show besides those
// that VerifyFileError adds itself.
void AddFaults() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("says");
    QTest::newRow("no file") << int(NoFile) << QStringList{"Не найден файл вопросов"};
    QTest::newRow("empty file") << int(EmptyFile)
                                << QStringList{"пуст: в нём нет ни одного вопроса", "не меньше 5 вопросов"};
    QTest::newRow("four records") << int(FourRecords)
                                  << QStringList{"только 4 вопроса", "не меньше 5 вопросов"};
    QTest::newRow("unreadable") << int(Unreadable)
                                << QStringList{"Не удалось прочитать файл вопросов", "Отказано в доступе."};
}

// Expects exactly one box, flagged as an error, whose text holds each fragment of says, the
// stage-1 local path in «» and the closing sentence; the whole text is printed on failure so a
// mismatch shows what was said.
void VerifyFileError(const GameFixture& game, const QStringList& says) {
    QCOMPARE(int(game.Dialogs.Shown.size()), 1);
    const RecordingDialogs::Box& box = game.Dialogs.Shown.front();
    QVERIFY(box.error);
    // toNativeSeparators makes the expected path use the platform's separators, as the message
    // does.
    const QString file = "«" + QDir::toNativeSeparators(game.Dir.filePath(LocalName(1))) + "»";
    for (const QString& part : says + QStringList{file, "Игру начать нельзя."})
        QVERIFY2(box.text.contains(part), qPrintable(box.text));
}

} // namespace

class TestGameStart : public QObject {
    Q_OBJECT

private slots:
    void firstStart();
    void firstPicture_data();
    void firstPicture();
    void startFailures_data();
    void startFailures();
    void missingPictureAtStart();
    void restartRestoresTheBoard();
    void restartKeepsFirstGradeFolder();
    void networkFileMissing_data();
    void networkFileMissing();
    void restartFailures_data();
    void restartFailures();
    void pupilNamedOnceAtTheFirstStart_data();
    void pupilNamedOnceAtTheFirstStart();
};

// Checks the whole state after the first start from the start hot zone: window, first question,
// score list, grade ladder, counters and the three lifelines all ready.
void TestGameStart::firstStart() {
    GameFixture game;
    TForm1* f = game.Form1;
    QCOMPARE(game.WindowState(), BeforeFirstGame);
    f->ComboBox1->Text = QStringLiteral("9кл");

    game.Start();
    QCOMPARE(game.WindowState(), Playing);
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.1"));
    QCOMPARE(game.Captions(), (QStringList{"Верно 1.1", "Неверно 1.1/1", "Неверно 1.1/2", "Неверно 1.1/3"}));
    QCOMPARE(int(f->ListBox5->Top), 322);
    QCOMPARE(f->ListBox5->Items.List(), QStringList{"    1        -       1-"});
    // Sixteen ladder entries against fifteen questions left: the first entry is empty and the last
    // is "5+".
    QCOMPARE(f->Game.GradeLadder().size(), size_t(16));
    QCOMPARE(f->Game.GradeLadder()[0], QByteArray());
    QCOMPARE(f->Game.GradeLadder()[15], QByteArray("5+"));
    // The grade typed in the combo box before the start becomes the grade folder.
    QCOMPARE(f->Game.GradeFolder(), QStringLiteral("9кл"));
    QCOMPARE(f->Game.QuestionFile(), LocalName(1));
    QCOMPARE(f->Game.QuestionsLeft(), 15);
    QCOMPARE(f->Game.CurrentQuestion(), 1);
    QCOMPARE(f->Game.SafeGrade(), 1);
    QCOMPARE(int(f->Game.GameActive()), 1);
    QCOMPARE(QList<int>({f->Game.FiftyFiftyState(), f->Game.TextbookState(), f->Game.NotesState()}),
             QList<int>({1, 1, 1}));
    QVERIFY(game.Dialogs.Shown.empty());

    // The start hot zone works once per run.
    const int seeds = game.Draws.Seeds;
    // An unchanged Draws.Seeds after this second Start is the evidence that the hot zone did
    // nothing the second time.
    game.Start();
    QCOMPARE(game.Draws.Seeds, seeds);
}

void TestGameStart::firstPicture_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << QString() << false;
    QTest::newRow("Cyrillic name") << QStringLiteral("маятник.bmp") << true;
}

void TestGameStart::firstPicture() {
    QFETCH(QString, picture);
    QFETCH(bool, shown);
    GameFixture game;
    TForm1* f = game.Form1;
    // The image exists in both rows, so the "none" row proves that an empty picture field shows
    // nothing even when a file is at hand; the 12 by 8 size is compared below.
    QImage(12, 8, QImage::Format_RGB32).save(game.Dir.filePath("маятник.bmp"));
    QList<Record> records = StageRecords(1, 5);
    records[0].picture = picture;
    game.WriteStage(1, records);

    game.Start();
    QCOMPARE(bool(f->Image2->Visible), shown);
    QCOMPARE(f->Image2->Picture.Empty(), !shown);
    if (shown)
        QCOMPARE(f->Image2->Picture.Graphic().size(), QSize(12, 8));
    // The picture is read from the game directory itself and the picture folder stays empty.
    QCOMPARE(f->Game.PictureFolder(), QString());
    QVERIFY(game.Dialogs.Shown.empty());
}

void TestGameStart::startFailures_data() {
    AddFaults();
}

// A failed start must leave the window before the first game, inactive, with an empty bank and a
// blank memo; after Mend the same Start must then work.
void TestGameStart::startFailures() {
    QFETCH(int, fault);
    QFETCH(QStringList, says);
    GameFixture game;
    TestFiles files;
    TForm1* f = game.Form1;
    Break(game, files, Fault(fault));

    game.Start();
    VerifyFileError(game, says);
    QCOMPARE(game.WindowState(), BeforeFirstGame);
    QCOMPARE(int(f->Game.GameActive()), 0);
    QCOMPARE(f->Game.Bank().Size(), 0);
    // Joining the lines gives an empty string only if every line is empty.
    QVERIFY(f->Memo1->Lines.List().join("").isEmpty());

    // Once the teacher mends the file the next click starts.
    Mend(game, files);
    game.Start();
    QCOMPARE(game.WindowState(), Playing);
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.1"));
}

// Only the error flag is checked here, since MissingPicture has no row with message fragments.
void TestGameStart::missingPictureAtStart() {
    GameFixture game;
    TestFiles files;
    TForm1* f = game.Form1;
    Break(game, files, MissingPicture);

    game.Start();
    QCOMPARE(int(game.Dialogs.Shown.size()), 1);
    QVERIFY(game.Dialogs.Shown.front().error);
    QCOMPARE(game.WindowState(), BeforeFirstGame);
    QCOMPARE(int(f->Game.GameActive()), 0);

    Mend(game, files);
    game.Start();
    QCOMPARE(game.WindowState(), Playing);
}

void TestGameStart::restartRestoresTheBoard() {
    GameFixture game;
    TForm1* f = game.Form1;
    game.Start();
    // What the lifelines leave behind: used looks, hidden buttons, used states.
    f->Label1->Click();
    f->Label3->Click();
    f->Form2->Close();
    game.PlayTo(7);
    f->Label2->Click();
    QCOMPARE(f->Label2->Caption.Get(), QStringLiteral("  X"));
    game.AnswerWrong();
    QCOMPARE(f->Memo1->Text.Get(), QStringLiteral("Вы заработали оценку - 2"));

    // Button1 is «ДА»; the restart must undo everything the lifelines and the lost game changed.
    f->Button1->Click();
    QCOMPARE(game.WindowState(), Playing);
    QCOMPARE(game.PanelLook(), QuestionLook);
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.1"));
    QCOMPARE(game.Captions(), (QStringList{"Верно 1.1", "Неверно 1.1/1", "Неверно 1.1/2", "Неверно 1.1/3"}));
    for (int n = 1; n <= 4; ++n)
        QVERIFY(game.Button(n)->Visible);
    QCOMPARE(int(f->ListBox5->Top), 322);
    QCOMPARE(f->ListBox5->Items.List(), QStringList{"    1        -       1-"});
    struct Look {
        TLabel* label;
        QString caption;
        int left, top;
    };
    // Each lifeline label must get back its caption, position, font size 10 and white colour,
    // whatever its used look had changed.
    for (const Look& look : {Look{f->Label1, "Учебник", 644, 29}, Look{f->Label2, "50:50", 592, 30},
                             Look{f->Label3, "Конспект", 721, 28}}) {
        QCOMPARE(look.label->Caption.Get(), look.caption);
        QCOMPARE(QPoint(look.label->Left, look.label->Top), QPoint(look.left, look.top));
        QCOMPARE(look.label->Font.Size.Get(), 10);
        QCOMPARE(look.label->Font.Color.Get(), clWhite);
    }
    QCOMPARE(f->Game.QuestionFile(), LocalName(1));
    QCOMPARE(f->Game.SafeGrade(), 1);
    QCOMPARE(f->Game.QuestionsLeft(), 15);
    QCOMPARE(f->Game.CurrentQuestion(), 1);
    QCOMPARE(QList<int>({f->Game.FiftyFiftyState(), f->Game.TextbookState(), f->Game.NotesState()}),
             QList<int>({1, 1, 1}));
    // The last box text is still the one from the wrong answer.
    QCOMPARE(game.Dialogs.Texts().last(), QStringLiteral("Наверное в школе этому не учат!!!"));
}

void TestGameStart::restartKeepsFirstGradeFolder() {
    GameFixture game;
    TestFiles files;
    TForm1* f = game.Form1;
    // RadioButton1 selects the network variant.
    f->Form3->RadioButton1->Checked = true;
    // The two grades get different first questions, so the question on screen tells which folder
    // was read; only 8кл also gets a picture.
    for (const QString grade : {"8кл", "10кл"}) {
        QList<Record> records = StageRecords(1, 5);
        records[0].question = "Вопрос для " + grade;
        records[0].picture = "рис.bmp";
        files.Network[NetworkStageFile(1, TeacherHost(), grade)] = QuestionFileBytes(records);
    }
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    QImage(4, 3, QImage::Format_RGB32).save(&picture, "BMP");
    // The picture path is made from the question file path by swapping its file name, so the
    // picture lies in the same grade folder.
    files.Network[NetworkStageFile(1, TeacherHost(), "8кл").replace("вопросы1.txt", "рис.bmp")] =
        picture.data();

    f->ComboBox1->Text = QStringLiteral("8кл");
    game.Start();
    QCOMPARE(game.Question(), QStringLiteral("Вопрос для 8кл"));
    QCOMPARE(f->Image2->Picture.Graphic().size(), QSize(4, 3)); // from the grade's own folder
    f->Label4->Click();
    // The grade changes after the first start; the restart below must ignore it and keep 8кл.
    f->ComboBox1->Text = QStringLiteral("10кл");

    f->Button1->Click();
    QCOMPARE(f->Game.GradeFolder(), QStringLiteral("8кл"));
    QCOMPARE(f->Game.QuestionFile(), NetworkStageFile(1, TeacherHost(), "8кл"));
    QCOMPARE(game.Question(), QStringLiteral("Вопрос для 8кл"));
    QCOMPARE(game.WindowState(), Playing);
}

void TestGameStart::networkFileMissing_data() {
    QTest::addColumn<bool>("localFile");
    QTest::newRow("local file stands in") << true;
    QTest::newRow("no local file either") << false;
}

// With the network variant and no network file registered for 11кл, the local file is used if
// present; otherwise the error names both places.
void TestGameStart::networkFileMissing() {
    QFETCH(bool, localFile);
    GameFixture game;
    TestFiles files;
    TForm1* f = game.Form1;
    f->Form3->RadioButton1->Checked = true;
    f->ComboBox1->Text = QStringLiteral("11кл");
    if (!localFile)
        QVERIFY(QFile::remove(game.Dir.filePath(LocalName(1))));

    game.Start();
    if (localFile) {
        QVERIFY(game.Dialogs.Shown.empty());
        QCOMPARE(f->Game.QuestionFile(), LocalName(1));
        QCOMPARE(game.WindowState(), Playing);
        return;
    }
    // The teacher learns both places the game looked in.
    VerifyFileError(game, {"«" + NetworkStageFile(1, TeacherHost(), "11кл") + "»"});
    QCOMPARE(game.WindowState(), BeforeFirstGame);
}

void TestGameStart::restartFailures_data() {
    AddFaults();
    // No fragments: restartFailures checks only the error flag for this row.
    QTest::newRow("missing picture") << int(MissingPicture) << QStringList{};
}

void TestGameStart::restartFailures() {
    QFETCH(int, fault);
    QFETCH(QStringList, says);
    GameFixture game;
    TestFiles files;
    TForm1* f = game.Form1;
    game.Start();
    game.PlayTo(3);
    f->Label4->Click();
    const QString result = f->Memo1->Text;
    // Clearing the boxes from the finished game makes VerifyFileError's count of one refer to the
    // restart's box alone.
    game.Dialogs.Shown.clear();
    Break(game, files, Fault(fault));

    f->Button1->Click();
    if (fault == MissingPicture) {
        QCOMPARE(int(game.Dialogs.Shown.size()), 1);
        QVERIFY(game.Dialogs.Shown.front().error);
    } else {
        VerifyFileError(game, says);
        QCOMPARE(f->Game.Bank().Size(), 0);
    }
    // The ended game's screen is back with its prompt, so the player can try again rather than
    // only quit.
    QCOMPARE(game.WindowState(), Ended);
    QCOMPARE(game.PanelLook(), ResultLook);
    QCOMPARE(f->Memo1->Text.Get(), result);
    // Ended at question 3, the score list has moved up two steps of 17 from its start position of
    // 322.
    QCOMPARE(int(f->ListBox5->Top), 322 - 2 * 17);
    QCOMPARE(f->ListBox5->Items.List(), QStringList{"    3        -       1+"});

    Mend(game, files);
    f->Button1->Click();
    QCOMPARE(game.WindowState(), Playing);
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.1"));
}

void TestGameStart::pupilNamedOnceAtTheFirstStart_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("typed"); // what the window gives back
    QTest::addColumn<int>("asked");
    // The name is asked only when JournalAskName is true and the journal is not switched off.
    QTest::newRow("asked") << QByteArray("[General]\nJournalAskName=true\n") << "Иванова Мария" << 1;
    QTest::newRow("asked, no name given") << QByteArray("[General]\nJournalAskName=true\n") << "" << 1;
    QTest::newRow("not asked without the setting") << QByteArray() << "Иванова Мария" << 0;
    QTest::newRow("not asked with no journal kept")
        << QByteArray("[General]\nJournalAskName=true\nJournal=off\n") << "Иванова Мария" << 0;
}

// «Игра» asks who plays before question 1 is on screen and before its time runs; «ДА» keeps the
// pupil without asking again.
void TestGameStart::pupilNamedOnceAtTheFirstStart() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, typed);
    QFETCH(int, asked);
    // Declared before the fixture, so it outlives the game, as locals are destroyed in reverse
    // order.
    const SettingsFiles files({}, settings);
    ScriptedClock clock;
    ScriptedPupilNames names;
    // A second name is scripted so that a second ask would show up in the count of Previous at
    // «ДА».
    names.Names = QStringList{typed, QStringLiteral("Другой Ученик")};
    GameFixture game;
    TForm1* f = game.Form1;
    QString whileAsked;
    // Runs while the name window is open: it records the window state, question text and phase,
    // then moves the clock 40 seconds on.
    names.WhileOpen = [&] {
        whileAsked = QStringLiteral("%1, panel «%2», game %3")
                         .arg(game.WindowState(), game.Question())
                         .arg(int(f->Game.CurrentPhase()));
        clock.Advance(40); // the pupil types for a while
    };
    QList<journal::GameRecord> records;
    QObject::connect(&f->Recorder, &recording::GameRecorder::Recorded,
                     [&](const journal::GameRecord& record) { records << record; });

    game.Start();
    QCOMPARE(game.WindowState(), Playing);
    QCOMPARE(int(names.Previous.size()), asked);
    if (asked) {
        QCOMPARE(names.Over, f->Widget());
        // Previous keeps the name handed to each call; the first call gets an empty one.
        QCOMPARE(names.Previous.front(), QString());
        QCOMPARE(whileAsked, QStringLiteral("%1, panel «», game %2")
                                 .arg(BeforeFirstGame)
                                 .arg(int(game::Phase::BeforeFirstGame)));
    }
    clock.Advance(5);
    game.AnswerWrong();
    f->Button1->Click(); // «ДА»
    QCOMPARE(int(names.Previous.size()), asked);
    f->Label4->Click();

    const QString pupil = asked ? typed : QString();
    // One record for the game lost by the wrong answer and one for the game ended by Label4, both
    // with the same pupil.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].Pupil, pupil);
    QCOMPARE(records[1].Pupil, pupil);
    // The first question's time began once the name was given.
    QCOMPARE(records[0].Questions.front().Seconds, 5.0);
}

// The generated main runs each private slot in turn, feeding each *_data slot's rows to its test.
QTEST_MAIN(TestGameStart)
#include "TestGameStart.moc"
