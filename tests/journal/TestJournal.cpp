// SPDX-License-Identifier: GPL-3.0-or-later
// The journal as the game hands records to it: written and delivered on threads of its own, a
// failure costing one line on standard error and a retry, nothing left behind at the end.

#include "journal/Journal.h"
#include "journal/JournalFixtures.h"
#include "journal/JournalFolder.h"
#include "support/FileTree.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace bravikon;
using namespace bravikon::journal;
using namespace bravikon::test;

namespace {

// What this process writes to standard error while it lives.
class CapturedErrors {
public:
    CapturedErrors() {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd =
            ::open(QFile::encodeName(m_dir.filePath("stderr")).constData(), O_WRONLY | O_CREAT, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedErrors() { Restore(); }
    QStringList Lines() {
        Restore();
        QFile file(m_dir.filePath("stderr"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    void Restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryDir m_dir;
    int m_saved = -1;
};

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void init();
    void whatTheSettingsSay_data();
    void whatTheSettingsSay();
    void aFailedWriteCostsOneLineAndIsTriedAgain();
    void withoutALocalJournal_data();
    void withoutALocalJournal();
    void aRefusedDeliveryCostsOneLineAndIsTriedAgain();
    void theLastGameIsDeliveredAsTheProgramEnds();

private:
    Journal::Setup SetupFor(Destination destination);
    // The destination asked at each record: the test changes it as it goes.
    Journal::Setup SetupFor(const std::shared_ptr<Destination>& destination);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_journal, m_teacher;
};

void TestJournal::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_journal = m_dir->filePath("journal");
    m_teacher = m_dir->filePath("teacher");
    QVERIFY(QDir().mkpath(m_teacher));
}

Journal::Setup TestJournal::SetupFor(const std::shared_ptr<Destination>& destination) {
    Journal::Setup setup = SetupFor(Destination{});
    setup.destination = [destination](bool) { return *destination; };
    return setup;
}

Journal::Setup TestJournal::SetupFor(Destination destination) {
    Journal::Setup setup;
    setup.folder = m_journal;
    setup.destination = [destination](bool) { return destination; };
    return setup;
}

void TestJournal::whatTheSettingsSay_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("delivered");
    QTest::newRow("Journal=off: nothing at all") << int(Destination::Off) << 0 << 0;
    QTest::newRow("the local variant: the local journal only") << int(Destination::LocalOnly) << 2 << 0;
    QTest::newRow("a folder: there too, and the local copies in sent/") << int(Destination::Folder) << 2 << 2;
}

void TestJournal::whatTheSettingsSay() {
    QFETCH(int, kind);
    QFETCH(int, local);
    QFETCH(int, delivered);
    Journal journal(SetupFor({Destination::Kind(kind), m_teacher}));
    journal.Record(SampleRecord("7кл"));
    journal.SendPending(false);
    journal.Record(SampleRecord("8кл", 4));
    QVERIFY(journal.WaitUntilIdle(10000));
    QCOMPARE(FilesUnder(m_journal).filter(".json").size(), local);
    QCOMPARE(FilesUnder(m_journal + "/sent").size(), delivered);
    QCOMPARE(FilesUnder(m_teacher).size(), delivered);
}

// A write that fails: the game is kept in memory, one line says so, and the next hand-over writes
// it, which a second line says.
void TestJournal::aFailedWriteCostsOneLineAndIsTriedAgain() {
    LocalFileSystem disk;
    auto counter = std::make_shared<StepSwitch::Counter>();
    counter->mode = StepSwitch::Throw;
    counter->failAt = 3; // the temporary file's create, after the two folders
    StepSwitch failing(disk, counter);
    Journal::Setup setup = SetupFor({Destination::LocalOnly, {}});
    setup.local = &failing;
    Journal journal(setup);

    CapturedErrors errors;
    journal.Record(SampleRecord());
    QVERIFY(journal.WaitUntilIdle(10000));
    QVERIFY(FilesUnder(m_journal).isEmpty());
    journal.Record(SampleRecord("9кл"));
    QVERIFY(journal.WaitUntilIdle(10000));
    const QStringList lines = errors.Lines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("bravikon: журнал: игра не записана в " + m_journal) &&
                 lines[0].contains("хранит её в памяти"),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("теперь записана в " + m_journal), qPrintable(lines[1]));
    QCOMPARE(FilesUnder(m_journal).size(), 2);
}

void TestJournal::withoutALocalJournal_data() {
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<bool>("arrives");
    QTest::addColumn<QStringList>("lines"); // what each line on standard error says, in order
    QTest::newRow("straight to the teacher")
        << "open" << true << QStringList{"не записана в JOURNAL (.*); она отправлена прямо в TEACHER"};
    QTest::newRow("the teacher's folder takes it as the program ends")
        << "opens at the end" << true
        << QStringList{"не записана ни в JOURNAL (.*), ни в .*хранит её в памяти",
                       "не записанная раньше, отправлена в TEACHER"};
    QTest::newRow("nothing takes it: lost, and said so")
        << "blocked" << false
        << QStringList{"хранит её в памяти", "игра потеряна: .* не записана в JOURNAL (.*) и не отправлена"};
    QTest::newRow("no lab: nowhere else to go")
        << "none" << false << QStringList{"хранит её в памяти", "игра потеряна: .* не записана в JOURNAL"};
}

// The pupil's home cannot take the record (here a file where the journal's folder goes, which
// stops root as well) and the program ends right after the game.
void TestJournal::withoutALocalJournal() {
    QFETCH(QString, teacher);
    QFETCH(bool, arrives);
    QFETCH(QStringList, lines);
    QVERIFY(QDir().mkpath(QFileInfo(m_journal).path()));
    QFile file(m_journal);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString blocked = m_journal + "/журнал"; // a folder under a file: nobody can make it
    auto destination = std::make_shared<Destination>(
        teacher == "none" ? Destination{Destination::LocalOnly, {}}
                          : Destination{Destination::Folder, teacher == "open" ? m_teacher : blocked});
    Journal journal(SetupFor(destination));

    CapturedErrors errors;
    journal.Record(SampleRecord());
    QVERIFY(journal.WaitUntilIdle(10000));
    if (teacher == "opens at the end")
        *destination = {Destination::Folder, m_teacher};
    QCOMPARE(journal.Stop(), arrives);
    const QStringList arrived = FilesUnder(m_teacher);
    QCOMPARE(arrived.size(), arrives ? 1 : 0);
    if (arrives) {
        QFile copy(m_teacher + '/' + arrived[0]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(FromJson(copy.readAll()) == SampleRecord());
    }
    const QStringList said = errors.Lines();
    QCOMPARE(said.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString pattern = QRegularExpression::escape(lines[i])
                                    .replace("\\.\\*", ".*")
                                    .replace("JOURNAL", QRegularExpression::escape(m_journal))
                                    .replace("TEACHER", QRegularExpression::escape(m_teacher));
        QVERIFY2(QRegularExpression(pattern).match(said[i]).hasMatch(), qPrintable(pattern + "\n" + said[i]));
    }
}

void TestJournal::aRefusedDeliveryCostsOneLineAndIsTriedAgain() {
    // A folder under a file: nobody, root included, can make it.
    QFile blocker(m_dir->filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto destination =
        std::make_shared<Destination>(Destination{Destination::Folder, blocker.fileName() + "/журнал"});
    Journal journal(SetupFor(destination));

    CapturedErrors errors;
    journal.Record(SampleRecord());
    QVERIFY(journal.WaitUntilIdle(10000));
    const QStringList lines = errors.Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains("не отправлено: 1 запись"), qPrintable(lines[0]));
    LocalFileSystem disk;
    QCOMPARE(JournalFolder(m_journal, disk, nullptr).Pending().size(), 1);

    *destination = {Destination::Folder, m_teacher};
    journal.SendPending(true);
    QVERIFY(journal.WaitUntilIdle(10000));
    QCOMPARE(FilesUnder(m_teacher).size(), 1);
    QCOMPARE(FilesUnder(m_journal + "/sent").size(), 1);
}

// The pupil closes the program right after a game: the record is written and sent before the
// process ends, the program's windows gone.
void TestJournal::theLastGameIsDeliveredAsTheProgramEnds() {
    Journal journal(SetupFor({Destination::Folder, m_teacher}));
    journal.Record(SampleRecord());
    QVERIFY(journal.Stop());
    QVERIFY(!journal.Busy());
    QCOMPARE(FilesUnder(m_teacher).size(), 1);
    QCOMPARE(FilesUnder(m_journal + "/sent").size(), 1);
}

QTEST_GUILESS_MAIN(TestJournal)
#include "TestJournal.moc"
