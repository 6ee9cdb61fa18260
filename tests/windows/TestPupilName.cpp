// SPDX-License-Identifier: GPL-3.0-or-later
// The window that asks «Фамилия и имя»: what a pupil types, Enter and Escape, and the name as the
// journal keeps it.

#include "windows/Forms.h"
#include "windows/PupilName.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace bravikon;

namespace {

// Keys as a Russian keyboard sends them: a text each, no Latin key code.
void Type(QWidget* field, const QString& text) {
    // Each character goes to the field as its own press and release, carrying the character as
    // text. sendEvent delivers them synchronously, so the field holds the whole text when Type
    // returns.
    for (const QChar c : text) {
        const Qt::Key code = c == u' ' ? Qt::Key_Space : c == u'\t' ? Qt::Key_Tab : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

} // namespace

// Two data-driven tests. QtTest runs each slot once per row that its _data slot adds: one answers
// the real window live, the other calls the tidying function directly.
class TestPupilName : public QObject {
    Q_OBJECT

private slots:
    void typedAndAnswered_data();
    void typedAndAnswered();
    void tidied_data();
    void tidied();
};

// Each row offers previous in the field, types over it, answers by key and expects name back from
// Ask. Escape and the close box give an empty name even after typing, and blank input gives an
// empty name too.
void TestPupilName::typedAndAnswered_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key"); // "enter", "escape", "ok", "close"
    QTest::addColumn<QString>("name");
    QTest::newRow("typed, Enter") << ""
                                  << "  Иванова   Мария "
                                  << "enter"
                                  << "Иванова Мария";
    QTest::newRow("typed, «ок»") << ""
                                 << "Петров Пётр"
                                 << "ok"
                                 << "Петров Пётр";
    QTest::newRow("typed, then Escape") << ""
                                        << "Петров Пётр"
                                        << "escape"
                                        << "";
    QTest::newRow("typed, then the close box") << ""
                                               << "Петров Пётр"
                                               << "close"
                                               << "";
    QTest::newRow("nothing typed") << ""
                                   << ""
                                   << "enter"
                                   << "";
    QTest::newRow("only spaces") << ""
                                 << "   "
                                 << "enter"
                                 << "";
    QTest::newRow("the last name offered again") << "Сидорова Анна"
                                                 << ""
                                                 << "enter"
                                                 << "Сидорова Анна";
    QTest::newRow("the last name typed over") << "Сидорова Анна"
                                              << "Орлов Илья"
                                              << "enter"
                                              << "Орлов Илья";
    // 100 letters are typed, and the answer is cut to kPupilNameMaxLength of them.
    QTest::newRow("longer than the field takes")
        << "" << QString(100, u'ж') << "enter" << QString(kPupilNameMaxLength, u'ж');
}

// The real window, over the main window, answered as a pupil would from a polling timer once it is
// up (a single shot could fire before its own loop starts).
void TestPupilName::typedAndAnswered() {
    QFETCH(QString, previous);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, name);
    Forms forms;
    forms.Form1->Widget()->show();
    QString prompt, filled, title;
    bool modal = false;
    // Ask blocks in its own modal loop, so the answer comes from this timer ticking inside it. It
    // ticks every 20 ms and gives up after 250 ticks, about five seconds, after which modal stays
    // false and the test fails.
    QTimer poll;
    poll.setInterval(20);
    int polls = 0;
    connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window && ++polls < 250)
            return;
        poll.stop();
        if (!window)
            return;
        // The window counts only when the dialog is modal and carries the object name
        // kPupilNameWindow.
        modal = window->isModal() && window->objectName() == QLatin1String(kPupilNameWindow);
        title = window->windowTitle();
        // Every label's text is joined, so a second label would spoil the prompt comparison.
        for (QLabel* label : window->findChildren<QLabel*>())
            prompt += label->text();
        auto* field = window->findChild<QLineEdit*>(QLatin1String(kPupilNameField));
        QVERIFY(field);
        filled = field->text();
        // Typing replaces what the field was filled with.
        if (!typed.isEmpty())
            Type(field, typed);
        // Any key value other than enter, escape and ok closes the window as the close box does;
        // ok clicks the first push button found.
        if (key == "enter")
            QTest::keyClick(field, Qt::Key_Return);
        else if (key == "escape")
            QTest::keyClick(field, Qt::Key_Escape);
        else if (key == "ok")
            window->findChild<QPushButton*>()->click();
        else
            window->close();
    });
    poll.start();

    // Ask is called after poll.start, so the timer's first tick already falls inside Ask's loop.
    const QString answer = PupilNames().Ask(forms.Form1->Widget(), previous);

    QVERIFY(modal);
    QCOMPARE(prompt, QStringLiteral("Фамилия и имя"));
    QVERIFY(!title.isEmpty());
    // The field must open filled with previous, unchanged.
    QCOMPARE(filled, previous);
    QCOMPARE(answer, name);
}

// Runs of spaces, tabs and line breaks become one space with none at the ends, control and
// direction characters are dropped, and the name is cut at 80 UTF-16 units. In the last row, 79
// letters plus a two-unit emoji make 81; the cut would split the pair, so the whole emoji goes and
// 79 letters remain.
void TestPupilName::tidied_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("as it is") << "Иванова Мария"
                              << "Иванова Мария";
    QTest::newRow("spaces, tabs and a line break") << " Иванова\t\tМария\n "
                                                   << "Иванова Мария";
    QTest::newRow("control and direction characters")
        << QStringLiteral("Ива\u0007нова \u202eМария") << "Иванова Мария";
    QTest::newRow("too long") << QString(81, u'я') << QString(80, u'я');
    QTest::newRow("too long, cut inside a pair of surrogates")
        << QString(79, u'я') + QStringLiteral("😀") << QString(79, u'я');
}

void TestPupilName::tidied() {
    QFETCH(QString, typed);
    QFETCH(QString, name);
    // TidyPupilName is tested alone, with no window.
    QCOMPARE(TidyPupilName(typed), name);
}

// QTEST_MAIN builds the QApplication the windows need and runs the slots. The moc include supplies
// the meta-object for this Q_OBJECT class, which is defined in a .cpp file.
QTEST_MAIN(TestPupilName)
#include "TestPupilName.moc"
