// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/app/JournalWindow.h"

#include "journalview/CommandLine.h"
#include "journalview/Deletion.h"
#include "journalview/Export.h"
#include "journalview/Format.h"
#include "journalview/app/ChartsPage.h"
#include "journalview/app/JournalDialogs.h"
#include "journalview/app/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace bravikon::journalview {

namespace {

// A lesson in a Russian school: 45 minutes.
constexpr qint64 kLessonMs = 45 * 60 * 1000;

// Row backgrounds: a right answer, a wrong answer and no answer in the table of one game's
// questions, and a flagged question in the questions table.
const QColor kRight(222, 245, 222);
const QColor kWrong(250, 222, 222);
const QColor kNoAnswer(235, 235, 235);
const QColor kFlagged(255, 236, 200);

// The views are read-only and select one whole row at a time. The row height follows the font
// height plus 8 pixels.
QTableView* MakeTable(TableModel* model, const QString& name) {
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

// The widths are given to the first columns in order. A negative stretch leaves every column at
// its width. Otherwise that one column takes the spare width.
void Widths(QTableView* view, std::initializer_list<int> widths, int stretch) {
    int column = 0;
    for (int width : widths)
        view->setColumnWidth(column++, width);
    if (stretch >= 0)
        view->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
}

// A wrapping, mouse-selectable heading above a detail table. Callers fill it with HTML text.
QLabel* Title() {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(2, 4, 2, 2);
    return label;
}

// Unchecked breaks out of the switch into the final return, and so does any value not listed.
QString ProblemKindCaption(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::Unreadable:
        return QStringLiteral("не читается");
    case ProblemKind::Duplicate:
        return QStringLiteral("повтор");
    case ProblemKind::UnknownQuestions:
        return QStringLiteral("вопросы изменены");
    case ProblemKind::Unchecked:
        break;
    }
    return QStringLiteral("не сверено");
}

QVariant Number(double value) {
    // NaN becomes a null QVariant, so a column's raw value is empty rather than NaN.
    return std::isnan(value) ? QVariant() : QVariant(value);
}

// A row outside the model clears both the selection and the current index. On an empty table, row
// 0 takes this path.
void SelectRow(QTableView* view, int row) {
    if (row < 0 || row >= view->model()->rowCount()) {
        view->selectionModel()->clearSelection();
        view->selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
        return;
    }
    // The whole row becomes selected and current. When the current row changes, currentRowChanged
    // fires and the matching show* slot runs.
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

JournalWindow::JournalWindow(QString database, QWidget* parent)
    : QMainWindow(parent), m_database(std::move(database)), m_stages(QuestionsFolderSetting()) {
    setWindowTitle(QStringLiteral("Журнал «Бравикона»"));
    resize(1200, 760);
    // A single shot: schedule starts this timer, and a burst of changes leads to one recompute.
    m_recompute.setSingleShot(true);
    connect(&m_recompute, &QTimer::timeout, this, &JournalWindow::recompute);
    // When the background Compute finishes, computed installs its result on the GUI thread.
    connect(&m_computation, &QFutureWatcher<Figures>::finished, this, &JournalWindow::computed);
    m_pupilDelay.setSingleShot(true);
    // While the pupil filter is being typed, each keystroke restarts this 300 ms timer, so the
    // figures are recomputed only after a pause.
    m_pupilDelay.setInterval(300);
    connect(&m_pupilDelay, &QTimer::timeout, this, &JournalWindow::recompute);

    // The menus come first because the welcome page's button connects to Action("open"), which
    // must already exist.
    buildMenus();

    m_pages = new QStackedWidget;
    auto* welcome = new QWidget;
    auto* welcomeLayout = new QVBoxLayout(welcome);
    m_welcome = new QLabel(QStringLiteral(
        "<h2>Журнал «Бравикона»</h2><p>Откройте папку журнала: ту, куда игры из класса присылают записи "
        "(папка «журнал» на этом компьютере), или свой журнал, если вы ученик.</p>"));
    m_welcome->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("Открыть папку журнала…"));
    connect(open, &QPushButton::clicked, Action(QStringLiteral("open")), &QAction::trigger);
    welcomeLayout->addStretch();
    welcomeLayout->addWidget(m_welcome);
    welcomeLayout->addWidget(open, 0, Qt::AlignLeft);
    // A pupil at home: the journal the game keeps on this computer, one click away.
    if (QFileInfo(OwnJournalFolder()).isDir()) {
        auto* own = new QPushButton(QStringLiteral("Мой журнал на этом компьютере"));
        own->setToolTip(QDir::toNativeSeparators(OwnJournalFolder()));
        connect(own, &QPushButton::clicked, this, [this] { OpenFolder(OwnJournalFolder()); });
        welcomeLayout->addWidget(own, 0, Qt::AlignLeft);
    }
    welcomeLayout->addStretch(2);
    welcomeLayout->setContentsMargins(40, 20, 40, 20);
    // The welcome page is page 0 and the journal is page 1; OpenFolder switches to page 1.
    m_pages->addWidget(welcome);

    auto* journal = new QWidget;
    auto* layout = new QVBoxLayout(journal);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->addWidget(buildFilters());
    m_tabs = new QTabWidget;
    m_tabs->addTab(buildGamesTab(), QStringLiteral("Игры"));
    m_tabs->addTab(buildPupilsTab(), QStringLiteral("Ученики"));
    m_tabs->addTab(buildQuestionsTab(), QStringLiteral("Вопросы"));
    m_charts = new ChartsPage;
    // The charts are tab 3. install renames tabs 0, 1, 2 and 4 with their counts and leaves this
    // one as it is.
    m_tabs->addTab(m_charts, QStringLiteral("Классы"));
    m_tabs->addTab(buildProblemsTab(), QStringLiteral("Замечания"));
    layout->addWidget(m_tabs, 1);
    m_pages->addWidget(journal);
    setCentralWidget(m_pages);

    m_status = new QLabel;
    statusBar()->addWidget(m_status, 1);
    m_progress = new QProgressBar;
    m_progress->setMaximumWidth(320);
    m_progress->setFormat(QStringLiteral("чтение записей: %v из %m"));
    // It stays hidden until progress() reports a large first reading.
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
    // m_folder is still empty here, so export, refresh and both deletions start disabled.
    updateActions();
}

JournalWindow::~JournalWindow() {
    // This waits for a running computation and stops the reading thread before the members they
    // use are destroyed.
    stopReading();
}

QAction* JournalWindow::Action(const QString& name) const {
    const auto found = m_actions.find(name);
    // Returns nullptr for a name that buildMenus did not register. updateActions calls setEnabled
    // on the result directly, so the names used there must match the ones registered.
    return found == m_actions.end() ? nullptr : found->second;
}

void JournalWindow::buildMenus() {
    // Creates the action, gives it an object name and keys, and stores it in m_actions under name
    // so that Action can find it.
    const auto add = [this](QMenu* menu, const QString& name, const QString& text, auto slot,
                            const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        m_actions[name] = action;
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    add(
        file, QStringLiteral("open"), QStringLiteral("&Открыть папку журнала…"),
        [this] {
            // The dialog starts in the open folder, or in the home folder when none is open.
            const QString folder = JournalAsks().ChooseFolder(
                this, QStringLiteral("Папка журнала"), m_folder.isEmpty() ? QDir::homePath() : m_folder);
            if (!folder.isEmpty())
                OpenFolder(folder);
        },
        QKeySequence::Open);
    add(file, QStringLiteral("questions"), QStringLiteral("Папка &вопросов…"),
        [this] { ChooseQuestionsFolder(); });
    file->addSeparator();
    add(
        file, QStringLiteral("export"), QStringLiteral("&Экспорт…"), [this] { Export(); },
        QKeySequence(QStringLiteral("Ctrl+E")));
    file->addSeparator();
    add(file, QStringLiteral("deletePupil"), QStringLiteral("Удалить записи &ученика…"),
        [this] { DeletePupilRecords(); });
    add(file, QStringLiteral("deleteOlder"), QStringLiteral("Удалить записи &старше даты…"),
        [this] { DeleteOlderRecords(); });
    file->addSeparator();
    add(
        file, QStringLiteral("quit"), QStringLiteral("В&ыход"), [this] { close(); }, QKeySequence::Quit);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&Вид"));
    add(
        view, QStringLiteral("refresh"), QStringLiteral("&Обновить"), [this] { Refresh(); },
        QKeySequence::Refresh);
}

QWidget* JournalWindow::buildFilters() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    m_class = new QComboBox;
    m_class->setObjectName(QStringLiteral("classFilter"));
    m_class->setMinimumContentsLength(10);
    // Item 0 carries an empty class, which CurrentFilter hands on as no class filter. fillClasses
    // keeps this item and rebuilds only the ones after it.
    m_class->addItem(QStringLiteral("все классы"), QString());
    m_period = new QComboBox;
    m_period->setObjectName(QStringLiteral("periodFilter"));
    // The order of the items must agree with the values of ThisLesson, Today, ThisWeek and Range
    // that CurrentFilter and the handler below compare with the current index. Index 0, all time,
    // sets no limit.
    m_period->addItems({QStringLiteral("за всё время"), QStringLiteral("этот урок (45 минут)"),
                        QStringLiteral("сегодня"), QStringLiteral("эта неделя"), QStringLiteral("с … по …")});
    // The range starts as the last week, up to today.
    m_from = new QDateEdit(QDate::currentDate().addDays(-7));
    m_to = new QDateEdit(QDate::currentDate());
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->hide();
        // A date change recomputes the figures even while the range is hidden.
        connect(edit, &QDateEdit::dateChanged, this, &JournalWindow::schedule);
    }
    m_pupil = new QLineEdit;
    m_pupil->setObjectName(QStringLiteral("pupilFilter"));
    m_pupil->setPlaceholderText(QStringLiteral("имя, логин или компьютер"));
    m_pupil->setClearButtonEnabled(true);
    m_pupil->setMaximumWidth(260);
    row->addWidget(new QLabel(QStringLiteral("Класс:")));
    row->addWidget(m_class);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Игры:")));
    row->addWidget(m_period);
    row->addWidget(m_from);
    auto* dash = new QLabel(QStringLiteral("—"));
    dash->hide();
    row->addWidget(dash);
    row->addWidget(m_to);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Ученик:")));
    row->addWidget(m_pupil, 1);
    row->addStretch();
    connect(m_class, &QComboBox::currentIndexChanged, this, &JournalWindow::schedule);
    // Only Range shows the two dates and the dash between them. Any change of period reschedules
    // the figures.
    connect(m_period, &QComboBox::currentIndexChanged, this, [this, dash](int index) {
        const bool range = index == Range;
        m_from->setVisible(range);
        m_to->setVisible(range);
        dash->setVisible(range);
        schedule();
    });
    // The pupil field goes through m_pupilDelay, not schedule, so typing a name recomputes the
    // figures once.
    connect(m_pupil, &QLineEdit::textChanged, this, [this] { m_pupilDelay.start(); });
    return bar;
}

QWidget* JournalWindow::buildGamesTab() {
    m_games = new TableModel(this);
    // m_figures.Games holds indices into m_journal.Games(). This maps the index the model passes
    // to the game it stands for.
    const auto game = [this](int row) -> const Journal::Game& {
        return m_journal.Games()[std::size_t(m_figures.Games[std::size_t(row)])];
    };
    m_games->SetColumns({
        {QStringLiteral("Дата и время"), QStringLiteral("Начало игры по часам компьютера ученика"),
         [=](int r) { return StartedText(game(r)); }, [=](int r) { return game(r).StartedMs; }},
        {QStringLiteral("Ученик"),
         QStringLiteral("Имя, набранное перед игрой, или логин и компьютер"),
         [=, this](int r) { return m_journal.IdentityName(game(r).Identity); },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         [=, this](int r) {
             return QStringLiteral("логин «%1» на компьютере «%2»")
                 .arg(m_journal.Text(game(r).User), m_journal.Text(game(r).Computer));
         }},
        {QStringLiteral("Класс"), {}, [=, this](int r) { return m_journal.Text(game(r).Class); }},
        {QStringLiteral("Оценка"),
         {},
         [=](int r) { return GradeCaption(game(r).Grade); },
         [=](int r) { return game(r).Grade; },
         Qt::AlignCenter},
        {QStringLiteral("Верных"),
         QStringLiteral("Верных ответов"),
         [=](int r) { return game(r).Right; },
         {},
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Окончание"), {}, [=](int r) { return EndingCaption(game(r).Ending); }},
        {QStringLiteral("Длительность"), QStringLiteral("минуты:секунды"),
         [=](int r) { return DurationText(game(r).Seconds()); }, [=](int r) { return game(r).Seconds(); },
         Qt::AlignRight | Qt::AlignVCenter},
    });
    m_gamesView = MakeTable(m_games, QStringLiteral("games"));
    m_gamesView->setSortingEnabled(true);
    // Newest games first, until the teacher sorts otherwise.
    m_gamesView->sortByColumn(0, Qt::DescendingOrder);
    // Column 1, the pupil, takes the spare width.
    Widths(m_gamesView, {140, 260, 70, 70, 70, 130, 100}, 1);

    m_game = new TableModel(this);
    const auto shown = [this](int row) -> const Journal::Shown& {
        // This reads m_shownGame, so m_game must have no rows while that is -1; showGame sets the
        // row count to 0 in that case.
        return m_journal.Games()[std::size_t(m_shownGame)].Questions[std::size_t(row)];
    };
    const auto colour = [=](int r) -> QVariant {
        const Journal::Shown& s = shown(r);
        // Unanswered questions are grey; answered ones are green when right and red when wrong.
        return !s.Answered() ? kNoAnswer : s.AnsweredRight() ? kRight : kWrong;
    };
    m_game->SetColumns({
        {QStringLiteral("№"),
         QStringLiteral("Номер вопроса в игре"),
         [=](int r) { return int(shown(r).N); },
         {},
         Qt::AlignRight | Qt::AlignVCenter,
         {},
         colour},
        {QStringLiteral("Этап"),
         {},
         [=](int r) { return int(shown(r).Stage); },
         {},
         Qt::AlignCenter,
         {},
         colour},
        {QStringLiteral("Вопрос"),
         {},
         [=, this](int r) {
             return m_journal.Text(m_journal.Questions()[std::size_t(shown(r).Question)].Text);
         },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         [=, this](int r) {
             return QStringLiteral("%1, запись № %2")
                 .arg(m_journal.Text(shown(r).File))
                 .arg(shown(r).RecordNumber);
         },
         colour},
        {QStringLiteral("Ответ ученика"),
         {},
         [=, this](int r) {
             return shown(r).Answered() ? AnswerText(m_journal, shown(r), shown(r).Chosen)
                                        : QStringLiteral("— (нет ответа)");
         },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         {},
         colour},
        {QStringLiteral("Верный ответ"),
         {},
         [=, this](int r) { return AnswerText(m_journal, shown(r), shown(r).Right); },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         {},
         colour},
        {QStringLiteral("Подсказки"),
         {},
         [=, this](int r) {
             const Journal::Shown& s = shown(r);
             QStringList used;
             if (s.Hidden) {
                 QStringList hidden;
                 // Each of the four answers that 50:50 hid is quoted, for example "50:50 (убраны
                 // «А», «Б»)".
                 for (int a = 0; a < 4; ++a)
                     if (!s.Visible(a))
                         hidden << QStringLiteral("«%1»").arg(AnswerText(m_journal, s, a));
                 used << QStringLiteral("50:50 (убраны %1)").arg(hidden.join(QStringLiteral(", ")));
             }
             if (s.Hint)
                 used << QStringLiteral("учебник");
             if (s.Notes)
                 used << QStringLiteral("конспект");
             return used.join(QStringLiteral("; "));
         },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         {},
         colour},
        {QStringLiteral("Время"),
         QStringLiteral("От показа вопроса до ответа"),
         [=](int r) { return SecondsText(shown(r).Seconds); },
         [=](int r) { return shown(r).Seconds; },
         Qt::AlignRight | Qt::AlignVCenter,
         {},
         colour},
    });
    m_gameView = MakeTable(m_game, QStringLiteral("game"));
    // Alternating colours are off so that the right, wrong and unanswered backgrounds stay
    // visible.
    m_gameView->setAlternatingRowColors(false);
    Widths(m_gameView, {36, 44, 420, 190, 190, 220, 70}, 2);
    m_gameTitle = Title();

    // Moving to another game fills the lower table with that game's questions.
    connect(m_gamesView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalWindow::showGame);
    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(m_gameTitle);
    lowerLayout->addWidget(m_gameView, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_gamesView);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

QWidget* JournalWindow::buildPupilsTab() {
    m_pupils = new TableModel(this);
    const auto pupil = [this](int row) -> const PupilFigures& { return m_figures.Pupils[std::size_t(row)]; };
    // The sum of the counts over the pupil's (question, times) pairs. For example, {(7, 2), (9,
    // 1)} gives 3.
    const auto wrongCount = [=](int r) {
        int wrong = 0;
        for (const auto& [question, times] : pupil(r).Wrong)
            wrong += times;
        return wrong;
    };
    // This is appended to the tips of the three grade columns.
    const QString finished =
        QStringLiteral(" (по оконченным играм: выигранным, с неверным ответом или «СТОП»)");
    m_pupils->SetColumns({
        {QStringLiteral("Ученик"), QStringLiteral("Имя, набранное перед игрой, или логин и компьютер"),
         [=, this](int r) { return m_journal.IdentityName(pupil(r).Identity); }},
        {QStringLiteral("Класс"), {}, [=](int r) { return pupil(r).Classes.join(QStringLiteral(", ")); }},
        {QStringLiteral("Игр"),
         {},
         [=](int r) { return pupil(r).Games; },
         {},
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Лучшая"), QStringLiteral("Лучшая оценка") + finished,
         [=](int r) { return GradeCaption(pupil(r).Best); }, [=](int r) { return pupil(r).Best; },
         Qt::AlignCenter},
        {QStringLiteral("Последняя"), QStringLiteral("Оценка последней игры") + finished,
         [=](int r) { return GradeCaption(pupil(r).Last); }, [=](int r) { return pupil(r).Last; },
         Qt::AlignCenter},
        {QStringLiteral("Обычная"),
         QStringLiteral("Медиана оценок: половина игр не хуже, половина не лучше") + finished,
         [=](int r) { return GradeCaption(pupil(r).Usual); }, [=](int r) { return pupil(r).Usual; },
         Qt::AlignCenter},
        {QStringLiteral("Неверных ответов"), {}, wrongCount, {}, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Последняя игра"), QStringLiteral("По часам компьютера ученика"),
         [=, this](int r) { return StartedText(m_journal.Games()[std::size_t(pupil(r).LastGame)]); },
         [=, this](int r) { return m_journal.Games()[std::size_t(pupil(r).LastGame)].StartedMs; }},
    });
    m_pupilsView = MakeTable(m_pupils, QStringLiteral("pupils"));
    m_pupilsView->setSortingEnabled(true);
    m_pupilsView->sortByColumn(0, Qt::AscendingOrder);
    Widths(m_pupilsView, {260, 90, 60, 80, 90, 80, 130, 140}, 0);

    m_pupilWrong = new TableModel(this);
    const auto wrong = [this](int row) -> const std::pair<int, int>& {
        // A pair of a question id (an index into m_journal.Questions()) and how many times this
        // pupil answered it wrongly.
        return m_figures.Pupils[std::size_t(m_shownPupil)].Wrong[std::size_t(row)];
    };
    const auto question = [this](int id) -> const Journal::Question& {
        return m_journal.Questions()[std::size_t(id)];
    };
    m_pupilWrong->SetColumns({
        {QStringLiteral("Вопрос, на который дан неверный ответ"),
         {},
         [=, this](int r) { return m_journal.Text(question(wrong(r).first).Text); }},
        {QStringLiteral("Класс"),
         {},
         [=, this](int r) { return m_journal.Text(question(wrong(r).first).Class); }},
        {QStringLiteral("Раз"),
         {},
         [=](int r) { return wrong(r).second; },
         {},
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Верный ответ"),
         {},
         [=, this](int r) { return m_journal.Text(question(wrong(r).first).RightAnswer); }},
    });
    m_pupilView = MakeTable(m_pupilWrong, QStringLiteral("pupil"));
    // Most often wrong first, until the teacher sorts otherwise.
    m_pupilView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts by the indicator at once. With the section set to -1 first, no column
    // is sorted and the rows keep the order they come in.
    m_pupilView->setSortingEnabled(true);
    Widths(m_pupilView, {520, 80, 50, 240}, 0);
    m_pupilTitle = Title();
    // Moving to another pupil fills the lower table with that pupil's wrong answers.
    connect(m_pupilsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalWindow::showPupil);

    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(m_pupilTitle);
    lowerLayout->addWidget(m_pupilView, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_pupilsView);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

QWidget* JournalWindow::buildQuestionsTab() {
    m_questions = new TableModel(this);
    const auto q = [this](int row) -> const QuestionFigures& {
        // Rows index m_figures.Questions. Each entry's Question field indexes
        // m_journal.Questions().
        return m_figures.Questions[std::size_t(row)];
    };
    const auto question = [this](const QuestionFigures& figures) -> const Journal::Question& {
        return m_journal.Questions()[std::size_t(figures.Question)];
    };
    // Any flag at all colours every cell of the row.
    const auto flagged = [=](int r) -> QVariant { return q(r).Flags ? QVariant(kFlagged) : QVariant(); };
    // Each flag that is set, in kQuestionFlags order, gives a bold caption and its explanation,
    // separated by blank lines. There is no tip when no flag is set.
    const auto flagTip = [=](int r) -> QVariant {
        QStringList tips;
        for (QuestionFlag flag : kQuestionFlags)
            if (q(r).Flags & flag)
                tips << QStringLiteral("<b>%1</b>: %2").arg(FlagCaption(flag), FlagExplanation(flag));
        return tips.isEmpty() ? QVariant() : QVariant(tips.join(QStringLiteral("<br><br>")));
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_questions->SetColumns({
        {QStringLiteral("Вопрос"),
         {},
         [=, this](int r) { return m_journal.Text(question(q(r)).Text); },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         [=, this](int r) {
             const QuestionFigures& f = q(r);
             QString tip =
                 QStringLiteral("%1\nВерный ответ: %2")
                     .arg(m_journal.Text(question(f).Text), m_journal.Text(question(f).RightAnswer));
             // The file and record are added only when the question was found in the current stage
             // files.
             if (!f.File.isEmpty())
                 tip += QStringLiteral("\n%1, запись № %2").arg(f.File).arg(f.Record);
             return tip;
         },
         flagged},
        {QStringLiteral("Класс"),
         {},
         [=, this](int r) { return m_journal.Text(question(q(r)).Class); },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         {},
         flagged},
        {QStringLiteral("Показан"),
         QStringLiteral("Сколько раз вопрос был показан"),
         [=](int r) { return q(r).Shown; },
         {},
         right,
         {},
         flagged},
        {QStringLiteral("Отвечен"),
         QStringLiteral("Сколько раз на него ответили (не «СТОП» и не оставленная игра)"),
         [=](int r) { return q(r).Answered; },
         {},
         right,
         {},
         flagged},
        {QStringLiteral("Верно"), QStringLiteral("Доля верных среди данных ответов"),
         [=](int r) { return PercentText(q(r).Facility); }, [=](int r) { return Number(q(r).Facility); },
         right, [=](int r) { return QStringLiteral("%1 из %2").arg(q(r).Right).arg(q(r).Answered); },
         flagged},
        {QStringLiteral("95 %"),
         QStringLiteral("Где с вероятностью 95 % лежит настоящая доля верных ответов (интервал Уилсона): "
                        "чем меньше ответов, тем он шире"),
         [=](int r) { return IntervalText(q(r).Low, q(r).High); },
         [=](int r) { return Number(q(r).Low); },
         right,
         {},
         flagged},
        {QStringLiteral("Время"),
         QStringLiteral("Медиана времени ответа"),
         [=](int r) { return SecondsText(q(r).SecondsMedian); },
         [=](int r) { return Number(q(r).SecondsMedian); },
         right,
         {},
         flagged},
        {QStringLiteral("Подсказки"),
         QStringLiteral("Сколько раз на этом вопросе взяли подсказку"),
         [=](int r) { return q(r).Lifelines; },
         {},
         right,
         [=](int r) {
             return QStringLiteral("«50:50»: %1, «Учебник»: %2, «Конспект»: %3")
                 .arg(q(r).FiftyFifty)
                 .arg(q(r).Hints)
                 .arg(q(r).Notes);
         },
         flagged},
        {QStringLiteral("Отметки"),
         QStringLiteral("Наведите указатель на отметку: там сказано, что она значит"),
         [=](int r) {
             QStringList names;
             for (QuestionFlag flag : kQuestionFlags)
                 if (q(r).Flags & flag)
                     names << FlagCaption(flag);
             return names.join(QStringLiteral("; "));
         },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         flagTip,
         flagged},
    });
    // As with the pupil's wrong answers, the -1 indicator keeps the incoming order when sorting is
    // enabled.
    m_questionsView = MakeTable(m_questions, QStringLiteral("questions"));
    m_questionsView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_questionsView->setSortingEnabled(true);
    Widths(m_questionsView, {400, 60, 70, 70, 60, 80, 70, 80, 380}, 0);

    m_answers = new TableModel(this);
    const auto d = [this](int row) -> const DistractorFigures& {
        // This reads m_shownQuestion, which showQuestion keeps in step with the row count of
        // m_answers.
        return m_figures.Questions[std::size_t(m_shownQuestion)].Distractors[std::size_t(row)];
    };
    m_answers->SetColumns({
        {QStringLiteral("Неверный ответ"), {}, [=, this](int r) { return m_journal.Text(d(r).Answer); }},
        {QStringLiteral("Был виден"),
         QStringLiteral(
             "Сколько раз этот ответ был на экране, когда ученик ответил неверно (если «50:50» его убрал, "
             "не считается)"),
         [=](int r) { return d(r).Visible; },
         {},
         right},
        {QStringLiteral("Выбран"), {}, [=](int r) { return d(r).Chosen; }, {}, right},
        {QStringLiteral("Доля"),
         QStringLiteral("Доля неверных ответов, пришедшихся на этот, там, где он был виден"),
         [=](int r) { return PercentText(d(r).Share()); }, [=](int r) { return Number(d(r).Share()); },
         right},
    });
    m_answersView = MakeTable(m_answers, QStringLiteral("answers"));
    Widths(m_answersView, {360, 90, 80, 80}, 0);
    m_questionTitle = Title();
    m_editorButton = new QPushButton(QStringLiteral("Открыть в редакторе"));
    m_editorButton->setObjectName(QStringLiteral("openInEditor"));
    connect(m_editorButton, &QPushButton::clicked, this, &JournalWindow::OpenInEditor);
    connect(m_questionsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalWindow::showQuestion);
    // By the time of a double-click, its first press has already made the row current, so
    // showQuestion has set m_shownQuestion for OpenInEditor.
    connect(m_questionsView, &QTableView::doubleClicked, this, &JournalWindow::OpenInEditor);

    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(m_questionTitle, 1);
    head->addWidget(m_editorButton, 0, Qt::AlignTop);
    lowerLayout->addLayout(head);
    lowerLayout->addWidget(m_answersView, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_questionsView);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

QWidget* JournalWindow::buildProblemsTab() {
    m_problems = new TableModel(this);
    const auto p = [this](int row) -> const Problem& { return m_figures.Problems[std::size_t(row)]; };
    m_problems->SetColumns({
        {QStringLiteral("Что"),
         {},
         [=](int r) { return ProblemKindCaption(p(r).Kind); },
         [=](int r) { return int(p(r).Kind); }},
        {QStringLiteral("Файл"), {}, [=](int r) { return p(r).Path; }},
        {QStringLiteral("Подробно"),
         {},
         [=](int r) { return p(r).Message; },
         {},
         Qt::AlignLeft | Qt::AlignVCenter,
         [=](int r) { return p(r).Message; }},
    });
    m_problemsView = MakeTable(m_problems, QStringLiteral("problems"));
    // The -1 indicator keeps the incoming order when sorting is enabled.
    m_problemsView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_problemsView->setSortingEnabled(true);
    Widths(m_problemsView, {130, 330}, 2);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(QStringLiteral(
        "Записи, которые не учтены ни в одной цифре: их нельзя прочитать, они повторяют другую запись, или "
        "их "
        "вопросов нет в нынешних файлах вопросов класса (вопрос изменили после игры, или запись подделана). "
        "«Не сверено» — классы, чьих файлов вопросов на этом компьютере нет: их игры учтены, но вопросы не "
        "сверены "
        "(Файл → Папка вопросов)."));
    note->setWordWrap(true);
    note->setContentsMargins(4, 4, 4, 4);
    auto* detail = Title();
    connect(m_problemsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, detail] {
        // With no row selected the detail is empty. A problem without a path shows only its
        // message; otherwise it shows "path: message". Both are HTML-escaped because the label
        // shows rich text.
        const int item = m_problems->Item(m_problemsView->currentIndex().row());
        detail->setText(item < 0 ? QString()
                        : m_figures.Problems[std::size_t(item)].Path.isEmpty()
                            ? m_figures.Problems[std::size_t(item)].Message.toHtmlEscaped()
                            : QStringLiteral("<b>%1</b>: %2")
                                  .arg(m_figures.Problems[std::size_t(item)].Path.toHtmlEscaped(),
                                       m_figures.Problems[std::size_t(item)].Message.toHtmlEscaped()));
    });
    layout->addWidget(note);
    layout->addWidget(m_problemsView, 1);
    layout->addWidget(detail);
    return page;
}

void JournalWindow::OpenFolder(const QString& folder) {
    // The old reader and any running computation must be gone before m_journal is cleared, because
    // both use it.
    stopReading();
    m_journal.Clear();
    m_figures = Figures();
    m_folder = QDir(folder).absolutePath();
    // These indices pointed into the old figures.
    m_shownGame = m_shownPupil = m_shownQuestion = -1;
    m_doneOwed = m_lookOwed = false;
    setWindowTitle(QStringLiteral("Журнал «Бравикона» — %1").arg(QDir::toNativeSeparators(m_folder)));
    m_pages->setCurrentIndex(1);
    // Recomputing the empty journal clears the tables and charts before the new reading begins.
    recompute();

    m_thread = new QThread(this);
    // The worker has no parent so that it can move to the thread. It is deleted after the thread
    // finishes.
    m_worker = new IndexWorker(m_folder, m_database);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_worker, &IndexWorker::Start);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &IndexWorker::Loaded, this, &JournalWindow::loaded);
    connect(m_worker, &IndexWorker::Changed, this, &JournalWindow::changed);
    connect(m_worker, &IndexWorker::Progress, this, &JournalWindow::progress);
    connect(m_worker, &IndexWorker::Idle, this, &JournalWindow::idle);
    connect(m_worker, &IndexWorker::Warning, this,
            [this](const QString& message) { statusBar()->showMessage(message, 15000); });
    connect(m_worker, &IndexWorker::Failed, this, [this](const QString& message) {
        // A failed reading still emits ReadingDone, so its listeners learn that reading has ended.
        m_reading = false;
        m_progress->hide();
        JournalAsks().Inform(this, QStringLiteral("Журнал не открыт"), message);
        emit ReadingDone();
    });
    // This is set before the thread starts, so schedule uses the slow reading delay and idle
    // treats its first call as the end of the first reading.
    m_reading = true;
    m_thread->start();
}

void JournalWindow::stopReading() {
    // The computation reads m_journal, and queued deltas belong to the folder being left, so both
    // are dealt with before the thread goes.
    m_computation.waitForFinished();
    m_pending.clear();
    if (!m_thread)
        return;
    // The worker is asked to cancel before the thread's event loop quits, and the thread is
    // deleted only after wait() returns.
    m_worker->Cancel();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker = nullptr;
    m_reading = false;
    m_progress->hide();
}

void JournalWindow::take(const SharedDelta& delta, bool reset) {
    // The figures are computed from the journal on another thread: it changes only in between.
    if (m_computation.isRunning()) {
        // Deltas are kept in arrival order with their reset flag; computed applies them once the
        // computation has finished.
        m_pending.emplace_back(delta, reset);
        return;
    }
    if (reset)
        m_journal.Clear();
    m_journal.Apply(*delta);
}

void JournalWindow::loaded(SharedDelta delta, const QString& folder) {
    // The journal stored for this folder arrives whole, so it replaces whatever m_journal held.
    take(delta, true);
    // When computed has shown this stored state, it asks the worker to look over the folder for
    // changes.
    m_lookOwed = true;
    // The folder the worker reports replaces the one opened, and it is saved as the last folder.
    m_folder = folder;
    SetLastFolderSetting(folder);
    m_recompute.stop();
    recompute();
}

void JournalWindow::changed(SharedDelta delta) {
    // A change adds to the journal rather than replacing it, and may be merged with others before
    // the next recompute.
    take(delta, false);
    schedule();
}

void JournalWindow::progress(int done, int total) {
    // A few files are read in a blink; a first reading of a large journal shows how far it is.
    if (total < 200 || done >= total)
        return;
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_progress->show();
}

void JournalWindow::idle() {
    m_progress->hide();
    // true only for the first idle after OpenFolder or Refresh.
    const bool first = m_reading;
    m_reading = false;
    // Done once the figures show what was read.
    m_doneOwed = true;
    // When figures are still owed, they are computed now, and computed emits ReadingDone. If a
    // computation is already running, its own computed emits it. Otherwise the figures are current
    // and it is emitted here.
    if (m_recompute.isActive() || first) {
        m_recompute.stop();
        recompute();
    } else if (!m_computation.isRunning()) {
        m_doneOwed = false;
        emit ReadingDone();
    }
}

void JournalWindow::schedule() {
    // While a large journal is first read, the figures follow every second or so, but never take
    // more than about a tenth of the time from the reading.
    if (!m_recompute.isActive())
        m_recompute.start(m_reading ? int(std::max<qint64>(1000, 10 * m_recomputeMs)) : 0);
}

Filter JournalWindow::CurrentFilter() const {
    Filter filter;
    // An empty string for "все классы", which filters nothing.
    filter.Class = m_class->currentData().toString();
    const QDate today = QDate::currentDate();
    switch (m_period->currentIndex()) {
    case ThisLesson:
        // Games from the last 45 minutes, by the clock of this computer.
        filter.SinceMs = QDateTime::currentMSecsSinceEpoch() - kLessonMs;
        break;
    case Today:
        filter.From = filter.To = today;
        break;
    case ThisWeek:
        // From the Monday of this week (dayOfWeek gives 1 for Monday): on a Wednesday (3), that is
        // addDays(-2). To is left unset.
        filter.From = today.addDays(1 - today.dayOfWeek());
        break;
    case Range:
        filter.From = m_from->date();
        filter.To = m_to->date();
        break;
    default:
        break;
    }
    // Spaces around the text are ignored, so a field of blanks filters nothing.
    filter.Pupil = m_pupil->text().trimmed();
    return filter;
}

void JournalWindow::fillClasses() {
    QSet<int> ids;
    // Removed games do not count, so a class with only removed games drops out of the list.
    for (const Journal::Game& game : m_journal.Games())
        if (!game.Removed)
            ids.insert(game.Class);
    QStringList names;
    for (int id : ids)
        names << m_journal.Text(id);
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    // Numeric mode orders "9а" before "10а" rather than by their first character.
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QStringList present;
    for (int i = 1; i < m_class->count(); ++i)
        present << m_class->itemData(i).toString();
    // When the list is unchanged, the combo box is left alone and the selection stays put.
    if (present == names)
        return;
    const QString current = m_class->currentData().toString();
    // Blocking signals keeps the rebuild from firing currentIndexChanged, which would schedule
    // another recompute.
    const QSignalBlocker block(m_class);
    while (m_class->count() > 1)
        m_class->removeItem(1);
    for (const QString& name : names)
        m_class->addItem(name, name);
    // A class that is still selected stays in the list even after its last game is gone, so the
    // filter is not dropped silently.
    if (!current.isEmpty() && !names.contains(current))
        m_class->addItem(current, current);
    // findData gives -1 when nothing matches, and max turns that into item 0; an empty current
    // already matches item 0's empty data.
    m_class->setCurrentIndex(std::max(0, m_class->findData(current)));
}

void JournalWindow::recompute() {
    m_recompute.stop();
    if (m_computation.isRunning()) {
        // computed sees this flag and schedules a new run once the current one ends.
        m_computeAgain = true;
        return;
    }
    fillClasses();
    // Its elapsed time, taken in computed, sets the next throttle in schedule.
    m_computeClock.start();
    // The figures of 100,000 games take a good part of a second: the window answers meanwhile.
    m_computation.setFuture(
        QtConcurrent::run([this, filter = CurrentFilter()] { return Compute(m_journal, filter, m_stages); }));
}

void JournalWindow::computed() {
    install(m_computation.result());
    m_recomputeMs = m_computeClock.elapsed();
    // What was stored is on show: now the folder may be looked over for what changed since.
    if (m_lookOwed && m_pending.empty() && m_worker) {
        m_lookOwed = false;
        QMetaObject::invokeMethod(m_worker, &IndexWorker::Refresh, Qt::QueuedConnection);
    }
    // In arrival order; a reset delta first clears everything applied before it.
    for (const auto& [delta, reset] : m_pending) {
        if (reset)
            m_journal.Clear();
        m_journal.Apply(*delta);
    }
    // The journal changed after the figures just installed were computed, so they are computed
    // again.
    if (!m_pending.empty()) {
        m_pending.clear();
        m_computeAgain = true;
    }
    if (m_computeAgain) {
        m_computeAgain = false;
        schedule();
    }
    emit Updated();
    // ReadingDone is emitted only when no recompute is pending or running, so the figures its
    // listeners see include everything read.
    if (m_doneOwed && !m_recompute.isActive() && !m_computation.isRunning()) {
        m_doneOwed = false;
        emit ReadingDone();
    }
}

void JournalWindow::install(Figures figures) {
    // What is selected now, to select it again in the new figures.
    const QString gamePath = m_shownGame >= 0 && m_shownGame < int(m_journal.Games().size()) &&
                                     m_gamesView->currentIndex().isValid()
                                 ? m_journal.Games()[std::size_t(m_shownGame)].Path
                                 : QString();
    // This reads the old m_figures, before the move below replaces them.
    const int pupilIdentity = m_shownPupil >= 0 ? m_figures.Pupils[std::size_t(m_shownPupil)].Identity : -1;
    const int questionId =
        m_shownQuestion >= 0 ? m_figures.Questions[std::size_t(m_shownQuestion)].Question : -1;

    m_figures = std::move(figures);
    // The old indices would point into the new figures. The show* calls below set them again.
    m_shownGame = m_shownPupil = m_shownQuestion = -1;
    m_games->SetRows(int(m_figures.Games.size()));
    m_pupils->SetRows(int(m_figures.Pupils.size()));
    m_questions->SetRows(int(m_figures.Questions.size()));
    m_problems->SetRows(int(m_figures.Problems.size()));
    m_charts->Show(m_figures);

    // Row 0 is selected when nothing was selected or the old item is gone; RowOf gives the sorted
    // view row of an item, and -1 falls back to 0.
    int gameRow = 0, pupilRow = 0, questionRow = 0;
    if (!gamePath.isEmpty())
        for (std::size_t i = 0; i < m_figures.Games.size(); ++i)
            if (m_journal.Games()[std::size_t(m_figures.Games[i])].Path == gamePath)
                gameRow = std::max(0, m_games->RowOf(int(i)));
    if (pupilIdentity >= 0)
        for (std::size_t i = 0; i < m_figures.Pupils.size(); ++i)
            if (m_figures.Pupils[i].Identity == pupilIdentity)
                pupilRow = std::max(0, m_pupils->RowOf(int(i)));
    if (questionId >= 0)
        for (std::size_t i = 0; i < m_figures.Questions.size(); ++i)
            if (m_figures.Questions[i].Question == questionId)
                questionRow = std::max(0, m_questions->RowOf(int(i)));
    SelectRow(m_gamesView, gameRow);
    SelectRow(m_pupilsView, pupilRow);
    SelectRow(m_questionsView, questionRow);
    // Selecting the same row again emits no currentRowChanged, so the detail panes are refreshed
    // explicitly from the new figures.
    showGame();
    showPupil();
    showQuestion();

    m_tabs->setTabText(0, QStringLiteral("Игры (%1)").arg(m_figures.Games.size()));
    m_tabs->setTabText(1, QStringLiteral("Ученики (%1)").arg(m_figures.Pupils.size()));
    m_tabs->setTabText(2, QStringLiteral("Вопросы (%1)").arg(m_figures.Questions.size()));
    m_tabs->setTabText(4, QStringLiteral("Замечания (%1)").arg(m_figures.Problems.size()));
    QString status = QStringLiteral("Игр: %1 · записей в папке: %2")
                         .arg(m_figures.Games.size())
                         .arg(m_journal.FileCount());
    // SetAside counts records left out of every figure, which the «Замечания» tab lists.
    if (m_figures.SetAside)
        status += QStringLiteral(" · не учтено: %1 (см. «Замечания»)").arg(m_figures.SetAside);
    if (m_stages.QuestionsRoot().isEmpty())
        status += QStringLiteral(" · папка вопросов не указана");
    m_status->setText(status);
    updateActions();
}

void JournalWindow::showGame() {
    // Item maps the sorted view row to an index into m_figures.Games, whose value is the game's
    // index in m_journal.Games().
    const int item = m_games->Item(m_gamesView->currentIndex().row());
    m_shownGame = item >= 0 ? m_figures.Games[std::size_t(item)] : -1;
    if (m_shownGame < 0) {
        m_gameTitle->setText(
            QStringLiteral("Выберите игру: здесь будут её вопросы, ответ ученика и верный ответ."));
        m_game->SetRows(0);
        return;
    }
    const Journal::Game& game = m_journal.Games()[std::size_t(m_shownGame)];
    m_gameTitle->setText(QStringLiteral("<b>%1</b>, %2, %3 — оценка %4, %5; логин «%6» на «%7»")
                             .arg(m_journal.IdentityName(game.Identity).toHtmlEscaped(),
                                  m_journal.Text(game.Class).toHtmlEscaped(), StartedText(game),
                                  GradeCaption(game.Grade), EndingCaption(game.Ending),
                                  m_journal.Text(game.User).toHtmlEscaped(),
                                  m_journal.Text(game.Computer).toHtmlEscaped()));
    m_game->SetRows(int(game.Questions.size()));
}

void JournalWindow::showPupil() {
    const int item = m_pupils->Item(m_pupilsView->currentIndex().row());
    // Unlike m_shownGame, this is an index into m_figures.Pupils.
    m_shownPupil = item;
    if (item < 0) {
        m_pupilTitle->setText(
            QStringLiteral("Выберите ученика: здесь будут вопросы, на которые он ответил неверно."));
        m_pupilWrong->SetRows(0);
        // Deleting a pupil's records depends on whether a pupil is shown, so the actions are
        // updated on each change.
        updateActions();
        return;
    }
    const PupilFigures& pupil = m_figures.Pupils[std::size_t(item)];
    m_pupilTitle->setText(pupil.Wrong.empty()
                              ? QStringLiteral("<b>%1</b>: неверных ответов нет.")
                                    .arg(m_journal.IdentityName(pupil.Identity).toHtmlEscaped())
                              : QStringLiteral("<b>%1</b>: вопросы, на которые дан неверный ответ")
                                    .arg(m_journal.IdentityName(pupil.Identity).toHtmlEscaped()));
    m_pupilWrong->SetRows(int(pupil.Wrong.size()));
    updateActions();
}

void JournalWindow::showQuestion() {
    const int item = m_questions->Item(m_questionsView->currentIndex().row());
    // An index into m_figures.Questions, which Distractors and OpenInEditor read.
    m_shownQuestion = item;
    if (item < 0) {
        m_questionTitle->setText(
            QStringLiteral("Выберите вопрос: здесь будет, какие неверные ответы выбирают."));
        m_answers->SetRows(0);
        m_editorButton->setEnabled(false);
        return;
    }
    const QuestionFigures& q = m_figures.Questions[std::size_t(item)];
    const Journal::Question& question = m_journal.Questions()[std::size_t(q.Question)];
    QString title = QStringLiteral("<b>%1</b><br>Верный ответ: «%2».")
                        .arg(m_journal.Text(question.Text).toHtmlEscaped(),
                             m_journal.Text(question.RightAnswer).toHtmlEscaped());
    if (!q.File.isEmpty())
        title += QStringLiteral(" Сейчас: %1, запись № %2 в «%3».")
                     .arg(q.File.toHtmlEscaped())
                     .arg(q.Record)
                     .arg(QDir::toNativeSeparators(q.Folder).toHtmlEscaped());
    else
        title += QStringLiteral(" Файлы вопросов класса не найдены (Файл → Папка вопросов).");
    m_questionTitle->setText(title);
    m_answers->SetRows(int(q.Distractors.size()));
    // Without a stage file to point at, the editor cannot be opened on this question.
    m_editorButton->setEnabled(!q.File.isEmpty());
    m_editorButton->setToolTip(q.File.isEmpty()
                                   ? QStringLiteral("Файлы вопросов класса на этом компьютере не найдены")
                                   : QStringLiteral("Редактор вопросов откроет «%1» на этом вопросе")
                                         .arg(QDir::toNativeSeparators(q.Folder)));
}

void JournalWindow::updateActions() {
    // Export and refresh need an open folder; the deletions also need at least one game.
    const bool open = !m_folder.isEmpty();
    Action(QStringLiteral("export"))->setEnabled(open);
    Action(QStringLiteral("refresh"))->setEnabled(open);
    Action(QStringLiteral("deletePupil"))->setEnabled(open && m_journal.GameCount() > 0);
    Action(QStringLiteral("deleteOlder"))->setEnabled(open && m_journal.GameCount() > 0);
}

void JournalWindow::Refresh() {
    if (m_worker) {
        // A refresh is treated like a reading: the figures are throttled meanwhile, and idle
        // recomputes them at once.
        m_reading = true;
        // Queued, so Refresh runs on the worker's thread.
        QMetaObject::invokeMethod(m_worker, &IndexWorker::Refresh, Qt::QueuedConnection);
    }
}

void JournalWindow::Export() {
    if (m_folder.isEmpty())
        return;
    // A dated file name in Documents, for example "журнал-…-….xlsx"; the first filter makes xlsx
    // the one proposed.
    const QString start =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("журнал-%1.xlsx")
                          .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = JournalAsks().ChooseSaveFile(
        this, QStringLiteral("Экспорт журнала"), start,
        QStringLiteral("Книга Excel (*.xlsx);;Таблица игр для журнала оценок, CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const int names = JournalAsks().Ask(
        this, QStringLiteral("Экспорт журнала"),
        QStringLiteral(
            "Имена учеников в файле оставить или заменить кодами «Ученик 1», «Ученик 2»…? Коды нужны, "
            "когда файл уходит за пределы школы; логины тогда тоже не пишутся."),
        {QStringLiteral("Оставить имена"), QStringLiteral("Заменить кодами"), QStringLiteral("Отмена")});
    // 0 keeps the names and 1 replaces them with codes. "Отмена" (2), or -1 for no button, exports
    // nothing.
    if (names != 0 && names != 1)
        return;
    // The status line reports success; ExportTo has already shown the error on failure.
    if (ExportTo(path, names == 1))
        statusBar()->showMessage(QStringLiteral("Записано: %1").arg(QDir::toNativeSeparators(path)), 10000);
}

bool JournalWindow::ExportTo(const QString& path, bool codes) {
    QString error;
    // The export uses the figures on show, so the filter in effect limits what is written.
    if (ExportFile(path, m_journal, m_figures, codes, &error))
        return true;
    JournalAsks().Inform(this, QStringLiteral("Экспорт не удался"), error);
    return false;
}

void JournalWindow::removeFiles(const QStringList& paths, const QString& what) {
    // paths are relative to m_folder. Deletion reports the paths removed and the failures.
    const Deletion deletion = DeleteRecords(m_folder, paths);
    QStringList folders;
    for (const QString& path : deletion.Removed) {
        // The folders that lost files are collected once each, so the worker can look at them
        // again.
        const QString folder = QFileInfo(m_folder + QLatin1Char('/') + path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    if (m_worker && !folders.isEmpty())
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, folders] { worker->Touch(folders); }, Qt::QueuedConnection);
    // On failure the message gives the count removed out of the count asked for, and the paths
    // that failed.
    if (!deletion.Failures.isEmpty())
        JournalAsks().Inform(this, QStringLiteral("Не всё удалено"),
                             QStringLiteral("Удалено %1 из %2 (%3). Не удалось:\n%4")
                                 .arg(deletion.Removed.size())
                                 .arg(paths.size())
                                 .arg(what, deletion.Failures.join(QLatin1Char('\n'))));
    else
        statusBar()->showMessage(
            QStringLiteral("Удалено записей: %1 (%2)").arg(deletion.Removed.size()).arg(what), 10000);
}

void JournalWindow::DeletePupilRecords() {
    if (m_journal.GameCount() == 0)
        return;
    int identity = -1;
    // On the «Ученики» tab with a pupil shown, that pupil is used without asking.
    if (m_tabs->currentIndex() == 1 && m_shownPupil >= 0) {
        identity = m_figures.Pupils[std::size_t(m_shownPupil)].Identity;
    } else {
        QSet<int> seen;
        QStringList names;
        QHash<QString, int> byName;
        // One name per identity, from games not already removed. byName maps each shown name back
        // to its identity.
        for (const Journal::Game& game : m_journal.Games()) {
            if (game.Removed || seen.contains(game.Identity))
                continue;
            seen.insert(game.Identity);
            names << m_journal.IdentityName(game.Identity);
            byName.insert(names.back(), game.Identity);
        }
        QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
        std::sort(names.begin(), names.end(),
                  [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        const QString name = JournalAsks().ChooseItem(this, QStringLiteral("Удалить записи ученика"),
                                                      QStringLiteral("Чьи записи удалить:"), names);
        if (name.isEmpty())
            return;
        identity = byName.value(name, -1);
    }
    if (identity < 0)
        return;
    const QStringList paths = RecordsOf(m_journal, identity);
    const QString name = m_journal.IdentityName(identity);
    // The last button, "Отмена", is the default; only 0 goes on to delete.
    if (JournalAsks().Ask(
            this, QStringLiteral("Удалить записи ученика"),
            QStringLiteral("Удалить все записи ученика «%1»: %2 (файлы из папки журнала, со всеми "
                           "копиями)? Удалённое не вернуть.")
                .arg(name)
                .arg(paths.size()),
            {QStringLiteral("Удалить %1").arg(paths.size()), QStringLiteral("Отмена")}) != 0)
        return;
    removeFiles(paths, name);
}

void JournalWindow::DeleteOlderRecords() {
    if (m_journal.GameCount() == 0)
        return;
    const QDate day = JournalAsks().ChooseDate(
        this, QStringLiteral("Удалить старые записи"),
        QStringLiteral("Удалить записи игр, сыгранных раньше этого дня:"), QDate::currentDate().addYears(-1));
    if (!day.isValid())
        return;
    const QStringList paths = RecordsBefore(m_journal, day);
    const QString when = day.toString(QStringLiteral("dd.MM.yyyy"));
    // With nothing older than that day, the teacher is told so and no confirmation is asked.
    if (paths.isEmpty()) {
        JournalAsks().Inform(this, QStringLiteral("Удалить старые записи"),
                             QStringLiteral("Игр раньше %1 в журнале нет.").arg(when));
        return;
    }
    if (JournalAsks().Ask(
            this, QStringLiteral("Удалить старые записи"),
            QStringLiteral("Удалить записи игр, сыгранных раньше %1: %2 (файлы из папки журнала)? "
                           "Удалённое не вернуть.")
                .arg(when)
                .arg(paths.size()),
            {QStringLiteral("Удалить %1").arg(paths.size()), QStringLiteral("Отмена")}) != 0)
        return;
    // The summary reads, for example, "до 01.09.…".
    removeFiles(paths, QStringLiteral("до %1").arg(when));
}

void JournalWindow::ChooseQuestionsFolder() {
    const QString folder = JournalAsks().ChooseFolder(
        this,
        QStringLiteral(
            "Папка вопросов: общая папка класса («сеть» или «Бравикон») или папка с файлами вопросов"),
        m_stages.QuestionsRoot().isEmpty() ? QDir::homePath() : m_stages.QuestionsRoot());
    if (!folder.isEmpty())
        SetQuestionsFolder(folder);
}

void JournalWindow::SetQuestionsFolder(const QString& folder) {
    // The setting is saved first, so it holds even while a computation is still being waited for.
    SetQuestionsFolderSetting(folder);
    m_computation.waitForFinished(); // the stage files are the computation's while it runs
    m_stages.SetQuestionsRoot(folder);
    // The figures are computed again so the questions are matched against the new folder's stage
    // files.
    recompute();
}

void JournalWindow::OpenInEditor() {
    if (m_shownQuestion < 0)
        return;
    const QuestionFigures& q = m_figures.Questions[std::size_t(m_shownQuestion)];
    // Without a stage file there is nothing for the editor to open, so the teacher is pointed to
    // the question folder instead.
    if (q.File.isEmpty()) {
        JournalAsks().Inform(
            this, QStringLiteral("Открыть в редакторе"),
            QStringLiteral("Файлы вопросов этого класса на этом компьютере не найдены. Укажите папку "
                           "вопросов: Файл → Папка вопросов."));
        return;
    }
    // Beside this program (installed, or in the build folder), else wherever the system finds it.
    QString editor = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bravikon-editor"));
    if (!QFileInfo(editor).isExecutable())
        editor = QStringLiteral("bravikon-editor");
    if (!JournalAsks().Start(
            editor, {q.Folder, QStringLiteral("--at"), QStringLiteral("%1:%2").arg(q.File).arg(q.Record)}))
        JournalAsks().Inform(this, QStringLiteral("Открыть в редакторе"),
                             QStringLiteral("Редактор вопросов (bravikon-editor) не запустился."));
}

void JournalWindow::closeEvent(QCloseEvent* event) {
    // The reading thread and any computation end before the window closes.
    stopReading();
    event->accept();
}

} // namespace bravikon::journalview
