// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teacher's journal window: the filters on top, the tabs «Игры», «Ученики», «Вопросы»,
// «Классы» and «Замечания», each with the detail of the selected row below. The index is kept
// up to date on a thread of its own; the window only shows what it hands over.

#include "journalview/Figures.h"
#include "journalview/IndexWorker.h"
#include "journalview/Journal.h"
#include "journalview/StageFiles.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QTimer>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QThread;

namespace bravikon::journalview {

class ChartsPage;
class TableModel;

class JournalWindow : public QMainWindow {
    Q_OBJECT

public:
    // database: where the index lives (tests give their own); empty for the user's cache folder.
    explicit JournalWindow(QString database = {}, QWidget* parent = nullptr);
    ~JournalWindow() override;

    void OpenFolder(const QString& folder);
    const QString& Folder() const { return m_folder; }
    const Journal& Data() const { return m_journal; }
    const Figures& Current() const { return m_figures; }
    Filter CurrentFilter() const;
    bool IsReading() const { return m_reading; }
    // How long the last computing of the figures and filling of the tabs took, in ms.
    qint64 LastRecomputeMs() const { return m_recomputeMs; }

    // The periods of the filter, in the order of the box.
    enum Period { AllTime, ThisLesson, Today, ThisWeek, Range };

    QTabWidget* Tabs() const { return m_tabs; }
    QComboBox* ClassBox() const { return m_class; }
    QComboBox* PeriodBox() const { return m_period; }
    QDateEdit* FromEdit() const { return m_from; }
    QDateEdit* ToEdit() const { return m_to; }
    QLineEdit* PupilEdit() const { return m_pupil; }
    QTableView* GamesView() const { return m_gamesView; }
    QTableView* GameView() const { return m_gameView; }
    QTableView* PupilsView() const { return m_pupilsView; }
    QTableView* PupilView() const { return m_pupilView; }
    QTableView* QuestionsView() const { return m_questionsView; }
    QTableView* AnswersView() const { return m_answersView; }
    QTableView* ProblemsView() const { return m_problemsView; }
    ChartsPage* Charts() const { return m_charts; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* EditorButton() const { return m_editorButton; }
    QAction* Action(const QString& name) const;

    // What the menu commands do; each asks what it must through JournalAsks().
    void Export();
    bool ExportTo(const QString& path, bool codes);
    void DeletePupilRecords();
    void DeleteOlderRecords();
    void ChooseQuestionsFolder();
    void SetQuestionsFolder(const QString& folder);
    void OpenInEditor();
    void Refresh();

signals:
    // The figures were computed again (after new data or a filter change).
    void Updated();
    // A look over the folder is over.
    void ReadingDone();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QWidget* buildFilters();
    QWidget* buildGamesTab();
    QWidget* buildPupilsTab();
    QWidget* buildQuestionsTab();
    QWidget* buildProblemsTab();
    void stopReading();
    void loaded(SharedDelta delta, const QString& folder);
    void changed(SharedDelta delta);
    void progress(int done, int total);
    void idle();
    void take(const SharedDelta& delta, bool reset);
    void schedule();
    void recompute();
    void computed();
    void install(Figures figures);
    void fillClasses();
    void showGame();
    void showPupil();
    void showQuestion();
    void updateActions();
    void removeFiles(const QStringList& paths, const QString& what);

    QString m_database;
    QString m_folder;
    Journal m_journal;
    Figures m_figures;
    StageFiles m_stages;
    QThread* m_thread = nullptr;
    IndexWorker* m_worker = nullptr;
    bool m_reading = false;
    QTimer m_recompute;
    qint64 m_recomputeMs = 0; // what the last recompute took
    QFutureWatcher<Figures> m_computation;
    QElapsedTimer m_computeClock;
    bool m_computeAgain = false;
    std::vector<std::pair<SharedDelta, bool>> m_pending; // arrived while computing; true: a new journal
    bool m_doneOwed = false;                             // ReadingDone once the figures show what was read
    bool m_lookOwed = false; // the folder is looked over once what was stored is on show
    QTimer m_pupilDelay;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_welcome = nullptr;
    QComboBox* m_class = nullptr;
    QComboBox* m_period = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_pupil = nullptr;
    QTabWidget* m_tabs = nullptr;
    TableModel* m_games = nullptr;
    TableModel* m_game = nullptr;
    TableModel* m_pupils = nullptr;
    TableModel* m_pupilWrong = nullptr;
    TableModel* m_questions = nullptr;
    TableModel* m_answers = nullptr;
    TableModel* m_problems = nullptr;
    QTableView* m_gamesView = nullptr;
    QTableView* m_gameView = nullptr;
    QTableView* m_pupilsView = nullptr;
    QTableView* m_pupilView = nullptr;
    QTableView* m_questionsView = nullptr;
    QTableView* m_answersView = nullptr;
    QTableView* m_problemsView = nullptr;
    QLabel* m_gameTitle = nullptr;
    QLabel* m_pupilTitle = nullptr;
    QLabel* m_questionTitle = nullptr;
    QPushButton* m_editorButton = nullptr;
    ChartsPage* m_charts = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    std::map<QString, QAction*> m_actions;

    // The rows on show in the detail panes.
    int m_shownGame = -1;     // index into the journal's games
    int m_shownPupil = -1;    // index into Figures::Pupils
    int m_shownQuestion = -1; // index into Figures::Questions
};

} // namespace bravikon::journalview
