// SPDX-License-Identifier: GPL-3.0-or-later
// Records delivered to a real Samba drop box through the share module, in a network of the test's
// own: as guests who may create files but not list the folder; a server that stops and comes
// back; a share that is read-only; thirty computers at one moment; processes killed at every
// step; and a pupil's program that is no root.

#include "journal/JournalFixtures.h"
#include "journal/JournalFolder.h"
#include "support/FileTree.h"
#include "support/PrivateNetwork.h"
#include "support/ShareFixtures.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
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

// The record's name in the drop box, where no class has a folder.
QString Arrived(const QString& relative) {
    return QFileInfo(relative).fileName();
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
    void aRecordStaysAsItArrived();

private:
    Run Helper(const QStringList& arguments, const QString& user = {});
    QString Drop(const QString& relative) const { return m_server.DropBoxRoot() + '/' + Arrived(relative); }
    // smbclient as a pupil's computer runs it, a guest; its output.
    QString Pupil(const QString& command, int* status = nullptr);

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
    // Each test looks at an empty drop box.
    const QDir drop(m_server.DropBoxRoot());
    for (const QFileInfo& entry :
         drop.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

QString TestJournalShare::Pupil(const QString& command, int* status) {
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start("smbclient",
                 m_server.ClientArguments(SambaServer::DropBoxUnc()) + QStringList{"--command=" + command});
    client.waitForFinished(20000);
    if (status)
        *status = client.exitCode();
    return QString::fromLocal8Bit(client.readAll());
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
    // A pupil's file named like a class, and a folder named like another: nothing stops.
    QFile probe(m_dir->filePath("probe"));
    QVERIFY(probe.open(QIODevice::WriteOnly) && probe.write("x") == 1);
    probe.close();
    int status = -1;
    const QString put = Pupil("put " + probe.fileName() + " 7кл; mkdir 10кл", &status);
    QVERIFY2(status == 0, qPrintable(put));

    const JournalFolder::Delivery delivery = journal.Deliver(SambaServer::DropBoxUnc());
    QVERIFY2(delivery.error.isEmpty(), qPrintable(delivery.error));
    QCOMPARE(delivery.sent, 3);
    QVERIFY(journal.Pending().isEmpty());
    QCOMPARE(FilesUnder(m_server.DropBoxRoot()).size(), 4);
    for (const QString& record : records) {
        QCOMPARE(ReadBytes(Drop(record)), ReadBytes(m_dir->filePath("journal/sent/" + record)));
        // Made by the guest account, which every pupil shares, and readable by the teacher.
        const QFileInfo file(Drop(record));
        QCOMPARE(file.ownerId(), uint(65534));
        QVERIFY(file.permissions() & QFileDevice::ReadOther);
    }
    QVERIFY(share.WaitUntilIdle(5000));
}

// The README's drop box: a guest creates files in it but cannot list it, so never learns the name
// of anyone's record.
void TestJournalShare::pupilsCannotListTheDropBox() {
    TeacherShare share(ShareOnPort(m_server.Port()));
    JournalFolder journal(m_dir->filePath("journal"), m_disk, &share);
    const QString record = journal.Write(SampleRecord("11кл"));
    QCOMPARE(journal.Deliver(SambaServer::DropBoxUnc()).sent, 1);
    QVERIFY(share.WaitUntilIdle(5000));

    const QString listing = Pupil("ls");
    QVERIFY2(listing.contains("NT_STATUS_ACCESS_DENIED"), qPrintable(listing));
    QVERIFY2(!listing.contains(Arrived(record)), qPrintable(listing));
    // What the README has a teacher try from a pupil's machine.
    QFile probe(m_dir->filePath("probe"));
    QVERIFY(probe.open(QIODevice::WriteOnly) && probe.write("проверка") > 0);
    probe.close();
    int status = -1;
    const QString put = Pupil("put " + probe.fileName() + " проверка.txt", &status);
    QVERIFY2(status == 0, qPrintable(put));
    QCOMPARE(ReadBytes(Drop("проверка.txt")), QByteArray("проверка"));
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
    QCOMPARE(FilesUnder(m_server.DropBoxRoot()), QStringList{Arrived(record)});
    QVERIFY(share.WaitUntilIdle(5000));
}

void TestJournalShare::readOnlyShareKeepsRecordsLocal() {
    TeacherShare share(ShareOnPort(m_server.Port()));
    JournalFolder journal(m_dir->filePath("journal"), m_disk, &share);
    const QString record = journal.Write(SampleRecord());
    const QByteArray bytes = ReadBytes(m_dir->filePath("journal/" + record));
    const QStringList before = FilesUnder(m_server.ShareRoot());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const JournalFolder::Delivery delivery = journal.Deliver(SambaServer::Unc());
        QVERIFY2(delivery.error.contains("доступ запрещён"), qPrintable(delivery.error));
        QCOMPARE(delivery.left, 1);
    }
    QCOMPARE(FilesUnder(m_server.ShareRoot()), before);
    QCOMPARE(journal.Pending(), QStringList{record});
    QCOMPARE(ReadBytes(m_dir->filePath("journal/" + record)), bytes);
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

    const QStringList files = FilesUnder(m_server.DropBoxRoot());
    QCOMPARE(files.size(), 30);
    for (const QString& file : files) {
        QVERIFY2(file.startsWith("20250314-100500-kab12-pc03-") && file.endsWith(".json"), qPrintable(file));
        const std::optional<GameRecord> record = FromJson(ReadBytes(Drop(file)));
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
        const QString arrived = share ? m_server.DropBoxRoot() : teacher;
        const QString journal = m_dir->filePath(classText);
        const QString record = JournalFolder(journal, m_disk, nullptr).Write(SampleRecord(classText));
        const QByteArray bytes = ReadBytes(journal + '/' + record);
        // This record's files only: the name with a dot at the front, or without.
        const auto ofRecord = [&] {
            return FilesUnder(arrived).filter(QFileInfo(record).completeBaseName());
        };

        const Run killed =
            Helper({"--folder", journal, "--deliver", destination, "--kill-at", QString::number(killAt)});
        if (!killed.killed) {
            QVERIFY2(killed.status == 0, qPrintable(killed.err));
            break;
        }
        steps = killAt;
        // A name without a dot at the front is there only whole.
        for (const QString& file : ofRecord()) {
            if (!QFileInfo(file).fileName().startsWith('.'))
                QCOMPARE(ReadBytes(arrived + '/' + file), bytes);
        }
        const Run next = Helper({"--folder", journal, "--deliver", destination});
        QVERIFY2(next.status == 0 && next.out.contains("sent 1 left 0"), qPrintable(next.out + next.err));
        QCOMPARE(ofRecord(), QStringList{Arrived(record)});
        QCOMPARE(ReadBytes(arrived + '/' + Arrived(record)), bytes);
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
    QCOMPARE(ReadBytes(Drop(record)), ReadBytes(journal + "/sent/" + record));
    QCOMPARE(QFileInfo(journal + "/sent/" + record).ownerId(), uint(65534));
}

// The README's drop box with the teacher's collector running as the teacher, an ordinary user:
// within ten seconds of a record's arrival a pupil (a guest, as every pupil is) can neither read,
// change, rename nor delete it through the share; the teacher deletes it; the journal shows it as
// it arrived.
void TestJournalShare::aRecordStaysAsItArrived() {
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("setpriv is not installed");
    const QString teacher = QString::number(SambaServer::TeacherUid);
    const auto asTeacher = [&teacher](const QString& program, const QStringList& arguments) {
        return QStringList{"--reuid=" + teacher, "--regid=" + teacher, "--clear-groups", program} + arguments;
    };
    const QString journalFolder = m_dir->filePath("teacher/журнал");
    QVERIFY(QDir().mkpath(journalFolder));
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    for (const QString& path : {m_dir->filePath("teacher"), journalFolder})
        QVERIFY(::chown(QFile::encodeName(path).constData(), SambaServer::TeacherUid,
                        SambaServer::TeacherUid) == 0);
    QProcess collector;
    collector.setProcessChannelMode(QProcess::MergedChannels);
    collector.start(QStandardPaths::findExecutable("setpriv"),
                    asTeacher(BRAVIKON_JOURNAL_PROGRAM,
                              {"--collect", m_server.DropBoxRoot(), "--into", journalFolder, "--watch"}));
    QVERIFY(collector.waitForStarted());
    const auto stopCollector = qScopeGuard([&] {
        collector.terminate();
        collector.waitForFinished(5000);
    });
    // Within ten seconds of its arrival, the record has left the drop box.
    const auto collected = [&](const QString& name) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000 &&
               (!QFileInfo::exists(journalFolder + '/' + name) || QFileInfo::exists(Drop(name))))
            QTest::qWait(100);
        return timer.elapsed() < 10000;
    };

    // A game delivers, as every lab computer does.
    TeacherShare share(ShareOnPort(m_server.Port()));
    JournalFolder pupilJournal(m_dir->filePath("journal"), m_disk, &share);
    const QString record = pupilJournal.Write(SampleRecord("7кл", 4));
    QCOMPARE(pupilJournal.Deliver(SambaServer::DropBoxUnc()).sent, 1);
    QVERIFY(share.WaitUntilIdle(5000));
    const QString name = Arrived(record);
    const QByteArray bytes = ReadBytes(m_dir->filePath("journal/sent/" + record));
    QVERIFY2(collected(name), qPrintable(collector.readAll()));
    QCOMPARE(ReadBytes(journalFolder + '/' + name), bytes);

    // The pupil knows the name from their own sent/ folder.
    const QString copy = m_dir->filePath("copy"), forged = m_dir->filePath("forged");
    for (const QString& command :
         {"get " + name + ' ' + copy, "rename " + name + " ." + name, "del " + name}) {
        int status = 0;
        const QString output = Pupil(command, &status);
        QVERIFY2(status != 0 && output.contains("NT_STATUS_"), qPrintable(command + ":\n" + output));
    }
    QVERIFY(!QFileInfo::exists(copy));
    // An edited copy under its name is a new file, kept beside the record and not instead of it.
    QFile file(forged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes).replace("\"grade\": \"2\"", "\"grade\": \"5+\""));
    file.close();
    int status = -1;
    const QString put = Pupil("put " + forged + ' ' + name, &status);
    QVERIFY2(status == 0, qPrintable(put));
    QVERIFY(collected(QFileInfo(name).completeBaseName() + "-2.json"));
    QCOMPARE(ReadBytes(journalFolder + '/' + name), bytes);

    // A class's folder, as older versions of the game make one: emptied into the journal.
    GameRecord older = SampleRecord("8кл");
    older.Id = QStringLiteral("1c6e7f7e-5d0a-4a8e-9a57-3c1f2b8d9e02");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ToJson(older)) > 0);
    file.close();
    const QString made = Pupil("mkdir 8кл; put " + forged + " 8кл/old.json", &status);
    QVERIFY2(status == 0, qPrintable(made));
    QVERIFY(collected("8кл/old.json"));
    QTRY_VERIFY(!QFileInfo::exists(m_server.DropBoxRoot() + "/8кл"));

    // The journal counts the record as it arrived (and names the edited copy).
    QProcess report;
    report.start(BRAVIKON_JOURNAL_PROGRAM, {"--report", journalFolder, "--json"});
    QVERIFY(report.waitForFinished(60000));
    const QJsonObject figures = QJsonDocument::fromJson(report.readAllStandardOutput()).object();
    QCOMPARE(figures["games"].toInt(), 2);
    QCOMPARE(figures["grades"].toObject()["2"].toInt(), 1);
    QCOMPARE(figures["grades"].toObject()["5+"].toInt(), 1);

    // The teacher deletes on the teacher's computer: the record, and a pupil's file in the drop box.
    Pupil("put " + forged + " проверка.txt", &status);
    QCOMPARE(status, 0);
    for (const QString& path : {journalFolder + '/' + name, Drop("проверка.txt")}) {
        QProcess remove;
        remove.setProcessChannelMode(QProcess::MergedChannels);
        remove.start(QStandardPaths::findExecutable("setpriv"), asTeacher("/bin/rm", {path}));
        QVERIFY(remove.waitForFinished(10000));
        QVERIFY2(remove.exitCode() == 0 && !QFileInfo::exists(path), remove.readAll().constData());
    }
    collector.terminate();
    QVERIFY(collector.waitForFinished(10000));
    QCOMPARE(collector.exitStatus(), QProcess::NormalExit);
    QCOMPARE(collector.exitCode(), 0);
}

int main(int argc, char** argv) {
    EnterPrivateNetwork();
    QCoreApplication app(argc, argv);
    TestJournalShare test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestJournalShare.moc"
