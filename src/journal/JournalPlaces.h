// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "journal/GameRecord.h"

#include <QString>

namespace bravikon::journal {

// Where the journal lies and where it goes, from the read-only settings files (as TeacherHost).

// The user's journal: "<user's data folder>/Bravikon/journal" (Linux: ~/.local/share/...).
QString LocalJournalFolder();

// Where records go beyond the local journal, from the setting Journal.
struct Destination {
    enum Kind {
        Off,       // Journal=off: nothing is recorded at all
        LocalOnly, // records stay in the local journal
        Folder,    // and are copied to Folder
    };
    Kind kind = LocalOnly;
    // A local folder, or "\\host\share[\folder...]" with backslashes; no separator at the end.
    QString folder;
};

// For a game in the given variant: Journal=off; Journal=<folder>, local or "\\host\share\folder"
// (or "//host/share/folder"); without it, "\\<TeacherHost>\журнал" in the network variant, and in
// the local one where a settings file names TeacherHost (a lab machine), else the local journal
// only. A value that names no usable folder counts as unset, and one line on standard error says
// so (once per value).
Destination JournalDestination(bool networkVariant);

// JournalAskName=true: the game asks «Фамилия и имя» before the first question; never with
// Journal=off, which keeps no name.
bool AskPupilName();

// The grade box's text as a folder name that works on any disk and share: characters Windows
// refuses, control characters, a leading dot (readers skip such names), spaces and dots at the
// ends, names Windows reserves and "sent" are replaced; never empty, at most 64 characters.
QString ClassFolderName(const QString& classText);

// "<started as YYYYMMDD-HHMMSS>-<computer>-<8 random hex>.json", the computer made safe as a file
// name; the hex is new at every call.
QString RecordFileName(const GameRecord& record);

// The folder in the local journal where delivered records go.
inline constexpr char SentFolderName[] = "sent";

} // namespace bravikon::journal
