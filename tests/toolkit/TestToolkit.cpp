// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's controls, windows, message boxes and the handler edge.

#include "support/Seams.h"
#include "system/Problem.h"
#include "toolkit/Toolkit.h"
#include "toolkit/Widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

using namespace bravikon;
using bravikon::test::RecordingDialogs;

namespace {

// A window with one control of each kind, as a window class of the game would build it.
class SampleForm : public TForm {
public:
    // Exercises a toolkit that wraps Qt widgets in form and control objects. Property objects read
    // back what was set and push it to the widget, point sizes become pixel heights, and clicks
    // and keys reach handlers only when both the control and its window take input. Other tests
    // cover how labels, speed buttons and gauges draw, how exceptions escaping handlers become
    // error boxes, and how pictures load by file extension. init builds a fresh SampleForm before
    // every test and row and cleanup destroys it, so no test sees another's changes; boxes go to a
    // RecordingDialogs, which keeps what would be shown.
    SampleForm() : TForm(QStringLiteral("SampleForm")) {
        Label1 = new TLabel(this, QStringLiteral("Label1"));
        Label1->SetBounds(10, 10, 40, 13);
        Label1->Caption = QStringLiteral("Учебник");
        HotZone = new TLabel(this, QStringLiteral("HotZone"));
        // Without AutoSize, the zone keeps the 33 x 17 bounds given below whatever its caption.
        HotZone->AutoSize = false;
        HotZone->Transparent = true;
        HotZone->SetBounds(10, 40, 33, 17);
        SpeedButton1 = new TSpeedButton(this, QStringLiteral("SpeedButton1"));
        SpeedButton1->SetBounds(10, 70, 200, 28);
        Memo1 = new TMemo(this, QStringLiteral("Memo1"));
        Memo1->SetBounds(10, 110, 200, 60);
        ListBox1 = new TListBox(this, QStringLiteral("ListBox1"));
        ListBox1->SetBounds(220, 10, 140, 100);
        Gauge1 = new TGauge(this, QStringLiteral("Gauge1"));
        // 653 wide leaves 651 pixels inside the border, the width the gauge test's numbers are
        // based on.
        Gauge1->SetBounds(10, 180, 653, 25);
        Timer1 = new TTimer(this, QStringLiteral("Timer1"));
        // Disabled from the start, so it ticks only when a test enables it or calls Tick.
        Timer1->Enabled = false;
        // The client area covers every control, the widest being the gauge, which ends at x 663.
        ClientWidth = 700;
        ClientHeight = 220;
    }
    TLabel* Label1;
    TLabel* HotZone;
    TSpeedButton* SpeedButton1;
    TMemo* Memo1;
    TListBox* ListBox1;
    TGauge* Gauge1;
    TTimer* Timer1;
};

// Renders a 5 x 4 all-red image into memory in the given Qt image format, so a loaded picture can
// be checked by its middle pixel's colour.
QByteArray Encoded(const char* format) {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Little-endian writers for the metafile fixtures.
struct Bytes {
    QByteArray data;
    Bytes& u16(int v) {
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& u32(qint64 v) { return u16(int(v & 0xFFFF)).u16(int((v >> 16) & 0xFFFF)); }
};

// A 100 x 50 placeable metafile (96 units an inch): one red rectangle over the whole picture.
QByteArray RedWmf() {
    // Each record starts with its size in 16-bit words: SETWINDOWORG's 5 counts the two-word size,
    // the function and two parameters.
    Bytes records;
    records.u32(5).u16(0x020B).u16(0).u16(0);                  // SETWINDOWORG
    records.u32(5).u16(0x020C).u16(50).u16(100);               // SETWINDOWEXT
    records.u32(7).u16(0x02FC).u16(0).u32(0x0000FF).u16(0);    // CREATEBRUSHINDIRECT, solid red
    records.u32(4).u16(0x012D).u16(0);                         // SELECTOBJECT
    records.u32(7).u16(0x041B).u16(50).u16(100).u16(0).u16(0); // RECTANGLE bottom, right, top, left
    records.u32(3).u16(0);                                     // EOF
    Bytes placeable;
    placeable.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(100).u16(50).u16(96).u32(0);
    quint16 checksum = 0;
    // The checksum is the XOR of the first ten little-endian words of the placeable header,
    // appended as its last word.
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint16(uchar(placeable.data[i]) | uchar(placeable.data[i + 1]) << 8);
    placeable.u16(checksum);
    Bytes header;
    // The size field counts 16-bit words: nine for the header plus the records, every one of which
    // is a whole number of words.
    const int words = 9 + int(records.data.size()) / 2;
    header.u16(1).u16(9).u16(0x0300).u32(words).u16(1).u32(7).u16(0);
    // The placeable header comes first, then the standard header, then the records.
    return placeable.data + header.data + records.data;
}

// The same as an enhanced metafile: 100 x 50 pixels, frame in hundredths of a millimetre.
QByteArray RedEmf() {
    Bytes records;
    records.u32(39).u32(24).u32(1).u32(0).u32(0x0000FF).u32(0); // CREATEBRUSHINDIRECT
    records.u32(37).u32(12).u32(1);                             // SELECTOBJECT
    records.u32(43).u32(24).u32(0).u32(0).u32(100).u32(50);     // RECTANGLE
    records.u32(14).u32(20).u32(0).u32(16).u32(20);             // EOF
    Bytes header;
    header.u32(1).u32(88).u32(0).u32(0).u32(99).u32(49).u32(0).u32(0).u32(2646).u32(1323);
    // The third value here is the whole file's size in bytes: the 88-byte header plus the records.
    header.u32(0x464D4520).u32(0x10000).u32(88 + records.data.size()).u32(5).u16(2).u16(0);
    header.u32(0).u32(0).u32(0).u32(1024).u32(768).u32(270).u32(203);
    return header.data + records.data;
}

// grab renders the widget with its children, so the colour read is what is painted at that point.
QColor PixelAt(QWidget* widget, int x, int y) {
    return widget->grab().toImage().pixelColor(x, y);
}

} // namespace

class TestToolkit : public QObject {
    Q_OBJECT

private slots:
    void init() { m_form = std::make_unique<SampleForm>(); }
    void cleanup() { m_form.reset(); }

    void pointsBecomePixelHeights_data();
    void pointsBecomePixelHeights();
    void propertiesReadBackWhatWasSet();
    void findComponentIgnoresCase_data();
    void findComponentIgnoresCase();
    void labelsSizeThemselvesToTheirCaption();
    void clicksReachOnlyEnabledVisibleControlsOfAnEnabledWindow_data();
    void clicksReachOnlyEnabledVisibleControlsOfAnEnabledWindow();
    void disabledWindowIgnoresTheKeyboard();
    void keysClickAFocusedLabelOrSpeedButton_data();
    void keysClickAFocusedLabelOrSpeedButton();
    void announcementsAreHeardNotSeen();
    void disabledLabelDrawsItsCaptionGreyed();
    void speedButtonEdgesFollowThePointer();
    void speedButtonAmpersandIsAnAccelerator_data();
    void speedButtonAmpersandIsAnAccelerator();
    void memoLinesAndText();
    void listBoxRowsAndHeight();
    void gaugeTruncatesToWholePercentThenPixels_data();
    void gaugeTruncatesToWholePercentThenPixels();
    void timerTicksRunOnTimer();
    void messageAndErrorBoxesCarryTheEmptyTitle();
    void exceptionEscapingAHandlerIsShownAndTheLoopGoesOn_data();
    void exceptionEscapingAHandlerIsShownAndTheLoopGoesOn();
    void showRunsOnShowOnceAndAFailingOnShowStillShows();
    void closingRunsOnCloseAndOnlyHides();
    void shownWindowStaysInFrontOfItsPopupParent();
    void pictureFormatFollowsTheExtension_data();
    void pictureFormatFollowsTheExtension();

private:
    std::unique_ptr<SampleForm> m_form;
};

// The expected heights are points times 4 / 3, rounded to nearest: 11 pt is 14.67 and becomes 15,
// and 16 pt is 21.33 and becomes 21.
void TestToolkit::pointsBecomePixelHeights_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("pixels");
    QTest::newRow("8") << 8 << 11;
    QTest::newRow("9") << 9 << 12;
    QTest::newRow("10") << 10 << 13;
    QTest::newRow("11") << 11 << 15;
    QTest::newRow("12") << 12 << 16;
    QTest::newRow("16") << 16 << 21;
    QTest::newRow("24") << 24 << 32;
}

void TestToolkit::pointsBecomePixelHeights() {
    QFETCH(int, points);
    QFETCH(int, pixels);
    QCOMPARE(PointsToPixels(points), pixels);
    m_form->Label1->Font.Size = points;
    // Setting the size writes the pixel height to the widget's font, while the property still
    // reads back in points.
    QCOMPARE(m_form->Label1->Widget()->font().pixelSize(), pixels);
    QCOMPARE(m_form->Label1->Font.Size.Get(), points);
}

void TestToolkit::propertiesReadBackWhatWasSet() {
    TLabel* label = m_form->Label1;
    label->Font.Color = clRed;
    label->Font.Size = 16;
    label->Top = label->Top - 3;
    label->Left = label->Left + 10;
    label->Caption = QStringLiteral("  X");
    // Leading spaces of the caption are kept as given.
    QCOMPARE(label->Caption.Get(), QStringLiteral("  X"));
    // Top and Left were 10 from SetBounds, so these are 10 - 3 and 10 + 10.
    QCOMPARE(label->Top.Get(), 7);
    QCOMPARE(label->Left.Get(), 20);
    QCOMPARE(label->Font.Color.Get(), clRed);
    QCOMPARE(label->Font.Size.Get(), 16);

    // One control's property assigned from another's copies the value.
    TMemo* memo = m_form->Memo1;
    // The right-hand property is read as a value, so the memo takes red.
    memo->Font.Color = label->Font.Color;
    memo->Color = clBlack;
    QCOMPARE(memo->Font.Color.Get(), clRed);
    QCOMPARE(memo->Color.Get(), clBlack);
    // Color shows up as the Base role of the widget's palette.
    QCOMPARE(memo->Widget()->palette().color(QPalette::Base), clBlack);

    // A control without a font of its own follows its window's.
    QCOMPARE(m_form->SpeedButton1->Font.Size.Get(), 8);
    m_form->Font.Size = 10;
    QCOMPARE(m_form->SpeedButton1->Font.Size.Get(), 10);
    // 10 points is 13 pixels, as in the table above.
    QCOMPARE(m_form->SpeedButton1->Widget()->font().pixelSize(), 13);
    // Label1 set its own size, so it does not follow the window.
    QCOMPARE(label->Font.Size.Get(), 16);

    label->Visible = false;
    QVERIFY(!label->Visible);
    label->Visible = true;
    QVERIFY(label->Visible); // even though the window itself is hidden
    label->Enabled = false;
    QVERIFY(!label->Enabled);
}

// Names match without regard to case. An unknown or empty name finds nothing, which the rows write
// as an empty expected name.
void TestToolkit::findComponentIgnoresCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("as declared") << "SpeedButton1"
                                 << "SpeedButton1";
    QTest::newRow("lower first letter") << "speedButton1"
                                        << "SpeedButton1";
    QTest::newRow("all capitals") << "MEMO1"
                                  << "Memo1";
    QTest::newRow("a timer") << "timer1"
                             << "Timer1";
    QTest::newRow("no such name") << "speedButton5"
                                  << "";
    QTest::newRow("empty name") << ""
                                << "";
}

void TestToolkit::findComponentIgnoresCase() {
    QFETCH(QString, name);
    QFETCH(QString, found);
    TComponent* component = m_form->FindComponent(name);
    // A null result maps to an empty string, so the not-found rows compare with their empty
    // expectation.
    QCOMPARE(component ? component->Name : QString(), found);
}

void TestToolkit::labelsSizeThemselvesToTheirCaption() {
    TLabel* label = m_form->Label1;
    const int before = label->Width;
    label->Caption = QStringLiteral("Учебник Учебник");
    // Label1 sizes itself to its caption, so a longer caption widens it and a bigger font makes it
    // taller.
    QVERIFY(label->Width > before);
    const int height = label->Height;
    label->Font.Size = 16;
    QVERIFY(label->Height > height);
    // An empty caption keeps the room of one space.
    label->Caption = QString();
    // An empty caption is measured as one space, giving a width between 1 and 7 pixels.
    QVERIFY(label->Width > 0);
    QVERIFY(label->Width < 8);

    // A hot zone keeps the size it was given.
    m_form->HotZone->Caption = QStringLiteral("a much longer caption than the zone");
    QCOMPARE(m_form->HotZone->Width.Get(), 33);
    QCOMPARE(m_form->HotZone->Height.Get(), 17);
}

void TestToolkit::clicksReachOnlyEnabledVisibleControlsOfAnEnabledWindow_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("windowEnabled");
    QTest::addColumn<bool>("clicked");
    // Four rows per control: only the row with the control enabled, visible and its window enabled
    // expects clicks.
    for (const char* name : {"Label1", "HotZone", "SpeedButton1"}) {
        QTest::addRow("%s ready", name) << name << true << true << true << true;
        QTest::addRow("%s disabled", name) << name << false << true << true << false;
        QTest::addRow("%s hidden", name) << name << true << false << true << false;
        QTest::addRow("%s on a disabled window", name) << name << true << true << false << false;
    }
}

void TestToolkit::clicksReachOnlyEnabledVisibleControlsOfAnEnabledWindow() {
    QFETCH(QString, control);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QFETCH(bool, windowEnabled);
    QFETCH(bool, clicked);

    // The names are those of controls in SampleForm, which the static cast depends on.
    auto* target = static_cast<TControl*>(m_form->FindComponent(control));
    int clicks = 0;
    TObject* sender = nullptr;
    target->OnClick = [&](TObject* s) {
        ++clicks;
        sender = s;
    };
    target->Enabled = enabled;
    target->Visible = visible;
    m_form->Show();
    // Disabling after Show checks a window already on screen losing its input.
    m_form->Enabled = windowEnabled;
    QVERIFY(QTest::qWaitForWindowExposed(m_form->Widget()));

    // A real press and release inside, then the programmatic click the tests of the game use.
    QTest::mouseClick(target->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // The point (5, 5) lies inside each of the three controls tried.
    QCOMPARE(clicks, clicked ? 1 : 0);
    // Click passes through the same gates as the mouse, so a blocked control still counts no
    // clicks.
    target->Click();
    QCOMPARE(clicks, clicked ? 2 : 0);
    if (clicked)
        QCOMPARE(sender, static_cast<TObject*>(target));

    // The right button does not click; a press that leaves the control before release does not either.
    if (clicked) {
        QTest::mouseClick(target->Widget(), Qt::RightButton, {}, QPoint(5, 5));
        QTest::mousePress(target->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
        // Moving to x 500 leaves the control before the release, so the press does not count as a
        // click.
        QTest::mouseMove(target->Widget(), QPoint(500, 5));
        QTest::mouseRelease(target->Widget(), Qt::LeftButton, {}, QPoint(500, 5));
        QCOMPARE(clicks, 2);
    }
}

void TestToolkit::disabledWindowIgnoresTheKeyboard() {
    auto* button = new TButton(m_form.get(), QStringLiteral("Button1"));
    button->SetBounds(400, 150, 75, 25);
    // The & marks the accelerator letter in each caption.
    button->Caption = QStringLiteral("&Да");
    m_form->SpeedButton1->Caption = QStringLiteral("&Масса");
    m_form->SpeedButton1->Enabled = true;
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    m_form->SpeedButton1->OnClick = [&](TObject*) { ++clicks; };
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowActive(m_form->Widget()));
    // Focus sends the Space to the button. The second event in keys carries Alt and the speed
    // button's accelerator letter and goes to the window.
    button->Widget()->setFocus();
    auto keys = [&] {
        QTest::keyClick(button->Widget(), Qt::Key_Space);
        QTest::sendKeyEvent(QTest::Click, m_form->Widget(), Qt::Key(0x041C), QStringLiteral("м"),
                            Qt::AltModifier);
    };
    keys();
    QCOMPARE(clicks, 2); // the focused button and the accelerator
    m_form->Enabled = false;
    keys();
    // A disabled window drops both keys.
    QCOMPARE(clicks, 2);
    // Its controls keep their look: nothing turns grey.
    QVERIFY(button->Widget()->isEnabled());
    m_form->Enabled = true;
    keys();
    // Re-enabled, both keys click again, bringing the count to 4.
    QCOMPARE(clicks, 4);
}

void TestToolkit::keysClickAFocusedLabelOrSpeedButton_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    for (const char* control : {"Label1", "SpeedButton1"}) {
        QTest::addRow("%s, Space", control) << control << int(Qt::Key_Space);
        QTest::addRow("%s, Enter", control) << control << int(Qt::Key_Return);
    }
}

void TestToolkit::keysClickAFocusedLabelOrSpeedButton() {
    QFETCH(QString, control);
    QFETCH(int, key);
    auto* target = static_cast<TControl*>(m_form->FindComponent(control));
    int clicks = 0;
    target->OnClick = [&](TObject*) { ++clicks; };
    QList<int> left;
    // The window's key handler logs each key it receives and clears it, which shows which keys the
    // control left unhandled.
    m_form->OnKeyDown = [&](TObject*, int& k, TShiftState) {
        left << k;
        k = 0;
    };
    target->Enabled = true;
    // TabStop lets the label or speed button take focus at all.
    target->TabStop = true;
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowActive(m_form->Widget()));
    QWindow* window = m_form->Widget()->windowHandle();

    // A click takes no focus; only Tab and the program give it.
    m_form->Memo1->SetFocus();
    QTest::mouseClick(target->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks, 1);
    // The mouse click fired the handler, but focus stayed on the memo, and mouse use alone leaves
    // KeyboardUsed false.
    QVERIFY(m_form->Memo1->Focused());
    QVERIFY(!m_form->KeyboardUsed());
    target->SetFocus();
    QTest::keyClick(window, Qt::Key(key));
    QCOMPARE(clicks, 2);
    // A key press marks the form as driven by the keyboard.
    QVERIFY(m_form->KeyboardUsed());
    // Held down, it clicks once.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(target->Widget(), &repeat);
    QCOMPARE(clicks, 2);
    // No more than a click could: not in a window that takes no input.
    m_form->Enabled = false;
    QTest::keyClick(window, Qt::Key(key));
    QCOMPARE(clicks, 2);
    m_form->Enabled = true;
    // The keys it leaves alone go to the window.
    QTest::keyClick(window, Qt::Key_F5);
    // Only F5 arrives: neither the Space or Return the control took nor the key sent to the
    // disabled window reaches OnKeyDown.
    QCOMPARE(left, QList<int>{Qt::Key_F5});
}

void TestToolkit::announcementsAreHeardNotSeen() {
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form->Widget()));
    // This image is the baseline; the announcement must leave the window unchanged pixel for
    // pixel.
    const QImage before = m_form->Widget()->grab().toImage();
    m_form->Announce(QStringLiteral("Вопрос 2 из 15"));
    QCOMPARE(m_form->Widget()->grab().toImage(), before);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_form->Widget());
    QStringList heard;
    // Exactly one visible notification child must exist among the window's accessible children,
    // and it must hold the announced text.
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i)->role() == QAccessible::Notification && !window->child(i)->state().invisible)
            heard << window->child(i)->text(QAccessible::Name);
    QCOMPARE(heard, QStringList{QStringLiteral("Вопрос 2 из 15")});
}

void TestToolkit::disabledLabelDrawsItsCaptionGreyed() {
    TLabel* label = m_form->Label1;
    label->Font.Color = clWhite;
    label->Font.Size = 16;
    label->Caption = QStringLiteral("ЖЖЖ");
    // Collects every colour in the label's rendering with alpha masked off, so only RGB is
    // compared.
    auto colours = [&] {
        QSet<QRgb> seen;
        const QImage image = label->Widget()->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                seen.insert(image.pixel(x, y) & 0xFFFFFF);
        return seen;
    };
    // The enabled label shows no clBtnShadow pixel; disabled, the greyed caption brings that
    // colour in.
    QVERIFY(!colours().contains(clBtnShadow.rgb() & 0xFFFFFF));
    label->Enabled = false;
    QVERIFY(colours().contains(clBtnShadow.rgb() & 0xFFFFFF));
}

void TestToolkit::speedButtonEdgesFollowThePointer() {
    TSpeedButton* button = m_form->SpeedButton1;
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form->Widget()));
    QWidget* w = button->Widget();
    // The button spans 10, 70 to 209, 97 on the form (200 x 28 from its corner), so these points
    // are its top-left and bottom-right edge pixels.
    const QColor face = PixelAt(m_form->Widget(), 10, 70); // flat: the window shows through

    // The enter event is sent straight to the widget instead of moving a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &enter);
    QCOMPARE(PixelAt(m_form->Widget(), 10, 70), clBtnHighlight); // raised: light top-left
    QCOMPARE(PixelAt(m_form->Widget(), 209, 97), clBtnShadow);

    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(PixelAt(m_form->Widget(), 10, 70), clBtnShadow); // sunken: dark top-left
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    // After leave, the corner matches the face captured before hover.
    QCOMPARE(PixelAt(m_form->Widget(), 10, 70), face);

    // A disabled button shows no edge under the pointer.
    button->Enabled = false;
    QCoreApplication::sendEvent(w, &enter);
    QCOMPARE(PixelAt(m_form->Widget(), 10, 70), face);
}

void TestToolkit::speedButtonAmpersandIsAnAccelerator_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("accelerator");
    QTest::addColumn<QString>("shown");
    // Each row gives the caption, the accelerator Qt derives from it, and the text drawn without
    // the marks.
    QTest::newRow("Cyrillic letter") << "Сила &тока"
                                     << QKeySequence(QKeyCombination(Qt::ALT, Qt::Key(0x0422)))
                                     << "Сила тока";
    QTest::newRow("Latin letter") << "&Force" << QKeySequence(Qt::ALT | Qt::Key_F) << "Force";
    // A doubled ampersand draws one & and makes no accelerator.
    QTest::newRow("doubled ampersand") << "A && B" << QKeySequence() << "A & B";
    QTest::newRow("none") << "Масса" << QKeySequence() << "Масса";
}

void TestToolkit::speedButtonAmpersandIsAnAccelerator() {
    QFETCH(QString, caption);
    QFETCH(QKeySequence, accelerator);
    QFETCH(QString, shown);
    TSpeedButton* button = m_form->SpeedButton1;
    button->Caption = caption;
    QCOMPARE(button->Caption.Get(), caption);
    QCOMPARE(QKeySequence::mnemonic(caption), accelerator);

    // What is drawn is the caption without the marks: compare with a button showing the plain text
    // minus the underline, which only the accelerator letter has.
    auto* plain = new TSpeedButton(m_form.get(), QStringLiteral("Plain"));
    plain->SetBounds(0, 0, 200, 28);
    button->SetBounds(0, 0, 200, 28);
    // Doubling each & keeps it literal, so the plain button draws the same text with no underline.
    plain->Caption = QString(shown).replace(QLatin1Char('&'), QLatin1String("&&"));
    const QImage a = button->Widget()->grab().toImage();
    const QImage b = plain->Widget()->grab().toImage();
    // The two images match exactly when there is no accelerator, since only its underline tells
    // them apart.
    QCOMPARE(a == b, accelerator.isEmpty());

    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    button->Enabled = true;
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowActive(m_form->Widget()));
    if (!accelerator.isEmpty()) {
        // QTest's own key helpers know only ASCII keys.
        const Qt::Key key = accelerator[0].key();
        auto press = [&] {
            // The text sent is the key's character in lower case.
            QTest::sendKeyEvent(QTest::Click, m_form->Widget(), key, QString(QChar(key).toLower()),
                                Qt::AltModifier);
        };
        press();
        QCOMPARE(clicks, 1);
        // Disabled, the button ignores its accelerator.
        button->Enabled = false;
        press();
        QCOMPARE(clicks, 1);
    }
}

void TestToolkit::memoLinesAndText() {
    TMemo* memo = m_form->Memo1;
    memo->Lines.Add(QStringLiteral("first"));
    // Clear empties the line added before it.
    memo->Clear();
    QCOMPARE(memo->Lines.Count(), 0);
    memo->Lines.Add(QStringLiteral("Какова сила тока?"));
    QCOMPARE(memo->Lines.Count(), 1);
    // With one line, Text is that line with no trailing newline.
    QCOMPARE(memo->Text.Get(), QStringLiteral("Какова сила тока?"));
    memo->Lines.Add(QString());
    QCOMPARE(memo->Lines.Count(), 2); // a trailing empty line is kept
    memo->Text = QStringLiteral("Вы ничего не заработали!!!");
    // Assigning Text replaces all the lines with the one given.
    QCOMPARE(memo->Lines.List(), QStringList{QStringLiteral("Вы ничего не заработали!!!")});
    auto* edit = static_cast<QTextEdit*>(memo->Widget());
    QCOMPARE(edit->toPlainText(), QStringLiteral("Вы ничего не заработали!!!"));

    memo->ReadOnly = true;
    memo->Alignment = taCenter;
    QVERIFY(edit->isReadOnly());
    // Read-only still lets the mouse select text.
    QVERIFY(edit->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(memo->Alignment.Get(), taCenter);
    // Typing into the read-only memo leaves the text as it was.
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QCOMPARE(memo->Text.Get(), QStringLiteral("Вы ничего не заработали!!!"));
}

void TestToolkit::listBoxRowsAndHeight() {
    TListBox* box = m_form->ListBox1;
    // With rows 17 pixels tall, the second row starts at y 17.
    box->ItemHeight = 17;
    box->Items.Add(QStringLiteral("    1        -       1-"));
    box->Items.Add(QStringLiteral("   15       -       5+"));
    QCOMPARE(box->Items.Count(), 2);
    QCOMPARE(box->Items[0], QStringLiteral("    1        -       1-"));
    // Index 2 is past the two rows and throws Exception.
    QVERIFY_THROWS_EXCEPTION(Exception, box->Items[2]);
    auto* list = static_cast<QListWidget*>(box->Widget());
    QCOMPARE(list->visualItemRect(list->item(1)).height(), 17);
    QCOMPARE(list->visualItemRect(list->item(1)).top(), 17);
    // No row is selected, so ItemIndex is -1.
    QCOMPARE(box->ItemIndex.Get(), -1);
    box->Clear();
    QCOMPARE(box->Items.Count(), 0);
}

// Percent is Progress scaled to 0..100 and truncated, and the filled width is 651 x percent / 100,
// truncated. For example, 59 gives 98.3, so 98, and 651 x 0.98 = 637.98, so 637.
void TestToolkit::gaugeTruncatesToWholePercentThenPixels_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("filled");
    // 653 wide: 651 pixels inside the border.
    QTest::newRow("empty") << 0 << 0 << 0 << 0;
    QTest::newRow("one second") << 1 << 1 << 1 << 6;      // 1.67 % -> 1 % -> 6.51 px
    QTest::newRow("half") << 30 << 30 << 50 << 325;       // 325.5 px
    QTest::newRow("59 seconds") << 59 << 59 << 98 << 637; // 98.3 % -> 98 %
    QTest::newRow("full") << 60 << 60 << 100 << 651;
    // Progress is clamped to the range, so 61 holds 60 and -5 holds 0.
    QTest::newRow("above the maximum") << 61 << 60 << 100 << 651;
    QTest::newRow("below the minimum") << -5 << 0 << 0 << 0;
}

void TestToolkit::gaugeTruncatesToWholePercentThenPixels() {
    QFETCH(int, progress);
    QFETCH(int, held);
    QFETCH(int, percent);
    QFETCH(int, filled);
    TGauge* gauge = m_form->Gauge1;
    gauge->MinValue = 0;
    gauge->MaxValue = 60;
    gauge->ForeColor = clGreen;
    gauge->BackColor = clLime;
    gauge->ShowText = false;
    gauge->Progress = progress;
    QCOMPARE(gauge->Progress.Get(), held);
    QCOMPARE(gauge->PercentDone(), percent);
    QCOMPARE(gauge->FilledWidth(), filled);

    const QImage image = gauge->Widget()->grab().toImage();
    // Row 12 is the vertical middle of the 25-pixel gauge, and column 0 is the border.
    QCOMPARE(image.pixelColor(0, 12), clBlack); // single-line border
    if (filled > 0)
        QCOMPARE(image.pixelColor(filled, 12), clGreen);
    if (filled < 651)
        QCOMPARE(image.pixelColor(filled + 1, 12), clLime);
}

void TestToolkit::timerTicksRunOnTimer() {
    TTimer* timer = m_form->Timer1;
    // A new timer ticks every 1000 ms.
    QCOMPARE(timer->Interval.Get(), 1000);
    QVERIFY(!timer->Enabled);
    int ticks = 0;
    timer->OnTimer = [&](TObject* sender) {
        QCOMPARE(sender, static_cast<TObject*>(timer));
        ++ticks;
    };
    // Tick calls OnTimer directly, even while the timer is disabled.
    timer->Tick();
    QCOMPARE(ticks, 1);

    // Through the event loop as well.
    timer->Interval = 10;
    timer->Enabled = true;
    // QTRY_VERIFY keeps the event loop running until three ticks have come or its time limit runs
    // out.
    QTRY_VERIFY(ticks >= 3);
    timer->Enabled = false;
    const int stopped = ticks;
    // 50 ms is five intervals, and no tick may arrive once the timer is disabled.
    QTest::qWait(50);
    QCOMPARE(ticks, stopped);
}

void TestToolkit::messageAndErrorBoxesCarryTheEmptyTitle() {
    RecordingDialogs dialogs;
    // An empty Title gives the boxes an empty caption.
    Application()->Title = QString();
    ShowMessage(QStringLiteral("Ваш oтвет правильный!!!  Вы заработали осенку -> 1-"));
    // HandleException records an error box whose text is the exception's message.
    Application()->HandleException(Exception(QStringLiteral("Файл не найден")));
    QCOMPARE(dialogs.Shown.size(), size_t(2));
    QVERIFY(!dialogs.Shown[0].error);
    QCOMPARE(dialogs.Shown[0].caption, QString());
    QCOMPARE(dialogs.Shown[0].text, QStringLiteral("Ваш oтвет правильный!!!  Вы заработали осенку -> 1-"));
    QVERIFY(dialogs.Shown[1].error);
    QCOMPARE(dialogs.Shown[1].caption, QString());
    QCOMPARE(dialogs.Shown[1].text, QStringLiteral("Файл не найден"));

    // The real boxes' caption stays blank on screen: Qt would put the program's name there.
    QVERIFY(QCoreApplication::applicationName().size() > 0);
}

void TestToolkit::exceptionEscapingAHandlerIsShownAndTheLoopGoesOn_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("kind"); // 0 the game's error, 1 a standard one, 2 anything else
    QTest::addColumn<QString>("message");
    // Each of the four handler kinds is tried with each of the three exception kinds.
    for (const char* event : {"OnClick", "OnTimer", "OnShow", "OnClose"}) {
        QTest::addRow("%s, the game's error", event) << event << 0 << "Не удаётся открыть файл «pics\\a.bmp»";
        QTest::addRow("%s, a standard error", event) << event << 1 << "vector::_M_range_check";
        // Anything that is not an exception class is reported with this fixed text.
        QTest::addRow("%s, anything else", event) << event << 2 << "Неизвестная ошибка.";
    }
}

void TestToolkit::exceptionEscapingAHandlerIsShownAndTheLoopGoesOn() {
    QFETCH(QString, event);
    QFETCH(int, kind);
    QFETCH(QString, message);
    RecordingDialogs dialogs;
    // kind and message are captured by value. Throwing an int covers a thrown value that is not an
    // exception object.
    auto fail = [kind, message] {
        if (kind == 0)
            throw EInOutError({ProblemKind::FileFailed, QString(), 0, std::nullopt, message});
        if (kind == 1)
            throw std::out_of_range(message.toStdString());
        throw 42;
    };
    SampleForm& form = *m_form;
    bool after = false;
    if (event == "OnClick") {
        form.Label1->OnClick = [&](TObject*) {
            fail();
            after = true;
        };
        form.Label1->Click();
    } else if (event == "OnTimer") {
        form.Timer1->OnTimer = [&](TObject*) {
            fail();
            after = true;
        };
        form.Timer1->Tick();
    } else if (event == "OnShow") {
        form.OnShow = [&](TObject*) {
            fail();
            after = true;
        };
        form.Show();
        QVERIFY(form.Visible); // shown all the same
    } else {
        // The window is shown first, so Close has a shown window to act on.
        form.Show();
        form.OnClose = [&](TObject*, TCloseAction&) {
            fail();
            after = true;
        };
        form.Close();
    }
    QVERIFY(!after); // the rest of the handler does not run
    // Exactly one error box with the empty caption, whose text is the game's message, what() of
    // the standard error, or the fixed text.
    QCOMPARE(dialogs.Shown.size(), size_t(1));
    QVERIFY(dialogs.Shown[0].error);
    QCOMPARE(dialogs.Shown[0].caption, QString());
    QCOMPARE(dialogs.Shown[0].text, message);

    // The event loop goes on.
    bool ran = false;
    // A zero-delay single shot runs only if the event loop still dispatches after the exception.
    QTimer::singleShot(0, [&] { ran = true; });
    QTRY_VERIFY(ran);
}

void TestToolkit::showRunsOnShowOnceAndAFailingOnShowStillShows() {
    int shows = 0;
    m_form->OnShow = [&](TObject*) { ++shows; };
    m_form->Show();
    QVERIFY(m_form->Visible);
    // It takes the keyboard at once, before the window system's activation comes round.
    QCOMPARE(QApplication::activeWindow(), m_form->Widget());
    m_form->Show(); // already shown: only to the front
    QCOMPARE(shows, 1);
    // Hiding and showing again runs OnShow a second time.
    m_form->Hide();
    m_form->Show();
    QCOMPARE(shows, 2);
}

void TestToolkit::shownWindowStaysInFrontOfItsPopupParent() {
    SampleForm owner;
    owner.Show();
    // PopupParent makes the owner's native window the transient parent of this one once it is
    // shown.
    m_form->PopupParent = &owner;
    m_form->Show();
    QVERIFY(m_form->Widget()->windowHandle());
    QCOMPARE(m_form->Widget()->windowHandle()->transientParent(), owner.Widget()->windowHandle());
    m_form->Close();
}

void TestToolkit::closingRunsOnCloseAndOnlyHides() {
    int closes = 0;
    m_form->OnClose = [&](TObject*, TCloseAction& action) {
        QCOMPARE(action, caHide); // a secondary window's default
        ++closes;
    };
    m_form->Label1->Caption = QStringLiteral("kept");
    m_form->Show();
    m_form->Close();
    QCOMPARE(closes, 1);
    QVERIFY(!m_form->Visible);

    // The window system's close request does the same, and the window lives on.
    m_form->Show();
    // close returns false, so the widget was not closed; yet OnClose ran, the window is hidden,
    // and its controls keep their state.
    QVERIFY(!m_form->Widget()->close());
    QCOMPARE(closes, 2);
    QVERIFY(!m_form->Visible);
    QCOMPARE(m_form->Label1->Caption.Get(), QStringLiteral("kept"));

    // caNone keeps it open.
    m_form->OnClose = [&](TObject*, TCloseAction& action) { action = caNone; };
    m_form->Show();
    m_form->Close();
    QVERIFY(m_form->Visible);
}

void TestToolkit::pictureFormatFollowsTheExtension_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("error"); // empty: loads
    QTest::newRow("bmp") << Encoded("BMP") << "bmp"
                         << "";
    QTest::newRow("BMP in capitals") << Encoded("BMP") << "BMP"
                                     << "";
    QTest::newRow("ico") << Encoded("ICO") << "ico"
                         << "";
    QTest::newRow("png") << Encoded("PNG") << "png"
                         << "";
    QTest::newRow("jpg") << Encoded("JPG") << "jpg"
                         << "";
    QTest::newRow("jpeg") << Encoded("JPG") << "jpeg"
                          << "";
    QTest::newRow("gif") << QByteArray::fromBase64("R0lGODlhAQABAIAAAP8AAAAAACwAAAAAAQABAAACAkQBADs=")
                         << "gif"
                         << "";
    QTest::newRow("wmf") << RedWmf() << "wmf"
                         << "";
    QTest::newRow("emf") << RedEmf() << "emf"
                         << "";
    // The format comes from the extension alone, so bytes of another format fail with the same
    // damaged-file wording.
    QTest::newRow("bitmap bytes named wmf") << Encoded("BMP") << "wmf"
                                            << "повреждён";
    QTest::newRow("bitmap bytes named emf") << Encoded("BMP") << "emf"
                                            << "повреждён";
    QTest::newRow("png bytes named bmp") << Encoded("PNG") << "bmp"
                                         << "повреждён";
    QTest::newRow("truncated bmp") << Encoded("BMP").left(20) << "bmp"
                                   << "повреждён";
    // An empty file counts as damaged too.
    QTest::newRow("empty file") << QByteArray() << "png"
                                << "повреждён";
    // An unknown extension is named in the message with its dot.
    QTest::newRow("unknown extension") << Encoded("BMP") << "txt"
                                       << "«.txt»";
    // A name without an extension gets the not-supported wording.
    QTest::newRow("no extension") << Encoded("BMP") << ""
                                  << "не поддерживаются";
}

void TestToolkit::pictureFormatFollowsTheExtension() {
    QFETCH(QByteArray, data);
    QFETCH(QString, ext);
    QFETCH(QString, error);
    int changes = 0;
    // TPicture calls the given function on each change, and changes counts those calls.
    TPicture picture([&] { ++changes; });
    // The file name, with its backslash path, must appear in any error message.
    const QString name = QStringLiteral("рисунки\\опыт.") + ext;
    if (error.isEmpty()) {
        picture.LoadFromData(data, ext, name);
        QVERIFY(!picture.Empty());
        const QImage& image = picture.Graphic();
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(middle.red() > 240 && middle.green() < 16, qPrintable(middle.name())); // jpeg is lossy
        if (ext.endsWith("mf"))
            QCOMPARE(image.size(), QSize(100, 50)); // a metafile at its own size
        // A successful load reports exactly one change.
        QCOMPARE(changes, 1);
        return;
    }
    try {
        picture.LoadFromData(data, ext, name);
        // Reaching this point means no exception was thrown.
        QFAIL("no error");
    } catch (const Exception& e) {
        QVERIFY2(e.Message.contains(name), qPrintable(e.Message)); // names the file
        QVERIFY2(e.Message.contains(error), qPrintable(e.Message));
    }
    // A failed load leaves the picture empty and reports no change.
    QVERIFY(picture.Empty());
    QCOMPARE(changes, 0);
}

QTEST_MAIN(TestToolkit)
#include "TestToolkit.moc"
