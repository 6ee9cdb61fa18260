// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real program played offscreen from inside by the tests' input plug-in (GameDriver.cpp),
// its data, settings and cache in a home folder of the test's own.

#include <QProcess>
#include <QString>

namespace bravikon::test {

struct ProgramRun {
    bool ended = false; // within two minutes, by itself
    QProcess::ExitStatus exit = QProcess::CrashExit;
    int status = -1;
    QString errors; // standard error
};

// Plays script (GameDriver.cpp) on the program started in folder, with XDG_DATA_HOME,
// XDG_CONFIG_HOME and XDG_CACHE_HOME at home's data, config and cache.
inline ProgramRun PlayProgram(const QString& home, const QString& folder, const QString& script) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("QT_PLUGIN_PATH", BRAVIKON_DRIVER_PLUGINS);
    environment.insert("QT_QPA_GENERIC_PLUGINS", "bravikondriver");
    environment.insert("BRAVIKON_DRIVER_SCRIPT", script);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.start(BRAVIKON_PROGRAM, QStringList());
    ProgramRun run;
    if (!program.waitForStarted())
        return run;
    run.ended = program.waitForFinished(120000);
    if (!run.ended) {
        program.kill();
        program.waitForFinished();
    }
    run.exit = program.exitStatus();
    run.status = program.exitCode();
    run.errors = QString::fromUtf8(program.readAllStandardError());
    return run;
}

} // namespace bravikon::test
