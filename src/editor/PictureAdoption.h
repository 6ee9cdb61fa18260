// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture file the teacher picked or dropped, made the picture of a record: checked that the
// game can show it, and copied next to the question files unless it is there already.

#include "editor/Outcome.h"
#include "questions/QuestionRecord.h"

#include <vector>

class QWidget;

namespace bravikon::editor {

class FolderDocument;

class PictureAdoption {
public:
    // parent: the window the questions to the teacher belong to.
    PictureAdoption(FolderDocument& document, QWidget* parent) : m_document(document), m_parent(parent) {}

    // Puts the picture at path into the field (Picture or NotesPicture) of the record. A question's
    // picture larger than the game's box is offered smaller at once.
    Outcome Adopt(int stage, int row, RecordField field, const QString& path);

    // Whether the record's picture is larger than the box the game draws it in.
    bool TooLarge(int stage, int row) const;
    // The record's picture made to fit the box, as a PNG copy beside the question files (the
    // original stays as it is): one undoable step.
    Outcome Shrink(int stage, int row);
    // The same for every question of the folder whose picture is too large, as one step.
    Outcome ShrinkAll();

private:
    bool tooLarge(const QString& path) const;
    // Writes the picture at path, fitted to the box, beside the question files; its name there.
    QString writeFitted(const QString& path);
    Outcome shrink(const std::vector<std::pair<int, int>>& records);

    FolderDocument& m_document;
    QWidget* m_parent;
};

// The file dialog's filter for pictures.
QString PictureFilter();

} // namespace bravikon::editor
