// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stage files someone else changed while the folder is open (another editor window, a colleague,
// a text editor): noticed, and brought into the editor. Where the teacher has no unsaved work in
// that stage the file is simply shown; where both changed the stage, the changes are merged
// question by question, and only a question both changed is asked about.

#include "editor/Outcome.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class QWidget;

namespace bravikon::editor {

class FolderDocument;

class DiskChanges : public QObject {
    Q_OBJECT

public:
    // parent: the window the questions to the teacher belong to.
    DiskChanges(FolderDocument& document, QWidget* parent);

    // Watches the open folder and its stage files anew (after opening or saving); Stop stops.
    void Watch();
    void Stop();

    // Looks at the stage files now and brings in what changed.
    Outcome Check();

signals:
    // Something changed on disk and settled: Check() when it suits.
    void noticed();

private:
    Outcome checkStage(int stage);

    FolderDocument& m_document;
    QWidget* m_parent;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_checking = false;
};

} // namespace bravikon::editor
