// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the real program as a pupil would, from inside it: a Qt input plug-in (loaded with
// QT_QPA_GENERIC_PLUGINS=bravikondriver from QT_PLUGIN_PATH/generic) that follows the script in
// BRAVIKON_DRIVER_SCRIPT, one step at a time, each once the screen is ready for it:
//
//   click NAME      the control of the main window with that name (waits until it can be clicked)
//   click-if NAME   the same, but only if it can be clicked now
//   answer          the first answer button on screen
//   name TEXT       types TEXT into the «Фамилия и имя» window and presses Enter
//   ok              answers the message box on screen
//
// Steps are separated by ";". A step that waits for more than 20 s ends the process with
// status 3, naming the step. The program links nothing of this: the plug-in sees only widgets.

#include <QApplication>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QWidget* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("Form1") && widget->isVisible())
            return widget;
    return nullptr;
}

QWidget* Control(const QString& name) {
    QWidget* main = MainWindow();
    return main ? main->findChild<QWidget*>(name) : nullptr;
}

bool Clickable(QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() && !QApplication::activeModalWidget();
}

class Driver : public QObject {
public:
    explicit Driver(QObject* parent) : QObject(parent) {
        for (const QString& step :
             qEnvironmentVariable("BRAVIKON_DRIVER_SCRIPT").split(u';', Qt::SkipEmptyParts))
            m_steps << step.trimmed();
        m_waiting.start();
        Schedule();
    }

private:
    void Schedule() {
        QTimer::singleShot(50, this, [this] { Tick(); });
    }

    // A new timer each time: a step that opens a window of its own waits inside it, and the next
    // step must still come.
    void Tick() {
        if (m_next >= m_steps.size())
            return;
        const QString step = m_steps[m_next];
        const QString verb = step.section(u' ', 0, 0);
        const QString argument = step.section(u' ', 1);
        QWidget* target = nullptr;
        bool ready = false;
        if (verb == QLatin1String("click") || verb == QLatin1String("click-if")) {
            target = Control(argument);
            ready = Clickable(target) ||
                    (verb == QLatin1String("click-if") && MainWindow() && !QApplication::activeModalWidget());
            if (!Clickable(target))
                target = nullptr;
        } else if (verb == QLatin1String("answer")) {
            for (int n = 1; n <= 4 && !target; ++n) {
                QWidget* button = Control(QStringLiteral("SpeedButton%1").arg(n));
                if (Clickable(button))
                    target = button;
            }
            ready = target;
        } else if (verb == QLatin1String("name")) {
            QWidget* window = QApplication::activeModalWidget();
            ready = window && window->objectName() == QLatin1String("PupilNameWindow");
        } else if (verb == QLatin1String("ok")) {
            ready = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        } else {
            Fail("unknown step", step);
        }
        if (!ready) {
            if (m_waiting.elapsed() > 20000)
                Fail("waited too long for", step);
            Schedule();
            return;
        }
        std::fprintf(stderr, "driver: %s\n", qUtf8Printable(step));
        ++m_next;
        m_waiting.restart();
        Schedule();
        if (target) {
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        } else if (verb == QLatin1String("name")) {
            auto* field =
                QApplication::activeModalWidget()->findChild<QLineEdit*>(QStringLiteral("PupilName"));
            if (!field)
                Fail("no name field for", step);
            for (const QChar c : argument)
                Key(field, c == u' ' ? Qt::Key_Space : Qt::Key_unknown, QString(c));
            Key(field, Qt::Key_Return, QStringLiteral("\r"));
        } else if (verb == QLatin1String("ok")) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QAbstractButton* button = box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().front();
            if (!button)
                Fail("no button in the box for", step);
            button->click();
        }
    }

    static void Key(QWidget* widget, Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }

    [[noreturn]] static void Fail(const char* what, const QString& step) {
        std::fprintf(stderr, "driver: %s «%s»\n", what, qUtf8Printable(step));
        std::fflush(nullptr);
        std::_Exit(3);
    }

    QStringList m_steps;
    qsizetype m_next = 0;
    QElapsedTimer m_waiting;
};

} // namespace

class GameDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "GameDriver.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return key.compare(QLatin1String("bravikondriver"), Qt::CaseInsensitive) == 0 ? new Driver(nullptr)
                                                                                      : nullptr;
    }
};

#include "GameDriver.moc"
