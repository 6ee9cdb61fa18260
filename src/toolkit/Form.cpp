// SPDX-License-Identifier: GPL-3.0-or-later
// Top-level windows: showing, closing, frames, and the input a disabled window refuses.

#include "toolkit/Toolkit.h"
#include "toolkit/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace bravikon {

namespace {

// A disabled window takes no mouse or keyboard input, but keeps its look: Qt's own disabling
// would grey every control on it. A key pressed in an enabled window turns on the drawing of its
// focus.
class InputGate : public QObject {
public:
    // Installed on the application, so it sees every event for every object before the receiver
    // does; returning true swallows the event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        // Events are gated by the top-level window of the receiving widget, and only windows that
        // are FormWidgets are gated at all.
        auto* window = dynamic_cast<FormWidget*>(static_cast<QWidget*>(watched)->window());
        if (!window)
            return false;
        if (window->form->Enabled) {
            // The attribute is set on the first key press and never cleared here; KeyboardUsed
            // reads it, and the focused widget is repainted to show its focus.
            if (event->type() == QEvent::KeyPress && !window->testAttribute(Qt::WA_KeyboardFocusChange)) {
                window->setAttribute(Qt::WA_KeyboardFocusChange);
                if (QWidget* focus = window->focusWidget())
                    focus->update();
            }
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride)
            event->accept(); // keeps accelerators of the window from firing
        return true;
    }
};

// The static keeps this to one filter per process; while no QApplication exists nothing is
// installed, and the next TForm constructor tries again.
void InstallInputGate() {
    static InputGate* gate = nullptr;
    if (!gate && qApp) {
        gate = new InputGate;
        qApp->installEventFilter(gate);
    }
}

QString ShownCaption(const QString& caption) {
    return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

// A window that has just been shown takes the keyboard at once, as the classic toolkit's do: the
// window system's own activation arrives later, and a key pressed meanwhile would go astray.
void Activate(QWidget* window) {
    window->activateWindow();
    if (!window->isMinimized())
        QApplication::setActiveWindow(window);
}

} // namespace

// Form state behind the properties; widget is created in TForm's constructor and deleted in its
// destructor.
struct TForm::Impl {
    FormWidget* widget = nullptr;
    QString caption;
    bool enabled = true;
    TBorderStyle borderStyle = bsSizeable;
    TBorderIcons borderIcons = biSystemMenu | biMinimize | biMaximize;
    TWindowState windowState = wsNormal;

    // Outer size minus client size of a framed window: two 4-pixel edges and a 19-pixel title bar.
    QSize frame() const {
        switch (borderStyle) {
        case bsNone:
            return {0, 0};
        case bsSizeable:
            return {8, 27};
        default:
            return {6, 25};
        }
    }

    // Changing window flags hides a visible widget, so visibility is read first and the window is
    // shown again afterwards.
    void applyFlags() {
        Qt::WindowFlags flags = Qt::Window;
        if (borderStyle == bsNone) {
            flags |= Qt::FramelessWindowHint;
        } else {
            // CustomizeWindowHint switches off the default decorations, so only the buttons chosen
            // by borderIcons appear.
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (borderIcons & biSystemMenu)
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderIcons & biMinimize)
                flags |= Qt::WindowMinimizeButtonHint;
            if (borderIcons & biMaximize)
                flags |= Qt::WindowMaximizeButtonHint;
        }
        const bool visible = widget->isVisible();
        widget->setWindowFlags(flags);
        if (visible)
            widget->show();
    }
};

// No parent, so each form is its own top-level window; the background is filled from the palette
// that the Color property sets.
FormWidget::FormWidget(TForm* owner) : QWidget(nullptr), form(owner) {
    setAutoFillBackground(true);
}

void FormWidget::paintEvent(QPaintEvent*) {
    // If onFirstFrame is not set yet, m_painted stays false, so a later paint can still report the
    // first frame once.
    if (!m_painted && onFirstFrame) {
        m_painted = true;
        // The frame is put on screen right after this paint; report once that is done.
        QTimer::singleShot(0, this, onFirstFrame);
    }
}

void FormWidget::resizeEvent(QResizeEvent*) {
    // Only controls aligned alClient follow the window, each covering the whole client area; other
    // controls keep their geometry.
    for (TComponent* component : form->Components())
        if (auto* control = dynamic_cast<TControl*>(component); control && control->Align == alClient)
            control->Widget()->setGeometry(rect());
}

void FormWidget::closeEvent(QCloseEvent* event) {
    // The window system asked to close: the window's own closing decides, and only hides it.
    event->ignore();
    // Close may hide, minimise, end the application or do nothing, depending on OnClose.
    form->Close();
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
    const TKeyEvent handler = form->OnKeyDown;
    // Auto-repeated presses are passed on without calling the handler, so it runs once per press.
    if (!handler || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    int key = event->key();
    RunHandler([&] { handler(form, key, event->modifiers()); });
    // The event counts as accepted only when key is 0 once the handler has run; any other value
    // leaves it ignored.
    event->setAccepted(key == 0);
}

// Every property reads and writes the widget through m_impl; the widget itself is created in the
// Font initializer, along with the input gate and accessibility.
TForm::TForm(const QString& name)
    : TComponent(nullptr, name), m_impl(std::make_unique<Impl>()),
      Caption([this] { return m_impl->caption; },
              [this](const QString& text) {
                  m_impl->caption = text;
                  if (this != Application()->MainForm)
                      m_impl->widget->setWindowTitle(ShownCaption(text));
              }),
      Left([this] { return m_impl->widget->x(); },
           [this](const int& v) { m_impl->widget->move(v, m_impl->widget->y()); }),
      Top([this] { return m_impl->widget->y(); },
          [this](const int& v) { m_impl->widget->move(m_impl->widget->x(), v); }),
      Width([this] { return m_impl->widget->width() + m_impl->frame().width(); },
            [this](const int& v) {
                // Width includes the frame: a bsSizeable form set to Width 400 gets a client width
                // of 392.
                m_impl->widget->resize(v - m_impl->frame().width(), m_impl->widget->height());
            }),
      Height([this] { return m_impl->widget->height() + m_impl->frame().height(); },
             [this](const int& v) {
                 // Likewise Height 300 on a bsSizeable form leaves a client height of 273.
                 m_impl->widget->resize(m_impl->widget->width(), v - m_impl->frame().height());
             }),
      ClientWidth([this] { return m_impl->widget->width(); },
                  [this](const int& v) { m_impl->widget->resize(v, m_impl->widget->height()); }),
      ClientHeight([this] { return m_impl->widget->height(); },
                   [this](const int& v) { m_impl->widget->resize(m_impl->widget->width(), v); }),
      Enabled([this] { return m_impl->enabled; }, [this](const bool& on) { m_impl->enabled = on; }),
      Visible([this] { return m_impl->widget->isVisible(); },
              [this](const bool& on) {
                  if (on)
                      Show();
                  else
                      Hide();
              }),
      Color([this] { return m_impl->widget->palette().color(QPalette::Active, QPalette::Window); },
            [this](const TColor& c) {
                // Only the Window role is changed, and the getter reads it back from the Active
                // group.
                QPalette palette = m_impl->widget->palette();
                palette.setColor(QPalette::Window, c);
                m_impl->widget->setPalette(palette);
            }),
      BorderStyle([this] { return m_impl->borderStyle; },
                  [this](const TBorderStyle& style) {
                      // The client size is kept across the change, so the outer size moves by the
                      // frame difference: client 392 × 273 reads as Width 400 with bsSizeable but
                      // 392 with bsNone.
                      const QSize client = m_impl->widget->size();
                      m_impl->borderStyle = style;
                      m_impl->widget->resize(client);
                      m_impl->applyFlags();
                  }),
      BorderIcons([this] { return m_impl->borderIcons; },
                  [this](const TBorderIcons& icons) {
                      m_impl->borderIcons = icons;
                      m_impl->applyFlags();
                  }),
      WindowState([this] { return m_impl->windowState; },
                  [this](const TWindowState& state) { m_impl->windowState = state; }),
      Font((InstallInputGate(), InstallAccessibility(), m_impl->widget = new FormWidget(this))) {
    m_impl->widget->setObjectName(name);
    m_impl->applyFlags();
    // Set through the property so that the title goes through the same path as any later caption.
    Caption = name;
    Color = clBtnFace;
    Font.Color = clWindowText;
    SetFontSpec(m_impl->widget, FontSpec{});
}

TForm::~TForm() {
    // Controls first: they own child widgets of this window.
    DestroyComponents();
    // The controls are already gone, so deleting the window does not take their child widgets away
    // from under them.
    delete m_impl->widget;
}

QWidget* TForm::Widget() const {
    return m_impl->widget;
}

void TForm::Show() {
    QWidget* widget = m_impl->widget;
    // An already visible form is restored, raised and activated, and OnShow does not run again.
    if (widget->isVisible()) {
        if (widget->isMinimized())
            widget->showNormal();
        widget->raise();
        Activate(widget);
        return;
    }
    if (PopupParent && PopupParent->Widget()->isVisible()) {
        // winId forces a native window, so windowHandle exists for the transient parent link.
        widget->winId();
        if (QWindow* own = widget->windowHandle())
            own->setTransientParent(PopupParent->Widget()->windowHandle());
    }
    // The WindowState setter only stores the value; it takes effect when a hidden form is shown.
    switch (m_impl->windowState) {
    case wsMaximized:
        // Without a window manager nobody maximises: cover the screen ourselves first.
        if (QScreen* screen = widget->screen())
            widget->setGeometry(m_impl->borderStyle == bsNone ? screen->geometry()
                                                              : screen->availableGeometry());
        widget->showMaximized();
        break;
    case wsMinimized:
        widget->showMinimized();
        break;
    default:
        widget->show();
    }
    Activate(widget);
    TNotifyEvent handler = OnShow;
    if (handler)
        RunHandler([&] { handler(this); });
}

void TForm::Close() {
    const bool mainForm = this == Application()->MainForm;
    // By default the main form ends the application and any other form is only hidden; OnClose may
    // change the action.
    TCloseAction action = mainForm ? caFree : caHide;
    TCloseEvent handler = OnClose;
    if (handler)
        RunHandler([&] { handler(this, action); });
    // caNone cancels the close and caMinimize only minimises; any other action hides, and the
    // application ends only for the main form.
    if (action == caNone)
        return;
    if (action == caMinimize) {
        m_impl->widget->showMinimized();
        return;
    }
    Hide();
    if (mainForm)
        Application()->Terminate();
}

void TForm::Hide() {
    m_impl->widget->hide();
}

// Links neighbours in order: {a, b, c} gives a → b and b → c, while fewer than two controls change
// nothing.
void TForm::SetTabOrder(const std::vector<TControl*>& controls) {
    for (std::size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1]->Widget(), controls[i]->Widget());
}

bool TForm::KeyboardUsed() const {
    return m_impl->widget->testAttribute(Qt::WA_KeyboardFocusChange);
}

void TForm::Announce(const QString& text) {
    FormWidget* widget = m_impl->widget;
    // The announcer is made on the first Announce as a child of the window and reused afterwards.
    if (!widget->announcer)
        widget->announcer = new AnnouncerWidget(widget);
    widget->announcer->say(text);
}

} // namespace bravikon
