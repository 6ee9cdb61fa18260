#pragma once

// The question editor's window: a tab per stage, the list of the stage's questions, the form for
// the selected one, and the preview of it as the game shows it.

#include "editor/FolderDocument.h"
#include "editor/Recovery.h"

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QTimer>

#include <memory>

class QAction;
class QCheckBox;
class QFrame;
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

    // Opens a question folder, asking first about unsaved changes. False when cancelled or failed.
    bool OpenFolder(const QString& folder);
    // At a start without a folder: offers the recovery copy an editor left behind, if any.
    void OfferLeftRecovery();

    FolderDocument& Document() { return m_document; }
    RecoveryStore& Recovery() { return *m_recovery; }
    int CurrentStage() const;
    void SetCurrentStage(int stage);
    int CurrentRow() const;
    void SelectRow(int row);
    QList<int> SelectedRows() const;

    QuestionForm* Form() const { return m_form; }
    PreviewPane* Preview() const { return m_preview; }
    QTreeView* List() const { return m_list; }
    QTabBar* Tabs() const { return m_tabs; }
    QWidget* StageBar() const;
    QPlainTextEdit* Report() const { return m_report; }
    // The menu command with that object name ("save", "undo", "addQuestion"...).
    QAction* Action(const QString& name) const;

    bool Save();
    // What the 30-second timer does: a copy of the unsaved changes outside the folder.
    void WriteRecoveryCopy();
    // Looks whether someone else changed a stage file, and lets the teacher choose.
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
    void buildActions();
    void buildMenus();
    QWidget* buildEditor();
    QWidget* buildWelcome();
    QWidget* buildFindBar();
    bool maybeSave();
    void updateState();
    void showCurrent();
    void updateActions();
    void stageChanged(int index);
    void focusRecord(int stage, int row);
    void focusRecords(int stage, const QList<int>& rows);
    void rewatch();
    void addRecent(const QString& folder);
    void fillRecentMenu();
    void report(const QString& title, const QStringList& lines);
    void offerRecovery(const RecoveryCopy& copy);
    QString chooseSourceFormat(const QString& file);

    FolderDocument m_document;
    std::unique_ptr<RecoveryStore> m_recovery;
    QFileSystemWatcher m_watcher;
    QTimer m_diskTimer;
    QTimer m_recoveryTimer;
    quint64 m_generation = 0;
    quint64 m_recoveryGeneration = 0;
    bool m_recoveryWritten = false;
    bool m_checkingDisk = false;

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
    QMenu* m_recentMenu = nullptr;
    QWidget* m_welcomeRecent = nullptr;
    HelpWindow* m_help = nullptr;
    std::map<QString, QAction*> m_actions;
};

} // namespace bravikon::editor
