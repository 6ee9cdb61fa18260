// SPDX-License-Identifier: GPL-3.0-or-later
// Answering, the stage changes and the three endings, played on the real main window.

#include "GameFixture.h"

#include "lifelines/TForm2.h"
#include "support/FakeFiles.h"
#include "support/Pictures.h"

using namespace bravikon;
using namespace bravikon::test;
using bravikon::game::EndCause;
using bravikon::game::GameEnd;

namespace {

// Expected text of the box after a right answer, with the grade appended: "2-" gives a message
// that ends in "-> 2-".
QString GradeMessage(const QString& grade) {
    // The second word starts with a Latin o.
    return QStringLiteral("Ваш ") + QLatin1Char('o') +
           QStringLiteral("твет правильный!!!  Вы заработали осенку -> ") + grade;
}

// Text of the box shown after a wrong answer, before the result appears in the panel.
const QString Wrong = QStringLiteral("Наверное в школе этому не учат!!!");
// Panel text when nothing was earned, as after a wrong answer or a stop at question 1.
const QString Nothing = QStringLiteral("Вы ничего не заработали!!!");

// Panel text when a grade was earned, for example "Вы заработали оценку - 2".
QString Earned(const QString& grade) {
    return QStringLiteral("Вы заработали оценку - ") + grade;
}

// A bitmap whose size tells which picture it is.
QByteArray Bitmap(QSize size) {
    return FilledPicture("BMP", size, Qt::darkCyan);
}

// Each record gets its own picture size, so a shown image identifies its record: record 1 gives
// 3x2 and record 2 gives 4x3.
QSize PictureSize(int record) {
    return QSize(record + 2, record + 1);
}

// Tells the test each time the game looks for a file, before it is answered: a slow share
// answers late, and meanwhile the screen is repainted.
class WatchedFiles : public FakeFiles {
public:
    // Looking runs before the lookup is passed on, so the callback sees the window exactly as it
    // stands while the answer is still pending.
    bool FileExists(const QString& path) override {
        if (Looking)
            Looking(path);
        return FakeFiles::FileExists(path);
    }
    // Reads are reported to Looking in the same way as existence checks.
    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        if (Looking)
            Looking(path);
        return FakeFiles::OpenRead(path);
    }

    // Optional: while it is empty, lookups go straight through to FakeFiles.
    std::function<void(const QString&)> Looking;
};

} // namespace

// The slots are declared here and defined out of line below; each one builds its own GameFixture.
class TestGamePlay : public QObject {
    Q_OBJECT

private slots:
    void fullGameThroughBothStages();
    void stageFileLoadedBeforeGradeMessage_data();
    void stageFileLoadedBeforeGradeMessage();
    void wrongAnswer_data();
    void wrongAnswer();
    void stop_data();
    void stop();
    void buttonsHiddenByFiftyFiftyComeBack();
    void stageFileFailures_data();
    void stageFileFailures();
    void vanishedStageFileHidesPicture_data();
    void vanishedStageFileHidesPicture();
    void absolutePictureNamesAreNeverOpened_data();
    void absolutePictureNamesAreNeverOpened();
    void nextQuestionNeverBesideTheLastPicture_data();
    void nextQuestionNeverBesideTheLastPicture();
    void brokenPictureLetsGameGoOn();
    void quit_data();
    void quit();
    void unfinishedGameEndsOnce_data();
    void unfinishedGameEndsOnce();
};

// Every question is answered right through all three stage files, ending in a win and then a
// restart through Button1.
void TestGamePlay::fullGameThroughBothStages() {
    GameFixture game;
    // Right answers at varying slots, so that only a button showing the right text wins.
    for (int d : DrawsForLoad(5, {3, 1, 4, 2}))
        game.Draws.Script.push_back(d);
    for (int d : DrawsForLoad(6, {2, 4, 3, 1}))
        game.Draws.Script.push_back(d);
    for (int d : DrawsForLoad(4, {4, 3, 2, 1}))
        game.Draws.Script.push_back(d);
    TForm1* f = game.Form1;

    game.Start();
    QCOMPARE(game.WindowState(), Playing);

    const QStringList grades = {"1-", "1",  "1+", "2-", "2",  "2+", "3-",
                                "3",  "3+", "4-", "4",  "4+", "5-", "5"};
    const QStringList questions = {"Вопрос 1.2", "Вопрос 1.3", "Вопрос 1.4", "Вопрос 1.5", "Вопрос 2.1",
                                   "Вопрос 2.2", "Вопрос 2.3", "Вопрос 2.4", "Вопрос 2.5", "Вопрос 2.6",
                                   "Вопрос 3.1", "Вопрос 3.2", "Вопрос 3.3", "Вопрос 3.4"};
    QList<int> rightButtons;
    // After k right answers: k grade boxes, question k+1 on screen, ListBox5 raised 17 px per
    // answer from 322 (k=1 gives 305) and showing ListBox1 row 15-k, with 15-k questions left.
    for (int k = 1; k <= 14; ++k) {
        rightButtons << game.RightButton();
        game.AnswerRight();
        QCOMPARE(game.Dialogs.Texts().size(), k);
        QCOMPARE(game.Dialogs.Texts().last(), GradeMessage(grades[k - 1]));
        QCOMPARE(game.Question(), questions[k - 1]);
        QCOMPARE(int(f->ListBox5->Top), 322 - 17 * k);
        QCOMPARE(f->ListBox5->Items.List(), QStringList{f->ListBox1->Items[15 - k]});
        QCOMPARE(f->Game.QuestionsLeft(), 15 - k);
        QCOMPARE(game.WindowState(), Playing);
    }
    QCOMPARE(f->ListBox5->Items.List(), QStringList{"   15       -       5+"});
    // 11 is the value set at the 11th answer, when stage 3 was loaded (see
    // stageFileLoadedBeforeGradeMessage).
    QCOMPARE(f->Game.SafeGrade(), 11);

    rightButtons << game.RightButton();
    game.AnswerRight();
    // Every recorded slot matches the scripted order, so each win came from the button whose text
    // was right, not from a fixed slot.
    QCOMPARE(rightButtons, (QList<int>{3, 1, 4, 2, 3, 2, 4, 3, 1, 2, 4, 4, 3, 2, 1}));
    QCOMPARE(game.Dialogs.Texts().size(), 14); // no box for the win
    // The win shows its result in the panel instead of a box.
    QCOMPARE(f->Memo1->Text.Get(),
             QStringLiteral("Вы получаете. - 5+ Можете попробовать попросить у Жублянова ДВЕ пятёрки"));
    QCOMPARE(game.WindowState(), Ended);
    QCOMPARE(game.PanelLook(), ResultLook);
    // 322 - 17*14 = 84: the win leaves ListBox5 where the 14th answer put it.
    QCOMPARE(int(f->ListBox5->Top), 84);
    QCOMPARE(f->Game.QuestionsLeft(), 0);
    // After a win GameActive is 0, unlike after a wrong answer or a stop, where it stays 1.
    QCOMPARE(f->Game.CurrentQuestion(), 1);
    QCOMPARE(int(f->Game.GameActive()), 0);

    // Button1 starts a new game from the first question of stage 1.
    f->Button1->Click();
    QCOMPARE(game.WindowState(), Playing);
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.1"));
    QCOMPARE(int(f->Game.GameActive()), 1);
}

// The rows sit at the two stage boundaries: 5 answers use up stage 1's five records, and 11
// answers also use stage 2's six.
void TestGamePlay::stageFileLoadedBeforeGradeMessage_data() {
    QTest::addColumn<int>("rightAnswers");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("oldQuestion");
    QTest::addColumn<QString>("newQuestion");
    QTest::addColumn<int>("safeGrade");
    QTest::addColumn<QString>("grade");
    QTest::newRow("5th: stage 2") << 5 << "Вопросы2.txt"
                                  << "Вопрос 1.5"
                                  << "Вопрос 2.1" << 5 << "2";
    QTest::newRow("11th: stage 3") << 11 << "Вопросы3.txt"
                                   << "Вопрос 2.6"
                                   << "Вопрос 3.1" << 11 << "4";
}

// Inside the grade box the next stage's file and bank are already loaded and the safe grade is
// already set, yet the panel still shows the question just answered; the new question appears only
// once the box is closed.
void TestGamePlay::stageFileLoadedBeforeGradeMessage() {
    QFETCH(int, rightAnswers);
    QFETCH(QString, file);
    QFETCH(QString, oldQuestion);
    QFETCH(QString, newQuestion);
    QFETCH(int, safeGrade);
    QFETCH(QString, grade);
    GameFixture game;
    TForm1* f = game.Form1;
    game.Start();
    game.PlayTo(rightAnswers);

    QString fileAtBox, bankAtBox, panelAtBox;
    int safeGradeAtBox = 0;
    game.Dialogs.WhileOpen = [&](const RecordingDialogs::Box&) {
        fileAtBox = f->Game.QuestionFile();
        // The bank holds Windows-1251 bytes, so the entry is converted before comparing; here
        // index 1 holds the new stage's first question.
        bankAtBox = FromCp1251(f->Game.Bank().Questions[1]);
        panelAtBox = game.Question();
        safeGradeAtBox = f->Game.SafeGrade();
    };
    game.AnswerRight();
    QCOMPARE(game.Dialogs.Texts().last(), GradeMessage(grade));
    QCOMPARE(fileAtBox, file);
    QCOMPARE(bankAtBox, newQuestion);
    QCOMPARE(panelAtBox, oldQuestion);
    QCOMPARE(safeGradeAtBox, safeGrade);
    QCOMPARE(game.Question(), newQuestion);
    // Question numbering within the game starts again at 1 in each new stage.
    QCOMPARE(f->Game.CurrentQuestion(), 1);
}

// A wrong answer falls back to the last safe level: nothing at question 1, "1-" for questions 2 to
// 5, "2" for 6 to 11 and "4" for 12 to 15.
void TestGamePlay::wrongAnswer_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("result");
    QTest::newRow("question 1") << 1 << Nothing;
    QTest::newRow("question 2") << 2 << Earned("1-");
    QTest::newRow("question 5") << 5 << Earned("1-");
    QTest::newRow("question 6") << 6 << Earned("2");
    QTest::newRow("question 11") << 11 << Earned("2");
    QTest::newRow("question 12") << 12 << Earned("4");
    QTest::newRow("question 15") << 15 << Earned("4");
}

// Besides showing the result, a wrong answer leaves the counters and GameActive as they were, and
// ListBox5 stays on the last right answer's row: question 6 gives 322-17*5 = 237.
void TestGamePlay::wrongAnswer() {
    QFETCH(int, question);
    QFETCH(QString, result);
    GameFixture game;
    TForm1* f = game.Form1;
    game.Start();
    game.PlayTo(question);
    const int left = f->Game.QuestionsLeft();
    const int current = f->Game.CurrentQuestion();
    const QString shown = game.Question();
    QString panelAtBox;
    // The panel is captured while the Wrong box is open, to compare with the question that was on
    // screen before.
    game.Dialogs.WhileOpen = [&](const RecordingDialogs::Box&) { panelAtBox = game.Question(); };

    game.AnswerWrong();
    QCOMPARE(game.Dialogs.Texts().last(), Wrong);
    QCOMPARE(panelAtBox, shown); // the result comes only once the box is closed
    QCOMPARE(f->Memo1->Text.Get(), result);
    QCOMPARE(game.WindowState(), Ended);
    QCOMPARE(game.PanelLook(), ResultLook);
    QCOMPARE(f->Game.QuestionsLeft(), left);
    QCOMPARE(f->Game.CurrentQuestion(), current);
    QCOMPARE(int(f->Game.GameActive()), 1);
    QCOMPARE(int(f->ListBox5->Top), 322 - 17 * (question - 1));
}

// A stop keeps the grade of the last right answer rather than the safe level: at question 8 there
// have been 7 right answers, giving the 7th grade, "3-".
void TestGamePlay::stop_data() {
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("result");
    QTest::newRow("question 1") << 1 << Nothing;
    QTest::newRow("question 8") << 8 << Earned("3-");
    QTest::newRow("question 15") << 15 << Earned("5");
}

// The stop zone Label4 ends the game without any box, sets the textbook and notes states to 2 and
// leaves fifty-fifty at 1 in these rows, where no lifeline was used.
void TestGamePlay::stop() {
    QFETCH(int, question);
    QFETCH(QString, result);
    GameFixture game;
    TForm1* f = game.Form1;
    game.Start();
    game.PlayTo(question);
    // Box count before the stop, so the compare below shows the stop added none.
    const int boxes = game.Dialogs.Shown.size();

    f->Label4->Click();
    QCOMPARE(int(game.Dialogs.Shown.size()), boxes);
    QCOMPARE(f->Memo1->Text.Get(), result);
    QCOMPARE(game.WindowState(), Ended);
    QCOMPARE(game.PanelLook(), ResultLook);
    QCOMPARE(f->Game.TextbookState(), 2);
    QCOMPARE(f->Game.NotesState(), 2);
    QCOMPARE(f->Game.FiftyFiftyState(), 1);
    QCOMPARE(int(f->Game.GameActive()), 1);
    QCOMPARE(f->Game.QuestionsLeft(), 16 - question);
    QCOMPARE(int(f->ListBox5->Top), 322 - 17 * (question - 1));
}

// Buttons are hidden directly, as fifty-fifty would hide them; the next question shows all four
// again, but an ending leaves them hidden until the restart.
void TestGamePlay::buttonsHiddenByFiftyFiftyComeBack() {
    GameFixture game;
    TForm1* f = game.Form1;
    game.Start();
    game.Button(2)->Visible = false;
    game.Button(4)->Visible = false;

    game.AnswerRight();
    for (int n = 1; n <= 4; ++n)
        QVERIFY(game.Button(n)->Visible);
    QCOMPARE(game.Captions(), (QStringList{"Верно 1.2", "Неверно 1.2/1", "Неверно 1.2/2", "Неверно 1.2/3"}));

    // An ending leaves them as they are; the restart shows them again.
    game.Button(3)->Visible = false;
    f->Label4->Click();
    QVERIFY(!game.Button(3)->Visible);
    f->Button1->Click();
    QVERIFY(game.Button(3)->Visible);
}

// records -1 deletes the file; stage 2 needs at least 6 records and stage 3 at least 4, so each of
// these files fails when the game moves into its stage.
void TestGamePlay::stageFileFailures_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("records"); // -1: no file at all
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("result");
    QTest::newRow("stage 2 missing") << 2 << -1 << false << "Не найден файл вопросов" << Earned("2");
    QTest::newRow("stage 2 one short")
        << 2 << 5 << false << "только 5 вопросов, а для этапа 2 (вопросы 6–11) нужно не меньше 6 вопросов"
        << Earned("2");
    QTest::newRow("stage 3 empty")
        << 3 << 0 << false
        << "пуст: в нём нет ни одного вопроса, а для этапа 3 (вопросы 12–15) нужно не меньше 4 вопросов"
        << Earned("4");
    QTest::newRow("stage 3 one record") << 3 << 1 << false << "только 1 вопрос, а для этапа 3" << Earned("4");
    QTest::newRow("stage 3 unreadable")
        << 3 << 4 << true << "Не удалось прочитать файл вопросов" << Earned("4");
}

// Once the stage file is broken, the answer that completes the previous stage brings exactly one
// error box in place of the grade message, ends the game with the grade shown in result and
// empties the bank; a new game then starts normally.
void TestGamePlay::stageFileFailures() {
    QFETCH(int, stage);
    QFETCH(int, records);
    QFETCH(bool, unreadable);
    QFETCH(QString, problem);
    QFETCH(QString, result);
    GameFixture game;
    // TestFiles registers itself with SetFiles in its constructor and unregisters in its
    // destructor, so it serves the whole slot and passes every path except the Unreadable ones on
    // to the disk.
    TestFiles files;
    TForm1* f = game.Form1;
    const QString name = LocalName(stage);
    if (records < 0)
        QVERIFY(QFile::remove(game.Dir.filePath(name)));
    else
        game.WriteStage(stage, StageRecords(stage, records));
    if (unreadable)
        files.Unreadable << name;
    game.Start();
    // 5 or 11 right answers leave the last question of the previous stage on screen, so the next
    // right answer loads the broken file.
    game.PlayTo(stage == 2 ? 5 : 11);
    const int boxes = game.Dialogs.Shown.size();

    game.AnswerRight();
    QCOMPARE(int(game.Dialogs.Shown.size()), boxes + 1); // the file's error, no grade message
    const RecordingDialogs::Box& box = game.Dialogs.Shown.back();
    QVERIFY(box.error);
    QVERIFY2(box.text.contains(problem), qPrintable(box.text));
    // The box names the file by its full path with native separators, set inside guillemets.
    QVERIFY2(box.text.contains("«" + QDir::toNativeSeparators(game.Dir.filePath(name)) + "»"),
             qPrintable(box.text));
    if (unreadable)
        QVERIFY2(box.text.contains("Отказано в доступе."), qPrintable(box.text));
    QVERIFY2(box.text.contains("Игра остановлена"), qPrintable(box.text));
    // The result is "2" when stage 2 fails and "4" when stage 3 fails, the grades of the 5th and
    // 11th answers.
    QCOMPARE(f->Memo1->Text.Get(), result);
    QCOMPARE(game.WindowState(), Ended);
    QCOMPARE(f->Game.Bank().Size(), 0);

    // The next game starts as usual.
    f->Button1->Click();
    QCOMPARE(game.WindowState(), Playing);
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.1"));
}

// The stage file vanishes either from the real disk or from the FakeFiles seam.
void TestGamePlay::vanishedStageFileHidesPicture_data() {
    QTest::addColumn<bool>("throughSeam");
    QTest::newRow("deleted from the disk") << false;
    QTest::newRow("gone through the file seam") << true;
}

// The stage file goes away while question 2 is on screen: the questions after it must not be
// shown beside question 2's picture.
void TestGamePlay::vanishedStageFileHidesPicture() {
    QFETCH(bool, throughSeam);
    GameFixture game;
    TForm1* f = game.Form1;
    QList<Record> records = StageRecords(1, 5);
    for (int i = 1; i <= 5; ++i)
        records[i - 1].picture = QStringLiteral("рисунок%1.bmp").arg(i);
    // Stays null in the disk row; in the seam row it holds both the stage file and the pictures.
    std::unique_ptr<FakeFiles> files;
    if (throughSeam) {
        files = std::make_unique<FakeFiles>();
        files->Add(LocalName(1), QuestionFileBytes(records));
        for (int i = 1; i <= 5; ++i)
            files->Add(records[i - 1].picture, Bitmap(PictureSize(i)));
    } else {
        game.WriteStage(1, records);
        for (int i = 1; i <= 5; ++i)
            WriteFile(game.Dir.filePath(records[i - 1].picture), Bitmap(PictureSize(i)));
    }

    game.Start();
    game.AnswerRight();
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.2"));
    // Question 2's picture (4x3) is shown before the file goes away.
    QCOMPARE(f->Image2->Picture.Graphic().size(), PictureSize(2));
    QVERIFY(f->Image2->Visible);
    // Captured so that later questions can be shown to keep the same picture folder.
    const QString folder = f->Game.PictureFolder();

    if (throughSeam)
        files->Contents.erase(LocalName(1));
    else
        QVERIFY(QFile::remove(game.Dir.filePath(LocalName(1))));
    // Questions 3 to 5 still come from the bank already in memory, so their text and captions
    // appear, but with no picture beside them.
    for (int q = 3; q <= 5; ++q) {
        game.AnswerRight();
        const QString id = QStringLiteral("1.%1").arg(q);
        QCOMPARE(game.Question(), "Вопрос " + id);
        QCOMPARE(game.Captions(), QStringList({"Верно " + id, "Неверно " + id + "/1", "Неверно " + id + "/2",
                                               "Неверно " + id + "/3"}));
        QVERIFY2(!f->Image2->Visible, qPrintable(QStringLiteral("question %1").arg(q)));
        QCOMPARE(f->Game.PictureFolder(), folder);
    }
    for (const RecordingDialogs::Box& box : game.Dialogs.Shown)
        QVERIFY2(!box.error, qPrintable(box.text));
    QCOMPARE(game.Dialogs.Shown.size(), size_t(4)); // the grade after each right answer
    QCOMPARE(game.WindowState(), Playing);
}

// Refused names are UNC, rooted with either kind of slash, drive-absolute and drive-relative
// (c:x.bmp); a subfolder or a .. name is accepted; each name is tried both as a question picture
// and as a notes picture.
void TestGamePlay::absolutePictureNamesAreNeverOpened_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("notes");
    const QList<std::pair<const char*, bool>> names = {
        {"\\\\host\\share\\x.bmp", true},
        {"\\x.bmp", true},
        {"/x.bmp", true},
        {"C:\\x.bmp", true},
        {"c:x.bmp", true},
        {"рисунки\\x.bmp", false},
        {"..\\общие\\x.bmp", false},
    };
    for (bool notes : {false, true}) {
        for (const auto& [name, refused] : names)
            QTest::addRow("%s %s", notes ? "notes" : "question", name)
                << QString::fromUtf8(name) << refused << notes;
    }
}

// A picture name is a file beside the question file: an absolute one is refused before anything
// is asked of the file system, so a question file cannot send a pupil's computer to another host.
void TestGamePlay::absolutePictureNamesAreNeverOpened() {
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QFETCH(bool, notes);
    GameFixture game;
    TForm1* f = game.Form1;
    QList<Record> records = StageRecords(1, 5);
    (notes ? records[0].notes : records[0].picture) = name;
    FakeFiles files;
    files.Add(LocalName(1), QuestionFileBytes(records));
    // Present in the seam, so only the name's form can keep it from being read.
    files.Add(name, Bitmap(QSize(6, 4)));

    // The start loads question 1 and its picture; in the notes rows, Label3 then opens the notes
    // and their picture.
    game.Start();
    if (notes)
        f->Label3->Click();

    // Every path the game checked for or opened through the seam.
    const QStringList touched = files.Asked + files.Opened;
    // An accepted name must have been touched, and a refused one never.
    QVERIFY2(!touched.contains(name) == refused, qPrintable(touched.join(", ")));
    // Whatever the row, no touched path may be UNC or rooted.
    for (const QString& path : touched)
        QVERIFY2(!path.startsWith("\\\\") && !path.startsWith('/'), qPrintable(path));
    // A refused name gives exactly one error box, which names the picture and mentions the
    // question file's folder.
    if (refused) {
        QCOMPARE(game.Dialogs.Shown.size(), size_t(1));
        QVERIFY(game.Dialogs.Shown[0].error);
        QVERIFY2(game.Dialogs.Shown[0].text.contains(name) &&
                     game.Dialogs.Shown[0].text.contains("относительно папки файла вопросов"),
                 qPrintable(game.Dialogs.Shown[0].text));
        // As for any picture that cannot be loaded: the start stops there, the notes stay up
        // without counting.
        QCOMPARE(game.WindowState(), notes ? Playing : BeforeFirstGame);
        if (notes)
            QVERIFY(!f->Form2->Timer1->Enabled);
    } else {
        QVERIFY2(game.Dialogs.Shown.empty(), qPrintable(game.Dialogs.Texts().join('\n')));
        // The notes picture goes to Form2's Image1, the question picture to Image2.
        const QImage& shown = notes ? f->Form2->Image1->Picture.Graphic() : f->Image2->Picture.Graphic();
        QCOMPARE(shown.size(), QSize(6, 4));
    }
}

// For each kind of question 2, shown says whether Image2 must be visible once question 2 is up.
void TestGamePlay::nextQuestionNeverBesideTheLastPicture_data() {
    QTest::addColumn<QString>("next"); // what question 2 has
    QTest::addColumn<bool>("shown");
    QTest::newRow("a picture") << "picture" << true;
    QTest::newRow("no picture") << "none" << false;
    QTest::newRow("a picture that cannot be read") << "broken" << false;
    QTest::newRow("the stage file gone") << "file gone" << false;
}

// While the game looks for question 2's picture (up to the share's wait on a frozen server),
// question 2 is already in the panel: question 1's picture must be gone by then.
void TestGamePlay::nextQuestionNeverBesideTheLastPicture() {
    QFETCH(QString, next);
    QFETCH(bool, shown);
    GameFixture game;
    TForm1* f = game.Form1;
    QList<Record> records = StageRecords(1, 5);
    records[0].picture = "первый.bmp";
    records[1].picture = next == "none" ? QString() : QStringLiteral("второй.bmp");
    // WatchedFiles calls Looking before each lookup is answered.
    WatchedFiles files;
    files.Add(LocalName(1), QuestionFileBytes(records));
    files.Add("первый.bmp", Bitmap(PictureSize(1)));
    if (next == "picture" || next == "file gone")
        files.Add("второй.bmp", Bitmap(PictureSize(2)));
    game.Start();
    QVERIFY(f->Image2->Visible);
    QCOMPARE(f->Image2->Picture.Graphic().size(), PictureSize(1));
    // Removing the stage file after the start leaves question 2's picture in the seam, so only the
    // missing stage file can keep that picture hidden.
    if (next == "file gone")
        files.Contents.erase(LocalName(1));

    QStringList besideTheOldPicture;
    // Any lookup made while Image2 still shows question 1's picture (3x2) is recorded together
    // with the question in the panel at that moment.
    files.Looking = [&](const QString& path) {
        if (f->Image2->Visible && f->Image2->Picture.Graphic().size() == PictureSize(1))
            besideTheOldPicture << path + " while the panel shows " + game.Question();
    };
    game.AnswerRight();

    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.2"));
    QVERIFY2(besideTheOldPicture.isEmpty(), qPrintable(besideTheOldPicture.join('\n')));
    QCOMPARE(bool(f->Image2->Visible), shown);
    if (shown)
        QCOMPARE(f->Image2->Picture.Graphic().size(), PictureSize(2));
    // Only an unreadable picture ends in an error box; in every other row the last box is the
    // grade message.
    QCOMPARE(game.Dialogs.Shown.back().error, next == "broken");
    QCOMPARE(game.WindowState(), Playing);
}

// A missing picture on question 2 adds an error box after the grade box, and the game goes on;
// question 3 has no picture and shows none.
void TestGamePlay::brokenPictureLetsGameGoOn() {
    GameFixture game;
    TForm1* f = game.Form1;
    QList<Record> records = StageRecords(1, 5);
    records[1].picture = "нет такого.bmp";
    game.WriteStage(1, records);
    game.Start();
    // Question 1 has no picture, so Image2 is hidden from the start.
    QVERIFY(!f->Image2->Visible);

    game.AnswerRight();
    QCOMPARE(game.Dialogs.Texts().size(), 2);
    QVERIFY(!game.Dialogs.Shown[0].error);
    QVERIFY(game.Dialogs.Shown[1].error);
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.2"));
    QCOMPARE(game.WindowState(), Playing);
    game.AnswerRight();
    QCOMPARE(game.Question(), QStringLiteral("Вопрос 1.3"));
    QVERIFY(!f->Image2->Visible);
}

// when is the state before quitting; byExitZone picks Label6 over Button2, which is used only
// after a game has ended.
void TestGamePlay::quit_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("byExitZone");
    QTest::newRow("НЕТ after a game") << "ended" << false;
    QTest::newRow("exit zone before the first game") << "before" << true;
    QTest::newRow("exit zone while playing") << "playing" << true;
    QTest::newRow("exit zone after a game") << "ended" << true;
}

void TestGamePlay::quit() {
    QFETCH(QString, when);
    QFETCH(bool, byExitZone);
    GameFixture game;
    TForm1* f = game.Form1;
    if (when != "before")
        game.Start();
    if (when == "ended")
        f->Label4->Click();

    (byExitZone ? static_cast<TControl*>(f->Label6) : f->Button2)->Click();
    // GameFixture's destructor clears Terminated again, so this flag does not carry over to the
    // next row.
    QVERIFY(Application()->Terminated);
    // No box asks for confirmation before quitting.
    QVERIFY(game.Dialogs.Shown.empty());
}

// cause holds EndCause as an int for the data table; grade is empty except in the stage row, where
// the 5th answer's grade is "2".
void TestGamePlay::unfinishedGameEndsOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("grade");
    QTest::newRow("door icon") << "door" << int(EndCause::DoorIcon) << "";
    QTest::newRow("main window closed") << "close" << int(EndCause::WindowClosed) << "";
    QTest::newRow("program ending") << "end" << int(EndCause::ProgramEnding) << "";
    QTest::newRow("stage 2 file gone, then НЕТ") << "stage" << int(EndCause::StageFileFailed) << "2";
}

// However a game is left, the game reports its end once: not again as the program goes on to end.
void TestGamePlay::unfinishedGameEndsOnce() {
    QFETCH(QString, how);
    QFETCH(int, cause);
    QFETCH(QString, grade);
    GameFixture game;
    TForm1* f = game.Form1;
    std::vector<GameEnd> ends;
    // Connected before the start, so every Ended signal is counted, including any sent as
    // EndProgram destroys the windows.
    QObject::connect(&f->Game, &game::Game::Ended, [&](const GameEnd& end) { ends.push_back(end); });
    // With the stage 2 file gone, the fifth right answer fails to load it and ends the game.
    if (how == "stage")
        QVERIFY(QFile::remove(game.Dir.filePath(LocalName(2))));
    game.Start();
    // PlayTo(5) stops with question 5 on screen, after 4 right answers.
    game.PlayTo(5);

    if (how == "door") {
        f->Label6->Click();
    } else if (how == "close") {
        f->Close();
    } else if (how == "stage") {
        game.AnswerRight();
        QCOMPARE(game.WindowState(), Ended);
        f->Button2->Click();
    }
    // The windows are destroyed as at the end of the program; in the "end" row this is the only
    // way the game ends.
    game.EndProgram();

    QCOMPARE(ends.size(), size_t(1));
    QCOMPARE(int(ends[0].Ending), int(game::Ending::Unfinished));
    QCOMPARE(int(ends[0].Cause), cause);
    QCOMPARE(ends[0].Grade, grade);
    // 4 right answers from PlayTo, plus the answer that reached the missing stage file in the
    // stage row.
    QCOMPARE(ends[0].RightAnswers, how == "stage" ? 5 : 4);
}

QTEST_MAIN(TestGamePlay)
#include "TestGamePlay.moc"
