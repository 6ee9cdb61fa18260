// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding a text in all three stages of a folder, from where the teacher is, round to the start.

#include "questions/QuestionRecord.h"

#include <QString>

#include <optional>

namespace bravikon::editor {

class FolderDocument;

struct TextPlace {
    int Stage = 1;
    int Row = 0;
    int Field = -1;   // -1: before the record's first field
    int Position = 0; // in the field's text
    auto operator<=>(const TextPlace&) const = default;
};

struct Found {
    TextPlace Place;
    int Number = 0; // 1-based, of Total
    int Total = 0;
};

// The next (direction +1) or previous (-1) place of text after or before from, ignoring letter
// case; nullopt when it is nowhere.
std::optional<Found> FindText(const FolderDocument& document, const QString& text, const TextPlace& from,
                              int direction);

} // namespace bravikon::editor
