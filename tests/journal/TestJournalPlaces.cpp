// SPDX-License-Identifier: GPL-3.0-or-later
// Where records lie and where they go: the settings Journal and JournalAskName, the class folder
// made safe, the record's file name.

#include "journal/JournalFixtures.h"
#include "journal/JournalPlaces.h"
#include "support/SettingsFiles.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::journal;
using bravikon::test::SettingsFiles;

// Each slot pairs a _data table with a check that passes one row at a time to a free function from
// JournalPlaces; the class holds no fields, so rows share only what a slot sets up itself.
class TestJournalPlaces : public QObject {
    Q_OBJECT

private slots:
    void classFolderName_data();
    void classFolderName();
    void recordFileName();
    void destination_data();
    void destination();
    void askName_data();
    void askName();
    void localJournalInTheUsersDataFolder();
};

// The rows set out the rules: an unsafe character becomes one '_', a leading dot becomes '_',
// spaces at both ends and dots at the end go, a name left empty or made only of dots is "_", and a
// device name or the delivered records' folder gets a '_' in front.
void TestJournalPlaces::classFolderName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a grade as listed") << "8кл"
                                       << "8кл";
    QTest::newRow("typed with spaces inside") << "8 кл А"
                                              << "8 кл А";
    QTest::newRow("empty") << ""
                           << "_";
    QTest::newRow("only spaces") << "   "
                                 << "_";
    // "../8кл": the leading dot becomes '_', the second dot stays, the slash becomes '_', giving
    // "_._8кл".
    QTest::newRow("a path") << "../8кл"
                            << "_._8кл";
    QTest::newRow("a backslash and a slash") << "8\\кл/А"
                                             << "8_кл_А";
    QTest::newRow("characters Windows refuses") << "8<>:\"|?*кл"
                                                << "8_______кл";
    // Tab, newline and DEL each become one '_': six characters in, six out.
    QTest::newRow("control characters") << "8\tк\nл\x7f"
                                        << "8_к_л_";
    QTest::newRow("dot") << "."
                         << "_";
    QTest::newRow("dot dot") << ".."
                             << "_";
    QTest::newRow("a leading dot, which readers skip") << ".8кл"
                                                       << "_8кл";
    // " 8кл. . " loses its front space and the ". . " at the end, leaving "8кл".
    QTest::newRow("dots and spaces at the end") << " 8кл. . "
                                                << "8кл";
    QTest::newRow("a device name") << "CON"
                                   << "_CON";
    // A device name counts even with an extension after it, so "com1.кл" is prefixed too.
    QTest::newRow("a device name with an extension") << "com1.кл"
                                                     << "_com1.кл";
    QTest::newRow("the delivered records' folder") << "Sent"
                                                   << "_Sent";
    // The length limit is 64: a hundred 'я' come back as the first 64.
    QTest::newRow("too long") << QString(100, u'я') << QString(64, u'я');
    // 63 'я' and an emoji make 65 UTF-16 units; a cut at 64 would keep half of the surrogate pair,
    // so the whole pair goes and 63 remain.
    QTest::newRow("too long, cut inside a pair of surrogates")
        << QString(63, u'я') + QStringLiteral("😀") << QString(63, u'я');
}

void TestJournalPlaces::classFolderName() {
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QCOMPARE(ClassFolderName(text), folder);
}

// A name is the start time, the computer and eight hex digits; fifty calls on one record must give
// fifty different names, so the hex part changes from call to call and is not taken from the
// record alone.
void TestJournalPlaces::recordFileName() {
    GameRecord record = test::SampleRecord();
    const QRegularExpression form(QStringLiteral("^20250314-100500-kab12-pc03-[0-9a-f]{8}\\.json$"));
    QSet<QString> names;
    for (int i = 0; i < 50; ++i) {
        const QString name = RecordFileName(record);
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
        names.insert(name);
    }
    QCOMPARE(names.size(), 50);

    // "Кабинет 12/ПК:3.school.lan" gives "Кабинет_12_ПК_3": the space, slash and colon each become
    // '_', and everything from the first dot on is dropped.
    record.Computer = QStringLiteral("Кабинет 12/ПК:3.school.lan");
    QVERIFY(RecordFileName(record).startsWith(QStringLiteral("20250314-100500-Кабинет_12_ПК_3-")));
    record.Computer.clear();
    QVERIFY(RecordFileName(record).startsWith(QStringLiteral("20250314-100500-computer-")));
}

// Each row gives the system settings file, the user's settings file, whether the build is the
// network variant, and the kind and folder expected.
void TestJournalPlaces::destination_data() {
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("network");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");
    const QByteArray host = "[General]\nTeacherHost=kab12-teacher\n";
    // With no lab set up, the network variant falls back to the host built in as
    // BRAVIKON_TEACHER_HOST and its share "журнал".
    const QString builtIn = QStringLiteral("\\\\" BRAVIKON_TEACHER_HOST "\\журнал");
    QTest::newRow("no lab set up, local variant: the local journal only")
        << QByteArray() << QByteArray() << false << int(Destination::LocalOnly) << "";
    QTest::newRow("no lab set up, network variant: the built-in teacher")
        << QByteArray() << QByteArray() << true << int(Destination::Folder) << builtIn;
    QTest::newRow("a lab, local variant: the teacher all the same")
        << host << QByteArray() << false << int(Destination::Folder) << "\\\\kab12-teacher\\журнал";
    QTest::newRow("a lab, network variant")
        << host << QByteArray() << true << int(Destination::Folder) << "\\\\kab12-teacher\\журнал";
    // A TeacherHost of only spaces counts as no lab at all.
    QTest::newRow("a blank TeacherHost is no lab") << QByteArray("[General]\nTeacherHost= \n") << QByteArray()
                                                   << false << int(Destination::LocalOnly) << "";
    QTest::newRow("off") << host + "Journal=off\n" << QByteArray() << true << int(Destination::Off) << "";
    QTest::newRow("OFF, local variant") << host + "Journal=OFF\n"
                                        << QByteArray() << false << int(Destination::Off) << "";
    // Forward slashes become backslashes, and the separator at the end is dropped.
    QTest::newRow("slashes") << host + "Journal=//srv/журнал/9кл-А/\n"
                             << QByteArray() << false << int(Destination::Folder) << "\\\\srv\\журнал\\9кл-А";
    // In the INI file this reads "\\\\srv\\журнал" in quotes, which reads back as \\srv\журнал.
    QTest::newRow("backslashes doubled, as an INI file needs")
        << host + "Journal=\"\\\\\\\\srv\\\\журнал\"\n"
        << QByteArray() << false << int(Destination::Folder) << "\\\\srv\\журнал";
    QTest::newRow("a local folder") << host + "Journal=/mnt/учитель/журнал/\n"
                                    << QByteArray() << false << int(Destination::Folder)
                                    << "/mnt/учитель/журнал";
    // Journal in the user's file beats the one in the system file, even when the system file says
    // off.
    QTest::newRow("the user's file wins")
        << host + "Journal=off\n"
        << QByteArray("[General]\nJournal=//srv/ж\n") << true << int(Destination::Folder) << "\\\\srv\\ж";
    // What an INI file makes of single backslashes, a host without a share and a relative path
    // name nothing usable: the game records as if the setting were not there.
    QTest::newRow("single backslashes")
        << host + "Journal=\\\\srv\\журнал\n"
        << QByteArray() << true << int(Destination::Folder) << "\\\\kab12-teacher\\журнал";
    // An unusable Journal with no TeacherHost to fall back on leaves the local variant with only
    // the local journal.
    QTest::newRow("a computer without a share") << QByteArray("[General]\nJournal=//srv\n") << QByteArray()
                                                << false << int(Destination::LocalOnly) << "";
    QTest::newRow("an empty folder name")
        << host + "Journal=//srv//журнал\n"
        << QByteArray() << false << int(Destination::Folder) << "\\\\kab12-teacher\\журнал";
    QTest::newRow("a relative path") << host + "Journal=журнал\n"
                                     << QByteArray() << true << int(Destination::Folder)
                                     << "\\\\kab12-teacher\\журнал";
}

// The SettingsFiles object keeps both files in place while it lives, so JournalDestination must be
// called before it goes out of scope.
void TestJournalPlaces::destination() {
    QFETCH(QByteArray, system);
    QFETCH(QByteArray, user);
    QFETCH(bool, network);
    QFETCH(int, kind);
    QFETCH(QString, folder);
    const SettingsFiles files(system, user);
    const Destination destination = JournalDestination(network);
    QCOMPARE(int(destination.kind), kind);
    QCOMPARE(destination.folder, folder);
}

// Only "true", in any case and with spaces around it, asks for the name; Journal=OFF turns the
// question off whatever JournalAskName says.
void TestJournalPlaces::askName_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("ask");
    QTest::newRow("not set") << QByteArray() << false;
    QTest::newRow("true") << QByteArray("[General]\nJournalAskName=true\n") << true;
    QTest::newRow("True, spaced") << QByteArray("[General]\nJournalAskName = True \n") << true;
    QTest::newRow("false") << QByteArray("[General]\nJournalAskName=false\n") << false;
    QTest::newRow("anything else") << QByteArray("[General]\nJournalAskName=да\n") << false;
    QTest::newRow("true, but no journal kept")
        << QByteArray("[General]\nJournalAskName=true\nJournal=OFF\n") << false;
}

void TestJournalPlaces::askName() {
    QFETCH(QByteArray, settings);
    QFETCH(bool, ask);
    const SettingsFiles files(settings, {});
    QCOMPARE(AskPupilName(), ask);
}

// LocalJournalFolder follows XDG_DATA_HOME; the old value is put back right after the call so that
// later tests see it.
void TestJournalPlaces::localJournalInTheUsersDataFolder() {
    QTemporaryDir home;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString folder = LocalJournalFolder();
    qputenv("XDG_DATA_HOME", old);
    QCOMPARE(folder, home.path() + "/Bravikon/journal");
}

QTEST_GUILESS_MAIN(TestJournalPlaces)
#include "TestJournalPlaces.moc"
