#pragma once

#include <QStringList>

class QTextStream;

namespace bravikon {

// bravikon --check [--json] PATH...
// Reads each question file (or the three stage files of a folder) with the game's loader and
// prints every record and every problem. Returns 0 when no problem was found, 1 when some were,
// 2 when a file could not be read.
int RunChecker(const QStringList& arguments);
// The same, writing the report to out and usage errors to err.
int RunChecker(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace bravikon
