// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery copies of unsaved work, without the window: when they are written, what a crashed
// editor's copy offers at the next start, and that a copy is deleted only when its work is saved
// or the teacher throws it away.

#include "editor/EditorFixture.h"
#include "editor/FolderDocument.h"
#include "editor/RecoveryKeeper.h"
#include "questions/QuestionFile.h"

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

namespace {

// One editor window's document and copies, without the window. Destroying it without End() is
// what a crash or a killed process leaves.
struct Editor {
    FolderDocument document;
    RecoveryStore store;
    RecoveryKeeper keeper{document, store, nullptr};

    explicit Editor(const QString& recovery) : store(recovery) {}
    // Whether another editor has the folder open.
    bool open(const QString& folder) {
        document.Open(folder);
        return keeper.Begin();
    }
};

// Fails to create any file in one folder, as a full disk would.
class FullFolder : public LocalFileSystem {
public:
    explicit FullFolder(QString folder) : m_folder(std::move(folder)) { SetFiles(this); }
    ~FullFolder() override { SetFiles(nullptr); }
    std::unique_ptr<FileWriter> CreateTemporary(const QString& beside) override {
        if (QFileInfo(NativePath(beside)).absolutePath() == m_folder)
            throw InOutError(FileOperation::Create, beside, SystemErrorText(ENOSPC));
        return LocalFileSystem::CreateTemporary(beside);
    }

private:
    QString m_folder;
};

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aCopyIsWrittenHalfAMinuteAfterTheFirstUnsavedEdit();
    void aCopyLeftBehindIsOffered_data();
    void aCopyLeftBehindIsOffered();
    void aCopyWhoseFolderIsMissingIsKept();
    void everyWindowKeepsACopyOfItsOwn();
    void aFolderThroughALinkIsTheSameFolder();
    void aRecoveryFolderThatCannotBeWrittenIsNamed();
    void aCopyThatCannotBeWrittenIsWarnedAbout();
    void aFileChangedSinceTheCopyIsSaid_data();
    void aFileChangedSinceTheCopyIsSaid();

private:
    QString file(const QString& name) const { return QDir(m_folder->path()).filePath(name); }
    QString recovery() const { return m_home->filePath(QStringLiteral("recovery")); }
    QStringList copies() const { return QDir(recovery()).entryList({QStringLiteral("*.json")}, QDir::Files); }
    // An editor that edits the first question's hint and crashes after its copy was written.
    void crashWithACopy(const QString& hint, int row = 0);

    std::unique_ptr<QTemporaryDir> m_home, m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ScriptedEditorClock> m_clock;
};

void TestRecovery::init() {
    m_home = std::make_unique<QTemporaryDir>();
    m_folder = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_clock = std::make_unique<ScriptedEditorClock>();
    WriteStages(m_folder->path());
}

void TestRecovery::cleanup() {
    QCOMPARE(m_dialogs->Unexpected, 0);
    m_dialogs.reset();
    m_clock.reset();
}

void TestRecovery::crashWithACopy(const QString& hint, int row) {
    Editor editor(recovery());
    editor.open(m_folder->path());
    editor.document.EditField(1, row, RecordField::Hint, hint);
    m_clock->Advance(RecoveryKeeper::IntervalMs);
    editor.keeper.Tick();
    QVERIFY(!copies().isEmpty());
}

void TestRecovery::aCopyIsWrittenHalfAMinuteAfterTheFirstUnsavedEdit() {
    Editor editor(recovery());
    editor.open(m_folder->path());
    editor.keeper.Tick();
    QVERIFY(copies().isEmpty());
    editor.document.EditField(3, 1, RecordField::Question, QStringLiteral("Правка"));
    m_clock->Advance(20000);
    editor.keeper.Tick();
    QVERIFY(copies().isEmpty());
    m_clock->Advance(10000);
    editor.keeper.Tick();
    QCOMPARE(copies().size(), 1);
    // Outside the question folder.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files).size(), 3);
    QVERIFY(editor.keeper.Problem().isEmpty());
    // Undone back to the file: nothing unsaved, no copy.
    editor.document.UndoStep();
    editor.keeper.Tick();
    QVERIFY(copies().isEmpty());
}

void TestRecovery::aCopyLeftBehindIsOffered_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("restore") << QStringList{"Восстановить"} << true << true;
    QTest::newRow("delete, confirmed") << QStringList{"Удалить копию", "Удалить"} << false << false;
    QTest::newRow("delete, not confirmed") << QStringList{"Удалить копию", "Отмена"} << false << true;
    QTest::newRow("not now") << QStringList{"Не сейчас"} << false << true;
    QTest::newRow("escape") << QStringList{"(Escape)"} << false << true;
}

void TestRecovery::aCopyLeftBehindIsOffered() {
    QFETCH(QStringList, answers);
    QFETCH(bool, restored);
    QFETCH(bool, kept);
    crashWithACopy(QStringLiteral("несохранённая подсказка"));
    const QString left = copies().front();
    const QByteArray leftBytes = ReadBytes(QDir(recovery()).filePath(left));

    auto editor = std::make_unique<Editor>(recovery());
    QVERIFY(!editor->open(m_folder->path()));
    m_dialogs->Answers.assign(answers.begin(), answers.end());
    editor->keeper.OfferLeft();
    QCOMPARE(m_dialogs->Questions.front().buttons.value(m_dialogs->Questions.front().escapeButton),
             QStringLiteral("Не сейчас"));
    QVERIFY2(m_dialogs->Questions.front().text.contains(QStringLiteral("этап 1 (5 вопросов)")),
             qPrintable(m_dialogs->Questions.front().text));
    FolderDocument& document = editor->document;
    QCOMPARE(document.IsModified(), restored);
    QCOMPARE(document.Model(1).Record(0).Hint,
             restored ? QStringLiteral("несохранённая подсказка") : QStringLiteral("подсказка"));
    QCOMPARE(copies().contains(left), kept);

    if (restored) {
        // Restored is unsaved and undoable; the copy goes once its work is saved.
        document.UndoStep();
        QVERIFY(!document.IsModified());
        document.RedoStep();
        QVERIFY(document.Save().Ok());
        editor->keeper.Saved();
        QVERIFY(copies().isEmpty());
        return;
    }
    if (!kept)
        return;
    // New work goes to a copy of its own; the one left behind stays as it was, through this
    // window's save and close, for the next start.
    document.EditField(2, 0, RecordField::Hint, QStringLiteral("новая работа"));
    m_clock->Advance(RecoveryKeeper::IntervalMs);
    editor->keeper.Tick();
    QCOMPARE(copies().size(), 2);
    QVERIFY(document.Save().Ok());
    editor->keeper.Saved();
    editor->keeper.End();
    QCOMPARE(copies(), QStringList{left});
    QCOMPARE(ReadBytes(QDir(recovery()).filePath(left)), leftBytes);
    editor.reset();

    m_dialogs->Questions.clear();
    m_dialogs->Answers = {QStringLiteral("Не сейчас")};
    Editor next(recovery());
    next.open(m_folder->path());
    next.keeper.OfferLeft();
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
}

void TestRecovery::aCopyWhoseFolderIsMissingIsKept() {
    crashWithACopy(QStringLiteral("на флешке"));
    // The stick is not plugged in at the next start.
    const QString away = m_folder->path() + QStringLiteral("-вынута");
    QVERIFY(QDir().rename(m_folder->path(), away));
    {
        Editor editor(recovery());
        m_dialogs->Answers = {QStringLiteral("Оставить копию")};
        QCOMPARE(editor.keeper.FolderWithLeftWork(), QString());
        QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
        const QString text = m_dialogs->Questions.back().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(m_folder->path())) &&
                     text.contains(QStringLiteral("сейчас нет")),
                 qPrintable(text));
        // Thrown away only when the teacher confirms it.
        m_dialogs->Answers = {QStringLiteral("Удалить копию"), QStringLiteral("Отмена")};
        QCOMPARE(editor.keeper.FolderWithLeftWork(), QString());
        QVERIFY(m_dialogs->Questions.back().text.contains(QStringLiteral("этап 1 (5 вопросов)")));
        QCOMPARE(copies().size(), 1);
    }
    // Plugged in again: the folder opens, and the copy is offered.
    QVERIFY(QDir().rename(away, m_folder->path()));
    Editor editor(recovery());
    m_dialogs->Questions.clear();
    QCOMPARE(editor.keeper.FolderWithLeftWork(), m_folder->path());
    QVERIFY(m_dialogs->Questions.empty());
    editor.open(m_folder->path());
    m_dialogs->Answers = {QStringLiteral("Восстановить")};
    editor.keeper.OfferLeft();
    QCOMPARE(editor.document.Model(1).Record(0).Hint, QStringLiteral("на флешке"));
}

void TestRecovery::everyWindowKeepsACopyOfItsOwn() {
    {
        Editor a(recovery()), b(recovery());
        QVERIFY(!a.open(m_folder->path()));
        QVERIFY(b.open(m_folder->path())); // told: another editor has it open
        a.document.EditField(1, 0, RecordField::Hint, QStringLiteral("окно А"));
        b.document.EditField(1, 3, RecordField::Hint, QStringLiteral("окно Б"));
        m_clock->Advance(RecoveryKeeper::IntervalMs);
        a.keeper.Tick();
        b.keeper.Tick();
        QCOMPARE(copies().size(), 2);
        // Neither offers the other's copy while both run.
        QVERIFY(a.store.Left(m_folder->path()).empty());
    }
    // Both crashed: the next start offers both, and keeps both windows' work.
    Editor editor(recovery());
    editor.open(m_folder->path());
    m_dialogs->Answers = {QStringLiteral("Восстановить"), QStringLiteral("Восстановить")};
    editor.keeper.OfferLeft();
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(2));
    QCOMPARE(editor.document.Model(1).Record(0).Hint, QStringLiteral("окно А"));
    QCOMPARE(editor.document.Model(1).Record(3).Hint, QStringLiteral("окно Б"));
}

void TestRecovery::aFolderThroughALinkIsTheSameFolder() {
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ссылка"));
    QVERIFY(QFile::link(m_folder->path(), link));
    Editor a(recovery()), b(recovery());
    QVERIFY(!a.open(m_folder->path()));
    QVERIFY(b.open(link));
}

void TestRecovery::aRecoveryFolderThatCannotBeWrittenIsNamed() {
    // Where the copies should go, a file stands.
    WriteBytes(m_home->filePath(QStringLiteral("data")), "не папка");
    const QString blocked = m_home->filePath(QStringLiteral("data/recovery"));
    Editor editor(blocked);
    QVERIFY(!editor.open(m_folder->path()));    // not "open in another window"
    QVERIFY(editor.keeper.Problem().isEmpty()); // nothing unsaved yet
    editor.document.EditField(1, 0, RecordField::Hint, QStringLiteral("без копии"));
    const QString problem = editor.keeper.Problem();
    QVERIFY2(problem.contains(QDir::toNativeSeparators(blocked)) &&
                 problem.contains(QStringLiteral("не папка")),
             qPrintable(problem));
    // The warning stays while the work is unsaved, and goes with the save.
    m_clock->Advance(RecoveryKeeper::IntervalMs);
    editor.keeper.Tick();
    QCOMPARE(editor.keeper.Problem(), problem);
    QVERIFY(editor.document.Save().Ok());
    editor.keeper.Saved();
    QVERIFY(editor.keeper.Problem().isEmpty());
}

void TestRecovery::aCopyThatCannotBeWrittenIsWarnedAbout() {
    Editor editor(recovery());
    editor.open(m_folder->path());
    editor.document.EditField(1, 0, RecordField::Hint, QStringLiteral("правка"));
    {
        FullFolder full(recovery());
        m_clock->Advance(RecoveryKeeper::IntervalMs);
        editor.keeper.Tick();
        const QString problem = editor.keeper.Problem();
        QVERIFY2(problem.contains(QStringLiteral("не записана")) && problem.contains(QStringLiteral("28")),
                 qPrintable(problem));
        QVERIFY(copies().isEmpty());
    }
    // Room again: the next tick writes it.
    editor.keeper.Tick();
    QVERIFY(editor.keeper.Problem().isEmpty());
    QCOMPARE(copies().size(), 1);
}

void TestRecovery::aFileChangedSinceTheCopyIsSaid_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("theyChangedTheSameQuestion");
    QTest::addColumn<QStringList>("hints"); // questions 1 and 4 afterwards
    QTest::addColumn<int>("count");
    QTest::newRow("merge") << QStringList{"Объединить"} << false << QStringList{"из копии", "после копии"}
                           << 6;
    QTest::newRow("the copy alone") << QStringList{"Только копия"} << false
                                    << QStringList{"из копии", "подсказка"} << 5;
    QTest::newRow("merge, the same question, the copy's")
        << QStringList{"Объединить", "Из копии"} << true << QStringList{"из копии", "после копии"} << 6;
    QTest::newRow("merge, the same question, the file's")
        << QStringList{"Объединить", "Из файла"} << true << QStringList{"в файле", "после копии"} << 6;
}

void TestRecovery::aFileChangedSinceTheCopyIsSaid() {
    QFETCH(QStringList, answers);
    QFETCH(bool, theyChangedTheSameQuestion);
    QFETCH(QStringList, hints);
    QFETCH(int, count);
    crashWithACopy(QStringLiteral("из копии"));
    // After the crash, a colleague saves the file: question 4 changed, one added.
    QuestionRecords records = ReadQuestionFile(file("Вопросы1.txt")).Records;
    records[3].Hint = QStringLiteral("после копии");
    if (theyChangedTheSameQuestion)
        records[0].Hint = QStringLiteral("в файле");
    records.push_back(records[1]);
    records.back().Question = QStringLiteral("Вопрос коллеги");
    QVERIFY(SaveQuestionFile(file("Вопросы1.txt"), records).Saved());

    Editor editor(recovery());
    editor.open(m_folder->path());
    m_dialogs->Answers.assign(answers.begin(), answers.end());
    editor.keeper.OfferLeft();
    const ScriptedDialogs::Asked& offer = m_dialogs->Questions.front();
    QVERIFY2(offer.text.contains(QStringLiteral("«Вопросы1.txt» изменён после того, как сделана копия")),
             qPrintable(offer.text));
    QCOMPARE(offer.buttons.front(), QStringLiteral("Объединить"));
    if (theyChangedTheSameQuestion)
        QCOMPARE(m_dialogs->Questions.back().defaultButton, -1);
    const FolderDocument& document = editor.document;
    QCOMPARE(document.Model(1).Count(), count);
    QCOMPARE(document.Model(1).Record(0).Hint, hints[0]);
    QCOMPARE(document.Model(1).Record(3).Hint, hints[1]);
    // Unsaved where it differs from the file, and one step: undone, the file as it is now.
    QCOMPARE(document.IsModified(), document.Model(1).Records() != records);
    editor.document.UndoStep();
    QCOMPARE(document.Model(1).Records(), records);
}

QTEST_MAIN(TestRecovery)
#include "TestRecovery.moc"
