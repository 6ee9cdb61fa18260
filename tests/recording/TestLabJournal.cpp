// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a lab machine, played offscreen as a pupil would, against a real Samba
// drop box in a network of the test's own: every game reaches the teacher before the program
// ends, whatever the variant, and when the pupil's home cannot take it.

#include "journal/GameRecord.h"
#include "recording/PlayedProgram.h"
#include "support/FileTree.h"
#include "support/PrivateNetwork.h"
#include "support/SambaServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

class TestLabJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyGameReachesTheTeacher_data();
    void everyGameReachesTheTeacher();

private:
    SambaServer m_server;
};

void TestLabJournal::initTestCase() {
    if (const QString why = PrivateNetworkUnavailable(); !why.isEmpty())
        QSKIP(qPrintable("no network of the test's own: " + why));
    if (const QString why = SambaServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable("no Samba server here: " + why));
    QVERIFY2(m_server.Start(), qPrintable(m_server.Error()));
    // The teacher's question files are the samples.
    const QDir samples(qEnvironmentVariable("BRAVIKON_SOURCE_DIR") + "/samples");
    for (const QString& name : samples.entryList(QDir::Files))
        m_server.AddFile("Бравикон/7кл/" + name.toLower(), ReadBytes(samples.filePath(name)));
}

void TestLabJournal::everyGameReachesTheTeacher_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("homeWritable");
    QTest::addColumn<bool>("network");
    QTest::newRow("local variant, TeacherHost set") << "" << true << false;
    QTest::newRow("Variant=network") << "Variant=network\n" << true << true;
    QTest::newRow("the pupil's home cannot take the record") << "" << false << false;
}

void TestLabJournal::everyGameReachesTheTeacher() {
    QFETCH(QString, settings);
    QFETCH(bool, homeWritable);
    QFETCH(bool, network);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QStringList before = FilesUnder(m_server.DropBoxRoot());
    QVERIFY(QDir().mkpath(home.filePath("config/Bravikon")));
    QFile file(home.filePath("config/Bravikon/Bravikon.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[General]\nTeacherHost=127.0.0.1\nTeacherPort=%1\n%2")
                   .arg(m_server.Port())
                   .arg(settings)
                   .toUtf8());
    file.close();
    const QString journalFolder = home.filePath("data/Bravikon/journal");
    if (!homeWritable) {
        // A file where the journal's folder goes: full, read-only or broken, root cannot write it either.
        QVERIFY(QDir().mkpath(home.filePath("data/Bravikon")));
        QFile blocker(journalFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    // «Игра», an answer and its message box, «СТОП» if the game goes on, «НЕТ» right away.
    const ProgramRun run = PlayProgram(home.path(), qEnvironmentVariable("BRAVIKON_SOURCE_DIR") + "/samples",
                                       "click Label7; answer; ok; click-if Label4; click Button2");
    const QString& errors = run.errors;
    QVERIFY2(run.ended, "the program did not end");
    QCOMPARE(run.exit, QProcess::NormalExit);
    QVERIFY2(run.status == 0, qPrintable(errors));

    // On the share once the program has ended, in the drop box's own folder.
    QStringList arrived = FilesUnder(m_server.DropBoxRoot());
    for (const QString& old : before)
        arrived.removeAll(old);
    QCOMPARE(arrived.size(), 1);
    const QByteArray bytes = ReadBytes(m_server.DropBoxRoot() + '/' + arrived[0]);
    QString error;
    const std::optional<journal::GameRecord> record = journal::FromJson(bytes, &error);
    QVERIFY2(record, qPrintable(error));
    QCOMPARE(record->Class, QStringLiteral("7кл"));
    QCOMPARE(record->Network, network);
    QCOMPARE(record->Source.startsWith(QStringLiteral("\\\\127.0.0.1\\сеть\\Бравикон\\7кл")), network);
    if (homeWritable) {
        QVERIFY2(!errors.contains("журнал"), qPrintable(errors));
        QCOMPARE(ReadBytes(journalFolder + "/sent/7кл/" + arrived[0]), bytes);
    } else {
        // What standard error says is what happened.
        QVERIFY2(errors.contains("игра не записана в " + journalFolder) &&
                     errors.contains("она отправлена прямо в \\\\127.0.0.1\\журнал"),
                 qPrintable(errors));
    }
}

int main(int argc, char** argv) {
    EnterPrivateNetwork();
    QCoreApplication app(argc, argv);
    TestLabJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestLabJournal.moc"
