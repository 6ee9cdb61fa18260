// SPDX-License-Identifier: GPL-3.0-or-later
// Painting and mouse handling of the toolkit's own widgets.

#include "toolkit/Widgets.h"

#include <QAccessible>
#include <QDrag>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace bravikon {

namespace {

constexpr int kTextFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;

// The classic greyed caption: a white copy one pixel down and right under a grey one.
void DrawEmbossed(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    painter.setPen(clBtnHighlight);
    painter.drawText(rect.translated(1, 1), flags, text);
    painter.setPen(clBtnShadow);
    painter.drawText(rect, flags, text);
}

// A one-pixel edge: light at the top and left, dark at the bottom and right (or the reverse).
void DrawEdge(QPainter& painter, const QRect& r, bool raised) {
    const QColor light = raised ? clBtnHighlight : clBtnShadow;
    const QColor dark = raised ? clBtnShadow : clBtnHighlight;
    painter.setPen(light);
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    painter.setPen(dark);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// A dotted frame just inside the control in the colour of its text, as the classic desktop marks
// the focus.
void DrawFocusFrame(QPainter& painter, const QRect& r, const QColor& color) {
    painter.setPen(QPen(color, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// Space and Enter click a focused button; a key held down clicks once.
bool IsClickKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    return modifiers == Qt::NoModifier &&
           (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select);
}

// A caption shown anew is a new name for a screen reader, unless the control has a name of its own.
void CaptionChanged(QWidget* widget) {
    if (widget->accessibleName().isEmpty()) {
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

bool ShowsFocus(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// ---- controls that keys click ------------------------------------------------------------------

void KeyClickWidget::keyPressEvent(QKeyEvent* event) {
    TControl* clicked = control();
    if (!IsClickKey(event) || !clicked) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        clicked->Click();
}

void KeyClickWidget::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void KeyClickWidget::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// ---- label -------------------------------------------------------------------------------------

LabelWidget::LabelWidget(QWidget* parent) : KeyClickWidget(parent) {}

void LabelWidget::setCaption(const QString& text) {
    caption = text;
    fitToCaption();
    update();
    CaptionChanged(this);
}

void LabelWidget::fitToCaption() {
    m_fitWaiting = true;
    if (isVisible())
        settle();
}

void LabelWidget::settle() {
    if (!m_fitWaiting)
        return;
    m_fitWaiting = false;
    if (!autoSize)
        return;
    // An empty caption still takes the room of one space, so the label stays clickable.
    const QString text = caption.isEmpty() ? QStringLiteral(" ") : caption;
    const QFontMetricsF metrics(font());
    // Heights as the classic toolkit measures them: ascent and descent each rounded up.
    const int height = int(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
    resize(int(std::ceil(metrics.size(kTextFlags, text).width())), height);
}

void LabelWidget::showEvent(QShowEvent* event) {
    settle();
    QWidget::showEvent(event);
}

void SettleSize(QWidget* widget) {
    if (auto* label = dynamic_cast<LabelWidget*>(widget))
        label->settle();
}

void ForgetOwedSize(QWidget* widget) {
    if (auto* label = dynamic_cast<LabelWidget*>(widget))
        label->forgetFit();
}

void LabelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparent)
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Window));
    if (ShowsFocus(this))
        DrawFocusFrame(painter, rect(), palette().color(QPalette::Active, QPalette::WindowText));
    if (caption.isEmpty())
        return;
    const int flags = Qt::AlignLeft | Qt::AlignTop | kTextFlags;
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(rect(), flags, caption);
    } else {
        DrawEmbossed(painter, rect(), flags, caption);
    }
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && label)
        label->Click();
}

void LabelWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        fitToCaption();
    if (event->type() == QEvent::EnabledChange)
        m_pressed = false;
    update();
    QWidget::changeEvent(event);
}

// ---- speed button ------------------------------------------------------------------------------

SpeedButtonWidget::SpeedButtonWidget(QWidget* parent) : KeyClickWidget(parent) {}

void SpeedButtonWidget::setCaption(const QString& text) {
    caption = text;
    delete m_shortcut;
    m_shortcut = nullptr;
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty()) {
        m_shortcut = new QShortcut(key, this);
        QObject::connect(m_shortcut, &QShortcut::activated, this, [this] {
            if (button)
                button->Click();
        });
    }
    update();
    CaptionChanged(this);
}

void SpeedButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool down = pressed() && isEnabled();
    const bool focus = ShowsFocus(this);
    if (down)
        DrawEdge(painter, rect(), false);
    else if ((m_hover || focus) && isEnabled())
        DrawEdge(painter, rect(), true);
    if (focus)
        DrawFocusFrame(painter, rect().adjusted(2, 2, -2, -2),
                       palette().color(QPalette::Active, QPalette::ButtonText));

    if (caption.isEmpty())
        return;
    // One line, centred; too long a caption is cut off at both ends by the button's edges.
    const QRect area = down ? rect().translated(1, 1) : rect();
    const int flags = Qt::AlignCenter | kTextFlags;
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
        painter.drawText(area, flags, caption);
    } else {
        DrawEmbossed(painter, area, flags, caption);
    }
}

void SpeedButtonWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_inside = true;
    update();
}

void SpeedButtonWidget::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_inside) {
        m_inside = inside;
        update();
    }
}

void SpeedButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (click && button)
        button->Click();
}

void SpeedButtonWidget::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void SpeedButtonWidget::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

void SpeedButtonWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_pressed = false;
    update();
    QWidget::changeEvent(event);
}

// ---- push button -------------------------------------------------------------------------------

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        click();
}

// ---- announcements -----------------------------------------------------------------------------

AnnouncerWidget::AnnouncerWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void AnnouncerWidget::say(const QString& text) {
    setAccessibleName(text);
    // A screen reader speaks a notification as it appears: it appears anew each time.
    hide();
    show();
}

// ---- image -------------------------------------------------------------------------------------

ImageWidget::ImageWidget(QWidget* parent) : QWidget(parent) {}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (image.isNull())
        return;
    QPainter painter(this);
    // In a window drawn larger, a picture is scaled to its place: smoothly, not in blocks.
    if (devicePixelRatioF() != image.devicePixelRatio())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPoint(0, 0), image);
}

// ---- gauge -------------------------------------------------------------------------------------

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent) {}

void GaugeWidget::paintEvent(QPaintEvent*) {
    if (!gauge)
        return;
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.fillRect(inner, gauge->BackColor.Get());
    const int filled = gauge->FilledWidth();
    if (filled > 0)
        painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), gauge->ForeColor.Get());
    if (gauge->ShowText) {
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(inner, Qt::AlignCenter, QStringLiteral("%1%").arg(gauge->PercentDone()));
    }
}

// ---- list box ----------------------------------------------------------------------------------

ListWidget::ListWidget(QWidget* parent) : QListWidget(parent) {}

void ListWidget::mousePressEvent(QMouseEvent* event) {
    if (box && box->DragMode == dmAutomatic && event->button() == Qt::LeftButton) {
        // Nothing accepts a drop: the pointer shows "no drop" until the button is released.
        auto* drag = new QDrag(this);
        drag->setMimeData(new QMimeData);
        drag->exec(Qt::MoveAction);
        return;
    }
    QListWidget::mousePressEvent(event);
}

} // namespace bravikon
