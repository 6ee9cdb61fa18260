// SPDX-License-Identifier: GPL-3.0-or-later
// The local journal and delivery from it to a folder, in this process: atomic writes, oldest
// first, once each, and a failure at any step losing and doubling nothing.

#include "journal/JournalFixtures.h"
#include "journal/JournalFolder.h"
#include "journal/JournalPlaces.h"
#include "support/FileTree.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace bravikon;
using namespace bravikon::journal;
using namespace bravikon::test;

namespace {

// The record's name at the teacher's, where no class has a folder.
QString Arrived(const QString& relative) {
    return QFileInfo(relative).fileName();
}

GameRecord StartedAt(const QString& classText, int minute) {
    GameRecord record = SampleRecord(classText, 3);
    record.Started = record.Started.addSecs(60 * minute);
    return record;
}

} // namespace

class TestJournalFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void aRenameNeverReplaces();
    void writesOneWholeFileUnderItsClass_data();
    void writesOneWholeFileUnderItsClass();
    void aFailedWriteLeavesNothing();
    void deliversOldestFirstAndOnce();
    void aFailureAtAnyStepLosesAndDoublesNothing();
    void aCopyAlreadyThereIsNotSentAgain();
    void aRecordThatCannotGoHoldsBackNoOther();
    void leftoversOfAWriteThatDidNotFinish();
    void twoDeliveriesAtOnceSendEachRecordOnce();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_journal, m_teacher;
    LocalFileSystem m_disk;
};

void TestJournalFolder::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_journal = m_dir->filePath("home/.local/share/Bravikon/journal");
    m_teacher = m_dir->filePath("teacher/журнал");
    QVERIFY(QDir().mkpath(m_teacher));
}

void TestJournalFolder::aRenameNeverReplaces() {
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QString a = m_dir->filePath("a"), b = m_dir->filePath("b"), c = m_dir->filePath("c");
    QVERIFY(write(a, "первый") && write(b, "второй"));
    QVERIFY(!m_disk.RenameNew(a, b));
    QCOMPARE(ReadBytes(a), QByteArray("первый"));
    QCOMPARE(ReadBytes(b), QByteArray("второй"));
    QVERIFY(m_disk.RenameNew(a, c));
    QVERIFY(!QFile::exists(a));
    QCOMPARE(ReadBytes(c), QByteArray("первый"));
    QVERIFY_THROWS_EXCEPTION(EInOutError, m_disk.RenameNew(a, m_dir->filePath("d")));
    m_disk.MakeFolder(m_dir->filePath("e"));
    m_disk.MakeFolder(m_dir->filePath("e"));                     // there already: no error
    QVERIFY_THROWS_EXCEPTION(EInOutError, m_disk.MakeFolder(c)); // a file of that name
}

void TestJournalFolder::writesOneWholeFileUnderItsClass_data() {
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a grade as listed") << "8кл"
                                       << "8кл";
    QTest::newRow("a grade text that cannot be a folder") << "../8/кл"
                                                          << "_._8_кл";
}

void TestJournalFolder::writesOneWholeFileUnderItsClass() {
    QFETCH(QString, classText);
    QFETCH(QString, folder);
    JournalFolder journal(m_journal, m_disk, nullptr);
    const GameRecord record = SampleRecord(classText);
    const QString written = journal.Write(record);
    QVERIFY2(written.startsWith(folder + "/20250314-100500-kab12-pc03-"), qPrintable(written));
    QCOMPARE(FilesUnder(m_journal), QStringList{written});
    QCOMPARE(journal.Pending(), QStringList{written});
    const std::optional<GameRecord> read = FromJson(ReadBytes(m_journal + '/' + written));
    QVERIFY(read);
    QVERIFY(*read == record);
    QCOMPARE(read->Class, classText);
}

// A write that fails at any step leaves no record and no temporary file: a record is whole or absent.
void TestJournalFolder::aFailedWriteLeavesNothing() {
    auto counter = std::make_shared<StepSwitch::Counter>();
    StepSwitch disk(m_disk, counter);
    JournalFolder(m_journal, disk, nullptr).Write(SampleRecord());
    const int steps = counter->steps;
    // The missing folders from home/ down, the temporary file's create, write, sync, close, the rename.
    QCOMPARE(steps, 11);
    for (int failAt = 1; failAt <= steps; ++failAt) {
        QVERIFY(QDir(m_dir->filePath("home")).removeRecursively());
        *counter = {};
        counter->mode = StepSwitch::Throw;
        counter->failAt = failAt;
        QVERIFY_THROWS_EXCEPTION(EInOutError, JournalFolder(m_journal, disk, nullptr).Write(SampleRecord()));
        QVERIFY2(FilesUnder(m_journal).isEmpty(), qPrintable(counter->log.join('\n')));
    }
}

void TestJournalFolder::deliversOldestFirstAndOnce() {
    JournalFolder journal(m_journal, m_disk, nullptr);
    const QString third = journal.Write(StartedAt("7кл", 30));
    const QString first = journal.Write(StartedAt("9кл", 1));
    const QString second = journal.Write(StartedAt("7кл", 2));
    QCOMPARE(journal.Pending(), (QStringList{first, second, third}));

    auto counter = std::make_shared<StepSwitch::Counter>();
    StepSwitch teacher(m_disk, counter);
    JournalFolder delivering(m_journal, teacher, nullptr);
    const JournalFolder::Delivery delivery = delivering.Deliver(m_teacher);
    QCOMPARE(delivery.sent, 3);
    QCOMPARE(delivery.left, 0);
    QVERIFY(delivery.error.isEmpty());
    const QStringList renames = counter->log.filter(" rename " + m_teacher);
    QCOMPARE(renames.size(), 3);
    QVERIFY(renames[0].endsWith(m_teacher + '/' + Arrived(first)) &&
            renames[1].endsWith(m_teacher + '/' + Arrived(second)) &&
            renames[2].endsWith(m_teacher + '/' + Arrived(third)));

    QCOMPARE(FilesUnder(m_teacher), (QStringList{Arrived(first), Arrived(second), Arrived(third)}));
    QCOMPARE(FilesUnder(m_journal),
             (QStringList{".lock", "sent/" + second, "sent/" + third, "sent/" + first}));
    for (const QString& record : {first, second, third})
        QCOMPARE(ReadBytes(m_teacher + '/' + Arrived(record)), ReadBytes(m_journal + "/sent/" + record));

    // Nothing pending: nothing is written.
    counter->log.clear();
    QCOMPARE(delivering.Deliver(m_teacher).sent, 0);
    QVERIFY2(counter->log.filter(" create ").isEmpty(), qPrintable(counter->log.join('\n')));
}

// The delivery fails at each of its steps in turn (a share gone, a full disk, the process unable
// to move the record); the next one finishes. One copy arrives, whole, and the record ends in sent/.
void TestJournalFolder::aFailureAtAnyStepLosesAndDoublesNothing() {
    auto counter = std::make_shared<StepSwitch::Counter>();
    StepSwitch disk(m_disk, counter);
    for (int failAt = 1;; ++failAt) {
        QVERIFY(QDir(m_journal).removeRecursively() && QDir(m_teacher).removeRecursively() &&
                QDir().mkpath(m_teacher));
        const QString record = JournalFolder(m_journal, m_disk, nullptr).Write(SampleRecord());
        const QByteArray bytes = ReadBytes(m_journal + '/' + record);
        *counter = {};
        counter->mode = StepSwitch::Throw;
        counter->failAt = failAt;
        const JournalFolder::Delivery failed = JournalFolder(m_journal, disk, nullptr).Deliver(m_teacher);
        if (counter->steps < failAt) {
            QVERIFY2(failAt > 5, "a delivery takes more steps than that");
            break;
        }
        const QString steps = counter->log.join('\n');
        // A failed first create is taken for a destination folder not there yet, and tried again.
        QVERIFY2(failed.error.isEmpty() ? failed.sent == 1 && failed.left == 0
                                        : failed.sent == 0 && failed.left == 1,
                 qPrintable(steps));
        // Whatever the failure left, no file without a dot at the front is less than the record.
        for (const QString& file : FilesUnder(m_teacher)) {
            if (!QFileInfo(file).fileName().startsWith('.'))
                QCOMPARE(ReadBytes(m_teacher + '/' + file), bytes);
        }
        const JournalFolder::Delivery next = JournalFolder(m_journal, m_disk, nullptr).Deliver(m_teacher);
        QVERIFY2(next.error.isEmpty() && next.sent == 1 - failed.sent, qPrintable(next.error + '\n' + steps));
        QCOMPARE(FilesUnder(m_teacher), QStringList{Arrived(record)});
        QCOMPARE(ReadBytes(m_teacher + '/' + Arrived(record)), bytes);
        QCOMPARE(FilesUnder(m_journal), (QStringList{".lock", "sent/" + record}));
    }
}

// A process killed after its copy arrived but before the record moved to sent/ left it pending:
// the next delivery moves it without a second copy, and without touching the first.
void TestJournalFolder::aCopyAlreadyThereIsNotSentAgain() {
    JournalFolder journal(m_journal, m_disk, nullptr);
    const QString record = journal.Write(SampleRecord());
    QCOMPARE(journal.Deliver(m_teacher).sent, 1);
    QVERIFY(QFile::rename(m_journal + "/sent/" + record, m_journal + '/' + record));
    const QByteArray copy = ReadBytes(m_teacher + '/' + Arrived(record));

    auto counter = std::make_shared<StepSwitch::Counter>();
    StepSwitch disk(m_disk, counter);
    QCOMPARE(JournalFolder(m_journal, disk, nullptr).Deliver(m_teacher).sent, 1);
    QCOMPARE(counter->log.filter(" create ").size(), 0);
    QCOMPARE(FilesUnder(m_teacher), QStringList{Arrived(record)});
    QCOMPARE(ReadBytes(m_teacher + '/' + Arrived(record)), copy);
    QCOMPARE(FilesUnder(m_journal), (QStringList{".lock", "sent/" + record}));
}

// Something else where one record's file goes (here a folder of its name): that record stays
// pending, named in the error, and an older and a newer one of another class go all the same.
void TestJournalFolder::aRecordThatCannotGoHoldsBackNoOther() {
    JournalFolder journal(m_journal, m_disk, nullptr);
    const QString older = journal.Write(StartedAt("7кл", 1));
    const QString blocked = journal.Write(StartedAt("8кл", 2));
    const QString newer = journal.Write(StartedAt("7кл", 3));
    QVERIFY(QDir(m_teacher).mkdir(Arrived(blocked)));

    const JournalFolder::Delivery delivery = journal.Deliver(m_teacher);
    QCOMPARE(delivery.sent, 2);
    QCOMPARE(delivery.left, 1);
    QVERIFY2(delivery.error.contains(Arrived(blocked)), qPrintable(delivery.error));
    QCOMPARE(journal.Pending(), QStringList{blocked});
    QCOMPARE(ReadBytes(m_teacher + '/' + Arrived(older)), ReadBytes(m_journal + "/sent/" + older));
    QCOMPARE(ReadBytes(m_teacher + '/' + Arrived(newer)), ReadBytes(m_journal + "/sent/" + newer));

    QVERIFY(QDir(m_teacher).rmdir(Arrived(blocked)));
    QCOMPARE(journal.Deliver(m_teacher).sent, 1);
    QCOMPARE(FilesUnder(m_teacher), (QStringList{Arrived(older), Arrived(blocked), Arrived(newer)}));
}

// A temporary file at the teacher's from an attempt killed midway is replaced, and one in the
// local journal becomes the record when it is whole, or goes when it is not.
void TestJournalFolder::leftoversOfAWriteThatDidNotFinish() {
    JournalFolder journal(m_journal, m_disk, nullptr);
    journal.SetLeftoverAgeSeconds(0);
    const QString record = journal.Write(SampleRecord());
    const QString stem = QFileInfo(record).completeBaseName();
    QFile half(m_teacher + "/." + stem + ".tmp");
    QVERIFY(half.open(QIODevice::WriteOnly) && half.write("{\"format\": \"bravi") > 0);
    half.close();

    // Killed after the close, before the rename; and killed in the middle of the write.
    const QByteArray whole = ToJson(StartedAt("8кл", 5));
    QFile left(m_journal + "/8кл/.20250314-101000-kab12-pc03-0000abcd.tmp");
    QVERIFY(left.open(QIODevice::WriteOnly) && left.write(whole) == whole.size());
    left.close();
    QFile broken(m_journal + "/8кл/.20250314-101500-kab12-pc03-0000dcba.tmp");
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write(whole.left(100)) == 100);
    broken.close();

    QCOMPARE(journal.Deliver(m_teacher).sent, 2);
    const QString recovered = "8кл/20250314-101000-kab12-pc03-0000abcd.json";
    QCOMPARE(FilesUnder(m_teacher), (QStringList{Arrived(record), Arrived(recovered)}));
    QCOMPARE(ReadBytes(m_teacher + '/' + Arrived(recovered)), whole);
    QCOMPARE(FilesUnder(m_journal), (QStringList{".lock", "sent/" + record, "sent/" + recovered}));
}

// Two games of one user deliver from one journal at the same moment.
void TestJournalFolder::twoDeliveriesAtOnceSendEachRecordOnce() {
    JournalFolder journal(m_journal, m_disk, nullptr);
    for (int i = 0; i < 20; ++i)
        journal.Write(StartedAt(i % 2 ? "7кл" : "8кл", i));
    int sent[2] = {};
    std::thread other([&] { sent[1] = JournalFolder(m_journal, m_disk, nullptr).Deliver(m_teacher).sent; });
    sent[0] = JournalFolder(m_journal, m_disk, nullptr).Deliver(m_teacher).sent;
    other.join();
    QCOMPARE(sent[0] + sent[1], 20);
    QCOMPARE(FilesUnder(m_teacher).size(), 20);
    QVERIFY(journal.Pending().isEmpty());
}

QTEST_GUILESS_MAIN(TestJournalFolder)
#include "TestJournalFolder.moc"
