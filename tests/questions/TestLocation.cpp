#include "questions/Location.h"
#include "support/FakeFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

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
    void localDisk();
    void networkPathsGoToTheNetworkFiles();
    void nameCaseIsIgnoredWhenNoExactMatch();
};

void TestLocation::networkPath_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("expected");
    QTest::newRow("8кл, stage 1") << 1 << "8кл" << "\\\\teacher\\сеть\\Бравикон\\8кл\\вопросы1.txt";
    QTest::newRow("11кл, stage 3") << 3 << "11кл" << "\\\\teacher\\сеть\\Бравикон\\11кл\\вопросы3.txt";
    QTest::newRow("empty grade: two backslashes in a row") << 2 << ""
                                                           << "\\\\teacher\\сеть\\Бравикон\\\\вопросы2.txt";
}

void TestLocation::networkPath()
{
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

void TestLocation::locate_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("asked");
    const QString share = QStringLiteral("\\\\pc\\сеть\\Бравикон\\");
    QTest::newRow("local variant never looks at the share") << false << "8кл" << "Вопросы2.txt" << QStringList{};
    QTest::newRow("network file present") << true << "8кл" << share + "8кл\\вопросы2.txt"
                                          << QStringList{share + "8кл\\вопросы2.txt"};
    QTest::newRow("network file missing: local, silently") << true << "9кл" << "Вопросы2.txt"
                                                           << QStringList{share + "9кл\\вопросы2.txt"};
    for (const char* grade : {"..", ".", "8кл\\..\\..", "../8кл", "8кл/x"})
        QTest::addRow("grade \"%s\" names no folder", grade) << true << grade << "Вопросы2.txt" << QStringList{};
}

void TestLocation::locate()
{
    QFETCH(bool, network);
    QFETCH(QString, grade);
    QFETCH(QString, expected);
    QFETCH(QStringList, asked);

    FakeFiles files(false);
    files.Add("\\\\pc\\сеть\\Бравикон\\8кл\\вопросы2.txt", "q");
    files.Add("Вопросы2.txt", "q");
    QCOMPARE(LocateStageFile(2, network, grade, files, "pc"), expected);
    QCOMPARE(files.Asked, asked);
}

// Stage 1 from the share, stage 2 missing there: the local file, and its pictures from here.
void TestLocation::variantIsReadAtEachStage()
{
    FakeFiles files(false);
    const QString stage1 = NetworkStageFile(1, "pc", "8кл");
    files.Add(stage1, "q");
    QString questionFile = LocateStageFile(1, true, "8кл", files, "pc");
    QCOMPARE(questionFile, stage1);
    QCOMPARE(ExtractQuestionFolder(questionFile), "\\\\pc\\сеть\\Бравикон\\8кл\\");
    questionFile = LocateStageFile(2, true, "8кл", files, "pc");
    QCOMPARE(questionFile, "Вопросы2.txt");
    QCOMPARE(ExtractQuestionFolder(questionFile), QString());
    QCOMPARE(LocateStageFile(1, false, "8кл", files, "pc"), "Вопросы1.txt");
}

void TestLocation::extractQuestionFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::newRow("local name") << "Вопросы1.txt" << "";
    QTest::newRow("network name") << "\\\\pc\\сеть\\Бравикон\\7кл\\вопросы1.txt" << "\\\\pc\\сеть\\Бравикон\\7кл\\";
    QTest::newRow("empty grade") << "\\\\pc\\сеть\\Бравикон\\\\вопросы1.txt" << "\\\\pc\\сеть\\Бравикон\\\\";
    QTest::newRow("ends in a backslash") << "a\\b\\" << "a\\b\\";
    QTest::newRow("empty") << "" << "";
}

void TestLocation::extractQuestionFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QCOMPARE(ExtractQuestionFolder(file), folder);
}

void TestLocation::localDisk()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("pics/sub"));
    WriteFile(dir.filePath("pics/sub/a.bmp"), "BM");
    WriteFile(dir.filePath("Вопросы1.txt"), "q\r\n");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    LocalFileSystem disk;
    QVERIFY(disk.FileExists("Вопросы1.txt"));
    QVERIFY(disk.FileExists("pics\\sub\\a.bmp"));
    QVERIFY(!disk.FileExists("pics\\sub")); // a folder is no file
    QVERIFY(!disk.FileExists("pics\\sub\\b.bmp"));
    QVERIFY(!disk.FileExists(""));
    QCOMPARE(disk.ReadAll("pics\\sub\\a.bmp"), "BM");
    QCOMPARE(LocalFileSystem::NativePath("pics\\sub\\a.bmp"), "pics/sub/a.bmp");

    try {
        disk.OpenRead("pics\\missing.bmp");
        QFAIL("no error raised");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains("pics\\missing.bmp") && error.Message.contains("нет такого файла"),
                 qPrintable(error.Message));
    }
    try {
        disk.ReadAll("pics");
        QFAIL("no error raised");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains("«pics»") && error.Message.contains("папка"), qPrintable(error.Message));
    }
    // A picture name in a question file can lead anywhere; a device must not be read forever.
    QVERIFY_THROWS_EXCEPTION(EInOutError, disk.ReadAll("\\dev\\zero"));
    QDir::setCurrent(previous);
}

void TestLocation::networkPathsGoToTheNetworkFiles()
{
    LocalFileSystem disk;
    const QString path = NetworkStageFile(1, "pc", "7кл");
    QVERIFY(!disk.FileExists(path));
    QVERIFY_THROWS_EXCEPTION(EInOutError, disk.OpenRead(path));

    FakeFiles share(false);
    share.Add(path, "from the share");
    SetNetworkFiles(&share);
    QVERIFY(disk.FileExists(path));
    QCOMPARE(disk.ReadAll(path), "from the share");
    QVERIFY(!disk.FileExists(NetworkStageFile(2, "pc", "7кл")));
    SetNetworkFiles(nullptr);
}

// Files copied from a Windows lab often differ from the expected names in letter case only.
void TestLocation::nameCaseIsIgnoredWhenNoExactMatch()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Pics"));
    WriteFile(dir.filePath("вопросы1.txt"), "lower");
    WriteFile(dir.filePath("Pics/Lever.BMP"), "BM");
    WriteFile(dir.filePath("Вопросы2.txt"), "exact");
    WriteFile(dir.filePath("вопросы2.txt"), "other");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    LocalFileSystem disk;
    QVERIFY(disk.FileExists(LocalStageFile(1)));
    QCOMPARE(disk.ReadAll(LocalStageFile(1)), "lower");
    QCOMPARE(disk.ReadAll("pics\\lever.bmp"), "BM");
    QCOMPARE(disk.ReadAll(LocalStageFile(2)), "exact");
    QVERIFY(!disk.FileExists(LocalStageFile(3)));
    QDir::setCurrent(previous);
}

QTEST_GUILESS_MAIN(TestLocation)
#include "TestLocation.moc"
