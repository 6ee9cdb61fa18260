// SPDX-License-Identifier: GPL-3.0-or-later
// The question editor's real window, driven as a teacher would: open, edit, undo, move, save,
// convert, and what it does when files or the disk misbehave.

#include "editor/EditorFixture.h"
#include "editor/FolderDocument.h"
#include "editor/PreviewPane.h"
#include "editor/QuestionForm.h"
#include "editor/TextField.h"
#include "questions/QuestionBank.h"
#include "questions/QuestionFile.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTreeView>

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

namespace {

// Reads a stage file with the game's own loader, in file order.
QuestionBank LoadAsTheGame(const QString& path) {
    // A RandomSource whose draws never vary: Randomize does nothing and each Draw returns its
    // bound minus one, so where LoadQuestions puts each record depends only on the file, and the
    // checks below can name records by position.
    class FileOrder : public RandomSource {
    public:
        void Randomize() override {}
        int Draw(int bound) override { return bound - 1; }
    } order;
    QuestionBank bank;
    // LoadQuestions fills this too, but only the bank is returned; the permutation is dropped.
    std::vector<int> permutation;
    // Reads through Files(), the seam FailingDisk and Watching install with SetFiles, so a failing
    // disk in place also fails this load.
    LoadQuestions(bank, permutation, path, Files(), order);
    // The bank counts records from 1: in saveWritesWhatTheGameReads the seventh record's question
    // is FileQuestions[7].
    return bank;
}

// The local disk, except that replacing one file fails as a full disk would, or reading one
// fails part-way.
class FailingDisk : public LocalFileSystem {
public:
    // Installing itself here and clearing the seam in the destructor means failures apply only
    // while the object lives; failingSaveKeepsOldFileAndEdits scopes it in a block so the disk is
    // back afterwards. The destructor sets nullptr rather than what was there before, so two of
    // these, or one with Watching, must not be alive at once.
    FailingDisk() { SetFiles(this); }
    ~FailingDisk() override { SetFiles(nullptr); }

    // Compared with the bare file name of NativePath, so the folder part of a path never matters,
    // but letter case does, since QString equality is case-sensitive.
    QString FailRename; // file names
    QString FailRead;
    // How many bytes the failing reader lets through before it throws; with 0 the first Read
    // throws.
    qint64 ReadBefore = 0;

    // Only a rename onto a file named FailRename throws, with the system's text for a full disk;
    // every other rename goes to the local disk unchanged.
    void Rename(const QString& from, const QString& to) override {
        if (QFileInfo(NativePath(to)).fileName() == FailRename)
            throw InOutError(FileOperation::Rename, to, SystemErrorText(ENOSPC));
        LocalFileSystem::Rename(from, to);
    }
    // The real file is always opened first; only a name equal to FailRead gets wrapped, so the
    // wrapper reads true bytes up to its limit.
    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        auto reader = LocalFileSystem::OpenRead(path);
        if (QFileInfo(NativePath(path)).fileName() != FailRead)
            return reader;
        return std::make_unique<Failing>(std::move(reader), path, ReadBefore);
    }

private:
    // Wraps a real reader and counts down the bytes it may still hand out; it owns the wrapped
    // reader and closes it through Close.
    class Failing : public FileReader {
    public:
        Failing(std::unique_ptr<FileReader> reader, QString path, qint64 left)
            : m_reader(std::move(reader)), m_path(std::move(path)), m_left(left) {}
        // With ReadBefore 100 and a 4096-byte request, the first call asks the file for at most
        // 100 bytes, m_left drops to 0 and the next call throws EIO. A file shorter than the limit
        // reads to its end without throwing: once Read returns 0, m_left stays above zero.
        qint64 Read(char* data, qint64 maxSize) override {
            if (m_left <= 0)
                throw InOutError(FileOperation::Read, m_path, SystemErrorText(EIO));
            // The cap keeps a single call from crossing the limit however large maxSize is.
            const qint64 got = m_reader->Read(data, std::min(maxSize, m_left));
            m_left -= got;
            return got;
        }
        // Passed through so the wrapped file is closed even though reading failed.
        void Close() override { m_reader->Close(); }

    private:
        std::unique_ptr<FileReader> m_reader;
        QString m_path;
        qint64 m_left;
    };
};

} // namespace

// Qt runs init before and cleanup after each test function and each data row, so every one of them
// gets a new empty folder and a fresh dialog script.
class TestEditorWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensTheThreeStagesOfAFolder();
    void editUndoRedo();
    void addMoveAndMoveBetweenStages();
    void saveWritesWhatTheGameReads();
    void failingSaveKeepsOldFileAndEdits();
    void readOnlyFilesAreSaidAtOnceAndNeverReplaced();
    void charactersWindows1251Lacks();
    void fileNotInTheGameFormatOpensReadOnlyAndConverts();
    void unreadableFileIsNeverSavedOver();
    void unsavedChangesPrompt_data();
    void unsavedChangesPrompt();
    void lettersWithCombiningMarksAreComposed();
    void enterGoesOnAtTheEndOfTheNextField();
    void whatTheProgramIsGiven_data();
    void whatTheProgramIsGiven();
    void numbersOfLargeStagesFit();
    void tabsMarkStagesWithProblems();
    void stagesByKeyboard();
    void startingWithoutAFolder_data();
    void startingWithoutAFolder();
    void recoveryProblemsAreSaidAndShown();
    void aFileChangedOnDiskKeepsTheTeachersPlace();
    void lengthMarks();
    void previewShowsTheSelectedQuestion();
    void windowAndPreviewFitTheScreen();
    void bothSpellingsAndGradeFolders();
    void newGradeFolder();
    void pictureCopiedBesideTheQuestions();
    void dropsOpenFoldersAndAddPictures();
    void aLargePictureIsOfferedSmaller();
    void fullPathPicturesAreNeverLookedUp();
    void importAndExport();
    void searchAcrossStages();
    void helpShowsTheTeachersPages();

private:
    // An empty folder name opens the window with no folder.
    std::unique_ptr<EditorWindow> openWindow(const QString& folder);
    QString file(const QString& name) const { return QDir(m_folder->path()).filePath(name); }
    // Appends to a field through keystrokes, as a teacher would type.
    void type(EditorWindow& window, RecordField field, const QString& text);

    // Lives for the whole test case: every window made by openWindow shares its "recovery" folder,
    // so several windows in one test see each other's copies there.
    QTemporaryDir m_home;
    // Recreated by init for each test; file() resolves names inside it.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Recreated by init; cleanup demands that it saw no unexpected dialog.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestEditorWindow::initTestCase() {
    // Runs once, before the first test.
    UsePrivateHome(m_home);
}

void TestEditorWindow::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

// A failing QCOMPARE returns from cleanup before the resets, but the next init replaces both
// pointers, so nothing carries over into the next test. The dialog script is dropped before the
// folder it may refer to.
void TestEditorWindow::cleanup() {
    QCOMPARE(m_dialogs->Unexpected, 0);
    m_dialogs.reset();
    m_folder.reset();
}

// Each call makes a window with its own RecoveryStore on the shared home's "recovery" folder.
// Failing to become active is only warned about, since many checks need no focus. OpenFolder's
// result is not checked here; tests that care look at Document().
std::unique_ptr<EditorWindow> TestEditorWindow::openWindow(const QString& folder) {
    auto window =
        std::make_unique<EditorWindow>(std::make_unique<RecoveryStore>(m_home.filePath("recovery")));
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("editor window not active");
    if (!folder.isEmpty())
        window->OpenFolder(folder);
    return window;
}

void TestEditorWindow::type(EditorWindow& window, RecordField field, const QString& text) {
    TextField* edit = window.Form()->Field(field);
    edit->setFocus();
    // Moving to the end makes typing append, whatever cursor position the field kept: a question
    // "X" plus " Почему?" becomes "X Почему?", as editUndoRedo checks.
    edit->moveCursor(QTextCursor::End);
    TypeText(edit, text);
}

// CopySamples gives all three stage files; each one opened must be editable and hold exactly what
// ReadQuestionFile reads from disk.
void TestEditorWindow::opensTheThreeStagesOfAFolder() {
    CopySamples(m_folder->path());
    auto window = openWindow(m_folder->path());
    FolderDocument& document = window->Document();
    for (int stage = 1; stage <= 3; ++stage) {
        QVERIFY(document.IsEditable(stage));
        QCOMPARE(document.Model(stage).Records(),
                 ReadQuestionFile(file(QStringLiteral("Вопросы%1.txt").arg(stage))).Records);
        // The tab says what the stage covers and how many it needs.
        const QString tab = window->Tabs()->tabText(stage - 1);
        // Tab indexes start at 0, so stage N is tab N−1.
        QVERIFY2(tab.contains(QStringLiteral("нужно %1").arg(RecordsShownByStage(stage))), qPrintable(tab));
        QVERIFY2(tab.contains(QStringLiteral("в файле %1").arg(document.Model(stage).Count())),
                 qPrintable(tab));
    }
    // The en dash in the range is part of the tab's text.
    QVERIFY(window->Tabs()->tabText(1).contains(QStringLiteral("вопросы 6–11")));
    // A freshly opened folder stands on stage 1, row 0, with that record in the form and nothing
    // modified.
    QCOMPARE(window->CurrentRow(), 0);
    QCOMPARE(window->Form()->Field(RecordField::Question)->Text(), document.Model(1).Record(0).Question);
    QVERIFY(!document.IsModified());
    QVERIFY(!window->isWindowModified());
}

void TestEditorWindow::editUndoRedo() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    FolderDocument& document = window->Document();
    // WriteStages gives stage 1 five records; row 2's second wrong answer reads "неверно Б".
    window->SelectRow(2);
    const QString before = document.Model(1).Record(2).Question;

    type(*window, RecordField::Question, QStringLiteral(" Почему?"));
    type(*window, RecordField::WrongAnswer2, QStringLiteral("!"));
    QCOMPARE(document.Model(1).Record(2).Question, before + QStringLiteral(" Почему?"));
    QVERIFY(document.IsModified(1));
    QVERIFY(window->isWindowModified());

    // Keystrokes in one field are one step; each field its own.
    QTest::keySequence(window->Form()->Field(RecordField::WrongAnswer2), QKeySequence::Undo);
    // The first undo, sent to the wrong-answer field, takes back only the "!" typed there; the
    // question keeps its addition.
    QCOMPARE(document.Model(1).Record(2).WrongAnswers[1], QStringLiteral("неверно Б"));
    QCOMPARE(document.Model(1).Record(2).Question, before + QStringLiteral(" Почему?"));
    // The second undo, sent to the same field, reaches the question's step: undo runs over the
    // document, not over the widget that holds focus.
    QTest::keySequence(window->Form()->Field(RecordField::WrongAnswer2), QKeySequence::Undo);
    QCOMPARE(document.Model(1).Record(2).Question, before);
    QCOMPARE(window->Form()->Field(RecordField::Question)->Text(), before);
    // Back at the saved text, the document counts as unmodified: being modified follows the undo
    // position, not a flag set once by any edit.
    QVERIFY(!document.IsModified());

    // Ctrl+Shift+Z redoes; the model and the question field both get the text back.
    QTest::keySequence(window->Form()->Field(RecordField::Question),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(document.Model(1).Record(2).Question, before + QStringLiteral(" Почему?"));
    QCOMPARE(window->Form()->Field(RecordField::Question)->Text(), before + QStringLiteral(" Почему?"));
    QVERIFY(document.IsModified());
}

void TestEditorWindow::addMoveAndMoveBetweenStages() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    FolderDocument& document = window->Document();
    const QuestionRecords stage1 = document.Model(1).Records();
    const QuestionRecords stage2 = document.Model(2).Records();

    // Ctrl+N: a new question after the selected one, its text typed at once.
    window->SelectRow(1);
    // The new record goes after selected row 1, becoming row 2 of six.
    QTest::keySequence(window.get(), QKeySequence::New);
    QCOMPARE(document.Model(1).Count(), 6);
    QCOMPARE(window->CurrentRow(), 2);
    // Focus is already in the new record's field, so typing needs no click.
    TypeText(QApplication::focusWidget(), QStringLiteral("Новый вопрос"));
    QCOMPARE(document.Model(1).Record(2).Question, QStringLiteral("Новый вопрос"));

    // Up, then into stage 2 (appended there), then away with Delete.
    window->Action("moveUp")->trigger();
    QCOMPARE(document.Model(1).Record(1).Question, QStringLiteral("Новый вопрос"));
    QCOMPARE(window->CurrentRow(), 1);
    window->Action("moveDown")->trigger();
    window->Action("moveDown")->trigger();
    QCOMPARE(document.Model(1).Record(3).Question, QStringLiteral("Новый вопрос"));
    // Moving to stage 2 appends there: stage 2 had six records, so the moved one is row 6 of
    // seven, and stage 1 is back to five.
    window->Action("toStage2")->trigger();
    QCOMPARE(document.Model(1).Count(), 5);
    QCOMPARE(document.Model(2).Count(), 7);
    QCOMPARE(document.Model(2).Record(6).Question, QStringLiteral("Новый вопрос"));
    QVERIFY(document.IsModified(1) == false); // stage 1 is back as it was
    QVERIFY(document.IsModified(2));

    // Delete works on the focused list: stage 2's row 0 goes, seven records to six.
    window->SetCurrentStage(2);
    window->SelectRow(0);
    window->List()->setFocus();
    QTest::keyClick(window->List(), Qt::Key_Delete);
    QCOMPARE(document.Model(2).Count(), 6);

    // Several questions move as a block, step after step: the block stays selected.
    const QString second = document.Model(2).Record(2).Question,
                  fourth = document.Model(2).Record(4).Question;
    // Rows 2 and 4 are selected with a gap between them.
    window->SelectRow(2);
    window->List()->selectionModel()->select(document.Model(2).index(4, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Each step moves every selected row up one and keeps the gap: {2,4} becomes {1,3}, then
    // {0,2}.
    window->Action("moveUp")->trigger();
    window->Action("moveUp")->trigger();
    QCOMPARE(document.Model(2).Record(0).Question, second);
    QCOMPARE(document.Model(2).Record(2).Question, fourth);
    QCOMPARE(window->SelectedRows(), QList<int>({0, 2}));
    QCOMPARE(window->CurrentRow(), 0);

    // Copies, questions moved to another stage, and deleted ones brought back stay selected together.
    window->Action("duplicate")->trigger();
    QCOMPARE(document.Model(2).Record(3).Question, second);
    QCOMPARE(document.Model(2).Record(4).Question, fourth);
    QCOMPARE(window->SelectedRows(), QList<int>({3, 4}));
    window->Action("undo")->trigger();
    // Records moved to stage 3 are appended, so stage 3's count before the move is where the first
    // of them lands.
    const int stage3 = document.Model(3).Count();
    window->SelectRow(0);
    window->List()->selectionModel()->select(document.Model(2).index(2, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The window follows the moved records to stage 3, and undo takes it back to stage 2 with the
    // old rows selected again.
    window->Action("toStage3")->trigger();
    QCOMPARE(window->CurrentStage(), 3);
    QCOMPARE(document.Model(3).Record(stage3).Question, second);
    QCOMPARE(window->SelectedRows(), QList<int>({stage3, stage3 + 1}));
    window->Action("undo")->trigger();
    QCOMPARE(window->CurrentStage(), 2);
    QCOMPARE(window->SelectedRows(), QList<int>({0, 2}));

    // One undo stack over the folder: everything back, step by step.
    while (document.CanUndo())
        window->Action("undo")->trigger();
    QCOMPARE(document.Model(1).Records(), stage1);
    QCOMPARE(document.Model(2).Records(), stage2);
    QVERIFY(!document.IsModified());
}

void TestEditorWindow::saveWritesWhatTheGameReads() {
    WriteStages(m_folder->path());
    const QByteArray original = ReadBytes(file("Вопросы2.txt"));
    auto window = openWindow(m_folder->path());
    window->SetCurrentStage(2);
    // Row 5 is the last of stage 2's six records; the new question after it becomes the seventh.
    window->SelectRow(5);
    type(*window, RecordField::Hint, QStringLiteral(" — см. § 12"));
    window->Action("addQuestion")->trigger();
    type(*window, RecordField::Question, QStringLiteral("Единица силы?"));
    type(*window, RecordField::RightAnswer, QStringLiteral("ньютон"));
    QTest::keySequence(window.get(), QKeySequence::Save);

    QVERIFY(!window->Document().IsModified());
    QVERIFY(!window->isWindowModified());
    // Read with the game's loader, positions count from 1: the edited hint is record 6's, the
    // added question record 7's.
    const QuestionBank bank = LoadAsTheGame(file("Вопросы2.txt"));
    QCOMPARE(bank.Size(), 7);
    QCOMPARE(FromCp1251(bank.FileTextbookHints[6]), QStringLiteral("подсказка — см. § 12"));
    QCOMPARE(FromCp1251(bank.FileQuestions[7]), QStringLiteral("Единица силы?"));
    // With FileOrder's draws the right answer sits at answer index 1, which is where this check
    // looks for it.
    QCOMPARE(FromCp1251(bank.OrderedAnswers[7][1]), QStringLiteral("ньютон"));
    const QByteArray saved = ReadBytes(file("Вопросы2.txt"));
    QVERIFY(saved.endsWith("\r\n"));
    // A record is eight lines, so nine CRLFs in a row can only come from a record whose eight
    // fields are all empty.
    QVERIFY(!saved.contains("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n")); // no stray empty record
    QVERIFY(ReadQuestionFile(file("Вопросы2.txt")).GameFormat);

    // The first save of the session keeps the old file; later saves leave that .bak alone.
    QCOMPARE(ReadBytes(file("Вопросы2.txt.bak")), original);
    // Stage 1 was never edited, so it was not written and gets no backup.
    QVERIFY(!QFileInfo::exists(file("Вопросы1.txt.bak")));
    // A second save does change the file, but the backup still holds the bytes from before the
    // first save.
    type(*window, RecordField::Hint, QStringLiteral("."));
    QVERIFY(window->Save());
    QCOMPARE(ReadBytes(file("Вопросы2.txt.bak")), original);
}

void TestEditorWindow::failingSaveKeepsOldFileAndEdits() {
    WriteStages(m_folder->path());
    const QByteArray original = ReadBytes(file("Вопросы1.txt"));
    auto window = openWindow(m_folder->path());
    type(*window, RecordField::Question, QStringLiteral(" (изменено)"));

    {
        // Only the rename onto Вопросы1.txt fails; the disk returns to normal when the block ends.
        FailingDisk disk;
        disk.FailRename = QStringLiteral("Вопросы1.txt");
        QVERIFY(!window->Save());
    }
    // The failed save leaves the stage file byte for byte as it was and keeps the teacher's edits
    // in the document and the form.
    QCOMPARE(ReadBytes(file("Вопросы1.txt")), original);
    QVERIFY(window->Document().IsModified(1));
    QVERIFY(window->Form()->Field(RecordField::Question)->Text().endsWith(QStringLiteral(" (изменено)")));
    // Exactly one message, and it names the file that could not be saved.
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
    QVERIFY2(m_dialogs->Questions.back().text.contains(QStringLiteral("Вопросы1.txt")),
             qPrintable(m_dialogs->Questions.back().text));
    // The failed save leaves no leftover files behind: none matching "*.tmp*", and none whose name
    // starts with a dot.
    QVERIFY(QDir(m_folder->path())
                .entryList({QStringLiteral("*.tmp*"), QStringLiteral(".*")}, QDir::Files)
                .isEmpty());

    // The disk is back: the same edits save.
    QVERIFY(window->Save());
    QVERIFY(
        ReadQuestionFile(file("Вопросы1.txt")).Records[0].Question.endsWith(QStringLiteral(" (изменено)")));
}

void TestEditorWindow::readOnlyFilesAreSaidAtOnceAndNeverReplaced() {
    WriteStages(m_folder->path());
    // Read permission only for owner and group, with no write permission for anyone.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(file("Вопросы3.txt"), readOnly));
    auto window = openWindow(m_folder->path());
    window->SetCurrentStage(3);
    QVERIFY(window->StageBar()->isVisible());
    QVERIFY(!window->Action("addQuestion")->isEnabled());
    QVERIFY(window->Form()->Field(RecordField::Question)->isReadOnly());
    // Its tab carries a padlock, not the mark of a problem.
    QCOMPARE(window->Tabs()->tabIcon(2).cacheKey(), EditorWindow::LockIcon().cacheKey());
    QCOMPARE(window->Tabs()->tabToolTip(2), QStringLiteral("Файл этапа только для чтения"));
    // A writable stage's tab has no icon at all.
    QVERIFY(window->Tabs()->tabIcon(0).isNull());
    // A screen reader hears what the padlock says.
    QVERIFY2(window->Tabs()->accessibleTabName(2).endsWith(QStringLiteral(". Файл этапа только для чтения")),
             qPrintable(window->Tabs()->accessibleTabName(2)));
    // A plain stage's accessible name starts with the stage number and a middle dot.
    QVERIFY(window->Tabs()->accessibleTabName(0).startsWith(QStringLiteral("Этап 1 · ")));

    // Locked while open: the save says what was saved and what was not, and why, in plain words.
    window->SetCurrentStage(1);
    type(*window, RecordField::Hint, QStringLiteral("!"));
    window->SetCurrentStage(2);
    type(*window, RecordField::Hint, QStringLiteral("!"));
    // Stage 1 is locked only after it was edited, so the save writes stage 2 and fails on stage 1;
    // the message must name both, give the reason, and show no name with a dot before "Вопросы".
    QVERIFY(QFile::setPermissions(file("Вопросы1.txt"), readOnly));
    QVERIFY(!window->Save());
    const QString said = m_dialogs->Questions.back().text;
    QVERIFY2(
        said.contains(QStringLiteral("Сохранено: ") + ShownPath(file("Вопросы2.txt"))) &&
            said.contains(QStringLiteral("Не сохранено")) && said.contains(ShownPath(file("Вопросы1.txt"))) &&
            said.contains(QStringLiteral("только для чтения")) && !said.contains(QStringLiteral(".Вопросы")),
        qPrintable(said));
    // The stage that was not saved keeps its edits.
    QVERIFY(window->Document().IsModified(1));
}

void TestEditorWindow::charactersWindows1251Lacks() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    TextField* answer = window->Form()->Field(RecordField::RightAnswer);
    // The field is emptied first so the character positions below are known.
    answer->SetText(QString());
    type(*window, RecordField::RightAnswer, QStringLiteral("9,8 м/с²"));

    // Marked where it stands, and listed with the stand-in.
    const QList<QTextLayout::FormatRange> marks = answer->document()->firstBlock().layout()->formats();
    QCOMPARE(marks.size(), 1);
    // In "9,8 м/с²" the "²" is character 7, counting from 0: 9, comma, 8, space, м, /, с, then ².
    QCOMPARE(marks.front().start, 7);
    auto* problems = window->Form()->ProblemList();
    QVERIFY(!problems->findItems(QStringLiteral("²"), Qt::MatchContains).isEmpty());

    // Saving writes the stand-in, without a question (it touches no number); the field then
    // shows what the file holds.
    QVERIFY(window->Save());
    // Writing "^2" for "²" changes no number, so saving asks nothing.
    QVERIFY(m_dialogs->Questions.empty());
    QCOMPARE(ReadQuestionFile(file("Вопросы1.txt")).Records[0].RightAnswer, QStringLiteral("9,8 м/с^2"));
    // After the save the field shows the replacement the file holds.
    QCOMPARE(answer->Text(), QStringLiteral("9,8 м/с^2"));

    // A stand-in that runs into a number is asked about once, before anything is written.
    const QByteArray before = ReadBytes(file("Вопросы1.txt"));
    // "½" becomes "1/2", and right after "10" that reads as "101/2", a different number; so the
    // save asks first.
    type(*window, RecordField::WrongAnswer2, QStringLiteral(" 10½ кг"));
    m_dialogs->Answers = {QStringLiteral("Не сохранять")};
    QVERIFY(!window->Save());
    QVERIFY2(m_dialogs->Questions.back().text.contains(
                 QStringLiteral("«неверно Б 10½ кг» будет записано как «неверно Б 101/2 кг»")),
             qPrintable(m_dialogs->Questions.back().text));
    // A default button of −1 means the box has none, so Enter alone cannot choose to save.
    QCOMPARE(m_dialogs->Questions.back().defaultButton, -1);
    // Answering "Не сохранять" writes nothing; "Сохранить так" then saves.
    QCOMPARE(ReadBytes(file("Вопросы1.txt")), before);
    m_dialogs->Answers = {QStringLiteral("Сохранить так")};
    QVERIFY(window->Save());

    // A character without a stand-in refuses the save and names itself; nothing is written.
    const QByteArray saved = ReadBytes(file("Вопросы1.txt"));
    // "☺" has no replacement in Windows-1251: the save is refused, names the character by its code
    // point, and writes nothing.
    type(*window, RecordField::WrongAnswer1, QStringLiteral(" ☺"));
    QVERIFY(!window->Save());
    QVERIFY(m_dialogs->Questions.back().text.contains(QStringLiteral("U+263A")));
    QCOMPARE(ReadBytes(file("Вопросы1.txt")), saved);
    QVERIFY(window->Document().IsModified(1));
}

void TestEditorWindow::fileNotInTheGameFormatOpensReadOnlyAndConverts() {
    WriteStages(m_folder->path());
    // What a Linux text editor saves: UTF-8, LF line ends.
    const QByteArray utf8 = "Что измеряют в омах?\nсопротивление\nнапряжение\nсилу тока\nмощность\n\n\n\n"
                            "Сила тока в СИ?\nампер\nвольт\nом\nватт\n\nподсказка\n\n";
    WriteBytes(file("Вопросы3.txt"), QString::fromUtf8(utf8).toUtf8());
    auto window = openWindow(m_folder->path());
    FolderDocument& document = window->Document();
    // The file reads, but not in the game's format, so it opens for reading only.
    QCOMPARE(document.File(3).Access, StageAccess::NeedsConversion);
    window->SetCurrentStage(3);

    // Shown as the teacher meant it, read-only, with the reason and one button.
    QCOMPARE(document.Model(3).Count(), 2);
    QCOMPARE(document.Model(3).Record(1).RightAnswer, QStringLiteral("ампер"));
    QVERIFY(window->Form()->Field(RecordField::Question)->isReadOnly());
    QVERIFY(!window->Action("addQuestion")->isEnabled());
    QVERIFY(window->StageBar()->isVisible());
    auto* convert = window->StageBar()->findChild<QPushButton*>(QStringLiteral("convert"));
    QVERIFY(convert && convert->isVisible());
    // Typing into the read-only field changes nothing in the model.
    type(*window, RecordField::Question, QStringLiteral("x"));
    QCOMPARE(document.Model(3).Record(0).Question, QStringLiteral("Что измеряют в омах?"));

    QTest::mouseClick(convert, Qt::LeftButton);
    // The backup keeps the original UTF-8 bytes exactly.
    QCOMPARE(ReadBytes(file("Вопросы3.txt.bak")), utf8);
    const QuestionBank bank = LoadAsTheGame(file("Вопросы3.txt"));
    QCOMPARE(bank.Size(), 2);
    QCOMPARE(FromCp1251(bank.FileQuestions[1]), QStringLiteral("Что измеряют в омах?"));
    // The hint comes from record 2 of the loaded bank, which counts from 1.
    QCOMPARE(FromCp1251(bank.FileTextbookHints[2]), QStringLiteral("подсказка"));
    // After converting, the stage is editable and counts as saved, and the read-only bar and field
    // go.
    QVERIFY(document.IsEditable(3));
    QVERIFY(!document.IsModified());
    QVERIFY(!window->StageBar()->isVisible());
    QVERIFY(!window->Form()->Field(RecordField::Question)->isReadOnly());
}

void TestEditorWindow::unreadableFileIsNeverSavedOver() {
    WriteStages(m_folder->path());
    const QByteArray original = ReadBytes(file("Вопросы2.txt"));
    // The disk stays failing for the whole test; the stage 2 file is longer than 100 bytes, so
    // reading it stops part-way.
    FailingDisk disk;
    disk.FailRead = QStringLiteral("Вопросы2.txt");
    disk.ReadBefore = 100;
    auto window = openWindow(m_folder->path());
    FolderDocument& document = window->Document();
    // A read that fails part-way makes the stage unreadable rather than opening it with what
    // arrived.
    QCOMPARE(document.File(2).Access, StageAccess::Unreadable);
    QVERIFY(!document.IsEditable(2));
    window->SetCurrentStage(2);
    QVERIFY(window->StageBar()->isVisible());
    // Edits elsewhere save; the unreadable file is not touched.
    window->SetCurrentStage(1);
    type(*window, RecordField::Hint, QStringLiteral("!"));
    QVERIFY(window->Save());
    // Saving the other stages writes neither the unreadable file nor a backup of it.
    QCOMPARE(ReadBytes(file("Вопросы2.txt")), original);
    QVERIFY(!QFileInfo::exists(file("Вопросы2.txt.bak")));
    // What was read can go to a new file, never over the old one.
    QVERIFY(!document.SaveCopy(2, file("Вопросы2.txt")).Ok());
    QVERIFY(document.SaveCopy(2, file("прочитанное.txt")).Ok());
    QCOMPARE(ReadQuestionFile(file("прочитанное.txt")).Records, document.Model(2).Records());
}

void TestEditorWindow::unsavedChangesPrompt_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    // Per row: when the prompt comes, the button pressed (empty for Escape), whether the file
    // changed on disk, and whether the window went on.
    QTest::addColumn<bool>("goesOn"); // the window closes, or the other folder opens
    QTest::newRow("close, save") << "close"
                                 << "Сохранить" << true << true;
    QTest::newRow("close, don't save") << "close"
                                       << "Не сохранять" << false << true;
    QTest::newRow("close, cancel") << "close"
                                   << "Отмена" << false << false;
    // An empty answer becomes ScriptedDialogs::Escape, which the box must treat as Отмена.
    QTest::newRow("close, escape") << "close"
                                   << "" << false << false;
    QTest::newRow("other folder, save") << "open"
                                        << "Сохранить" << true << true;
    QTest::newRow("other folder, don't save") << "open"
                                              << "Не сохранять" << false << true;
    QTest::newRow("other folder, cancel") << "open"
                                          << "Отмена" << false << false;
}

void TestEditorWindow::unsavedChangesPrompt() {
    QFETCH(QString, when);
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    QFETCH(bool, goesOn);
    WriteStages(m_folder->path());
    const QByteArray original = ReadBytes(file("Вопросы1.txt"));
    QTemporaryDir other;
    auto window = openWindow(m_folder->path());
    type(*window, RecordField::Question, QStringLiteral("!"));

    // Only one answer is scripted, so a second box would count as unexpected and fail cleanup.
    m_dialogs->Answers = {answer.isEmpty() ? ScriptedDialogs::Escape : answer};
    bool wentOn;
    if (when == QLatin1String("close"))
        wentOn = window->close();
    else
        wentOn = window->OpenFolder(other.path());
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
    QCOMPARE(m_dialogs->EscapeCaption(), QStringLiteral("Отмена"));
    QCOMPARE(
        m_dialogs->Questions.front().buttons,
        QStringList({QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"), QStringLiteral("Отмена")}));
    QCOMPARE(wentOn, goesOn);
    // The file's bytes differ from the original exactly when the answer was to save.
    QCOMPARE(ReadBytes(file("Вопросы1.txt")) != original, saved);
    if (!goesOn) {
        QVERIFY(window->Document().IsModified());
        // Refused, the window stays on the same folder with the edits still unsaved.
        QCOMPARE(window->Document().Folder(), QDir(m_folder->path()).absolutePath());
    }
}

void TestEditorWindow::lettersWithCombiningMarksAreComposed() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    TextField* question = window->Form()->Field(RecordField::Question);
    question->SetText(QString());
    question->setFocus();
    // Pasted from a PDF: и + U+0306, е + U+0308; then typed on.
    question->insertPlainText(QStringLiteral("мои\u0306 е\u0308ж"));
    TypeText(question, QStringLiteral(" и"));
    // The breve typed on its own still joins the "и" typed just before it into "й".
    TypeText(question, QStringLiteral("\u0306"));
    TypeText(question, QStringLiteral("!"));
    // The model, the field and the saved file all hold the composed letters, which Windows-1251
    // has.
    QCOMPARE(window->Document().Model(1).Record(0).Question, QStringLiteral("мой ёж й!"));
    QCOMPARE(question->Text(), QStringLiteral("мой ёж й!"));
    QVERIFY(window->Save());
    QCOMPARE(ReadQuestionFile(file("Вопросы1.txt")).Records[0].Question, QStringLiteral("мой ёж й!"));
}

void TestEditorWindow::enterGoesOnAtTheEndOfTheNextField() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    QuestionForm* form = window->Form();
    // The cursor was left inside the right answer earlier.
    form->Field(RecordField::RightAnswer)->SelectRange(2, 0);
    // The right answer's cursor was moved away from the end earlier; Enter in the question must
    // still put the cursor at the end of the next field.
    form->Field(RecordField::Question)->setFocus();
    QTest::keyClick(form->Field(RecordField::Question), Qt::Key_Return);
    TypeText(QApplication::focusWidget(), QStringLiteral("!"));
    // The "!" is appended to "верно 1", not inserted where that field's cursor was left.
    QCOMPARE(window->Document().Model(1).Record(0).RightAnswer, QStringLiteral("верно 1!"));
    // From the picture's name past its buttons to the hint.
    form->Field(RecordField::Picture)->setFocus();
    // Key_Enter is the keypad key; it skips the picture's buttons and lands on the hint.
    QTest::keyClick(form->Field(RecordField::Picture), Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), form->Field(RecordField::Hint));
}

void TestEditorWindow::whatTheProgramIsGiven_data() {
    // An empty name stands for the question folder itself; stage 0 means OpenPath must fail.
    QTest::addColumn<QString>("given"); // in the question folder
    QTest::addColumn<int>("stage");     // 0: nothing opens
    QTest::addColumn<QString>("said");
    QTest::newRow("the folder") << "" << 1 << "";
    QTest::newRow("a stage file") << "Вопросы2.txt" << 2 << "";
    QTest::newRow("a stage file in another letter case") << "ВОПРОСЫ3.TXT" << 3 << "";
    QTest::newRow("a picture") << "рычаг.bmp" << 0 << "не папка с вопросами и не файл этапа";
    QTest::newRow("nothing there") << "нет такого" << 0 << "Нет ни папки, ни файла";
}

void TestEditorWindow::whatTheProgramIsGiven() {
    QFETCH(QString, given);
    QFETCH(int, stage);
    QFETCH(QString, said);
    WriteStages(m_folder->path());
    // Stage 3 is renamed in upper case, so a file given in another letter case must still open its
    // stage.
    QVERIFY(QFile::rename(file("Вопросы3.txt"), file("ВОПРОСЫ3.TXT")));
    QVERIFY(QFile::copy(SamplesFolder() + QStringLiteral("/рычаг.bmp"), file("рычаг.bmp")));
    auto window = openWindow({});
    // A stage file opens its folder at that stage without any message.
    QCOMPARE(window->OpenPath(given.isEmpty() ? m_folder->path() : file(given)), stage > 0);
    QCOMPARE(window->Document().IsOpen(), stage > 0);
    if (stage > 0) {
        QCOMPARE(window->CurrentStage(), stage);
        QVERIFY(m_dialogs->Questions.empty());
        return;
    }
    // A failure is told in exactly one message, which gives the reason and the name it was given.
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
    QVERIFY2(m_dialogs->Questions.front().text.contains(said), qPrintable(m_dialogs->Questions.front().text));
    QVERIFY(m_dialogs->Questions.front().text.contains(given));
}

void TestEditorWindow::numbersOfLargeStagesFit() {
    WriteBytes(file("Вопросы1.txt"), StageBytes(1200, QStringLiteral("Э")));
    auto window = openWindow(m_folder->path());
    // Row 1199 is the last of the 1200 records.
    window->SelectRow(1199);
    const int needed = window->List()->fontMetrics().horizontalAdvance(QStringLiteral("1200"));
    // The number column must fit "1200" with more than 16 pixels to spare.
    QVERIFY(window->List()->header()->sectionSize(StageModel::NumberColumn) > needed + 16);

    // A stage that cannot be edited offers no new question.
    WriteBytes(file("Вопросы2.txt"), "not\nthe game's\nformat");
    window->Document().Reread(2);
    window->SetCurrentStage(2);
    // With no row selected the form shows its empty label, and for a stage that cannot be edited
    // it leaves out the Ctrl+N hint.
    window->SelectRow(-1);
    auto* empty = window->Form()->findChild<QLabel*>(QStringLiteral("emptyForm"));
    QVERIFY(empty && empty->isVisible());
    QVERIFY2(!empty->text().contains(QStringLiteral("Ctrl+N")), qPrintable(empty->text()));
}

void TestEditorWindow::stagesByKeyboard() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    // From a field of the form as from anywhere: the next stage, and round from the first to the last.
    window->Form()->Field(RecordField::Hint)->setFocus();
    // Sent to the window's handle so the shortcut works with a form field focused: from stage 1
    // Ctrl+PageDown gives 2, and two Ctrl+PageUp go 2, 1, then round to 3.
    QTest::keyClick(window->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(window->CurrentStage(), 2);
    QTest::keyClick(window->windowHandle(), Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(window->windowHandle(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(window->CurrentStage(), 3);
}

void TestEditorWindow::tabsMarkStagesWithProblems() {
    WriteStages(m_folder->path());
    // Question 40 of stage 2 has no right answer.
    QByteArray stage2 = StageBytes(39, QStringLiteral("Э2"));
    stage2 += RecordBytes({QStringLiteral("Без ответа?"), "", "а", "б", "в", "", "", ""});
    stage2 += StageBytes(20, QStringLiteral("Ю2"));
    WriteBytes(file("Вопросы2.txt"), stage2);
    auto window = openWindow(m_folder->path());
    // The mark can appear after the window opens, so QTRY_VERIFY polls for it.
    QTRY_VERIFY(!window->Tabs()->tabIcon(1).isNull());
    QVERIFY2(window->Tabs()->tabToolTip(1).contains(QStringLiteral("в 1 вопросе")),
             qPrintable(window->Tabs()->tabToolTip(1)));
    QVERIFY(window->Tabs()->tabIcon(0).isNull());
    // A stage without notes pictures is told where the stage is described, as the checker tells it.
    auto* info = window->findChild<QLabel*>(QStringLiteral("stageInfo"));
    QVERIFY2(info->text().contains(QStringLiteral("Ни в одной записи нет картинки конспекта")),
             qPrintable(info->text()));
    // Once record 1 of stage 1's five has a notes picture, records 2 to 5 are listed by their
    // numbers counted from 1.
    window->Document().EditField(1, 0, RecordField::NotesPicture, QStringLiteral("конспект.bmp"));
    QVERIFY2(info->text().contains(QStringLiteral("Нет картинки конспекта в 4 записях (2, 3, 4, 5)")),
             qPrintable(info->text()));
    // Mended, the mark goes.
    window->Document().EditField(2, 39, RecordField::RightAnswer, QStringLiteral("ответ"));
    QTRY_VERIFY(window->Tabs()->tabIcon(1).isNull());
}

void TestEditorWindow::startingWithoutAFolder_data() {
    // Before each row the recent list is cleared, then set to an existing folder or to a path that
    // does not exist.
    QTest::addColumn<QString>("recent"); // "", "there" or "gone"
    QTest::addColumn<QString>("opened"); // "lab", "recent" or ""
    QTest::newRow("first use: the lab's folder") << ""
                                                 << "lab";
    QTest::newRow("the folder used last") << "there"
                                          << "recent";
    QTest::newRow("the folder used last is gone") << "gone"
                                                  << "";
}

void TestEditorWindow::startingWithoutAFolder() {
    QFETCH(QString, recent);
    QFETCH(QString, opened);
    QTemporaryDir lab, last;
    WriteStages(lab.path());
    WriteStages(last.path());
    QSettings settings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-editor"));
    // Clearing here and again at the end keeps one row's recent list out of the next row and out
    // of other tests.
    settings.remove(QStringLiteral("recentFolders"));
    if (recent == QLatin1String("there"))
        settings.setValue(QStringLiteral("recentFolders"), QStringList{last.path()});
    else if (recent == QLatin1String("gone"))
        settings.setValue(QStringLiteral("recentFolders"), QStringList{last.path() + QStringLiteral("/нет")});
    settings.sync();
    auto window = openWindow({});
    window->OpenAtStart(lab.path());
    const QString expected = opened == QLatin1String("lab")      ? QDir(lab.path()).absolutePath()
                             : opened == QLatin1String("recent") ? QDir(last.path()).absolutePath()
                                                                 : QString();
    // With no recent list the lab folder opens; with one that exists it wins; if the recent folder
    // is gone nothing opens, not even the lab folder.
    QCOMPARE(window->Document().IsOpen() ? window->Document().Folder() : QString(), expected);
    settings.remove(QStringLiteral("recentFolders"));
}

void TestEditorWindow::recoveryProblemsAreSaidAndShown() {
    WriteStages(m_folder->path());
    // Where the copies should go, a file stands.
    WriteBytes(m_home.filePath("blocked"), "файл");
    EditorWindow window(std::make_unique<RecoveryStore>(m_home.filePath("blocked/recovery")));
    window.show();
    window.OpenFolder(m_folder->path());
    // The warning shows only once there is unsaved work to copy, and it goes again after a save.
    QVERIFY(!window.RecoveryWarning()->isVisible());
    type(window, RecordField::Hint, QStringLiteral("!"));
    QVERIFY(window.RecoveryWarning()->isVisible());
    QVERIFY2(window.RecoveryWarning()->text().contains(QStringLiteral("не записываются")),
             qPrintable(window.RecoveryWarning()->text()));
    QVERIFY(window.Save());
    QVERIFY(!window.RecoveryWarning()->isVisible());

    // A second window on the folder says that each keeps its own copies.
    auto second = openWindow(m_folder->path());
    auto third = openWindow(m_folder->path());
    QVERIFY(!m_dialogs->Questions.empty());
    QVERIFY2(m_dialogs->Questions.back().text.contains(QStringLiteral("копируются отдельно")),
             qPrintable(m_dialogs->Questions.back().text));
}

void TestEditorWindow::aFileChangedOnDiskKeepsTheTeachersPlace() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    window->SetCurrentStage(2);
    window->SelectRow(4);
    type(*window, RecordField::Hint, QStringLiteral(" (моя)"));
    // Read from disk, so "theirs" holds none of the window's unsaved edit.
    QuestionRecords theirs = ReadQuestionFile(file("Вопросы2.txt")).Records;
    theirs[0].Hint = QStringLiteral("их");
    QVERIFY(SaveQuestionFile(file("Вопросы2.txt"), theirs).Saved());
    // CheckDisk keeps stage 2, row 4 and the teacher's own hint in the form, takes the changed
    // record 0 from the file, and reports it as question 1, counting from 1.
    window->CheckDisk();
    QCOMPARE(window->CurrentStage(), 2);
    QCOMPARE(window->CurrentRow(), 4);
    QCOMPARE(window->Form()->Field(RecordField::Hint)->Text(), QStringLiteral("подсказка (моя)"));
    QCOMPARE(window->Document().Model(2).Record(0).Hint, QStringLiteral("их"));
    QVERIFY(window->Report()->toPlainText().contains(QStringLiteral("из файла: вопрос 1")));
}

void TestEditorWindow::lengthMarks() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    const StageModel& model = window->Document().Model(1);
    // Collects the messages of every problem for record 0 of stage 1.
    auto problems = [&] {
        QStringList texts;
        for (const Problem& problem : model.Problems(0))
            texts << problem.Message;
        return texts.join('\n');
    };
    QVERIFY(!problems().contains(QStringLiteral("шире полосы")));
    // A record without problems shows no icon in the list's first column.
    QVERIFY(model.data(model.index(0, 0), Qt::DecorationRole).isNull());

    type(*window, RecordField::WrongAnswer3,
         QStringLiteral(" — и ещё очень длинное пояснение к этому ответу").repeated(2));
    QVERIFY2(problems().contains(QStringLiteral("неверный ответ 3 шире полосы ответа")),
             qPrintable(problems()));
    QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isNull());
    QVERIFY(
        window->Form()->Field(RecordField::WrongAnswer3)->toolTip().contains(QStringLiteral("шире полосы")));

    // A question repeated twelve times cannot fit the question panel, and the form's problem list
    // says so too.
    type(*window, RecordField::Question, QStringLiteral(" Тело брошено вертикально вверх").repeated(12));
    QVERIFY2(problems().contains(QStringLiteral("вопрос не помещается в панель вопроса")),
             qPrintable(problems()));
    QVERIFY(!window->Form()
                 ->ProblemList()
                 ->findItems(QStringLiteral("не помещается"), Qt::MatchContains)
                 .isEmpty());

    // Measured on the text as saved: a long run of spaces is one space in the file.
    window->Action("undo")->trigger();
    window->Action("undo")->trigger();
    // Two hundred spaces count as one, as in the file, so "x" after them fits the bar.
    type(*window, RecordField::RightAnswer, QString(200, QLatin1Char(' ')) + QStringLiteral("x"));
    QVERIFY(!problems().contains(QStringLiteral("шире полосы")));
}

void TestEditorWindow::previewShowsTheSelectedQuestion() {
    CopySamples(m_folder->path());
    auto window = openWindow(m_folder->path());
    window->SelectRow(1);
    window->Preview()->RenderNow();
    const QImage before = window->Preview()->Image();
    // The preview is the game's screen at 800 by 600.
    QCOMPARE(before.size(), QSize(800, 600));
    type(*window, RecordField::RightAnswer, QStringLiteral(" Ж"));
    window->Preview()->RenderNow();
    const QImage after = window->Preview()->Image();
    // Only the upper left answer bar changed.
    const QRect bar(6, 478, 387, 28);
    // Every third pixel in each direction is compared; all outside the bar must stay the same, and
    // the bar itself must change.
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (!bar.contains(x, y))
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
    QVERIFY(after.copy(bar) != before.copy(bar));
}

void TestEditorWindow::windowAndPreviewFitTheScreen() {
    CopySamples(m_folder->path());
    auto window = openWindow(m_folder->path());
    // Offscreen, the screen is 800 x 800.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On failure the message gives the window's size and the smallest size it asks for.
    QVERIFY2(window->width() <= screen.width() && window->height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2, minimum %3 x %4")
                            .arg(window->width())
                            .arg(window->height())
                            .arg(window->minimumSizeHint().width())
                            .arg(window->minimumSizeHint().height())));
    // The whole game screen in view, smaller; at its own size on request.
    PreviewPane* preview = window->Preview();
    preview->RenderNow();
    QVERIFY(!preview->ActualSize());
    const QSize shown = preview->Shown().size();
    QVERIFY2(shown.width() <= preview->width() && shown.width() < 800,
             qPrintable(QString::number(shown.width())));
    // Shown at the screen's 4:3 shape in integer arithmetic: a width of 560 must give a height of
    // 420.
    QCOMPARE(shown.width() * 600 / 800, shown.height());
    preview->SetActualSize(true);
    // At actual size the preview is shown at the full 800 by 600.
    QCOMPARE(preview->Shown().size(), QSize(800, 600));
}

void TestEditorWindow::bothSpellingsAndGradeFolders() {
    // A grade folder of the share: lower-case names are the game's.
    const QString grade = QDir(m_folder->path()).filePath(QStringLiteral("Бравикон/8кл"));
    QVERIFY(QDir().mkpath(grade));
    WriteBytes(QDir(grade).filePath(QStringLiteral("вопросы1.txt")), StageBytes(5, QStringLiteral("сеть")));
    WriteBytes(QDir(grade).filePath(QStringLiteral("Вопросы1.txt")),
               StageBytes(5, QStringLiteral("местный")));
    auto window = openWindow(grade);
    const StageFile& first = window->Document().File(1);
    // In a grade folder the lower-case file is chosen, the other one is listed as another
    // spelling, and the stage bar says so.
    QCOMPARE(QFileInfo(first.Location.Path).fileName(), QStringLiteral("вопросы1.txt"));
    QCOMPARE(first.Location.OtherSpellings, QStringList{QStringLiteral("Вопросы1.txt")});
    QVERIFY(window->Document().Model(1).Record(0).Question.startsWith(QStringLiteral("сеть")));
    QVERIFY(window->StageBar()->isVisible());
    // Files not there yet get the name the game will look for.
    QCOMPARE(QFileInfo(window->Document().File(2).Location.Path).fileName(), QStringLiteral("вопросы2.txt"));

    // Elsewhere the local names, and another letter case found as the game's lookup finds it.
    WriteBytes(file("ВОПРОСЫ1.TXT"), StageBytes(5, QStringLiteral("крик")));
    window->OpenFolder(m_folder->path());
    QCOMPARE(QFileInfo(window->Document().File(1).Location.Path).fileName(), QStringLiteral("ВОПРОСЫ1.TXT"));
    QCOMPARE(QFileInfo(window->Document().File(2).Location.Path).fileName(), QStringLiteral("Вопросы2.txt"));
}

void TestEditorWindow::newGradeFolder() {
    auto window = openWindow({});
    // The first answer picks the parent folder, the second the grade name; the grade is made under
    // "Бравикон" there and opened.
    m_dialogs->Answers = {m_folder->path(), QStringLiteral("9кл")};
    window->Action("newGrade")->trigger();
    const QString grade = QDir(m_folder->path()).filePath(QStringLiteral("Бравикон/9кл"));
    QVERIFY(QFileInfo(grade).isDir());
    QCOMPARE(window->Document().Folder(), grade);
    window->Action("addQuestion")->trigger();
    type(*window, RecordField::Question, QStringLiteral("Первый вопрос"));
    QVERIFY(window->Save());
    // A new grade saves under the lower-case name the game looks for, and only stages that hold
    // records get a file.
    QCOMPARE(ReadQuestionFile(QDir(grade).filePath(QStringLiteral("вопросы1.txt"))).Records.size(),
             std::size_t(1));
    // Stages without questions get no file.
    QVERIFY(!QFileInfo::exists(QDir(grade).filePath(QStringLiteral("вопросы2.txt"))));

    // A name that is no folder name is refused.
    m_dialogs->Answers = {m_folder->path(), QStringLiteral("../x")};
    window->Action("newGrade")->trigger();
    QVERIFY(!QFileInfo::exists(QDir(m_folder->path()).filePath(QStringLiteral("x"))));
}

void TestEditorWindow::pictureCopiedBesideTheQuestions() {
    WriteStages(m_folder->path());
    QTemporaryDir elsewhere;
    // The "☺" in the name has no Windows-1251 character, so the copy needs a name that fits the
    // file.
    const QString picture = QDir(elsewhere.path()).filePath(QStringLiteral("рычаг ☺.bmp"));
    QVERIFY(QFile::copy(SamplesFolder() + QStringLiteral("/рычаг.bmp"), picture));
    auto window = openWindow(m_folder->path());

    window->AdoptPicture(RecordField::Picture, picture);
    const QString name = window->Document().Model(1).Record(0).Picture;
    // The copy's name fits Windows-1251, keeps ".bmp", and holds the picture's bytes; the form
    // shows its thumbnail.
    QVERIFY2(ToFileText(name).Fits() && name.endsWith(QStringLiteral(".bmp")), qPrintable(name));
    QCOMPARE(ReadBytes(file(name)), ReadBytes(picture));
    QVERIFY(!window->Form()->Thumbnail(RecordField::Picture)->pixmap().isNull());

    // Another file of that name: asked before anything is replaced.
    const QString other = QDir(elsewhere.path()).filePath(name);
    QVERIFY(QFile::copy(SamplesFolder() + QStringLiteral("/линза.bmp"), other));
    window->SelectRow(1);
    // "Другое имя" copies it under a new name and leaves the first file untouched.
    m_dialogs->Answers = {QStringLiteral("Другое имя")};
    window->AdoptPicture(RecordField::NotesPicture, other);
    const QString second = window->Document().Model(1).Record(1).NotesPicture;
    QVERIFY(second != name);
    QCOMPARE(ReadBytes(file(second)), ReadBytes(other));
    QCOMPARE(ReadBytes(file(name)), ReadBytes(picture));
    // "Отмена" leaves the record without a picture. Only the two name clashes asked anything; the
    // first adoption asked nothing.
    m_dialogs->Answers = {QStringLiteral("Отмена")};
    window->AdoptPicture(RecordField::Picture, other);
    QCOMPARE(window->Document().Model(1).Record(1).Picture, QString());
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(2));

    // A file the game cannot show is refused; one beside the questions is named as it is.
    const QString text = QDir(elsewhere.path()).filePath(QStringLiteral("заметки.txt"));
    WriteBytes(text, "не рисунок");
    // A text file is not taken as a picture.
    window->AdoptPicture(RecordField::Picture, text);
    QCOMPARE(window->Document().Model(1).Record(1).Picture, QString());
    QVERIFY(QDir().mkpath(file("рисунки")));
    QVERIFY(QFile::copy(SamplesFolder() + QStringLiteral("/цепь.bmp"), file("рисунки/цепь.bmp")));
    // A picture already inside the folder is not copied: the record names it relative to the
    // folder with a backslash.
    window->AdoptPicture(RecordField::Picture, file("рисунки/цепь.bmp"));
    QCOMPARE(window->Document().Model(1).Record(1).Picture, QStringLiteral("рисунки\\цепь.bmp"));
}

void TestEditorWindow::dropsOpenFoldersAndAddPictures() {
    WriteStages(m_folder->path());
    auto window = openWindow({});
    // Sends the enter and drop events in turn with one local URL; the mime data outlives both
    // because they are delivered synchronously.
    auto drop = [](QWidget* target, QPoint at, const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    };
    // A folder onto the window opens it; so does one of its question files.
    drop(window.get(), QPoint(300, 300), m_folder->path());
    QCOMPARE(window->Document().Folder(), QDir(m_folder->path()).absolutePath());
    QCOMPARE(window->Document().Model(1).Count(), 5);

    // A picture onto the form is the question's; onto the notes picture's row, the notes picture.
    QuestionForm* form = window->Form();
    QWidget* question = form->Field(RecordField::Question);
    // Dropped on the question field, the picture becomes the record's picture and is copied under
    // its own name.
    drop(form, question->mapTo(form, question->rect().center()),
         SamplesFolder() + QStringLiteral("/цепь.bmp"));
    QCOMPARE(window->Document().Model(1).Record(0).Picture, QStringLiteral("цепь.bmp"));
    QLabel* notes = form->Thumbnail(RecordField::NotesPicture);
    // Dropped on the notes thumbnail, it becomes the notes picture only; the question's picture
    // stays.
    drop(form, notes->mapTo(form, notes->rect().center()),
         SamplesFolder() + QStringLiteral("/конспект_ом.bmp"));
    QCOMPARE(window->Document().Model(1).Record(0).NotesPicture, QStringLiteral("конспект_ом.bmp"));
    QCOMPARE(window->Document().Model(1).Record(0).Picture, QStringLiteral("цепь.bmp"));
    QVERIFY(QFileInfo::exists(file("конспект_ом.bmp")));
}

void TestEditorWindow::aLargePictureIsOfferedSmaller() {
    CopySamples(m_folder->path());
    auto window = openWindow(m_folder->path());
    QPushButton* shrink = window->Form()->ShrinkButton();
    // The button shows only while the record's picture is too large for its box.
    QVERIFY(!shrink->isVisible());
    // A 600 x 450 picture for a 286 x 272 box.
    window->Document().EditField(1, 0, RecordField::Picture, QStringLiteral("конспект_11кл.bmp"));
    QVERIFY(shrink->isVisible());
    QTest::mouseClick(shrink, Qt::LeftButton);
    // Shrinking writes a PNG beside the original with "(для игры)" in its name and puts it in the
    // record, and the button hides again.
    QCOMPARE(window->Document().Model(1).Record(0).Picture, QStringLiteral("конспект_11кл (для игры).png"));
    QVERIFY(!shrink->isVisible());
    QVERIFY(window->Action("shrinkAll")->isEnabled());
}

void TestEditorWindow::fullPathPicturesAreNeverLookedUp() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    // Records every path checked or opened while it is alive. Declared after the window, it is
    // destroyed first, clearing the seam while the window still exists.
    class Watching : public LocalFileSystem {
    public:
        Watching() { SetFiles(this); }
        ~Watching() override { SetFiles(nullptr); }
        bool FileExists(const QString& path) override {
            Asked << path;
            return LocalFileSystem::FileExists(path);
        }
        std::unique_ptr<FileReader> OpenRead(const QString& path) override {
            Asked << path;
            return LocalFileSystem::OpenRead(path);
        }
        QStringList Asked;
    } files;
    // A network share path, a Unix absolute path and a drive path.
    for (const QString& name : {QStringLiteral("\\\\teacher\\share\\x.bmp"), QStringLiteral("/etc/x.bmp"),
                                QStringLiteral("C:\\x.bmp")}) {
        window->Document().EditField(1, 0, RecordField::Picture, name);
        window->Preview()->RenderNow();
        const QString problems = window->Form()->Field(RecordField::Picture)->toolTip();
        // Each full path is reported in the picture field's tooltip as written with a full path.
        QVERIFY2(problems.contains(QStringLiteral("полным путём")), qPrintable(problems));
    }
    // Every path looked up lies inside the question folder, so none of the three full paths was
    // ever probed.
    for (const QString& asked : files.Asked)
        QVERIFY2(asked.startsWith(QDir(m_folder->path()).absolutePath()), qPrintable(asked));
}

void TestEditorWindow::importAndExport() {
    WriteStages(m_folder->path());
    QTemporaryDir sources;
    const QString gift = QDir(sources.path()).filePath(QStringLiteral("банк.gift"));
    // A GIFT file with two questions: a multiple-choice one, with the right answer after "=" and
    // the wrong ones after "~", and a true/false one.
    WriteBytes(gift, QStringLiteral("::1::Единица массы? {=килограмм ~ньютон ~джоуль ~ватт}\n\n"
                                    "Земля круглая? {TRUE}\n")
                         .toUtf8());
    auto window = openWindow(m_folder->path());
    window->SetCurrentStage(2);
    window->ImportFiles({gift});
    FolderDocument& document = window->Document();
    // The multiple-choice question is appended to stage 2 as row 6 of seven, and the report says
    // question 2 was skipped.
    QCOMPARE(document.Model(2).Count(), 7);
    QCOMPARE(document.Model(2).Record(6).Question, QStringLiteral("Единица массы?"));
    QCOMPARE(document.Model(2).Record(6).RightAnswer, QStringLiteral("килограмм"));
    const QString report = window->Report()->toPlainText();
    QVERIFY2(report.contains(QStringLiteral("вопрос 2 пропущен")), qPrintable(report));
    // The import is one undo step; redo brings it back so the export below includes it.
    window->Action("undo")->trigger();
    QCOMPARE(document.Model(2).Count(), 6);
    window->Action("redo")->trigger();

    const QString xml = QDir(sources.path()).filePath(QStringLiteral("этап2.xml"));
    window->ExportStage(xml);
    const QByteArray exported = ReadBytes(xml);
    // The exported XML holds a multiple-choice element and the imported question in UTF-8.
    QVERIFY(exported.contains("<question type=\"multichoice\">"));
    QVERIFY(exported.contains(QStringLiteral("Единица массы?").toUtf8()));
}

void TestEditorWindow::searchAcrossStages() {
    WriteStages(m_folder->path());
    auto window = openWindow(m_folder->path());
    window->Action("find")->trigger();
    auto* text = window->findChild<QLineEdit*>(QStringLiteral("findText"));
    QVERIFY(text && text->isVisible());
    // Typed in capitals, the text still finds the lower-case question: stage 3, row 1, with the
    // match selected in the field as it is written there.
    TypeText(text, QStringLiteral("Э3: ВОПРОС 2"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(window->CurrentStage(), 3);
    QCOMPARE(window->CurrentRow(), 1);
    TextField* question = window->Form()->Field(RecordField::Question);
    QCOMPARE(question->textCursor().selectedText(), QStringLiteral("Э3: вопрос 2"));

    // From there on, and round to the start.
    text->setText(QStringLiteral("верно 6"));
    // Going on from stage 3, the search wraps round to stage 2, row 5, the only record with "верно
    // 6", and selects it in the right answer field.
    window->Find(+1);
    QCOMPARE(window->CurrentStage(), 2);
    QCOMPARE(window->CurrentRow(), 5);
    QCOMPARE(window->Form()->Field(RecordField::RightAnswer)->textCursor().selectedText(),
             QStringLiteral("верно 6"));
    text->setText(QStringLiteral("Э1: вопрос 5"));
    // Searching backwards finds stage 1, row 4.
    window->Find(-1);
    QCOMPARE(window->CurrentStage(), 1);
    QCOMPARE(window->CurrentRow(), 4);
}

void TestEditorWindow::helpShowsTheTeachersPages() {
    auto window = openWindow({});
    // F1 opens the help in a text browser inside the window.
    QTest::keyClick(window.get(), Qt::Key_F1);
    auto* browser = window->findChild<QTextBrowser*>();
    QVERIFY(browser && browser->isVisible());
    const QString shown = browser->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Windows-1251")), qPrintable(shown.left(300)));
    QVERIFY(shown.contains(QStringLiteral("GIFT")));
    // The page must mention Windows-1251 and GIFT, but not the section for developers.
    QVERIFY(!shown.contains(QStringLiteral("For developers")));
}

QTEST_MAIN(TestEditorWindow)
#include "TestEditorWindow.moc"
