// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/app/JournalDialogs.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace bravikon::journalview {

namespace {

// Qt's modal dialogs behind the JournalDialogs interface. Each method blocks until the user closes
// the dialog.
class RealDialogs : public JournalDialogs {
public:
    int Ask(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons) override {
        // NoButton means the box shows only the buttons added below.
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QList<QAbstractButton*> added;
        // The last button gets RejectRole and all the others AcceptRole. QMessageBox takes the
        // only RejectRole button as its Escape button, so Escape or closing the box clicks the
        // last one.
        for (int i = 0; i < buttons.size(); ++i)
            added << box.addButton(buttons[i], i == buttons.size() - 1 ? QMessageBox::RejectRole
                                                                       : QMessageBox::AcceptRole);
        // The last button is also the default, so Enter picks it. With the callers' lists, that is
        // "Отмена".
        if (!added.isEmpty())
            box.setDefaultButton(qobject_cast<QPushButton*>(added.back()));
        box.exec();
        // The position of the clicked button in buttons, or -1 when clickedButton() is none of the
        // added ones.
        return int(added.indexOf(box.clickedButton()));
    }
    void Inform(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text);
    }
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override {
        return QFileDialog::getExistingDirectory(parent, title, start);
    }
    QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& start,
                           const QString& filters) override {
        QString selected;
        // selected receives the filter the user picked in the dialog.
        QString path = QFileDialog::getSaveFileName(parent, title, start, filters, &selected);
        // The filter chosen gives the extension when none was typed.
        if (!path.isEmpty() && !path.contains(QLatin1Char('.'))) {
            if (selected.contains(QLatin1String("*.csv")))
                path += QLatin1String(".csv");
            else if (selected.contains(QLatin1String("*.xlsx")))
                path += QLatin1String(".xlsx");
        }
        return path;
    }
    QString ChooseItem(QWidget* parent, const QString& title, const QString& label,
                       const QStringList& items) override {
        bool ok = false;
        // The list is not editable and starts on its first item. When the dialog is cancelled, ok
        // stays false and an empty string comes back.
        const QString item = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
        return ok ? item : QString();
    }
    QDate ChooseDate(QWidget* parent, const QString& title, const QString& label,
                     const QDate& start) override {
        // A dialog on the stack: the label, calendar and buttons are parented through the layout,
        // so they are destroyed with it when the method returns.
        QDialog dialog(parent);
        dialog.setWindowTitle(title);
        auto* layout = new QVBoxLayout(&dialog);
        auto* text = new QLabel(label);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* calendar = new QCalendarWidget;
        calendar->setSelectedDate(start);
        calendar->setFirstDayOfWeek(Qt::Monday);
        layout->addWidget(calendar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // A default-constructed QDate is invalid, which tells the caller the dialog was cancelled.
        return dialog.exec() == QDialog::Accepted ? calendar->selectedDate() : QDate();
    }
    bool Start(const QString& program, const QStringList& arguments) override {
        // Returns at once. The started program is not tied to this process.
        return QProcess::startDetached(program, arguments);
    }
};

// The default implementation. It lives for the whole program, so SetJournalAsks can always fall
// back to it.
RealDialogs g_real;
// The implementation in use. JournalAsks dereferences it, so it must never be null.
JournalDialogs* g_dialogs = &g_real;

} // namespace

JournalDialogs& JournalAsks() {
    return *g_dialogs;
}

void SetJournalAsks(JournalDialogs* dialogs) {
    // Passing nullptr goes back to g_real, so g_dialogs never becomes null.
    g_dialogs = dialogs ? dialogs : &g_real;
}

} // namespace bravikon::journalview
