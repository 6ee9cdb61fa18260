// SPDX-License-Identifier: GPL-3.0-or-later
// Games in the network variant on the real main window, with the teacher's share served by smbd,
// in a network of the test's own.

#include "GameFixture.h"

#include "questions/Location.h"
#include "support/PrivateNetwork.h"
#include "support/ShareFixtures.h"
#include "support/Waits.h"
#include "windows/TForm3.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>
#include <QSettings>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// Two far-apart colours, so that the first pixel of the shown picture is enough to tell whether it
// came from the share or from the current folder.
const QColor ShareColour(0, 0, 255);
const QColor LocalColour(255, 0, 0);

// Builds an 8×8 image in one colour and returns its BMP encoding in memory, ready to be served by
// the Samba server or written to the game folder.
QByteArray Bitmap(const QColor& colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The stage's records as the teacher's copy has them: told apart from the local ones by their
// question text, each with a picture.
QByteArray ShareStage(int stage, int count, const QString& picture) {
    QList<Record> records = StageRecords(stage, count);
    for (Record& record : records) {
        // The prefix marks a question as the share's, so "Вопрос 1.1" from the share reads "С
        // сервера: Вопрос 1.1"; the picture name is the same for every record of the stage.
        record.question = "С сервера: " + record.question;
        record.picture = picture;
    }
    return QuestionFileBytes(records);
}

// Counts what reaches the share.
class CountingShare : public FileSystem {
public:
    // Registers itself with SetNetworkFiles for its whole lifetime, and the destructor resets that
    // to nullptr. Only one instance should live at a time, and the wrapped share must outlive it.
    explicit CountingShare(FileSystem& share) : m_share(share) { SetNetworkFiles(this); }
    ~CountingShare() override { SetNetworkFiles(nullptr); }

    // The path is recorded before delegating, so lookups that fail or time out are counted too.
    bool FileExists(const QString& path) override {
        Calls << path;
        return m_share.FileExists(path);
    }
    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        Calls << path;
        return m_share.OpenRead(path);
    }

    // Every requested path in the order asked, duplicates kept, so tests can compare the whole
    // list or check that it is empty.
    QStringList Calls;

private:
    FileSystem& m_share;
};

// The settings window's network variant, and the grade in the grade box.
void ChooseNetworkVariant(TForm1* form, const QString& grade) {
    form->Form3->RadioButton1->Checked = true;
    form->ComboBox1->Text = grade;
}

// A null graphic yields an invalid QColor, which equals neither test colour. A missing picture
// then fails the comparison instead of reading a pixel from an empty image.
QColor PictureColour(const TForm1* form) {
    const QImage& image = form->Image2->Picture.Graphic();
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

} // namespace

class TestNetworkGame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stageOneFromTheShareStageTwoFromTheCurrentFolder();
    void hostDownFallsBackQuietly_data();
    void hostDownFallsBackQuietly();
    void serverStopsAnsweringDuringTheStageFile();
    void frozenServerCostsOneWait();
    void gradeOutsideTheGradeFoldersNeverReachesTheServer_data();
    void gradeOutsideTheGradeFoldersNeverReachesTheServer();
    void switchingDuringStageOneTakesStageTwoFromTheShare();
    void shareGoneMidStageHidesPicture_data();
    void shareGoneMidStageHidesPicture();

private:
    // One server for the whole class, started once in initTestCase. Tests that stop or freeze a
    // server either thaw this one in a scope guard or start their own.
    SambaServer m_server;
    // Holds the redirected system and user settings files, so the run never touches the machine's
    // real settings.
    QTemporaryDir m_settings;
    // As the program has it: the port from the settings, the module loaded at the first use.
    std::unique_ptr<TeacherShare> m_share;
};

// Missing prerequisites skip the whole class instead of failing it.
void TestNetworkGame::initTestCase() {
    if (const QString why = PrivateNetworkUnavailable(); !why.isEmpty())
        QSKIP(qPrintable("no network of the test's own: " + why));
    if (const QString why = SambaServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable("no Samba server here: " + why));
    // 8кл has no stage-2 file on the share, so its stage-2 lookup misses and the game must fall
    // back to the current folder.
    m_server.AddFile("Бравикон/8кл/вопросы1.txt", ShareStage(1, 5, "синий.bmp"));
    m_server.AddFile("Бравикон/8кл/синий.bmp", Bitmap(ShareColour));
    // 9кл has the stage-2 file too.
    m_server.AddFile("Бравикон/9кл/вопросы1.txt", ShareStage(1, 5, "синий.bmp"));
    m_server.AddFile("Бравикон/9кл/вопросы2.txt", ShareStage(2, 6, "синий.bmp"));
    m_server.AddFile("Бравикон/9кл/синий.bmp", Bitmap(ShareColour));
    // The server must already be running before the settings are written, because the port it got
    // goes into them.
    QVERIFY2(m_server.Start(), qPrintable(m_server.Error()));

    // The administrator's settings file, where this run reads it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_settings.filePath("system"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.filePath("user"));
    QDir(m_settings.path()).mkpath("system/Bravikon");
    QFile file(m_settings.filePath("system/Bravikon/Bravikon.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray settings = "[General]\nTeacherHost=127.0.0.1\n";
    // On the standard port the library finds the server by itself.
    if (m_server.Port() != 445)
        settings += "TeacherPort=" + QByteArray::number(m_server.Port()) + "\n";
    file.write(settings);
    file.close();
    QCOMPARE(TeacherHost(), QString("127.0.0.1"));

    // Created only after the settings file exists, since it takes its port from the settings.
    m_share = std::make_unique<TeacherShare>();
}

void TestNetworkGame::stageOneFromTheShareStageTwoFromTheCurrentFolder() {
    GameFixture game;
    CountingShare share(*m_share);
    // The current folder's stage 2 has a picture of its own; the share has no stage-2 file.
    QList<Record> local = StageRecords(2, 6);
    for (Record& record : local)
        record.picture = "красный.bmp";
    game.WriteStage(2, local);
    WriteFile(game.Dir.filePath("красный.bmp"), Bitmap(LocalColour));

    TForm1* f = game.Form1;
    ChooseNetworkVariant(f, QStringLiteral("8кл"));
    // The timings are only logged here; this test asserts on content and sources, not speed.
    QElapsedTimer timer;
    timer.start();
    game.Start();
    qInfo("start with stage 1 and its picture from the share: %lld ms", timer.elapsed());

    QVERIFY2(game.Dialogs.Shown.empty(), qPrintable(game.Dialogs.Texts().join('\n')));
    QCOMPARE(f->Game.QuestionFile(), QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt"));
    QCOMPARE(f->Game.PictureFolder(), QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\"));
    QCOMPARE(game.Question(), QString("С сервера: Вопрос 1.1"));
    QVERIFY(f->Image2->Visible);
    QCOMPARE(PictureColour(f), ShareColour);

    game.PlayTo(5);
    QCOMPARE(game.Question(), QString("С сервера: Вопрос 1.5"));
    timer.start();
    game.AnswerRight();
    qInfo("stage 2 looked for on the share, then read from the current folder: %lld ms", timer.elapsed());

    // Only dialogs whose text contains "Не" fail this check; other dialogs are tolerated.
    QVERIFY2(game.Dialogs.Texts().filter("Не").isEmpty(), qPrintable(game.Dialogs.Texts().join('\n')));
    // The fallback uses the plain local file name and an empty picture folder, so "красный.bmp" is
    // read beside the questions and its red shows up.
    QCOMPARE(f->Game.QuestionFile(), QString("Вопросы2.txt"));
    QCOMPARE(f->Game.PictureFolder(), QString());
    QCOMPARE(game.Question(), QString("Вопрос 2.1"));
    QCOMPARE(PictureColour(f), LocalColour);
    // Proves stage 2 was first looked for on the share before the current folder was used.
    QVERIFY(share.Calls.contains("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы2.txt"));
}

void TestNetworkGame::hostDownFallsBackQuietly_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("nothing listening") << "closed";
    QTest::newRow("a server that never answers") << "silent";
    QTest::newRow("an address that drops packets") << "dropping";
    QTest::newRow("a DNS server that never answers") << "dns";
}

// A game that changes stage twice with the teacher's computer down waits once, at the start.
void TestNetworkGame::hostDownFallsBackQuietly() {
    QFETCH(QString, cause);
    GameFixture game;
    // "dns" falls through to Silent, but its port is not used: that row connects to the real
    // server's port and makes the name lookup the thing that hangs.
    SilentPort silent(cause == "closed"     ? SilentPort::Closed
                      : cause == "dropping" ? SilentPort::Dropping
                                            : SilentPort::Silent);
    TeacherShare down(ShareOnPort(cause == "dns" ? m_server.Port() : silent.Port));
    // Guards run in reverse order: the user setting is removed and the CountingShare unregisters
    // first, then this waits up to 20 s for the share's pending work before it is destroyed.
    const auto idle = qScopeGuard([&] { down.WaitUntilIdle(20000); });
    CountingShare share(down);
    const QString host = cause == "dns" ? SilentDnsName() : QStringLiteral("127.0.0.1");
    TForm1* f = game.Form1;
    ChooseNetworkVariant(f, QStringLiteral("8кл"));
    QSettings user(QSettings::NativeFormat, QSettings::UserScope, "Bravikon", "Bravikon");
    // The requests are expected to name this host, so the user-scope value has to take effect over
    // the system file's 127.0.0.1.
    user.setValue("TeacherHost", host);
    user.sync();
    const auto forget = qScopeGuard([&] {
        user.remove("TeacherHost");
        user.sync();
    });

    QElapsedTimer timer;
    timer.start();
    game.Start();
    const qint64 start = timer.elapsed();
    QVERIFY2(game.Dialogs.Shown.empty(), qPrintable(game.Dialogs.Texts().join('\n')));
    QCOMPARE(f->Game.QuestionFile(), QString("Вопросы1.txt"));
    QCOMPARE(game.Question(), QString("Вопрос 1.1"));
    // The start may take at most one lookup's time, even though the host never answers.
    QVERIFY2(start <= OneLookupMs, qPrintable(QString::number(start)));

    qint64 slowest = 0;
    // Answers until four questions remain, which lands on question 3.1. The failure check stops
    // the loop early if a stage change goes wrong and the count never falls.
    while (f->Game.QuestionsLeft() > 4 && !QTest::currentTestFailed()) {
        timer.start();
        game.AnswerRight();
        slowest = std::max(slowest, timer.elapsed());
    }
    qInfo("%s: stage 1 from the current folder after %lld ms; slowest answer after it, through both stage "
          "changes, %lld ms",
          qPrintable(cause), start, slowest);
    QCOMPARE(f->Game.QuestionFile(), QString("Вопросы3.txt"));
    QCOMPARE(game.Question(), QString("Вопрос 3.1"));
    QVERIFY2(slowest < NoWaitMs, qPrintable(QString::number(slowest)));
    const QString network = "\\\\" + host + "\\сеть\\Бравикон\\8кл\\вопросы%1.txt";
    // Exactly one request per stage, in stage order, and no retries for the same stage.
    QCOMPARE(share.Calls, (QStringList{network.arg(1), network.arg(2), network.arg(3)}));
}

// The stage file stops coming in the middle: the local file is played, without an error box.
void TestNetworkGame::serverStopsAnsweringDuringTheStageFile() {
    GameFixture game;
    // The hooks freeze the server while the stage file is being read, so the start sees a transfer
    // that stops midway.
    TeacherShare freezing(FreezingClient::Hooks(m_server));
    const auto thaw = qScopeGuard([&] {
        freezing.WaitUntilIdle(20000);
        m_server.Thaw();
    });
    CountingShare share(freezing);
    TForm1* f = game.Form1;
    ChooseNetworkVariant(f, QStringLiteral("8кл"));
    QElapsedTimer timer;
    timer.start();
    game.Start();
    const qint64 elapsed = timer.elapsed();
    qInfo("stage 1 from the current folder after %lld ms", elapsed);
    QVERIFY2(game.Dialogs.Shown.empty(), qPrintable(game.Dialogs.Texts().join('\n')));
    QCOMPARE(f->Game.QuestionFile(), QString("Вопросы1.txt"));
    QCOMPARE(game.Question(), QString("Вопрос 1.1"));
    // The game ends up playing the local stage, not stuck in an error or waiting state.
    QCOMPARE(game.WindowState(), Playing);
    QVERIFY2(elapsed <= OneLookupMs, qPrintable(QString::number(elapsed)));
}

// Stage 1 comes from the share; then the teacher's computer freezes. Only the next question
// waits for it; the others, and the stage change, go to the current folder at once.
void TestNetworkGame::frozenServerCostsOneWait() {
    GameFixture game;
    TForm1* f = game.Form1;
    ChooseNetworkVariant(f, QStringLiteral("8кл"));
    // Registered directly rather than through CountingShare, since only the timings matter here;
    // the guard unregisters it after thawing the server.
    TeacherShare share(ShareOnPort(m_server.Port()));
    SetNetworkFiles(&share);
    const auto thaw = qScopeGuard([&] {
        share.WaitUntilIdle(20000);
        m_server.Thaw();
        SetNetworkFiles(nullptr);
    });
    game.Start();
    QCOMPARE(f->Game.QuestionFile(), QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt"));
    // Frozen only after stage 1 has come from the share, so the remaining questions and the move
    // to stage 2 all happen with the host unresponsive.
    m_server.Freeze();

    QList<qint64> times;
    QElapsedTimer timer;
    // Stops once ten questions remain, which is question 2.1 as checked below.
    while (f->Game.QuestionsLeft() > 10 && !QTest::currentTestFailed()) {
        timer.start();
        game.AnswerRight();
        times << timer.elapsed();
    }
    qInfo() << "answers after the freeze, ms:" << times;
    QCOMPARE(game.Question(), QString("Вопрос 2.1"));
    // Exactly one answer reaches WaitedMs: the first request to the frozen host waits, and all
    // later ones go straight to the current folder.
    QCOMPARE(std::count_if(times.begin(), times.end(), [](qint64 ms) { return ms >= WaitedMs; }), 1);
    QVERIFY(*std::max_element(times.begin(), times.end()) <= OneLookupMs);
}

void TestNetworkGame::gradeOutsideTheGradeFoldersNeverReachesTheServer_data() {
    QTest::addColumn<QString>("grade");
    // Each row tries to leave the grade folders with "..", a backslash or a slash.
    QTest::newRow("..\\ before a grade") << "..\\8кл";
    QTest::newRow("..") << "..";
    QTest::newRow("a slash inside") << "8кл/../8кл";
}

void TestNetworkGame::gradeOutsideTheGradeFoldersNeverReachesTheServer() {
    QFETCH(QString, grade);
    GameFixture game;
    CountingShare share(*m_share);
    TForm1* f = game.Form1;
    ChooseNetworkVariant(f, grade);
    game.Start();
    game.PlayTo(6);

    QCOMPARE(f->Game.QuestionFile(), QString("Вопросы2.txt"));
    QCOMPARE(game.Question(), QString("Вопрос 2.1"));
    // The share is never asked for anything, not even stage 2 after the fallback to the local
    // files.
    QCOMPARE(share.Calls, QStringList());
}

void TestNetworkGame::switchingDuringStageOneTakesStageTwoFromTheShare() {
    GameFixture game;
    CountingShare share(*m_share);
    TForm1* f = game.Form1;
    // Only the grade is set and the variant is left as it was, so stage 1 starts from the current
    // folder.
    f->ComboBox1->Text = QStringLiteral("9кл");
    game.Start();
    QCOMPARE(f->Game.QuestionFile(), QString("Вопросы1.txt"));
    game.PlayTo(3);

    // The player opens the settings window and picks the network variant with the mouse.
    f->Label8->Click();
    QVERIFY(f->Form3->Widget()->isVisible());
    // The click point lies inside the radio button, so the real mouse path sets Checked, not a
    // direct assignment.
    QTest::mouseClick(f->Form3->RadioButton1->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(f->Form3->RadioButton1->Checked);
    QVERIFY(!f->Form3->RadioButton2->Checked);

    // Stage 1 goes on with its questions.
    QCOMPARE(f->Game.QuestionFile(), QString("Вопросы1.txt"));
    game.AnswerRight();
    QCOMPARE(game.Question(), QString("Вопрос 1.4"));
    // Switching mid-stage does not reload stage 1 from the share; the share stays untouched until
    // the stage changes.
    QVERIFY(share.Calls.isEmpty());

    game.PlayTo(6);
    QVERIFY2(game.Dialogs.Texts().filter("Не").isEmpty(), qPrintable(game.Dialogs.Texts().join('\n')));
    QCOMPARE(f->Game.QuestionFile(), QString("\\\\127.0.0.1\\сеть\\Бравикон\\9кл\\вопросы2.txt"));
    QCOMPARE(game.Question(), QString("С сервера: Вопрос 2.1"));
    QCOMPARE(PictureColour(f), ShareColour);
}

void TestNetworkGame::shareGoneMidStageHidesPicture_data() {
    QTest::addColumn<bool>("frozen");
    QTest::newRow("server stopped") << false;
    QTest::newRow("server frozen") << true;
}

// The teacher's computer goes away while question 2 is on screen: questions 3 to 5 come from the
// loaded bank, and none of them is shown beside question 2's picture.
void TestNetworkGame::shareGoneMidStageHidesPicture() {
    // A server of its own, since this one is stopped or frozen.
    SambaServer server;
    QList<Record> records = StageRecords(1, 5);
    for (int i = 1; i <= 5; ++i) {
        records[i - 1].picture = QStringLiteral("рисунок%1.bmp").arg(i);
        // Picture i is (i+2)×(i+1), so each question's picture can be told apart by size; question
        // 2's is 4×3.
        QImage image(i + 2, i + 1, QImage::Format_RGB32);
        image.fill(ShareColour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        server.AddFile("Бравикон/8кл/" + records[i - 1].picture, bytes);
    }
    server.AddFile("Бравикон/8кл/вопросы1.txt", QuestionFileBytes(records));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    TeacherShare teacher(ShareOnPort(server.Port()));
    const auto idle = qScopeGuard([&] { teacher.WaitUntilIdle(20000); });
    CountingShare share(teacher);

    QFETCH(bool, frozen);
    GameFixture game;
    TForm1* f = game.Form1;
    ChooseNetworkVariant(f, QStringLiteral("8кл"));
    game.Start();
    // One right answer puts question 2 and its picture on screen before the server goes away.
    game.AnswerRight();
    QCOMPARE(f->Game.QuestionFile(), QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt"));
    QCOMPARE(f->Image2->Picture.Graphic().size(), QSize(4, 3));
    QVERIFY(f->Image2->Visible);

    // Freezing keeps the connection open without answers; stopping closes it. The test expects the
    // same result for both.
    if (frozen)
        server.Freeze();
    else
        server.Stop();
    QList<qint64> times;
    QElapsedTimer timer;
    for (int q = 3; q <= 5; ++q) {
        timer.start();
        game.AnswerRight();
        times << timer.elapsed();
        const QString id = QStringLiteral("1.%1").arg(q);
        QCOMPARE(game.Question(), "Вопрос " + id);
        QCOMPARE(game.Captions().first(), "Верно " + id);
        QVERIFY2(!f->Image2->Visible, qPrintable(QStringLiteral("question %1").arg(q)));
        // The picture folder stays the share's path; only the picture is hidden.
        QCOMPARE(f->Game.PictureFolder(), QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\"));
    }
    qInfo() << QTest::currentDataTag() << "questions 3 to 5, ms:" << times;
    // A computer that stopped answering is waited for once, not at every question.
    QVERIFY(std::count_if(times.begin(), times.end(), [](qint64 ms) { return ms >= WaitedMs; }) <= 1);
    QVERIFY(*std::max_element(times.begin(), times.end()) <= OneLookupMs);
    // Information boxes may appear, but none may be marked as an error.
    for (const RecordingDialogs::Box& box : game.Dialogs.Shown)
        QVERIFY2(!box.error, qPrintable(box.text));
    QCOMPARE(game.WindowState(), Playing);
}

// Runs the class through the private-network entry point, which supplies the test's own network.
BRAVIKON_PRIVATE_NETWORK_MAIN(TestNetworkGame)
#include "TestNetworkGame.moc"
