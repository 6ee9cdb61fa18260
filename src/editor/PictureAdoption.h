#pragma once

// A picture file the teacher picked or dropped, made the picture of a record: checked that the
// game can show it, and copied next to the question files unless it is there already.

#include "editor/Outcome.h"
#include "questions/QuestionRecord.h"

class QWidget;

namespace bravikon::editor {

class FolderDocument;

class PictureAdoption {
public:
    // parent: the window the questions to the teacher belong to.
    PictureAdoption(FolderDocument& document, QWidget* parent) : m_document(document), m_parent(parent) {}

    // Puts the picture at path into the field (Picture or NotesPicture) of the record.
    Outcome Adopt(int stage, int row, RecordField field, const QString& path);

private:
    FolderDocument& m_document;
    QWidget* m_parent;
};

// The file dialog's filter for pictures.
QString PictureFilter();

} // namespace bravikon::editor
