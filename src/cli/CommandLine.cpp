#include "cli/CommandLine.h"

#include <QTextStream>

#include <cstdio>

namespace bravikon {

int RunOnStandardStreams(Command command, const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = command(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}

} // namespace bravikon
