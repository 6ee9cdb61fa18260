// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// bravikon-journal's command line: the window on a folder, or --report and --export, which need
// no display.

#include "journalview/Figures.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace bravikon::journalview {

struct Command {
    enum Kind { Window, Report, Export, Help, Version, Wrong };
    Kind Mode = Window;
    QString Folder;          // the journal folder (may be empty for the window)
    QString Output;          // --export ... --to OUT
    QString QuestionsFolder; // --questions, else the window's setting
    Filter Filters;
    bool Json = false;
    bool Codes = false;
    QString Error; // for Wrong
};

Command ParseCommandLine(const QStringList& arguments);
QString CommandLineHelp();

// Runs --report or --export. Exit status: 0, or 2 when the folder cannot be read or the output
// cannot be written (or the command line is wrong).
int RunCommand(const Command& command, QTextStream& out, QTextStream& err);

// The question folder the teacher named in the window (QSettings of bravikon-journal).
QString QuestionsFolderSetting();
void SetQuestionsFolderSetting(const QString& folder);
// The journal folder the window opened last, opened again when it starts without one.
QString LastFolderSetting();
void SetLastFolderSetting(const QString& folder);
// A pupil's own journal, where the game keeps it on this computer.
QString OwnJournalFolder();

} // namespace bravikon::journalview
