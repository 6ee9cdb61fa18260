// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Texts as a question file holds them: Windows-1251, one line each. Characters Windows-1251 lacks
// get a stand-in from one fixed table where there is a clear one, and are refused otherwise; they
// are never written as "?".

#include "questions/Cp1251.h"

#include <QString>

#include <vector>

namespace bravikon {

// A character (or a pair of UTF-16 units) that was given its stand-in.
struct CharacterReplacement {
    int Position = 0; // where it stood in the original text (UTF-16 index)
    QString Original; // the character
    QString StandIn;  // what is written instead
};

// A character that Windows-1251 cannot hold and that has no stand-in.
struct RefusedCharacter {
    int Position = 0; // where it stands in the original text (UTF-16 index)
    char32_t Character = 0;
};

// A text as it would be written to a question file.
struct FileText {
    QString Text; // every character fits Windows-1251 (refused ones left out)
    std::vector<CharacterReplacement> Replacements; // each stand-in used, in text order
    std::vector<RefusedCharacter> Refused;          // each character that cannot be written, in text order
    bool SpacesJoined = false;                      // a line break, a tab or a run of spaces became one space

    bool Fits() const { return Refused.empty(); }
};

// Applies the stand-in table and joins every run of white space (line breaks included) into one
// space. Leading and trailing white space is kept as one space; trimming is the caller's business.
FileText ToFileText(const QString& text);

// "«²» (U+00B2)": how messages name a character.
QString DescribeCharacter(char32_t character);

// One row of the stand-in table, for the README and the tests.
struct StandIn {
    char32_t Character;
    const char* Replacement; // UTF-8
    const char* Note;        // what the character is, in Russian
};
// The whole table, ordered by character.
const std::vector<StandIn>& StandInTable();

} // namespace bravikon
