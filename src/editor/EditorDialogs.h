// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every question the editor asks and every file or folder it lets the teacher pick goes through
// here, so that tests answer them at once instead of blocking in a modal loop.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace bravikon::editor {

class EditorDialogs {
public:
    virtual ~EditorDialogs() = default;
    // A message box with the given buttons, left to right. Returns the index of the button
    // pressed, or -1 when the box was closed otherwise (Escape, the window's close box).
    // defaultButton -1: none, so that Enter decides nothing.
    virtual int Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QStringList& buttons, int defaultButton) = 0;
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

// A message with one "OK" button.
void Inform(QWidget* parent, const QString& title, const QString& text);
void Warn(QWidget* parent, const QString& title, const QString& text);

} // namespace bravikon::editor
