// SPDX-License-Identifier: GPL-3.0-or-later
// bravikon-journal [FOLDER]: the teacher's journal of games; --report and --export without a window.

#include "journalview/Collect.h"
#include "journalview/CommandLine.h"
#include "journalview/app/JournalWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

using namespace bravikon::journalview;

namespace {

// Sets the names that Qt's default settings locations and version queries are built from; each
// mode calls it right after creating its application object.
void Name(QCoreApplication&) {
    QCoreApplication::setOrganizationName(QStringLiteral("Bravikon"));
    QCoreApplication::setApplicationName(QStringLiteral("bravikon-journal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRAVIKON_VERSION));
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // "--collect" is recognised only as the first argument and before ParseCommandLine, which
    // never sees it; the remaining arguments go to RunCollect, whose result is the exit status.
    if (arguments.value(1) == QLatin1String("--collect")) {
        QCoreApplication app(argc, argv);
        Name(app);
        QTextStream out(stdout), err(stderr);
        return RunCollect(arguments.mid(2), out, err);
    }
    const Command command = ParseCommandLine(arguments);
    if (command.Mode != Command::Window) {
        // No display needed: a plain core application.
        QCoreApplication app(argc, argv);
        Name(app);
        QTextStream out(stdout), err(stderr);
        switch (command.Mode) {
        case Command::Help:
            out << CommandLineHelp();
            return 0;
        case Command::Version:
            out << "bravikon-journal " << BRAVIKON_VERSION << '\n';
            return 0;
        // Wrong usage exits with 2 after printing the message and the help to stderr; help and
        // version exit with 0.
        case Command::Wrong:
            err << "bravikon-journal: " << command.Error << "\n\n" << CommandLineHelp();
            return 2;
        default:
            return RunCommand(command, out, err);
        }
    }

    QApplication app(argc, argv);
    Name(app);
    QApplication::setDesktopFileName(QStringLiteral("bravikon-journal"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/journal/assets/bravikon-journal-256.png")));
    // Loads Qt's own texts in Russian from Qt's translation folder, and keeps the built-in texts
    // when none are found. The translator is installed by address, so it must live until exec
    // returns, as it does here.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    JournalWindow window;
    // Records leave the drop box while the window is open, and show in it as they arrive.
    const CollectWatch collecting(CollectSetting());
    window.show();
    // A folder given on the command line wins. Otherwise the last folder reopens only if it is
    // still a directory; with neither, no folder is opened.
    if (!command.Folder.isEmpty())
        window.OpenFolder(command.Folder);
    else if (const QString last = LastFolderSetting(); !last.isEmpty() && QFileInfo(last).isDir())
        window.OpenFolder(last);
    return QApplication::exec();
}
