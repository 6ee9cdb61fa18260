// SPDX-License-Identifier: GPL-3.0-or-later
// Records taken out of the drop box into the teacher's journal folder: each whole and as it
// arrived, once, whatever else lies in the drop box, and nothing a pupil still holds open changes
// the copy.

#include "journalview/Collect.h"
#include "support/FileTree.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bravikon::journalview;
using namespace bravikon::test;

namespace {

// A minimal one-line record; the tests compare collected copies with it byte for byte.
const QByteArray Record = "{\"format\": \"bravikon-journal\", \"version\": 1, \"id\": \"a\"}\n";

// Creates the parent folders and writes every byte; it returns false on any failure so callers can
// wrap it in QVERIFY. A nonzero ageSeconds sets the modification time that many seconds in the
// past, which needs the file opened again.
bool Write(const QString& path, const QByteArray& bytes, int ageSeconds = 0) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    if (ageSeconds == 0)
        return true;
    const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestJournalCollect : public QObject {
    Q_OBJECT

private slots:
    void init();
    void whatLiesInTheDropBox_data();
    void whatLiesInTheDropBox();
    void aRecordSentTwiceAndOneWithOtherContents();
    void aPupilHoldingTheFileOpenChangesNothing();
    void aCopyLeftByACollectorKilledMidway();
    void theCommandLine();

private:
    // Replaced in each init, which removes the previous test's temporary folder along with its
    // drop box and journal.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only the drop box is created beforehand; the journal folder appears when the collector first
    // writes into it.
    QString m_drop, m_journal;
};

void TestJournalCollect::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_drop = m_dir->filePath("drop");
    m_journal = m_dir->filePath("journal");
    QVERIFY(QDir().mkpath(m_drop));
}

// One row per kind of entry. collectedAs is the entry's path in the journal, and problem is a
// fragment the single reported problem must contain.
void TestJournalCollect::whatLiesInTheDropBox_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("collectedAs"); // empty: left in the drop box
    QTest::addColumn<QString>("problem");     // what is said about it, or empty
    QTest::newRow("a record") << "a.json"
                              << "a.json"
                              << "";
    QTest::newRow("a record in a class's folder, as older games made them") << "8кл/a.json"
                                                                            << "8кл/a.json"
                                                                            << "";
    // A dot file younger than Collector::DotFileAgeSeconds is taken to be still in writing: it
    // stays and nothing is said about it. Once older than that, it is collected like any record.
    QTest::newRow("a record being written") << ".a.tmp"
                                            << ""
                                            << "";
    QTest::newRow("a dot file ten minutes old") << ".old.tmp"
                                                << ".old.tmp"
                                                << "";
    QTest::newRow("not a record") << "проверка.txt"
                                  << ""
                                  << "не запись журнала";
    QTest::newRow("a link to a record elsewhere") << "link.json"
                                                  << ""
                                                  << "не обычный файл";
    QTest::newRow("a pipe") << "fifo.json"
                            << ""
                            << "не обычный файл";
    QTest::newRow("over a megabyte") << "big.json"
                                     << ""
                                     << "больше 1 МБ";
    QTest::newRow("a folder in a class's folder") << "8кл/deep/a.json"
                                                  << ""
                                                  << "папка в папке";
}

// One entry of each kind beside an ordinary record, which goes whatever the entry is.
void TestJournalCollect::whatLiesInTheDropBox() {
    QFETCH(QString, entry);
    QFETCH(QString, collectedAs);
    QFETCH(QString, problem);
    const QString path = m_drop + '/' + entry;
    // The target of the link row; it is checked at the end to be unchanged.
    const QString outside = m_dir->filePath("elsewhere.json");
    QVERIFY(Write(outside, Record));
    if (entry == "link.json")
        QVERIFY(QFile::link(outside, path));
    else if (entry == "fifo.json")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (entry == "big.json")
        QVERIFY(Write(path, QByteArray(Collector::RecordLimitBytes + 1, ' ')));
    else
        QVERIFY(Write(path, Record, entry.startsWith(".old") ? Collector::DotFileAgeSeconds + 5 : 0));
    // The copy must keep this modification time, which is checked below.
    const QDateTime arrived = QFileInfo(path).lastModified();
    // The trailing space lets this file's copy be told apart from the entry's copy.
    QVERIFY(Write(m_drop + "/other.json", Record + " "));

    Collector collector({m_drop, m_journal});
    QElapsedTimer timer;
    timer.start();
    const Collector::Round round = collector.Collect();
    // Opening a FIFO for reading blocks until a writer appears, so a collector that opened it
    // would hang; the 5 s limit catches that.
    QVERIFY2(timer.elapsed() < 5000, "nothing in the drop box makes it wait");
    QVERIFY2(round.error.isEmpty(), qPrintable(round.error));
    // other.json always counts; the entry adds one only when it is collected.
    QCOMPARE(round.collected, collectedAs.isEmpty() ? 1 : 2);
    QCOMPARE(ReadBytes(m_journal + "/other.json"), Record + " ");

    QStringList expected{"other.json"};
    if (!collectedAs.isEmpty()) {
        expected << collectedAs;
        QCOMPARE(ReadBytes(m_journal + '/' + collectedAs), Record);
        QCOMPARE(QFileInfo(m_journal + '/' + collectedAs).lastModified(), arrived);
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
    }
    expected.sort();
    QCOMPARE(FilesUnder(m_journal), expected);
    // The class's folder goes once it is empty.
    QCOMPARE(QFileInfo::exists(m_drop + "/8кл"), entry.startsWith("8кл/deep"));
    QCOMPARE(ReadBytes(outside), Record);
    if (problem.isEmpty()) {
        QVERIFY2(round.problems.isEmpty(), qPrintable(round.problems.join('\n')));
    } else {
        // Exactly one problem, and only in the round that first meets the entry.
        QCOMPARE(round.problems.size(), 1);
        QVERIFY2(round.problems[0].contains(problem), qPrintable(round.problems[0]));
        // Said once, not at every look.
        QVERIFY(collector.Collect().problems.isEmpty());
    }
}

// A game killed after its copy arrived sends it again: the copy goes. The same name with other
// contents is kept beside the first, and said.
void TestJournalCollect::aRecordSentTwiceAndOneWithOtherContents() {
    // One collector is used for every round, so each round sees what earlier rounds left in the
    // journal.
    Collector collector({m_drop, m_journal});
    QVERIFY(Write(m_drop + "/a.json", Record));
    QCOMPARE(collector.Collect().collected, 1);

    QVERIFY(Write(m_drop + "/a.json", Record));
    Collector::Round again = collector.Collect();
    QCOMPARE(again.collected, 0);
    // An identical resend counts as a copy, not as collected, and is still removed from the drop
    // box.
    QCOMPARE(again.copies, 1);
    QVERIFY(FilesUnder(m_drop).isEmpty());

    // The same record with a changed field. The loop adds i trailing spaces, so the second round
    // differs from both earlier files and is kept as a-3.json.
    const QByteArray forged = QByteArray(Record).replace("\"a\"", "\"a\", \"right\": 15");
    for (int i = 0; i < 2; ++i) {
        QVERIFY(Write(m_drop + "/a.json", forged + QByteArray(i, ' ')));
        again = collector.Collect();
        QCOMPARE(again.collected, 1);
        QCOMPARE(again.problems.size(), 1);
        QVERIFY2(again.problems[0].contains("другое содержимое"), qPrintable(again.problems[0]));
    }
    QCOMPARE(FilesUnder(m_journal), (QStringList{"a-2.json", "a-3.json", "a.json"}));
    QCOMPARE(ReadBytes(m_journal + "/a.json"), Record);
    QCOMPARE(ReadBytes(m_journal + "/a-2.json"), forged);
}

// Through the share a pupil may keep the record open and write later: the journal's copy is a
// file of its own.
void TestJournalCollect::aPupilHoldingTheFileOpenChangesNothing() {
    QVERIFY(Write(m_drop + "/a.json", Record));
    // Opened without O_TRUNC, so the contents stay intact while the descriptor is held across the
    // collect.
    const int held = ::open(QFile::encodeName(m_drop + "/a.json").constData(), O_WRONLY);
    QVERIFY(held >= 0);
    QCOMPARE(Collector({m_drop, m_journal}).Collect().collected, 1);
    // Writes through the still-open descriptor after collecting. If the journal's file were the
    // drop-box file itself, moved or linked rather than copied, this write would show in it.
    QVERIFY(::pwrite(held, "{\"forged\": true}", 16, 0) == 16);
    ::close(held);
    QCOMPARE(ReadBytes(m_journal + "/a.json"), Record);
}

// Half-written .collecting files from an interrupted run, at the top and in a class folder, are
// gone after the next round and do not appear in the journal.
void TestJournalCollect::aCopyLeftByACollectorKilledMidway() {
    QVERIFY(Write(m_journal + "/.a.json.collecting", Record.left(10)));
    QVERIFY(Write(m_journal + "/8кл/.b.json.collecting", Record.left(10)));
    QVERIFY(Write(m_drop + "/a.json", Record));
    QCOMPARE(Collector({m_drop, m_journal}).Collect().collected, 1);
    QCOMPARE(FilesUnder(m_journal), QStringList{"a.json"});
}

void TestJournalCollect::theCommandLine() {
    QVERIFY(Write(m_drop + "/a.json", Record));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // RunCollect returns the exit code: 0 when the round succeeded, 2 for bad arguments, as the
    // calls below show.
    QCOMPARE(RunCollect({m_drop, "--into", m_journal}, out, err), 0);
    QVERIFY2(outText.contains("собрано записей: 1"), qPrintable(outText));
    QCOMPARE(ReadBytes(m_journal + "/a.json"), Record);
    // Without --into there is nowhere to collect to.
    QCOMPARE(RunCollect({m_drop}, out, err), 2);
    // A journal inside the drop box, or the drop box itself, would lose every record.
    QVERIFY(Write(m_drop + "/b.json", Record));
    // Both the drop box itself and a folder inside it are refused; b.json stays and the journal
    // folder is not created.
    for (const QString& journal : {m_drop, m_drop + "/журнал"})
        QCOMPARE(RunCollect({m_drop, "--into", journal}, out, err), 2);
    QCOMPARE(FilesUnder(m_drop), QStringList{"b.json"});
    QVERIFY(!QFileInfo::exists(m_drop + "/журнал"));
    QVERIFY2(errText.contains("одна в другой"), qPrintable(errText));
    // A drop box that does not exist is refused, with a message that names the drop box.
    QCOMPARE(RunCollect({m_dir->filePath("нет"), "--into", m_journal}, out, err), 2);
    QVERIFY2(errText.contains("ящик"), qPrintable(errText));
}

QTEST_GUILESS_MAIN(TestJournalCollect)
#include "TestJournalCollect.moc"
