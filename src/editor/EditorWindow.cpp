#include "editor/EditorWindow.h"

#include "editor/EditorDialogs.h"
#include "editor/HelpWindow.h"
#include "editor/PreviewPane.h"
#include "editor/QuestionForm.h"
#include "editor/TextField.h"
#include "system/Problem.h"
#include "interchange/Export.h"
#include "system/FileAccess.h"
#include "questions/FileText.h"
#include "interchange/Import.h"
#include "questions/Location.h"
#include "system/Plural.h"
#include "questions/QuestionFile.h"
#include "toolkit/Toolkit.h"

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
#include <QListWidget>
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
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace bravikon::editor {

namespace {

const QString kTitle = QStringLiteral("Бравикон: редактор вопросов");
constexpr int kRecoveryInterval = 30 * 1000;
constexpr int kRecentFolders = 8;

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

QString Questions(int n) {
    return CountOf(n, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов"));
}

QString FileNameOf(const StageFile& file) {
    return QFileInfo(file.Location.Path).fileName();
}

QSettings Settings() {
    return QSettings(QStringLiteral("Bravikon"), QStringLiteral("bravikon-editor"));
}

// A name for a picture copied into the question folder that Windows-1251 can hold.
QString CopyName(const QString& fileName) {
    QString name = ToFileText(fileName).Text.trimmed();
    for (QChar& c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('*') ||
            c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char('|'))
            c = QLatin1Char('_');
    const QFileInfo info(name);
    if (info.completeBaseName().isEmpty())
        name = QStringLiteral("рисунок.") + QFileInfo(fileName).suffix().toLower();
    return name;
}

} // namespace

EditorWindow::EditorWindow(std::unique_ptr<RecoveryStore> recovery, QWidget* parent)
    : QMainWindow(parent), m_recovery(recovery ? std::move(recovery) : std::make_unique<RecoveryStore>()) {
    setObjectName(QStringLiteral("EditorWindow"));
    setWindowTitle(kTitle);
    setAcceptDrops(true);
    // Room for the list, the form and the game-sized preview, within the screen.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1480, 900);
    resize(std::min(1480, screen.width() * 9 / 10), std::min(900, screen.height() * 9 / 10));

    buildActions();
    buildMenus();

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
    m_reportDock->hide();

    connect(&m_document, &FolderDocument::stateChanged, this, [this] {
        updateState();
        showCurrent();
    });
    connect(&m_document, &FolderDocument::focusRecord, this, &EditorWindow::focusRecord);
    connect(&m_document, &FolderDocument::focusRecords, this, &EditorWindow::focusRecords);
    for (int stage = 1; stage <= 3; ++stage)
        connect(&m_document.Model(stage), &StageModel::changed, this, [this] { ++m_generation; });
    connect(&m_document.Undo(), &QUndoStack::indexChanged, this, &EditorWindow::updateActions);

    m_diskTimer.setSingleShot(true);
    m_diskTimer.setInterval(300);
    connect(&m_diskTimer, &QTimer::timeout, this, &EditorWindow::CheckDisk);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_diskTimer.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A picture may have come or gone.
        for (int stage = 1; stage <= 3; ++stage)
            m_document.Model(stage).Recheck();
        m_diskTimer.start();
    });

    m_recoveryTimer.setInterval(kRecoveryInterval);
    connect(&m_recoveryTimer, &QTimer::timeout, this, &EditorWindow::WriteRecoveryCopy);
    m_recoveryTimer.start();

    updateState();
}

EditorWindow::~EditorWindow() {
    // The document goes before the widgets: nothing it says may reach them any more.
    m_recoveryTimer.stop();
    m_diskTimer.stop();
    QItemSelectionModel* old = m_list->selectionModel();
    m_list->setModel(nullptr);
    delete old;
    disconnect(&m_document, nullptr, this, nullptr);
    disconnect(&m_document.Undo(), nullptr, this, nullptr);
    for (int stage = 1; stage <= 3; ++stage)
        disconnect(&m_document.Model(stage), nullptr, this, nullptr);
}

// ---- building ----------------------------------------------------------------------------------

void EditorWindow::buildActions() {
    auto add = [this](const QString& name, const QString& text, const QList<QKeySequence>& keys,
                      QStyle::StandardPixmap icon, auto&& slot) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        if (icon != QStyle::SP_CustomBase)
            action->setIcon(style()->standardIcon(icon));
        connect(action, &QAction::triggered, this, slot);
        m_actions[name] = action;
        return action;
    };
    constexpr auto none = QStyle::SP_CustomBase;
    add("open", QStringLiteral("&Открыть папку…"), {QKeySequence::Open}, QStyle::SP_DirOpenIcon, [this] {
        const QString folder = Dialogs().ChooseFolder(this, QStringLiteral("Папка с файлами вопросов"),
                                                      m_document.IsOpen() ? m_document.Folder() : QDir::homePath());
        if (!folder.isEmpty())
            OpenFolder(folder);
    });
    add("newGrade", QStringLiteral("&Новая папка класса…"), {}, QStyle::SP_FileDialogNewFolder,
        [this] { NewGradeFolder(); });
    add("save", QStringLiteral("&Сохранить"), {QKeySequence::Save}, QStyle::SP_DialogSaveButton, [this] { Save(); });
    add("import", QStringLiteral("&Импорт в этап…"), {QKeySequence(Qt::CTRL | Qt::Key_I)}, QStyle::SP_ArrowDown, [this] {
        const QStringList files = Dialogs().ChooseFiles(
            this, QStringLiteral("Импорт вопросов в этап %1").arg(CurrentStage()), m_document.Folder(),
            QStringLiteral("Вопросы (*.gift *.txt *.csv *.tsv *.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;"
                           "Таблица CSV (*.csv *.tsv *.txt);;Moodle XML (*.xml);;Все файлы (*)"));
        if (!files.isEmpty())
            ImportFiles(files);
    });
    add("export", QStringLiteral("&Экспорт этапа…"), {QKeySequence(Qt::CTRL | Qt::Key_E)}, QStyle::SP_ArrowUp, [this] {
        const QString start = QDir(m_document.Folder())
                                  .filePath(QFileInfo(m_document.File(CurrentStage()).Location.Path).completeBaseName() +
                                            QStringLiteral(".gift"));
        const QString path = Dialogs().ChooseSaveFile(this, QStringLiteral("Экспорт этапа %1").arg(CurrentStage()), start,
                                                      QStringLiteral("GIFT (*.gift);;Moodle XML (*.xml)"));
        if (!path.isEmpty())
            ExportStage(path);
    });
    add("quit", QStringLiteral("В&ыход"), {QKeySequence::Quit}, none, [this] { close(); });

    QAction* undo = add("undo", QStringLiteral("&Отменить"), {QKeySequence::Undo}, QStyle::SP_ArrowBack,
                        [this] { m_document.Undo().undo(); });
    undo->setShortcuts({QKeySequence::Undo});
    add("redo", QStringLiteral("&Повторить"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, QStyle::SP_ArrowForward,
        [this] { m_document.Undo().redo(); });
    add("addQuestion", QStringLiteral("&Новый вопрос"), {QKeySequence::New}, QStyle::SP_FileIcon, [this] {
        const int row = CurrentRow() < 0 ? m_document.Model(CurrentStage()).Count() : CurrentRow() + 1;
        m_document.InsertRecords(CurrentStage(), row, {QuestionRecord{}}, QStringLiteral("новый вопрос"));
        m_form->Field(RecordField::Question)->setFocus();
    });
    add("duplicate", QStringLiteral("&Копия вопроса"), {QKeySequence(Qt::CTRL | Qt::Key_D)}, none, [this] {
        const QList<int> rows = SelectedRows();
        if (rows.isEmpty())
            return;
        QuestionRecords copies;
        for (int row : rows)
            copies.push_back(m_document.Model(CurrentStage()).Record(row));
        m_document.InsertRecords(CurrentStage(), rows.back() + 1, copies, QStringLiteral("копия вопроса"));
    });
    QAction* remove = add("delete", QStringLiteral("&Удалить вопрос"), {QKeySequence::Delete}, QStyle::SP_TrashIcon,
                          [this] { m_document.RemoveRecords(CurrentStage(), SelectedRows()); });
    // Delete in a text field deletes a character: the command's key works in the list only.
    remove->setShortcutContext(Qt::WidgetShortcut);
    add("moveUp", QStringLiteral("В&ыше"), {QKeySequence(Qt::CTRL | Qt::Key_Up)}, QStyle::SP_ArrowUp,
        [this] { m_document.MoveRecords(CurrentStage(), SelectedRows(), -1); });
    add("moveDown", QStringLiteral("Н&иже"), {QKeySequence(Qt::CTRL | Qt::Key_Down)}, QStyle::SP_ArrowDown,
        [this] { m_document.MoveRecords(CurrentStage(), SelectedRows(), +1); });
    for (int stage = 1; stage <= 3; ++stage)
        add(QStringLiteral("toStage%1").arg(stage), QStringLiteral("Перенести в этап &%1").arg(stage), {}, none,
            [this, stage] {
                const int moved = int(SelectedRows().size());
                m_document.MoveToStage(CurrentStage(), SelectedRows(), stage);
                statusBar()->showMessage(QStringLiteral("Перенесено в этап %1: %2").arg(stage).arg(Questions(moved)), 5000);
            });
    add("find", QStringLiteral("&Найти…"), {QKeySequence::Find}, QStyle::SP_FileDialogContentsView, [this] {
        m_findBar->show();
        m_findText->setFocus();
        m_findText->selectAll();
    });
    add("findNext", QStringLiteral("Найти &далее"), {QKeySequence::FindNext}, none, [this] { Find(+1); });
    add("findPrevious", QStringLiteral("Найти &ранее"), {QKeySequence::FindPrevious}, none, [this] { Find(-1); });
    add("help", QStringLiteral("&Как готовить вопросы"), {QKeySequence::HelpContents}, QStyle::SP_DialogHelpButton, [this] {
        if (!m_help)
            m_help = new HelpWindow(this);
        m_help->show();
        m_help->raise();
        m_help->activateWindow();
    });
    add("about", QStringLiteral("&О редакторе"), {}, none, [this] {
        Inform(this, QStringLiteral("О редакторе"),
               QStringLiteral("Бравикон: редактор вопросов, версия %1.\n\nГотовит файлы вопросов игры «Бравикон»: "
                              "три этапа класса, картинки к ним, импорт из Moodle, Aiken и таблиц, экспорт в Moodle.")
                   .arg(QApplication::applicationVersion()));
    });
}

void EditorWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(Action("open"));
    m_recentMenu = file->addMenu(QStringLiteral("&Недавние папки"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &EditorWindow::fillRecentMenu);
    file->addAction(Action("newGrade"));
    file->addSeparator();
    file->addAction(Action("save"));
    file->addSeparator();
    file->addAction(Action("import"));
    file->addAction(Action("export"));
    file->addSeparator();
    file->addAction(Action("quit"));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Правка"));
    edit->addAction(Action("undo"));
    edit->addAction(Action("redo"));
    edit->addSeparator();
    edit->addAction(Action("addQuestion"));
    edit->addAction(Action("duplicate"));
    edit->addAction(Action("delete"));
    edit->addSeparator();
    edit->addAction(Action("moveUp"));
    edit->addAction(Action("moveDown"));
    for (int stage = 1; stage <= 3; ++stage)
        edit->addAction(Action(QStringLiteral("toStage%1").arg(stage)));
    edit->addSeparator();
    edit->addAction(Action("find"));
    edit->addAction(Action("findNext"));
    edit->addAction(Action("findPrevious"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->addAction(Action("help"));
    help->addAction(Action("about"));

    QToolBar* tools = addToolBar(QStringLiteral("Основные действия"));
    tools->setObjectName(QStringLiteral("mainToolBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* name : {"open", "save", "undo", "redo", "addQuestion", "delete", "moveUp", "moveDown", "import", "find"})
        tools->addAction(Action(QString::fromLatin1(name)));
    // Window-wide actions must live on the window for their keys to work without the menu.
    for (const auto& [name, action] : m_actions)
        if (action->shortcutContext() != Qt::WidgetShortcut)
            addAction(action);
}

QWidget* EditorWindow::buildWelcome() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* text = new QLabel(
        QStringLiteral("<h2>Редактор вопросов «Бравикона»</h2>"
                       "<p>Откройте папку с файлами вопросов или создайте папку нового класса.<br>"
                       "Папку можно и перетащить в это окно.</p>"),
        page);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const char* name : {"open", "newGrade"}) {
        auto* button = new QToolButton(page);
        button->setDefaultAction(Action(QString::fromLatin1(name)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_welcomeRecent = new QWidget(page);
    new QVBoxLayout(m_welcomeRecent);
    layout->addWidget(m_welcomeRecent, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    fillRecentMenu();
    return page;
}

QWidget* EditorWindow::buildEditor() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);

    m_tabs = new QTabBar(page);
    m_tabs->setObjectName(QStringLiteral("stages"));
    m_tabs->setExpanding(false);
    for (int stage = 1; stage <= 3; ++stage)
        m_tabs->addTab(QStringLiteral("Этап %1").arg(stage));
    connect(m_tabs, &QTabBar::currentChanged, this, &EditorWindow::stageChanged);
    layout->addWidget(m_tabs);

    m_stageInfo = new QLabel(page);
    m_stageInfo->setObjectName(QStringLiteral("stageInfo"));
    m_stageInfo->setWordWrap(true);
    m_stageInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_stageInfo);

    m_bar = new QFrame(page);
    m_bar->setObjectName(QStringLiteral("stageBar"));
    m_bar->setFrameShape(QFrame::StyledPanel);
    m_bar->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(m_bar);
    m_barText = new QLabel(m_bar);
    m_barText->setWordWrap(true);
    m_barText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(m_barText, 1);
    m_convert = new QPushButton(QStringLiteral("Преобразовать в формат игры"), m_bar);
    m_convert->setObjectName(QStringLiteral("convert"));
    connect(m_convert, &QPushButton::clicked, this, &EditorWindow::ConvertStage);
    m_reread = new QPushButton(QStringLiteral("Прочитать снова"), m_bar);
    connect(m_reread, &QPushButton::clicked, this, [this] { m_document.Reread(CurrentStage()); });
    m_saveCopy = new QPushButton(QStringLiteral("Сохранить прочитанное в новый файл…"), m_bar);
    connect(m_saveCopy, &QPushButton::clicked, this, [this] {
        const QString path = Dialogs().ChooseSaveFile(this, QStringLiteral("Новый файл для прочитанных вопросов"),
                                                      m_document.Folder(), QStringLiteral("Файлы вопросов (*.txt)"));
        if (path.isEmpty())
            return;
        const SaveReport result = m_document.SaveCopy(CurrentStage(), path);
        if (!result.Ok())
            Warn(this, QStringLiteral("Не сохранено"), result.Errors.join(QLatin1Char('\n')));
        else
            statusBar()->showMessage(QStringLiteral("Записано: %1").arg(result.Saved.join(QStringLiteral(", "))), 8000);
    });
    for (QPushButton* button : {m_convert, m_reread, m_saveCopy})
        bar->addWidget(button);
    layout->addWidget(m_bar);
    m_bar->hide();

    auto* splitter = new QSplitter(Qt::Horizontal, page);
    m_list = new QTreeView(splitter);
    m_list->setObjectName(QStringLiteral("questions"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->addAction(Action("delete"));
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char* name : {"addQuestion", "duplicate", "moveUp", "moveDown", "toStage1", "toStage2", "toStage3"})
        m_list->addAction(Action(QString::fromLatin1(name)));

    auto* formScroll = new QScrollArea(splitter);
    formScroll->setWidgetResizable(true);
    formScroll->setFrameShape(QFrame::NoFrame);
    m_form = new QuestionForm(formScroll);
    formScroll->setWidget(m_form);
    connect(m_form, &QuestionForm::edited, this, [this](RecordField field, const QString& text) {
        m_document.EditField(CurrentStage(), CurrentRow(), field, text);
    });
    connect(m_form, &QuestionForm::choosePicture, this, [this](RecordField field) {
        const QStringList files = Dialogs().ChooseFiles(
            this, field == RecordField::Picture ? QStringLiteral("Картинка к вопросу") : QStringLiteral("Картинка конспекта"),
            m_document.Folder(), QStringLiteral("Рисунки (*.bmp *.ico *.png *.jpg *.jpeg *.gif *.wmf *.emf)"));
        if (!files.isEmpty())
            AdoptPicture(field, files.front());
    });
    connect(m_form, &QuestionForm::pictureDropped, this, &EditorWindow::AdoptPicture);

    m_preview = new PreviewPane(m_document.Checker().Screen(), splitter);
    splitter->addWidget(m_list);
    splitter->addWidget(formScroll);
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 4);
    splitter->setSizes({300, 420, 760});
    layout->addWidget(splitter, 1);

    layout->addWidget(buildFindBar());
    return page;
}

QWidget* EditorWindow::buildFindBar() {
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(m_findBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Найти во всех этапах:"), m_findBar));
    m_findText = new QLineEdit(m_findBar);
    m_findText->setObjectName(QStringLiteral("findText"));
    m_findText->setClearButtonEnabled(true);
    layout->addWidget(m_findText, 1);
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { Find(+1); });
    auto* previous = new QPushButton(QStringLiteral("Назад"), m_findBar);
    connect(previous, &QPushButton::clicked, this, [this] { Find(-1); });
    auto* next = new QPushButton(QStringLiteral("Далее"), m_findBar);
    connect(next, &QPushButton::clicked, this, [this] { Find(+1); });
    layout->addWidget(previous);
    layout->addWidget(next);
    m_findStatus = new QLabel(m_findBar);
    layout->addWidget(m_findStatus);
    auto* close = new QToolButton(m_findBar);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setToolTip(QStringLiteral("Закрыть поиск (Esc)"));
    connect(close, &QToolButton::clicked, m_findBar, &QWidget::hide);
    layout->addWidget(close);
    auto* escape = new QAction(m_findBar);
    escape->setShortcut(Qt::Key_Escape);
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, m_findBar, &QWidget::hide);
    m_findBar->addAction(escape);
    m_findBar->hide();
    return m_findBar;
}

// ---- state -------------------------------------------------------------------------------------

QAction* EditorWindow::Action(const QString& name) const {
    auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

QWidget* EditorWindow::StageBar() const {
    return m_bar;
}

int EditorWindow::CurrentStage() const {
    return m_tabs->currentIndex() + 1;
}

void EditorWindow::SetCurrentStage(int stage) {
    m_tabs->setCurrentIndex(stage - 1);
}

int EditorWindow::CurrentRow() const {
    const QModelIndex index = m_list->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void EditorWindow::SelectRow(int row) {
    StageModel& model = m_document.Model(CurrentStage());
    if (row < 0 || row >= model.Count()) {
        m_list->selectionModel()->clear();
        m_list->setCurrentIndex({});
        showCurrent();
        return;
    }
    const QModelIndex index = model.index(row, 0);
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

QList<int> EditorWindow::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && CurrentRow() >= 0)
        rows << CurrentRow();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void EditorWindow::stageChanged(int index) {
    if (index < 0)
        return;
    StageModel& model = m_document.Model(index + 1);
    if (m_list->model() != &model) {
        // The view makes a selection model per model and leaves the old one to us.
        QItemSelectionModel* old = m_list->selectionModel();
        m_list->setModel(&model);
        delete old;
        m_list->header()->setSectionResizeMode(StageModel::NumberColumn, QHeaderView::ResizeToContents);
        m_list->header()->setSectionResizeMode(StageModel::QuestionColumn, QHeaderView::Stretch);
        m_list->header()->setStretchLastSection(false);
        m_list->header()->setSectionResizeMode(StageModel::RightAnswerColumn, QHeaderView::Interactive);
        m_list->setColumnWidth(StageModel::RightAnswerColumn, 110);
        connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &EditorWindow::showCurrent);
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &EditorWindow::updateActions);
    }
    if (!m_list->currentIndex().isValid() && model.Count() > 0)
        SelectRow(0);
    updateState();
    showCurrent();
}

void EditorWindow::focusRecord(int stage, int row) {
    if (stage != CurrentStage())
        SetCurrentStage(stage);
    if (row != CurrentRow() || !m_list->selectionModel()->isRowSelected(row, {}))
        SelectRow(row);
}

void EditorWindow::focusRecords(int stage, const QList<int>& rows) {
    if (rows.isEmpty())
        return;
    if (stage != CurrentStage())
        SetCurrentStage(stage);
    SelectRow(rows.front());
    StageModel& model = m_document.Model(stage);
    for (int row : rows) {
        if (row >= 0 && row < model.Count())
            m_list->selectionModel()->select(model.index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void EditorWindow::showCurrent() {
    if (!m_document.IsOpen())
        return;
    const int stage = CurrentStage();
    const int row = CurrentRow();
    StageModel& model = m_document.Model(stage);
    const bool has = row >= 0 && row < model.Count();
    static const std::vector<Problem> none;
    m_form->Show(has ? &model.Record(row) : nullptr, has ? model.Problems(row) : none, m_document.Folder(),
                 m_document.IsEditable(stage));
    m_preview->Show(has ? &model.Record(row) : nullptr, m_document.Folder());
    updateActions();
}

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
    Action("undo")->setEnabled(m_document.Undo().canUndo());
    Action("redo")->setEnabled(m_document.Undo().canRedo());
    Action("undo")->setText(m_document.Undo().canUndo()
                                ? QStringLiteral("&Отменить: %1").arg(m_document.Undo().undoText())
                                : QStringLiteral("&Отменить"));
    Action("redo")->setText(m_document.Undo().canRedo()
                                ? QStringLiteral("&Повторить: %1").arg(m_document.Undo().redoText())
                                : QStringLiteral("&Повторить"));
    Action("addQuestion")->setEnabled(editable);
    Action("duplicate")->setEnabled(editable && selected);
    Action("delete")->setEnabled(editable && selected);
    Action("moveUp")->setEnabled(editable && selected && rows.front() > 0);
    Action("moveDown")->setEnabled(editable && selected && rows.back() < count - 1);
    for (int to = 1; to <= 3; ++to)
        Action(QStringLiteral("toStage%1").arg(to))
            ->setEnabled(editable && selected && to != stage && m_document.IsEditable(to));
    for (const char* name : {"find", "findNext", "findPrevious"})
        Action(QString::fromLatin1(name))->setEnabled(open);
}

void EditorWindow::updateState() {
    const bool open = m_document.IsOpen();
    m_pages->setCurrentIndex(open ? 1 : 0);
    if (!open) {
        setWindowTitle(kTitle);
        updateActions();
        return;
    }
    setWindowTitle(QStringLiteral("%1[*] — %2").arg(QDir::toNativeSeparators(m_document.Folder()), kTitle));
    setWindowModified(m_document.IsModified());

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
        QIcon icon;
        if (file.Access != StageAccess::Editable)
            icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
        else if (model.Count() < needed || !model.FileProblems().empty())
            icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        m_tabs->setTabIcon(stage - 1, icon);
    }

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
    for (const Problem& problem : model.FileProblems())
        info << QStringLiteral("<b>%1</b>").arg(problem.Message.toHtmlEscaped());
    m_stageInfo->setText(info.join(QStringLiteral("<br>")));

    // The bar above the form: why the stage is read-only, or that another spelling exists.
    QString bar;
    QColor colour(255, 240, 200);
    m_convert->setVisible(file.Access == StageAccess::NeedsConversion);
    m_reread->setVisible(file.Access == StageAccess::Unreadable);
    m_saveCopy->setVisible(file.Access == StageAccess::Unreadable && model.Count() > 0);
    if (file.Access == StageAccess::NeedsConversion) {
        bar = QStringLiteral("Файл «%1» не в формате игры, поэтому открыт только для чтения: %2\nКнопка справа "
                             "запишет его заново в формате игры, а прежний файл сохранит как «%1.bak».")
                  .arg(FileNameOf(file), file.Faults.join(QLatin1Char(' ')));
    } else if (file.Access == StageAccess::Unreadable) {
        colour = QColor(255, 215, 215);
        bar = QStringLiteral("Файл «%1» не удалось прочитать%2: %3\nРедактор не будет записывать поверх него.")
                  .arg(FileNameOf(file),
                       model.Count() > 0 ? QStringLiteral(" до конца (показано то, что прочитано)") : QString(),
                       file.Faults.join(QLatin1Char(' ')));
    } else if (!file.Location.OtherSpellings.isEmpty()) {
        colour = QColor(220, 235, 255);
        bar = QStringLiteral("В папке есть и «%1», и %2. Игра читает «%1» — он и открыт здесь; %3 игра не читает.")
                  .arg(FileNameOf(file),
                       QStringLiteral("«%1»").arg(file.Location.OtherSpellings.join(QStringLiteral("», «"))),
                       file.Location.OtherSpellings.size() == 1 ? QStringLiteral("второй файл")
                                                                : QStringLiteral("остальные файлы"));
    }
    m_barText->setText(bar);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, colour);
    m_bar->setPalette(palette);
    m_bar->setVisible(!bar.isEmpty());
    updateActions();
}

// ---- folders -----------------------------------------------------------------------------------

bool EditorWindow::maybeSave() {
    if (!m_document.IsOpen() || !m_document.IsModified())
        return true;
    QStringList stages;
    for (int stage = 1; stage <= 3; ++stage)
        if (m_document.IsModified(stage))
            stages << QString::number(stage);
    const int answer = Dialogs().Ask(
        this, QMessageBox::Warning, QStringLiteral("Несохранённые изменения"),
        QStringLiteral("В папке «%1» есть несохранённые изменения (%2 %3). Сохранить их?")
            .arg(QDir::toNativeSeparators(m_document.Folder()),
                 stages.size() == 1 ? QStringLiteral("этап") : QStringLiteral("этапы"), stages.join(QStringLiteral(", "))),
        {QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"), QStringLiteral("Отмена")}, 0);
    if (answer == 0)
        return Save();
    if (answer == 1) {
        m_recovery->Remove(m_document.Folder());
        return true;
    }
    return false;
}

bool EditorWindow::OpenFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir()) {
        Warn(this, QStringLiteral("Папка не открыта"),
             QStringLiteral("Папки «%1» нет.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    if (!maybeSave())
        return false;
    m_recovery->Release();
    m_document.Open(info.absoluteFilePath());
    m_recoveryWritten = false;
    m_recoveryGeneration = m_generation;
    const bool claimed = m_recovery->Claim(m_document.Folder());
    QItemSelectionModel* old = m_list->selectionModel();
    m_list->setModel(nullptr);
    delete old;
    m_tabs->setCurrentIndex(0);
    stageChanged(0);
    rewatch();
    addRecent(m_document.Folder());
    if (!claimed) {
        Warn(this, QStringLiteral("Папка уже открыта"),
             QStringLiteral("Эта папка уже открыта в другом окне редактора. Если править её в двух окнах сразу, "
                            "одно сохранение может затереть другое: редактор предупредит, когда файл изменится."));
    } else if (auto left = m_recovery->Left(m_document.Folder())) {
        offerRecovery(*left);
    }
    return true;
}

void EditorWindow::offerRecovery(const RecoveryCopy& copy) {
    QStringList stages;
    for (const auto& [stage, records] : copy.Stages)
        stages << QStringLiteral("этап %1 (%2)").arg(stage).arg(Questions(int(records.size())));
    const int answer = Dialogs().Ask(
        this, QMessageBox::Question, QStringLiteral("Восстановить правки?"),
        QStringLiteral("Редактор был закрыт, не сохранив правки в папке «%1» (копия от %2): %3.\n\n"
                       "Восстановить их? Они появятся как несохранённые изменения; отменить — Ctrl+Z.")
            .arg(QDir::toNativeSeparators(copy.Folder),
                 QLocale(QLocale::Russian, QLocale::Russia).toString(copy.Written, QStringLiteral("d MMMM, HH:mm")),
                 stages.join(QStringLiteral(", "))),
        {QStringLiteral("Восстановить"), QStringLiteral("Удалить копию"), QStringLiteral("Не сейчас")}, 0);
    if (answer == 1) {
        m_recovery->Remove(copy.Folder);
        return;
    }
    if (answer != 0)
        return;
    QStringList skipped;
    m_document.Undo().beginMacro(QStringLiteral("восстановление правок"));
    for (const auto& [stage, records] : copy.Stages) {
        if (m_document.IsEditable(stage))
            m_document.ReplaceStage(stage, records, QStringLiteral("восстановление правок"));
        else
            skipped << QString::number(stage);
    }
    m_document.Undo().endMacro();
    if (!skipped.isEmpty())
        Warn(this, QStringLiteral("Восстановлено не всё"),
             QStringLiteral("Этапы %1 открыты только для чтения; их правки остались в копии.").arg(skipped.join(", ")));
    statusBar()->showMessage(QStringLiteral("Правки восстановлены. Сохраните их (Ctrl+S)."), 10000);
}

void EditorWindow::OfferLeftRecovery() {
    const std::vector<RecoveryCopy> left = m_recovery->AllLeft();
    if (left.empty())
        return;
    const RecoveryCopy& copy = left.front();
    if (!QFileInfo(copy.Folder).isDir()) {
        m_recovery->Remove(copy.Folder);
        return;
    }
    // Opening the folder offers the copy.
    OpenFolder(copy.Folder);
}

void EditorWindow::NewGradeFolder() {
    const QString base = Dialogs().ChooseFolder(
        this, QStringLiteral("Где создать папку «%1» с папкой класса?").arg(GradesFolderName()), QDir::homePath());
    if (base.isEmpty())
        return;
    const QString grade = Dialogs().ChooseItem(this, QStringLiteral("Новая папка класса"),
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

void EditorWindow::addRecent(const QString& folder) {
    QSettings settings = Settings();
    QStringList recent = settings.value(QStringLiteral("recentFolders")).toStringList();
    recent.removeAll(folder);
    recent.prepend(folder);
    while (recent.size() > kRecentFolders)
        recent.removeLast();
    settings.setValue(QStringLiteral("recentFolders"), recent);
}

void EditorWindow::fillRecentMenu() {
    const QStringList recent = Settings().value(QStringLiteral("recentFolders")).toStringList();
    m_recentMenu->clear();
    for (const QString& folder : recent)
        m_recentMenu->addAction(QDir::toNativeSeparators(folder), this, [this, folder] { OpenFolder(folder); });
    m_recentMenu->setEnabled(!recent.isEmpty());

    // The same list on the welcome page.
    QLayout* layout = m_welcomeRecent->layout();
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

// ---- saving and the disk -----------------------------------------------------------------------

bool EditorWindow::Save() {
    if (!m_document.IsOpen())
        return false;
    CheckDisk();
    const SaveReport result = m_document.Save();
    rewatch();
    if (!result.Changes.isEmpty())
        report(QStringLiteral("При сохранении заменены знаки, которых нет в Windows-1251:"), result.Changes);
    if (!result.Ok()) {
        report(QStringLiteral("Не сохранено:"), result.Errors);
        Warn(this, QStringLiteral("Не сохранено"),
             QStringLiteral("Изменения не сохранены и остаются в редакторе.\n\n") + result.Errors.join(QLatin1Char('\n')));
        return false;
    }
    if (!m_document.IsModified()) {
        m_recovery->Remove(m_document.Folder());
        m_recoveryWritten = false;
    }
    statusBar()->showMessage(result.Saved.isEmpty() ? QStringLiteral("Сохранять нечего.")
                                                    : QStringLiteral("Сохранено: %1").arg(result.Saved.join(QStringLiteral(", "))),
                             8000);
    return true;
}

void EditorWindow::ConvertStage() {
    const int stage = CurrentStage();
    const SaveReport result = m_document.Convert(stage);
    rewatch();
    if (!result.Changes.isEmpty())
        report(QStringLiteral("При преобразовании заменены знаки, которых нет в Windows-1251:"), result.Changes);
    if (!result.Ok()) {
        Warn(this, QStringLiteral("Файл не записан"),
             QStringLiteral("Файл открыт для правки, но пока не записан: %1\n\nИсправьте отмеченные знаки и сохраните "
                            "(Ctrl+S).")
                 .arg(result.Errors.join(QLatin1Char('\n'))));
        return;
    }
    statusBar()->showMessage(QStringLiteral("Файл записан в формате игры; прежний сохранён как «%1.bak».")
                                 .arg(FileNameOf(m_document.File(stage))),
                             10000);
}

void EditorWindow::WriteRecoveryCopy() {
    if (!m_document.IsOpen() || !m_recovery->Claimed())
        return;
    if (!m_document.IsModified()) {
        if (m_recoveryWritten)
            m_recovery->Remove(m_document.Folder());
        m_recoveryWritten = false;
        return;
    }
    if (m_recoveryWritten && m_recoveryGeneration == m_generation)
        return;
    RecoveryCopy copy;
    copy.Folder = m_document.Folder();
    copy.Written = QDateTime::currentDateTime();
    for (int stage = 1; stage <= 3; ++stage)
        if (m_document.IsModified(stage))
            copy.Stages[stage] = m_document.Model(stage).Records();
    if (m_recovery->Write(copy)) {
        m_recoveryWritten = true;
        m_recoveryGeneration = m_generation;
    }
}

void EditorWindow::rewatch() {
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!m_document.IsOpen())
        return;
    QStringList paths{m_document.Folder()};
    for (int stage = 1; stage <= 3; ++stage)
        if (QFileInfo::exists(m_document.File(stage).Location.Path))
            paths << m_document.File(stage).Location.Path;
    m_watcher.addPaths(paths);
}

void EditorWindow::CheckDisk() {
    if (!m_document.IsOpen() || m_checkingDisk)
        return;
    m_checkingDisk = true;
    for (int stage : m_document.ChangedOnDisk()) {
        const QString name = FileNameOf(m_document.File(stage));
        if (!m_document.IsModified(stage)) {
            m_document.TakeDiskVersion(stage);
            statusBar()->showMessage(
                QStringLiteral("Файл «%1» изменили вне редактора: показано новое содержимое.").arg(name), 10000);
            continue;
        }
        const int answer = Dialogs().Ask(
            this, QMessageBox::Question, QStringLiteral("Файл изменён"),
            QStringLiteral("Файл «%1» изменили вне редактора (другая программа или другой человек), а в редакторе "
                           "есть несохранённые правки этого этапа.\n\nЧто оставить?")
                .arg(name),
            {QStringLiteral("Файл с диска"), QStringLiteral("Мои правки")}, 1);
        if (answer == 0)
            m_document.TakeDiskVersion(stage);
        else
            m_document.KeepEditorVersion(stage);
    }
    rewatch();
    m_checkingDisk = false;
}

// ---- pictures, import, export ------------------------------------------------------------------

void EditorWindow::AdoptPicture(RecordField field, const QString& path) {
    const int stage = CurrentStage();
    const int row = CurrentRow();
    if (!m_document.IsEditable(stage) || row < 0)
        return;
    const QFileInfo source(path);
    const QString title = QStringLiteral("Картинка не добавлена");
    if (!source.isFile()) {
        Warn(this, title, QStringLiteral("Файла «%1» нет.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Only what the game can show.
    try {
        TPicture picture([] {});
        picture.LoadFromFile(source.absoluteFilePath());
    } catch (const Exception& error) {
        Warn(this, title, QStringLiteral("Игра не сможет показать эту картинку.\n\n") + error.Message);
        return;
    }

    const QDir folder(m_document.Folder());
    QString name;
    const QString relative = folder.relativeFilePath(source.absoluteFilePath());
    if (!relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative)) {
        // Already beside the question files (or in a subfolder): named as it is, if it can be.
        QString inFile = relative;
        inFile.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const FileText fitted = ToFileText(inFile);
        if (fitted.Fits() && fitted.Text == inFile)
            name = inFile;
    }
    if (name.isEmpty()) {
        QByteArray data;
        try {
            data = Files().ReadAll(source.absoluteFilePath());
            const QString wanted = CopyName(source.fileName());
            const QString target = folder.filePath(wanted);
            if (QFileInfo(target).exists() && Files().ReadAll(target) != data) {
                const int answer = Dialogs().Ask(
                    this, QMessageBox::Question, QStringLiteral("Такой файл уже есть"),
                    QStringLiteral("Рядом с файлами вопросов уже есть другой файл «%1». Заменить его этой картинкой? "
                                   "Если он нужен другим вопросам, лучше сохранить картинку под другим именем.")
                        .arg(wanted),
                    {QStringLiteral("Заменить"), QStringLiteral("Другое имя"), QStringLiteral("Отмена")}, 1);
                if (answer == 0) {
                    WriteFileAtomically(target, data);
                    name = wanted;
                } else if (answer == 1) {
                    name = StorePicture(data, wanted, m_document.Folder());
                } else {
                    return;
                }
            } else {
                name = StorePicture(data, wanted, m_document.Folder());
            }
        } catch (const Exception& error) {
            Warn(this, title, error.Message);
            return;
        }
        statusBar()->showMessage(QStringLiteral("Картинка скопирована к файлам вопросов как «%1».").arg(name), 8000);
    }
    m_document.EditField(stage, row, field, name);
    m_document.Model(stage).Recheck();
}

QString EditorWindow::chooseSourceFormat(const QString& file) {
    const QStringList names{QStringLiteral("GIFT"), QStringLiteral("Aiken"), QStringLiteral("CSV"),
                            QStringLiteral("Moodle XML")};
    const QString chosen = Dialogs().ChooseItem(
        this, QStringLiteral("Формат файла"),
        QStringLiteral("В каком формате вопросы в файле «%1»?").arg(QFileInfo(file).fileName()), names, false);
    const QStringList codes{QStringLiteral("gift"), QStringLiteral("aiken"), QStringLiteral("csv"),
                            QStringLiteral("moodle")};
    const qsizetype index = names.indexOf(chosen);
    return index < 0 ? QString() : codes[index];
}

void EditorWindow::ImportFiles(const QStringList& paths) {
    const int stage = CurrentStage();
    if (!m_document.IsEditable(stage))
        return;
    QuestionRecords records;
    QStringList lines;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        QByteArray bytes;
        try {
            bytes = Files().ReadAll(path);
        } catch (const Exception& error) {
            lines << QStringLiteral("«%1»: не прочитан: %2").arg(name, error.Message);
            continue;
        }
        std::optional<SourceFormat> format = DetectSourceFormat(name, bytes);
        if (!format) {
            const QString code = chooseSourceFormat(path);
            if (code.isEmpty()) {
                lines << QStringLiteral("«%1»: пропущен, формат не выбран").arg(name);
                continue;
            }
            format = SourceFormatFromName(code);
        }
        const ImportResult result = ImportQuestions(*format, bytes);
        if (result.Error) {
            lines << QStringLiteral("«%1»: не прочитан: %2").arg(name, result.Error->Message);
            continue;
        }
        int imported = 0;
        for (const ImportedQuestion& question : result.Questions) {
            QuestionRecord record = question.Record;
            if (!question.PictureData.isEmpty()) {
                try {
                    record.Picture = StorePicture(question.PictureData, record.Picture, m_document.Folder());
                } catch (const Exception& error) {
                    lines << QStringLiteral("«%1», вопрос %2: картинка не сохранена: %3")
                                 .arg(name)
                                 .arg(question.Number)
                                 .arg(error.Message);
                    record.Picture.clear();
                }
            }
            for (const Problem& change : question.Changes)
                lines << QStringLiteral("«%1», вопрос %2: %3").arg(name).arg(question.Number).arg(change.Message);
            records.push_back(record);
            ++imported;
        }
        for (const Problem& skipped : result.Skipped)
            lines << QStringLiteral("«%1», вопрос %2 пропущен: %3").arg(name).arg(skipped.Record).arg(skipped.Message);
        lines.prepend(QStringLiteral("«%1» (%2): взято %3, пропущено %4")
                          .arg(name, SourceFormatName(*format), Questions(imported))
                          .arg(result.Skipped.size()));
    }
    const int row = m_document.Model(stage).Count();
    m_document.InsertRecords(stage, row, records, QStringLiteral("импорт"));
    report(QStringLiteral("Импорт в этап %1: добавлено %2.").arg(stage).arg(Questions(int(records.size()))), lines);
    m_document.Model(stage).Recheck();
}

void EditorWindow::ExportStage(const QString& chosen) {
    const int stage = CurrentStage();
    QString path = chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xml") && suffix != QLatin1String("gift"))
        path += QStringLiteral(".gift");
    const QuestionRecords& records = m_document.Model(stage).Records();
    const ExportResult result = path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
                                    ? ExportMoodleXml(records, m_document.Folder())
                                    : ExportGift(records);
    try {
        WriteFileAtomically(path, result.Bytes);
    } catch (const Exception& error) {
        Warn(this, QStringLiteral("Экспорт не удался"), error.Message);
        return;
    }
    report(QStringLiteral("Этап %1 выгружен в «%2»: %3.")
               .arg(stage)
               .arg(QDir::toNativeSeparators(path), Questions(int(records.size()))),
           result.Warnings);
}

void EditorWindow::report(const QString& title, const QStringList& lines) {
    m_report->appendPlainText(QStringLiteral("%1  %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm")), title));
    for (const QString& line : lines)
        m_report->appendPlainText(QStringLiteral("    ") + line);
    m_reportDock->show();
}

// ---- search ------------------------------------------------------------------------------------

void EditorWindow::Find(int direction) {
    const QString text = m_findText->text();
    if (!m_document.IsOpen() || text.isEmpty()) {
        Action("find")->trigger();
        return;
    }
    struct Match {
        int stage, row, field, position;
        auto operator<=>(const Match&) const = default;
    };
    std::vector<Match> matches;
    for (int stage = 1; stage <= 3; ++stage) {
        const StageModel& model = m_document.Model(stage);
        for (int row = 0; row < model.Count(); ++row)
            for (int field = 0; field < kRecordFields; ++field) {
                const QString& value = model.Record(row)[RecordField(field)];
                for (qsizetype at = value.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                     at = value.indexOf(text, at + 1, Qt::CaseInsensitive))
                    matches.push_back({stage, row, field, int(at)});
            }
    }
    if (matches.empty()) {
        m_findStatus->setText(QStringLiteral("не найдено"));
        return;
    }
    // Where the teacher is now: the selection in a field, else the record's start.
    Match here{CurrentStage(), std::max(CurrentRow(), 0), -1, 0};
    if (auto* field = qobject_cast<TextField*>(QApplication::focusWidget()); field && m_form->isAncestorOf(field)) {
        here.field = int(field->Field());
        here.position = field->textCursor().selectionStart();
    }
    std::size_t next = 0;
    if (direction > 0) {
        auto it = std::upper_bound(matches.begin(), matches.end(), here);
        next = it == matches.end() ? 0 : std::size_t(it - matches.begin());
    } else {
        auto it = std::lower_bound(matches.begin(), matches.end(), here);
        next = it == matches.begin() ? matches.size() - 1 : std::size_t(it - matches.begin()) - 1;
    }
    const Match& found = matches[next];
    focusRecord(found.stage, found.row);
    showCurrent();
    TextField* field = m_form->Field(RecordField(found.field));
    field->setFocus();
    field->SelectRange(found.position, int(text.size()));
    m_findStatus->setText(QStringLiteral("%1 из %2").arg(next + 1).arg(matches.size()));
}

// ---- window events -----------------------------------------------------------------------------

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    if (m_document.IsOpen() && !m_document.IsModified())
        m_recovery->Remove(m_document.Folder());
    m_recovery->Release();
    event->accept();
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QFileInfo dropped(DroppedFile(event->mimeData()));
    if (dropped.isDir() || (dropped.isFile() && dropped.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0))
        event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event) {
    const QFileInfo dropped(DroppedFile(event->mimeData()));
    event->acceptProposedAction();
    // A question file stands for its folder.
    OpenFolder(dropped.isDir() ? dropped.absoluteFilePath() : dropped.absolutePath());
}

void EditorWindow::changeEvent(QEvent* event) {
    // Back from another program: it may have changed the files.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_diskTimer.start();
    QMainWindow::changeEvent(event);
}

} // namespace bravikon::editor
