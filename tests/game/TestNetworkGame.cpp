// Games in the network variant on the real main window, with the teacher's share served by smbd.

#include "GameFixture.h"

#include "questions/Location.h"
#include "questions/SmbShare.h"
#include "support/SambaServer.h"
#include "windows/TForm3.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// Pictures on the share are filled with ShareColour and those in the current folder with
// LocalColour, so the top-left pixel of the shown picture tells which source it was read from.
const QColor ShareColour(0, 0, 255);
const QColor LocalColour(255, 0, 0);

// Encodes an 8×8 picture of one solid colour as BMP bytes, for writing to the share or to the
// current folder.
QByteArray Bitmap(const QColor& colour)
{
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
QByteArray ShareStage(int stage, int count, const QString& picture)
{
    QList<Record> records = StageRecords(stage, count);
    for (Record& record : records) {
        // The prefix makes every share question differ from the local one with the same number,
        // e.g. "Вопрос 1.1" becomes "С сервера: Вопрос 1.1", so a test can tell which file a
        // question came from.
        record.question = "С сервера: " + record.question;
        record.picture = picture;
    }
    return QuestionFileBytes(records);
}

// Counts what reaches the share.
class CountingShare : public FileSystem {
public:
    // Registers itself with SetNetworkFiles for its lifetime and passes nullptr on destruction;
    // the wrapped share is held by reference, so it must be declared before this object and
    // outlive it, as each test does.
    explicit CountingShare(FileSystem& share) : m_share(share) { SetNetworkFiles(this); }
    ~CountingShare() override { SetNetworkFiles(nullptr); }

    bool FileExists(const QString& path) override
    {
        // The path is logged before forwarding, so Calls also lists paths that turn out not to
        // exist, such as a stage-2 file the share lacks.
        Calls << path;
        return m_share.FileExists(path);
    }
    std::unique_ptr<FileReader> OpenRead(const QString& path) override
    {
        Calls << path;
        return m_share.OpenRead(path);
    }

    // Every path asked about through either method, in call order; tests compare it with an exact
    // list or search it for one path.
    QStringList Calls;

private:
    FileSystem& m_share;
};

QColor PictureColour(const TForm1* form)
{
    // With no picture loaded the result is an invalid QColor, which equals neither ShareColour nor
    // LocalColour.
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
    void gradeOutsideTheGradeFoldersNeverReachesTheServer_data();
    void gradeOutsideTheGradeFoldersNeverReachesTheServer();
    void switchingDuringStageOneTakesStageTwoFromTheShare();
    void shareGoneMidStageHidesPicture_data();
    void shareGoneMidStageHidesPicture();

private:
    // Started once in initTestCase and used through m_share by most tests;
    // shareGoneMidStageHidesPicture runs a server of its own.
    SambaServer m_server;
    // Temporary folder that setPath points both settings scopes at; it lives as long as the test
    // object, so the settings file stays there for every test.
    QTemporaryDir m_settings;
    // As the program has it: the port from the settings, the connection made at the first use.
    std::unique_ptr<SmbShare> m_share;
};

void TestNetworkGame::initTestCase()
{
    // QSKIP in initTestCase skips every test of the class, so none runs without a server.
    if (const QString why = SambaServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable("no Samba server here: " + why));
    // 8кл has only the stage-1 file and its picture; the first game test relies on its stage-2
    // file being absent.
    m_server.AddFile("Бравикон/8кл/вопросы1.txt", ShareStage(1, 5, "синий.bmp"));
    m_server.AddFile("Бравикон/8кл/синий.bmp", Bitmap(ShareColour));
    // 9кл has the stage-2 file too.
    m_server.AddFile("Бравикон/9кл/вопросы1.txt", ShareStage(1, 5, "синий.bmp"));
    m_server.AddFile("Бравикон/9кл/вопросы2.txt", ShareStage(2, 6, "синий.bmp"));
    m_server.AddFile("Бравикон/9кл/синий.bmp", Bitmap(ShareColour));
    QVERIFY2(m_server.Start(), qPrintable(m_server.Error()));

    // The administrator's settings file, where this run reads it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_settings.filePath("system"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.filePath("user"));
    // The folder must exist before the file in it can be opened for writing.
    QDir(m_settings.path()).mkpath("system/Bravikon");
    QFile file(m_settings.filePath("system/Bravikon/Bravikon.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Points the game at the local smbd.
    QByteArray settings = "[General]\nTeacherHost=127.0.0.1\n";
    // On the standard port the library finds the server by itself.
    if (m_server.Port() != 445)
        settings += "TeacherPort=" + QByteArray::number(m_server.Port()) + "\n";
    file.write(settings);
    file.close();
    // Confirms the program reads the file just written before any test depends on it.
    QCOMPARE(TeacherHost(), QString("127.0.0.1"));

    // Created only after the settings file is written, since it takes the port from there.
    m_share = std::make_unique<SmbShare>();
}

void TestNetworkGame::stageOneFromTheShareStageTwoFromTheCurrentFolder()
{
    GameFixture game;
    CountingShare share(*m_share);
    // The current folder's stage 2 has a picture of its own; the share has no stage-2 file.
    QList<Record> local = StageRecords(2, 6);
    for (Record& record : local)
        record.picture = "красный.bmp";
    game.WriteStage(2, local);
    WriteFile(game.Dir.filePath("красный.bmp"), Bitmap(LocalColour));

    TForm1* f = game.Form1;
    // RadioButton1 is the network variant, the same button
    // switchingDuringStageOneTakesStageTwoFromTheShare clicks.
    f->Form3->RadioButton1->Checked = true;
    f->ComboBox1->Text = QStringLiteral("8кл");
    // The time is only logged, never checked.
    QElapsedTimer timer;
    timer.start();
    game.Start();
    qInfo("start with stage 1 and its picture from the share: %lld ms", timer.elapsed());

    // Starting from the share shows no dialog at all.
    QVERIFY2(game.Dialogs.Shown.empty(), qPrintable(game.Dialogs.Texts().join('\n')));
    // The share path is a UNC path with backslashes: host, share, program folder, grade, file;
    // PictureFolder is that folder with a trailing backslash.
    QCOMPARE(f->QuestionFile, QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt"));
    QCOMPARE(f->PictureFolder, QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\"));
    QCOMPARE(game.Question(), QString("С сервера: Вопрос 1.1"));
    QVERIFY(f->Image2->Visible);
    QCOMPARE(PictureColour(f), ShareColour);

    // Playing to question 5 and answering it right ends stage 1, which here has five questions.
    game.PlayTo(5);
    QCOMPARE(game.Question(), QString("С сервера: Вопрос 1.5"));
    timer.start();
    game.AnswerRight();
    qInfo("stage 2 looked for on the share, then read from the current folder: %lld ms", timer.elapsed());

    // Dialogs may appear at the change of stage, but none whose text contains "Не".
    QVERIFY2(game.Dialogs.Texts().filter("Не").isEmpty(), qPrintable(game.Dialogs.Texts().join('\n')));
    // After the fallback the question file is the bare local name, PictureFolder is empty and the
    // picture shown is the local one.
    QCOMPARE(f->QuestionFile, QString("Вопросы2.txt"));
    QCOMPARE(f->PictureFolder, QString());
    QCOMPARE(game.Question(), QString("Вопрос 2.1"));
    QCOMPARE(PictureColour(f), LocalColour);
    // The fallback came only after the share was asked for 8кл's stage-2 file.
    QVERIFY(share.Calls.contains("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы2.txt"));
}

void TestNetworkGame::hostDownFallsBackQuietly_data()
{
    QTest::addColumn<bool>("listening");
    // Two ways for the host to be down: a port with no listener, and one where something listens
    // but never answers.
    QTest::newRow("nothing listening") << false;
    QTest::newRow("a server that never answers") << true;
}

void TestNetworkGame::hostDownFallsBackQuietly()
{
    QFETCH(bool, listening);
    GameFixture game;
    SilentPort silent(listening);
    // A share of its own on the silent port, leaving m_share's connection to the running server
    // untouched.
    SmbShare down(silent.Port);
    CountingShare share(down);
    TForm1* f = game.Form1;
    f->Form3->RadioButton1->Checked = true;
    f->ComboBox1->Text = QStringLiteral("8кл");

    QElapsedTimer timer;
    timer.start();
    game.Start();
    const qint64 elapsed = timer.elapsed();
    qInfo("%s: stage 1 from the current folder after %lld ms", QTest::currentDataTag(), elapsed);

    QVERIFY2(game.Dialogs.Shown.empty(), qPrintable(game.Dialogs.Texts().join('\n')));
    QCOMPARE(f->QuestionFile, QString("Вопросы1.txt"));
    QCOMPARE(game.Question(), QString("Вопрос 1.1"));
    // Exactly one request: the stage-1 file was tried once, with no retry or picture lookup after
    // it.
    QCOMPARE(share.Calls, QStringList{"\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt"});
    // The whole start, including waiting on the silent port, must stay under three seconds.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void TestNetworkGame::gradeOutsideTheGradeFoldersNeverReachesTheServer_data()
{
    QTest::addColumn<QString>("grade");
    // Each grade would climb out of the grade folders or cross them if put into the share path.
    QTest::newRow("..\\ before a grade") << "..\\8кл";
    QTest::newRow("..") << "..";
    QTest::newRow("a slash inside") << "8кл/../8кл";
}

void TestNetworkGame::gradeOutsideTheGradeFoldersNeverReachesTheServer()
{
    QFETCH(QString, grade);
    GameFixture game;
    CountingShare share(*m_share);
    TForm1* f = game.Form1;
    f->Form3->RadioButton1->Checked = true;
    f->ComboBox1->Text = grade;
    game.Start();
    // Question 6 is the first of stage 2, so both stages' file lookups are covered; both come from
    // the current folder.
    game.PlayTo(6);

    QCOMPARE(f->QuestionFile, QString("Вопросы2.txt"));
    QCOMPARE(game.Question(), QString("Вопрос 2.1"));
    // Neither stage's lookup reached the share, not even to check that a file exists.
    QCOMPARE(share.Calls, QStringList());
}

void TestNetworkGame::switchingDuringStageOneTakesStageTwoFromTheShare()
{
    GameFixture game;
    CountingShare share(*m_share);
    TForm1* f = game.Form1;
    // The network variant is not chosen, so stage 1 starts from the current folder.
    f->ComboBox1->Text = QStringLiteral("9кл");
    game.Start();
    QCOMPARE(f->QuestionFile, QString("Вопросы1.txt"));
    game.PlayTo(3);

    // The player opens the settings window and picks the network variant with the mouse.
    f->Label8->Click();
    QVERIFY(f->Form3->Widget()->isVisible());
    // A real mouse click at (5, 8) inside the button, through the widget's own handling rather
    // than by setting Checked.
    QTest::mouseClick(f->Form3->RadioButton1->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(f->Form3->RadioButton1->Checked);
    // The two buttons exclude each other.
    QVERIFY(!f->Form3->RadioButton2->Checked);

    // Stage 1 goes on with its questions.
    QCOMPARE(f->QuestionFile, QString("Вопросы1.txt"));
    // The switch does not reload the stage in play: question 1.4 still comes from the local file
    // and the share is not asked.
    game.AnswerRight();
    QCOMPARE(game.Question(), QString("Вопрос 1.4"));
    QVERIFY(share.Calls.isEmpty());

    // Stage 2 is the first file looked up after the switch, so it comes from 9кл on the share.
    game.PlayTo(6);
    QVERIFY2(game.Dialogs.Texts().filter("Не").isEmpty(), qPrintable(game.Dialogs.Texts().join('\n')));
    QCOMPARE(f->QuestionFile, QString("\\\\127.0.0.1\\сеть\\Бравикон\\9кл\\вопросы2.txt"));
    QCOMPARE(game.Question(), QString("С сервера: Вопрос 2.1"));
    QCOMPARE(PictureColour(f), ShareColour);
}

void TestNetworkGame::shareGoneMidStageHidesPicture_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::newRow("server stopped") << false;
    QTest::newRow("server frozen") << true;
}

// The teacher's computer goes away while question 2 is on screen: questions 3 to 5 come from the
// loaded bank, and none of them is shown beside question 2's picture.
void TestNetworkGame::shareGoneMidStageHidesPicture()
{
    // A server of its own, since this one is stopped or frozen.
    SambaServer server;
    QList<Record> records = StageRecords(1, 5);
    // Question i's picture is (i + 2) × (i + 1) pixels, e.g. 4 × 3 for question 2, so the size of
    // the shown picture names its question.
    for (int i = 1; i <= 5; ++i) {
        records[i - 1].picture = QStringLiteral("рисунок%1.bmp").arg(i);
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
    // Port 0 when the server is on 445, as initTestCase leaves TeacherPort out of the settings in
    // that case.
    SmbShare teacher(server.Port() == 445 ? 0 : server.Port());
    CountingShare share(teacher);

    QFETCH(bool, frozen);
    GameFixture game;
    TForm1* f = game.Form1;
    f->Form3->RadioButton1->Checked = true;
    f->ComboBox1->Text = QStringLiteral("8кл");
    game.Start();
    // Moves to question 2, whose 4 × 3 picture must then be on screen.
    game.AnswerRight();
    QCOMPARE(f->QuestionFile, QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt"));
    QCOMPARE(f->Image2->Picture.Graphic().size(), QSize(4, 3));
    QVERIFY(f->Image2->Visible);

    // Either way the share stops serving while question 2 is shown.
    if (frozen)
        server.Freeze();
    else
        server.Stop();
    QElapsedTimer timer;
    timer.start();
    // Each of questions 3 to 5 must still come from the bank loaded at start, with the picture
    // hidden and PictureFolder still naming the share.
    for (int q = 3; q <= 5; ++q) {
        game.AnswerRight();
        const QString id = QStringLiteral("1.%1").arg(q);
        QCOMPARE(game.Question(), "Вопрос " + id);
        QCOMPARE(game.Captions().first(), "Верно " + id);
        QVERIFY2(!f->Image2->Visible, qPrintable(QStringLiteral("question %1").arg(q)));
        QCOMPARE(f->PictureFolder, QString("\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\"));
    }
    qInfo("%s: questions 3 to 5 after %lld ms", QTest::currentDataTag(), timer.elapsed());
    // Dialogs may appear, but none may be an error.
    for (const RecordingDialogs::Box& box : game.Dialogs.Shown)
        QVERIFY2(!box.error, qPrintable(box.text));
    // The game is still in play after the share went away.
    QCOMPARE(game.WindowState(), Playing);
}

QTEST_MAIN(TestNetworkGame)
#include "TestNetworkGame.moc"
