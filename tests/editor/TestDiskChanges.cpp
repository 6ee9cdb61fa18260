// SPDX-License-Identifier: GPL-3.0-or-later
// Stage files someone else changes while the folder is open: another editor window on the same
// folder, a colleague, a text editor.

#include "editor/DiskChanges.h"
#include "editor/EditorFixture.h"
#include "editor/FolderDocument.h"
#include "questions/QuestionFile.h"

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

namespace {

// One editor on the folder, without its window.
struct Editor {
    // Declared before disk because members are initialised in declaration order, and disk's
    // initialiser uses document.
    FolderDocument document;
    // Built before the constructor body runs, so the document handed to it has not been opened
    // yet.
    DiskChanges disk{document, nullptr};
    // Each Editor on the same path opens the stage files on its own, which is how these tests
    // stand in for two windows or a colleague working at once.
    explicit Editor(const QString& folder) { document.Open(folder); }
};

} // namespace

// Each slot gets a fresh temporary folder holding three stage files of 5, 6 and 4 records, and
// fresh scripted dialogs; cleanup fails the slot if any dialog went unscripted.
class TestDiskChanges : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aStageWithoutEditsShowsTheFile_data();
    void aStageWithoutEditsShowsTheFile();
    void twoEditorsKeepEachOthersEdits();
    void aQuestionBothChangedIsAsked_data();
    void aQuestionBothChangedIsAsked();
    void aFileThatCannotBeMergedIsAsked_data();
    void aFileThatCannotBeMergedIsAsked();
    void aFileReplacedByAnotherFormatKeepsTheOtherStagesHistory();

private:
    // Path of a stage file inside the current slot's folder, which is only valid between one init
    // and the next.
    QString file(const QString& name) const { return QDir(m_folder->path()).filePath(name); }

    // Each init replaces it, and the replaced QTemporaryDir removes the previous slot's folder
    // with its files.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Held by pointer so cleanup can check Unexpected and then destroy it, which unregisters it
    // from the editor before the next init registers a new one.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestDiskChanges::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    WriteStages(m_folder->path());
}

void TestDiskChanges::cleanup() {
    // Any Ask or picker call the script did not cover increments Unexpected, so zero means every
    // dialog the slot caused was answered as planned.
    QCOMPARE(m_dialogs->Unexpected, 0);
    m_dialogs.reset();
}

void TestDiskChanges::aStageWithoutEditsShowsTheFile_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: deleted
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("editable");
    QTest::newRow("changed") << StageBytes(7, QStringLiteral("коллега")) << "показано новое содержимое"
                             << true;
    QTest::newRow("deleted") << QByteArray() << "удалили" << true;
    // LF-only line ends, unlike the CR LF that RecordBytes writes, are what make the file
    // read-only here.
    QTest::newRow("not in the game's format")
        << QByteArray(StageBytes(7, QStringLiteral("коллега"))).replace("\r\n", "\n") << "только для чтения"
        << false;
}

void TestDiskChanges::aStageWithoutEditsShowsTheFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, status);
    QFETCH(bool, editable);
    Editor editor(m_folder->path());
    // Kept so the stage can be compared with it after the step that took the file is undone.
    const QuestionRecords before = editor.document.Model(1).Records();
    if (bytes.isEmpty())
        QVERIFY(QFile::remove(file("Вопросы1.txt")));
    else
        WriteBytes(file("Вопросы1.txt"), bytes);
    // Stage 1 has no edits, so the file on disk is taken without a question.
    const Outcome outcome = editor.disk.Check();
    QVERIFY(m_dialogs->Questions.empty());
    QVERIFY2(outcome.Status.contains(status), qPrintable(outcome.Status));
    QCOMPARE(editor.document.IsEditable(1), editable);
    QVERIFY(!editor.document.IsModified());
    // A rewritten file brings its seven records, while a deleted file leaves an empty stage.
    QCOMPARE(editor.document.Model(1).Count(), bytes.isEmpty() ? 0 : 7);
    // The read-only case is skipped because its undo step is not checked.
    if (editable) {
        // Taking it was a step of its own.
        editor.document.UndoStep();
        QCOMPARE(editor.document.Model(1).Records(), before);
    }
    // Seen once, not again.
    QVERIFY(editor.disk.Check().Status.isEmpty());
}

// A edits question 1 and B edits question 3 and appends a sixth question, so the edits do not
// overlap and nothing needs asking.
void TestDiskChanges::twoEditorsKeepEachOthersEdits() {
    const QByteArray original = ReadBytes(file("Вопросы1.txt"));
    Editor a(m_folder->path()), b(m_folder->path());
    a.document.EditField(1, 0, RecordField::Hint, QStringLiteral("правка окна А"));
    b.document.EditField(1, 2, RecordField::Hint, QStringLiteral("правка окна Б"));
    QuestionRecord added;
    added.Question = QStringLiteral("Новый вопрос окна Б");
    // Index 5 is one past the five records of stage 1, so the new question is appended at the end.
    b.document.InsertRecords(1, 5, {added}, QStringLiteral("новый"));
    QVERIFY(a.document.Save().Ok());

    // B sees A's save: both edits kept, nothing asked.
    const Outcome seen = b.disk.Check();
    QVERIFY(m_dialogs->Questions.empty());
    const QuestionRecords& records = b.document.Model(1).Records();
    // The five original records plus B's insert give six.
    QCOMPARE(records.size(), std::size_t(6));
    QCOMPARE(records[0].Hint, QStringLiteral("правка окна А"));
    QCOMPARE(records[2].Hint, QStringLiteral("правка окна Б"));
    QCOMPARE(records[5].Question, QStringLiteral("Новый вопрос окна Б"));
    QVERIFY(b.document.IsModified(1));
    // The report numbers questions from 1: A's record 0 is question 1, and B's records 2 and 5 are
    // questions 3 and 6.
    QVERIFY2(seen.Report.join('\n').contains(QStringLiteral("из файла: вопрос 1")),
             qPrintable(seen.Report.join('\n')));
    QVERIFY2(seen.Report.join('\n').contains(QStringLiteral("ваши правки: вопросы 3, 6")),
             qPrintable(seen.Report.join('\n')));

    // Taking A's edit was a step of its own.
    b.document.UndoStep();
    QCOMPARE(b.document.Model(1).Record(0).Hint, QStringLiteral("подсказка"));
    // Redo puts A's edit back so that the save below writes both windows' edits.
    b.document.RedoStep();

    // B's save writes both; the .bak is the file as it was before anyone's session.
    QVERIFY(b.document.Save().Ok());
    QCOMPARE(ReadQuestionFile(file("Вопросы1.txt")).Records, records);
    QCOMPARE(ReadBytes(file("Вопросы1.txt.bak")), original);
}

void TestDiskChanges::aQuestionBothChangedIsAsked_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("hints"); // of the first records afterwards
    QTest::newRow("mine") << "Мой вариант" << QStringList{"моя", "подсказка"};
    QTest::newRow("theirs") << "Вариант из файла" << QStringList{"их", "подсказка"};
    QTest::newRow("both") << "Оба" << QStringList{"их", "моя", "подсказка"};
    QTest::newRow("escape keeps both") << "" << QStringList{"их", "моя", "подсказка"};
}

// Both windows change question 1's hint, and A also changes question 5, which B left alone.
void TestDiskChanges::aQuestionBothChangedIsAsked() {
    QFETCH(QString, answer);
    QFETCH(QStringList, hints);
    Editor a(m_folder->path()), b(m_folder->path());
    a.document.EditField(1, 0, RecordField::Hint, QStringLiteral("их"));
    a.document.EditField(1, 4, RecordField::Hint, QStringLiteral("их, другой вопрос"));
    QVERIFY(a.document.Save().Ok());
    b.document.EditField(1, 0, RecordField::Hint, QStringLiteral("моя"));

    // An empty answer in the data row stands for pressing Escape.
    m_dialogs->Answers = {answer.isEmpty() ? ScriptedDialogs::Escape : answer};
    b.disk.Check();
    // Asked once, showing both versions, with no answer chosen in advance; Escape keeps both.
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
    const ScriptedDialogs::Asked& asked = m_dialogs->Questions.front();
    // A defaultButton of -1 records that no button was offered as the default.
    QCOMPARE(asked.defaultButton, -1);
    QCOMPARE(m_dialogs->EscapeCaption(), QStringLiteral("Оба"));
    QVERIFY2(asked.text.contains(QStringLiteral("Вопрос 1 этапа 1")) &&
                 asked.text.contains(QStringLiteral("подсказка: моя")) &&
                 asked.text.contains(QStringLiteral("подсказка: их")),
             qPrintable(asked.text));
    const QuestionRecords& records = b.document.Model(1).Records();
    // With "both", their version is inserted before mine, pushing the untouched question 2 to
    // index 2; the loop checks only the leading rows listed in hints.
    for (qsizetype k = 0; k < hints.size(); ++k)
        QCOMPARE(records[std::size_t(k)].Hint, hints[k]);
    // Their other edit came without a question.
    QCOMPARE(records.back().Hint, QStringLiteral("их, другой вопрос"));
}

void TestDiskChanges::aFileThatCannotBeMergedIsAsked_data() {
    QTest::addColumn<bool>("deleted"); // else rewritten with LF line ends
    QTest::addColumn<QString>("answer");
    QTest::newRow("deleted, keep mine") << true << "Мои правки";
    QTest::newRow("deleted, take the disk") << true << "Файл с диска";
    QTest::newRow("another format, keep mine") << false << "Мои правки";
    QTest::newRow("another format, take the disk") << false << "Файл с диска";
}

// With an unsaved edit in stage 1, a deleted or LF-rewritten file cannot be merged, so the editor
// must ask which version to keep.
void TestDiskChanges::aFileThatCannotBeMergedIsAsked() {
    QFETCH(bool, deleted);
    QFETCH(QString, answer);
    Editor editor(m_folder->path());
    editor.document.EditField(1, 0, RecordField::Hint, QStringLiteral("моя"));
    const QuestionRecords mine = editor.document.Model(1).Records();
    const QByteArray theirs =
        deleted ? QByteArray() : QByteArray(StageBytes(5, QStringLiteral("чужой"))).replace("\r\n", "\n");
    if (deleted)
        QVERIFY(QFile::remove(file("Вопросы1.txt")));
    else
        WriteBytes(file("Вопросы1.txt"), theirs);
    m_dialogs->Answers = {answer};
    editor.disk.Check();
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
    QCOMPARE(m_dialogs->Questions.front().defaultButton, -1);
    QVERIFY(m_dialogs->Questions.front().text.contains(deleted ? QStringLiteral("удалили")
                                                               : QStringLiteral("не в формате игры")));

    if (answer == QStringLiteral("Файл с диска")) {
        // Taking a deleted file leaves an empty stage that stays editable, while taking the LF
        // file makes the stage read-only with the colleague's five records.
        QCOMPARE(editor.document.IsEditable(1), deleted);
        QCOMPARE(editor.document.Model(1).Count(), deleted ? 0 : 5);
        QVERIFY(!editor.document.IsModified());
        return;
    }
    QCOMPARE(editor.document.Model(1).Records(), mine);
    QVERIFY(editor.document.IsModified(1));
    // Asked once: the same change is not asked about again.
    editor.disk.Check();
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
    // Saving writes mine and keeps theirs.
    QVERIFY(editor.document.Save().Ok());
    QCOMPARE(ReadQuestionFile(file("Вопросы1.txt")).Records, mine);
    // With the file deleted there was nothing to back up, and ReadBytes returns empty bytes for a
    // file it cannot open.
    QCOMPARE(ReadBytes(file("Вопросы1.txt.bak")), deleted ? QByteArray() : theirs);
}

// Converting stage 3 must not wipe the undo history of stage 2's edit.
void TestDiskChanges::aFileReplacedByAnotherFormatKeepsTheOtherStagesHistory() {
    Editor editor(m_folder->path());
    editor.document.EditField(2, 0, RecordField::Hint, QStringLiteral("правка этапа 2"));
    // Stage 3, without edits, is replaced by a file saved with LF line ends.
    WriteBytes(file("Вопросы3.txt"), QByteArray(StageBytes(4, QStringLiteral("Э3"))).replace("\r\n", "\n"));
    editor.disk.Check();
    // NeedsConversion records that the LF file was taken but is not in the game's format.
    QCOMPARE(editor.document.File(3).Access, StageAccess::NeedsConversion);
    QVERIFY(editor.document.CanUndo());
    editor.document.UndoStep();
    QCOMPARE(editor.document.Model(2).Record(0).Hint, QStringLiteral("подсказка"));
    editor.document.RedoStep();
    QCOMPARE(editor.document.Model(2).Record(0).Hint, QStringLiteral("правка этапа 2"));
}

// QTEST_MAIN creates the application object for the run, a QApplication when widgets are linked,
// unlike the GUI-less main of the command-line test.
QTEST_MAIN(TestDiskChanges)
#include "TestDiskChanges.moc"
