// SPDX-License-Identifier: GPL-3.0-or-later
// Where the teacher's computer is: a build default, overridden by read-only settings files.

#include "questions/Location.h"
#include "support/SettingsFiles.h"

#include <QDirIterator>
#include <QtTest>

using namespace bravikon;

namespace {

// Maps every file under the folder, hidden ones and those in subfolders included, to its bytes.
// Two snapshots compare equal only when no file was added, removed or changed in between.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files[file.fileName()] = file.readAll();
    }
    return files;
}

} // namespace

class TestNetworkSettings : public QObject {
    Q_OBJECT

private slots:
    void settings_data();
    void settings();
};

// Each row holds a system-wide file, a user file, the expected host and the expected port. An
// empty file is not written at all. An expected port of 0 is what TeacherPort gives when no usable
// port is set.
void TestNetworkSettings::settings_data() {
    QTest::addColumn<QByteArray>("systemFile");
    QTest::addColumn<QByteArray>("userFile");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    const QString builtIn = QStringLiteral(BRAVIKON_TEACHER_HOST);
    QTest::newRow("no file: the build default") << QByteArray() << QByteArray() << builtIn << 0;
    QTest::newRow("system-wide file")
        << QByteArray("[General]\nTeacherHost=kab12-teacher\nTeacherPort=4450\n") << QByteArray()
        << "kab12-teacher" << 4450;
    // The override works key by key: the host comes from the user file, while the port, 4450,
    // still comes from the system-wide file.
    QTest::newRow("user file overrides the system-wide one")
        << QByteArray("[General]\nTeacherHost=kab12-teacher\nTeacherPort=4450\n")
        << QByteArray("[General]\nTeacherHost=192.168.1.20\n") << "192.168.1.20" << 4450;
    // A host made only of spaces counts as unset, so the build's BRAVIKON_TEACHER_HOST is used.
    QTest::newRow("blank value: the build default")
        << QByteArray("[General]\nTeacherHost=  \n") << QByteArray() << builtIn << 0;
    // The Cyrillic host is written as UTF-8 and must read back unchanged.
    QTest::newRow("Cyrillic computer name")
        << QByteArray() << QString("[General]\nTeacherHost=УЧИТЕЛЬ\n").toUtf8() << "УЧИТЕЛЬ" << 0;
    // 70000 is above 65535, the largest port a quint16 holds, so the setting is ignored and 0
    // results.
    QTest::newRow("port out of range")
        << QByteArray("[General]\nTeacherPort=70000\n") << QByteArray() << builtIn << 0;
    QTest::newRow("port not a number")
        << QByteArray("[General]\nTeacherPort=smb\n") << QByteArray() << builtIn << 0;
}

// SettingsFiles points the QSettings system and user paths at a fresh temporary folder for this
// row. NetworkStageFile must then build \\host\сеть\Бравикон\8кл\вопросы1.txt from the host that
// was read.
void TestNetworkSettings::settings() {
    QFETCH(QByteArray, systemFile);
    QFETCH(QByteArray, userFile);
    QFETCH(QString, host);
    QFETCH(int, port);

    const test::SettingsFiles dir(systemFile, userFile);
    QVERIFY(dir.isValid());
    const auto before = Snapshot(dir.path());

    QCOMPARE(TeacherHost(), host);
    QCOMPARE(int(TeacherPort()), port);
    QCOMPARE(NetworkStageFile(1, TeacherHost(), "8кл"),
             "\\\\" + host + "\\сеть\\Бравикон\\8кл\\вопросы1.txt");

    // Read only: no file is made or changed.
    QCOMPARE(Snapshot(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestNetworkSettings)
#include "TestNetworkSettings.moc"
