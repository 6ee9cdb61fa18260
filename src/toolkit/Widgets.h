// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Qt widgets behind the toolkit's controls. Private to the toolkit; tests may look at them.

#include "toolkit/Toolkit.h"

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

namespace bravikon {

// The Qt font nearest to a font the windows name, at the pixel height of its point size.
QFont NearestFont(const QString& name, int points, bool bold);

// Remembers the toolkit's font description on a widget, since Qt keeps only the real font.
struct FontSpec {
    QString name = QStringLiteral("MS Sans Serif");
    int size = 8;
    bool bold = false;
};
FontSpec FontSpecOf(const QWidget* widget);
void SetFontSpec(QWidget* widget, const FontSpec& spec);

// Whether widget shows that it has the focus: it has it, and a key has been used on its window.
bool ShowsFocus(const QWidget* widget);

// Roles, names and actions of the toolkit's own widgets for screen readers; once per process.
void InstallAccessibility();
// Set on a message box that a screen reader should read out as an alert.
inline constexpr char kAlertBox[] = "bravikonAlert";

// A hand-drawn control that keys click: Space or Enter while it has the focus, as a click would
// (a key held down clicks once). It repaints as the focus comes and goes.
class KeyClickWidget : public QWidget {
public:
    using QWidget::QWidget;
    virtual TControl* control() const = 0;

protected:
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
};

// Caption of a label: one line at the top-left, optionally on its own background.
class LabelWidget : public KeyClickWidget {
public:
    explicit LabelWidget(QWidget* parent);
    TControl* control() const override { return label; }
    TLabel* label = nullptr;
    QString caption;
    bool autoSize = true;
    bool transparent = false;
    void setCaption(const QString& text);
    // Sizes the label to its caption. Measuring loads the font, so a label not on screen waits
    // until it is shown or its size is asked for: a window being built then measures each label
    // once, in its final font, and loads no font it does not show.
    void fitToCaption();
    // Carries out a fit that is still waiting.
    void settle();
    // Drops a fit still waiting, for a size given in full that replaces it anyway.
    void forgetFit() { m_fitWaiting = false; }

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    bool m_pressed = false;
    bool m_fitWaiting = false;
};

// Carries out whatever a control's widget still owes its size (a label's fit), or, when the
// whole size is about to be given, drops it.
void SettleSize(QWidget* widget);
void ForgetOwedSize(QWidget* widget);

class SpeedButtonWidget : public KeyClickWidget {
public:
    explicit SpeedButtonWidget(QWidget* parent);
    TControl* control() const override { return button; }
    TSpeedButton* button = nullptr;
    QString caption;
    bool hovered() const { return m_hover; }
    bool pressed() const { return m_pressed && m_inside; }
    void setCaption(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    bool m_hover = false, m_pressed = false, m_inside = false;
    QShortcut* m_shortcut = nullptr;
};

// A push button that Enter presses too when it has the focus, as on the classic desktop.
class ButtonWidget : public QPushButton {
public:
    ButtonWidget() = default;

protected:
    void keyPressEvent(QKeyEvent*) override;
};

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(QWidget* parent);
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override;
};

class GaugeWidget : public QWidget {
public:
    explicit GaugeWidget(QWidget* parent);
    TGauge* gauge = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
};

class ListWidget : public QListWidget {
public:
    explicit ListWidget(QWidget* parent);
    TListBox* box = nullptr;
    int rowHeight = 13;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// What TForm::Announce says through: no pixels, no input, a notification to screen readers each
// time it is shown.
class AnnouncerWidget : public QWidget {
public:
    explicit AnnouncerWidget(QWidget* parent);
    void say(const QString& text);
};

// The window behind a TForm: paints its colour, keeps alClient controls filling it, turns a close
// request into TForm::Close, and reports its first painted frame when asked to.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* form);
    TForm* form;
    AnnouncerWidget* announcer = nullptr; // made at the first announcement

    // Called once, after the first frame of this window has been painted.
    std::function<void()> onFirstFrame;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    bool m_painted = false;
};

} // namespace bravikon
