// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/GameAccess.h"

#include "windows/GameScreen.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace bravikon {

using namespace game;

namespace {

QString OrNone(const QString& grade) {
    return grade.isEmpty() ? QStringLiteral("нет") : grade;
}

void Name(TControl* control, const QString& name, const QString& description = {}) {
    control->AccessibleName = name;
    control->AccessibleDescription = description;
}

} // namespace

GameAccess::GameAccess(TForm1& form) : m_form(form) {
    // Tab goes along the menu, the grade box and the tool bar, then the question, the answers as
    // they are read and the restart prompt. The ladder is read, not used: no key selects a row.
    for (TControl* control : {form.Label7, form.Label8, form.Label10, form.Label6, form.Label4, form.Label2,
                              form.Label1, form.Label3})
        control->TabStop = true;
    for (int place = 1; place <= 4; ++place)
        AnswerButton(form, ButtonAtPlace(place))->TabStop = true;
    for (TListBox* box : {form.ListBox1, form.ListBox2, form.ListBox3, form.ListBox4, form.ListBox5})
        box->TabStop = false;
    form.SetTabOrder({form.Label7, form.Label8, form.Label10, form.Label6, form.ComboBox1, form.Label4,
                      form.Label2, form.Label1, form.Label3, form.Memo1, AnswerButton(form, ButtonAtPlace(1)),
                      AnswerButton(form, ButtonAtPlace(2)), AnswerButton(form, ButtonAtPlace(3)),
                      AnswerButton(form, ButtonAtPlace(4)), form.Button1, form.Button2});
    // Until a key is used, the keyboard rests on the window itself, where Space and Enter press
    // nothing: a mouse player's stray key changes nothing. Tab goes on from «Игра».
    form.Widget()->setFocus();

    // The window has no title bar; its blank title is no name for a screen reader.
    form.Widget()->setAccessibleName(QStringLiteral("Бравикон"));
    Name(form.Label7, QStringLiteral("Игра"), QStringLiteral("Начать игру (F2)"));
    Name(form.Label8, QStringLiteral("Настройки"), QStringLiteral("Откуда брать вопросы (F3)"));
    Name(form.Label10, QStringLiteral("О программе"), QStringLiteral("F1"));
    Name(form.Label6, QStringLiteral("Выход"), QStringLiteral("Закрыть игру (Ctrl+Q)"));
    // On Linux a screen reader takes a combo box's name from its text: the class goes in the description.
    Name(form.ComboBox1, QStringLiteral("Класс"), QStringLiteral("Класс"));
    Name(form.Label4, QStringLiteral("СТОП"),
         QStringLiteral("Закончить игру с оценкой за данные ответы (С)"));
    nameLifelines(false, false, false);
    Name(form.Memo1, QStringLiteral("Вопрос"));
    for (int n = 1; n <= 4; ++n)
        Name(AnswerButton(form, n), QStringLiteral("Ответ %1").arg(PlaceOfButton(n)),
             QStringLiteral("Клавиша %1").arg(PlaceOfButton(n)));
    Name(form.Image2, QStringLiteral("Рисунок к вопросу"),
         QStringLiteral("Экранный диктор не может прочитать рисунок"));
    Name(form.ListBox1, QStringLiteral("Гарантированная оценка: нет"),
         QStringLiteral("Лестница оценок: 15 вопросов, от 1- до 5+"));
    Name(form.ListBox5, QStringLiteral("Текущая оценка: нет"));
    Name(form.ListBox2, QStringLiteral("После 5 верных ответов оценка 2 гарантирована"));
    Name(form.ListBox3, QStringLiteral("После 11 верных ответов оценка 4 гарантирована"));
    Name(form.ListBox4, QStringLiteral("15 верных ответов: 5+"));
    Name(form.Button1, QStringLiteral("ДА"), QStringLiteral("Начать снова (Д)"));
    Name(form.Button2, QStringLiteral("НЕТ"), QStringLiteral("Закрыть игру (Н)"));

    connect(&form.Game, &Game::Started, this, [this] {
        nameLifelines(false, false, false);
        Name(m_form.Memo1, QStringLiteral("Вопрос"));
    });
    connect(&form.Game, &Game::QuestionShown, this, [this](const ShownQuestion& shown) {
        const QString number = QStringLiteral("Вопрос %1 из 15").arg(shown.Number);
        Name(m_form.Memo1, number);
        for (int n = 1; n <= 4; ++n)
            AnswerButton(m_form, n)->AccessibleName =
                QStringLiteral("Ответ %1: %2").arg(PlaceOfButton(n)).arg(TextAsShown(shown.Answers[n - 1]));
        nameGrades();
        m_form.Announce(number + QStringLiteral(". ") + shown.Question);
        // Once the handler has put the answers on screen.
        QTimer::singleShot(0, this, [this] { focusAnswers(); });
    });
    connect(&form.Game, &Game::LifelineUsed, this, [this](const LifelineUse& use) {
        nameLifelines(m_fiftyFiftyUsed || use.Lifeline == Lifeline::FiftyFifty,
                      m_textbookUsed || use.Lifeline == Lifeline::Textbook,
                      m_notesUsed || use.Lifeline == Lifeline::Notes);
        if (use.Lifeline != Lifeline::FiftyFifty)
            return;
        QList<int> left;
        for (int place = 1; place <= 4; ++place)
            if (std::find(use.Hidden.begin(), use.Hidden.end(), ButtonAtPlace(place)) == use.Hidden.end())
                left << place;
        if (left.size() == 2)
            m_form.Announce(QStringLiteral("Остались ответы %1 и %2").arg(left[0]).arg(left[1]));
    });
    connect(&form.Game, &Game::Ended, this, [this](const GameEnd& end) {
        Name(m_form.Memo1, QStringLiteral("Итог игры"));
        for (int n = 1; n <= 4; ++n)
            Name(AnswerButton(m_form, n), QStringLiteral("Ответ %1").arg(PlaceOfButton(n)));
        Name(m_form.ListBox5, QStringLiteral("Оценка за игру: ") + OrNone(end.Grade));
    });

    // The restart prompt appears when a game has ended, its result already in the question panel.
    form.Button1->Widget()->installEventFilter(this);
    for (int n = 1; n <= 4; ++n)
        AnswerButton(form, n)->Widget()->installEventFilter(this);
}

bool GameAccess::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == m_form.Button1->Widget()) {
        m_form.Announce(m_form.Memo1->Text.Get().replace(QLatin1String("\r\n"), QLatin1String(" ")) +
                        QStringLiteral(". ") + m_form.label5->Caption.Get());
        if (m_form.KeyboardUsed())
            m_form.Button1->SetFocus();
        else
            m_form.Widget()->setFocus();
    } else if (event->type() == QEvent::Hide &&
               m_form.Widget()->focusWidget() == static_cast<QWidget*>(watched)) {
        // Fifty-fifty took away the answer that had the focus: Qt would pass it on along the Tab
        // order, out of the answers.
        QTimer::singleShot(0, this, [this] { focusAnswers(); });
    }
    return false;
}

void GameAccess::nameLifelines(bool fiftyFiftyUsed, bool textbookUsed, bool notesUsed) {
    m_fiftyFiftyUsed = fiftyFiftyUsed;
    m_textbookUsed = textbookUsed;
    m_notesUsed = notesUsed;
    Name(m_form.Label2, fiftyFiftyUsed ? QStringLiteral("50:50, использована") : QStringLiteral("50:50"),
         QStringLiteral("Убрать два неверных ответа (5)"));
    Name(m_form.Label1, textbookUsed ? QStringLiteral("Учебник, использован") : QStringLiteral("Учебник"),
         QStringLiteral("Подсказка из учебника (У)"));
    Name(m_form.Label3, notesUsed ? QStringLiteral("Конспект, использован") : QStringLiteral("Конспект"),
         QStringLiteral("Конспект на минуту (К)"));
}

void GameAccess::nameGrades() {
    const Game& game = m_form.Game;
    const QString guaranteed = game.QuestionNumber() > 1 ? game.Grade(game.SafeGrade()) : QString();
    m_form.ListBox1->AccessibleName = QStringLiteral("Гарантированная оценка: ") + OrNone(guaranteed);
    Name(m_form.ListBox5, QStringLiteral("Текущая оценка: ") + OrNone(game.Grade(game.RightAnswers())),
         QStringLiteral("Вопрос %1 из 15, за верный ответ: %2")
             .arg(game.QuestionNumber())
             .arg(game.Grade(game.RightAnswers() + 1)));
}

void GameAccess::focusAnswers() {
    if (m_form.Game.CurrentPhase() != Phase::Playing)
        return;
    if (!m_form.KeyboardUsed()) {
        m_form.Widget()->setFocus();
        return;
    }
    TSpeedButton* first = nullptr;
    for (int place = 1; place <= 4; ++place) {
        TSpeedButton* button = AnswerButton(m_form, ButtonAtPlace(place));
        if (!button->Clickable())
            continue;
        if (button->Focused())
            return;
        if (!first)
            first = button;
    }
    if (first)
        first->SetFocus();
}

} // namespace bravikon
