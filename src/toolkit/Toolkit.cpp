// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's core: components, handlers and their errors, message boxes, the application.

#include "toolkit/Toolkit.h"
#include "system/FileAccess.h"
#include "system/Problem.h"
#include "toolkit/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace bravikon {

int PointsToPixels(int points) {
    // Rounded as the classic toolkit does: 8 pt -> 11 px, 10 pt -> 13 px, 11 pt -> 15 px.
    const int px = (points * 96 + 36) / 72;
    return px < 1 ? 1 : px;
}

// ---- handlers ----------------------------------------------------------------------------------

void RunHandler(const std::function<void()>& handler) {
    if (!handler)
        return;
    const NetworkWaitBudget budget;
    try {
        handler();
    } catch (const std::exception& error) {
        Application()->HandleException(error);
    } catch (...) {
        Application()->HandleException(Exception(QStringLiteral("Неизвестная ошибка.")));
    }
}

namespace {

// While a handler waits, the window system's requests to close a window are kept for afterwards:
// closing the main window in the middle of a handler would release what the handler still reads.
class CloseRequestsHeld : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow())
            return false;
        if (!held.contains(watched))
            held << static_cast<QWidget*>(watched);
        event->ignore(); // the window stays
        return true;
    }
    QList<QPointer<QWidget>> held;
};

CloseRequestsHeld* g_closeRequests = nullptr;
int g_busyWaits = 0;

} // namespace

void BeginBusyWait() {
    if (++g_busyWaits == 1 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        g_closeRequests = new CloseRequestsHeld;
        qApp->installEventFilter(g_closeRequests);
    }
    ContinueBusyWait();
}

void ContinueBusyWait() {
    // Paints and timers, but no clicks or keys: those would start another handler in this one.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EndBusyWait() {
    if (--g_busyWaits > 0 || !g_closeRequests)
        return;
    QGuiApplication::restoreOverrideCursor();
    const QList<QPointer<QWidget>> held = std::move(g_closeRequests->held);
    delete g_closeRequests;
    g_closeRequests = nullptr;
    for (const QPointer<QWidget>& window : held)
        if (window)
            window->close();
}

// ---- components --------------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner, const QString& name) : Name(name), Owner(owner) {
    if (Owner)
        Owner->m_components.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (Owner) {
        auto& siblings = Owner->m_components;
        std::erase(siblings, this);
    }
}

void TComponent::DestroyComponents() {
    while (!m_components.empty())
        delete m_components.back(); // its destructor takes it off the list
}

TComponent* TComponent::FindComponent(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (TComponent* component : m_components)
        if (component->Name.compare(name, Qt::CaseInsensitive) == 0)
            return component;
    return nullptr;
}

// ---- strings -----------------------------------------------------------------------------------

TStrings::TStrings(std::function<QStringList()> get, std::function<void(const QStringList&)> set)
    : m_get(std::move(get)), m_set(std::move(set)) {}

QString TStrings::operator[](int index) const {
    const QStringList list = m_get();
    if (index < 0 || index >= list.size())
        throw Exception(QStringLiteral("Индекс списка вне границ (%1).").arg(index));
    return list[index];
}

void TStrings::Add(const QString& text) {
    QStringList list = m_get();
    list << text;
    m_set(list);
}

void TStrings::Clear() {
    m_set({});
}
int TStrings::Count() const {
    return int(m_get().size());
}

// ---- message boxes -----------------------------------------------------------------------------

namespace {

// Qt replaces an empty window title by the program's name; a lone space keeps the caption blank.
QString ShownCaption(const QString& caption) {
    return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

class RealDialogs : public MessageBoxes {
public:
    void Message(const QString& caption, const QString& text) override {
        show(QMessageBox::NoIcon, caption, text);
    }
    void Error(const QString& caption, const QString& text) override {
        show(QMessageBox::Critical, caption, text);
    }

private:
    static void show(QMessageBox::Icon icon, const QString& caption, const QString& text) {
        QMessageBox box(icon, ShownCaption(caption), text, QMessageBox::NoButton);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.setTextFormat(Qt::PlainText);
        box.setProperty(kAlertBox, true);
        box.exec();
    }
};

RealDialogs g_realDialogs;
MessageBoxes* g_dialogs = nullptr;

} // namespace

MessageBoxes& Dialogs() {
    return g_dialogs ? *g_dialogs : g_realDialogs;
}
void SetDialogs(MessageBoxes* dialogs) {
    g_dialogs = dialogs;
}

void ShowMessage(const QString& text) {
    Dialogs().Message(Application()->Title, text);
}

// ---- application -------------------------------------------------------------------------------

TApplication::TApplication()
    : TComponent(nullptr, QStringLiteral("Application")),
      Title([this] { return m_title; },
            [this](const QString& title) {
                m_title = title;
                // The task bar shows the main window's title: the application's.
                if (MainForm && MainForm->Widget())
                    MainForm->Widget()->setWindowTitle(ShownCaption(title));
            }) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    // Windows are hidden, never closed by Qt; only Terminate ends the loop.
    if (qApp)
        QApplication::setQuitOnLastWindowClosed(false);
}

int TApplication::Run() {
    int result = 0;
    if (MainForm && !Terminated) {
        MainForm->Widget()->setWindowTitle(ShownCaption(m_title));
        if (!Icon.isEmpty()) {
            auto* window = static_cast<FormWidget*>(MainForm->Widget());
            window->onFirstFrame = [files = Icon, then = window->onFirstFrame] {
                if (then)
                    then();
                QIcon icon;
                for (const QString& file : files)
                    icon.addFile(file);
                QApplication::setWindowIcon(icon);
            };
        }
        MainForm->Show();
    }
    if (!Terminated)
        result = QApplication::exec();
    DestroyForms();
    return result;
}

void TApplication::Terminate() {
    Terminated = true;
    QCoreApplication::exit(0);
}

void TApplication::HandleException(const std::exception& error) {
    QString message;
    if (auto* own = dynamic_cast<const Exception*>(&error))
        message = own->Message;
    else
        message = QString::fromUtf8(error.what());
    Dialogs().Error(m_title, message);
}

void TApplication::DestroyForms() {
    // Secondary windows first: their handlers may reach the main window.
    while (!m_forms.empty())
        m_forms.pop_back();
    MainForm = nullptr;
}

TApplication* Application() {
    // Never destroyed: its windows must go before QApplication does, which Run sees to.
    static TApplication* application = new TApplication;
    return application;
}

} // namespace bravikon
