// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stage's questions written out for Moodle: GIFT, or Moodle XML (with its pictures inside).

#include "editor/Outcome.h"

namespace bravikon::editor {

class FolderDocument;

// The file name the export dialog offers for the stage.
QString ExportName(const FolderDocument& document, int stage);
// Writes the stage to path as GIFT, or as Moodle XML when path ends in .xml; a name with neither
// ending gets .gift.
Outcome ExportStage(const FolderDocument& document, int stage, const QString& path);

} // namespace bravikon::editor
