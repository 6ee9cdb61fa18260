// SPDX-License-Identifier: GPL-3.0-or-later
// The index: kept in SQLite, read again only where a file's name or size changed, and kept up to
// date while the window is open.

#include "journalview/IndexWorker.h"
#include "journalview/JournalFixture.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

using namespace bravikon;
using namespace bravikon::journalview;
using namespace bravikon::test;

namespace {

struct Pass {
    int Read = 0; // files read in the pass
    IndexDelta All;
};

Pass Update(JournalIndex& index, const QString& dir = {}, bool recursive = true) {
    Pass pass;
    index.Update(
        [&pass](IndexDelta&& delta, int, int total) {
            pass.Read = total;
            for (auto& s : delta.Strings)
                pass.All.Strings.push_back(s);
            for (auto& f : delta.Files)
                pass.All.Files.push_back(f);
            pass.All.Removed += delta.Removed;
        },
        dir, recursive);
    return pass;
}

} // namespace

class TestJournalIndex : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void indexesOnceThenOnlyWhatChanged();
    void aBrokenIndexIsBuiltAgain();
    void watcherSeesNewRecordsAndFolders();
    void unreadableFolder();

private:
    QTemporaryDir m_home;
};

void TestJournalIndex::initTestCase() {
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
}

void TestJournalIndex::indexesOnceThenOnlyWhatChanged() {
    SmallJournal small;
    const QString database = m_home.filePath(QStringLiteral("index.sqlite"));
    {
        JournalIndex index(small.Folder(), database);
        QVERIFY(index.Open());
        QVERIFY(index.Warning().isEmpty());
        QCOMPARE(int(index.Load().Files.size()), 0);
        // Seven games, the copy and the file that is no record; never the file being written.
        QCOMPARE(Update(index).Read, 9);
    }
    // The same bytes but for the text of G2's pupil, at the same size: not read again, so the index
    // still says what the file held when it was read.
    QByteArray g2 = journalgen::RecordJson(small.G2);
    const QByteArray name = QStringLiteral("Петрова Анна").toUtf8();
    g2.replace(name, QStringLiteral("Петрова Инна").toUtf8());
    WriteFile(small.Path(small.Paths[1]), g2);
    // G3 grows: read again. G4 leaves the folder. A new record in a new folder.
    GameRecord g3 = small.G3;
    g3.Pupil = QStringLiteral("Иванов Пётр Сергеевич");
    WriteFile(small.Path(small.Paths[2]), journalgen::RecordJson(g3));
    QVERIFY(QFile::remove(small.Path(small.Paths[3])));
    GameRecord fresh = MakeGame(QStringLiteral("10кл"), QStringLiteral("Новикова Ольга"),
                                QStringLiteral("2026-03-06T12:00:00+03:00"), {{0, 1}}, GameEnding::Wrong);
    const QString freshPath = journalgen::WriteRecord(small.Folder(), fresh);

    JournalIndex index(small.Folder(), database);
    QVERIFY(index.Open());
    Journal journal;
    const IndexDelta stored = index.Load();
    QCOMPARE(int(stored.Files.size()), 9);
    journal.Apply(stored);
    index.Know(stored);
    const Pass pass = Update(index);
    QCOMPARE(pass.Read, 2); // G3 and the new one
    QCOMPARE(pass.All.Removed, QStringList{small.Paths[3]});
    journal.Apply(pass.All);
    QCOMPARE(journal.FileCount(), 9);
    QCOMPARE(journal.Text(journal.FindGame(small.Paths[1])->Pupil), QStringLiteral("Петрова Анна"));
    QCOMPARE(journal.Text(journal.FindGame(small.Paths[2])->Pupil), QStringLiteral("Иванов Пётр Сергеевич"));
    QVERIFY(journal.FindGame(freshPath));
    QVERIFY(!journal.FindGame(small.Paths[3]));
    // Nothing changed since: nothing is read.
    QCOMPARE(Update(index).Read, 0);
    // The folders seen, for the watcher.
    QVERIFY(index.Folders().contains(small.Folder() + QStringLiteral("/10кл")));
}

void TestJournalIndex::aBrokenIndexIsBuiltAgain() {
    SmallJournal small;
    const QString database = m_home.filePath(QStringLiteral("broken.sqlite"));
    WriteFile(database, "this is no database");
    {
        JournalIndex index(small.Folder(), database);
        QVERIFY(index.Open());
        QVERIFY(index.Warning().isEmpty());
        QCOMPARE(index.DatabasePath(), database);
        QCOMPARE(Update(index).Read, 9);
    }
    JournalIndex again(small.Folder(), database);
    QVERIFY(again.Open());
    QCOMPARE(int(again.Load().Files.size()), 9);

    // Where no index can be written, the journal still opens, read whole each time.
    JournalIndex nowhere(small.Folder(), QStringLiteral("/proc/no-index-here/index.sqlite"));
    QVERIFY(nowhere.Open());
    QVERIFY(!nowhere.Warning().isEmpty());
    QCOMPARE(nowhere.DatabasePath(), QStringLiteral(":memory:"));
    QCOMPARE(Update(nowhere).Read, 9);

    // The index lives in the user's cache folder by default.
    JournalIndex cached(small.Folder());
    QVERIFY(cached.Open());
    QVERIFY(cached.DatabasePath().startsWith(
        m_home.filePath(QStringLiteral("cache/Bravikon/bravikon-journal/"))));
}

void TestJournalIndex::watcherSeesNewRecordsAndFolders() {
    SmallJournal small;
    QThread thread;
    auto* worker = new IndexWorker(small.Folder(), m_home.filePath(QStringLiteral("watch.sqlite")));
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker, &IndexWorker::Start);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    Journal journal;
    connect(worker, &IndexWorker::Loaded, this, [&journal, worker](SharedDelta delta) {
        journal.Apply(*delta);
        QMetaObject::invokeMethod(worker, &IndexWorker::Refresh, Qt::QueuedConnection);
    });
    connect(worker, &IndexWorker::Changed, this, [&journal](SharedDelta delta) { journal.Apply(*delta); });
    QSignalSpy idle(worker, &IndexWorker::Idle);
    thread.start();
    QVERIFY(idle.wait(10000));
    QCOMPARE(journal.FileCount(), 9);

    // A record written as the game writes it (a temporary name, then renamed): seen whole.
    const GameRecord more =
        MakeGame(QStringLiteral("8кл"), QStringLiteral("Морозова Дарья"),
                 QStringLiteral("2026-03-07T10:00:00+03:00"), {{0, 0}, {1, 1}}, GameEnding::Wrong);
    const QString path = journalgen::WriteRecord(small.Folder(), more);
    QTRY_VERIFY_WITH_TIMEOUT(journal.FindGame(path), 10000);
    QCOMPARE(journal.FileCount(), 10);
    // A class folder that did not exist, with a record in a folder inside it.
    const GameRecord deeper =
        MakeGame(QStringLiteral("11кл"), QStringLiteral("Орлов Егор"),
                 QStringLiteral("2026-03-07T11:00:00+03:00"), {{0, 1}}, GameEnding::Wrong);
    const QString deeperPath =
        journalgen::WriteRecord(small.Folder(), deeper, QStringLiteral("sent/11кл/record.json"));
    QTRY_VERIFY_WITH_TIMEOUT(journal.FindGame(deeperPath), 10000);
    // A record deleted leaves.
    QVERIFY(QFile::remove(small.Path(path)));
    QTRY_VERIFY_WITH_TIMEOUT(!journal.FindGame(path), 10000);
    QVERIFY(journal.UnreadableFiles().size() == 1);

    worker->Cancel();
    thread.quit();
    QVERIFY(thread.wait(10000));
}

void TestJournalIndex::unreadableFolder() {
    JournalIndex missing(m_home.filePath(QStringLiteral("no-such-folder")), QStringLiteral(":memory:"));
    QVERIFY(!missing.Open());
    QVERIFY(missing.Error().contains(QStringLiteral("нет")));
    QTemporaryFile file;
    QVERIFY(file.open());
    JournalIndex notAFolder(file.fileName(), QStringLiteral(":memory:"));
    QVERIFY(!notAFolder.Open());
}

QTEST_MAIN(TestJournalIndex)
#include "TestJournalIndex.moc"
