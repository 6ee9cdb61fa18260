// SPDX-License-Identifier: GPL-3.0-or-later
// Every window of the game drawn at the main window's factor: the notes, settings and About windows
// at their laid-out places and sizes in the scaled coordinates, and the real message box.

#include "toolkit/ScreenScale.h"
#include "windows/Forms.h"
#include "windows/PupilName.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace bravikon;

namespace {

// The run drawn larger names its factor in the environment; the others draw pixel for pixel.
double ExpectedScale() {
    bool named = false;
    const double factor = qEnvironmentVariable("BRAVIKON_EXPECTED_SCALE").toDouble(&named);
    return named ? factor : 1.0;
}

// What a window puts on screen: its client area, in device pixels.
QSize Drawn(QWidget* widget) {
    return widget->grab().size();
}

QSize Scaled(const QSize& size, double factor) {
    return (QSizeF(size) * factor).toSize();
}

} // namespace

class TestScaledWindows : public QObject {
    Q_OBJECT

private slots:
    void secondaryWindowsAsLaidOut_data();
    void secondaryWindowsAsLaidOut();
    void messageBoxDrawnLarger();
    void pupilNameWindowDrawnLarger();
};

void TestScaledWindows::secondaryWindowsAsLaidOut_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<QRect>("laidOut"); // Left, Top, Width, Height: the outer size
    QTest::newRow("notes") << 2 << QRect(95, 159, 668, 576);
    QTest::newRow("settings") << 3 << QRect(318, 199, 185, 104);
    QTest::newRow("About") << 4 << QRect(247, 139, 350, 202);
}

void TestScaledWindows::secondaryWindowsAsLaidOut() {
    QFETCH(int, window);
    QFETCH(QRect, laidOut);
    Forms forms;
    forms.Form2->OnShow = nullptr; // no game: nothing to show in the notes window
    TForm* form = window == 2   ? static_cast<TForm*>(forms.Form2)
                  : window == 3 ? static_cast<TForm*>(forms.Form3)
                                : static_cast<TForm*>(forms.Form4);
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form->Widget()));

    QCOMPARE(form->Widget()->devicePixelRatioF(), ExpectedScale());
    QCOMPARE((QRect(form->Left, form->Top, form->Width, form->Height)), laidOut);
    QCOMPARE(Drawn(form->Widget()), Scaled(form->Widget()->size(), ExpectedScale()));
}

void TestScaledWindows::messageBoxDrawnLarger() {
    // The real box, answered from a polling timer once it is up (a single shot could fire before
    // the box's own loop starts).
    double ratio = 0;
    QSize size, drawn;
    int polls = 0;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++polls < 250)
            return;
        poll.stop();
        if (!box)
            return;
        ratio = box->devicePixelRatioF();
        size = box->size();
        drawn = Drawn(box);
        box->defaultButton()->click();
    });
    poll.start();
    ShowMessage(QStringLiteral("Правильно! Ваша оценка: 1-"));
    QCOMPARE(ratio, ExpectedScale());
    QVERIFY(size.isValid());
    QCOMPARE(drawn, Scaled(size, ExpectedScale()));
}

// The window that asks who plays, over the main window: drawn at the factor, and whole on the screen.
void TestScaledWindows::pupilNameWindowDrawnLarger() {
    Forms forms;
    forms.Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(forms.Form1->Widget()));
    double ratio = 0;
    QSize size, drawn;
    QRect frame;
    int polls = 0;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window && ++polls < 250)
            return;
        poll.stop();
        if (!window)
            return;
        ratio = window->devicePixelRatioF();
        size = window->size();
        drawn = Drawn(window);
        frame = window->frameGeometry();
        window->close();
    });
    poll.start();
    PupilNames().Ask(forms.Form1->Widget(), QString());
    QCOMPARE(ratio, ExpectedScale());
    QVERIFY(size.isValid());
    QCOMPARE(drawn, Scaled(size, ExpectedScale()));
    QVERIFY2(forms.Form1->Widget()->screen()->geometry().contains(frame),
             qPrintable(QDebug::toString(frame)));
}

// Drawn at the factor the settings ask for, as the program does.
int main(int argc, char** argv) {
    ApplyRequestedScale(argc, argv, TForm1::RestoredBounds.center());
    QApplication app(argc, argv);
    TestScaledWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestScaledWindows.moc"
