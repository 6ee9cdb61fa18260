// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small windowing layer the game is written against: controls with the properties, events and
// operations the game's handlers use, over Qt Widgets. Handlers read like their step lists:
//
//     Label2->Font.Color = clRed;
//     Label2->Top = Label2->Top - 3;
//     Memo1->Lines.Add(FromCp1251(Questions[CurrentQuestion]));
//     static_cast<TSpeedButton*>(FindComponent("speedButton" + QString::number(N)))->Visible = false;
//     ShowMessage("...");
//
// Every property can be read back, so tests check what a handler did without looking at pixels.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QImage;
class QTimer;

namespace bravikon {

// A named value with a getter and a setter. Assigning one property to another copies the value.
template <typename T> class Property {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;
    Property(Getter get, Setter set) : m_get(std::move(get)), m_set(std::move(set)) {}
    Property(const Property&) = delete;

    Property& operator=(const T& value) {
        m_set(value);
        return *this;
    }
    Property& operator=(const Property& other) {
        m_set(other.Get());
        return *this;
    }
    operator T() const { return m_get(); }
    T Get() const { return m_get(); }

    friend bool operator==(const Property& a, const T& b) { return a.Get() == b; }

private:
    Getter m_get;
    Setter m_set;
};

using TColor = QColor;
inline const TColor clBlack{0, 0, 0};
inline const TColor clWhite{255, 255, 255};
inline const TColor clRed{255, 0, 0};
inline const TColor clLime{0, 255, 0};
inline const TColor clGreen{0, 128, 0};
inline const TColor clYellow{255, 255, 0};
inline const TColor clAqua{0, 255, 255};
inline const TColor clBlue{0, 0, 255};
inline const TColor clFuchsia{255, 0, 255};
// System colours, fixed to the classic scheme.
inline const TColor clBtnFace{240, 240, 240};
inline const TColor clWindowText{0, 0, 0};
inline const TColor clActiveCaption{10, 36, 106};
inline const TColor clBtnShadow{128, 128, 128};
inline const TColor clBtnHighlight{255, 255, 255};
inline const TColor clWindow{255, 255, 255};

// A caption as the screen shows it: "&" marks the next character as an accelerator and is not
// shown, "&&" shows one ampersand.
QString TextAsShown(const QString& caption);

// Point sizes become pixel heights as on a 96 dpi screen: 8 pt = 11 px, 10 pt = 13 px, 12 pt = 16 px.
int PointsToPixels(int points);

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TShiftState = Qt::KeyboardModifiers;
// A key the focused control left alone (Qt's key code); the handler sets Key to 0 when it took it.
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;

enum TAlign { alNone, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = int; // a set of TBorderIcon bits
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TDragMode { dmManual, dmAutomatic };
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TComboBoxStyle { csDropDown, csDropDownList };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Runs an event handler the way the toolkit does: an exception that escapes it goes to
// Application's default error handler and the event loop goes on. Whatever the handler reads
// from another computer (a stage file and its pictures) waits NetworkWaitBudget::DefaultMs at
// most, in all.
void RunHandler(const std::function<void()>& handler);

// While a handler waits for another computer for longer than a moment: the busy pointer shows and
// the windows keep repainting, while mouse and keyboard input, and the window system's requests
// to close a window, wait until the wait is over. Begin once, Continue every few milliseconds,
// End once.
void BeginBusyWait();
void ContinueBusyWait();
void EndBusyWait();

class TComponent : public TObject {
public:
    TComponent(TComponent* owner, const QString& name);
    ~TComponent() override;

    const QString Name;
    TComponent* const Owner;

    // A component owned by this one, by name, ignoring letter case; nullptr when none.
    TComponent* FindComponent(const QString& name) const;
    const std::vector<TComponent*>& Components() const { return m_components; }

protected:
    // Destroys the owned components, last created first.
    void DestroyComponents();

private:
    std::vector<TComponent*> m_components;
};

// A font as the windows describe it ("MS Sans Serif", 8 pt); drawn with the nearest font
// this machine has at the same pixel height.
class TFont {
public:
    explicit TFont(QWidget* widget);
    Property<TColor> Color;
    Property<int> Size; // points
    Property<QString> Name;
    Property<bool> Bold;

private:
    QWidget* m_widget;
};

class TStrings {
public:
    TStrings(std::function<QStringList()> get, std::function<void(const QStringList&)> set);
    QString operator[](int index) const;
    void Add(const QString& text);
    void Clear();
    int Count() const;
    QStringList List() const { return m_get(); }
    void Assign(const QStringList& lines) { m_set(lines); }

private:
    std::function<QStringList()> m_get;
    std::function<void(const QStringList&)> m_set;
};

class TForm;

// A control on a window. Owned by its window; the widget is a child of the window's widget.
class TControl : public TComponent {
public:
    TControl(TForm* form, const QString& name, QWidget* widget);
    ~TControl() override;
    QWidget* Widget() const { return m_widget; }
    TForm* Form() const { return m_form; }

    Property<int> Left, Top, Width, Height;
    Property<bool> Enabled, Visible;
    Property<TColor> Color;
    Property<TAlign> Align;
    TFont Font;
    TNotifyEvent OnClick;

    // What a mouse click does: runs OnClick through RunHandler, only when the control is enabled
    // and visible and its window takes input.
    void Click();
    // True when a click would reach OnClick.
    bool Clickable() const;
    void SetBounds(int left, int top, int width, int height);

    // The keyboard. Tab stops at a control with TabStop, which then takes the focus; a label or a
    // speed button takes it from keys only, never from a click, and draws it only once the
    // keyboard has been used on its window (KeyboardUsed), so a mouse player's screen never shows
    // it. A focused label or speed button is clicked by Space or Enter.
    Property<bool> TabStop;
    void SetFocus();
    // Whether the control has the focus of its window: the keys go to it whenever the window is active.
    bool Focused() const;

    // What a screen reader says of the control: its name (when empty, the caption as shown) and a
    // longer description. A label with OnClick, and a speed button, are buttons to it.
    Property<QString> AccessibleName;
    Property<QString> AccessibleDescription;

private:
    TForm* m_form;
    QWidget* m_widget;
    TAlign m_align = alNone;
    Qt::FocusPolicy m_tabFocus; // the focus a Tab stop takes: the widget's own, or from keys only
};

// A caption drawn in one line at the top-left; sizes itself to the caption unless AutoSize is off.
// Disabled, it draws the caption greyed and ignores clicks.
class TLabel : public TControl {
public:
    TLabel(TForm* form, const QString& name);
    Property<QString> Caption;
    Property<bool> AutoSize;
    Property<bool> Transparent;
};

// Flat and transparent over the artwork; raised edge on hover, sunken while pressed.
// "&" marks the next character as accelerator; "&&" shows one ampersand.
class TSpeedButton : public TControl {
public:
    TSpeedButton(TForm* form, const QString& name);
    Property<QString> Caption;
};

class TButton : public TControl {
public:
    TButton(TForm* form, const QString& name);
    Property<QString> Caption;
};

class TMemo : public TControl {
public:
    TMemo(TForm* form, const QString& name);
    TStrings Lines;
    Property<QString> Text; // the lines joined by CR LF
    Property<bool> ReadOnly;
    Property<TAlignment> Alignment;
    Property<bool> WordWrap;
    Property<TBorderStyle> BorderStyle; // bsNone or bsSingle
    Property<TScrollStyle> ScrollBars;
    void Clear();

private:
    QStringList m_lines;
    void render();
};

class TListBox : public TControl {
public:
    TListBox(TForm* form, const QString& name);
    TStrings Items;
    Property<int> ItemHeight;
    Property<int> ItemIndex;            // -1 when no row is selected
    Property<TBorderStyle> BorderStyle; // bsNone, or bsSingle: a sunken two-pixel edge
    Property<TDragMode> DragMode;
    Property<TListBoxStyle> Style;
    void Clear();

private:
    int m_itemHeight = 13;
    TDragMode m_dragMode = dmManual;
    TListBoxStyle m_style = lbStandard;
};

class TComboBox : public TControl {
public:
    TComboBox(TForm* form, const QString& name);
    TStrings Items;
    Property<QString> Text;
    Property<TComboBoxStyle> Style;
    Property<int> ItemHeight;
    Property<int> ItemIndex;

private:
    int m_itemHeight = 13;
};

class TRadioButton : public TControl {
public:
    TRadioButton(TForm* form, const QString& name);
    Property<QString> Caption;
    Property<bool> Checked;
    // Runs whenever Checked changes, whether clicked or set.
    TNotifyEvent OnChange;
};

class TPicture {
public:
    explicit TPicture(std::function<void()> changed);
    // Reads the file through the file-access seam; the format follows the extension
    // (bmp, ico, wmf, emf and what Qt reads). Throws bravikon::Exception when it cannot.
    void LoadFromFile(const QString& path);
    // The picture from bytes already in memory; ext as in a file name ("bmp"). Throws the same.
    void LoadFromData(const QByteArray& data, const QString& ext, const QString& nameForErrors);
    void Assign(const QImage& image);
    const QImage& Graphic() const;
    bool Empty() const;

private:
    std::shared_ptr<QImage> m_image;
    std::function<void()> m_changed;
};

// Draws its picture at natural size from the top-left corner, cropped at its edges.
class TImage : public TControl {
public:
    TImage(TForm* form, const QString& name);
    TPicture Picture;
};

// Horizontal bar: the filled share Progress / MaxValue, truncated to a whole percent, then pixels.
class TGauge : public TControl {
public:
    TGauge(TForm* form, const QString& name);
    Property<int> Progress; // held within MinValue..MaxValue
    Property<int> MinValue, MaxValue;
    Property<TColor> ForeColor, BackColor;
    Property<bool> ShowText;
    // Whole percent shown and the width in pixels of the filled part.
    int PercentDone() const;
    int FilledWidth() const;

private:
    int m_progress = 0, m_min = 0, m_max = 100;
    TColor m_fore = clBlack, m_back = clWhite;
    bool m_showText = true;
};

class TTimer : public TComponent {
public:
    TTimer(TComponent* owner, const QString& name);
    ~TTimer() override;
    Property<bool> Enabled;
    Property<int> Interval; // milliseconds, 1000 by default
    TNotifyEvent OnTimer;
    // One tick, as the event loop would deliver it.
    void Tick();

private:
    bool m_enabled = false;
    QTimer* m_timer;
};

// A top-level window. Created hidden; closing it hides it.
class TForm : public TComponent {
    struct Impl;
    std::unique_ptr<Impl> m_impl; // first: the properties below reach into it
    friend class FormWidget;

public:
    TForm(const QString& name);
    ~TForm() override;
    QWidget* Widget() const;

    Property<QString> Caption;
    Property<int> Left, Top, Width, Height; // outer size, frame included
    Property<int> ClientWidth, ClientHeight;
    Property<bool> Enabled, Visible;
    Property<TColor> Color;
    Property<TBorderStyle> BorderStyle;
    Property<TBorderIcons> BorderIcons;
    Property<TWindowState> WindowState;
    TFont Font;
    TNotifyEvent OnShow;
    TCloseEvent OnClose;
    // The window this one stays in front of (a window manager keeps it above its owner), so a
    // click on a disabled main window cannot bury the window that disabled it.
    TForm* PopupParent = nullptr;
    // Keys that the focused control did not take; a key held down runs it once.
    TKeyEvent OnKeyDown;

    // The order in which Tab goes through the controls.
    void SetTabOrder(const std::vector<TControl*>& controls);
    // Whether a key has been pressed in this window: from then on the focus is drawn.
    bool KeyboardUsed() const;
    // Has a screen reader say text at once, wherever the focus is: what changed on the window
    // without the focus moving (a new question, how a game ended). Nothing shows on screen.
    void Announce(const QString& text);

    // Shows the window and runs OnShow; on a shown window, brings it to the front.
    void Show();
    // Runs OnClose, then hides the window; the main window's closing ends the application.
    void Close();
    void Hide();
};

// Message boxes and the error box. The default shows real modal Qt boxes; tests install
// their own to answer at once and read what was shown.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Message(const QString& caption, const QString& text) = 0;
    virtual void Error(const QString& caption, const QString& text) = 0;
};
MessageBoxes& Dialogs();
void SetDialogs(MessageBoxes* dialogs); // nullptr restores the real boxes

// Modal box with the text, one "OK" button and the application title as caption.
void ShowMessage(const QString& text);

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    Property<QString> Title;
    // The windows' icon: its files or resources, one size each. It is set once the main window's
    // first frame is on screen: reading it costs the start-up Qt's search for image plug-ins.
    QStringList Icon;
    TForm* MainForm = nullptr;
    bool Terminated = false;

    void Initialize();
    // Creates a form; the first one created becomes MainForm.
    template <typename F> void CreateForm(F*& reference) {
        reference = new F();
        m_forms.emplace_back(reference);
        if (!MainForm)
            MainForm = reference;
    }
    // Shows the main form and runs the event loop until Terminate; then destroys the forms.
    int Run();
    void Terminate();
    // The default error handler: an error box with the exception's message.
    void HandleException(const std::exception& error);
    // Destroys the forms made by CreateForm, last created first.
    void DestroyForms();

private:
    std::vector<std::unique_ptr<TForm>> m_forms;
    QString m_title;
};

TApplication* Application();

} // namespace bravikon
