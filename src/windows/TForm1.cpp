// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout: every element over the artwork, and its show and close handlers.

#include "windows/TForm1.h"

#include "questions/Location.h"
#include "screen/QuestionScreen.h"
#include "windows/GameAccess.h"

namespace bravikon {

namespace {

// The ladder panel's rows; the game copies them into the level marker by index.
const char* const kLadderRows[16] = {
    "Вопрос    Оценка",         "   15       -       5+",  "   14       -       5",
    "   13       -       5- ",  "   12       -       4+",  "   11       -       4",
    "   10       -       4-",   "    9        -       3+", "    8        -       3",
    "    7        -       3- ", "    6        -       2+", "    5        -       2",
    "    4        -       2-",  "    3        -       1+", "    2        -       1",
    "    1        -       1-",
};

// Returns the same pointer with its own type, so a control is created, placed and stored in one
// expression.
template <typename C> C* Place(C* control, int left, int top, int width, int height) {
    control->SetBounds(left, top, width, height);
    return control;
}

// Lifeline labels start disabled; the start and "ДА" enable them once a game begins.
void LifelineLabel(TLabel* label, const QString& caption) {
    label->Transparent = true;
    label->Font.Size = 10;
    label->Font.Color = clWhite;
    label->Caption = caption;
    label->Enabled = false;
}

// A label with no caption and a fixed size, laid over a painted menu word or icon.
void HotZone(TLabel* label) {
    // With AutoSize off, the label keeps the area Place gave it as a click target, though its
    // caption is empty.
    label->AutoSize = false;
    label->Transparent = true;
    label->Caption = QString();
}

// Shared by the ladder, the milestone boxes and the level marker, so a row copied between them
// keeps the same font and height.
void LadderFont(TListBox* box, const TColor& color) {
    box->Font.Name = QStringLiteral("Arial");
    box->Font.Size = 11;
    box->Font.Color = color;
    box->ItemHeight = 17;
}

// Shows one ladder row. Row index = 16 − question, so 11, 5 and 1 are questions 5, 11 and 15.
void MilestoneBox(TListBox* box, int ladderRow) {
    box->BorderStyle = bsNone;
    box->Color = clActiveCaption;
    LadderFont(box, clAqua);
    box->Items.Add(QString::fromUtf8(kLadderRows[ladderRow]));
}

} // namespace

// Every control is created with the form as owner. Creation order sets stacking, so each
// drawn-only element lies above those made before it.
TForm1::TForm1() : TForm(QStringLiteral("Form1")) {
    Caption = QStringLiteral("Form1");
    BorderStyle = bsNone;
    BorderIcons = 0;
    // The window first takes RestoredBounds, then WindowState maximises it.
    Left = RestoredBounds.left();
    Top = RestoredBounds.top();
    ClientWidth = RestoredBounds.width();
    ClientHeight = RestoredBounds.height();
    Color = clBtnFace;
    Font.Name = QStringLiteral("MS Sans Serif");
    Font.Size = 8;
    Font.Color = clWindowText;
    WindowState = wsMaximized;
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

    // Drawn-only elements, back to front.
    Image1 = new TImage(this, QStringLiteral("Image1"));
    // Created first, so the artwork lies beneath every other element.
    LayArtwork(Image1, QRect(0, 0, 804, 561));

    // Pointers to the four members let one loop create and assign each button as SpeedButton1..4.
    TSpeedButton** answers[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    for (int n = 1; n <= 4; ++n) {
        *answers[n - 1] = new TSpeedButton(this, QStringLiteral("SpeedButton%1").arg(n));
        LayAnswerButton(*answers[n - 1], n);
    }
    SpeedButton1->OnClick = [this](TObject* sender) { SpeedButton1Click(sender); };
    SpeedButton2->OnClick = [this](TObject* sender) { SpeedButton2Click(sender); };
    SpeedButton3->OnClick = [this](TObject* sender) { SpeedButton3Click(sender); };
    SpeedButton4->OnClick = [this](TObject* sender) { SpeedButton4Click(sender); };

    // In the 50:50 oval's upper right, partly under Label2; it does nothing.
    auto* unnamed = Place(new TLabel(this, QString()), 621, 26, 3, 13);
    unnamed->Transparent = true;
    unnamed->Caption = QString();

    Label2 = Place(new TLabel(this, QStringLiteral("Label2")), 590, 30, 34, 16);
    LifelineLabel(Label2, QStringLiteral(" 50:50"));
    Label2->OnClick = [this](TObject* sender) { Label2Click(sender); };

    Label1 = Place(new TLabel(this, QStringLiteral("Label1")), 644, 29, 56, 16);
    LifelineLabel(Label1, QStringLiteral("Учебник"));
    Label1->OnClick = [this](TObject* sender) { Label1Click(sender); };

    // Created between Label1 and Label3, so the question picture is drawn above Label2 and Label1
    // but beneath Label3 and everything after it.
    Image2 = new TImage(this, QStringLiteral("Image2"));
    LayQuestionPicture(Image2);

    Label3 = Place(new TLabel(this, QStringLiteral("Label3")), 721, 28, 61, 16);
    LifelineLabel(Label3, QStringLiteral("Конспект"));
    Label3->OnClick = [this](TObject* sender) { Label3Click(sender); };

    // The stop label starts disabled like the lifelines and is enabled by the same start steps.
    Label4 = Place(new TLabel(this, QStringLiteral("Label4")), 533, 31, 35, 13);
    Label4->Transparent = true;
    Label4->Font.Size = 8;
    Label4->Font.Bold = true;
    Label4->Font.Color = clWhite;
    Label4->Caption = QStringLiteral("СТОП");
    Label4->Enabled = false;
    Label4->OnClick = [this](TObject* sender) { Label4Click(sender); };

    // Hidden until ShowRestartPrompt shows it at the end of a game, together with "ДА" and "НЕТ".
    label5 = Place(new TLabel(this, QStringLiteral("label5")), 336, 272, 171, 20);
    label5->Transparent = true;
    label5->Font.Size = 12;
    label5->Font.Color = clLime;
    label5->Caption = QStringLiteral("Хотите начать снова?");
    label5->Visible = false;

    Label6 = Place(new TLabel(this, QStringLiteral("Label6")), 74, 30, 33, 17);
    HotZone(Label6);
    Label6->OnClick = [this](TObject* sender) { Label6Click(sender); };
    // The start zone. Label7Click disables it after a start, and then F2 picks "ДА" instead.
    Label7 = Place(new TLabel(this, QStringLiteral("Label7")), 6, 3, 29, 14);
    HotZone(Label7);
    Label7->OnClick = [this](TObject* sender) { Label7Click(sender); };
    Label8 = Place(new TLabel(this, QStringLiteral("Label8")), 48, 3, 51, 13);
    HotZone(Label8);
    Label8->OnClick = [this](TObject* sender) { Label8Click(sender); };

    // No handler: it only shows the subject's name.
    Label9 = Place(new TLabel(this, QStringLiteral("Label9")), 352, 32, 65, 20);
    Label9->Transparent = true;
    Label9->Font.Size = 12;
    Label9->Font.Bold = true;
    Label9->Font.Color = clWhite;
    Label9->Caption = QStringLiteral("Физика");

    // Opaque: hides the painted word beneath and shows its caption on the window colour.
    Label10 = Place(new TLabel(this, QStringLiteral("Label10")), 107, 2, 68, 13);
    Label10->Transparent = false;
    Label10->Color = clBtnFace;
    Label10->Caption = QStringLiteral("О программе");
    Label10->OnClick = [this](TObject* sender) { Label10Click(sender); };

    // Windowed elements: created last, so they lie above every drawn-only one.
    Memo1 = new TMemo(this, QStringLiteral("Memo1"));
    LayQuestionPanel(Memo1);

    // The full ladder, header row plus questions 15 down to 1 at 17 points a row. The level marker
    // copies row 15, question 1, at each start.
    ListBox1 = Place(new TListBox(this, QStringLiteral("ListBox1")), 615, 64, 146, 305);
    ListBox1->BorderStyle = bsSingle;
    ListBox1->Color = clWindowText;
    LadderFont(ListBox1, clAqua);
    for (const char* row : kLadderRows)
        ListBox1->Items.Add(QString::fromUtf8(row));
    ListBox1->DragMode = dmAutomatic;

    // Each milestone box is placed about at ladder top 64 plus 17 per row (11 × 17 = 187, 64 + 187
    // = 251, with 253 used), covering that question's own ladder row.
    ListBox2 = Place(new TListBox(this, QStringLiteral("ListBox2")), 617, 253, 142, 18);
    MilestoneBox(ListBox2, 11);
    ListBox2->Style = lbOwnerDrawVariable;
    ListBox3 = Place(new TListBox(this, QStringLiteral("ListBox3")), 617, 151, 142, 17);
    MilestoneBox(ListBox3, 5);
    ListBox4 = Place(new TListBox(this, QStringLiteral("ListBox4")), 617, 84, 142, 17);
    MilestoneBox(ListBox4, 1);

    // Starts empty. At 322, near 64 + 15 × 17 = 319, it sits on the row of question 1.
    // Button1Click puts it back at 322 and clears it on a restart.
    ListBox5 = Place(new TListBox(this, QStringLiteral("ListBox5")), 617, 322, 142, 18);
    ListBox5->BorderStyle = bsNone;
    ListBox5->Color = clFuchsia;
    LadderFont(ListBox5, clBlue);

    // Both buttons stay hidden until a game ends.
    Button1 = Place(new TButton(this, QStringLiteral("Button1")), 336, 296, 41, 25);
    Button1->Caption = QStringLiteral("ДА");
    Button1->Visible = false;
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    Button2 = Place(new TButton(this, QStringLiteral("Button2")), 464, 296, 41, 25);
    Button2->Caption = QStringLiteral("НЕТ");
    Button2->Visible = false;
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };

    // Editable (csDropDown), so the preset "7кл" and any typed text reach Game.Prepare as
    // ComboBox1->Text, whether or not they are among the listed folders.
    ComboBox1 = Place(new TComboBox(this, QStringLiteral("ComboBox1")), 424, 30, 49, 21);
    ComboBox1->Style = csDropDown;
    ComboBox1->Items.Assign(GradeFolderNames());
    ComboBox1->Text = QStringLiteral("7кл");
    ComboBox1->ItemHeight = 13;

    // GameAccess is made last, once every control above exists.
    OnKeyDown = [this](TObject* sender, int& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    m_access = std::make_unique<GameAccess>(*this);
}

// The cause given here is the program ending, unlike FormClose's window-closed cause.
TForm1::~TForm1() {
    Game.Abandon(game::EndCause::ProgramEnding);
}

// Hooked to OnShow in the constructor, but does nothing.
void TForm1::FormShow(TObject*) {}

// The game is abandoned with the window-closed cause before it is released; the destructor later
// calls Abandon again with the program-ending cause.
void TForm1::FormClose(TObject*, TCloseAction&) {
    Game.Abandon(game::EndCause::WindowClosed);
    Game.Release();
}

} // namespace bravikon
