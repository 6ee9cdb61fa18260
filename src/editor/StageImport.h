// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Questions from another program's files (GIFT, Aiken, CSV, Moodle XML) added to the end of a
// stage as one undoable step, with a report of what was skipped or changed.

#include "editor/Outcome.h"
#include "interchange/Import.h"

#include <functional>
#include <optional>

class QWidget;

namespace bravikon::editor {

class FolderDocument;

// Says which format a source is in when neither its name nor its content tells; nullopt skips it.
using FormatChooser = std::function<std::optional<SourceFormat>(const QString& path)>;
// The chooser that asks the teacher.
FormatChooser AskSourceFormat(QWidget* parent);

// The file dialog's filter for sources.
QString ImportFilter();

Outcome ImportIntoStage(FolderDocument& document, int stage, const QStringList& paths,
                        const FormatChooser& choose);

} // namespace bravikon::editor
