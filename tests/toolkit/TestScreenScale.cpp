// SPDX-License-Identifier: GPL-3.0-or-later
// The scale switch: what the command line and the settings files ask for, the factor that fits a
// screen, and what the application object is told before it is made.

#include "support/SettingsFiles.h"
#include "toolkit/ScreenScale.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace bravikon;
using bravikon::test::SettingsFiles;

// Checks how the scale switch is resolved and applied. RequestedScale ranks the command line over
// the per-user settings file over the system-wide one, writes one complaint per skipped value to
// the stream it is given, and returns whether to fit and which factor. FitFactor turns a screen
// size into a factor, and ApplyRequestedScale sets QT_SCALE_FACTOR from the arguments and the
// screen under a given point. Each test is driven by the rows of its _data slot and holds a
// SettingsFiles for its whole body, so the scale code reads the rows' file contents.
Q_DECLARE_METATYPE(ScaleRequest)

namespace {

// A line of the settings file, or no file.
QByteArray File(const QByteArray& line) {
    // The group header makes the key a top-level setting. A null line gives a null array, which
    // the rows use to mean no file at all, while a non-null line such as "Scale=" still makes a
    // file.
    return line.isNull() ? QByteArray() : "[General]\n" + line + "\n";
}

} // namespace

class TestScreenScale : public QObject {
    Q_OBJECT

private slots:
    void requested_data();
    void requested();
    void fitFactor_data();
    void fitFactor();
    void appliedBeforeTheApplication_data();
    void appliedBeforeTheApplication();
};

// A skipped value falls through to the next source down; with no source left, the result is no fit
// at factor 1.
void TestScreenScale::requested_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("system"); // a line of the system-wide file, or none
    QTest::addColumn<QByteArray>("user");   // of the per-user file
    QTest::addColumn<bool>("fit");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("lines");              // on standard error, one per value skipped
    QTest::addColumn<QStringList>("complaints"); // what they hold
    const QByteArray none;
    const QStringList quiet;
    // clang-format off
    QTest::newRow("nothing asked") << QStringList{} << none << none << false << 1.0 << 0 << quiet;
    QTest::newRow("system-wide fit") << QStringList{} << QByteArray("Scale=fit") << none << true << 1.0 << 0 << quiet;
    // The per-user 2 outranks the system-wide fit, so fit is off and the factor is 2.
    QTest::newRow("per user wins") << QStringList{} << QByteArray("Scale=fit") << QByteArray("Scale=2") << false << 2.0 << 0 << quiet;
    QTest::newRow("command line wins") << QStringList{"--scale", "1.5"} << QByteArray("Scale=fit") << QByteArray("Scale=2") << false << 1.5 << 0 << quiet;
    // The joined --scale=fit form is accepted and still outranks the per-user 3.
    QTest::newRow("--scale=fit") << QStringList{"--scale=fit"} << none << QByteArray("Scale=3") << true << 1.0 << 0 << quiet;
    QTest::newRow("any letter case, spaces") << QStringList{} << none << QByteArray("Scale= FIT ") << true << 1.0 << 0 << quiet;
    QTest::newRow("decimal comma") << QStringList{} << none << QByteArray("Scale=1,25") << false << 1.25 << 0 << quiet;
    QTest::newRow("the ends of the range") << QStringList{"--scale", "4"} << none << QByteArray("Scale=1") << false << 4.0 << 0 << quiet;
    // huge is skipped with one complaint naming the value and the per-user file, and the
    // system-wide fit is used instead.
    QTest::newRow("bad per-user value: the system-wide one")
        << QStringList{} << QByteArray("Scale=fit") << QByteArray("Scale=huge") << true << 1.0 << 1
        << QStringList{"Scale=huge", "user/Bravikon/Bravikon.conf"};
    // 5 and 0.5 both lie outside 1 to 4, so both are skipped, each on its own line, leaving the
    // default.
    QTest::newRow("out of range, both files")
        << QStringList{} << QByteArray("Scale=0.5") << QByteArray("Scale=5") << false << 1.0 << 2
        << QStringList{"Scale=5", "Scale=0.5"};
    // The unreadable command-line value is reported and the per-user 2 takes over.
    QTest::newRow("bad command line: the settings")
        << QStringList{"--scale", "big"} << none << QByteArray("Scale=2") << false << 2.0 << 1 << QStringList{"--scale «big»"};
    QTest::newRow("--scale without a value")
        << QStringList{"--scale"} << none << none << false << 1.0 << 1 << QStringList{"--scale"};
    QTest::newRow("not a number") << QStringList{} << none << QByteArray("Scale=nan") << false << 1.0 << 1 << QStringList{"Scale=nan"};
    QTest::newRow("empty value") << QStringList{} << none << QByteArray("Scale=") << false << 1.0 << 1 << QStringList{"Scale="};
    // --scaled only shares a prefix with --scale and is not taken for it; the platform arguments
    // pass without complaint.
    QTest::newRow("other arguments left alone")
        << QStringList{"-platform", "offscreen", "--scaled", "2"} << none << none << false << 1.0 << 0 << quiet;
    // clang-format on
}

void TestScreenScale::requested() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, system);
    QFETCH(QByteArray, user);
    QFETCH(bool, fit);
    QFETCH(double, factor);
    QFETCH(int, lines);
    QFETCH(QStringList, complaints);

    const SettingsFiles files(File(system), File(user));
    QString errors;
    QTextStream err(&errors);
    // The program name comes first as in argv, and every complaint is expected to start with it.
    const ScaleRequest request = RequestedScale(QStringList{"bravikon"} + arguments, err);
    // QTextStream buffers its writes, so without this flush errors could still be empty when it is
    // inspected.
    err.flush();
    QCOMPARE(request.fit, fit);
    QCOMPARE(request.factor, factor);

    // One line per value skipped, naming it and saying what would do.
    const QStringList written = errors.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(written.size(), lines);
    for (const QString& complaint : complaints)
        QVERIFY2(errors.contains(complaint), qPrintable(errors));
    // Each line must carry the program's prefix and end with the same fixed hint about the
    // accepted values.
    for (const QString& line : written)
        QVERIFY2(line.startsWith("bravikon: ") && line.endsWith("нужно fit или число от 1 до 4"),
                 qPrintable(line));
}

// The expected factors are consistent with the largest quarter step at which 800 x 600 fits both
// ways, at least 1 and at most 4. For 1920 x 1080 the ratios are 2.4 and 1.8, giving 1.75. For
// 1280 x 1024 they are 1.6 and about 1.71, so the width gives 1.5.
void TestScreenScale::fitFactor_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("factor");
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 1.75;
    QTest::newRow("exactly the game") << QSize(800, 600) << 1.0;
    QTest::newRow("smaller than the game: never shrunk") << QSize(640, 480) << 1.0;
    QTest::newRow("1366 x 768") << QSize(1366, 768) << 1.25;
    QTest::newRow("1280 x 1024: the width decides") << QSize(1280, 1024) << 1.5;
    QTest::newRow("2560 x 1440") << QSize(2560, 1440) << 2.25;
    QTest::newRow("3840 x 2160") << QSize(3840, 2160) << 3.5;
    QTest::newRow("7680 x 4320: at most 4") << QSize(7680, 4320) << 4.0;
    // 1199 / 600 is about 1.998, just under 2, so the height holds the factor to 1.75 even though
    // the width allows 2.
    QTest::newRow("one pixel short of 2") << QSize(1600, 1199) << 1.75;
}

void TestScreenScale::fitFactor() {
    QFETCH(QSize, screen);
    QFETCH(double, factor);
    QCOMPARE(FitFactor(screen), factor);
    // The game at that factor fits.
    QVERIFY(800 * factor <= std::max(800, screen.width()) && 600 * factor <= std::max(600, screen.height()));
}

// A null before means the variable is unset on entry; a null after means it must be unset on
// return.
void TestScreenScale::appliedBeforeTheApplication_data() {
    QTest::addColumn<QByteArray>("screens"); // the offscreen platform's, as JSON
    QTest::addColumn<QByteArray>("before");  // QT_SCALE_FACTOR as the desktop left it
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("after");
    const QByteArray fullHd =
        R"([{"name": "a", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}])";
    const QByteArray none;
    // clang-format off
    QTest::newRow("nothing asked") << fullHd << none << QStringList{} << none;
    QTest::newRow("fit") << fullHd << none << QStringList{"--scale", "fit"} << QByteArray("1.75");
    QTest::newRow("a factor") << fullHd << none << QStringList{"--scale", "2"} << QByteArray("2");
    // With the desktop already scaling, fit keeps the existing 1.5.
    QTest::newRow("fit on a screen the desktop scales: left alone") << fullHd << QByteArray("1.5") << QStringList{"--scale", "fit"} << QByteArray("1.5");
    // An explicit factor multiplies the desktop's: 1.5 x 2 gives 3.
    QTest::newRow("a factor asked for on top of the desktop's") << fullHd << QByteArray("1.5") << QStringList{"--scale", "2"} << QByteArray("3");
    // The point passed by the test lies on screen a (x 0 to 1023). Fit therefore uses 1024 x 768,
    // whose ratios of 1.28 and 1.28 give 1.25, not the 3.5 that screen b would give.
    QTest::newRow("fit on the screen the main window opens on")
        << QByteArray(R"([{"name": "a", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},)"
                      R"( {"name": "b", "x": 1024, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96}])")
        << none << QStringList{"--scale", "fit"} << QByteArray("1.25");
    // 700 / 600 is about 1.17, so the fitted factor is 1 and the variable stays unset.
    QTest::newRow("fit on a small screen: nothing to do")
        << QByteArray(R"([{"name": "a", "x": 0, "y": 0, "width": 1024, "height": 700, "logicalDpi": 96}])")
        << none << QStringList{"--scale", "fit"} << none;
    // clang-format on
}

void TestScreenScale::appliedBeforeTheApplication() {
    QFETCH(QByteArray, screens);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, after);

    const SettingsFiles files({}, {}); // nothing from this machine's own files
    QTemporaryDir dir;
    QFile config(dir.filePath("screens.json"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("{ \"screens\": " + screens + " }\n");
    config.close();
    // The offscreen platform reads its screens from the file named here. encodeName gives the path
    // in the local 8-bit encoding.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    // Unsetting for a null before keeps any value from the test's own environment out of the row.
    if (before.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", before);

    // storage owns the argument bytes. The pointers are taken only after it stops growing, so no
    // append can move them.
    QList<QByteArray> storage{"bravikon"};
    for (const QString& argument : arguments)
        storage << argument.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    // argv ends with a null pointer, as main's does; the count passed excludes it.
    argv.push_back(nullptr);
    ApplyRequestedScale(int(storage.size()), argv.data(), QPoint(404, 443));

    QCOMPARE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"), !after.isNull());
    if (!after.isNull())
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), after);
    QVERIFY(!QCoreApplication::instance()); // the short-lived one is gone
    // Unsetting again keeps this row's result out of the next row.
    qunsetenv("QT_SCALE_FACTOR");
}

// No application object: the switch is applied before the program makes one.
QTEST_APPLESS_MAIN(TestScreenScale)
#include "TestScreenScale.moc"
