// SPDX-License-Identifier: GPL-3.0-or-later
// The controls: properties over their Qt widgets.

#include "system/Problem.h"
#include "toolkit/Toolkit.h"
#include "toolkit/Widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace bravikon {

// ---- fonts -------------------------------------------------------------------------------------

QFont NearestFont(const QString& name, int points, bool bold) {
    // The font is sized in pixels through PointsToPixels, not in points, and the family list ends
    // with two fallbacks.
    QFont font;
    // Liberation Sans has Arial's metrics and is close to MS Sans Serif's widths; DejaVu Sans is
    // on every Debian desktop.
    QStringList families;
    // These two names never enter the list, so they go straight to the fallbacks. "Arial" gives
    // {Liberation Sans, DejaVu Sans}. "Tahoma" gives {Tahoma, Liberation Sans, DejaVu Sans}.
    if (name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0)
        families << name;
    families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    // NoFontMerging: glyphs the chosen family lacks are not borrowed from other fonts.
    font.setStyleHint(QFont::SansSerif, QFont::NoFontMerging);
    font.setPixelSize(PointsToPixels(points));
    font.setBold(bold);
    return font;
}

// The QFont keeps only the resolved family and pixel size. These dynamic properties keep the spec
// as asked for (name, points, bold), so FontSpecOf and the Font properties can read it back.
static const char* const kFontName = "bravikonFontName";
static const char* const kFontSize = "bravikonFontSize";
static const char* const kFontBold = "bravikonFontBold";

// Walks up the parent chain. The first widget with a size property gives the whole spec; if none
// has one, the result is a default FontSpec.
FontSpec FontSpecOf(const QWidget* widget) {
    // A widget without a font of its own uses its window's, as Qt does.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant size = w->property(kFontSize);
        // The size property is the marker. Name and bold are read from the same widget only when
        // it has a size, so a spec is never mixed from two widgets.
        if (size.isValid())
            return {w->property(kFontName).toString(), size.toInt(), w->property(kFontBold).toBool()};
    }
    return {};
}

// The properties and the applied font are written together, so what Font reads back always matches
// what setFont was given.
void SetFontSpec(QWidget* widget, const FontSpec& spec) {
    widget->setProperty(kFontName, spec.name);
    widget->setProperty(kFontSize, spec.size);
    widget->setProperty(kFontBold, spec.bold);
    widget->setFont(NearestFont(spec.name, spec.size, spec.bold));
}

// Only the Active and Inactive groups change, so a disabled control still draws its text in the
// style's grey.
static void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // The disabled group keeps the style's greyed text.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, color);
    widget->setPalette(palette);
}

// setColor without a group sets every group, Disabled included, so the background does not change
// when the control is disabled.
static void SetBackColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

// Each Font setter reads the current spec, which may come from the window, changes one field and
// writes the whole spec onto this widget. Example: the window is Arial 10 bold and the label has
// no spec; Font.Size = 12 gives the label Arial 12 bold of its own.
TFont::TFont(QWidget* widget)
    : Color([this] { return m_widget->palette().color(QPalette::Active, QPalette::WindowText); },
            [this](const TColor& c) { SetTextColor(m_widget, c); }),
      Size([this] { return FontSpecOf(m_widget).size; },
           [this](const int& size) {
               FontSpec spec = FontSpecOf(m_widget);
               spec.size = size;
               SetFontSpec(m_widget, spec);
           }),
      Name([this] { return FontSpecOf(m_widget).name; },
           [this](const QString& name) {
               FontSpec spec = FontSpecOf(m_widget);
               spec.name = name;
               SetFontSpec(m_widget, spec);
           }),
      Bold([this] { return FontSpecOf(m_widget).bold; },
           [this](const bool& bold) {
               FontSpec spec = FontSpecOf(m_widget);
               spec.bold = bold;
               SetFontSpec(m_widget, spec);
           }),
      m_widget(widget) {}

// ---- control -----------------------------------------------------------------------------------

TControl::TControl(TForm* form, const QString& name, QWidget* widget)
    : TComponent(form, name),
      Left([this] { return m_widget->x(); }, [this](const int& v) { m_widget->move(v, m_widget->y()); }),
      Top([this] { return m_widget->y(); }, [this](const int& v) { m_widget->move(m_widget->x(), v); }),
      Width(
          [this] {
              // Width and Height call SettleSize both when read and when written. The setters keep
              // the other side: Width = 100 on an 80x20 widget gives 100x20.
              SettleSize(m_widget);
              return m_widget->width();
          },
          [this](const int& v) {
              SettleSize(m_widget);
              m_widget->resize(v, m_widget->height());
          }),
      Height(
          [this] {
              SettleSize(m_widget);
              return m_widget->height();
          },
          [this](const int& v) {
              SettleSize(m_widget);
              m_widget->resize(m_widget->width(), v);
          }),
      Enabled([this] { return m_widget->isEnabled(); }, [this](const bool& v) { m_widget->setEnabled(v); }),
      Visible([this] { return m_widget->isVisibleTo(m_widget->parentWidget()); },
              [this](const bool& v) { m_widget->setVisible(v); }),
      Color([this] { return m_widget->palette().color(QPalette::Active, QPalette::Window); },
            [this](const TColor& c) { SetBackColor(m_widget, c); }),
      Align([this] { return m_align; },
            [this](const TAlign& a) {
                // Only alClient acts, and only at the moment it is set: the widget takes the
                // parent's rect then.
                m_align = a;
                if (a == alClient && m_widget->parentWidget())
                    m_widget->setGeometry(m_widget->parentWidget()->rect());
            }),
      Font(widget),
      TabStop([this] { return bool(m_widget->focusPolicy() & Qt::TabFocus); },
              [this](const bool& on) { m_widget->setFocusPolicy(on ? m_tabFocus : Qt::NoFocus); }),
      AccessibleName([this] { return m_widget->accessibleName(); },
                     [this](const QString& name) { m_widget->setAccessibleName(name); }),
      AccessibleDescription([this] { return m_widget->accessibleDescription(); },
                            [this](const QString& text) { m_widget->setAccessibleDescription(text); }),
      m_form(form), m_widget(widget),
      m_tabFocus(widget->focusPolicy() & Qt::TabFocus ? widget->focusPolicy() : Qt::TabFocus) {
    // The widget arrives without a parent and is placed in the form here. The control's name
    // becomes its object name. m_tabFocus keeps the widget's own tab-capable policy, or TabFocus
    // if it had none, so TabStop = true restores that policy.
    m_widget->setObjectName(name);
    m_widget->setParent(form->Widget());
}

void TControl::SetFocus() {
    // This only moves focus within the widget's window.
    m_widget->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
    // True when the widget is its window's focus widget, even while that window is not active.
    return m_widget->window()->focusWidget() == m_widget;
}

// The control owns its widget; deleting a QWidget also deletes its children.
TControl::~TControl() {
    delete m_widget;
}

// Clickable needs three things: the widget is enabled, it is visible within its parent, and its
// form takes input.
bool TControl::Clickable() const {
    return m_widget->isEnabled() && m_widget->isVisibleTo(m_widget->parentWidget()) && m_form->Enabled;
}

void TControl::Click() {
    // Clicks from buttons, radio buttons and screen readers all come through here. A control that
    // is not clickable, or has no handler, ignores them.
    if (!Clickable() || !OnClick)
        return;
    TNotifyEvent handler = OnClick; // the handler may reassign OnClick
    RunHandler([&] { handler(this); });
}

void TControl::SetBounds(int left, int top, int width, int height) {
    ForgetOwedSize(m_widget); // a size given now wins over a fit still waiting
    m_widget->setGeometry(left, top, width, height);
}

// ---- label -------------------------------------------------------------------------------------

TLabel::TLabel(TForm* form, const QString& name)
    : TControl(form, name, new LabelWidget(nullptr)),
      Caption([this] { return static_cast<LabelWidget*>(Widget())->caption; },
              [this](const QString& text) { static_cast<LabelWidget*>(Widget())->setCaption(text); }),
      AutoSize([this] { return static_cast<LabelWidget*>(Widget())->autoSize; },
               [this](const bool& on) {
                   // Turning AutoSize either way calls fitToCaption at once, with the current
                   // caption.
                   auto* w = static_cast<LabelWidget*>(Widget());
                   w->autoSize = on;
                   w->fitToCaption();
               }),
      Transparent([this] { return static_cast<LabelWidget*>(Widget())->transparent; },
                  [this](const bool& on) {
                      auto* w = static_cast<LabelWidget*>(Widget());
                      w->transparent = on;
                      // Transparency changes only how the label is drawn, so a repaint is enough.
                      w->update();
                  }) {
    // The back-pointer lets the accessibility factory treat this LabelWidget as a control; it does
    // so only when label is set.
    static_cast<LabelWidget*>(Widget())->label = this;
}

// ---- speed button ------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TForm* form, const QString& name)
    : TControl(form, name, new SpeedButtonWidget(nullptr)),
      Caption([this] { return static_cast<SpeedButtonWidget*>(Widget())->caption; },
              [this](const QString& text) { static_cast<SpeedButtonWidget*>(Widget())->setCaption(text); }) {
    // The same back-pointer for the accessibility factory as on labels.
    static_cast<SpeedButtonWidget*>(Widget())->button = this;
}

// ---- push button -------------------------------------------------------------------------------

TButton::TButton(TForm* form, const QString& name)
    : TControl(form, name, new ButtonWidget),
      Caption([this] { return static_cast<QPushButton*>(Widget())->text(); },
              [this](const QString& text) { static_cast<QPushButton*>(Widget())->setText(text); }) {
    auto* button = static_cast<QPushButton*>(Widget());
    // With autoDefault off, the button does not become the dialog's default button when it takes
    // focus.
    button->setAutoDefault(false);
    // Qt's clicked signal goes through Click, so the Clickable checks and OnClick apply.
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

// ---- memo --------------------------------------------------------------------------------------

namespace {
QTextEdit* EditOf(const TControl* control) {
    return static_cast<QTextEdit*>(control->Widget());
}

void SetTextOption(QTextEdit* edit, const std::function<void(QTextOption&)>& change) {
    QTextOption option = edit->document()->defaultTextOption();
    change(option);
    edit->document()->setDefaultTextOption(option);
}
} // namespace

// m_lines holds the lines; the QTextEdit only shows them. Text joins the lines with CRLF. Example:
// setting "a\r\nb\nc" stores {"a","b","c"}, and Text then reads "a\r\nb\r\nc".
TMemo::TMemo(TForm* form, const QString& name)
    : TControl(form, name, new QTextEdit(form->Widget())), Lines([this] { return m_lines; },
                                                                 [this](const QStringList& lines) {
                                                                     m_lines = lines;
                                                                     render();
                                                                 }),
      Text([this] { return m_lines.join(QStringLiteral("\r\n")); },
           [this](const QString& text) {
               // Empty text gives no lines, not one empty line.
               m_lines = text.isEmpty() ? QStringList()
                                        : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
               render();
           }),
      ReadOnly([this] { return EditOf(this)->isReadOnly(); },
               [this](const bool& on) {
                   QTextEdit* edit = EditOf(this);
                   edit->setReadOnly(on);
                   // Keyboard selection is added to mouse selection, so the text of a read-only
                   // memo can still be selected and copied from the keyboard.
                   if (on)
                       edit->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                     Qt::TextSelectableByKeyboard);
               }),
      Alignment(
          [this] {
              const Qt::Alignment a = EditOf(this)->document()->defaultTextOption().alignment();
              // Center is tested first. Any alignment that is neither center nor right, justify
              // included, reads as taLeftJustify.
              return a & Qt::AlignHCenter ? taCenter : a & Qt::AlignRight ? taRightJustify : taLeftJustify;
          },
          [this](const TAlignment& a) {
              SetTextOption(EditOf(this), [a](QTextOption& o) {
                  o.setAlignment(a == taCenter         ? Qt::AlignHCenter
                                 : a == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft);
              });
              // render sets the text again, so it is laid out anew under the changed option.
              render();
          }),
      WordWrap([this] { return EditOf(this)->lineWrapMode() != QTextEdit::NoWrap; },
               [this](const bool& on) {
                   EditOf(this)->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
                   // Both modes are set. Lines wrap at the widget's width, and a word longer than
                   // a line is broken rather than running past the edge.
                   EditOf(this)->setWordWrapMode(on ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                    : QTextOption::NoWrap);
               }),
      BorderStyle([this] { return EditOf(this)->frameShape() == QFrame::NoFrame ? bsNone : bsSingle; },
                  [this](const TBorderStyle& style) {
                      // Any frame other than NoFrame reads back as bsSingle.
                      EditOf(this)->setFrameStyle(
                          style == bsNone ? QFrame::NoFrame : int(QFrame::WinPanel) | int(QFrame::Sunken));
                  }),
      ScrollBars(
          [this] {
              // Only AlwaysOn counts as a bar. The setter uses AlwaysOff for every other side, so
              // bars never appear as needed.
              const bool h = EditOf(this)->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
              const bool v = EditOf(this)->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
              return h && v ? ssBoth : h ? ssHorizontal : v ? ssVertical : ssNone;
          },
          [this](const TScrollStyle& s) {
              EditOf(this)->setHorizontalScrollBarPolicy(
                  s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
              EditOf(this)->setVerticalScrollBarPolicy(
                  s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
          }) {
    // The memo takes plain text only, uses a 2-pixel margin, and Tab moves focus instead of typing
    // a tab.
    QTextEdit* edit = EditOf(this);
    edit->setAcceptRichText(false);
    edit->document()->setDocumentMargin(2);
    edit->setTabChangesFocus(true);
    // The classic defaults: white, sunken edge, left-aligned, wrapped, no scroll bars.
    Color = clWindow;
    // These assignments run the property setters, so the defaults go through the same paths as
    // later changes.
    BorderStyle = bsSingle;
    WordWrap = true;
    ScrollBars = ssNone;
}

void TMemo::Clear() {
    Lines.Clear();
}

void TMemo::render() {
    QTextEdit* edit = EditOf(this);
    // setPlainText replaces the whole content, including anything typed into the edit since the
    // last render.
    edit->setPlainText(m_lines.join(QLatin1Char('\n')));
}

// ---- list box ----------------------------------------------------------------------------------

namespace {

// Rows of a fixed height, the text at two pixels from the left edge, as the classic list box.
class RowDelegate : public QAbstractItemDelegate {
public:
    // Parented to the list, so it is deleted with the list.
    explicit RowDelegate(ListWidget* list) : QAbstractItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Only a selected row is filled, with the Highlight colour. No focus rectangle or hover is
        // drawn.
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = m_list->palette();
        if (selected)
            painter->fillRect(option.rect, palette.color(QPalette::Active, QPalette::Highlight));
        painter->setFont(m_list->font());
        // Unselected text uses the Disabled group when the list is disabled, so its rows grey out
        // with it.
        painter->setPen(selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                 : palette.color(m_list->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                 QPalette::Text));
        // Single line, top-aligned, two pixels in: text longer than the row is cut at the row's
        // edge.
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Every row is the viewport's width and rowHeight tall; uniform item sizes let the view
        // take this one size for all rows.
        return {m_list->viewport()->width(), m_list->rowHeight};
    }

private:
    ListWidget* m_list;
};

ListWidget* ListOf(const TControl* control) {
    return static_cast<ListWidget*>(control->Widget());
}

} // namespace

TListBox::TListBox(TForm* form, const QString& name)
    : TControl(form, name, new ListWidget(nullptr)), Items(
                                                         [this] {
                                                             QStringList items;
                                                             ListWidget* list = ListOf(this);
                                                             for (int i = 0; i < list->count(); ++i)
                                                                 items << list->item(i)->text();
                                                             return items;
                                                         },
                                                         [this](const QStringList& items) {
                                                             ListWidget* list = ListOf(this);
                                                             // Replacing the items drops the selection and the
                                                             // current row.
                                                             list->clear();
                                                             list->addItems(items);
                                                         }),
      ItemHeight([this] { return m_itemHeight; },
                 [this](const int& h) {
                     m_itemHeight = h;
                     // The delegate reads rowHeight in sizeHint. doItemsLayout makes the view
                     // measure the rows again at once, not on its next layout.
                     ListOf(this)->rowHeight = h;
                     ListOf(this)->doItemsLayout();
                 }),
      ItemIndex(
          [this] {
              ListWidget* list = ListOf(this);
              // -1 whenever nothing is selected, even if there is a current row. In dmAutomatic,
              // NoSelection keeps this at -1.
              return list->selectedItems().isEmpty() ? -1 : list->currentRow();
          },
          [this](const int& i) {
              ListWidget* list = ListOf(this);
              // Any index out of range, -1 included, clears the selection; the current row stays
              // where it was.
              if (i < 0 || i >= list->count())
                  list->clearSelection();
              else
                  list->setCurrentRow(i);
          }),
      BorderStyle([this] { return ListOf(this)->frameShape() == QFrame::NoFrame ? bsNone : bsSingle; },
                  [this](const TBorderStyle& style) {
                      ListOf(this)->setFrameStyle(
                          style == bsNone ? QFrame::NoFrame : int(QFrame::WinPanel) | int(QFrame::Sunken));
                  }),
      DragMode([this] { return m_dragMode; },
               [this](const TDragMode& mode) {
                   m_dragMode = mode;
                   // A drag starts at the press, so no row is ever selected.
                   ListOf(this)->setSelectionMode(mode == dmAutomatic ? QAbstractItemView::NoSelection
                                                                      : QAbstractItemView::SingleSelection);
               }),
      Style([this] { return m_style; }, [this](const TListBoxStyle& s) { m_style = s; }) {
    // The box back-pointer lets the list widget reach this control. Rows cannot be edited.
    // setAutoScroll(false) stops the view from scrolling by itself when the pointer nears an edge
    // during a drag or selection.
    ListWidget* list = ListOf(this);
    list->box = this;
    list->setItemDelegate(new RowDelegate(list));
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAutoScroll(false);
    Color = clWindow;
    BorderStyle = bsSingle;
    // Set through the property so the widget's rowHeight matches m_itemHeight from the start.
    ItemHeight = 13;
}

void TListBox::Clear() {
    Items.Clear();
}

// ---- combo box ---------------------------------------------------------------------------------

namespace {
QComboBox* ComboOf(const TControl* control) {
    return static_cast<QComboBox*>(control->Widget());
}
} // namespace

TComboBox::TComboBox(TForm* form, const QString& name)
    : TControl(form, name, new QComboBox), Items(
                                               [this] {
                                                   QStringList items;
                                                   QComboBox* combo = ComboOf(this);
                                                   for (int i = 0; i < combo->count(); ++i)
                                                       items << combo->itemText(i);
                                                   return items;
                                               },
                                               [this](const QStringList& items) {
                                                   QComboBox* combo = ComboOf(this);
                                                   // clear() empties the edit text, so an editable
                                                   // combo gets back the text it had before. For a
                                                   // drop-down list, the selection after addItems is
                                                   // left to the combo box.
                                                   const QString text = combo->currentText();
                                                   combo->clear();
                                                   combo->addItems(items);
                                                   if (combo->isEditable())
                                                       combo->setEditText(text);
                                               }),
      Text([this] { return ComboOf(this)->currentText(); },
           [this](const QString& text) {
               QComboBox* combo = ComboOf(this);
               // An editable combo takes any text. A drop-down list selects the matching item;
               // when no item matches, findText gives -1, nothing is selected and Text then reads
               // empty.
               if (combo->isEditable())
                   combo->setEditText(text);
               else
                   combo->setCurrentIndex(combo->findText(text));
           }),
      Style([this] { return ComboOf(this)->isEditable() ? csDropDown : csDropDownList; },
            [this](const TComboBoxStyle& s) {
                QComboBox* combo = ComboOf(this);
                combo->setEditable(s == csDropDown);
                // NoInsert: pressing Enter does not add the typed text to the items.
                if (combo->isEditable())
                    combo->setInsertPolicy(QComboBox::NoInsert);
            }),
      ItemHeight([this] { return m_itemHeight; }, [this](const int& h) { m_itemHeight = h; }),
      ItemIndex([this] { return ComboOf(this)->findText(ComboOf(this)->currentText()); },
                [this](const int& i) { ComboOf(this)->setCurrentIndex(i); }) {
    // New combos are editable and start with an empty edit text. ItemIndex is derived with
    // findText, so typed text that equals an item gives that item's index, and duplicates give the
    // first. ItemHeight is only stored.
    Style = csDropDown;
    ComboOf(this)->setEditText(QString());
}

// ---- radio button ------------------------------------------------------------------------------

TRadioButton::TRadioButton(TForm* form, const QString& name)
    : TControl(form, name, new QRadioButton),
      Caption([this] { return static_cast<QRadioButton*>(Widget())->text(); },
              [this](const QString& text) { static_cast<QRadioButton*>(Widget())->setText(text); }),
      Checked([this] { return static_cast<QRadioButton*>(Widget())->isChecked(); },
              [this](const bool& on) { static_cast<QRadioButton*>(Widget())->setChecked(on); }) {
    auto* radio = static_cast<QRadioButton*>(Widget());
    QObject::connect(radio, &QRadioButton::clicked, radio, [this] { Click(); });
    // toggled fires when the button turns on and when it turns off, including changes made through
    // Checked. A click in an exclusive group can therefore call OnChange on two buttons.
    QObject::connect(radio, &QRadioButton::toggled, radio, [this] {
        if (OnChange)
            OnChange(this);
    });
}

// ---- picture and image -------------------------------------------------------------------------

TPicture::TPicture(std::function<void()> changed)
    : m_image(std::make_shared<QImage>()), m_changed(std::move(changed)) {}

const QImage& TPicture::Graphic() const {
    return *m_image;
}
bool TPicture::Empty() const {
    return m_image->isNull();
}

// The image is copied into the shared QImage, then the callback runs. For TImage, that callback
// copies the image into the widget and repaints it.
void TPicture::Assign(const QImage& image) {
    *m_image = image;
    if (m_changed)
        m_changed();
}

TImage::TImage(TForm* form, const QString& name)
    : TControl(form, name, new ImageWidget(nullptr)), Picture([this] {
          auto* w = static_cast<ImageWidget*>(Widget());
          w->image = Picture.Graphic();
          w->update();
      }) {}

// ---- gauge -------------------------------------------------------------------------------------

TGauge::TGauge(TForm* form, const QString& name)
    : TControl(form, name, new GaugeWidget(nullptr)),
      Progress([this] { return m_progress; },
               [this](const int& v) {
                   const int old = m_progress;
                   // The upper bound never falls below m_min. With min 0 and max 10, 15 becomes
                   // 10. With min 5 and max 3, everything becomes 5.
                   m_progress = std::clamp(v, m_min, std::max(m_min, m_max));
                   Widget()->update();
                   // Screen readers hear of the value only when the clamped value actually
                   // changed.
                   if (m_progress != old) {
                       QAccessibleValueChangeEvent event(Widget(), m_progress);
                       QAccessible::updateAccessibility(&event);
                   }
               }),
      MinValue([this] { return m_min; },
               [this](const int& v) {
                   m_min = v;
                   // Setting Progress again clamps it into the new range.
                   Progress = m_progress;
               }),
      MaxValue([this] { return m_max; },
               [this](const int& v) {
                   m_max = v;
                   Progress = m_progress;
               }),
      ForeColor([this] { return m_fore; },
                [this](const TColor& c) {
                    m_fore = c;
                    Widget()->update();
                }),
      BackColor([this] { return m_back; },
                [this](const TColor& c) {
                    m_back = c;
                    Widget()->update();
                }),
      ShowText([this] { return m_showText; },
               [this](const bool& on) {
                   m_showText = on;
                   Widget()->update();
               }) {
    static_cast<GaugeWidget*>(Widget())->gauge = this;
}

int TGauge::PercentDone() const {
    // long long keeps both the range and the product below from overflowing int. Example: min 0,
    // max 200, progress 50 gives 50*100/200 = 25. A range of zero or less gives 0, and the result
    // is truncated toward zero.
    const long long range = (long long)m_max - m_min;
    if (range <= 0)
        return 0;
    return int(((long long)m_progress - m_min) * 100 / range);
}

int TGauge::FilledWidth() const {
    // Example: a width of 102 leaves 100 pixels inside; at 25 percent, 25 are filled. A width
    // under 2 fills nothing.
    const int inner = std::max(0, Widget()->width() - 2); // inside the single-line border
    return inner * PercentDone() / 100;
}

// ---- timer -------------------------------------------------------------------------------------

TTimer::TTimer(TComponent* owner, const QString& name)
    : TComponent(owner, name), Enabled([this] { return m_enabled; },
                                       [this](const bool& on) {
                                           // m_enabled keeps the wish even while the interval is 0
                                           // and the timer is stopped; a later positive Interval
                                           // then starts it.
                                           m_enabled = on;
                                           if (on && m_timer->interval() > 0)
                                               m_timer->start();
                                           else
                                               m_timer->stop();
                                       }),
      Interval([this] { return m_timer->interval(); },
               [this](const int& ms) {
                   m_timer->setInterval(ms);
                   Enabled = m_enabled; // restarts the count, as the classic timer does
               }),
      m_timer(new QTimer) {
    // The QTimer has no parent; the destructor deletes it. A new timer runs once a second until
    // changed.
    m_timer->setObjectName(name);
    m_timer->setInterval(1000);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { Tick(); });
    Enabled = true; // the classic default: a new timer runs
}

TTimer::~TTimer() {
    delete m_timer;
}

void TTimer::Tick() {
    // The handler is copied before running, as in Click, so it may reassign OnTimer while it runs.
    TNotifyEvent handler = OnTimer;
    if (handler)
        RunHandler([&] { handler(this); });
}

} // namespace bravikon
