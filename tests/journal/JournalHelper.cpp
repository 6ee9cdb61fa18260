// SPDX-License-Identifier: GPL-3.0-or-later
// A game's journal in a process of its own, for the delivery tests: writes a record and delivers
// what is pending, as a lab computer does when a game ends, through the share module.
//
//   bravikon_journal_helper --folder DIR [--write CLASS] [--deliver DESTINATION] [--port PORT]
//                           [--kill-at STEP] [--go FILE] [--leftover-age SECONDS] [--trace]
//
// --go waits until FILE exists first, with the share module loaded, so that many processes start
// at one moment. --kill-at ends
// the process with SIGKILL before its STEP-th file operation (journal/JournalFixtures.h). Prints
// "written <class>/<name>" and "sent N left M"; exit status 0, or 3 when the destination refused.

#include "journal/JournalFixtures.h"
#include "journal/JournalFolder.h"
#include "share/TeacherShare.h"
#include "support/ShareFixtures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace bravikon;
using namespace bravikon::test;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption folderOption("folder", "local journal", "DIR");
    const QCommandLineOption writeOption("write", "write a record of this class", "CLASS");
    const QCommandLineOption deliverOption("deliver", "deliver pending records there", "DESTINATION");
    const QCommandLineOption portOption("port", "the SMB server's port", "PORT", "0");
    const QCommandLineOption killOption("kill-at", "SIGKILL before this file operation", "STEP", "0");
    const QCommandLineOption goOption("go", "wait for this file first", "FILE");
    const QCommandLineOption ageOption("leftover-age", "seconds before leftovers are looked at", "SECONDS",
                                       "600");
    const QCommandLineOption traceOption("trace", "print every file operation");
    parser.addOptions(
        {folderOption, writeOption, deliverOption, portOption, killOption, goOption, ageOption, traceOption});
    parser.process(app);

    auto counter = std::make_shared<StepSwitch::Counter>();
    counter->failAt = parser.value(killOption).toInt();
    counter->trace = parser.isSet(traceOption);
    LocalFileSystem disk;
    TeacherShare share(ShareOnPort(quint16(parser.value(portOption).toUInt())));

    if (parser.isSet(goOption)) {
        // A lab computer in the network variant has its share module loaded by the game's stage
        // lookups before a game ends; thirty processes loading it at once on a test machine's
        // few cores would measure that instead of the server.
        // (A share of its own: one that waited long for a "no" would not ask that computer again.)
        if (parser.value(deliverOption).startsWith(QLatin1String("\\\\"))) {
            TeacherShare loader(ShareOnPort(quint16(parser.value(portOption).toUInt())));
            loader.FileExists(parser.value(deliverOption) + QStringLiteral("\\.ready"));
            loader.WaitUntilIdle(5000);
        }
        for (int i = 0; i < 60000 && !QFileInfo::exists(parser.value(goOption)); ++i)
            QThread::msleep(1);
    }
    StepSwitch local(disk, counter), network(share, counter);
    journal::JournalFolder folder(parser.value(folderOption), local, &network);
    folder.SetLeftoverAgeSeconds(parser.value(ageOption).toInt());

    // On a thread of its own, as in the game.
    int status = 0;
    std::thread([&] {
        try {
            if (parser.isSet(writeOption))
                std::printf("written %s\n",
                            qUtf8Printable(folder.Write(SampleRecord(parser.value(writeOption)))));
            if (parser.isSet(deliverOption)) {
                const auto result = folder.Deliver(parser.value(deliverOption));
                std::printf("sent %d left %d\n", result.sent, result.left);
                if (!result.error.isEmpty()) {
                    std::fprintf(stderr, "%s\n", qUtf8Printable(result.error));
                    status = 3;
                }
            }
        } catch (const EInOutError& error) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(error.Message));
            status = 2;
        }
    }).join();
    std::fflush(nullptr);
    if (!share.WaitUntilIdle(5000))
        std::_Exit(status);
    return status;
}
