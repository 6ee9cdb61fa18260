// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's share through the share module and Samba's client library, against a real smbd,
// in a network of the test's own: every way the teacher's computer can fail to answer.

#include "cli/Commands.h"
#include "questions/Location.h"
#include "questions/QuestionBank.h"
#include "support/PrivateNetwork.h"
#include "support/QuestionFixtures.h"
#include "support/ShareFixtures.h"
#include "support/Waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// The share root comes from SambaServer::Unc(). Grade ends in a backslash so file names append
// directly, and the replace calls in everyWaitIsBounded rely on that root naming the host as
// 127.0.0.1.
const QString Grade = SambaServer::Unc() + QStringLiteral("\\Бравикон\\8кл\\");
const QString StageFile = Grade + QStringLiteral("вопросы1.txt");
const QString PictureFile = Grade + QStringLiteral("рисунки\\рис 1.bmp");

// Six records of eight CP1251 fields each, joined into the bytes of one question file. Record i
// names the picture "рисунки\рис i.bmp", but the server is given only рис 1.bmp.
QByteArray QuestionFile() {
    Records records;
    for (int i = 1; i <= 6; ++i)
        records << Record{ToCp1251(QStringLiteral("Вопрос %1 про силу тока?").arg(i)),
                          ToCp1251("Ампер"),
                          ToCp1251("Вольт"),
                          ToCp1251("Ом"),
                          ToCp1251("Ватт"),
                          ToCp1251(QStringLiteral("рисунки\\рис %1.bmp").arg(i)),
                          ToCp1251(QStringLiteral("Учебник, с. %1").arg(i)),
                          ToCp1251("конспект.bmp")};
    return Join(records);
}

// 300 * 1024 + 17 gives 307217 bytes; the extra 17 keep the length off a multiple of 1024.
QByteArray Picture() {
    // Several client requests long, with no repeating period that would hide a misplaced block.
    QByteArray bytes(300 * 1024 + 17, Qt::Uninitialized);
    // A linear congruential sequence with a fixed seed, so every call returns the same bytes and a
    // read can be compared with a fresh Picture().
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        // The top byte of each state is used because the low bits of this sequence repeat with
        // short periods.
        c = char(x >> 24);
    }
    return bytes;
}

} // namespace

// Qt Test runs initTestCase once before the other slots. It starts m_server and creates m_share,
// which fileExists, readAll, readErrors and locateAndLoadThroughTheShare reuse; everyWaitIsBounded
// and checkerWaitsNoLongerThanTheGame build shares of their own.
class TestShareServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fileExists_data();
    void fileExists();
    void readAll_data();
    void readAll();
    void readErrors_data();
    void readErrors();
    void everyWaitIsBounded_data();
    void everyWaitIsBounded();
    void locateAndLoadThroughTheShare();
    void checkerWaitsNoLongerThanTheGame();

private:
    SambaServer m_server;
    // Built only after the server has started, because its hooks need the port the server got.
    std::unique_ptr<TeacherShare> m_share;
};

void TestShareServer::initTestCase() {
    // Each check returns an empty string when its facility is there, and otherwise the reason it
    // is not; a skip here skips the whole class.
    if (const QString why = PrivateNetworkUnavailable(); !why.isEmpty())
        QSKIP(qPrintable("no network of the test's own: " + why));
    if (const QString why = SambaServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable("no Samba server here: " + why));
    m_server.AddFile("Бравикон/8кл/вопросы1.txt", QuestionFile());
    m_server.AddFile("Бравикон/8кл/рисунки/рис 1.bmp", Picture());
    m_server.AddFile("Бравикон/8кл/50% + 50%.txt", "half");
    // Added with an empty third argument. The rows below expect this file to exist but to refuse
    // reading with "доступ запрещён".
    m_server.AddFile("Бравикон/8кл/закрыт.txt", "secret", {});
    QVERIFY2(m_server.Start(), qPrintable(m_server.Error()));
    // ShareOnPort turns the port into hooks that send the share's calls there instead of the
    // default port.
    m_share = std::make_unique<TeacherShare>(ShareOnPort(m_server.Port()));

    // The first use of the share in this process loads the module and its libraries.
    QElapsedTimer timer;
    // Only logged, never compared: this time includes loading the module, which later uses do not
    // repeat.
    timer.start();
    QVERIFY(m_share->FileExists(StageFile));
    QCOMPARE(m_share->ReadAll(StageFile), QuestionFile());
    QCOMPARE(m_share->ReadAll(PictureFile), Picture());
    qInfo("first use, module loading included: stage file and a 300 KB picture in %lld ms", timer.elapsed());
}

// Only regular files count as existing. Folders, the share root, malformed hosts (empty, with a
// user, with a port) and local paths all answer false.
void TestShareServer::fileExists_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    const QString share = SambaServer::Unc();
    QTest::newRow("question file") << StageFile << true;
    QTest::newRow("picture in a subfolder, slash and space") << Grade + "рисунки/рис 1.bmp" << true;
    QTest::newRow("percent and plus in the name") << Grade + "50% + 50%.txt" << true;
    QTest::newRow("unreadable file still exists") << Grade + "закрыт.txt" << true;
    QTest::newRow("grade folder") << share + "\\Бравикон\\8кл" << false;
    // With the trailing backslash the path still names the folder, and it is still false.
    QTest::newRow("grade folder with a backslash") << Grade << false;
    QTest::newRow("share itself") << share << false;
    QTest::newRow("missing file") << Grade + "вопросы2.txt" << false;
    QTest::newRow("missing grade folder") << share + "\\Бравикон\\9кл\\вопросы1.txt" << false;
    QTest::newRow("missing share") << "\\\\127.0.0.1\\нет\\Бравикон\\8кл\\вопросы1.txt" << false;
    QTest::newRow("empty grade") << share + "\\Бравикон\\\\вопросы1.txt" << false;
    QTest::newRow("no host") << "\\\\\\сеть\\Бравикон\\8кл\\вопросы1.txt" << false;
    QTest::newRow("host naming a user") << "\\\\guest@127.0.0.1\\сеть\\Бравикон\\8кл\\вопросы1.txt" << false;
    // The port in the host is rejected even though it is the port the server really listens on.
    QTest::newRow("host naming a port")
        << QString("\\\\127.0.0.1:%1\\сеть\\Бравикон\\8кл\\вопросы1.txt").arg(m_server.Port()) << false;
    QTest::newRow("local path") << "Вопросы1.txt" << false;
}

void TestShareServer::fileExists() {
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QCOMPARE(m_share->FileExists(path), exists);
}

void TestShareServer::readAll_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("question file, byte for byte") << StageFile << QuestionFile();
    QTest::newRow("picture longer than one request") << PictureFile << Picture();
    QTest::newRow("percent and plus in the name") << Grade + "50% + 50%.txt" << QByteArray("half");
}

void TestShareServer::readAll() {
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QCOMPARE(m_share->ReadAll(path), bytes);
}

// Each row's path must fail with EInOutError, and the message must name both the path and the
// Russian reason.
void TestShareServer::readErrors_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no read permission") << Grade + "закрыт.txt"
                                        << "доступ запрещён";
    QTest::newRow("file gone") << Grade + "вопросы3.txt"
                               << "файла нет";
    QTest::newRow("a folder") << Grade + "рисунки"
                              << "папка";
}

void TestShareServer::readErrors() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // Any other exception type is not caught here and ends the slot as an error.
    try {
        m_share->ReadAll(path);
        QFAIL("no error");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains(path), qPrintable(error.Message));
        QVERIFY2(error.Message.contains(reason), qPrintable(error.Message));
    }
}

// The first three causes map to SilentPort kinds. "freezes" uses the real server through a client
// that stops mid-file, "dns" uses a name whose DNS lookup never answers, and "netbios" uses a name
// the resolver hook does not know.
void TestShareServer::everyWaitIsBounded_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("nothing listening") << "closed";
    QTest::newRow("a server that accepts and stays silent") << "silent";
    QTest::newRow("an address that drops packets") << "dropping";
    QTest::newRow("a server that stops answering in the middle of a file") << "freezes";
    QTest::newRow("a DNS server that never answers") << "dns";
    QTest::newRow("a name only the share library might find") << "netbios";
}

void TestShareServer::everyWaitIsBounded() {
    QFETCH(QString, cause);
    // For "freezes", "dns" and "netbios" this falls through to Dropping; that port is opened but
    // not used, because silentPort is then false.
    const SilentPort::Kind kind = cause == "closed"   ? SilentPort::Closed
                                  : cause == "silent" ? SilentPort::Silent
                                                      : SilentPort::Dropping;
    SilentPort port(kind);
    const bool silentPort = cause == "closed" || cause == "silent" || cause == "dropping";
    TeacherShare::Hooks hooks = ShareOnPort(silentPort ? port.Port : m_server.Port());
    QString host = QStringLiteral("127.0.0.1");
    if (cause == "freezes") {
        // Replaces the hooks entirely, so the port chosen above is dropped for this case.
        hooks = FreezingClient::Hooks(m_server);
    } else if (cause == "dns") {
        host = SilentDnsName();
    } else if (cause == "netbios") {
        // The system's resolver does not know the name, so the library looks for it itself.
        host = QStringLiteral("KAB12-TEACHER");
        // An empty answer from resolve means an unknown name, so the name itself goes on to the
        // share library.
        hooks.resolve = [](const QString&) { return QString(); };
    }
    auto share = std::make_unique<TeacherShare>(hooks);
    // Runs even when a check above fails. It waits up to 20 s for a call that was given up on,
    // then thaws m_server so the later slots find it answering.
    const auto thaw = qScopeGuard([&] {
        QVERIFY2(share->WaitUntilIdle(20000), "a call given up on never ended");
        m_server.Thaw();
    });
    QString stage = StageFile, picture = PictureFile;
    stage.replace("127.0.0.1", host);
    picture.replace("127.0.0.1", host);

    // One stage lookup: the file test, the stage file and its picture.
    auto lookup = [&] {
        // One default budget bounds the file test and both reads together. Errors are swallowed
        // because only the elapsed time is checked.
        const NetworkWaitBudget budget;
        QElapsedTimer timer;
        timer.start();
        try {
            if (share->FileExists(stage)) {
                share->ReadAll(stage);
                share->ReadAll(picture);
            }
        } catch (const EInOutError&) {
        }
        return timer.elapsed();
    };
    const qint64 first = lookup();
    // The second lookup must come back almost at once, because the first left the computer
    // remembered as not answering.
    const qint64 second = lookup();
    qInfo("%s: first lookup %lld ms, the next one %lld ms", qPrintable(cause), first, second);
    QVERIFY2(first <= OneLookupMs, qPrintable(QString::number(first)));
    QVERIFY2(second < NoWaitMs, qPrintable(QString::number(second)));
    // Still false after both lookups: the computer is still remembered as not answering.
    QVERIFY(!share->FileExists(stage));
}

void TestShareServer::locateAndLoadThroughTheShare() {
    LocalFileSystem files;
    // LocateStageFile and LoadQuestions reach the share through this global. The guard below puts
    // back nullptr so later slots do not see a share that is about to be freed.
    SetNetworkFiles(m_share.get());
    const auto restore = qScopeGuard([] { SetNetworkFiles(nullptr); });
    QCOMPARE(LocateStageFile(1, true, "8кл", files, "127.0.0.1"), StageFile);
    // Stage 2 has no file on the server, so the locator falls back to a plain local name.
    QCOMPARE(LocateStageFile(2, true, "8кл", files, "127.0.0.1"), QString("Вопросы2.txt"));
    // Loaded twice and both times logged, so the first load can be compared with one that follows
    // it.
    for (const char* when : {"first", "second"}) {
        QuestionBank bank;
        std::vector<int> permutation;
        QElapsedTimer timer;
        timer.start();
        LoadQuestions(bank, permutation, LocateStageFile(1, true, "8кл", files, "127.0.0.1"), files);
        qInfo("%s stage load from the share: %lld ms", when, timer.elapsed());
        // Six, matching the records QuestionFile writes.
        QCOMPARE(bank.Size(), 6);
        QVERIFY(bank.Questions[1].startsWith(ToCp1251("Вопрос")));
    }
}

// A teacher checking files on a computer whose name nothing can find: one wait, not one per file.
void TestShareServer::checkerWaitsNoLongerThanTheGame() {
    // Built with no hooks, so it uses the real module and the system's name lookup.
    TeacherShare share;
    SetNetworkFiles(&share);
    const auto restore = qScopeGuard([&] {
        SetNetworkFiles(nullptr);
        share.WaitUntilIdle(20000);
    });
    // A folder on a host whose name DNS never answers. The checker is given a file in it and the
    // folder itself.
    const QString folder = "\\\\" + SilentDnsName() + "\\сеть\\Бравикон\\8кл";
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QElapsedTimer timer;
    timer.start();
    const int status = RunChecker({folder + "\\вопросы1.txt", folder}, outStream, errStream);
    const qint64 elapsed = timer.elapsed();
    qInfo("checker: %lld ms", elapsed);
    // Status 2 together with "файл не найден" is the checker's answer for a file it could not
    // find.
    QCOMPARE(status, 2);
    QVERIFY2(out.contains("файл не найден"), qPrintable(out));
    // Both paths share one bounded wait, so the total fits within a single lookup's bound.
    QVERIFY2(elapsed <= OneLookupMs, qPrintable(QString::number(elapsed)));
}

BRAVIKON_PRIVATE_NETWORK_MAIN(TestShareServer)
#include "TestShareServer.moc"
