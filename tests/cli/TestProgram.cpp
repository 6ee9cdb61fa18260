// SPDX-License-Identifier: GPL-3.0-or-later
// The programs as a teacher or a lab's administrator starts them: help, the version and the
// teachers' commands anywhere, the windows only with a display, and a plain word without one.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QString out;
    QString err;
};

// No display of any kind: the window system plug-in Qt would load on a desktop, and nothing for
// it to reach.
Run Start(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", folder);
    environment.insert("XDG_CONFIG_HOME", folder + "/config");
    environment.insert("XDG_CACHE_HOME", folder + "/cache");
    environment.insert("XDG_DATA_HOME", folder + "/data");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exit = process.exitStatus();
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void withoutDisplay_data();
    void withoutDisplay();
};

void TestProgram::withoutDisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the start of standard output; empty: nothing on it
    QTest::addColumn<QString>("err"); // the start of standard error's one line; empty: nothing on it

    const QString game = BRAVIKON_PROGRAM;
    const QString editor = BRAVIKON_EDITOR;
    QTest::newRow("help") << game << QStringList{"--help"} << 0 << "Использование: bravikon [--scale"
                          << "";
    QTest::newRow("help among other options")
        << game << QStringList{"--scale", "2", "-h"} << 0 << "Использование: bravikon [--scale"
        << "";
    QTest::newRow("version") << game << QStringList{"--version"} << 0 << "bravikon " BRAVIKON_VERSION "\n"
                             << "";
    QTest::newRow("a command's own help")
        << game << QStringList{"--import", "--help"} << 0 << "Использование: bravikon --import"
        << "";
    QTest::newRow("check") << game << QStringList{"--check", "Вопросы1.txt"} << 0 << "Файл Вопросы1.txt\n"
                           << "";
    // The samples' notes pictures stay behind, with a warning.
    QTest::newRow("export") << game << QStringList{"--export", "Вопросы1.txt", "--to", "out.gift"} << 1
                            << "В файл «out.gift» выгружено"
                            << "";
    QTest::newRow("the game") << game << QStringList{} << 1 << ""
                              << "bravikon: нет экрана";
    QTest::newRow("the editor") << editor << QStringList{} << 1 << ""
                                << "bravikon-editor: нет экрана";
}

void TestProgram::withoutDisplay() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir folder;
    const QDir samples(QFINDTESTDATA("../../samples"));
    for (const QString& name : samples.entryList(QDir::Files))
        QVERIFY(QFile::copy(samples.filePath(name), folder.filePath(name)));
    const Run run = Start(program, arguments, folder.path());
    QCOMPARE(run.exit, QProcess::NormalExit);
    QVERIFY2(run.status == status, qPrintable(run.out + run.err));
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
    if (err.isEmpty()) {
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    } else {
        QVERIFY2(run.err.startsWith(err) && run.err.count('\n') == 1 && run.err.endsWith('\n'),
                 qPrintable(run.err));
    }
}

QTEST_GUILESS_MAIN(TestProgram)
#include "TestProgram.moc"
