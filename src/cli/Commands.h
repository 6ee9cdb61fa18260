// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teachers' commands: bravikon --check, --import and --export. Each reports on out and puts
// usage errors on err; the forms without streams use the process's standard output and error.

#include <QStringList>

#include <memory>
#include <optional>

class QCoreApplication;
class QTextStream;

namespace bravikon {

// bravikon --help or --version (-h, -v) anywhere on a command line that is no teachers' command:
// prints the program's help or its version on standard output and gives the exit status 0. Needs
// nothing else, no application object and no display. nullopt for any other command line.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);
// The first argument is --check, --import or --export.
bool IsTeachersCommand(int argc, char** argv);
// The application object the teachers' command on this command line needs: for --check and
// --import, whose reports measure texts on the game screen, a QApplication on the offscreen
// platform (no display needed); else a QCoreApplication.
std::unique_ptr<QCoreApplication> TeachersApplication(int& argc, char** argv);
// Runs the command the arguments name (the program's arguments without its own name, the command
// first) on the standard streams; needs the application TeachersApplication makes. Returns the
// exit status.
int RunTeachersCommand(const QStringList& arguments);

// bravikon --check [--json] [--verbose] PATH...
// Reads each question file (or the three stage files of a folder) with the game's loader and
// prints every problem, the game screen's included (needs a QApplication); --verbose and --json
// also give every record. Returns 0 when no problem was found, 1 when some were, 2 when a file
// could not be read.
int RunChecker(const QStringList& arguments);
int RunChecker(const QStringList& arguments, QTextStream& out, QTextStream& err);

// bravikon --import [--json] [--format gift|aiken|csv|moodle] SOURCE... --to QUESTIONFILE
// Appends the questions of every source to QUESTIONFILE and reports what the checker finds in
// them (needs a QApplication). Returns 0 when every question was imported unchanged, 1 when some
// were skipped, changed or flagged, 2 when a source could not be read or QUESTIONFILE could not
// be written (it is then left as it was).
int RunImport(const QStringList& arguments);
int RunImport(const QStringList& arguments, QTextStream& out, QTextStream& err);

// bravikon --export QUESTIONFILE --to OUT(.gift|.xml)
// Returns 0 when everything was exported, 1 with warnings, 2 when QUESTIONFILE could not be read
// or OUT could not be written.
int RunExport(const QStringList& arguments);
int RunExport(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace bravikon
