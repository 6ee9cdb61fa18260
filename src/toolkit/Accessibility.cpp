// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers see of the toolkit's own widgets: Qt knows its standard widgets, but a label
// drawn by hand, a flat speed button, a picture or a gauge would be nameless "fillers" to it.

#include "toolkit/Toolkit.h"
#include "toolkit/Widgets.h"

#include <QAccessibleWidget>
#include <QMessageBox>
#include <QPointer>

namespace bravikon {

namespace {

// A label or a speed button: a button when a click does something, else plain text.
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(KeyClickWidget* widget, QString (*caption)(const QWidget*))
        : QAccessibleWidget(widget), m_control(widget->control()), m_caption(caption) {}

    QAccessible::Role role() const override {
        return clickable() ? QAccessible::Button : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return TextAsShown(m_caption(widget()));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A window that takes no input (another window of the game is open over it).
        if (!m_control->Form()->Enabled)
            state.disabled = true;
        // An empty label that does nothing is no more than a piece of the picture.
        if (!clickable() && text(QAccessible::Name).isEmpty())
            state.invisible = true;
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (clickable())
            names.prepend(pressAction());
        return names;
    }

    // Clicked once the screen reader's request has been answered: the click may open a modal box,
    // which would keep the reader waiting for its answer until the box closed.
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        QPointer<QWidget> alive = widget();
        TControl* control = m_control;
        QMetaObject::invokeMethod(
            widget(),
            [alive, control] {
                if (alive)
                    control->Click();
            },
            Qt::QueuedConnection);
    }

private:
    bool clickable() const { return bool(m_control->OnClick); }

    TControl* m_control;
    QString (*m_caption)(const QWidget*);
};

// A gauge: a progress bar whose value a screen reader reads, with its range.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    GaugeAccessible(QWidget* widget, TGauge* gauge)
        : QAccessibleWidget(widget, QAccessible::ProgressBar), m_gauge(gauge) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QStringLiteral("%1 из %2").arg(m_gauge->Progress.Get()).arg(m_gauge->MaxValue.Get());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return m_gauge->Progress.Get(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return m_gauge->MaxValue.Get(); }
    QVariant minimumValue() const override { return m_gauge->MinValue.Get(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TGauge* m_gauge;
};

// The game's message boxes tell of what happened (a right answer, an ending, an error): alerts, which
// screen readers read out whole as they appear.
class AlertAccessible : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QMessageBox*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A picture without a name is decoration (the artwork behind the controls): a screen reader skips it.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(QWidget* image) : QAccessibleWidget(image, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->accessibleName().isEmpty())
            state.invisible = true;
        return state;
    }
};

// A window of the game. One never shown on screen (the editor's copy of the game screen) is not
// there for a screen reader.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->testAttribute(Qt::WA_DontShowOnScreen))
            state.invisible = true;
        return state;
    }
};

QString LabelCaption(const QWidget* widget) {
    return static_cast<const LabelWidget*>(widget)->caption;
}

QString SpeedButtonCaption(const QWidget* widget) {
    return static_cast<const SpeedButtonWidget*>(widget)->caption;
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* label = dynamic_cast<LabelWidget*>(object); label && label->label)
        return new ControlAccessible(label, LabelCaption);
    if (auto* button = dynamic_cast<SpeedButtonWidget*>(object); button && button->button)
        return new ControlAccessible(button, SpeedButtonCaption);
    if (auto* gauge = dynamic_cast<GaugeWidget*>(object); gauge && gauge->gauge)
        return new GaugeAccessible(gauge, gauge->gauge);
    if (auto* image = dynamic_cast<ImageWidget*>(object))
        return new PictureAccessible(image);
    if (auto* announcer = dynamic_cast<AnnouncerWidget*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    if (auto* window = dynamic_cast<FormWidget*>(object))
        return new WindowAccessible(window);
    if (auto* box = qobject_cast<QMessageBox*>(object); box && box->property(kAlertBox).toBool())
        return new AlertAccessible(box);
    return nullptr;
}

} // namespace

QString TextAsShown(const QString& caption) {
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(Factory);
    }
}

} // namespace bravikon
