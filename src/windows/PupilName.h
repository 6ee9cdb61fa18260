// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who is about to play, asked once a run after «Игра» when the lab wants names in the journal.

#include <QString>

class QWidget;

namespace bravikon {

// The longest name the window takes: a surname, a name and a class letter fit many times over.
inline constexpr int kPupilNameMaxLength = 80;

class PupilNamePrompt {
public:
    virtual ~PupilNamePrompt() = default;
    // Asks over the window `over` and waits for the answer; `previous` fills the field. The name as
    // typed with its spaces tidied, or empty: Escape, the window closed, or nothing typed.
    virtual QString Ask(QWidget* over, const QString& previous) = 0;
};

// The prompt the start of a game uses: the real window, unless a test installs its own.
PupilNamePrompt& PupilNames();
// nullptr restores the real window.
void SetPupilNames(PupilNamePrompt* prompt);

// A typed name as the journal keeps it: spaces at the ends dropped, runs of white space made one
// space, control characters gone, at most kPupilNameMaxLength characters.
QString TidyPupilName(const QString& typed);

// The window's object names, for tests that look at it.
inline constexpr char kPupilNameWindow[] = "PupilNameWindow";
inline constexpr char kPupilNameField[] = "PupilName";

} // namespace bravikon
