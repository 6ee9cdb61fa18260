// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as laid out: every element, the ladder texts, and what the screen shows.

#include "GameFixture.h"
#include "support/Pixels.h"
#include "support/Seams.h"
#include "toolkit/ScreenScale.h"
#include "toolkit/Widgets.h"
#include "windows/TForm1.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <cmath>

using namespace bravikon;

namespace {

enum Kind { Image, SpeedButton, Label, HotZone, Memo, ListBox, Button, ComboBox };

// Names a component's kind by trying each type in turn; the first cast that succeeds wins, so the
// order of the checks decides the name of a type that matches more than one. A label that does not
// size itself (AutoSize false) is reported as a "hot zone". Anything else gives "?", which equals
// no row's kind, so the comparison in everyElementAsLaidOut fails.
QString KindOf(TComponent* c) {
    if (dynamic_cast<TImage*>(c))
        return "image";
    if (dynamic_cast<TSpeedButton*>(c))
        return "speed button";
    if (auto* label = dynamic_cast<TLabel*>(c))
        return label->AutoSize ? "label" : "hot zone";
    if (dynamic_cast<TMemo*>(c))
        return "memo";
    if (dynamic_cast<TListBox*>(c))
        return "list box";
    if (dynamic_cast<TButton*>(c))
        return "button";
    if (dynamic_cast<TComboBox*>(c))
        return "combo box";
    return "?";
}

// Labels and both button kinds give their Caption, the memo and the combo box their Text. Images
// and list boxes fall through to an empty string, which is what their rows in the layout table
// expect.
QString CaptionOf(TComponent* c) {
    if (auto* label = dynamic_cast<TLabel*>(c))
        return label->Caption;
    if (auto* button = dynamic_cast<TSpeedButton*>(c))
        return button->Caption;
    if (auto* button = dynamic_cast<TButton*>(c))
        return button->Caption;
    if (auto* memo = dynamic_cast<TMemo*>(c))
        return memo->Text;
    if (auto* combo = dynamic_cast<TComboBox*>(c))
        return combo->Text;
    return {};
}

// Sixteen rows: the header first, then questions 15 down to 1, so index k is ladder row k. The
// milestone boxes hold single rows from it: kLadder[1] (question 15), kLadder[5] (question 11) and
// kLadder[11] (question 5).
const QStringList kLadder = {
    "Вопрос    Оценка",         "   15       -       5+",  "   14       -       5",
    "   13       -       5- ",  "   12       -       4+",  "   11       -       4",
    "   10       -       4-",   "    9        -       3+", "    8        -       3",
    "    7        -       3- ", "    6        -       2+", "    5        -       2",
    "    4        -       2-",  "    3        -       1+", "    2        -       1",
    "    1        -       1-",
};

} // namespace

// Each private slot is one test, and QtTest runs init and cleanup around every one of them and
// around every data row. So each test starts from a freshly built window and can change it freely.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // A new window before each test or row, so changes such as re-enabling controls in
    // hotZonesClickableWhereDrawn never reach the next test.
    void init() { m_form = std::make_unique<TForm1>(); }
    void cleanup() { m_form.reset(); }

    void everyElementAsLaidOut_data();
    void everyElementAsLaidOut();
    void windowedElementsLieAboveDrawnOnes();
    void ladderAndMilestoneTextsByteForByte();
    void gradeBoxItems();
    void windowProperties();
    void artworkIsTheBitmapPixelForPixel();
    void answerButtonsFoundByNameIgnoringCase_data();
    void answerButtonsFoundByNameIgnoringCase();
    void formCloseReleasesTheLadderAndTheBank();
    void screenShowsArtworkAndControls_data();
    void screenShowsArtworkAndControls();
    void overlaysShowTheirOwnLook();
    void fillsTheScreen();
    void screenLargerThanArtwork();
    void drawnAtTheRequestedScale();
    void hotZonesClickableWhereDrawn_data();
    void hotZonesClickableWhereDrawn();

private:
    // Shows the window and returns its pixels, or a null image if it never became exposed.
    QImage shot();
    // The window's pixels are drawn at its scale factor: a layout pixel's middle, and the pixels
    // a layout rectangle covers.
    QPoint Device(const QPoint& at) const;
    QRect Device(const QRect& r) const;
    std::unique_ptr<TForm1> m_form;
};

QPoint TestMainWindow::Device(const QPoint& at) const {
    const qreal f = m_form->Widget()->devicePixelRatioF();
    return QPoint(int((at.x() + 0.5) * f), int((at.y() + 0.5) * f));
}

QRect TestMainWindow::Device(const QRect& r) const {
    const qreal f = m_form->Widget()->devicePixelRatioF();
    // Rounds the left and top edges up and the right and bottom edges down, so only device pixels
    // lying wholly inside the rectangle are kept. For example, (6, 3, 29, 14) at 1.5 has edges
    // 6..34 and 3..16. The left edge gives ceil(9) = 9 and the top ceil(4.5) = 5. The right edge
    // gives int(35 × 1.5) − 1 = 51 and the bottom int(17 × 1.5) − 1 = 24.
    return QRect(QPoint(int(std::ceil(r.left() * f)), int(std::ceil(r.top() * f))),
                 QPoint(int((r.right() + 1) * f) - 1, int((r.bottom() + 1) * f) - 1));
}

// One row per named element; the row tag is the component's name, which the test looks up.
void TestMainWindow::everyElementAsLaidOut_data() {
    QTest::addColumn<int>("order"); // creation order, back to front
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("fontColor");
    QTest::addColumn<QColor>("color"); // invalid: the window's, or drawn without a background
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("clickHandler");

    // An invalid colour, used where a row's background is not checked.
    const QColor none;
    // clang-format off
#define row(name) QTest::newRow(name)
    row("Image1") << 0 << "image" << QRect(0, 0, 804, 561) << "" << 8 << false << clWindowText << none << true << true << false;
    row("SpeedButton1") << 1 << "speed button" << QRect(6, 478, 387, 28) << "" << 9 << false << clYellow << none << false << true << true;
    row("SpeedButton2") << 2 << "speed button" << QRect(6, 511, 387, 28) << "" << 9 << false << clYellow << none << false << true << true;
    row("SpeedButton3") << 3 << "speed button" << QRect(400, 478, 387, 28) << "" << 9 << false << clYellow << none << false << true << true;
    row("SpeedButton4") << 4 << "speed button" << QRect(400, 511, 387, 28) << "" << 9 << false << clYellow << none << false << true << true;
    // 5: the unnamed label, checked in windowedElementsLieAboveDrawnOnes.
    row("Label2") << 6 << "label" << QRect(590, 30, 34, 16) << " 50:50" << 10 << false << clWhite << none << false << true << true;
    row("Label1") << 7 << "label" << QRect(644, 29, 56, 16) << "Учебник" << 10 << false << clWhite << none << false << true << true;
    row("Image2") << 8 << "image" << QRect(11, 96, 286, 272) << "" << 8 << false << clWindowText << none << true << true << false;
    row("Label3") << 9 << "label" << QRect(721, 28, 61, 16) << "Конспект" << 10 << false << clWhite << none << false << true << true;
    row("Label4") << 10 << "label" << QRect(533, 31, 35, 13) << "СТОП" << 8 << true << clWhite << none << false << true << true;
    // The only name starting in lower case. It is the hidden restart prompt, as are the two
    // buttons below it.
    row("label5") << 11 << "label" << QRect(336, 272, 171, 20) << "Хотите начать снова?" << 12 << false << clLime << none << true << false << false;
    // Hot zones carry no caption and do not size themselves, but they do have a click handler.
    row("Label6") << 12 << "hot zone" << QRect(74, 30, 33, 17) << "" << 8 << false << clWindowText << none << true << true << true;
    row("Label7") << 13 << "hot zone" << QRect(6, 3, 29, 14) << "" << 8 << false << clWindowText << none << true << true << true;
    row("Label8") << 14 << "hot zone" << QRect(48, 3, 51, 13) << "" << 8 << false << clWindowText << none << true << true << true;
    row("Label9") << 15 << "label" << QRect(352, 32, 65, 20) << "Физика" << 12 << true << clWhite << none << true << true << false;
    row("Label10") << 16 << "label" << QRect(107, 2, 68, 13) << "О программе" << 8 << false << clWindowText << clBtnFace << true << true << true;
    row("Memo1") << 17 << "memo" << QRect(5, 390, 780, 77) << "" << 12 << false << clLime << clWindowText << true << true << false;
    row("ListBox1") << 18 << "list box" << QRect(615, 64, 146, 305) << "" << 11 << false << clAqua << clWindowText << true << true << false;
    row("ListBox2") << 19 << "list box" << QRect(617, 253, 142, 18) << "" << 11 << false << clAqua << clActiveCaption << true << true << false;
    row("ListBox3") << 20 << "list box" << QRect(617, 151, 142, 17) << "" << 11 << false << clAqua << clActiveCaption << true << true << false;
    row("ListBox4") << 21 << "list box" << QRect(617, 84, 142, 17) << "" << 11 << false << clAqua << clActiveCaption << true << true << false;
    // The level marker: fuchsia, with no items yet.
    row("ListBox5") << 22 << "list box" << QRect(617, 322, 142, 18) << "" << 11 << false << clBlue << clFuchsia << true << true << false;
    row("Button1") << 23 << "button" << QRect(336, 296, 41, 25) << "ДА" << 8 << false << clWindowText << none << true << false << true;
    row("Button2") << 24 << "button" << QRect(464, 296, 41, 25) << "НЕТ" << 8 << false << clWindowText << none << true << false << true;
    row("ComboBox1") << 25 << "combo box" << QRect(424, 30, 49, 21) << "7кл" << 8 << false << clWindowText << none << true << true << false;
#undef row
    // clang-format on
}

void TestMainWindow::everyElementAsLaidOut() {
    QFETCH(int, order);
    QFETCH(QString, kind);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(int, fontSize);
    QFETCH(bool, bold);
    QFETCH(QColor, fontColor);
    QFETCH(QColor, color);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QFETCH(bool, clickHandler);

    // The tags are plain ASCII names, so Latin-1 reads them unchanged.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    TComponent* component = m_form->FindComponent(name);
    QVERIFY(component);
    QCOMPARE(component->Name, name); // the exact spelling, "label5" included
    auto* control = dynamic_cast<TControl*>(component);
    QVERIFY(control);
    QCOMPARE(control->Widget()->objectName(), name);
    // The row's order column is the component's index in the form's creation list.
    QCOMPARE(m_form->Components().at(order), component);
    QCOMPARE(KindOf(component), kind);

    QCOMPARE(control->Left.Get(), place.left());
    QCOMPARE(control->Top.Get(), place.top());
    // For example, Label1 at 56 wide may measure from 42 to 70 (a quarter either way), and its
    // height may differ by up to 3.
    if (kind == "label") {
        // Labels size themselves to their caption, in the nearest font this machine has.
        QVERIFY2(qAbs(control->Width - place.width()) <= place.width() / 4,
                 qPrintable(QString::number(control->Width)));
        QVERIFY2(qAbs(control->Height - place.height()) <= 3, qPrintable(QString::number(control->Height)));
    } else {
        QCOMPARE(control->Width.Get(), place.width());
        QCOMPARE(control->Height.Get(), place.height());
    }
    QCOMPARE(CaptionOf(component).toUtf8(), caption.toUtf8());
    QCOMPARE(control->Font.Size.Get(), fontSize);
    // The font must be set in pixels, converted from the stated point size, not left in points.
    QCOMPARE(control->Widget()->font().pixelSize(), PointsToPixels(fontSize));
    QCOMPARE(control->Font.Bold.Get(), bold);
    QCOMPARE(control->Font.Color.Get(), fontColor);
    if (color.isValid())
        QCOMPARE(control->Color.Get(), color);
    // Every label is transparent except Label10.
    if (auto* label = dynamic_cast<TLabel*>(component))
        QCOMPARE(label->Transparent.Get(), name != "Label10");
    QCOMPARE(control->Enabled.Get(), enabled);
    QCOMPARE(control->Visible.Get(), visible);
    // Only whether a handler is attached is checked, not what it does.
    QCOMPARE(bool(control->OnClick), clickHandler);
}

// Every label, image and speed button must be stacked below every memo, list box, button and combo
// box. The test finds the highest stacking index among the drawn elements and the lowest among the
// windowed ones, and requires the first to be below the second.
void TestMainWindow::windowedElementsLieAboveDrawnOnes() {
    // Qt stacks siblings by their order among the window's children.
    QList<QWidget*> stack;
    // Only widget children count; other QObjects are skipped so the indices match Qt's stacking.
    for (QObject* child : m_form->Widget()->children())
        if (child->isWidgetType())
            stack << static_cast<QWidget*>(child);
    int lastDrawn = -1, firstWindowed = INT_MAX;
    for (TComponent* component : m_form->Components()) {
        auto* control = static_cast<TControl*>(component);
        const int at = int(stack.indexOf(control->Widget()));
        // Each element's widget must be a direct child of the window.
        QVERIFY(at >= 0);
        const bool drawn = dynamic_cast<TLabel*>(control) || dynamic_cast<TImage*>(control) ||
                           dynamic_cast<TSpeedButton*>(control);
        if (drawn)
            lastDrawn = std::max(lastDrawn, at);
        else
            firstWindowed = std::min(firstWindowed, at);
    }
    QVERIFY(lastDrawn < firstWindowed);
    // The 25 named rows plus the unnamed label at index 5.
    QCOMPARE(m_form->Components().size(), size_t(26));

    // The unnamed label: sixth, transparent, empty, no handler, not found by any name.
    auto* unnamed = dynamic_cast<TLabel*>(m_form->Components().at(5));
    QVERIFY(unnamed);
    QCOMPARE(unnamed->Name, QString());
    // Only the top-left corner is checked, since a self-sizing label's width and height depend on
    // the font.
    QCOMPARE(QRect(unnamed->Left, unnamed->Top, unnamed->Width, unnamed->Height).topLeft(), QPoint(621, 26));
    QVERIFY(unnamed->Transparent);
    QCOMPARE(unnamed->Caption.Get(), QString());
    QVERIFY(!unnamed->OnClick);
    // Label2 lies above it.
    QVERIFY(stack.indexOf(m_form->Label2->Widget()) > stack.indexOf(unnamed->Widget()));
    // The level marker lies above the milestone boxes and the ladder.
    QVERIFY(stack.indexOf(m_form->ListBox5->Widget()) > stack.indexOf(m_form->ListBox4->Widget()));
}

// The ladder's texts, the milestone boxes' single rows, the item heights and borders, and where
// each ladder row lands in the window.
void TestMainWindow::ladderAndMilestoneTextsByteForByte() {
    QCOMPARE(m_form->ListBox1->Items.Count(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(m_form->ListBox1->Items[i].toUtf8(), kLadder[i].toUtf8());
    QCOMPARE(m_form->ListBox2->Items.List(), QStringList{kLadder[11]});
    QCOMPARE(m_form->ListBox3->Items.List(), QStringList{kLadder[5]});
    QCOMPARE(m_form->ListBox4->Items.List(), QStringList{kLadder[1]});
    // The level marker starts empty.
    QCOMPARE(m_form->ListBox5->Items.Count(), 0);
    // Two rows end in a space; the header has four spaces between its words.
    QVERIFY(m_form->ListBox1->Items[3].endsWith("5- "));
    QVERIFY(m_form->ListBox1->Items[9].endsWith("3- "));
    // The header row is two words separated by four spaces, and it has no other spaces.
    QCOMPARE(m_form->ListBox1->Items[0].count(' '), 4);

    for (TListBox* box :
         {m_form->ListBox1, m_form->ListBox2, m_form->ListBox3, m_form->ListBox4, m_form->ListBox5})
        QCOMPARE(box->ItemHeight.Get(), 17);
    QCOMPARE(m_form->ListBox1->DragMode.Get(), dmAutomatic);
    QCOMPARE(m_form->ListBox1->BorderStyle.Get(), bsSingle);
    // The only box drawn with variable-height items.
    QCOMPARE(m_form->ListBox2->Style.Get(), lbOwnerDrawVariable);
    for (TListBox* box : {m_form->ListBox2, m_form->ListBox3, m_form->ListBox4, m_form->ListBox5})
        QCOMPARE(box->BorderStyle.Get(), bsNone);

    // Ladder row k lies at y 66 + 17k in the window.
    auto* list = static_cast<QListWidget*>(m_form->ListBox1->Widget());
    for (int k : {0, 1, 5, 11, 15}) {
        const QRect r = list->visualItemRect(list->item(k));
        QCOMPARE(list->viewport()->mapTo(m_form->Widget(), r.topLeft()), QPoint(617, 66 + 17 * k));
        QCOMPARE(r.height(), 17);
    }
}

// Five grade items, with "7кл" shown at the start.
void TestMainWindow::gradeBoxItems() {
    QCOMPARE(m_form->ComboBox1->Items.List(), (QStringList{"7кл", "8кл", "9кл", "10кл", "11кл"}));
    QCOMPARE(m_form->ComboBox1->Text.Get(), QStringLiteral("7кл"));
    // An editable drop-down, so text outside the list can be typed in.
    QCOMPARE(m_form->ComboBox1->Style.Get(), csDropDown);
    // Any typed text is taken as it stands.
    auto* combo = static_cast<QComboBox*>(m_form->ComboBox1->Widget());
    // Cleared first so the typed keys replace the text instead of being appended to "7кл".
    combo->setEditText(QString());
    QTest::keyClicks(combo, "12");
    QCOMPARE(m_form->ComboBox1->Text.Get(), QStringLiteral("12"));
    // Typing sets only the text; it adds no item.
    QCOMPARE(m_form->ComboBox1->Items.Count(), 5);
}

// The program carries the artwork as ready-made pixels (drawn larger, as its own larger bitmap);
// they must be the bitmap's.
void TestMainWindow::artworkIsTheBitmapPixelForPixel() {
    // The application's device pixel ratio chooses which bitmap to compare against. The directory
    // comes from BRAVIKON_SOURCE_DIR.
    const bool larger = qApp->devicePixelRatio() > 1;
    const QImage bitmap(qEnvironmentVariable("BRAVIKON_SOURCE_DIR") +
                        (larger ? "/assets/artwork@2x.bmp" : "/assets/artwork.bmp"));
    QVERIFY(!bitmap.isNull());
    const QImage& shown = m_form->Image1->Picture.Graphic();
    QCOMPARE(shown.size(), larger ? QSize(1600, 1200) : QSize(800, 600));
    // Both sides are converted to RGB32 first, so a difference in storage format alone does not
    // fail the comparison.
    QVERIFY(shown.convertToFormat(QImage::Format_RGB32) == bitmap.convertToFormat(QImage::Format_RGB32));
}

// The window's own properties, then the memo's and the two images'.
void TestMainWindow::windowProperties() {
    QCOMPARE(m_form->Name, QStringLiteral("Form1"));
    QCOMPARE(m_form->Caption.Get(), QStringLiteral("Form1"));
    QCOMPARE(m_form->BorderStyle.Get(), bsNone);
    // Zero means no title-bar icons at all.
    QCOMPARE(m_form->BorderIcons.Get(), 0);
    QCOMPARE(m_form->WindowState.Get(), wsMaximized);
    QCOMPARE(m_form->Color.Get(), clBtnFace);
    QCOMPARE(m_form->Font.Size.Get(), 8);
    QCOMPARE(m_form->Font.Color.Get(), clWindowText);
    // The borderless style must also reach Qt as a frameless window.
    QVERIFY(m_form->Widget()->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_form->OnShow);
    QVERIFY(m_form->OnClose);

    TMemo* memo = m_form->Memo1;
    QCOMPARE(memo->BorderStyle.Get(), bsNone);
    QCOMPARE(memo->Alignment.Get(), taCenter);
    QVERIFY(memo->WordWrap);
    QVERIFY(memo->ReadOnly);
    QCOMPARE(memo->ScrollBars.Get(), ssNone);
    QCOMPARE(m_form->Image1->Align.Get(), alClient);
    // Whatever bitmap is loaded, it covers 800 × 600 layout pixels.
    QCOMPARE(m_form->Image1->Picture.Graphic().deviceIndependentSize(), QSizeF(800, 600));
    // The question picture starts empty; the screen test expects dark background at its place.
    QVERIFY(m_form->Image2->Picture.Empty());
}

// The tags begin with a lower-case "s", unlike the components' names.
void TestMainWindow::answerButtonsFoundByNameIgnoringCase_data() {
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("speedButton%d", n) << n;
}

void TestMainWindow::answerButtonsFoundByNameIgnoringCase() {
    QFETCH(int, n);
    TSpeedButton* expected[] = {m_form->SpeedButton1, m_form->SpeedButton2, m_form->SpeedButton3,
                                m_form->SpeedButton4};
    auto* found = dynamic_cast<TSpeedButton*>(m_form->FindComponent("speedButton" + QString::number(n)));
    QCOMPARE(found, expected[n - 1]);
}

void TestMainWindow::formCloseReleasesTheLadderAndTheBank() {
    // A game fixture with its own window, not m_form; starting it fills the ladder and the
    // question bank.
    test::GameFixture game;
    TForm1* form = game.Form1;
    game.Start();
    QCOMPARE(form->Game.GradeLadder().size(), size_t(16));
    // A bank of 5 questions after the fixture starts.
    QCOMPARE(form->Game.Bank().Size(), 5);
    TCloseAction action = caFree;
    // Called directly, as the window would on closing. Afterwards the ladder and the bank must be
    // empty and the question count zero.
    form->FormClose(form, action);
    QVERIFY(form->Game.GradeLadder().empty());
    QVERIFY(form->Game.Bank().Questions.empty());
    QCOMPARE(form->Game.Bank().QuestionCount, 0);
    QCOMPARE(action, caFree); // left at the default, which ends the program
}

// grab renders at the window's scale factor, so the image is in device pixels and callers map
// points through Device.
QImage TestMainWindow::shot() {
    m_form->Show();
    if (!QTest::qWaitForWindowExposed(m_form->Widget()))
        return {};
    // RGB32 gives every pixel full opacity, so pixelColor compares equal to opaque named colours.
    return m_form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

namespace {

// How a pixel must look.
enum Rule { Exact, Blue, Dark, NotBlue, Ink };

// Drawn larger, the artwork is scaled smoothly: a colour may be off by a little.
bool Close(const QColor& a, const QColor& b, int by) {
    // Each channel may be off by at most "by", so 0 demands identity.
    return qAbs(a.red() - b.red()) <= by && qAbs(a.green() - b.green()) <= by &&
           qAbs(a.blue() - b.blue()) <= by;
}

// Exact allows 8 per channel only when the window is drawn larger. For Blue, (20, 40, 200) passes:
// blue 200 is above 80, above red + 60 = 80 and above green + 30 = 70.
bool Matches(const QColor& seen, Rule rule, const QColor& expected, bool scaled) {
    switch (rule) {
    case Exact:
        return Close(seen, expected, scaled ? 8 : 0);
    case Blue:
        return seen.blue() > 80 && seen.blue() > seen.red() + 60 && seen.blue() > seen.green() + 30;
    case Dark:
        // Near black; blue may be a little higher than the other channels.
        return seen.red() < 16 && seen.green() < 40 && seen.blue() < 80;
    case NotBlue:
        return seen.red() > 60 || seen.green() > 60;
    case Ink:
        // Ink is any colour whose HSV value is below 60, whatever its hue.
        return seen.value() < 60;
    }
    // Reached only for a number outside the enumeration.
    return false;
}

} // namespace

// Points in layout pixels, each with a rule and, for Exact, the colour it must have. The invalid
// "any" is passed to the rules that ignore the colour.
void TestMainWindow::screenShowsArtworkAndControls_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QColor>("expected");
    // The artwork's light grey is 192, 192, 192 and its shadow grey 128, 128, 128.
    const QColor grey(192, 192, 192), dark(128, 128, 128), any;
    // clang-format off
    QTest::newRow("menu bar") << QPoint(300, 8) << int(Exact) << grey;
    QTest::newRow("menu bar, right end") << QPoint(790, 15) << int(Exact) << grey;
    QTest::newRow("start hot zone is invisible") << QPoint(33, 15) << int(Exact) << grey;
    QTest::newRow("settings hot zone is invisible") << QPoint(98, 14) << int(Exact) << grey;
    QTest::newRow("separator") << QPoint(400, 18) << int(Exact) << clBlack;
    QTest::newRow("tool bar") << QPoint(300, 40) << int(Exact) << clBlack;
    QTest::newRow("tool bar, right part") << QPoint(505, 45) << int(Exact) << clBlack;
    QTest::newRow("tool bar top line") << QPoint(400, 19) << int(Exact) << clWhite;
    QTest::newRow("tool bar left line") << QPoint(0, 40) << int(Exact) << clWhite;
    QTest::newRow("tool bar bottom line") << QPoint(400, 56) << int(Exact) << dark;
    QTest::newRow("tool bar right line") << QPoint(799, 40) << int(Exact) << dark;
    QTest::newRow("flag oval rim") << QPoint(10, 37) << int(Blue) << any;
    QTest::newRow("red flag") << QPoint(36, 31) << int(Exact) << QColor(230, 20, 20);
    QTest::newRow("empty oval rim") << QPoint(786, 36) << int(Blue) << any;
    QTest::newRow("stop oval inside") << QPoint(550, 48) << int(Exact) << clBlack;
    QTest::newRow("background under the tool bar") << QPoint(200, 70) << int(Dark) << any;
    QTest::newRow("background at the bottom") << QPoint(200, 570) << int(Blue) << any;
    QTest::newRow("question picture box, empty") << QPoint(150, 200) << int(Dark) << any;
    QTest::newRow("portrait") << QPoint(385, 160) << int(NotBlue) << any;
    QTest::newRow("restart prompt hidden") << QPoint(420, 300) << int(Blue) << any;
    QTest::newRow("question panel") << QPoint(100, 420) << int(Exact) << clBlack;
    QTest::newRow("question panel, corner") << QPoint(784, 466) << int(Exact) << clBlack;
    QTest::newRow("question panel frame, white") << QPoint(4, 420) << int(Exact) << clWhite;
    QTest::newRow("question panel frame, grey") << QPoint(3, 420) << int(Exact) << dark;
    QTest::newRow("answer bar upper left") << QPoint(200, 484) << int(Blue) << any;
    QTest::newRow("answer bar lower left") << QPoint(200, 517) << int(Blue) << any;
    QTest::newRow("answer bar upper right") << QPoint(600, 483) << int(Blue) << any;
    QTest::newRow("answer bar lower right") << QPoint(600, 517) << int(Blue) << any;
    QTest::newRow("answer bar white edge") << QPoint(200, 478) << int(Exact) << clWhite;
    QTest::newRow("level marker") << QPoint(700, 330) << int(Exact) << clFuchsia;
    QTest::newRow("level marker, bottom row") << QPoint(620, 339) << int(Exact) << clFuchsia;
    QTest::newRow("milestone 15") << QPoint(619, 92) << int(Exact) << clActiveCaption;
    QTest::newRow("milestone 11") << QPoint(619, 159) << int(Exact) << clActiveCaption;
    QTest::newRow("milestone 5") << QPoint(619, 261) << int(Exact) << clActiveCaption;
    QTest::newRow("milestone 5, its 18th pixel row") << QPoint(619, 270) << int(Exact) << clActiveCaption;
    QTest::newRow("ladder background") << QPoint(620, 360) << int(Exact) << clBlack;
    QTest::newRow("ladder between rows' words") << QPoint(680, 125) << int(Exact) << clBlack;
    QTest::newRow("status bar") << QPoint(50, 597) << int(Exact) << grey;
    // Past the artwork's 600 rows, the window's own colour shows.
    QTest::newRow("below the artwork") << QPoint(400, 605) << int(Exact) << clBtnFace;
    // clang-format on
}

void TestMainWindow::screenShowsArtworkAndControls() {
    QFETCH(QPoint, at);
    QFETCH(int, rule);
    QFETCH(QColor, expected);
    // Taken once by the first row and kept for every later row, so all rows read the same
    // screenshot even though each row gets a new window.
    static QImage image;
    if (image.isNull())
        image = shot();
    QVERIFY(!image.isNull());
    const QColor seen = image.pixelColor(Device(at));
    // The window counts as scaled whenever its factor is not exactly 1. On failure the colour seen
    // is printed.
    QVERIFY2(Matches(seen, Rule(rule), expected, m_form->Widget()->devicePixelRatioF() != 1),
             qPrintable(seen.name()));
}

// Checks that the overlaid labels and list boxes draw their own look over the artwork.
void TestMainWindow::overlaysShowTheirOwnLook() {
    const QImage image = shot();
    auto count = [&](const QRect& r, auto&& test) { return test::CountPixels(image, r, test); };
    // An element's layout rectangle, in device pixels.
    auto rectOf = [this](TControl* c) { return Device(QRect(c->Left, c->Top, c->Width, c->Height)); };

    // The About label hides the painted word: its own caption on the window colour.
    const QRect about = rectOf(m_form->Label10);
    // Label10's rectangle must cover the area of the word painted beneath it.
    QVERIFY(about.contains(Device(QRect(111, 4, 42, 11))));
    // More than half its pixels in the window colour shows it is opaque.
    QVERIFY(count(about, [](QColor c) { return c == clBtnFace; }) > about.width() * about.height() / 2);
    QVERIFY(count(about, [](QColor c) { return c.value() < 60; }) > 20); // its caption

    // The painted "Game" word shows through the invisible start hot zone.
    QVERIFY(count(rectOf(m_form->Label7), [](QColor c) { return c.value() < 60; }) > 20);

    // White captions on the tool bar; the disabled lifeline labels are greyed.
    QVERIFY(count(rectOf(m_form->Label9), [](QColor c) { return c == clWhite; }) > 20);
    // These four are disabled in the layout, so the label is drawn greyed: some white pixels and
    // more than five in the shadow colour.
    for (TLabel* label : {m_form->Label1, m_form->Label2, m_form->Label3, m_form->Label4}) {
        QCOMPARE(count(rectOf(label), [](QColor c) { return c == clWhite; }) > 0,
                 true); // embossed light part
        QVERIFY(count(rectOf(label), [](QColor c) { return c == clBtnShadow; }) > 5);
    }

    // Ladder rows in aqua; the milestone rows' text over the title-bar colour.
    QVERIFY(count(Device(QRect(617, 100, 142, 17)), [](QColor c) { return c == clAqua; }) > 10);
    QVERIFY(count(Device(QRect(617, 151, 142, 17)), [](QColor c) { return c == clAqua; }) > 10);
}

// Maximised and borderless, the window must cover its screen exactly, with no frame.
void TestMainWindow::fillsTheScreen() {
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form->Widget()));
    const QRect screen = m_form->Widget()->screen()->geometry();
    QCOMPARE(m_form->Widget()->geometry(), screen);
    QCOMPARE(m_form->Widget()->frameGeometry(), screen); // no frame
    // The picture fills the window; the artwork itself stays at its natural size.
    QCOMPARE(m_form->Image1->Widget()->size(), screen.size());

    // On a real display, what the screen shows: the window from corner to corner.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Waits up to 5000 ms for the menu bar's grey to reach the screen, since the first grabs
        // may come before the window is drawn.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Widget()->screen()->grabWindow(0).toImage().pixelColor(
                                     Device({300, 8})) == QColor(192, 192, 192),
                                 5000);
        const QImage shown = m_form->Widget()->screen()->grabWindow(0).toImage();
        QCOMPARE(shown.pixelColor(Device({100, 420})), clBlack);
        // The screen's corners show the window colour, not the artwork.
        QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), clBtnFace);
        QCOMPARE(shown.pixelColor(shown.width() - 1, 0), clBtnFace);
    }
}

void TestMainWindow::screenLargerThanArtwork() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a screen of 800 × 600 or smaller, nothing lies beyond the artwork to check.
    if (screen.width() <= 800 || screen.height() <= 600)
        QSKIP("needs a screen larger than 800 x 600 (the wide-screen run)");
    const QImage image = shot();
    const qreal f = m_form->Widget()->devicePixelRatioF();
    // The shot is the whole screen in device pixels.
    QCOMPARE(image.size(), (QSizeF(screen.size()) * f).toSize());
    QCOMPARE(image.pixelColor(Device({300, 8})), QColor(192, 192, 192)); // the artwork at the top-left
    QCOMPARE(image.pixelColor(Device({799, 40})), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(Device({100, 420})), clBlack);
    for (QPoint p : {QPoint(800, 8), QPoint(900, 300), QPoint(screen.width() - 1, screen.height() - 1),
                     QPoint(400, 600), QPoint(10, screen.height() - 1)})
        QCOMPARE(image.pixelColor(Device(p)), clBtnFace);
    // Nothing of the artwork beyond its 800 x 600, whatever the scale.
    QCOMPARE(image.pixelColor(int(800 * f), int(8 * f)), clBtnFace);
    QCOMPARE(image.pixelColor(int(300 * f), int(600 * f)), clBtnFace);
    // Every element keeps its place.
    QCOMPARE(m_form->ListBox5->Top.Get(), 322);
    QCOMPARE(m_form->Memo1->Widget()->geometry(), QRect(5, 390, 780, 77));
}

void TestMainWindow::drawnAtTheRequestedScale() {
    // The run drawn larger names its factor; the others draw the layout pixel for pixel.
    bool named = false;
    const double expected = qEnvironmentVariable("BRAVIKON_EXPECTED_SCALE").toDouble(&named);
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form->Widget()));
    QCOMPARE(m_form->Widget()->devicePixelRatioF(), named ? expected : 1.0);
    // The artwork drawn at twice the size when larger, covering the same 800 x 600.
    const QImage& artwork = m_form->Image1->Picture.Graphic();
    QCOMPARE(artwork.deviceIndependentSize(), QSizeF(800, 600));
    // 1600 pixels wide when drawn larger, 800 otherwise.
    QCOMPARE(artwork.width(), m_form->Widget()->devicePixelRatioF() > 1 ? 1600 : 800);
    // Every place holds in the scaled coordinates.
    QCOMPARE(m_form->Memo1->Widget()->geometry(), QRect(5, 390, 780, 77));
    QCOMPARE(m_form->Label7->Widget()->geometry(), QRect(6, 3, 29, 14));
}

// One row per clickable element: its name, where the thing it covers is painted, and the rule some
// of that area's pixels must meet.
void TestMainWindow::hotZonesClickableWhereDrawn_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("painted"); // the item under it, in layout pixels
    QTest::addColumn<int>("rule");      // how some of the item's pixels look
    // clang-format off
    QTest::newRow("start: the word Game") << "Label7" << QRect(7, 4, 24, 11) << int(Ink);
    QTest::newRow("settings: the word Settings") << "Label8" << QRect(48, 4, 50, 11) << int(Ink);
    QTest::newRow("About: its own caption") << "Label10" << QRect(107, 2, 60, 13) << int(Ink);
    QTest::newRow("exit: the door oval") << "Label6" << QRect(68, 23, 46, 29) << int(Blue);
    QTest::newRow("stop: the first empty oval") << "Label4" << QRect(527, 23, 46, 29) << int(Blue);
    QTest::newRow("50:50: the second empty oval") << "Label2" << QRect(585, 23, 46, 29) << int(Blue);
    QTest::newRow("textbook: the third empty oval") << "Label1" << QRect(641, 23, 64, 29) << int(Blue);
    QTest::newRow("notes: the fourth empty oval") << "Label3" << QRect(715, 22, 72, 29) << int(Blue);
    QTest::newRow("answer 1: the upper left bar") << "SpeedButton1" << QRect(6, 478, 387, 28) << int(Blue);
    QTest::newRow("answer 4: the lower right bar") << "SpeedButton4" << QRect(400, 511, 387, 28) << int(Blue);
    // clang-format on
}

// For each element, checks that what it covers is painted where the layout says, and that a click
// there reaches that element.
void TestMainWindow::hotZonesClickableWhereDrawn() {
    QFETCH(QString, control);
    QFETCH(QRect, painted);
    QFETCH(int, rule);
    auto* target = dynamic_cast<TControl*>(m_form->FindComponent(control));
    QVERIFY(target);
    // Armed as in a game, each click only recorded.
    QString clicked;
    // Every element with a handler is enabled, so the greyed lifeline labels take clicks too. Its
    // handler is replaced by one that records the name, and the last click wins.
    for (TComponent* component : m_form->Components())
        if (auto* c = dynamic_cast<TControl*>(component); c && c->OnClick) {
            c->Enabled = true;
            // Captures "clicked" by reference; every click happens before the test returns.
            c->OnClick = [&clicked, c](TObject*) { clicked = c->Name; };
        }
    const QImage image = shot();
    QVERIFY(!image.isNull());

    // The painted item is where the scaled layout puts it...
    const QRect device = Device(painted);
    int seen = 0;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            seen += Matches(image.pixelColor(x, y), Rule(rule), {}, true) ? 1 : 0;
    QVERIFY2(seen >= 10, qPrintable(QString::number(seen)));

    // ...and a click in its middle, delivered to the window as the screen reports it, reaches the
    // element laid over it.
    QTest::mouseClick(m_form->Widget()->windowHandle(), Qt::LeftButton, {}, painted.center());
    // Only the element on top may record the click; a different name or none fails.
    QCOMPARE(clicked, control);
}

// Drawn at the factor the settings ask for (the runs drawn larger set Scale in their settings file).
int main(int argc, char** argv) {
    // Runs before the QApplication is built and is given the centre of the form's restored bounds.
    ApplyRequestedScale(argc, argv, TForm1::RestoredBounds.center());
    QApplication app(argc, argv);
    TestMainWindow test;
    // Runs every private slot in the order declared, with init and cleanup around each one.
    return QTest::qExec(&test, argc, argv);
}
#include "TestMainWindow.moc"
