// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorWindow.h"

#include "editor/HelpWindow.h"
#include "editor/PreviewPane.h"
#include "editor/QuestionForm.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// The window's parts, built once: its commands, menus, pages and bars.

namespace bravikon::editor {

namespace {

// A value below every QStyle::StandardPixmap, so it never names a real icon; makeAction skips the
// icon when it sees it.
constexpr int kNoIcon = -1;

// One of the style's icons, read from its files only when first drawn: most commands show theirs
// only in a menu, and the window starts sooner without reading them all.
class StyleIcon : public QIconEngine {
public:
    // Only the kind is kept at first; m_icon stays null until icon() is called the first time.
    explicit StyleIcon(QStyle::StandardPixmap kind) : m_kind(kind) {}
    // Drawing, pixmaps and sizes all go through icon(), so whichever of the three Qt asks for
    // first does the one lookup in the style.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    // A clone starts with the kind alone and an empty cache of its own, so it looks the icon up
    // again on first use.
    QIconEngine* clone() const override { return new StyleIcon(m_kind); }

private:
    // A null m_icon means not looked up yet; should the style give back a null icon, the lookup is
    // repeated on each call.
    const QIcon& icon() {
        if (m_icon.isNull())
            m_icon = QApplication::style()->standardIcon(m_kind);
        return m_icon;
    }
    QStyle::StandardPixmap m_kind;
    QIcon m_icon;
};

} // namespace

// The int is cast back to QStyle::StandardPixmap; the QIcon takes ownership of the new engine.
QIcon EditorWindow::lazyIcon(int kind) {
    return QIcon(new StyleIcon(QStyle::StandardPixmap(kind)));
}

QIcon EditorWindow::LockIcon() {
    // The lambda runs once, on the first call, and every later call returns the same static icon.
    static const QIcon lock = [] {
        QIcon icon;
        for (const int size : {16, 24, 32, 48}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // The lock is drawn on a 16 by 16 grid and scaled: at 32 pixels every coordinate
            // doubles, so the body at (2.5, 7), 11 by 8, lands at (5, 14), 22 by 16.
            painter.scale(size / 16.0, size / 16.0);
            const QColor metal(96, 96, 104);
            painter.setPen(QPen(metal, 1.8));
            // The shackle, an outlined rounded rectangle whose lower half is covered by the filled
            // body drawn next.
            painter.drawRoundedRect(QRectF(4.9, 1.9, 6.2, 9), 3.1, 3.1);
            painter.setPen(Qt::NoPen);
            painter.setBrush(metal);
            painter.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.5, 1.5);
            // The keyhole, a white dot with a short slot under it, drawn over the body.
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(8, 10.3), 1.3, 1.3);
            painter.drawRect(QRectF(7.5, 10.5, 1, 2.5));
            // Painting is ended before addPixmap, while the painter still holds the pixmap.
            painter.end();
            icon.addPixmap(pixmap);
        }
        return icon;
    }();
    return lock;
}

void EditorWindow::fitScreen() {
    // Room for the list, the form and the game's screen at its size where the screen has it, and
    // never more than the screen's free area, the window's frame included.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window keeps the size it has.
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // An allowance for the frame and title bar around the window's inside, taken off the free area
    // before sizing.
    const QSize frame(16, 48);
    // Example: a free area of 1920 by 1040 gives min(1600, 1904) by min(1000, 992), that is 1600
    // by 992.
    const QSize size(std::min(1600, room.width() - frame.width()),
                     std::min(1000, room.height() - frame.height()));
    // Grown to the layout's minimum size hint if that is larger, then cut back to the free area
    // less the frame, so the screen's limit wins over the hint.
    resize(size.expandedTo(minimumSizeHint()).boundedTo(room.size() - frame));
    // Centred in the free area, then shifted up and left by half the frame allowance.
    move(room.center() - QPoint(width() / 2, height() / 2) - QPoint(frame.width() / 2, frame.height() / 2));
}

QAction* EditorWindow::makeAction(const char* name, const QString& text, const QList<QKeySequence>& keys,
                                  int icon, void (EditorWindow::*slot)()) {
    // The window is the parent and so owns the action.
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    if (icon != kNoIcon)
        action->setIcon(lazyIcon(icon));
    connect(action, &QAction::triggered, this, slot);
    // The object name is the key Action() finds the command by; every menu, bar, button and list
    // below reaches commands by these names.
    m_actions[action->objectName()] = action;
    return action;
}

void EditorWindow::buildActions() {
    // Each command is registered here by name before buildMenus, buildWelcome and buildEditor
    // fetch it through Action(), so this has to run before them.
    makeAction("open", QStringLiteral("&Открыть папку…"), {QKeySequence::Open}, QStyle::SP_DirOpenIcon,
               &EditorWindow::chooseFolder);
    makeAction("newGrade", QStringLiteral("&Новая папка класса…"), {}, QStyle::SP_FileDialogNewFolder,
               &EditorWindow::NewGradeFolder);
    makeAction("save", QStringLiteral("&Сохранить"), {QKeySequence::Save}, QStyle::SP_DialogSaveButton,
               &EditorWindow::saveNow);
    makeAction("import", QStringLiteral("&Импорт в этап…"), {QKeySequence(Qt::CTRL | Qt::Key_I)},
               QStyle::SP_ArrowDown, &EditorWindow::chooseImport);
    makeAction("export", QStringLiteral("&Экспорт этапа…"), {QKeySequence(Qt::CTRL | Qt::Key_E)},
               QStyle::SP_ArrowUp, &EditorWindow::chooseExport);
    makeAction("quit", QStringLiteral("В&ыход"), {QKeySequence::Quit}, kNoIcon, &EditorWindow::quit);
    makeAction("undo", QStringLiteral("&Отменить"), {QKeySequence::Undo}, QStyle::SP_ArrowBack,
               &EditorWindow::undo);
    makeAction("redo", QStringLiteral("&Повторить"),
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
               QStyle::SP_ArrowForward, &EditorWindow::redo);
    // The menu names the step; the tool bar stays as narrow as it was.
    Action("undo")->setIconText(QStringLiteral("Отменить"));
    Action("redo")->setIconText(QStringLiteral("Повторить"));
    makeAction("addQuestion", QStringLiteral("&Новый вопрос"), {QKeySequence::New}, QStyle::SP_FileIcon,
               &EditorWindow::addQuestion);
    makeAction("duplicate", QStringLiteral("&Копия вопроса"), {QKeySequence(Qt::CTRL | Qt::Key_D)}, kNoIcon,
               &EditorWindow::duplicate);
    // Delete in a text field deletes a character: the command's key works in the list only.
    makeAction("delete", QStringLiteral("&Удалить вопрос"), {QKeySequence::Delete}, QStyle::SP_TrashIcon,
               &EditorWindow::removeSelected)
        ->setShortcutContext(Qt::WidgetShortcut);
    makeAction("moveUp", QStringLiteral("В&ыше"), {QKeySequence(Qt::CTRL | Qt::Key_Up)}, QStyle::SP_ArrowUp,
               &EditorWindow::moveUp);
    makeAction("moveDown", QStringLiteral("Н&иже"), {QKeySequence(Qt::CTRL | Qt::Key_Down)},
               QStyle::SP_ArrowDown, &EditorWindow::moveDown);
    // The three transfer commands share one slot and differ only by their names toStage1 to
    // toStage3 and the stage number stored as their data.
    for (int stage = 1; stage <= 3; ++stage) {
        const QByteArray name = "toStage" + QByteArray::number(stage);
        makeAction(name.constData(), QStringLiteral("Перенести в этап &%1").arg(stage), {}, kNoIcon,
                   &EditorWindow::moveToStage)
            ->setData(stage);
    }
    makeAction("shrinkAll", QStringLiteral("Уменьшить &большие картинки под окно игры"), {}, kNoIcon,
               &EditorWindow::shrinkAllPictures);
    makeAction("find", QStringLiteral("&Найти…"), {QKeySequence::Find}, QStyle::SP_FileDialogContentsView,
               &EditorWindow::showFind);
    makeAction("findNext", QStringLiteral("Найти &далее"), {QKeySequence::FindNext}, kNoIcon,
               &EditorWindow::findNext);
    makeAction("findPrevious", QStringLiteral("Найти &ранее"), {QKeySequence::FindPrevious}, kNoIcon,
               &EditorWindow::findPrevious);
    makeAction("help", QStringLiteral("&Как готовить вопросы"), {QKeySequence::HelpContents},
               QStyle::SP_DialogHelpButton, &EditorWindow::showHelp);
    makeAction("about", QStringLiteral("&О редакторе"), {}, kNoIcon, &EditorWindow::showAbout);
}

void EditorWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(Action("open"));
    m_recentMenu = file->addMenu(QStringLiteral("&Недавние папки"));
    // The recent folders submenu is refilled each time it is about to open, so it lists the
    // folders as they are at that moment.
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
    // An empty name puts a separator between groups of commands.
    for (const char* name :
         {"undo", "redo", "", "addQuestion", "duplicate", "delete", "", "moveUp", "moveDown", "toStage1",
          "toStage2", "toStage3", "", "shrinkAll", "", "find", "findNext", "findPrevious"}) {
        if (*name)
            edit->addAction(Action(QString::fromLatin1(name)));
        else
            edit->addSeparator();
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->addAction(Action("help"));
    help->addAction(Action("about"));

    QToolBar* tools = addToolBar(QStringLiteral("Основные действия"));
    tools->setObjectName(QStringLiteral("mainToolBar"));
    // Labels stand beside the icons; undo and redo show their shorter icon text here.
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* name :
         {"open", "save", "undo", "redo", "addQuestion", "delete", "moveUp", "moveDown", "import", "find"})
        tools->addAction(Action(QString::fromLatin1(name)));
    // Window-wide actions must live on the window for their keys to work without the menu.
    for (const auto& [name, action] : m_actions)
        if (action->shortcutContext() != Qt::WidgetShortcut)
            QWidget::addAction(action);
}

QWidget* EditorWindow::buildWelcome() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* text =
        new QLabel(QStringLiteral("<h2>Редактор вопросов «Бравикона»</h2>"
                                  "<p>Откройте папку с файлами вопросов или создайте папку нового класса.<br>"
                                  "Папку можно и перетащить в это окно.</p>"),
                   page);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The welcome buttons reuse the open and newGrade commands, sharing their text, icon and
    // enabled state.
    for (const char* name : {"open", "newGrade"}) {
        auto* button = new QToolButton(page);
        button->setDefaultAction(Action(QString::fromLatin1(name)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // An empty holder with a vertical layout, made before fillRecentMenu runs below.
    m_welcomeRecent = new QWidget(page);
    new QVBoxLayout(m_welcomeRecent);
    layout->addWidget(m_welcomeRecent, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    fillRecentMenu();
    return page;
}

// The bar starts hidden; its label and three buttons are kept as members so that other code can
// fill and show it.
QWidget* EditorWindow::buildStageBar(QWidget* page) {
    m_bar = new QFrame(page);
    m_bar->setObjectName(QStringLiteral("stageBar"));
    m_bar->setFrameShape(QFrame::StyledPanel);
    m_bar->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(m_bar);
    m_barText = new QLabel(m_bar);
    m_barText->setWordWrap(true);
    // Its text can be selected for copying but not edited.
    m_barText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(m_barText, 1);
    m_convert = new QPushButton(QStringLiteral("Преобразовать в формат игры"), m_bar);
    m_convert->setObjectName(QStringLiteral("convert"));
    connect(m_convert, &QPushButton::clicked, this, &EditorWindow::ConvertStage);
    m_reread = new QPushButton(QStringLiteral("Прочитать снова"), m_bar);
    connect(m_reread, &QPushButton::clicked, this, &EditorWindow::rereadStage);
    m_saveCopy = new QPushButton(QStringLiteral("Сохранить прочитанное в новый файл…"), m_bar);
    connect(m_saveCopy, &QPushButton::clicked, this, &EditorWindow::saveWhatWasRead);
    for (QPushButton* button : {m_convert, m_reread, m_saveCopy})
        bar->addWidget(button);
    m_bar->hide();
    return m_bar;
}

QWidget* EditorWindow::buildEditor() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);

    // Tabs 0 to 2 stand for stages 1 to 3.
    m_tabs = new QTabBar(page);
    m_tabs->setObjectName(QStringLiteral("stages"));
    m_tabs->setExpanding(false);
    for (int stage = 1; stage <= 3; ++stage)
        m_tabs->addTab(QStringLiteral("Этап %1").arg(stage));
    connect(m_tabs, &QTabBar::currentChanged, this, &EditorWindow::stageChanged);
    layout->addWidget(m_tabs);
    // The next and the previous stage from anywhere in the window, as tabs go in other programs.
    for (const auto& [key, step] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, 2}}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), page);
        // The step is copied into the lambda as by, as the structured bindings live only for one
        // pass of the loop.
        connect(shortcut, &QShortcut::activated, this, [this, by = step] {
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + by) % m_tabs->count());
        });
    }

    m_stageInfo = new QLabel(page);
    m_stageInfo->setObjectName(QStringLiteral("stageInfo"));
    m_stageInfo->setWordWrap(true);
    m_stageInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_stageInfo);
    layout->addWidget(buildStageBar(page));

    auto* splitter = new QSplitter(Qt::Horizontal, page);
    m_list = new QTreeView(splitter);
    m_list->setObjectName(QStringLiteral("questions"));
    m_list->setAccessibleName(QStringLiteral("Вопросы этапа"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Several whole rows can be picked at once for deleting, moving and transferring.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    // The delete command's WidgetShortcut context ties its key to this list; with
    // ActionsContextMenu the list's actions also make up its right-click menu.
    m_list->addAction(Action("delete"));
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char* name :
         {"addQuestion", "duplicate", "moveUp", "moveDown", "toStage1", "toStage2", "toStage3"})
        m_list->addAction(Action(QString::fromLatin1(name)));

    auto* formScroll = new QScrollArea(splitter);
    // The form is stretched to the area's width and scrolls vertically when taller.
    formScroll->setWidgetResizable(true);
    formScroll->setFrameShape(QFrame::NoFrame);
    m_form = new QuestionForm(formScroll);
    formScroll->setWidget(m_form);
    // Each edit the form reports goes to the document at the current stage and row; EditField
    // drops it for a stage that cannot be edited, a row out of range or unchanged text.
    connect(m_form, &QuestionForm::edited, this, [this](RecordField field, const QString& text) {
        m_document.EditField(CurrentStage(), CurrentRow(), field, text);
    });
    connect(m_form, &QuestionForm::choosePicture, this, &EditorWindow::choosePicture);
    connect(m_form, &QuestionForm::pictureDropped, this, &EditorWindow::AdoptPicture);
    connect(m_form, &QuestionForm::shrinkPicture, this, &EditorWindow::shrinkPicture);

    // The preview gets the checker's game screen when it is made.
    m_preview = new PreviewPane(m_document.Checker().Screen(), splitter);
    // All three widgets already have the splitter as parent; adding them again fixes their order:
    // list, form, preview.
    splitter->addWidget(m_list);
    splitter->addWidget(formScroll);
    splitter->addWidget(m_preview);
    // Extra width is shared 2 : 3 : 4 as the window grows; the first widths are 300, 420 and 760
    // pixels.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 4);
    splitter->setSizes({300, 420, 760});
    layout->addWidget(splitter, 1);

    // The find bar sits under the splitter and stays hidden until shown.
    layout->addWidget(buildFindBar());
    return page;
}

QWidget* EditorWindow::buildFindBar() {
    // Made with the window as parent; adding it to the page's layout reparents it.
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(m_findBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Найти во всех этапах:"), m_findBar));
    m_findText = new QLineEdit(m_findBar);
    m_findText->setObjectName(QStringLiteral("findText"));
    m_findText->setClearButtonEnabled(true);
    m_findText->setAccessibleName(QStringLiteral("Найти во всех этапах"));
    layout->addWidget(m_findText, 1);
    // Return in the field searches forward, as the Next button does.
    connect(m_findText, &QLineEdit::returnPressed, this, &EditorWindow::findNext);
    auto* previous = new QPushButton(QStringLiteral("Назад"), m_findBar);
    connect(previous, &QPushButton::clicked, this, &EditorWindow::findPrevious);
    auto* next = new QPushButton(QStringLiteral("Далее"), m_findBar);
    connect(next, &QPushButton::clicked, this, &EditorWindow::findNext);
    layout->addWidget(previous);
    layout->addWidget(next);
    m_findStatus = new QLabel(m_findBar);
    layout->addWidget(m_findStatus);
    auto* close = new QToolButton(m_findBar);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setToolTip(QStringLiteral("Закрыть поиск (Esc)"));
    close->setAccessibleName(QStringLiteral("Закрыть поиск"));
    connect(close, &QToolButton::clicked, m_findBar, &QWidget::hide);
    layout->addWidget(close);
    auto* escape = new QAction(m_findBar);
    escape->setShortcut(Qt::Key_Escape);
    // Escape hides the bar only while the focus is inside it, such as in the text field, and
    // leaves Escape elsewhere alone.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, m_findBar, &QWidget::hide);
    m_findBar->addAction(escape);
    // Starts hidden; the close button and Escape only hide it, so its text stays for the next
    // search.
    m_findBar->hide();
    return m_findBar;
}

} // namespace bravikon::editor
