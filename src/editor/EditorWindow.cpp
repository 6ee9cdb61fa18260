// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorWindow.h"

#include "editor/EditorDialogs.h"
#include "editor/FolderSearch.h"
#include "editor/HelpWindow.h"
#include "editor/PictureAdoption.h"
#include "editor/PreviewPane.h"
#include "editor/QuestionForm.h"
#include "editor/StageExport.h"
#include "editor/StageImport.h"
#include "editor/TextField.h"
#include "questions/Location.h"
#include "questions/QuestionFile.h"
#include "system/Plural.h"
#include "system/Problem.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace bravikon::editor {

namespace {

const QString kTitle = QStringLiteral("Бравикон: редактор вопросов");
// The recent-folders list keeps at most this many entries, newest first; addRecent trims it.
constexpr int kRecentFolders = 8;

// Any stage other than 1 or 2 gets the label for 12–15.
QString StageQuestions(int stage) {
    switch (stage) {
    case 1:
        return QStringLiteral("вопросы 1–5");
    case 2:
        return QStringLiteral("вопросы 6–11");
    default:
        return QStringLiteral("вопросы 12–15");
    }
}

// CountOf chooses the Russian plural form that matches n.
QString Questions(int n) {
    return CountOf(n, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов"));
}

QString FileNameOf(const StageFile& file) {
    return QFileInfo(file.Location.Path).fileName();
}

// Every call opens the same settings store, keyed by organisation and application name.
QSettings Settings() {
    return QSettings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-editor"));
}

} // namespace

// A null recovery store is replaced by a default one, so m_keeper always has a store to use.
EditorWindow::EditorWindow(std::unique_ptr<RecoveryStore> recovery, QWidget* parent)
    : QMainWindow(parent), m_recovery(recovery ? std::move(recovery) : std::make_unique<RecoveryStore>()),
      m_keeper(m_document, *m_recovery, this), m_disk(m_document, this) {
    setObjectName(QStringLiteral("EditorWindow"));
    setWindowTitle(kTitle);
    setAcceptDrops(true);

    buildActions();
    buildMenus();

    // Page 0 is the welcome page and page 1 the editor; updateState switches between them by
    // index.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildWelcome());
    m_pages->addWidget(buildEditor());
    setCentralWidget(m_pages);

    m_reportDock = new QDockWidget(QStringLiteral("Отчёт"), this);
    m_reportDock->setObjectName(QStringLiteral("reportDock"));
    m_report = new QPlainTextEdit(m_reportDock);
    m_report->setReadOnly(true);
    m_reportDock->setWidget(m_report);
    addDockWidget(Qt::BottomDockWidgetArea, m_reportDock);
    // The report dock stays hidden until tell() first has a report to show.
    m_reportDock->hide();

    m_recoveryWarning = new QLabel(this);
    m_recoveryWarning->setObjectName(QStringLiteral("recoveryWarning"));
    m_recoveryWarning->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
    statusBar()->addPermanentWidget(m_recoveryWarning);
    m_recoveryWarning->hide();

    // Both slots hang on stateChanged, and Qt calls them in the order they were connected: the
    // tabs and actions are brought up to date first, then the form is filled.
    connect(&m_document, &FolderDocument::stateChanged, this, &EditorWindow::updateState);
    connect(&m_document, &FolderDocument::stateChanged, this, &EditorWindow::showCurrent);
    connect(&m_document, &FolderDocument::focusRecord, this, &EditorWindow::focusRecord);
    connect(&m_document, &FolderDocument::focusRecords, this, &EditorWindow::focusRecords);
    connect(&m_document.History(), &QUndoStack::indexChanged, this, &EditorWindow::updateActions);
    connect(&m_disk, &DiskChanges::noticed, this, &EditorWindow::CheckDisk);
    connect(&m_keeper, &RecoveryKeeper::problemChanged, this, &EditorWindow::updateRecoveryWarning);
    fitScreen();

    // The stages' records are checked while the teacher does nothing, a few at a time, so that a
    // tab can say its stage has questions with problems.
    m_checkTimer.setInterval(0);
    // With an interval of 0 the timer fires whenever the event loop is idle. The next line
    // restarts it on every state change, so the new records get checked too.
    connect(&m_checkTimer, &QTimer::timeout, this, &EditorWindow::checkInTheBackground);
    connect(&m_document, &FolderDocument::stateChanged, &m_checkTimer, qOverload<>(&QTimer::start));

    // Often enough that a copy comes soon after it is due.
    m_recoveryTimer.setInterval(5000);
    connect(&m_recoveryTimer, &QTimer::timeout, &m_keeper, &RecoveryKeeper::Tick);
    // Started at once, even before a folder is open.
    m_recoveryTimer.start();

    // Sets the initial state: with no folder open this shows the welcome page.
    updateState();
}

EditorWindow::~EditorWindow() {
    // The document goes before the widgets: nothing it says may reach them any more.
    m_recoveryTimer.stop();
    m_checkTimer.stop();
    m_disk.Stop();
    // setModel does not delete the selection model the view made for the old model, so it is
    // deleted by hand here.
    QItemSelectionModel* old = m_list->selectionModel();
    m_list->setModel(nullptr);
    delete old;
    disconnect(&m_document, nullptr, this, nullptr);
    disconnect(&m_document.History(), nullptr, this, nullptr);
    disconnect(&m_keeper, nullptr, this, nullptr);
}

// ---- menu commands -----------------------------------------------------------------------------

QString EditorWindow::lastFolder(const char* key) const {
    // A remembered folder is used only while it still exists as a directory. Otherwise the open
    // folder is used, or the home folder when none is open.
    const QString last = Settings().value(QString::fromLatin1(key)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return m_document.IsOpen() ? m_document.Folder() : QDir::homePath();
}

// For a file, the folder that holds it is stored, so the next dialog of that kind starts there.
void EditorWindow::rememberFolder(const char* key, const QString& path) {
    const QFileInfo info(path);
    Settings().setValue(QString::fromLatin1(key),
                        info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

// Drops Save's result so the action can call it as a plain slot.
void EditorWindow::saveNow() {
    Save();
}

void EditorWindow::quit() {
    close();
}

void EditorWindow::undo() {
    m_document.UndoStep();
}

void EditorWindow::redo() {
    m_document.RedoStep();
}

void EditorWindow::findNext() {
    Find(+1);
}

void EditorWindow::findPrevious() {
    Find(-1);
}

void EditorWindow::chooseFolder() {
    // An empty result means the dialog was cancelled, and then nothing is opened.
    const QString folder =
        EditorAsks().ChooseFolder(this, QStringLiteral("Папка с файлами вопросов"),
                                  m_document.IsOpen() ? m_document.Folder() : QDir::homePath());
    if (!folder.isEmpty())
        OpenFolder(folder);
}

void EditorWindow::chooseImport() {
    const QStringList files =
        EditorAsks().ChooseFiles(this, QStringLiteral("Импорт вопросов в этап %1").arg(CurrentStage()),
                                 lastFolder("importFolder"), ImportFilter());
    if (files.isEmpty())
        return;
    rememberFolder("importFolder", files.front());
    ImportFiles(files);
}

void EditorWindow::chooseExport() {
    // The start path joins the last export folder with the name proposed for the stage.
    const QString start = QDir(lastFolder("exportFolder")).filePath(ExportName(m_document, CurrentStage()));
    const QString path =
        EditorAsks().ChooseSaveFile(this, QStringLiteral("Экспорт этапа %1").arg(CurrentStage()), start,
                                    QStringLiteral("GIFT (*.gift);;Moodle XML (*.xml)"));
    if (path.isEmpty())
        return;
    rememberFolder("exportFolder", path);
    ExportStage(path);
}

// The dialog title follows the field, and only the first file chosen is adopted.
void EditorWindow::choosePicture(RecordField field) {
    const QStringList files =
        EditorAsks().ChooseFiles(this,
                                 field == RecordField::Picture ? QStringLiteral("Картинка к вопросу")
                                                               : QStringLiteral("Картинка конспекта"),
                                 lastFolder("pictureFolder"), PictureFilter());
    if (files.isEmpty())
        return;
    rememberFolder("pictureFolder", files.front());
    AdoptPicture(field, files.front());
}

void EditorWindow::addQuestion() {
    // A new question goes after the current row, or at the end when there is none. The question
    // field then takes the focus, so the teacher can type at once.
    const int row = CurrentRow() < 0 ? m_document.Model(CurrentStage()).Count() : CurrentRow() + 1;
    m_document.InsertRecords(CurrentStage(), row, {QuestionRecord{}}, QStringLiteral("новый вопрос"));
    m_form->Field(RecordField::Question)->setFocus();
}

void EditorWindow::duplicate() {
    // The copies are inserted after the last selected row, in order. For rows {1, 3}, copies of 1
    // and 3 go in at row 4.
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    QuestionRecords copies;
    for (int row : rows)
        copies.push_back(m_document.Model(CurrentStage()).Record(row));
    m_document.InsertRecords(CurrentStage(), rows.back() + 1, copies, QStringLiteral("копия вопроса"));
}

void EditorWindow::removeSelected() {
    m_document.RemoveRecords(CurrentStage(), SelectedRows());
}

void EditorWindow::moveUp() {
    m_document.MoveRecords(CurrentStage(), SelectedRows(), -1);
}

void EditorWindow::moveDown() {
    m_document.MoveRecords(CurrentStage(), SelectedRows(), +1);
}

void EditorWindow::moveToStage() {
    // The target stage comes from the data of the action that was triggered.
    const auto* action = qobject_cast<const QAction*>(sender());
    if (!action)
        return;
    const int stage = action->data().toInt();
    // Counted before the move, because the move changes the selection.
    const int moved = int(SelectedRows().size());
    m_document.MoveToStage(CurrentStage(), SelectedRows(), stage);
    statusBar()->showMessage(QStringLiteral("Перенесено в этап %1: %2").arg(stage).arg(Questions(moved)),
                             5000);
}

// The old search text is selected, so that typing replaces it.
void EditorWindow::showFind() {
    m_findBar->show();
    m_findText->setFocus();
    m_findText->selectAll();
}

void EditorWindow::showHelp() {
    // The help window is made on first use and kept; later calls only bring it to the front.
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void EditorWindow::showAbout() {
    Inform(this, QStringLiteral("О редакторе"),
           QStringLiteral(
               "Бравикон: редактор вопросов, версия %1.\n\nГотовит файлы вопросов игры «Бравикон»: "
               "три этапа класса, картинки к ним, импорт из Moodle, Aiken и таблиц, экспорт в Moodle.")
               .arg(QApplication::applicationVersion()));
}

// Writes what was read of the current stage to a new file the teacher picks. The button for it
// shows only for an unreadable stage that has records.
void EditorWindow::saveWhatWasRead() {
    const QString path =
        EditorAsks().ChooseSaveFile(this, QStringLiteral("Новый файл для прочитанных вопросов"),
                                    m_document.Folder(), QStringLiteral("Файлы вопросов (*.txt)"));
    if (path.isEmpty())
        return;
    const SaveReport result = m_document.SaveCopy(CurrentStage(), path);
    if (!result.Ok())
        Warn(this, QStringLiteral("Не сохранено"), result.Errors.join(QLatin1Char('\n')));
    else
        statusBar()->showMessage(QStringLiteral("Записано: %1").arg(result.Saved.join(QStringLiteral(", "))),
                                 8000);
}

// Rereading renews the stage files, so the watcher is set up again afterwards.
void EditorWindow::rereadStage() {
    m_document.Reread(CurrentStage());
    m_disk.Watch();
}

// ---- state -------------------------------------------------------------------------------------

QAction* EditorWindow::Action(const QString& name) const {
    // Returns null for an unknown name.
    auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

// Tab indexes 0..2 map to stages 1..3; SetCurrentStage maps back the same way.
int EditorWindow::CurrentStage() const {
    return m_tabs->currentIndex() + 1;
}

void EditorWindow::SetCurrentStage(int stage) {
    m_tabs->setCurrentIndex(stage - 1);
}

// -1 when the list has no current row.
int EditorWindow::CurrentRow() const {
    const QModelIndex index = m_list->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// A row outside the stage clears both the selection and the current index, then shows the empty
// form directly. A valid row becomes the only selection, as a whole row, and is scrolled into
// view.
void EditorWindow::SelectRow(int row) {
    const StageModel& model = m_document.Model(CurrentStage());
    if (row < 0 || row >= model.Count()) {
        m_list->selectionModel()->clear();
        m_list->setCurrentIndex({});
        showCurrent();
        return;
    }
    const QModelIndex index = model.index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

// Falls back to the current row when nothing is selected. The rows are sorted ascending, which the
// remove and move commands rely on.
QList<int> EditorWindow::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && CurrentRow() >= 0)
        rows << CurrentRow();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A negative index means no tab is current, and then nothing changes.
void EditorWindow::stageChanged(int index) {
    if (index < 0)
        return;
    QAbstractItemModel* model = m_document.ListModel(index + 1);
    // The connections are made only when the model is swapped. The new selection model starts with
    // none, and the old one's connections go with it when it is deleted.
    if (m_list->model() != model) {
        // The view makes a selection model per model and leaves the old one to us.
        QItemSelectionModel* old = m_list->selectionModel();
        m_list->setModel(model);
        delete old;
        m_list->header()->setSectionResizeMode(StageModel::NumberColumn, QHeaderView::Fixed);
        m_list->header()->setSectionResizeMode(StageModel::QuestionColumn, QHeaderView::Stretch);
        m_list->header()->setStretchLastSection(false);
        m_list->header()->setSectionResizeMode(StageModel::RightAnswerColumn, QHeaderView::Interactive);
        m_list->setColumnWidth(StageModel::RightAnswerColumn, 110);
        connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &EditorWindow::showCurrent);
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &EditorWindow::updateActions);
        // A stage replaced as a whole (a file merged in) keeps the teacher on the same row.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &EditorWindow::rememberRow);
        connect(model, &QAbstractItemModel::modelReset, this, &EditorWindow::restoreRow);
        fitNumberColumn();
    }
    // Selects the first record when the stage has records and none is current.
    if (!m_list->currentIndex().isValid() && model->rowCount() > 0)
        SelectRow(0);
    updateState();
    showCurrent();
}

void EditorWindow::rememberRow() {
    m_rowBeforeReset = CurrentRow();
}

// Clamps to the new count: a teacher on row 9 of a stage reset to 5 records lands on row 4. An
// empty stage, or no row remembered, selects nothing. The remembered row is then forgotten.
void EditorWindow::restoreRow() {
    const int count = m_document.Model(CurrentStage()).Count();
    if (m_rowBeforeReset >= 0 && count > 0)
        SelectRow(std::min(m_rowBeforeReset, count - 1));
    m_rowBeforeReset = -1;
}

// Selects again only when the row differs from the current one or is not selected, so focusing a
// row that is already current and selected keeps the rest of a multiple selection.
void EditorWindow::focusRecord(int stage, int row) {
    if (stage != CurrentStage())
        SetCurrentStage(stage);
    if (row != CurrentRow() || !m_list->selectionModel()->isRowSelected(row, {}))
        SelectRow(row);
}

// The first row becomes current and the others are added to the selection; rows outside the stage
// are skipped.
void EditorWindow::focusRecords(int stage, const QList<int>& rows) {
    if (rows.isEmpty())
        return;
    if (stage != CurrentStage())
        SetCurrentStage(stage);
    SelectRow(rows.front());
    const StageModel& model = m_document.Model(stage);
    for (int row : rows) {
        if (row >= 0 && row < model.Count())
            m_list->selectionModel()->select(model.index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Does nothing while no folder is open. Without a valid row, the form and the preview get a null
// record and the empty problem list; that list is static, so the reference passed stays valid.
void EditorWindow::showCurrent() {
    if (!m_document.IsOpen())
        return;
    const int stage = CurrentStage();
    const int row = CurrentRow();
    const StageModel& model = m_document.Model(stage);
    const bool has = row >= 0 && row < model.Count();
    static const std::vector<Problem> none;
    m_form->Show(has ? &model.Record(row) : nullptr, has ? model.Problems(row) : none, m_document.Folder(),
                 m_document.IsEditable(stage));
    m_preview->Show(has ? &model.Record(row) : nullptr, m_document.Folder());
    m_form->OfferShrink(has && m_document.IsEditable(stage) &&
                        PictureAdoption(m_document, this).TooLarge(stage, row));
    updateActions();
}

// The moves need the block to have room: up when the first selected row is above 0, down when the
// last is above count-1. This works because SelectedRows is ascending.
void EditorWindow::updateActions() {
    const bool open = m_document.IsOpen();
    const int stage = CurrentStage();
    const bool editable = open && m_document.IsEditable(stage);
    const bool selected = open && CurrentRow() >= 0;
    const int count = open ? m_document.Model(stage).Count() : 0;
    const QList<int> rows = selected ? SelectedRows() : QList<int>();

    Action("save")->setEnabled(open && m_document.IsModified());
    Action("import")->setEnabled(editable);
    Action("export")->setEnabled(open && count > 0);
    Action("undo")->setEnabled(m_document.CanUndo());
    Action("redo")->setEnabled(m_document.CanRedo());
    Action("undo")->setText(m_document.CanUndo() ? QStringLiteral("&Отменить: %1").arg(m_document.UndoText())
                                                 : QStringLiteral("&Отменить"));
    Action("redo")->setText(m_document.CanRedo() ? QStringLiteral("&Повторить: %1").arg(m_document.RedoText())
                                                 : QStringLiteral("&Повторить"));
    Action("addQuestion")->setEnabled(editable);
    Action("duplicate")->setEnabled(editable && selected);
    Action("delete")->setEnabled(editable && selected);
    Action("moveUp")->setEnabled(editable && selected && rows.front() > 0);
    Action("moveDown")->setEnabled(editable && selected && rows.back() < count - 1);
    // Moving to a stage is offered only to another stage that can be edited.
    for (int to = 1; to <= 3; ++to)
        Action(QStringLiteral("toStage%1").arg(to))
            ->setEnabled(editable && selected && to != stage && m_document.IsEditable(to));
    for (const char* name : {"find", "findNext", "findPrevious"})
        Action(QString::fromLatin1(name))->setEnabled(open);
    // Shrinking all pictures needs at least one stage that can be edited.
    Action("shrinkAll")
        ->setEnabled(open &&
                     (m_document.IsEditable(1) || m_document.IsEditable(2) || m_document.IsEditable(3)));
}

// The digit count comes from max(count, 99), so it is never less than two. For example, 7 records
// give "00" and 150 give "000". The small icon size and 24 pixels are added for the problem mark
// and padding.
void EditorWindow::fitNumberColumn() {
    // Wide enough for the stage's largest number and the problem mark, wherever the list is
    // scrolled (the view measures only the rows it shows).
    if (!m_list->model())
        return;
    const int count = m_document.Model(CurrentStage()).Count();
    const QString widest = QString(QString::number(std::max(count, 99)).size(), QLatin1Char('0'));
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int width = m_list->fontMetrics().horizontalAdvance(widest) + icon + 24;
    if (m_list->header()->sectionSize(StageModel::NumberColumn) != width)
        m_list->header()->resizeSection(StageModel::NumberColumn, width);
}

// Each tick checks up to 50 records of each stage in turn. A false from CheckSome returns early
// and leaves the timer running for the next idle moment. Only when all three stages return true
// does the timer stop and the tabs show the results.
void EditorWindow::checkInTheBackground() {
    if (!m_document.IsOpen()) {
        m_checkTimer.stop();
        return;
    }
    for (int stage = 1; stage <= 3; ++stage)
        if (!m_document.Model(stage).CheckSome(50))
            return;
    m_checkTimer.stop();
    updateTabs();
}

// The tab text shows the stage, its questions, how many records the file holds and how many are
// needed, plus " *" when the stage is modified.
void EditorWindow::updateTabs() {
    for (int stage = 1; stage <= 3; ++stage) {
        const StageModel& model = m_document.Model(stage);
        const StageFile& file = m_document.File(stage);
        const int needed = RecordsShownByStage(stage);
        QString text = QStringLiteral("Этап %1 · %2 · в файле %3 (нужно %4)")
                           .arg(stage)
                           .arg(StageQuestions(stage))
                           .arg(model.Count())
                           .arg(needed);
        if (m_document.IsModified(stage))
            text += QStringLiteral(" *");
        m_tabs->setTabText(stage - 1, text);
        // The icons are made once and shared by every call.
        static const QIcon critical = lazyIcon(QStyle::SP_MessageBoxCritical);
        static const QIcon warning = lazyIcon(QStyle::SP_MessageBoxWarning);
        QIcon icon;
        QString tip;
        const std::optional<int> withProblems = model.RecordsWithProblems();
        // The first matching case sets the icon: unreadable, then needs conversion, then
        // read-only, then too few questions or file problems, then questions with problems. When
        // none match, the tab has no icon and no tip.
        if (file.Access == StageAccess::Unreadable) {
            icon = critical;
            tip = QStringLiteral("Файл этапа прочитан не полностью; он открыт только для чтения");
        } else if (file.Access == StageAccess::NeedsConversion) {
            icon = LockIcon();
            tip = QStringLiteral("Файл этапа не в формате игры: он открыт только для чтения, пока вы его "
                                 "не преобразуете");
        } else if (file.Access == StageAccess::ReadOnly) {
            icon = LockIcon();
            tip = QStringLiteral("Файл этапа только для чтения");
        } else if (model.Count() < needed || !model.FileProblems().empty()) {
            icon = warning;
            tip = QStringLiteral("В этапе мало вопросов");
        } else if (withProblems.value_or(0) > 0) {
            icon = warning;
            tip = QStringLiteral("Замечания есть в %1")
                      .arg(CountOf(*withProblems, QStringLiteral("вопросе"), QStringLiteral("вопросах"),
                                   QStringLiteral("вопросах")));
        }
        m_tabs->setTabIcon(stage - 1, icon);
        m_tabs->setTabToolTip(stage - 1, tip);
        // The padlock and the marks are pictures: a screen reader hears what they mean.
        m_tabs->setAccessibleTabName(stage - 1, tip.isEmpty() ? text : text + QStringLiteral(". ") + tip);
    }
}

// The convert, reread and save-copy buttons show only for the access state they serve.
void EditorWindow::updateBar() {
    // The bar above the form: why the stage is read-only, or that another spelling exists.
    const int stage = CurrentStage();
    const StageFile& file = m_document.File(stage);
    const StageModel& model = m_document.Model(stage);
    QString bar;
    // Yellow is the default, used for a file that needs conversion. The branches below change it
    // to red for read-only and unreadable files and to blue for other spellings.
    QColor colour(255, 240, 200);
    m_convert->setVisible(file.Access == StageAccess::NeedsConversion);
    m_reread->setVisible(file.Access == StageAccess::Unreadable || file.Access == StageAccess::ReadOnly);
    m_saveCopy->setVisible(file.Access == StageAccess::Unreadable && model.Count() > 0);
    if (file.Access == StageAccess::NeedsConversion) {
        bar =
            QStringLiteral("Файл «%1» не в формате игры, поэтому открыт только для чтения: %2\nКнопка справа "
                           "запишет его заново в формате игры, а прежний файл сохранит как «%1.bak».")
                .arg(FileNameOf(file), file.Faults.join(QLatin1Char(' ')));
    } else if (file.Access == StageAccess::ReadOnly) {
        colour = QColor(255, 215, 215);
        bar =
            QStringLiteral("Файл «%1» нельзя изменить: %2.\nЕго можно смотреть, искать в нём и выгружать, но "
                           "не менять. Когда запись разрешат, нажмите «Прочитать снова».")
                .arg(FileNameOf(file), file.Faults.join(QStringLiteral("; ")));
    } else if (file.Access == StageAccess::Unreadable) {
        colour = QColor(255, 215, 215);
        bar =
            QStringLiteral("Файл «%1» не удалось прочитать%2: %3\nРедактор не будет записывать поверх него.")
                .arg(FileNameOf(file),
                     model.Count() > 0 ? QStringLiteral(" до конца (показано то, что прочитано)") : QString(),
                     file.Faults.join(QLatin1Char(' ')));
    } else if (!file.Location.OtherSpellings.isEmpty()) {
        colour = QColor(220, 235, 255);
        bar = QStringLiteral(
                  "В папке есть и «%1», и %2. Игра читает «%1» — он и открыт здесь; %3 игра не читает.")
                  .arg(FileNameOf(file),
                       QStringLiteral("«%1»").arg(file.Location.OtherSpellings.join(QStringLiteral("», «"))),
                       file.Location.OtherSpellings.size() == 1 ? QStringLiteral("второй файл")
                                                                : QStringLiteral("остальные файлы"));
    }
    m_barText->setText(bar);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, colour);
    m_bar->setPalette(palette);
    // An empty text hides the bar altogether.
    m_bar->setVisible(!bar.isEmpty());
}

// With no folder open, only the welcome page and the title change.
void EditorWindow::updateState() {
    const bool open = m_document.IsOpen();
    m_pages->setCurrentIndex(open ? 1 : 0);
    if (!open) {
        setWindowTitle(kTitle);
        updateActions();
        return;
    }
    // "[*]" is where Qt shows the modified mark that setWindowModified switches on.
    setWindowTitle(QStringLiteral("%1[*] — %2").arg(QDir::toNativeSeparators(m_document.Folder()), kTitle));
    setWindowModified(m_document.IsModified());
    updateTabs();
    fitNumberColumn();

    const int stage = CurrentStage();
    const StageFile& file = m_document.File(stage);
    const StageModel& model = m_document.Model(stage);
    QStringList info;
    info << QStringLiteral("Этап %1 — %2 игры; каждый раз игра берёт из файла %3 случайно.")
                .arg(stage)
                .arg(StageQuestions(stage))
                .arg(Questions(RecordsShownByStage(stage)));
    info << QStringLiteral("Файл «%1»%2; в нём %3.")
                .arg(ShownPath(file.Location.Path),
                     file.Location.Exists || file.OnDisk ? QString() : QStringLiteral(" (ещё не создан)"),
                     Questions(model.Count()));
    // The info label is rich text, so each message is escaped before it is wrapped in bold.
    for (const Problem& problem : model.FileProblems())
        info << QStringLiteral("<b>%1</b>").arg(problem.Message.toHtmlEscaped());
    // As the checker says it; no mark on the tab, since the questions themselves are sound.
    if (const std::optional<Problem>& notes = model.NotesProblem()) {
        const QString& message = notes->Message;
        // The first letter is capitalised and a full stop is added, so the checker's message reads
        // as a sentence.
        info << (message.left(1).toUpper() + message.mid(1) + QLatin1Char('.')).toHtmlEscaped();
    }
    m_stageInfo->setText(info.join(QStringLiteral("<br>")));
    updateBar();
    updateActions();
    updateRecoveryWarning();
}

// An empty problem hides the warning in the status bar.
void EditorWindow::updateRecoveryWarning() {
    const QString problem = m_keeper.Problem();
    m_recoveryWarning->setText(problem.isEmpty() ? QString() : QStringLiteral("⚠ ") + problem);
    m_recoveryWarning->setToolTip(problem);
    m_recoveryWarning->setVisible(!problem.isEmpty());
}

// Each report gets the time and its title, and its lines are indented below. The dock is shown on
// the first report. The status text stays for 10 seconds. A warning comes last, as a modal
// message.
void EditorWindow::tell(const Outcome& outcome) {
    if (!outcome.ReportTitle.isEmpty()) {
        m_report->appendPlainText(QStringLiteral("%1  %2").arg(
            QTime::currentTime().toString(QStringLiteral("HH:mm")), outcome.ReportTitle));
        for (const QString& line : outcome.Report)
            m_report->appendPlainText(QStringLiteral("    ") + line);
        if (!m_reportDock->isVisible()) {
            // A few lines high: the form and the preview keep their room.
            m_reportDock->show();
            resizeDocks({m_reportDock}, {m_report->fontMetrics().lineSpacing() * 7}, Qt::Vertical);
        }
    }
    if (!outcome.Status.isEmpty())
        statusBar()->showMessage(outcome.Status, 10000);
    if (!outcome.Warning.isEmpty())
        Warn(this, outcome.WarningTitle, outcome.Warning);
}

// ---- folders -----------------------------------------------------------------------------------

bool EditorWindow::maybeSave() {
    // True with nothing to save, so callers go on at once.
    if (!m_document.IsOpen() || !m_document.IsModified())
        return true;
    QStringList stages;
    for (int stage = 1; stage <= 3; ++stage)
        if (m_document.IsModified(stage))
            stages << QString::number(stage);
    enum class Unsaved { Save, Discard, Cancel };
    // Enter saves. Escape and the close box cancel, which keeps the folder open.
    const Unsaved answer =
        Ask<Unsaved>(this, QMessageBox::Warning, QStringLiteral("Несохранённые изменения"),
                     QStringLiteral("В папке «%1» есть несохранённые изменения (%2 %3). Сохранить их?")
                         .arg(QDir::toNativeSeparators(m_document.Folder()),
                              stages.size() == 1 ? QStringLiteral("этап") : QStringLiteral("этапы"),
                              stages.join(QStringLiteral(", "))),
                     {{QStringLiteral("Сохранить"), Unsaved::Save},
                      {QStringLiteral("Не сохранять"), Unsaved::Discard},
                      {QStringLiteral("Отмена"), Unsaved::Cancel}},
                     Unsaved::Save, Unsaved::Cancel);
    // Saving that fails returns false, so the caller stops as it would on cancel.
    if (answer == Unsaved::Save)
        return Save();
    // Throws away the recovery copies of the changes now being dropped.
    if (answer == Unsaved::Discard) {
        m_keeper.Discard();
        return true;
    }
    return false;
}

// Gives up when the folder does not exist or the teacher cancels saving the current one. Only then
// do the keeper and watcher leave the old folder, before the document opens the new one.
bool EditorWindow::OpenFolder(const QString& folder, int stage) {
    const QFileInfo info(folder);
    if (!info.isDir()) {
        Warn(this, QStringLiteral("Папка не открыта"),
             QStringLiteral("Папки «%1» нет.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    if (!maybeSave())
        return false;
    m_keeper.End();
    m_disk.Stop();
    m_document.Open(info.absoluteFilePath());
    // Begin returns whether the folder is already open in another editor window.
    const bool elsewhere = m_keeper.Begin();
    // The view is detached, so stageChanged sees a different model and connects the new one.
    QItemSelectionModel* old = m_list->selectionModel();
    m_list->setModel(nullptr);
    delete old;
    // The stage is clamped to 1..3. When the tab is already at that index, setCurrentIndex would
    // not emit currentChanged, so stageChanged is called directly.
    const int index = std::clamp(stage, 1, 3) - 1;
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
    else
        stageChanged(index);
    m_disk.Watch();
    m_recoveryTimer.start();
    addRecent(m_document.Folder());
    if (elsewhere)
        Warn(this, QStringLiteral("Папка уже открыта"),
             QStringLiteral(
                 "Эта папка уже открыта в другом окне редактора. Правки каждого окна копируются отдельно и "
                 "не пропадут. Если одно окно сохранит файл, другое возьмёт чужие правки к себе и спросит "
                 "только о вопросах, которые изменили оба."));
    tell(m_keeper.OfferLeft());
    return true;
}

// Opens a folder at once. A stage file opens its folder on that stage. Anything else only warns.
bool EditorWindow::OpenPath(const QString& path) {
    const QFileInfo given(path);
    if (given.isDir())
        return OpenFolder(given.absoluteFilePath());
    if (!given.exists()) {
        Warn(this, QStringLiteral("Папка не открыта"),
             QStringLiteral("Нет ни папки, ни файла «%1».").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // A stage file stands for its folder, opened on that stage.
    if (const int stage = StageOfFileName(given.fileName()); stage > 0 && given.isFile())
        return OpenFolder(given.absolutePath(), stage);
    Warn(this, QStringLiteral("Это не файл вопросов"),
         QStringLiteral(
             "«%1» — не папка с вопросами и не файл этапа. Редактор открывает папку, в которой лежат "
             "«Вопросы1.txt»–«Вопросы3.txt», или один из этих файлов.")
             .arg(QDir::toNativeSeparators(given.absoluteFilePath())));
    return false;
}

// Tries, in order: a folder with work left over, then the most recent folder, then labFolder. When
// a recent folder exists but is gone, nothing else is tried.
void EditorWindow::OpenAtStart(const QString& labFolder) {
    const QString left = m_keeper.FolderWithLeftWork();
    if (!left.isEmpty()) {
        OpenFolder(left);
        return;
    }
    const QStringList recent = Settings().value(QStringLiteral("recentFolders")).toStringList();
    if (!recent.isEmpty()) {
        if (QFileInfo(recent.front()).isDir())
            OpenFolder(recent.front());
        return;
    }
    if (!labFolder.isEmpty() && QFileInfo(labFolder).isDir())
        OpenFolder(labFolder);
}

// The grade name is trimmed and must name a folder. A failure to create it is shown to the teacher
// and nothing is opened.
void EditorWindow::NewGradeFolder() {
    const QString base = EditorAsks().ChooseFolder(
        this, QStringLiteral("Где создать папку «%1» с папкой класса?").arg(GradesFolderName()),
        QDir::homePath());
    if (base.isEmpty())
        return;
    const QString grade = EditorAsks().ChooseItem(this, QStringLiteral("Новая папка класса"),
                                                  QStringLiteral("Класс (как в списке классов игры):"),
                                                  GradeFolderNames(), true);
    if (grade.trimmed().isEmpty())
        return;
    if (!NamesGradeFolder(grade.trimmed())) {
        Warn(this, QStringLiteral("Папка не создана"),
             QStringLiteral("Имя класса не может содержать «/» или «\\» и не может быть «.» или «..»."));
        return;
    }
    try {
        OpenFolder(MakeGradeFolder(base, grade.trimmed()));
    } catch (const Exception& error) {
        Warn(this, QStringLiteral("Папка не создана"), error.Message);
    }
}

// Moves the folder to the front without duplicates and trims the list to kRecentFolders.
void EditorWindow::addRecent(const QString& folder) {
    QSettings settings = Settings();
    QStringList recent = settings.value(QStringLiteral("recentFolders")).toStringList();
    recent.removeAll(folder);
    recent.prepend(folder);
    while (recent.size() > kRecentFolders)
        recent.removeLast();
    settings.setValue(QStringLiteral("recentFolders"), recent);
}

// The menu and the welcome page are both rebuilt from the stored list each time.
void EditorWindow::fillRecentMenu() {
    const QStringList recent = Settings().value(QStringLiteral("recentFolders")).toStringList();
    m_recentMenu->clear();
    for (const QString& folder : recent)
        m_recentMenu->addAction(QDir::toNativeSeparators(folder), this,
                                [this, folder] { OpenFolder(folder); });
    m_recentMenu->setEnabled(!recent.isEmpty());

    // The same list on the welcome page.
    QLayout* layout = m_welcomeRecent->layout();
    // takeAt hands over each layout item; the widget it holds is deleted with it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!recent.isEmpty())
        layout->addWidget(new QLabel(QStringLiteral("Недавние папки:"), m_welcomeRecent));
    for (const QString& folder : recent) {
        auto* button = new QPushButton(QDir::toNativeSeparators(folder), m_welcomeRecent);
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, [this, folder] { OpenFolder(folder); });
        layout->addWidget(button);
    }
}

// ---- saving, the disk, and the other use cases -------------------------------------------------

bool EditorWindow::Save() {
    // False when no folder is open.
    if (!m_document.IsOpen())
        return false;
    // Changes made elsewhere are brought in first, so saving does not write over them.
    CheckDisk();
    // Asked once, before anything is written, when a stand-in would change a number.
    if (const QStringList changes = m_document.NumberChanges(); !changes.isEmpty()) {
        // At most 10 changes are listed. There is no default button, so Enter saves nothing;
        // Escape chooses not to save.
        const bool saveAnyway = Ask<bool>(
            this, QMessageBox::Warning, QStringLiteral("Изменятся числа"),
            QStringLiteral(
                "В Windows-1251 нет некоторых знаков, и замена сольётся с соседними цифрами:\n\n%1\n\n"
                "Сохранить так? Лучше исправить эти места (отмечены оранжевым).")
                .arg(changes.mid(0, 10).join(QLatin1Char('\n'))),
            {{QStringLiteral("Сохранить так"), true}, {QStringLiteral("Не сохранять"), false}}, std::nullopt,
            false);
        if (!saveAnyway)
            return false;
    }
    const SaveReport result = m_document.Save();
    // Saving renews the files, so the watcher is set up again.
    m_disk.Watch();
    if (!result.Changes.isEmpty())
        tell(
            {{}, QStringLiteral("При сохранении тексты приведены к формату файла:"), result.Changes, {}, {}});
    // On failure the keeper is not told of a save, so its recovery copies stay.
    if (!result.Ok()) {
        QString text;
        if (!result.Saved.isEmpty())
            text += QStringLiteral("Сохранено: %1.\n").arg(result.Saved.join(QStringLiteral(", ")));
        text += QStringLiteral("Не сохранено (изменения остаются в редакторе): %1.\n\n")
                    .arg(result.NotSaved.join(QStringLiteral(", ")));
        tell({{}, QStringLiteral("Не сохранено:"), result.Errors, {}, {}});
        Warn(this, QStringLiteral("Не всё сохранено"), text + result.Errors.join(QLatin1Char('\n')));
        return false;
    }
    m_keeper.Saved();
    statusBar()->showMessage(
        result.Saved.isEmpty() ? QStringLiteral("Сохранять нечего.")
                               : QStringLiteral("Сохранено: %1").arg(result.Saved.join(QStringLiteral(", "))),
        8000);
    return true;
}

void EditorWindow::ConvertStage() {
    const int stage = CurrentStage();
    // The watcher is reset after conversion because the stage file was written anew. A failed
    // write still leaves the stage open for editing, as the warning says.
    const SaveReport result = m_document.Convert(stage);
    m_disk.Watch();
    if (!result.Changes.isEmpty())
        tell({{},
              QStringLiteral("При преобразовании тексты приведены к формату файла:"),
              result.Changes,
              {},
              {}});
    if (!result.Ok()) {
        Warn(this, QStringLiteral("Файл не записан"),
             QStringLiteral(
                 "Файл открыт для правки, но пока не записан: %1\n\nИсправьте отмеченные знаки и сохраните "
                 "(Ctrl+S).")
                 .arg(result.Errors.join(QLatin1Char('\n'))));
        return;
    }
    statusBar()->showMessage(QStringLiteral("Файл записан в формате игры; прежний сохранён как «%1.bak».")
                                 .arg(FileNameOf(m_document.File(stage))),
                             10000);
}

// Whatever the check brought in is reported through tell().
void EditorWindow::CheckDisk() {
    tell(m_disk.Check());
}

void EditorWindow::AdoptPicture(RecordField field, const QString& path) {
    // Adopts the picture for the current stage and row.
    tell(PictureAdoption(m_document, this).Adopt(CurrentStage(), CurrentRow(), field, path));
}

void EditorWindow::shrinkPicture() {
    tell(PictureAdoption(m_document, this).Shrink(CurrentStage(), CurrentRow()));
}

void EditorWindow::shrinkAllPictures() {
    tell(PictureAdoption(m_document, this).ShrinkAll());
}

void EditorWindow::ImportFiles(const QStringList& paths) {
    tell(ImportIntoStage(m_document, CurrentStage(), paths, AskSourceFormat(this)));
}

void EditorWindow::ExportStage(const QString& path) {
    tell(editor::ExportStage(m_document, CurrentStage(), path));
}

// An empty search text, or no open folder, only opens the find bar.
void EditorWindow::Find(int direction) {
    const QString text = m_findText->text();
    if (!m_document.IsOpen() || text.isEmpty()) {
        showFind();
        return;
    }
    // Where the teacher is now: the selection in a field, else the record's start.
    TextPlace here{CurrentStage(), std::max(CurrentRow(), 0), -1, 0};
    if (auto* field = qobject_cast<TextField*>(QApplication::focusWidget());
        field && m_form->isAncestorOf(field)) {
        here.Field = int(field->Field());
        here.Position = field->textCursor().selectionStart();
    }
    const std::optional<Found> found = FindText(m_document, text, here, direction);
    if (!found) {
        m_findStatus->setText(QStringLiteral("не найдено"));
        return;
    }
    // A match focuses its record, selects the found text in its field, and shows "n из m".
    focusRecord(found->Place.Stage, found->Place.Row);
    showCurrent();
    TextField* field = m_form->Field(RecordField(found->Place.Field));
    field->setFocus();
    field->SelectRange(found->Place.Position, int(text.size()));
    m_findStatus->setText(QStringLiteral("%1 из %2").arg(found->Number).arg(found->Total));
}

// ---- window events -----------------------------------------------------------------------------

void EditorWindow::closeEvent(QCloseEvent* event) {
    // A cancelled save keeps the window open. The timers, watcher and keeper are stopped only once
    // closing is certain.
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    m_recoveryTimer.stop();
    m_checkTimer.stop();
    m_disk.Stop();
    m_keeper.End();
    event->accept();
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QFileInfo dropped(DroppedFile(event->mimeData()));
    // Folders and ".txt" files, in any case, are accepted. Any other drop is refused, so no drop
    // is offered for it.
    if (dropped.isDir() ||
        (dropped.isFile() && dropped.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0))
        event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event) {
    const QString dropped = DroppedFile(event->mimeData());
    event->acceptProposedAction();
    // OpenPath warns about anything that is neither a folder nor a stage file.
    OpenPath(dropped);
}

void EditorWindow::changeEvent(QEvent* event) {
    // Back from another program: it may have changed the files.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(300, this, &EditorWindow::CheckDisk);
    QMainWindow::changeEvent(event);
}

} // namespace bravikon::editor
