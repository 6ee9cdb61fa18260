// The teacher's share through Samba's client library, against a real smbd.

#include "questions/Location.h"
#include "questions/QuestionBank.h"
#include "questions/SmbShare.h"
#include "support/QuestionFixtures.h"
#include "support/SambaServer.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// The grade folder on the test server, ending in a backslash so file names can be appended to it
// directly.
const QString Grade = SambaServer::Unc() + QStringLiteral("\\Бравикон\\8кл\\");

// Six records of Windows-1251 text whose picture names carry a backslash and a space; Join lays
// them out as a question file.
QByteArray QuestionFile()
{
    Records records;
    for (int i = 1; i <= 6; ++i)
        records << Record{ToCp1251(QStringLiteral("Вопрос %1 про силу тока?").arg(i)), ToCp1251("Ампер"),
                          ToCp1251("Вольт"), ToCp1251("Ом"), ToCp1251("Ватт"),
                          ToCp1251(QStringLiteral("рисунки\\рис %1.bmp").arg(i)),
                          ToCp1251(QStringLiteral("Учебник, с. %1").arg(i)), ToCp1251("конспект.bmp")};
    return Join(records);
}

QByteArray Picture()
{
    // Several client requests long, with no repeating period that would hide a misplaced block.
    QByteArray bytes(300 * 1024 + 17, Qt::Uninitialized);
    // Unsigned arithmetic wraps modulo 2^32, so every run produces the same bytes; only the top
    // eight bits of each step are kept.
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

// Routes the game's UNC paths to a share for its lifetime.
struct NetworkFilesScope {
    // The destructor resets the routing to nullptr, including when a check returns early from the
    // scope.
    explicit NetworkFilesScope(FileSystem* share) { SetNetworkFiles(share); }
    ~NetworkFilesScope() { SetNetworkFiles(nullptr); }
};

} // namespace

class TestNetworkShare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fileExists_data();
    void fileExists();
    void readAll_data();
    void readAll();
    void readErrors_data();
    void readErrors();
    void unreachableCountsAsMissingQuickly_data();
    void unreachableCountsAsMissingQuickly();
    void serverHangsDuringARead();
    void locateAndLoadThroughTheShare();

private:
    SambaServer m_server;
    // Created only after the server has started, since it needs the port; shared by every test
    // that reads the fixed files.
    std::unique_ptr<SmbShare> m_share;
};

void TestNetworkShare::initTestCase()
{
    // QSKIP in initTestCase skips every test of the class, so a machine without Samba reports
    // skips, not failures.
    if (const QString why = SambaServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable("no Samba server here: " + why));
    m_server.AddFile("Бравикон/8кл/вопросы1.txt", QuestionFile());
    m_server.AddFile("Бравикон/8кл/рисунки/рис 1.bmp", Picture());
    m_server.AddFile("Бравикон/8кл/50% + 50%.txt", "half");
    // Added with an empty third argument; the rows below expect this file to exist yet fail to
    // read with "доступ запрещён".
    m_server.AddFile("Бравикон/8кл/закрыт.txt", "secret", {});
    QVERIFY2(m_server.Start(), qPrintable(m_server.Error()));
    m_share = std::make_unique<SmbShare>(m_server.Port());
}

// Only regular files count: folders, the share root, any missing part, host forms with a user or a
// port, and a local name all give false.
void TestNetworkShare::fileExists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    const QString share = SambaServer::Unc();
    QTest::newRow("question file") << Grade + "вопросы1.txt" << true;
    // A forward slash works as a separator in the same path as backslashes.
    QTest::newRow("picture in a subfolder, slash and space") << Grade + "рисунки/рис 1.bmp" << true;
    QTest::newRow("percent and plus in the name") << Grade + "50% + 50%.txt" << true;
    QTest::newRow("unreadable file still exists") << Grade + "закрыт.txt" << true;
    QTest::newRow("grade folder") << share + "\\Бравикон\\8кл" << false;
    QTest::newRow("grade folder with a backslash") << Grade << false;
    QTest::newRow("share itself") << share << false;
    QTest::newRow("missing file") << Grade + "вопросы2.txt" << false;
    QTest::newRow("missing grade folder") << share + "\\Бравикон\\9кл\\вопросы1.txt" << false;
    QTest::newRow("missing share") << "\\\\127.0.0.1\\нет\\Бравикон\\8кл\\вопросы1.txt" << false;
    QTest::newRow("empty grade") << share + "\\Бравикон\\\\вопросы1.txt" << false;
    QTest::newRow("no host") << "\\\\\\сеть\\Бравикон\\8кл\\вопросы1.txt" << false;
    QTest::newRow("host naming a user") << "\\\\guest@127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt" << false;
    // False even though the port given is the server's real one.
    QTest::newRow("host naming a port") << QString("\\\\127.0.0.1:%1\\сеть\\Бравикон\\8кл\\вопросы1.txt").arg(m_server.Port())
                                        << false;
    QTest::newRow("local path") << "Вопросы1.txt" << false;
}

void TestNetworkShare::fileExists()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QCOMPARE(m_share->FileExists(path), exists);
}

void TestNetworkShare::readAll_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("question file, byte for byte") << Grade + "вопросы1.txt" << QuestionFile();
    // The same picture, named with a backslash before the file name, must match byte for byte
    // across several requests.
    QTest::newRow("picture longer than one request") << Grade + "рисунки\\рис 1.bmp" << Picture();
    QTest::newRow("percent and plus in the name") << Grade + "50% + 50%.txt" << QByteArray("half");
}

void TestNetworkShare::readAll()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QCOMPARE(m_share->ReadAll(path), bytes);
}

void TestNetworkShare::readErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no read permission") << Grade + "закрыт.txt" << "доступ запрещён";
    QTest::newRow("file gone") << Grade + "вопросы3.txt" << "файла нет";
    QTest::newRow("a folder") << Grade + "рисунки" << "папка";
}

// Each failure must raise EInOutError with a message that names both the path and the Russian
// reason; a normal return fails the test.
void TestNetworkShare::readErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    try {
        m_share->ReadAll(path);
        QFAIL("no error");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains(path), qPrintable(error.Message));
        QVERIFY2(error.Message.contains(reason), qPrintable(error.Message));
    }
}

void TestNetworkShare::unreachableCountsAsMissingQuickly_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("nothing listening") << 0;
    QTest::newRow("server never answers") << 1;
    QTest::newRow("server stops answering after connecting") << 2;
}

void TestNetworkShare::unreachableCountsAsMissingQuickly()
{
    QFETCH(int, kind);
    const QString file = "\\\\127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt";
    SilentPort silent(kind == 1);
    // Kind 2 uses the real server; kinds 0 and 1 use the silent port, which the flag sets up for
    // its row.
    auto share = std::make_unique<SmbShare>(kind == 2 ? m_server.Port() : silent.Port);
    if (kind == 2) {
        // The first lookup must succeed, so that the connection exists before the freeze.
        QVERIFY(share->FileExists(file));
        m_server.Freeze();
    }
    // Thaws on every exit, also for kinds that froze nothing, so a failed check cannot leave the
    // server frozen for later tests.
    const auto thaw = qScopeGuard([&] { m_server.Thaw(); });
    QElapsedTimer timer;
    timer.start();
    const bool exists = share->FileExists(file);
    const qint64 elapsed = timer.elapsed();
    qInfo("%s: missing after %lld ms", QTest::currentDataTag(), elapsed);
    QVERIFY(!exists);
    // Missing is the required answer, and it must arrive within three seconds in all three cases.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void TestNetworkShare::serverHangsDuringARead()
{
    const QString file = Grade + "рисунки\\рис 1.bmp";
    SmbShare share(m_server.Port());
    // Opened before the freeze, so the hang hits a read on an open file rather than the open
    // itself.
    std::unique_ptr<FileReader> reader = share.OpenRead(file);
    m_server.Freeze();
    auto thaw = qScopeGuard([&] { m_server.Thaw(); });
    QElapsedTimer timer;
    timer.start();
    try {
        char buffer[1024];
        reader->Read(buffer, sizeof buffer);
        QFAIL("the read did not fail");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains(file), qPrintable(error.Message));
        QVERIFY2(error.Message.contains("компьютер учителя не отвечает"), qPrintable(error.Message));
    }
    // Closing the stuck reader is inside the timing, so a close that waits would also break the
    // bound.
    reader.reset();
    const qint64 failed = timer.elapsed();
    qInfo("read error after %lld ms", failed);
    QVERIFY2(failed < 3000, qPrintable(QString::number(failed)));

    // The connection left behind is not waited on again.
    timer.start();
    // The server is still frozen here, so false is expected.
    const bool exists = share.FileExists(file);
    const qint64 elapsed = timer.elapsed();
    // Thawed by hand before the last check, which needs a running server; the guard would thaw
    // only at the end of the scope.
    thaw.dismiss();
    m_server.Thaw();
    qInfo("next call: missing after %lld ms", elapsed);
    QVERIFY(!exists);
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    // The same client finds the file again once the server answers.
    QVERIFY(share.FileExists(file));
}

void TestNetworkShare::locateAndLoadThroughTheShare()
{
    LocalFileSystem files;
    {
        // Inside the scope, stage 1 is found on the share, and stage 2, which is absent there,
        // falls back to the local name.
        NetworkFilesScope scope(m_share.get());
        QCOMPARE(LocateStageFile(1, true, "8кл", files, "127.0.0.1"), Grade + "вопросы1.txt");
        QCOMPARE(LocateStageFile(2, true, "8кл", files, "127.0.0.1"), QString("Вопросы2.txt"));
    }

    // A stage load as the game does it, on a fresh client (connection set-up included) and again.
    SmbShare fresh(m_server.Port());
    NetworkFilesScope scope(&fresh);
    for (const char* when : {"first", "second"}) {
        QuestionBank bank;
        std::vector<int> permutation;
        QElapsedTimer timer;
        timer.start();
        LoadQuestions(bank, permutation, LocateStageFile(1, true, "8кл", files, "127.0.0.1"), files);
        qInfo("%s stage load from the share: %lld ms", when, timer.elapsed());
        QCOMPARE(bank.Size(), 6);
        // Index 1 is the first question, because slot 0 of the bank stays empty.
        QVERIFY(bank.Questions[1].startsWith(ToCp1251("Вопрос")));
    }
}

QTEST_GUILESS_MAIN(TestNetworkShare)
#include "TestNetworkShare.moc"
