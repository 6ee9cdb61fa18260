// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opening the editor at one question: `bravikon-editor FOLDER --at вопросы2.txt:7` (the journal's
// «Открыть в редакторе»).

#include <QString>

namespace bravikon::editor {

class EditorWindow;

// Shows record NUMBER (from 1) of the stage file NAME (letter case aside) of the open folder, given
// as "NAME:NUMBER". False, leaving the window as it was, when no such record is there.
bool ShowRecordAt(EditorWindow& window, const QString& at);

} // namespace bravikon::editor
