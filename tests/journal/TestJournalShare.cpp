// SPDX-License-Identifier: GPL-3.0-or-later
// Records delivered to a real Samba drop box through the share module, in a network of the test's
// own: as guests who may create files but not list the folder; a server that stops and comes
// back; a share that is read-only; thirty computers at one moment; processes killed at every
// step; and a pupil's program that is no root.

#include "journal/JournalFixtures.h"
#include "journal/JournalFolder.h"
#include "support/PrivateNetwork.h"
#include "support/ShareFixtures.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace bravikon;
using namespace bravikon::journal;
using namespace bravikon::test;

namespace {

QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run {
    int status = -1;
    bool killed = false;
    QString out, err;
};

} // namespace

class TestJournalShare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dropBoxTakesRecordsAsAGuest();
    void pupilsCannotListTheDropBox();
    void serverStoppedThenStarted();
    void readOnlyShareKeepsRecordsLocal();
    void thirtyComputersAtOneMoment();
    void killedAtEveryStep_data();
    void killedAtEveryStep();
    void anOrdinaryUsersProgram();

private:
    Run Helper(const QStringList& arguments, const QString& user = {});
    QString ClassFolder(const QString& name) const { return m_server.DropBoxRoot() + '/' + name; }

    SambaServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    LocalFileSystem m_disk;
};

void TestJournalShare::initTestCase() {
    if (const QString why = PrivateNetworkUnavailable(); !why.isEmpty())
        QSKIP(qPrintable("no network of the test's own: " + why));
    if (const QString why = SambaServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable("no Samba server here: " + why));
    QVERIFY2(m_server.Start(), qPrintable(m_server.Error()));
}

void TestJournalShare::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

Run TestJournalShare::Helper(const QStringList& arguments, const QString& user) {
    QProcess process;
    QStringList all = arguments;
    all << "--port" << QString::number(m_server.Port());
    if (user.isEmpty()) {
        process.start(BRAVIKON_JOURNAL_HELPER, all);
    } else {
        process.start(
            QStandardPaths::findExecutable("setpriv"),
            QStringList{"--reuid=" + user, "--regid=" + user, "--clear-groups", BRAVIKON_JOURNAL_HELPER} +
                all);
    }
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TestJournalShare::dropBoxTakesRecordsAsAGuest() {
    TeacherShare share(ShareOnPort(m_server.Port()));
    JournalFolder journal(m_dir->filePath("journal"), m_disk, &share);
    GameRecord later = SampleRecord("10кл");
    later.Started = later.Started.addSecs(3600);
    const QStringList records{journal.Write(SampleRecord("7кл", 5)), journal.Write(later),
                              journal.Write(SampleRecord("7кл"))};

    const JournalFolder::Delivery delivery = journal.Deliver(SambaServer::DropBoxUnc());
    QVERIFY2(delivery.error.isEmpty(), qPrintable(delivery.error));
    QCOMPARE(delivery.sent, 3);
    QVERIFY(journal.Pending().isEmpty());
    QCOMPARE(FilesUnder(ClassFolder("7кл")).size() + FilesUnder(ClassFolder("10кл")).size(), 3);
    for (const QString& record : records) {
        QCOMPARE(Read(ClassFolder(record)), Read(m_dir->filePath("journal/sent/" + record)));
        // Made by the guest account, which every pupil shares, and readable by the teacher.
        const QFileInfo file(ClassFolder(record));
        QCOMPARE(file.ownerId(), uint(65534));
        QVERIFY(file.permissions() & QFileDevice::ReadOther);
    }
    QVERIFY(share.WaitUntilIdle(5000));
}

// The README's drop box: a guest creates files in it and in the class folders the game makes,
// but cannot list either, so never learns the name of anyone's record.
void TestJournalShare::pupilsCannotListTheDropBox() {
    TeacherShare share(ShareOnPort(m_server.Port()));
    JournalFolder journal(m_dir->filePath("journal"), m_disk, &share);
    const QString record = journal.Write(SampleRecord("11кл"));
    QCOMPARE(journal.Deliver(SambaServer::DropBoxUnc()).sent, 1);
    QVERIFY(share.WaitUntilIdle(5000));

    for (const QString& command : {QStringLiteral("ls"), QStringLiteral("ls 11кл/*")}) {
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start("smbclient", m_server.ClientArguments(SambaServer::DropBoxUnc()) +
                                      QStringList{"--command=" + command});
        QVERIFY(client.waitForFinished(20000));
        const QString output = QString::fromLocal8Bit(client.readAll());
        QVERIFY2(output.contains("NT_STATUS_ACCESS_DENIED"), qPrintable(command + ":\n" + output));
        QVERIFY2(!output.contains(QFileInfo(record).fileName()), qPrintable(output));
    }
    // What the README has a teacher try from a pupil's machine.
    QFile probe(m_dir->filePath("probe"));
    QVERIFY(probe.open(QIODevice::WriteOnly) && probe.write("проверка") > 0);
    probe.close();
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start("smbclient", m_server.ClientArguments(SambaServer::DropBoxUnc()) +
                                  QStringList{"--command=put " + probe.fileName() + " проверка.txt"});
    QVERIFY(client.waitForFinished(20000));
    QVERIFY2(client.exitCode() == 0, client.readAll().constData());
    QCOMPARE(Read(ClassFolder("проверка.txt")), QByteArray("проверка"));
}

// The teacher's computer is off when a game ends: the record waits, one line says so, and the
// next delivery after the server is back brings it over once.
void TestJournalShare::serverStoppedThenStarted() {
    TeacherShare::Hooks hooks = ShareOnPort(m_server.Port());
    hooks.forgetAfterMs = 300;
    TeacherShare share(hooks);
    JournalFolder journal(m_dir->filePath("journal"), m_disk, &share);
    const auto restart = qScopeGuard([&] { m_server.Start(); });
    const QString record = journal.Write(SampleRecord("9кл"));

    m_server.Stop();
    QElapsedTimer timer;
    timer.start();
    const JournalFolder::Delivery failed = journal.Deliver(SambaServer::DropBoxUnc());
    qInfo("with the server stopped: %lld ms, %s", timer.elapsed(), qPrintable(failed.error));
    QVERIFY(!failed.error.isEmpty());
    QCOMPARE(failed.sent, 0);
    QCOMPARE(journal.Pending(), QStringList{record});
    QVERIFY2(timer.elapsed() <= OneLookupMs, "a delivery waits no longer than a stage lookup");
    // Remembered as unreachable: the next try does not wait at all.
    timer.restart();
    QVERIFY(!journal.Deliver(SambaServer::DropBoxUnc()).error.isEmpty());
    QVERIFY(timer.elapsed() < NoWaitMs);

    QVERIFY2(m_server.Start(), qPrintable(m_server.Error()));
    QTest::qWait(400);
    const JournalFolder::Delivery delivered = journal.Deliver(SambaServer::DropBoxUnc());
    QVERIFY2(delivered.error.isEmpty(), qPrintable(delivered.error));
    QCOMPARE(delivered.sent, 1);
    QCOMPARE(journal.Deliver(SambaServer::DropBoxUnc()).sent, 0);
    QCOMPARE(FilesUnder(ClassFolder("9кл")), QStringList{QFileInfo(record).fileName()});
    QVERIFY(share.WaitUntilIdle(5000));
}

void TestJournalShare::readOnlyShareKeepsRecordsLocal() {
    TeacherShare share(ShareOnPort(m_server.Port()));
    JournalFolder journal(m_dir->filePath("journal"), m_disk, &share);
    const QString record = journal.Write(SampleRecord());
    const QByteArray bytes = Read(m_dir->filePath("journal/" + record));
    const QStringList before = FilesUnder(m_server.ShareRoot());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const JournalFolder::Delivery delivery = journal.Deliver(SambaServer::Unc());
        QVERIFY2(delivery.error.contains("доступ запрещён"), qPrintable(delivery.error));
        QCOMPARE(delivery.left, 1);
    }
    QCOMPARE(FilesUnder(m_server.ShareRoot()), before);
    QCOMPARE(journal.Pending(), QStringList{record});
    QCOMPARE(Read(m_dir->filePath("journal/" + record)), bytes);
    QVERIFY(share.WaitUntilIdle(5000));
}

// Thirty game processes end at once against one share, on ten computers (three games each
// sharing a journal): thirty whole records, no name used twice. What a server too busy to answer
// within the bound did not take arrives with the next game, and nothing is left pending.
void TestJournalShare::thirtyComputersAtOneMoment() {
    const QString go = m_dir->filePath("go");
    const auto journal = [this](int process) {
        return m_dir->filePath(QStringLiteral("computer%1").arg(process % 10));
    };
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < 30; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(BRAVIKON_JOURNAL_HELPER,
                       {"--folder", journal(i), "--write", "8кл", "--deliver", SambaServer::DropBoxUnc(),
                        "--go", go, "--port", QString::number(m_server.Port())});
        processes.push_back(std::move(process));
    }
    for (const auto& process : processes)
        QVERIFY(process->waitForStarted());
    QElapsedTimer timer;
    timer.start();
    QFile(go).open(QIODevice::WriteOnly);
    int refused = 0;
    for (const auto& process : processes) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(process->exitCode() == 0 || process->exitCode() == 3,
                 process->readAllStandardError().constData());
        refused += process->exitCode() == 3;
    }
    qInfo("30 processes at once: %lld ms, %d deliveries left for the next game", timer.elapsed(), refused);
    // The next games, one computer after another, until the server has caught up.
    for (int round = 1, left = 10; left > 0; ++round) {
        QVERIFY2(round <= 10, "the server never caught up");
        left = 0;
        for (int i = 0; i < 10; ++i) {
            const Run next = Helper({"--folder", journal(i), "--deliver", SambaServer::DropBoxUnc()});
            QVERIFY2(next.status == 0 || next.status == 3, qPrintable(next.err));
            left += next.status == 3;
        }
        qInfo("next games, round %d: %d computers still with records to send", round, left);
        if (left > 0)
            QTest::qWait(1000);
    }

    const QStringList files = FilesUnder(ClassFolder("8кл"));
    QCOMPARE(files.size(), 30);
    for (const QString& file : files) {
        QVERIFY2(file.startsWith("20250314-100500-kab12-pc03-") && file.endsWith(".json"), qPrintable(file));
        const std::optional<GameRecord> record = FromJson(Read(ClassFolder("8кл/" + file)));
        QVERIFY2(record && record->Questions.size() == 15, qPrintable(file));
    }
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(JournalFolder(journal(i), m_disk, nullptr).Pending(), QStringList());
        QCOMPARE(FilesUnder(journal(i) + "/sent").size(), 3);
    }
}

void TestJournalShare::killedAtEveryStep_data() {
    QTest::addColumn<bool>("share");
    QTest::newRow("to the drop box") << true;
    QTest::newRow("to a local folder") << false;
}

// A game killed before each file operation of its delivery in turn (the process, with SIGKILL);
// the next game delivers. The record arrives once and whole, and ends in sent/.
void TestJournalShare::killedAtEveryStep() {
    QFETCH(bool, share);
    const QString teacher = m_dir->filePath("teacher");
    QVERIFY(QDir().mkpath(teacher));
    int steps = 0;
    for (int killAt = 1;; ++killAt) {
        const QString classText = QStringLiteral("k%1-%2").arg(share).arg(killAt);
        const QString destination = share ? SambaServer::DropBoxUnc() : teacher;
        const QString arrived = share ? m_server.DropBoxRoot() + '/' + classText : teacher + '/' + classText;
        const QString journal = m_dir->filePath(classText);
        const QString record = JournalFolder(journal, m_disk, nullptr).Write(SampleRecord(classText));
        const QByteArray bytes = Read(journal + '/' + record);

        const Run killed =
            Helper({"--folder", journal, "--deliver", destination, "--kill-at", QString::number(killAt)});
        if (!killed.killed) {
            QVERIFY2(killed.status == 0, qPrintable(killed.err));
            break;
        }
        steps = killAt;
        // A name without a dot at the front is there only whole.
        for (const QString& file : FilesUnder(arrived)) {
            if (!QFileInfo(file).fileName().startsWith('.'))
                QCOMPARE(Read(arrived + '/' + file), bytes);
        }
        const Run next = Helper({"--folder", journal, "--deliver", destination});
        QVERIFY2(next.status == 0 && next.out.contains("sent 1 left 0"), qPrintable(next.out + next.err));
        QCOMPARE(FilesUnder(arrived), QStringList{QFileInfo(record).fileName()});
        QCOMPARE(Read(arrived + '/' + QFileInfo(record).fileName()), bytes);
        QCOMPARE(FilesUnder(journal), (QStringList{".lock", "sent/" + record}));
    }
    qInfo("killed before each of %d steps", steps);
    QVERIFY(steps >= 7);
}

// The pupil's program as an ordinary user (nobody), its journal in a folder of its own.
void TestJournalShare::anOrdinaryUsersProgram() {
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("setpriv is not installed");
    const QString journal = m_dir->filePath("pupil/journal");
    QVERIFY(QDir().mkpath(journal));
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    for (const QString& path : {m_dir->filePath("pupil"), journal})
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    const Run run =
        Helper({"--folder", journal, "--write", "6кл", "--deliver", SambaServer::DropBoxUnc()}, "65534");
    QVERIFY2(run.status == 0 && run.out.contains("sent 1 left 0"), qPrintable(run.out + run.err));
    const QString record = run.out.section("written ", 1).section('\n', 0, 0);
    QCOMPARE(Read(ClassFolder(record)), Read(journal + "/sent/" + record));
    QCOMPARE(QFileInfo(journal + "/sent/" + record).ownerId(), uint(65534));
}

int main(int argc, char** argv) {
    EnterPrivateNetwork();
    QCoreApplication app(argc, argv);
    TestJournalShare test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestJournalShare.moc"
