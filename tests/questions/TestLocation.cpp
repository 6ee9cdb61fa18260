// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/Location.h"
#include "support/FakeFiles.h"

#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

class TestLocation : public QObject {
    Q_OBJECT

private slots:
    void networkPath_data();
    void networkPath();
    void locate_data();
    void locate();
    void variantIsReadAtEachStage();
    void extractQuestionFolder_data();
    void extractQuestionFolder();
};

// The name is the host, the fixed folders, the grade and "вопросы" with the stage number; an empty
// grade is not collapsed and leaves two backslashes.
void TestLocation::networkPath_data() {
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("expected");
    QTest::newRow("8кл, stage 1") << 1 << "8кл"
                                  << "\\\\teacher\\сеть\\Бравикон\\8кл\\вопросы1.txt";
    QTest::newRow("11кл, stage 3") << 3 << "11кл"
                                   << "\\\\teacher\\сеть\\Бравикон\\11кл\\вопросы3.txt";
    QTest::newRow("empty grade: two backslashes in a row") << 2 << ""
                                                           << "\\\\teacher\\сеть\\Бравикон\\\\вопросы2.txt";
}

void TestLocation::networkPath() {
    QFETCH(int, stage);
    QFETCH(QString, grade);
    QFETCH(QString, expected);
    QCOMPARE(NetworkStageFile(stage, "teacher", grade), expected);

    // Tested exactly as built, and taken when it exists.
    FakeFiles files(false);
    files.Add(expected, "q");
    QCOMPARE(LocateStageFile(stage, true, grade, files, "teacher"), expected);
    QCOMPARE(files.Asked, QStringList{expected});
}

void TestLocation::locate_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("expected");
    // "asked" lists, in order, every path whose existence the locator queried.
    QTest::addColumn<QStringList>("asked");
    const QString share = QStringLiteral("\\\\pc\\сеть\\Бравикон\\");
    // A local variant returns the capitalised local name without a single query.
    QTest::newRow("local variant never looks at the share") << false << "8кл"
                                                            << "Вопросы2.txt" << QStringList{};
    QTest::newRow("network file present")
        << true << "8кл" << share + "8кл\\вопросы2.txt" << QStringList{share + "8кл\\вопросы2.txt"};
    // No 9кл file exists on the share, so the local name comes back after one query and with no
    // error.
    QTest::newRow("network file missing: local, silently")
        << true << "9кл"
        << "Вопросы2.txt" << QStringList{share + "9кл\\вопросы2.txt"};
    // Dot names and grades holding a slash or a backslash fall back to the local name before any
    // query is made.
    for (const char* grade : {"..", ".", "8кл\\..\\..", "../8кл", "8кл/x"})
        QTest::addRow("grade \"%s\" names no folder", grade)
            << true << grade << "Вопросы2.txt" << QStringList{};
}

void TestLocation::locate() {
    QFETCH(bool, network);
    QFETCH(QString, grade);
    QFETCH(QString, expected);
    QFETCH(QStringList, asked);

    FakeFiles files(false);
    // Both candidates exist, so only the flag and the grade decide which one is returned.
    files.Add("\\\\pc\\сеть\\Бравикон\\8кл\\вопросы2.txt", "q");
    files.Add("Вопросы2.txt", "q");
    QCOMPARE(LocateStageFile(2, network, grade, files, "pc"), expected);
    QCOMPARE(files.Asked, asked);
}

// Stage 1 from the share, stage 2 missing there: the local file, and its pictures from here.
void TestLocation::variantIsReadAtEachStage() {
    FakeFiles files(false);
    const QString stage1 = NetworkStageFile(1, "pc", "8кл");
    files.Add(stage1, "q");
    QString questionFile = LocateStageFile(1, true, "8кл", files, "pc");
    QCOMPARE(questionFile, stage1);
    // The folder keeps its trailing backslash.
    QCOMPARE(ExtractQuestionFolder(questionFile), "\\\\pc\\сеть\\Бравикон\\8кл\\");
    questionFile = LocateStageFile(2, true, "8кл", files, "pc");
    QCOMPARE(questionFile, "Вопросы2.txt");
    QCOMPARE(ExtractQuestionFolder(questionFile), QString());
    // With the network flag off, the share is ignored even though stage 1 exists there.
    QCOMPARE(LocateStageFile(1, false, "8кл", files, "pc"), "Вопросы1.txt");
}

// The folder is everything up to and including the last backslash; a name without one gives an
// empty folder, and a path ending in one comes back whole.
void TestLocation::extractQuestionFolder_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::newRow("local name") << "Вопросы1.txt"
                                << "";
    QTest::newRow("network name") << "\\\\pc\\сеть\\Бравикон\\7кл\\вопросы1.txt"
                                  << "\\\\pc\\сеть\\Бравикон\\7кл\\";
    QTest::newRow("empty grade") << "\\\\pc\\сеть\\Бравикон\\\\вопросы1.txt"
                                 << "\\\\pc\\сеть\\Бравикон\\\\";
    QTest::newRow("ends in a backslash") << "a\\b\\"
                                         << "a\\b\\";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLocation::extractQuestionFolder() {
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QCOMPARE(ExtractQuestionFolder(file), folder);
}

QTEST_GUILESS_MAIN(TestLocation)
#include "TestLocation.moc"
