// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The recovery copies of the open folder, as the teacher meets them: this window's unsaved work
// copied at most every half minute, the copies a crashed editor left offered back (merged onto
// the file when someone changed it since), and a warning that stays while work has no copy.

#include "editor/Outcome.h"
#include "editor/Recovery.h"

#include <QObject>

class QUndoCommand;
class QWidget;

namespace bravikon::editor {

class FolderDocument;

class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    static constexpr int IntervalMs = 30 * 1000;

    // parent: the window the questions to the teacher belong to.
    RecoveryKeeper(FolderDocument& document, RecoveryStore& store, QWidget* parent);

    // After a folder opened: this window's copies begin. Whether another editor has the folder open.
    bool Begin();
    // The copies earlier editors left for the open folder, offered one after the other.
    Outcome OfferLeft();
    // At a start without a folder: the folder of the newest copy left behind whose folder is there
    // (opening it offers the copy); copies whose folder is missing (a USB stick not plugged in) are
    // kept, and the teacher is told so.
    QString FolderWithLeftWork();

    // Called every few seconds: writes the copy when it is due.
    void Tick();
    // Why unsaved work has no copy now; empty when it has one or needs none.
    QString Problem() const;

    // After a save: copies whose work is on disk now are deleted.
    void Saved();
    // The teacher threw the unsaved work away.
    void Discard();
    // The folder closes: copies holding work stay for the next start.
    void End();

signals:
    void problemChanged();

private:
    bool write();
    void setProblem(const QString& problem);
    Outcome offer(const RecoveryCopy& copy);
    bool confirmDelete(const RecoveryCopy& copy);
    Outcome restore(const RecoveryCopy& copy, bool merge);
    bool restoreApplied(const QUndoCommand* step) const;

    FolderDocument& m_document;
    RecoveryStore& m_store;
    QWidget* m_parent;
    QString m_beginError;
    QString m_problem;
    quint64 m_generation = 0;
    quint64 m_copiedGeneration = 0;
    bool m_written = false;
    QDateTime m_unsavedSince; // the first change the copy lacks
    // Copies restored into this window, with the step that restored them.
    std::vector<std::pair<QString, const QUndoCommand*>> m_restored;
};

} // namespace bravikon::editor
