// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told of the game: roles, names and announcements, read through Qt's
// accessibility interfaces as the platform's bridge reads them. (screen_reader_game.py reads them
// through AT-SPI itself, in a real X session.)

#include "GameFixture.h"
#include "windows/GameScreen.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace bravikon;
using namespace bravikon::test;

namespace {

QAccessibleInterface* Of(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// What the window announced last: its notification, as a screen reader reads it when it appears.
// (Without a screen reader attached, Qt sends no events; their delivery is the AT-SPI test's.)
QString Announced(TForm* form) {
    QAccessibleInterface* window = Of(form->Widget());
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i)->role() == QAccessible::Notification)
            return window->child(i)->text(QAccessible::Name);
    return {};
}

QString NameOf(TControl* control) {
    return Of(control->Widget())->text(QAccessible::Name);
}

} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void init() { m_game = std::make_unique<GameFixture>(); }
    void cleanup() { m_game.reset(); }

    void everyControlHasARoleAndAName_data();
    void everyControlHasARoleAndAName();
    void nothingOnTheWindowIsANamelessFiller();
    void aGameAsAScreenReaderFollowsIt();
    void messageBoxesAreAlerts();
    void theNotesGaugeIsAProgressBarOfSeconds();

private:
    std::unique_ptr<GameFixture> m_game;
};

void TestScreenReader::everyControlHasARoleAndAName_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("start") << "Label7" << int(QAccessible::Button) << "Игра";
    QTest::newRow("settings") << "Label8" << int(QAccessible::Button) << "Настройки";
    QTest::newRow("about") << "Label10" << int(QAccessible::Button) << "О программе";
    QTest::newRow("exit") << "Label6" << int(QAccessible::Button) << "Выход";
    QTest::newRow("stop") << "Label4" << int(QAccessible::Button) << "СТОП";
    QTest::newRow("fifty-fifty") << "Label2" << int(QAccessible::Button) << "50:50";
    QTest::newRow("textbook") << "Label1" << int(QAccessible::Button) << "Учебник";
    QTest::newRow("notes") << "Label3" << int(QAccessible::Button) << "Конспект";
    QTest::newRow("title") << "Label9" << int(QAccessible::StaticText) << "Физика";
    QTest::newRow("upper left answer") << "SpeedButton1" << int(QAccessible::Button) << "Ответ 1";
    QTest::newRow("upper right answer") << "SpeedButton3" << int(QAccessible::Button) << "Ответ 2";
    QTest::newRow("lower left answer") << "SpeedButton2" << int(QAccessible::Button) << "Ответ 3";
    QTest::newRow("question") << "Memo1" << int(QAccessible::EditableText) << "Вопрос";
    QTest::newRow("picture") << "Image2" << int(QAccessible::Graphic) << "Рисунок к вопросу";
    QTest::newRow("current grade") << "ListBox5" << int(QAccessible::List) << "Текущая оценка: нет";
    QTest::newRow("guaranteed grade") << "ListBox1" << int(QAccessible::List) << "Гарантированная оценка: нет";
    QTest::newRow("yes") << "Button1" << int(QAccessible::Button) << "ДА";
    QTest::newRow("no") << "Button2" << int(QAccessible::Button) << "НЕТ";
    // clang-format on
}

void TestScreenReader::everyControlHasARoleAndAName() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    auto* target = dynamic_cast<TControl*>(m_game->Form1->FindComponent(control));
    QVERIFY(target);
    QAccessibleInterface* iface = Of(target->Widget());
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // A button is pressed through the reader as by a click.
    if (role == QAccessible::Button)
        QCOMPARE(iface->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
}

void TestScreenReader::nothingOnTheWindowIsANamelessFiller() {
    m_game->Form1->Show();
    QAccessibleInterface* window = Of(m_game->Form1->Widget());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Бравикон"));
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        if (child->state().invisible)
            continue;
        const QString what = child->object()->objectName();
        QVERIFY2(child->role() != QAccessible::Client, qPrintable(what));
        QVERIFY2(!child->text(QAccessible::Name).isEmpty(), qPrintable(what));
    }
}

void TestScreenReader::aGameAsAScreenReaderFollowsIt() {
    TForm1* form = m_game->Form1;
    form->Show();
    // A pupil with a screen reader plays by keyboard.
    QTest::keyClick(form->Widget()->windowHandle(), Qt::Key_F2);
    // The new question is announced; the answers are named with their place and text.
    QCOMPARE(Announced(form), QStringLiteral("Вопрос 1 из 15. Вопрос 1.1"));
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(
            NameOf(m_game->Button(n)),
            QStringLiteral("Ответ %1: %2").arg(game::PlaceOfButton(n)).arg(m_game->Button(n)->Caption.Get()));
    QCOMPARE(NameOf(form->Memo1), QStringLiteral("Вопрос 1 из 15"));
    QAccessibleTextInterface* text = Of(form->Memo1->Widget())->textInterface();
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Вопрос 1.1"));

    // Fifty-fifty: its state in its name, and which answers are left.
    form->Label2->Click();
    QCOMPARE(NameOf(form->Label2), QStringLiteral("50:50, использована"));
    QList<int> left;
    for (int place = 1; place <= 4; ++place)
        if (m_game->Button(game::ButtonAtPlace(place))->Visible)
            left << place;
    QCOMPARE(Announced(form), QStringLiteral("Остались ответы %1 и %2").arg(left[0]).arg(left[1]));

    // A right answer: the grades, current and guaranteed, follow.
    m_game->AnswerRight();
    QCOMPARE(NameOf(form->ListBox5), QStringLiteral("Текущая оценка: 1-"));
    QCOMPARE(NameOf(form->ListBox1), QStringLiteral("Гарантированная оценка: 1-"));
    QCOMPARE(Announced(form), QStringLiteral("Вопрос 2 из 15. Вопрос 1.2"));
    QCOMPARE(NameOf(form->Label2), QStringLiteral("50:50, использована"));

    // The ending is announced as the screen shows it, and the focus waits on «ДА».
    m_game->AnswerWrong();
    QCOMPARE(Announced(form), QStringLiteral("Вы заработали оценку - 1-. Хотите начать снова?"));
    QVERIFY(form->Button1->Focused());
    QCOMPARE(NameOf(m_game->Button(1)), QStringLiteral("Ответ 1"));
    QCOMPARE(NameOf(form->Memo1), QStringLiteral("Итог игры"));

    // A new game: the lifelines available again, by name too.
    form->Button1->Click();
    QCOMPARE(NameOf(form->Label2), QStringLiteral("50:50"));
    QCOMPARE(NameOf(form->ListBox5), QStringLiteral("Текущая оценка: нет"));
}

void TestScreenReader::messageBoxesAreAlerts() {
    SetDialogs(nullptr); // the real boxes
    QString role, name;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        role = QString::number(Of(box)->role());
        name = Of(box)->text(QAccessible::Name);
        box->close();
    });
    ShowMessage(QStringLiteral("Наверное в школе этому не учат!!!"));
    QCOMPARE(role, QString::number(QAccessible::AlertMessage));
    QCOMPARE(name, QStringLiteral("Наверное в школе этому не учат!!!"));
}

void TestScreenReader::theNotesGaugeIsAProgressBarOfSeconds() {
    TForm1* form = m_game->Form1;
    TForm2* notes = form->Form2;
    form->Label7->Click();
    form->Label3->Click();
    QAccessibleInterface* gauge = Of(notes->Gauge1->Widget());
    QCOMPARE(gauge->role(), QAccessible::ProgressBar);
    QCOMPARE(gauge->text(QAccessible::Name), QStringLiteral("Прошло секунд"));
    QCOMPARE(gauge->valueInterface()->maximumValue().toInt(), 60);
    for (int tick = 0; tick < 15; ++tick)
        notes->Timer1->Tick();
    QCOMPARE(gauge->valueInterface()->currentValue().toInt(), 15);
    QCOMPARE(gauge->text(QAccessible::Value), QStringLiteral("15 из 60"));
    // Its picture has a name, and says it cannot be read.
    QCOMPARE(Of(notes->Image1->Widget())->text(QAccessible::Name), QStringLiteral("Конспект"));
}

QTEST_MAIN(TestScreenReader)
#include "TestScreenReader.moc"
