// SPDX-License-Identifier: GPL-3.0-or-later
// How the game waits for the teacher's computer, with a scripted client in place of the module:
// bounds, the memory of an unreachable computer, the busy pointer, and calls given up on.

#include "journal/Journal.h"
#include "journal/JournalFixtures.h"
#include "share/ShareClient.h"
#include "share/TeacherShare.h"
#include "support/Waits.h"
#include "system/Modules.h"
#include "toolkit/Toolkit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace bravikon;

namespace {

// Two files on two host names. Both resolve to the same scripted address, because the resolve hook
// ignores the name, but the share remembers each host apart.
const QString File = QStringLiteral("\\\\teacher\\сеть\\Бравикон\\8кл\\вопросы1.txt");
const QString OtherHostFile = QStringLiteral("\\\\kab12\\сеть\\Бравикон\\8кл\\вопросы1.txt");

// What the scripted client does, shared between the test and the share's thread.
struct Script {
    // The test, the clients, the readers and the resolve hook all hold this Script by shared_ptr,
    // so it outlives a call that the share gave up on.
    std::mutex mutex;
    QMap<QString, QByteArray> files;
    // An operation missing from delayMs gets value() 0, which means no sleep.
    QHash<QString, int> delayMs; // per operation: "exists", "open", "read"
    bool lost = false;           // calls fail as when the computer does not answer
    QStringList calls;           // "operation server"
    std::thread::id readerReleasedOn;
    QString resolved = QStringLiteral("10.1.2.3"); // the resolver's answer; empty: unknown name
    int resolveDelayMs = 0;
    int resolves = 0;

    // The call is recorded and its delay read under the lock. The sleep happens after the lock is
    // released, so the test thread can read calls while a slow call is still sleeping.
    void Call(const QString& operation, const QString& server) {
        int delay;
        {
            const std::lock_guard lock(mutex);
            calls << operation + ' ' + server;
            delay = delayMs.value(operation);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    bool Lost() {
        const std::lock_guard lock(mutex);
        return lost;
    }
    QStringList Calls() {
        const std::lock_guard lock(mutex);
        return calls;
    }
};

class ScriptedReader : public FileReader {
public:
    ScriptedReader(std::shared_ptr<Script> script, QString path, QByteArray data)
        : m_script(std::move(script)), m_path(std::move(path)), m_data(std::move(data)) {}
    ~ScriptedReader() override {
        const std::lock_guard lock(m_script->mutex);
        // Records which thread released the reader. aCallGivenUpOnEndsOnItsOwnThread checks that
        // this was not the test's thread.
        m_script->readerReleasedOn = std::this_thread::get_id();
    }
    qint64 Read(char* data, qint64 maxSize) override {
        // Readers record an empty server, so these calls appear as "read " with a trailing space.
        m_script->Call("read", {});
        if (m_script->Lost())
            throw InOutError(FileOperation::Read, m_path, "нет ответа");
        // At most 1000 bytes per call: the 2500-byte test file takes reads of 1000, 1000 and 500,
        // and then 0 at the end.
        const qint64 n = std::min<qint64>({maxSize, m_data.size() - m_position, 1000});
        std::memcpy(data, m_data.constData() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    void Close() override {}

private:
    std::shared_ptr<Script> m_script;
    QString m_path;
    QByteArray m_data;
    qint64 m_position = 0;
};

// After each call m_lost holds whether the script was lost at that moment, and ServerLost reports
// it. A lost FileExists answers false, while the other operations throw.
class ScriptedClient : public ShareClient {
public:
    explicit ScriptedClient(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    bool FileExists(const QString& path, const QString& server) override {
        m_script->Call("exists", server);
        m_lost = m_script->Lost();
        const std::lock_guard lock(m_script->mutex);
        // The lost flag is read before this lock is taken, since Lost() takes the same mutex.
        return !m_lost && m_script->files.contains(path);
    }
    std::unique_ptr<FileReader> OpenRead(const QString& path, const QString& server) override {
        m_script->Call("open", server);
        m_lost = m_script->Lost();
        const std::lock_guard lock(m_script->mutex);
        if (m_lost || !m_script->files.contains(path))
            throw InOutError(FileOperation::Open, path, "нет файла");
        // The reader gets the file's bytes as they are at open time; later changes to the script
        // do not reach it.
        return std::make_unique<ScriptedReader>(m_script, path, m_script->files.value(path));
    }
    bool ServerLost() const override { return m_lost; }

    // New files land in the script's files when closed.
    std::unique_ptr<FileWriter> CreateNew(const QString& path, const QString& server) override {
        Answer("create", server, FileOperation::Create, path);
        const std::lock_guard lock(m_script->mutex);
        // A file already there gets nullptr, never an overwrite. The empty entry is inserted at
        // once, so a second CreateNew on the same path also gets nullptr before the first writer
        // closes.
        if (m_script->files.contains(path))
            return nullptr;
        m_script->files.insert(path, {});
        class Writer : public FileWriter {
        public:
            Writer(std::shared_ptr<Script> script, QString path)
                : m_script(std::move(script)), m_path(std::move(path)) {}
            QString Path() const override { return m_path; }
            void Write(const QByteArray& bytes) override {
                m_script->Call("write", {});
                m_bytes += bytes;
            }
            void Sync() override {}
            void Close() override {
                m_script->Call("close", {});
                const std::lock_guard lock(m_script->mutex);
                // The written bytes reach the script's files only on Close; until then the path
                // holds the empty entry.
                m_script->files.insert(m_path, m_bytes);
            }

        private:
            std::shared_ptr<Script> m_script;
            QString m_path;
            QByteArray m_bytes;
        };
        return std::make_unique<Writer>(m_script, path);
    }
    bool RenameNew(const QString& from, const QString& to, const QString& server) override {
        Answer("rename", server, FileOperation::Rename, to);
        const std::lock_guard lock(m_script->mutex);
        // The target is never replaced. take() removes the source, so the bytes move rather than
        // being copied under two names.
        if (m_script->files.contains(to))
            return false;
        m_script->files.insert(to, m_script->files.take(from));
        return true;
    }
    void MakeFolder(const QString& path, const QString& server) override {
        Answer("folder", server, FileOperation::Create, path);
    }
    void Remove(const QString& path, const QString& server) override {
        Answer("remove", server, FileOperation::Remove, path);
        const std::lock_guard lock(m_script->mutex);
        m_script->files.remove(path);
    }

private:
    // Records the call and sleeps its delay, then throws with the caller's operation and path if
    // the script is lost at that moment.
    void Answer(const QString& operation, const QString& server, FileOperation failing, const QString& path) {
        m_script->Call(operation, server);
        m_lost = m_script->Lost();
        if (m_lost)
            throw InOutError(failing, path, "нет ответа");
    }

    std::shared_ptr<Script> m_script;
    bool m_lost = false;
};

struct Counts {
    int begins = 0, continues = 0, ends = 0;
};

TeacherShare::Hooks ScriptedHooks(const std::shared_ptr<Script>& script) {
    TeacherShare::Hooks hooks;
    // A new client for each call of openClient. The error pointer is left untouched because
    // opening never fails here.
    hooks.openClient = [script](QString*) { return std::make_unique<ScriptedClient>(script); };
    // Ignores the name: every host resolves to script->resolved after resolveDelayMs. The count
    // lets tests check how often lookups happen.
    hooks.resolve = [script](const QString&) {
        int delay;
        QString address;
        {
            const std::lock_guard lock(script->mutex);
            ++script->resolves;
            delay = script->resolveDelayMs;
            address = script->resolved;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return address;
    };
    return hooks;
}

qint64 Timed(const std::function<void()>& call) {
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.elapsed();
}

} // namespace

class TestTeacherShare : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readsThroughTheClientAtTheResolvedAddress();
    void unknownNamesGoToTheClientAsTheyStand();
    void givesUpWhenTheBudgetIsSpent_data();
    void givesUpWhenTheBudgetIsSpent();
    void oneBudgetForAllTheCallsOfAnAction();
    void aComputerThatDoesNotAnswerIsRememberedForAWhile_data();
    void aComputerThatDoesNotAnswerIsRememberedForAWhile();
    void aCallGivenUpOnEndsOnItsOwnThread();
    void sharesNeverCallTheLibraryAtOnce();
    void busyPointerAndRepaintWhileWaiting();
    void withoutTheModuleEveryCallFailsAtOnce();
    void theModulesAreFoundBesideTheProgram();
    void writesThroughTheClient();
    void anotherThreadWaitsUnseenBehindTheGame();
    void oneMemoryOfUnreachableComputersForAllThreads();
    void aGameStartsAsFastAfterADeliveryThatHangs();

private:
    std::shared_ptr<Script> m_script;
};

// Qt Test runs init before every slot, so each slot starts with a fresh Script, two files, no
// delays and no calls.
void TestTeacherShare::init() {
    m_script = std::make_shared<Script>();
    m_script->files.insert(File, QByteArray(2500, 'x'));
    m_script->files.insert(OtherHostFile, "other");
}

void TestTeacherShare::readsThroughTheClientAtTheResolvedAddress() {
    TeacherShare share(ScriptedHooks(m_script));
    QVERIFY(share.FileExists(File));
    QCOMPARE(share.ReadAll(File), QByteArray(2500, 'x'));
    QVERIFY(!share.FileExists(File + "x"));
    // The address is looked up once, and a literal address not at all.
    QVERIFY(!share.FileExists("\\\\192.168.5.6\\сеть\\нет.txt"));
    // One lookup for the teacher host across the first three calls. The literal address is never
    // resolved.
    QCOMPARE(m_script->resolves, 1);
    const QStringList calls = m_script->Calls();
    QCOMPARE(calls.first(), QString("exists 10.1.2.3"));
    QCOMPARE(calls.last(), QString("exists 192.168.5.6"));
    QVERIFY(calls.contains("open 10.1.2.3"));
    // Paths that name no computer never reach it.
    QVERIFY(!share.FileExists("Вопросы1.txt"));
    QVERIFY(!share.FileExists("\\\\\\сеть\\x.txt"));
    QVERIFY(!share.FileExists("\\\\guest@teacher\\сеть\\x.txt"));
    // The malformed and local paths add no calls: they are refused before the client is reached.
    QCOMPARE(m_script->Calls().size(), calls.size());
    QVERIFY(share.WaitUntilIdle(1000));
}

void TestTeacherShare::unknownNamesGoToTheClientAsTheyStand() {
    m_script->resolved.clear();
    TeacherShare share(ScriptedHooks(m_script));
    QVERIFY(share.FileExists(File));
    // With no address known, the recorded server is empty: the client gets the path, with its host
    // name, and no address.
    QCOMPARE(m_script->Calls(), QStringList{"exists "});
}

void TestTeacherShare::givesUpWhenTheBudgetIsSpent_data() {
    QTest::addColumn<QString>("slow");
    QTest::newRow("name lookup") << "resolve";
    QTest::newRow("file test") << "exists";
    QTest::newRow("opening") << "open";
    QTest::newRow("reading") << "read";
}

void TestTeacherShare::givesUpWhenTheBudgetIsSpent() {
    QFETCH(QString, slow);
    // One step at a time takes 2000 ms against a 600 ms budget, so the share must give up near 600
    // ms.
    if (slow == "resolve")
        m_script->resolveDelayMs = 2000;
    else
        m_script->delayMs[slow] = 2000;
    TeacherShare share(ScriptedHooks(m_script));
    bool exists = true;
    QString error;
    const qint64 elapsed = Timed([&] {
        const NetworkWaitBudget budget(600);
        try {
            exists = share.FileExists(File) && share.ReadAll(File).size() == 2500;
        } catch (const EInOutError& e) {
            error = e.Message;
        }
    });
    qInfo("slow %s: given up after %lld ms", qPrintable(slow), elapsed);
    // Either the answer came back false, or an error was raised while reading.
    QVERIFY(exists == false || !error.isEmpty());
    if (slow == "open" || slow == "read")
        QVERIFY2(error.contains("компьютер учителя не отвечает"), qPrintable(error));
    // Given up before the slow call would have answered.
    QVERIFY2(elapsed >= 550 && elapsed < 2000, qPrintable(QString::number(elapsed)));

    // The computer is not asked again for a while, nor its name looked up; another one is.
    const int calls = m_script->Calls().size();
    QVERIFY(Timed([&] { QVERIFY(!share.FileExists(File)); }) < test::NoWaitMs);
    QVERIFY_THROWS_EXCEPTION(EInOutError, share.OpenRead(File));
    QCOMPARE(m_script->Calls().size(), calls);
    QCOMPARE(m_script->resolves, 1);
    m_script->delayMs.clear();
    // Lets the abandoned call finish before the share is destroyed. The other host is not
    // remembered, so it is asked and answers.
    QVERIFY(share.WaitUntilIdle(5000));
    QVERIFY(share.FileExists(OtherHostFile));
}

void TestTeacherShare::oneBudgetForAllTheCallsOfAnAction() {
    // Each call answers, slowly; the action's budget runs out at the third.
    m_script->delayMs["exists"] = 400;
    TeacherShare share(ScriptedHooks(m_script));
    QList<bool> answers;
    const qint64 elapsed = Timed([&] {
        const NetworkWaitBudget action(1000);
        for (int i = 0; i < 3; ++i) {
            // An inner budget cannot stretch the outer one: the 5000 ms here is cut to what the
            // action has left.
            const NetworkWaitBudget inner(5000); // never more than the action's
            answers << share.FileExists(File);
        }
    });
    QCOMPARE(answers, (QList<bool>{true, true, false}));
    QVERIFY2(elapsed >= 950 && elapsed < 1000 + test::SchedulingSlackMs,
             qPrintable(QString::number(elapsed)));
    QVERIFY(share.WaitUntilIdle(5000));
}

// Two ways of counting as not answering: the script is lost at once, or a plain "no" arrives only
// after 1100 ms on the test's thread.
void TestTeacherShare::aComputerThatDoesNotAnswerIsRememberedForAWhile_data() {
    QTest::addColumn<bool>("lost");
    QTest::addColumn<int>("delay");
    QTest::newRow("no answer, at once") << true << 0;
    QTest::newRow("a slow no") << false << 1100;
}

void TestTeacherShare::aComputerThatDoesNotAnswerIsRememberedForAWhile() {
    QFETCH(bool, lost);
    QFETCH(int, delay);
    m_script->lost = lost;
    m_script->delayMs["exists"] = delay;
    auto hooks = ScriptedHooks(m_script);
    // The memory of a computer that did not answer lasts 1500 ms, so after the 1600 ms wait below
    // it is asked again.
    hooks.forgetAfterMs = 1500;
    TeacherShare share(hooks);
    QVERIFY(!share.FileExists(lost ? File : File + "x"));
    const int calls = m_script->Calls().size();
    m_script->lost = false;
    m_script->delayMs.clear();
    QVERIFY(!share.FileExists(File));
    // No new calls: the computer is still remembered, even though the script now answers at once.
    QCOMPARE(m_script->Calls().size(), calls);
    QTest::qWait(1600);
    QVERIFY(share.FileExists(File));
}

void TestTeacherShare::aCallGivenUpOnEndsOnItsOwnThread() {
    TeacherShare share(ScriptedHooks(m_script));
    std::unique_ptr<FileReader> reader = share.OpenRead(File);
    char buffer[100];
    // The first read is quick. The next one is made to sleep 800 ms against a 300 ms budget, so it
    // is given up on.
    QCOMPARE(reader->Read(buffer, sizeof buffer), 100);
    m_script->delayMs["read"] = 800;
    {
        const NetworkWaitBudget budget(300);
        QVERIFY_THROWS_EXCEPTION(EInOutError, reader->Read(buffer, sizeof buffer));
    }
    // The reader is dropped while its read is still sleeping on the share's thread, so the share
    // must still be busy.
    reader.reset();
    QVERIFY(share.Busy());
    QVERIFY(share.WaitUntilIdle(3000));
    // The client's reader went with the call, over there, not here.
    QVERIFY(m_script->readerReleasedOn != std::thread::id());
    QVERIFY(m_script->readerReleasedOn != std::this_thread::get_id());
}

// The share library's state is process-wide: every client of the process is called from the same
// one thread, one call at a time, even while a call given up on still runs.
void TestTeacherShare::sharesNeverCallTheLibraryAtOnce() {
    // inside counts FileExists calls in progress. fetch_add returning more than 0 means a second
    // call started before the first ended.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    auto watched = [&](const std::shared_ptr<Script>& script) {
        auto hooks = ScriptedHooks(script);
        // Wraps each client so that every FileExists notes its entry, exit and thread.
        hooks.openClient = [&, script](QString*) -> std::unique_ptr<ShareClient> {
            class Watched : public ScriptedClient {
            public:
                Watched(std::shared_ptr<Script> s, std::function<void(int)> note)
                    : ScriptedClient(std::move(s)), m_note(std::move(note)) {}
                bool FileExists(const QString& path, const QString& server) override {
                    m_note(+1);
                    const bool exists = ScriptedClient::FileExists(path, server);
                    m_note(-1);
                    return exists;
                }

            private:
                std::function<void(int)> m_note;
            };
            return std::make_unique<Watched>(script, [&](int step) {
                if (step > 0 && inside.fetch_add(1) > 0)
                    overlapped = true;
                if (step < 0)
                    inside.fetch_sub(1);
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            });
        };
        return hooks;
    };
    auto slow = std::make_shared<Script>();
    slow->files = m_script->files;
    // The first share's call sleeps 700 ms, but its budget gives up after 200 ms; the call keeps
    // running on the library thread.
    slow->delayMs["exists"] = 700;
    TeacherShare first(watched(slow)), second(watched(m_script));
    {
        const NetworkWaitBudget budget(200);
        QVERIFY(!first.FileExists(File));
    }
    // The first call still runs; the second share's waits its turn, within its own budget.
    QVERIFY(second.FileExists(OtherHostFile));
    QVERIFY(second.WaitUntilIdle(3000));
    QVERIFY(!overlapped);
    // Both shares called the library from one thread, and it was not the test's thread.
    QCOMPARE(threads.size(), size_t(1));
    QVERIFY(*threads.begin() != std::this_thread::get_id());
}

void TestTeacherShare::busyPointerAndRepaintWhileWaiting() {
    class Painted : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override {
            ++paints;
            QPainter(this).fillRect(rect(), Qt::blue);
        }
    };
    Painted window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Counts counts;
    auto hooks = ScriptedHooks(m_script);
    // The hooks forward to the toolkit's busy wait while counting begins, continues and ends.
    hooks.waitBegins = [&] {
        ++counts.begins;
        BeginBusyWait();
    };
    hooks.whileWaiting = [&] {
        ++counts.continues;
        ContinueBusyWait();
    };
    hooks.waitEnds = [&] {
        ++counts.ends;
        EndBusyWait();
    };
    TeacherShare share(hooks);

    // A quick answer shows nothing.
    QVERIFY(share.FileExists(File));
    // A quick answer does not begin a busy wait at all.
    QCOMPARE(counts.begins, 0);

    m_script->delayMs["exists"] = 900;
    int paintsBefore = 0, paintsDuring = 0;
    Qt::CursorShape shape = Qt::ArrowCursor;
    // At 350 ms into the 900 ms wait, this samples the override cursor and asks for a repaint.
    // Both need the event loop to run during the wait.
    QTimer::singleShot(350, [&] {
        shape =
            QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        paintsBefore = window.paints;
        window.update();
    });
    // The window system asks to close the window meanwhile: it closes after the wait, not in it.
    bool visibleDuring = false;
    // A paint count higher at 600 ms than at 350 ms shows that paint events ran during the wait.
    // The close event is posted then, so it arrives in the middle of the wait.
    QTimer::singleShot(600, [&] {
        paintsDuring = window.paints;
        QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
    });
    // Still visible at 700 ms: the close must wait until the busy wait is over.
    QTimer::singleShot(700, [&] { visibleDuring = window.isVisible(); });
    QVERIFY(share.FileExists(File));
    QCOMPARE(counts.begins, 1);
    QCOMPARE(counts.ends, 1);
    // More than five whileWaiting calls over the 900 ms.
    QVERIFY(counts.continues > 5);
    QCOMPARE(shape, Qt::WaitCursor);
    QVERIFY2(paintsDuring > paintsBefore, qPrintable(QString("%1 %2").arg(paintsBefore).arg(paintsDuring)));
    // The override cursor is gone again once the wait ends.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(visibleDuring);
    QTRY_VERIFY(!window.isVisible());
}

void TestTeacherShare::withoutTheModuleEveryCallFailsAtOnce() {
    auto hooks = ScriptedHooks(m_script);
    // Opening the client fails with a reason. The share must answer false at once, and OpenRead
    // must throw with a message naming the share module.
    hooks.openClient = [](QString* error) {
        *error = "libsmbclient.so.0: cannot open shared object file";
        return std::unique_ptr<ShareClient>();
    };
    TeacherShare share(hooks);
    QVERIFY(Timed([&] { QVERIFY(!share.FileExists(File)); }) < test::NoWaitMs);
    try {
        share.OpenRead(File);
        QFAIL("no error");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains("модуль общих папок"), qPrintable(error.Message));
    }
}

void TestTeacherShare::theModulesAreFoundBesideTheProgram() {
    QString error;
    // ModuleFunction finds each symbol in its module. For a module that is not there, the error it
    // sets names that module.
    QVERIFY2(ModuleFunction(ShareModuleName, OpenShareClientSymbol, &error), qPrintable(error));
    QVERIFY2(ModuleFunction("bravikon-metafiles", "bravikon_decode_metafile", &error), qPrintable(error));
    QVERIFY(!ModuleFunction("bravikon-nothing", "x", &error));
    QVERIFY(error.contains("bravikon-nothing"));
}

void TestTeacherShare::writesThroughTheClient() {
    TeacherShare share(ScriptedHooks(m_script));
    const QString folder = QStringLiteral("\\\\teacher\\журнал\\8кл");
    share.MakeFolder(folder);
    // The writer is created under a temporary name and renamed into place afterwards, as in the
    // expected calls below.
    std::unique_ptr<FileWriter> writer = share.CreateNew(folder + "\\.a.tmp");
    QVERIFY(writer);
    QCOMPARE(writer->Path(), folder + "\\.a.tmp");
    writer->Write("запись ");
    writer->Write("целиком");
    writer->Sync();
    writer->Close();
    writer.reset();
    QVERIFY(share.RenameNew(folder + "\\.a.tmp", folder + "\\a.json"));
    QCOMPARE(m_script->files.value(folder + "\\a.json"), QByteArray("запись целиком"));
    // Never over a file that is there.
    QVERIFY(!share.CreateNew(folder + "\\a.json"));
    m_script->files.insert(folder + "\\.b.tmp", "b");
    QVERIFY(!share.RenameNew(folder + "\\.b.tmp", folder + "\\a.json"));
    QCOMPARE(m_script->files.value(folder + "\\a.json"), QByteArray("запись целиком"));
    share.Remove(folder + "\\.b.tmp");
    QVERIFY(!m_script->files.contains(folder + "\\.b.tmp"));
    // One share's files only.
    QVERIFY_THROWS_EXCEPTION(EInOutError, share.RenameNew(folder + "\\a.json", "\\\\kab12\\журнал\\a.json"));
    QVERIFY(share.WaitUntilIdle(3000));
    const QStringList calls = m_script->Calls();
    // The writer's own calls carry no server, hence "write " and "close ".
    QCOMPARE(calls,
             (QStringList{"folder 10.1.2.3", "create 10.1.2.3", "write ", "write ", "close ",
                          "rename 10.1.2.3", "create 10.1.2.3", "rename 10.1.2.3", "remove 10.1.2.3"}));
}

// The journal writes from a thread of its own: its waits show no busy pointer, and a stage lookup
// asked for meanwhile goes before the journal's calls still queued.
void TestTeacherShare::anotherThreadWaitsUnseenBehindTheGame() {
    Counts counts;
    auto hooks = ScriptedHooks(m_script);
    hooks.waitBegins = [&] { ++counts.begins; };
    hooks.waitEnds = [&] { ++counts.ends; };
    TeacherShare share(hooks);
    // A quick first call leaves the client open and the address known, so the waits below are only
    // the create delays.
    QVERIFY(share.FileExists(File)); // the client is there, the address known
    // The first create starts at about 0 ms and the second at 100 ms; the lookup at 200 ms waits
    // for the first to end at about 600 ms and then goes before the second.
    m_script->delayMs["create"] = 600;
    const QString folder = QStringLiteral("\\\\teacher\\журнал\\");
    std::thread first([&] { share.CreateNew(folder + "1"); });
    QTest::qWait(100);
    std::thread second([&] { share.CreateNew(folder + "2"); });
    QTest::qWait(100);
    const qint64 lookup = Timed([&] { QVERIFY(share.FileExists(File)); });
    first.join();
    second.join();
    // mid(1) skips the priming "exists" above.
    QCOMPARE(m_script->Calls().mid(1),
             (QStringList{"create 10.1.2.3", "exists 10.1.2.3", "create 10.1.2.3"}));
    // The order shows it went before the second; it waited for the first only (about 400 ms,
    // both would be 1000), with room for a loaded machine.
    QVERIFY2(lookup < 1000, qPrintable(QString::number(lookup)));
    // The game's own wait showed; the journal's two did not.
    QCOMPARE(counts.begins, 1);
    // Only the lookup's wait ran the begin and end hooks; the creates on other threads ran
    // neither.
    QCOMPARE(counts.ends, 1);
}

void TestTeacherShare::oneMemoryOfUnreachableComputersForAllThreads() {
    auto hooks = ScriptedHooks(m_script);
    hooks.forgetAfterMs = 60000;
    TeacherShare share(hooks);
    const QString folder = QStringLiteral("\\\\teacher\\журнал\\8кл");

    // A slow "no" to the journal is an answer: the game still asks.
    m_script->delayMs["exists"] = 1100;
    bool exists = true;
    std::thread([&] { exists = share.FileExists(folder + "\\нет.json"); }).join();
    QVERIFY(!exists);
    m_script->delayMs.clear();
    QVERIFY(share.FileExists(File));

    // A computer that stops answering the journal is not asked by the game either, nor again by the journal.
    m_script->lost = true;
    // Runs the call on a fresh thread and reports whether it ended in EInOutError.
    const auto fails = [](const std::function<void()>& call) {
        bool failed = false;
        std::thread([&] {
            try {
                call();
            } catch (const EInOutError&) {
                failed = true;
            }
        }).join();
        return failed;
    };
    QVERIFY(fails([&] { share.MakeFolder(folder); }));
    m_script->lost = false;
    const int calls = m_script->Calls().size();
    QVERIFY(!share.FileExists(File));
    QVERIFY(fails([&] { share.CreateNew(folder + "\\a"); }));
    QCOMPARE(m_script->Calls().size(), calls);
}

// «ДА» right after a game, while the journal delivers that game to a server that hangs: the
// journal's call waits for the client's own timeout, and the computer then counts as not
// answering. The stage lookup asked meanwhile waits for that one call, as long as it would wait
// for its own with the journal off, and asks nothing more of the hung server.
void TestTeacherShare::aGameStartsAsFastAfterADeliveryThatHangs() {
    // Each run builds a share and primes it with one quick call. Then every exists, open and
    // create is made lost after 1200 ms. With a journal, a record is delivered and the run waits
    // until the delivery has reached the server.
    const auto lookup = [this](journal::Journal::Setup* withJournal, qint64* ms) {
        TeacherShare share(ScriptedHooks(m_script));
        m_script->lost = false;
        m_script->delayMs.clear();
        QVERIFY(share.FileExists(File)); // as after a game: the client there, the address known
        m_script->lost = true;
        for (const char* operation : {"exists", "open", "create"})
            m_script->delayMs[operation] = 1200;
        std::unique_ptr<journal::Journal> games;
        if (withJournal) {
            withJournal->network = [&share] { return &share; };
            games = std::make_unique<journal::Journal>(*withJournal);
            const int before = m_script->Calls().size();
            games->Record(test::SampleRecord());
            // Only waits for the delivery's first call to start; that call keeps hanging on the
            // share's thread.
            QTRY_VERIFY_WITH_TIMEOUT(m_script->Calls().size() > before, 5000);
        }
        const int calls = m_script->Calls().size();
        *ms = Timed([&] { QVERIFY(!share.FileExists(File)); });
        const int asked = m_script->Calls().size() - calls;
        qInfo("%s: the stage lookup took %lld ms, %d calls to the server",
              withJournal ? "a delivery hangs" : "journal off", *ms, asked);
        // Alone, the lookup asks the server once. After a hung delivery it asks nothing, because
        // the delivery left the computer counted as not answering.
        QCOMPARE(asked, withJournal ? 0 : 1);
        // The journal's threads use the share: they are done before it goes.
        if (games)
            QVERIFY(games->WaitUntilIdle(10000));
    };
    qint64 alone = 0, afterGame = 0;
    lookup(nullptr, &alone);
    QTemporaryDir dir;
    journal::Journal::Setup setup;
    setup.folder = dir.filePath("journal");
    // Every delivery goes to the journal folder on the teacher host, whatever the argument.
    setup.destination = [](bool) {
        return journal::Destination{journal::Destination::Folder, QStringLiteral("\\\\teacher\\журнал")};
    };
    lookup(&setup, &afterGame);
    // The lookup after a hung delivery may take no longer than the lookup alone, give or take the
    // scheduling slack.
    QVERIFY2(afterGame <= alone + test::SchedulingSlackMs, qPrintable(QString::number(afterGame)));
}

QTEST_MAIN(TestTeacherShare)
#include "TestTeacherShare.moc"
