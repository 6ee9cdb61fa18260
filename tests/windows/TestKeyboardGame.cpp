// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games played by keyboard alone on the real windows, the message boxes real and answered
// by Enter and Escape; and the focus, which a mouse player never sees.

#include "GameFixture.h"
#include "windows/GameScreen.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// The Russian letters on the keys the game knows, as Qt names them in a Russian layout.
constexpr int kRussianS = 0x0421; // С: «СТОП»
constexpr int kRussianU = 0x0423; // У: «Учебник»
constexpr int kRussianK = 0x041A; // К: «Конспект»
constexpr int kRussianD = 0x0414; // Д: «ДА»
constexpr int kRussianN = 0x041D; // Н: «НЕТ»

// Answers the real message boxes as they open with the keys scripted (Enter once the script has
// run out), and keeps their texts.
class BoxKeys : public QObject {
public:
    BoxKeys() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            Texts << box->text();
            const int key = Keys.empty() ? Qt::Key_Return : Keys.front();
            if (!Keys.empty())
                Keys.pop_front();
            QTest::keyClick(box->windowHandle(), Qt::Key(key));
        });
        m_timer.start(5);
    }

    std::deque<int> Keys;
    QStringList Texts;

private:
    QTimer m_timer;
};

} // namespace

class TestKeyboardGame : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aWinWithEveryLifeline();
    void aWrongAnswerAndAStop();
    void aKeyDoesOnlyWhatAClickCouldDo();
    void theOtherWindowsByKeyboard();
    void focusIsDrawnOnlyOnceAKeyWasUsed();

private:
    // A key pressed in the window that has the keyboard, as the window system delivers it. A
    // window manager gives the main window the keyboard back when a window over it closes.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The key 1..4 of the answer that the pupil reads as right.
    int rightKey() const { return Qt::Key_0 + game::PlaceOfButton(m_game->RightButton()); }

    std::unique_ptr<GameFixture> m_game;
    std::unique_ptr<BoxKeys> m_boxes;
};

void TestKeyboardGame::init() {
    m_game = std::make_unique<GameFixture>();
    SetDialogs(nullptr); // the real boxes
    m_boxes = std::make_unique<BoxKeys>();
    m_game->Form1->Show();
    QVERIFY(QTest::qWaitForWindowActive(m_game->Form1->Widget()));
}

void TestKeyboardGame::cleanup() {
    m_boxes.reset();
    m_game.reset();
}

void TestKeyboardGame::press(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* window = QApplication::activeWindow();
    if (!window || !window->isVisible()) {
        window = m_game->Form1->Widget();
        QApplication::setActiveWindow(window);
    }
    // QTest knows no text for a Russian letter: the key's own.
    const QString text = key > 0x7f && key < 0x10000 ? QString(QChar(key)).toLower() : QString();
    if (text.isEmpty())
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    else
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key(key), text, modifiers);
}

void TestKeyboardGame::aWinWithEveryLifeline() {
    TForm1* form = m_game->Form1;
    press(Qt::Key_F2);
    QCOMPARE(m_game->WindowState(), Playing);
    // The focus waits on the first answer as read.
    QTRY_VERIFY(game::AnswerButton(*form, 1)->Focused());

    // 50:50: two answers go; the arrows reach only those on screen, and Enter chooses.
    press(Qt::Key_5);
    QCOMPARE(form->Game.FiftyFiftyState(), 2);
    int shown = 0;
    for (int n = 1; n <= 4; ++n)
        shown += m_game->Button(n)->Visible ? 1 : 0;
    QCOMPARE(shown, 2);
    for (int i = 0; i < 3 && !m_game->Button(m_game->RightButton())->Focused(); ++i) {
        press(Qt::Key_Right);
        for (int n = 1; n <= 4; ++n)
            if (m_game->Button(n)->Focused())
                QVERIFY(m_game->Button(n)->Visible);
    }
    QVERIFY(m_game->Button(m_game->RightButton())->Focused());
    press(Qt::Key_Return);
    QCOMPARE(form->Game.RightAnswers(), 1);
    QVERIFY2(m_boxes->Texts.last().contains(QStringLiteral("осенку -> 1-")),
             qPrintable(m_boxes->Texts.last()));
    // All four answers back, the focus on one of them.
    QTRY_VERIFY(m_game->Button(1)->Focused() || m_game->Button(2)->Focused() ||
                m_game->Button(3)->Focused() || m_game->Button(4)->Focused());

    // The textbook: its box closed by Escape; then the answer by its number.
    m_boxes->Keys = {Qt::Key_Escape};
    press(kRussianU);
    QCOMPARE(form->Game.TextbookState(), 2);
    QCOMPARE(m_boxes->Texts.size(), 2);
    press(rightKey());
    QCOMPARE(form->Game.RightAnswers(), 2);

    // The notes: the main window takes no key while they are open; Escape closes them.
    press(kRussianK);
    QVERIFY(m_game->Form1->Form2->Visible);
    QVERIFY(!form->Enabled);
    press(rightKey());
    QCOMPARE(form->Game.RightAnswers(), 2);
    press(Qt::Key_Escape);
    QVERIFY(!m_game->Form1->Form2->Visible);
    QVERIFY(form->Enabled);
    QCOMPARE(form->Game.NotesState(), 2);

    // Space chooses the focused answer as Enter does; the rest by their numbers.
    game::AnswerButton(*form, m_game->RightButton())->SetFocus();
    press(Qt::Key_Space);
    QCOMPARE(form->Game.RightAnswers(), 3);
    while (form->Game.CurrentPhase() == game::Phase::Playing && !QTest::currentTestFailed())
        press(rightKey());
    QVERIFY(form->Memo1->Text.Get().startsWith(QStringLiteral("Вы получаете. - 5+")));
    QCOMPARE(m_game->WindowState(), Ended);

    // The focus waits on «ДА»: Enter plays again.
    QVERIFY(form->Button1->Focused());
    press(Qt::Key_Return);
    QCOMPARE(m_game->WindowState(), Playing);
    QCOMPARE(form->Game.FiftyFiftyState(), 1);
}

void TestKeyboardGame::aWrongAnswerAndAStop() {
    TForm1* form = m_game->Form1;
    press(Qt::Key_F2);
    press(rightKey());
    press(rightKey());
    const int wrong = game::PlaceOfButton(m_game->WrongButton());
    press(Qt::Key_0 + wrong);
    QCOMPARE(m_boxes->Texts.last(), QStringLiteral("Наверное в школе этому не учат!!!"));
    QCOMPARE(form->Memo1->Text.Get(), QStringLiteral("Вы заработали оценку - 1-"));
    QCOMPARE(m_game->WindowState(), Ended);

    // «ДА» by its letter, in the Latin layout this time (the key Д is on).
    press(Qt::Key_L);
    QCOMPARE(m_game->WindowState(), Playing);
    press(rightKey());
    press(kRussianS);
    QCOMPARE(form->Memo1->Text.Get(), QStringLiteral("Вы заработали оценку - 1-"));
    QCOMPARE(m_game->WindowState(), Ended);

    // «НЕТ» ends the program.
    press(kRussianN);
    QVERIFY(Application()->Terminated);
}

void TestKeyboardGame::aKeyDoesOnlyWhatAClickCouldDo() {
    TForm1* form = m_game->Form1;
    // Before the first game: no answer, no lifeline, no stop, no «ДА».
    for (int key : {int(Qt::Key_1), int(Qt::Key_4), int(Qt::Key_5), kRussianU, kRussianK, kRussianS,
                    kRussianD, kRussianN, int(Qt::Key_Down)})
        press(key);
    QCOMPARE(m_game->WindowState(), BeforeFirstGame);
    QVERIFY(m_boxes->Texts.isEmpty());

    // A game: an answer fifty-fifty took away has no key, and a lifeline used has none again.
    press(Qt::Key_F2);
    press(Qt::Key_5);
    int hidden = 0;
    for (int n = 1; n <= 4; ++n)
        if (!m_game->Button(n)->Visible)
            hidden = n;
    press(Qt::Key_0 + game::PlaceOfButton(hidden));
    QCOMPARE(form->Game.RightAnswers(), 0);
    QCOMPARE(m_game->WindowState(), Playing);
    const int left = form->Label2->Left;
    press(Qt::Key_5);
    QCOMPARE(form->Label2->Left.Get(), left);
    // The start, the grade box's text and «ДА» are not for now.
    press(Qt::Key_F2);
    press(kRussianD);
    QCOMPARE(form->Game.QuestionNumber(), 1);
    QCOMPARE(m_game->WindowState(), Playing);

    // Typing in the grade box is typing, not playing.
    press(kRussianS);
    QCOMPARE(m_game->WindowState(), Ended);
    form->ComboBox1->Widget()->setFocus();
    press(Qt::Key_1);
    press(Qt::Key_5);
    QVERIFY2(form->ComboBox1->Text.Get().contains(QStringLiteral("15")),
             qPrintable(form->ComboBox1->Text.Get()));
    QCOMPARE(m_game->WindowState(), Ended);
}

void TestKeyboardGame::theOtherWindowsByKeyboard() {
    TForm1* form = m_game->Form1;
    // About: F1, and Escape gives the main window back; Enter is «ок».
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        press(Qt::Key_F1);
        QVERIFY(form->Form4->Visible);
        QVERIFY(!form->Enabled);
        press(Qt::Key_F2); // no key reaches the game meanwhile
        QCOMPARE(m_game->WindowState(), BeforeFirstGame);
        press(key);
        QVERIFY(!form->Form4->Visible);
        QVERIFY(form->Enabled);
    }
    // Settings: F3; the arrows choose the variant, Escape closes; the main window plays on meanwhile.
    press(Qt::Key_F3);
    QVERIFY(form->Form3->Visible);
    QVERIFY(form->Enabled);
    form->Form3->RadioButton2->SetFocus();
    press(Qt::Key_Up);
    QVERIFY(form->Form3->RadioButton1->Checked);
    QCOMPARE(form->Game.ChosenVariant(), game::Variant::Network);
    press(Qt::Key_Down);
    QCOMPARE(form->Game.ChosenVariant(), game::Variant::Local);
    press(Qt::Key_Escape);
    QVERIFY(!form->Form3->Visible);
    // Ctrl+Q is the door.
    press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(Application()->Terminated);
}

void TestKeyboardGame::focusIsDrawnOnlyOnceAKeyWasUsed() {
    TForm1* form = m_game->Form1;
    form->Label7->Click(); // a mouse player starts
    QCoreApplication::processEvents();
    TSpeedButton* first = game::AnswerButton(*form, 1);
    QVERIFY(!form->KeyboardUsed());
    QVERIFY(!first->Focused());
    const QImage byMouse = first->Widget()->grab().toImage();

    // The keyboard rests on the window: a stray Space or Enter presses nothing and marks nothing.
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(m_game->WindowState(), Playing);
    QCOMPARE(form->Game.QuestionNumber(), 1);
    QVERIFY(m_boxes->Texts.isEmpty());
    QVERIFY(form->KeyboardUsed());
    QCOMPARE(first->Widget()->grab().toImage(), byMouse);

    // An arrow takes the first answer, and now its frame shows.
    press(Qt::Key_Down);
    QVERIFY(first->Focused());
    QVERIFY(first->Widget()->grab().toImage() != byMouse);
}

QTEST_MAIN(TestKeyboardGame)
#include "TestKeyboardGame.moc"
