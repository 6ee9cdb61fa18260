#pragma once

#include <QStringList>

class QTextStream;

namespace bravikon {

// A teachers' command (--check, --import, --export) that reports to out and puts usage errors on err.
using Command = int (*)(const QStringList& arguments, QTextStream& out, QTextStream& err);

// Runs command on the process's standard output and error, both flushed before it returns.
int RunOnStandardStreams(Command command, const QStringList& arguments);

} // namespace bravikon
