// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

namespace bravikon::editor {

namespace {

// Implements the questions and pickers with real Qt dialogs.
class RealDialogs : public EditorDialogs {
public:
    int Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            const QStringList& buttons, int defaultButton, int escapeButton) override {
        // Plain text, so that a question's text is never read as rich text or HTML markup.
        QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        std::vector<QPushButton*> pushButtons;
        // One role for all keeps them in the order given.
        for (const QString& caption : buttons)
            pushButtons.push_back(box.addButton(caption, QMessageBox::ActionRole));
        // Escape and the close box press it: without one, Qt's box refuses both and the teacher
        // is held until a button is chosen.
        if (escapeButton >= 0 && escapeButton < int(pushButtons.size()))
            box.setEscapeButton(pushButtons[std::size_t(escapeButton)]);
        // Only a button index in range becomes the default that Enter presses.
        if (defaultButton >= 0 && defaultButton < int(pushButtons.size())) {
            box.setDefaultButton(pushButtons[defaultButton]);
        } else {
            // No answer in advance: an Enter typed at that moment presses nothing.
            for (QPushButton* button : pushButtons) {
                // Without this, a push button that has the focus would become the default, and
                // Enter would press it anyway.
                button->setAutoDefault(false);
                button->setDefault(false);
            }
        }
        // exec() blocks in a modal loop until a button is pressed or the box is closed.
        box.exec();
        // Returns the index of the button clicked. When none was clicked it returns escapeButton,
        // which can be -1.
        for (std::size_t i = 0; i < pushButtons.size(); ++i)
            if (box.clickedButton() == pushButtons[i])
                return int(i);
        return escapeButton;
    }

    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override {
        return QFileDialog::getExistingDirectory(parent, title, start);
    }

    QStringList ChooseFiles(QWidget* parent, const QString& title, const QString& start,
                            const QString& filter) override {
        return QFileDialog::getOpenFileNames(parent, title, start, filter);
    }

    QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& start,
                           const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    }

    QString ChooseItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                       bool editable) override {
        bool ok = false;
        const QString item = QInputDialog::getItem(parent, title, label, items, 0, editable, &ok);
        // A cancelled dialog gives an empty string, even when editable text had been typed.
        return ok ? item : QString();
    }
};

RealDialogs g_real;
// When this is set, every question goes to the given dialogs instead of the real ones; tests set
// their own here.
EditorDialogs* g_dialogs = nullptr;

} // namespace

// Returns the dialogs set with SetEditorAsks, or the real ones when none are set.
EditorDialogs& EditorAsks() {
    return g_dialogs ? *g_dialogs : g_real;
}

void SetEditorAsks(EditorDialogs* dialogs) {
    g_dialogs = dialogs;
}

void Inform(QWidget* parent, const QString& title, const QString& text) {
    // The one button is both the default and the escape button, so Enter, Escape and the close box
    // all simply dismiss the message.
    EditorAsks().Ask(parent, QMessageBox::Information, title, text, {QStringLiteral("OK")}, 0, 0);
}

void Warn(QWidget* parent, const QString& title, const QString& text) {
    EditorAsks().Ask(parent, QMessageBox::Warning, title, text, {QStringLiteral("OK")}, 0, 0);
}

} // namespace bravikon::editor
