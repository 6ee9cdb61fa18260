// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every question the editor asks and every file or folder it lets the teacher pick goes through
// here, so that tests answer them at once instead of blocking in a modal loop.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

class QWidget;

namespace bravikon::editor {

class EditorDialogs {
public:
    virtual ~EditorDialogs() = default;
    // A message box with the given buttons, left to right. Returns the index of the button
    // pressed; Escape and the window's close box press escapeButton, the choice that changes
    // nothing. defaultButton -1: none, so that Enter decides nothing.
    virtual int Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QStringList& buttons, int defaultButton, int escapeButton) = 0;
    // Empty when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    virtual QStringList ChooseFiles(QWidget* parent, const QString& title, const QString& start,
                                    const QString& filter) = 0;
    virtual QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& start,
                                   const QString& filter) = 0;
    // One of items, or any text when editable; empty when cancelled.
    virtual QString ChooseItem(QWidget* parent, const QString& title, const QString& label,
                               const QStringList& items, bool editable) = 0;
};

EditorDialogs& EditorAsks();
void SetEditorAsks(EditorDialogs* dialogs); // nullptr restores the real ones

// A button of a question and the choice it stands for.
template <typename Choice> struct Answer {
    QString Caption;
    Choice Value;
};

// Asks and returns the choice of the button pressed. Escape and the close box choose onEscape,
// which one of the buttons stands for; byDefault is what Enter presses (none: Enter decides
// nothing).
template <typename Choice>
Choice Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
           const std::vector<Answer<Choice>>& answers, std::optional<Choice> byDefault, Choice onEscape) {
    QStringList captions;
    int defaultButton = -1, escapeButton = -1;
    for (const Answer<Choice>& answer : answers) {
        if (byDefault && answer.Value == *byDefault)
            defaultButton = int(captions.size());
        if (answer.Value == onEscape)
            escapeButton = int(captions.size());
        captions << answer.Caption;
    }
    Q_ASSERT(escapeButton >= 0);
    const int pressed = EditorAsks().Ask(parent, icon, title, text, captions, defaultButton, escapeButton);
    return pressed >= 0 && pressed < int(answers.size()) ? answers[std::size_t(pressed)].Value : onEscape;
}

// A message with one "OK" button.
void Inform(QWidget* parent, const QString& title, const QString& text);
void Warn(QWidget* parent, const QString& title, const QString& text);

} // namespace bravikon::editor
