// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every question the journal window asks, and the programs it starts, behind one seam: tests
// answer from a script instead of a modal loop.

#include <QDate>
#include <QString>
#include <QStringList>

class QWidget;

namespace bravikon::journalview {

class JournalDialogs {
public:
    virtual ~JournalDialogs() = default;
    // The index of the button chosen, -1 for Escape.
    virtual int Ask(QWidget* parent, const QString& title, const QString& text,
                    const QStringList& buttons) = 0;
    virtual void Inform(QWidget* parent, const QString& title, const QString& text) = 0;
    // Empty when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    virtual QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& start,
                                   const QString& filters) = 0;
    virtual QString ChooseItem(QWidget* parent, const QString& title, const QString& label,
                               const QStringList& items) = 0;
    // Invalid when cancelled.
    virtual QDate ChooseDate(QWidget* parent, const QString& title, const QString& label,
                             const QDate& start) = 0;
    // Starts a program and does not wait for it; false when it could not be started.
    virtual bool Start(const QString& program, const QStringList& arguments) = 0;
};

JournalDialogs& JournalAsks();
// nullptr restores the real dialogs.
void SetJournalAsks(JournalDialogs* dialogs);

} // namespace bravikon::journalview
