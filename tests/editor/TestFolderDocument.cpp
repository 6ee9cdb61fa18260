// SPDX-License-Identifier: GPL-3.0-or-later
// The document of an open folder, without a window: how each stage file opens, what saving
// writes, and the history over the three stages.

#include "editor/EditorFixture.h"
#include "editor/FolderDocument.h"
#include "questions/QuestionFile.h"

#include <optional>

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

// Drives FolderDocument directly. Each test uses its own temporary folder and reads and writes the
// stage files Вопросы1.txt to Вопросы3.txt through the fixture's byte helpers.
class TestFolderDocument : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no row sees files left by another.
    void init();
    void opensEachFileAsItAllows_data();
    void opensEachFileAsItAllows();
    void untouchedRecordsAreWrittenBackAsTheyWere();
    void editedTextsAreFittedAsAStepOfTheirOwn();
    void rereadingAStageKeepsTheOtherStagesHistory();
    void theFirstBackupOfASessionStays();
    void filesThatMayNotBeWrittenOpenReadOnly_data();
    void filesThatMayNotBeWrittenOpenReadOnly();
    void aFileLockedDuringTheSessionIsNotReplaced();

private:
    // Builds a path inside the current temporary folder, so it is valid only after init has set
    // m_folder.
    QString file(const QString& name) const { return QDir(m_folder->path()).filePath(name); }

    // Replaced in init; the QTemporaryDir it held is deleted with its contents when it is
    // replaced.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestFolderDocument::init() {
    m_folder = std::make_unique<QTemporaryDir>();
}

// Each row gives the bytes of stage 1, the access the document should grant and the number of
// records it should count. The rows start from two records in the game's format and then cut the
// final line end, append an eight-line record ending in a non-empty field, leave a bare CR, switch
// to LF, use UTF-8, or append a two-line record. Only the first three rows stay Editable.
void TestFolderDocument::opensEachFileAsItAllows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("access");
    QTest::addColumn<int>("records");
    const QByteArray game = StageBytes(2, QStringLiteral("Э"));
    QTest::newRow("the game's format") << game << int(StageAccess::Editable) << 2;
    // chopped(2) drops the final CRLF; the last line was empty, so the count stays 2.
    QTest::newRow("no line end after the last line, an empty one")
        << game.chopped(2) << int(StageAccess::Editable) << 2;
    QTest::newRow("no line end after the last line")
        << game + RecordBytes({"x", "y", "z", "u", "v", "", "", "w"}).chopped(2) << int(StageAccess::Editable)
        << 3;
    QTest::newRow("a CR without LF at the end") << game.chopped(1) << int(StageAccess::NeedsConversion) << 2;
    QTest::newRow("LF line ends") << QByteArray(game).replace("\r\n", "\n")
                                  << int(StageAccess::NeedsConversion) << 2;
    QTest::newRow("UTF-8") << QStringLiteral("Вопрос\r\nа\r\nб\r\nв\r\nг\r\n\r\n\r\n\r\n").toUtf8()
                           << int(StageAccess::NeedsConversion) << 1;
    // The two-line fragment still counts as a third record, but the file then needs conversion.
    QTest::newRow("a record cut short, no line end")
        << game + RecordBytes({"x", "y"}).chopped(2) << int(StageAccess::NeedsConversion) << 3;
}

void TestFolderDocument::opensEachFileAsItAllows() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, access);
    QFETCH(int, records);
    // Only stage 1 is written; stages 2 and 3 stay absent.
    WriteBytes(file("Вопросы1.txt"), bytes);
    FolderDocument document;
    document.Open(m_folder->path());
    QCOMPARE(int(document.File(1).Access), access);
    QCOMPARE(document.Model(1).Count(), records);
    QVERIFY(!document.IsModified());
    // A missing file is an empty stage that saving creates.
    QVERIFY(document.IsEditable(2));
    QCOMPARE(document.Model(2).Count(), 0);
    QVERIFY(!document.File(2).OnDisk);
    // Rows that need conversion stop here; saving is checked only on files the editor writes as
    // they are.
    if (access != int(StageAccess::Editable))
        return;
    // Editing the first record and saving writes the others as they were, with the line end the
    // file lacked.
    document.EditField(1, 0, RecordField::Hint, QStringLiteral("новая подсказка"));
    QVERIFY(document.Save().Ok());
    // The byte length of one record. This relies on the two-record stage starting with the
    // one-record stage's bytes; everything after it is what the edit of record 0 must leave alone.
    const qsizetype first = StageBytes(1, QStringLiteral("Э")).size();
    QByteArray rest = bytes.mid(first);
    // For rows without a final line end, saving is expected to add one CRLF at the end of the
    // tail.
    if (!ParseQuestionFile(bytes, file("Вопросы1.txt")).GameFormat)
        rest += "\r\n";
    const QByteArray saved = ReadBytes(file("Вопросы1.txt"));
    // Compares only the saved file's last rest.size() bytes, so the edited first record may change
    // length freely.
    QCOMPARE(saved.mid(saved.size() - rest.size()), rest);
    QVERIFY(ReadQuestionFile(file("Вопросы1.txt")).GameFormat);
}

void TestFolderDocument::untouchedRecordsAreWrittenBackAsTheyWere() {
    // A colleague's file with a double space and a tab in question 3: valid for the game.
    const QByteArray third = RecordBytes(
        {QStringLiteral("Сила  тока\tв цепи?"), QStringLiteral("2  А"), "1 А", "3 А", "4 А", "", "", ""});
    // Five records: two, then the third with its odd spacing, then two more, as rows 0 to 4.
    const QByteArray bytes = StageBytes(2, QStringLiteral("Э")) + third + StageBytes(2, QStringLiteral("Ю"));
    WriteBytes(file("Вопросы1.txt"), bytes);
    FolderDocument document;
    document.Open(m_folder->path());
    // Reading keeps the double space and the tab in row 2.
    QCOMPARE(document.Model(1).Record(2).Question, QStringLiteral("Сила  тока\tв цепи?"));

    // Question 1 edited, question 4 moved up past question 3: question 3 is written as it was.
    document.EditField(1, 0, RecordField::Question, QStringLiteral("Новый  вопрос"));
    // Row 3 moves one place up, past row 2, so question 3 changes position but not content.
    QVERIFY(document.MoveRecords(1, {3}, -1));
    const SaveReport report = document.Save();
    QVERIFY2(report.Ok(), qPrintable(report.Errors.join('\n')));
    const QByteArray saved = ReadBytes(file("Вопросы1.txt"));
    // The third record must appear byte for byte, not respaced by the save.
    QVERIFY(saved.contains(third));
    // Only the first record's bytes differ. The original first record is replaced by one whose
    // question has the double space collapsed, so the move itself adds or removes no bytes.
    QCOMPARE(saved.size(), bytes.size() - StageBytes(1, QStringLiteral("Э")).size() +
                               RecordBytes({"Новый вопрос", "верно 1", "неверно А", "неверно Б", "неверно В",
                                            "", "подсказка", ""})
                                   .size());
    // What the teacher typed follows the white-space rule.
    QCOMPARE(ReadQuestionFile(file("Вопросы1.txt")).Records[0].Question, QStringLiteral("Новый вопрос"));
}

// Stage 2's row 3 is question 4, the number the report must use.
void TestFolderDocument::editedTextsAreFittedAsAStepOfTheirOwn() {
    WriteStages(m_folder->path());
    FolderDocument document;
    document.Open(m_folder->path());
    // A double space and a superscript two; the expected saved text has one space and ^2.
    document.EditField(2, 3, RecordField::RightAnswer, QStringLiteral("9,8  м/с²"));
    const SaveReport report = document.Save();
    QVERIFY(report.Ok());
    QCOMPARE(document.Model(2).Record(3).RightAnswer, QStringLiteral("9,8 м/с^2"));
    // The first change line must name the question that was fitted.
    QVERIFY2(!report.Changes.isEmpty() && report.Changes.front().contains(QStringLiteral("вопрос 4")),
             qPrintable(report.Changes.join('\n')));
    // After the save the fitted text matches the disk, so nothing is modified.
    QVERIFY(!document.IsModified());
    // The fitting is undone on its own; the teacher's text comes back, unsaved.
    document.UndoStep();
    QCOMPARE(document.Model(2).Record(3).RightAnswer, QStringLiteral("9,8  м/с²"));
    // The disk now holds the fitted text, so the typed text counts as unsaved in stage 2.
    QVERIFY(document.IsModified(2));
    document.UndoStep();
    // The second undo takes back the edit itself, restoring the text WriteStages wrote.
    QCOMPARE(document.Model(2).Record(3).RightAnswer, QStringLiteral("верно 4"));
}

// The history, oldest first, is: stage 1 edit, stage 2 edit, a move of stage 1's row 1 into stage
// 2, then the stage 3 edit.
void TestFolderDocument::rereadingAStageKeepsTheOtherStagesHistory() {
    WriteStages(m_folder->path());
    FolderDocument document;
    document.Open(m_folder->path());
    document.EditField(1, 0, RecordField::Hint, QStringLiteral("первая"));
    document.EditField(2, 0, RecordField::Hint, QStringLiteral("вторая"));
    document.MoveToStage(1, {1}, 2);
    document.EditField(3, 0, RecordField::Hint, QStringLiteral("третья"));

    // Stage 2 is read anew (replaced by a file not in the game's format, say).
    WriteBytes(file("Вопросы2.txt"), QByteArray(StageBytes(6, QStringLiteral("Ч"))).replace("\r\n", "\n"));
    document.Reread(2);
    QCOMPARE(document.File(2).Access, StageAccess::NeedsConversion);
    // A snapshot used at the end to show that no undo touches stage 2.
    const QuestionRecords stage2 = document.Model(2).Records();

    // Its steps drop out; the others undo as before, and stage 2 stays as read.
    QCOMPARE(document.UndoText(), QStringLiteral("правка: подсказка"));
    document.UndoStep();
    QCOMPARE(document.Model(3).Record(0).Hint, QStringLiteral("подсказка"));
    QVERIFY(document.CanUndo());
    QCOMPARE(document.UndoText(), QStringLiteral("правка: подсказка"));
    document.UndoStep(); // passes over the move and stage 2's edit
    // Stage 1's own edit is undone, since the steps touching stage 2 were dropped.
    QCOMPARE(document.Model(1).Record(0).Hint, QStringLiteral("подсказка"));
    // Stage 1 started with five records, and the moved one stays gone.
    QCOMPARE(document.Model(1).Count(), 4); // the move, half in stage 2, no longer applies
    QVERIFY(!document.CanUndo());
    QCOMPARE(document.Model(2).Records(), stage2);
}

// The .bak next to a stage file is written by the session's first save and left alone after that.
void TestFolderDocument::theFirstBackupOfASessionStays() {
    WriteStages(m_folder->path());
    const QByteArray original = ReadBytes(file("Вопросы1.txt"));
    FolderDocument document;
    document.Open(m_folder->path());
    document.EditField(1, 0, RecordField::Hint, QStringLiteral("1"));
    QVERIFY(document.Save().Ok());
    document.EditField(1, 0, RecordField::Hint, QStringLiteral("2"));
    QVERIFY(document.Save().Ok());
    // The .bak still holds the bytes from before the session, not those of the first save.
    QCOMPARE(ReadBytes(file("Вопросы1.txt.bak")), original);

    // Someone else's version that the editor writes over is kept too, beside it.
    const QByteArray theirs = QByteArray(StageBytes(5, QStringLiteral("чужой"))).replace("\r\n", "\n");
    // A different file is written behind the editor's back: five records with LF line ends.
    WriteBytes(file("Вопросы1.txt"), theirs);
    // Reads the disk version and chooses the editor's records over it, which marks stage 1
    // unsaved.
    document.KeepOverDisk(1, document.ReadDisk(1));
    QVERIFY(document.IsModified(1));
    QVERIFY(document.Save().Ok());
    QCOMPARE(ReadBytes(file("Вопросы1.txt.bak")), original);
    // Because .bak is already taken, the overwritten version goes to .2.bak.
    QCOMPARE(ReadBytes(file("Вопросы1.txt.2.bak")), theirs);
    QCOMPARE(ReadQuestionFile(file("Вопросы1.txt")).Records, document.Model(1).Records());
}

// One row removes write permission from stage 1 only; the other installs a LocalFileSystem
// subclass that refuses every write.
void TestFolderDocument::filesThatMayNotBeWrittenOpenReadOnly_data() {
    QTest::addColumn<bool>("wholeFolder"); // a read-only disk, else one file locked by its owner
    QTest::newRow("a file locked on purpose") << false;
    QTest::newRow("a read-only disk") << true;
}

void TestFolderDocument::filesThatMayNotBeWrittenOpenReadOnly() {
    QFETCH(bool, wholeFolder);
    WriteStages(m_folder->path());
    // Stage 3 is missing, so the read-only disk must also keep the document from creating it.
    QVERIFY(QFile::remove(file("Вопросы3.txt")));
    // What a read-only mount says, for every file in it.
    class ReadOnlyDisk : public LocalFileSystem {
    public:
        // Registers itself through SetFiles while alive and unregisters on destruction.
        ReadOnlyDisk() { SetFiles(this); }
        ~ReadOnlyDisk() override { SetFiles(nullptr); }
        // Every path is refused with the system text for EROFS.
        QString WriteRefusal(const QString&) override { return SystemErrorText(EROFS); }
    };
    // Built only for the whole-folder row; it unregisters when the test function returns.
    std::optional<ReadOnlyDisk> disk;
    if (wholeFolder)
        disk.emplace();
    else
        QVERIFY(QFile::setPermissions(file("Вопросы1.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    FolderDocument document;
    document.Open(m_folder->path());
    // In either row, stage 1 opens ReadOnly with a fault naming the read-only state.
    QCOMPARE(document.File(1).Access, StageAccess::ReadOnly);
    QVERIFY2(document.File(1).Faults.join(' ').contains(QStringLiteral("только для чтения")),
             qPrintable(document.File(1).Faults.join(' ')));
    QCOMPARE(document.Model(1).Count(), 5); // shown all the same
    // Stage 2 exists and stage 3 does not; both are editable only when just the one file is
    // locked.
    for (int stage : {2, 3})
        QCOMPARE(document.IsEditable(stage), !wholeFolder);
    // The edit is ignored rather than recorded.
    document.EditField(1, 0, RecordField::Hint, QStringLiteral("нельзя"));
    QVERIFY(!document.IsModified());
}

// Stage 1 becomes unwritable after opening, while edits are pending in stages 1 and 2.
void TestFolderDocument::aFileLockedDuringTheSessionIsNotReplaced() {
    WriteStages(m_folder->path());
    const QByteArray original = ReadBytes(file("Вопросы1.txt"));
    FolderDocument document;
    document.Open(m_folder->path());
    document.EditField(1, 0, RecordField::Hint, QStringLiteral("правка"));
    document.EditField(2, 0, RecordField::Hint, QStringLiteral("правка"));
    QVERIFY(QFile::setPermissions(file("Вопросы1.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const SaveReport report = document.Save();
    // The save fails as a whole but still writes stage 2.
    QVERIFY(!report.Ok());
    QVERIFY2(report.Errors.join(' ').contains(QStringLiteral("только для чтения")),
             qPrintable(report.Errors.join(' ')));
    QCOMPARE(report.NotSaved, QStringList{ShownPath(file("Вопросы1.txt"))});
    QCOMPARE(report.Saved, QStringList{ShownPath(file("Вопросы2.txt"))});
    QCOMPARE(ReadBytes(file("Вопросы1.txt")), original);
    // No backup is made for a file that was not written.
    QVERIFY(!QFileInfo::exists(file("Вопросы1.txt.bak")));
    // Stage 1's edit stays unsaved so it can still be saved later; stage 2 is clean.
    QVERIFY(document.IsModified(1));
    QVERIFY(!document.IsModified(2));
}

QTEST_MAIN(TestFolderDocument)
#include "TestFolderDocument.moc"
