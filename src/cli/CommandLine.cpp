// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include "system/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace bravikon {

// Share paths are shown unchanged; local ones become native paths with the system's separators.
QString ShownPath(const QString& gamePath) {
    if (LocalFileSystem::IsNetworkPath(gamePath))
        return gamePath;
    return QDir::toNativeSeparators(LocalFileSystem::NativePath(gamePath));
}

// Every place the message holds the file's game-form path is rewritten in shown form; a problem
// without a file keeps its message.
QString ShownMessage(const Problem& problem) {
    if (problem.File.isEmpty())
        return problem.Message;
    QString message = problem.Message;
    return message.replace(problem.File, ShownPath(problem.File));
}

// A share path cannot be examined here, so it is simply not found.
QString NotAFile(const QString& gamePath) {
    if (LocalFileSystem::IsNetworkPath(gamePath))
        return QStringLiteral("файл не найден");
    const QFileInfo info(LocalFileSystem::NativePath(gamePath));
    if (info.isDir())
        return QStringLiteral("это папка, а нужен файл");
    // Devices and pipes exist without being regular files; a dangling link does not exist, so it
    // reaches the check after.
    if (info.exists() && !info.isFile())
        return QStringLiteral("это не обычный файл (устройство или канал), вопросов в нём нет");
    if (info.isSymLink())
        return QStringLiteral("это ссылка на файл, которого нет");
    return QStringLiteral("файл не найден");
}

int RunOnStandardStreams(Command command, const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = command(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}

CommandLine::CommandLine(const QString& name, const QString& usage) : m_name(name), m_usage(usage) {
    // "-json" reads as "--json", not as four one-letter options.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Every command answers -h and --help with its usage.
    m_parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
}

void CommandLine::AddFlag(const QString& name) {
    m_parser.addOption(QCommandLineOption(name));
}

void CommandLine::AddValue(const QString& name, const QString& valueName) {
    m_parser.addOption(QCommandLineOption(name, QString(), valueName));
}

std::optional<int> CommandLine::Parse(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // The parser skips the program's name, which the command's name stands in for.
    if (!m_parser.parse(QStringList{m_name} + arguments)) {
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& option = unknown.front();
            // A one-letter option is shown with one dash, a longer one with two.
            return Refuse(QStringLiteral("неизвестный ключ: %1%2")
                              .arg(option.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), option),
                          err);
        }
        // Else an option that takes a value came last, without one.
        return Refuse(QStringLiteral("после %1 нужно значение").arg(arguments.value(arguments.size() - 1)),
                      err);
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        out << m_usage;
        return 0;
    }
    return std::nullopt;
}

// Every usage error ends with the usage text and status 2, the same as a failed Parse.
int CommandLine::Refuse(const QString& message, QTextStream& err) const {
    err << "Ошибка: " << message << "\n" << m_usage;
    return 2;
}

} // namespace bravikon
