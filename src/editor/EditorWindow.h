// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question editor's window: a tab per stage, the list of the stage's questions, the form for
// the selected one, and the preview of it as the game shows it. The window shows and wires; the
// use cases (saving, recovery, files changed on disk, import, export, pictures, search) are
// classes of their own beside the document.

#include "editor/DiskChanges.h"
#include "editor/FolderDocument.h"
#include "editor/Outcome.h"
#include "editor/Recovery.h"
#include "editor/RecoveryKeeper.h"

#include <QMainWindow>
#include <QTimer>

#include <map>
#include <memory>

class QAction;
#include <QFrame>
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QDockWidget;
class QStackedWidget;
class QTabBar;
class QTreeView;

namespace bravikon::editor {

class HelpWindow;
class PreviewPane;
class QuestionForm;

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    // recovery: where recovery copies go (tests pass their own); nullptr for the user's data folder.
    explicit EditorWindow(std::unique_ptr<RecoveryStore> recovery = nullptr, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens a question folder, asking first about unsaved changes, on the given stage. False when
    // cancelled or failed.
    bool OpenFolder(const QString& folder, int stage = 1);
    // What the program was given to open: a folder, or one of its stage files (opened on that
    // stage); anything else is refused with a word to the teacher.
    bool OpenPath(const QString& path);
    // At a start without a folder: the folder whose unsaved work an editor left behind, else the
    // folder used last, else the lab's question folder.
    void OpenAtStart(const QString& labFolder = {});

    FolderDocument& Document() { return m_document; }
    RecoveryStore& Recovery() { return *m_recovery; }
    RecoveryKeeper& Keeper() { return m_keeper; }
    DiskChanges& Disk() { return m_disk; }
    int CurrentStage() const;
    void SetCurrentStage(int stage);
    int CurrentRow() const;
    void SelectRow(int row);
    QList<int> SelectedRows() const;

    QuestionForm* Form() const { return m_form; }
    PreviewPane* Preview() const { return m_preview; }
    QTreeView* List() const { return m_list; }
    QTabBar* Tabs() const { return m_tabs; }
    // The stage tabs' mark for a file that may be read but not edited: a state of the file, not a
    // problem of its questions.
    static QIcon LockIcon();
    QWidget* StageBar() const { return m_bar; }
    QPlainTextEdit* Report() const { return m_report; }
    // The warning in the status bar while unsaved work has no recovery copy.
    QLabel* RecoveryWarning() const { return m_recoveryWarning; }
    // The menu command with that object name ("save", "undo", "addQuestion"...).
    QAction* Action(const QString& name) const;

    bool Save();
    // Looks whether someone else changed a stage file, and brings it in.
    void CheckDisk();
    void ConvertStage();
    void ImportFiles(const QStringList& paths);
    void ExportStage(const QString& path);
    // Puts a picture file into the current record's field, copying it next to the question files.
    void AdoptPicture(RecordField field, const QString& path);
    void NewGradeFolder();
    void Find(int direction);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Menu commands.
    void saveNow();
    void quit();
    void undo();
    void redo();
    void findNext();
    void findPrevious();
    void chooseFolder();
    void chooseImport();
    void chooseExport();
    void choosePicture(RecordField field);
    void addQuestion();
    void duplicate();
    void removeSelected();
    void moveUp();
    void moveDown();
    void moveToStage();
    void shrinkPicture();
    void shrinkAllPictures();
    void showFind();
    void showHelp();
    void showAbout();
    void saveWhatWasRead();
    void rereadStage();

    // One of the style's icons, read when first drawn.
    static QIcon lazyIcon(int kind);

    void fitScreen();
    void buildActions();
    QAction* makeAction(const char* name, const QString& text, const QList<QKeySequence>& keys, int icon,
                        void (EditorWindow::*slot)());
    void buildMenus();
    QWidget* buildEditor();
    QWidget* buildWelcome();
    QWidget* buildStageBar(QWidget* page);
    QWidget* buildFindBar();
    bool maybeSave();
    void updateState();
    void updateTabs();
    void checkInTheBackground();
    void fitNumberColumn();
    void updateBar();
    void showCurrent();
    void updateActions();
    void updateRecoveryWarning();
    void stageChanged(int index);
    void rememberRow();
    void restoreRow();
    void focusRecord(int stage, int row);
    void focusRecords(int stage, const QList<int>& rows);
    void tell(const Outcome& outcome);
    void addRecent(const QString& folder);
    void fillRecentMenu();
    QString lastFolder(const char* key) const;
    void rememberFolder(const char* key, const QString& path);

    FolderDocument m_document;
    std::unique_ptr<RecoveryStore> m_recovery;
    RecoveryKeeper m_keeper;
    DiskChanges m_disk;
    QTimer m_recoveryTimer;
    QTimer m_checkTimer;

    QStackedWidget* m_pages = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_stageInfo = nullptr;
    QFrame* m_bar = nullptr;
    QLabel* m_barText = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_reread = nullptr;
    QPushButton* m_saveCopy = nullptr;
    QTreeView* m_list = nullptr;
    QuestionForm* m_form = nullptr;
    PreviewPane* m_preview = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findText = nullptr;
    QLabel* m_findStatus = nullptr;
    QDockWidget* m_reportDock = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QLabel* m_recoveryWarning = nullptr;
    QMenu* m_recentMenu = nullptr;
    QWidget* m_welcomeRecent = nullptr;
    HelpWindow* m_help = nullptr;
    std::map<QString, QAction*> m_actions;
    int m_rowBeforeReset = -1;
};

} // namespace bravikon::editor
