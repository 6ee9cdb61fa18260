// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/TForm4.h"

#include "windows/TForm1.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

// The two full names are build settings (see the CMake cache variables of the same names).
#ifndef BRAVIKON_PROJECT_LEAD
#define BRAVIKON_PROJECT_LEAD "Иванов Иван Иванович"
#endif
#ifndef BRAVIKON_PROGRAMMER
// The #ifndef guards let the build define either name; when it does not, these texts are used,
// read as UTF-8 by the two credit builders below.
#define BRAVIKON_PROGRAMMER "Петров Пётр Петрович"
#endif

namespace bravikon {

namespace {

// A resize keeps the memo's centre at its proportional place, tied to no edge.
class AboutWindowEvents : public QObject {
public:
    // Parented to the form's widget, so Qt deletes the filter with it; the size and the memo
    // centre are read only once, so the filter must be made after the layout is set, as the
    // constructor does at its end.
    AboutWindowEvents(TForm4* form) : QObject(form->Widget()), m_form(form) {
        m_client = form->Widget()->size();
        m_memoCentre =
            QPoint(form->Memo1->Left + form->Memo1->Width / 2, form->Memo1->Top + form->Memo1->Height / 2);
    }

    // Returning false lets every event, the resize included, go on to the widget as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            placeMemo(static_cast<QResizeEvent*>(event)->size());
        return false;
    }

private:
    void placeMemo(const QSize& client) {
        // An empty recorded size would make the divisions below divide by zero, so the memo then
        // stays where it is.
        if (m_client.isEmpty())
            return;
        TMemo* memo = m_form->Memo1;
        // Multiplies before dividing to keep integer precision: the centre x is 23 + 298 / 2 =
        // 172, and if the window grows to twice its laid-out width the centre moves to 344 and
        // Left to 344 − 149 = 195.
        memo->Left = m_memoCentre.x() * client.width() / m_client.width() - memo->Width / 2;
        memo->Top = m_memoCentre.y() * client.height() / m_client.height() - memo->Height / 2;
    }

    TForm4* m_form;
    QSize m_client;      // as laid out
    QPoint m_memoCentre; // as laid out
};

} // namespace

QString TForm4::ProjectLeadCredit() {
    // The padding counts, 9 here and 19 in the programmer line, and the trailing spaces are part
    // of the caption text as the label shows it.
    return QStringLiteral("Руководитель проекта") + QString(9, u' ') +
           QString::fromUtf8(BRAVIKON_PROJECT_LEAD) + QStringLiteral("  ");
}

QString TForm4::ProgrammerCredit() {
    return QStringLiteral("Программный код") + QString(19, u' ') + QString::fromUtf8(BRAVIKON_PROGRAMMER) +
           QStringLiteral(" ");
}

TForm4::TForm4()
    : TForm("Form4"), Memo1(new TMemo(this, "Memo1")), Label1(new TLabel(this, "Label1")),
      Label2(new TLabel(this, "Label2")), Button1(new TButton(this, "Button1")) {
    Caption = QStringLiteral("О программе");
    Left = 247;
    Top = 139;
    Width = 350;
    Height = 202;
    Color = clBtnFace;
    // A title bar without system menu, minimise, maximise or close box; the border still resizes.
    BorderIcons = 0;

    Memo1->Left = 23;
    Memo1->Top = 28;
    Memo1->Width = 298;
    Memo1->Height = 49;
    Memo1->ReadOnly = true;
    Memo1->Lines.Add(QStringLiteral("Программа \"Бравикон\""));
    Memo1->Lines.Add(QStringLiteral(" была разработана в Ведрянской средней школе\""));
    Memo1->Lines.Add(QString());

    Label1->Left = 24;
    Label1->Top = 88;
    Label1->Height = 13;
    Label1->Caption = ProjectLeadCredit();

    Label2->Left = 25;
    Label2->Top = 112;
    Label2->Height = 13;
    Label2->Caption = ProgrammerCredit();

    Button1->Left = 240;
    Button1->Top = 136;
    Button1->Width = 75;
    Button1->Height = 25;
    Button1->Caption = QStringLiteral("ок");
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };

    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnKeyDown = [this](TObject* sender, int& key, TShiftState shift) { FormKeyDown(sender, key, shift); };

    Widget()->installEventFilter(new AboutWindowEvents(this));
}

void TForm4::Button1Click(TObject*) {
    // Enables the main window itself before closing; FormClose, set as OnClose, does the same.
    Form1->Enabled = true;
    Close();
}

void TForm4::FormClose(TObject*, TCloseAction&) {
    // Form1 stays null until the program block sets it, so a close before then changes nothing
    // here.
    if (Form1)
        Form1->Enabled = true;
}

void TForm4::FormKeyDown(TObject*, int& Key, TShiftState Shift) {
    // The keypad flag alone is ignored so the keypad's Enter still presses "ок"; with Ctrl, Alt,
    // Shift or any other modifier the key is left alone.
    if ((Shift & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    if (Key == Qt::Key_Escape) {
        Close();
        // Setting Key to 0 marks the key as handled.
        Key = 0;
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Button1->Click();
        Key = 0;
    }
}

void TForm1::Label10Click(TObject*) {
    // Shows the About window and then disables this main window; Button1Click and FormClose enable
    // it again.
    Form4->Show();
    Enabled = false;
}

} // namespace bravikon
