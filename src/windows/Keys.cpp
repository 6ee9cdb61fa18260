// SPDX-License-Identifier: GPL-3.0-or-later
// The game by keyboard: a key stands for a control and clicks it, so it runs the control's handler
// through the same checks a click does.

#include "windows/GameScreen.h"

namespace bravikon {

using namespace game;

namespace {

// A letter key in either layout: the Russian letter and the Latin one on the same key.
bool IsLetter(int key, char16_t russian, Qt::Key latin) {
    return key == int(russian) || key == int(latin);
}

// The control a key stands for, or none.
TControl* ControlOfKey(TForm1& form, int key, TShiftState shift) {
    shift &= ~Qt::KeypadModifier;
    if (shift == Qt::ControlModifier)
        return key == Qt::Key_Q ? form.Label6 : nullptr;
    if (shift != Qt::NoModifier && shift != Qt::ShiftModifier)
        return nullptr;
    if (key >= Qt::Key_1 && key <= Qt::Key_4)
        return AnswerButton(form, ButtonAtPlace(key - Qt::Key_0));
    switch (key) {
    case Qt::Key_5:
        return form.Label2;
    case Qt::Key_F1:
        return form.Label10;
    case Qt::Key_F2:
        // A new game: the start before the first one, "ДА" after each.
        return form.Label7->Clickable() ? static_cast<TControl*>(form.Label7) : form.Button1;
    case Qt::Key_F3:
        return form.Label8;
    }
    if (IsLetter(key, u'С', Qt::Key_C))
        return form.Label4;
    if (IsLetter(key, u'У', Qt::Key_E))
        return form.Label1;
    if (IsLetter(key, u'К', Qt::Key_R))
        return form.Label3;
    if (IsLetter(key, u'Д', Qt::Key_L))
        return form.Button1;
    if (IsLetter(key, u'Н', Qt::Key_Y))
        return form.Button2;
    return nullptr;
}

// The answer bars sit two by two: an arrow goes to the bar beside, above or below, or, when
// fifty-fifty took that one away, to the one across.
bool MoveAmongAnswers(TForm1& form, int key) {
    int place = 0;
    for (int p = 1; p <= 4; ++p)
        if (AnswerButton(form, ButtonAtPlace(p))->Focused())
            place = p;
    auto usable = [&](int p) { return AnswerButton(form, ButtonAtPlace(p))->Clickable(); };
    if (!place || !usable(place)) {
        for (int p = 1; p <= 4; ++p)
            if (usable(p)) {
                AnswerButton(form, ButtonAtPlace(p))->SetFocus();
                return true;
            }
        return false;
    }
    const int column = (place - 1) % 2, row = (place - 1) / 2;
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    const int beside = across ? row * 2 + (1 - column) + 1 : (1 - row) * 2 + column + 1;
    const int opposite = (1 - row) * 2 + (1 - column) + 1;
    for (int target : {beside, opposite})
        if (usable(target)) {
            AnswerButton(form, ButtonAtPlace(target))->SetFocus();
            break;
        }
    return true;
}

} // namespace

void TForm1::FormKeyDown(TObject*, int& Key, TShiftState Shift) {
    if (TControl* control = ControlOfKey(*this, Key, Shift)) {
        control->Click();
        Key = 0;
        return;
    }
    const bool arrow =
        Key == Qt::Key_Left || Key == Qt::Key_Right || Key == Qt::Key_Up || Key == Qt::Key_Down;
    if (arrow && (Shift & ~Qt::KeypadModifier) == Qt::NoModifier && MoveAmongAnswers(*this, Key))
        Key = 0;
}

} // namespace bravikon
