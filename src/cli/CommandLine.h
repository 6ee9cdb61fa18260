// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

class QTextStream;

namespace bravikon {

struct Problem;

// A path in the game's form (backslashes) as the system writes it, for messages: a share's
// "\\host\share" path stays as it is.
QString ShownPath(const QString& gamePath);
// problem's message with the path of its file shown so.
QString ShownMessage(const Problem& problem);
// What a source path that is no readable file is, for "ИСТОЧНИК: ...": a folder, a device or
// another special file, or nothing at all.
QString NotAFile(const QString& gamePath);

// A teachers' command (--check, --import, --export) that reports to out and puts usage errors on err.
using Command = int (*)(const QStringList& arguments, QTextStream& out, QTextStream& err);

// Runs command on the process's standard output and error, both flushed before it returns.
int RunOnStandardStreams(Command command, const QStringList& arguments);

// A command's own arguments, read with the command's options: --help (-h), an option's value after
// it or after "=", "--" before paths that start with a dash. What went wrong is worded for the
// teacher; the usage text is the command's own.
class CommandLine {
public:
    // name: "--check"; usage: the command's help, ending in a line feed.
    CommandLine(const QString& name, const QString& usage);

    void AddFlag(const QString& name);
    void AddValue(const QString& name, const QString& valueName);

    // Reads arguments. Returns the exit status when the command is done with them: 0 after the
    // help went to out, 2 after the error and the help went to err. nullopt: go on.
    std::optional<int> Parse(const QStringList& arguments, QTextStream& out, QTextStream& err);
    // A usage error found after Parse: the message and the help on err. Returns 2.
    int Refuse(const QString& message, QTextStream& err) const;

    bool IsSet(const QString& name) const { return m_parser.isSet(name); }
    QStringList Values(const QString& name) const { return m_parser.values(name); }
    QStringList Positional() const { return m_parser.positionalArguments(); }

private:
    QString m_name;
    QString m_usage;
    QCommandLineParser m_parser;
};

} // namespace bravikon
