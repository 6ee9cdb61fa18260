// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/PupilName.h"

#include "toolkit/Toolkit.h"
#include "toolkit/Widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bravikon {

namespace {

// A small window in the look of the game's other windows: the classic grey face and the game's
// font. Enter or «ок» takes the name, Escape or the close box plays on without one.
class PupilNameWindow : public QDialog {
public:
    // Builds the whole window: the grey palette and the game's font, the prompt over the field,
    // «ок» at the right, and a layout that fixes the window's size.
    PupilNameWindow(QWidget* over, const QString& previous) : QDialog(over) {
        setObjectName(QLatin1String(kPupilNameWindow));
        setWindowTitle(QStringLiteral("Бравикон"));
        // No minimise or maximise boxes, only the title and the close box.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        setModal(true);
        QPalette face = palette();
        for (auto role : {QPalette::Window, QPalette::Button})
            face.setColor(role, clBtnFace);
        face.setColor(QPalette::WindowText, clWindowText);
        setPalette(face);
        setAutoFillBackground(true);
        SetFontSpec(this, FontSpec{});

        auto* prompt = new QLabel(QStringLiteral("Фамилия и имя"), this);
        prompt->setFont(NearestFont(QStringLiteral("MS Sans Serif"), 10, true));
        m_field = new QLineEdit(previous, this);
        m_field->setObjectName(QLatin1String(kPupilNameField));
        // Typing is held to the same limit TidyPupilName keeps. QLineEdit cuts a longer previous
        // name to it as well.
        m_field->setMaxLength(kPupilNameMaxLength);
        m_field->setMinimumWidth(240);
        // Selected, so typing replaces the previous pupil's name, while Enter keeps it.
        m_field->selectAll();
        prompt->setBuddy(m_field);
        auto* ok = new QPushButton(QStringLiteral("ок"), this);
        // As the default button, «ок» takes Enter pressed in the field, which accepts the dialog.
        ok->setDefault(true);
        ok->setAutoDefault(true);
        ok->setMinimumWidth(75);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(8);
        layout->addWidget(prompt);
        layout->addWidget(m_field);
        layout->addLayout(buttons);
        // The window takes the layout's size and cannot be resized.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        m_field->setFocus();
    }

    // A rejected window (Escape or the close box) gives an empty name even if something was typed.
    // An accepted one gives the tidied text, which may also be empty.
    QString Name() const {
        return result() == QDialog::Accepted ? TidyPupilName(m_field->text()) : QString();
    }

private:
    QLineEdit* m_field;
};

class RealPrompt : public PupilNamePrompt {
public:
    // exec blocks until the window is closed. The window lives on this stack frame, so its result
    // is read before Ask returns.
    QString Ask(QWidget* over, const QString& previous) override {
        PupilNameWindow window(over, previous);
        window.exec();
        return window.Name();
    }
};

// The installed prompt, not owned here. While it is null, PupilNames hands out the real window.
PupilNamePrompt* g_prompt = nullptr;

} // namespace

// The real prompt is built on first use and serves whenever no other prompt is installed.
PupilNamePrompt& PupilNames() {
    static RealPrompt real;
    return g_prompt ? *g_prompt : real;
}

// Only the pointer is kept: the installed prompt must stay alive until it is replaced or reset
// with nullptr.
void SetPupilNames(PupilNamePrompt* prompt) {
    g_prompt = prompt;
}

// Each white space character becomes a plain space, and control and format characters are dropped;
// simplified then trims the ends and merges runs. For example, "  Иванов\t\tПётр " with a
// zero-width space (a format character) inside becomes "Иванов Пётр".
QString TidyPupilName(const QString& typed) {
    QString name;
    name.reserve(typed.size());
    for (const QChar c : typed) {
        if (c.isSpace())
            name += u' ';
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            name += c;
    }
    name = name.simplified();
    // The limit counts UTF-16 units. If the cut splits a surrogate pair, the lone high half is
    // chopped, so an 81-unit name whose last character spans units 80 and 81 keeps 79. trimmed
    // drops a space the cut left at the end.
    if (name.size() > kPupilNameMaxLength) {
        name.truncate(kPupilNameMaxLength);
        if (name.back().isHighSurrogate())
            name.chop(1);
        name = name.trimmed();
    }
    return name;
}

} // namespace bravikon
