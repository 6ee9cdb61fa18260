// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeFiles.h"
#include "system/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// A failed open is recorded by QVERIFY, which returns only from this helper; the caller keeps
// running, but the test is already marked as failed.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestFileAccess : public QObject {
    Q_OBJECT

private slots:
    void localDisk();
    void networkPathsGoToTheNetworkFiles();
    void nameCaseIsIgnoredWhenNoExactMatch();
};

// The files are made in a temporary folder that becomes the current folder, so the relative,
// backslash-separated names the game uses resolve against it. The previous current folder is
// restored at the end.
void TestFileAccess::localDisk() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("pics/sub"));
    WriteFile(dir.filePath("pics/sub/a.bmp"), "BM");
    WriteFile(dir.filePath("Вопросы1.txt"), "q\r\n");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    LocalFileSystem disk;
    QVERIFY(disk.FileExists("Вопросы1.txt"));
    // Backslashes are taken as folder separators on this platform. NativePath below turns
    // "pics\sub\a.bmp" into "pics/sub/a.bmp".
    QVERIFY(disk.FileExists("pics\\sub\\a.bmp"));
    QVERIFY(!disk.FileExists("pics\\sub")); // a folder is no file
    QVERIFY(!disk.FileExists("pics\\sub\\b.bmp"));
    // An empty name counts as no file, rather than as the current folder.
    QVERIFY(!disk.FileExists(""));
    QCOMPARE(disk.ReadAll("pics\\sub\\a.bmp"), "BM");
    QCOMPARE(LocalFileSystem::NativePath("pics\\sub\\a.bmp"), "pics/sub/a.bmp");

    // A missing file makes OpenRead throw EInOutError. Its message quotes the path as the caller
    // gave it, backslashes included, and says that no such file exists.
    try {
        disk.OpenRead("pics\\missing.bmp");
        QFAIL("no error raised");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains("pics\\missing.bmp") && error.Message.contains("нет такого файла"),
                 qPrintable(error.Message));
    }
    // Reading a folder throws as well. The message quotes the name in guillemets and calls it a
    // folder.
    try {
        disk.ReadAll("pics");
        QFAIL("no error raised");
    } catch (const EInOutError& error) {
        QVERIFY2(error.Message.contains("«pics»") && error.Message.contains("папка"),
                 qPrintable(error.Message));
    }
    // A picture name in a question file can lead anywhere; a device must not be read forever.
    QVERIFY_THROWS_EXCEPTION(EInOutError, disk.ReadAll("\\dev\\zero"));
    QDir::setCurrent(previous);
}

// A name starting with two backslashes is looked up only in the network files. With none
// installed, it is not found and opening it throws. Once SetNetworkFiles points at the FakeFiles,
// existence and reads are answered from it, and only for the names it holds. The hook is cleared
// at the end so that later tests see no network files.
void TestFileAccess::networkPathsGoToTheNetworkFiles() {
    LocalFileSystem disk;
    const QString path = "\\\\pc\\сеть\\Бравикон\\7кл\\вопросы1.txt";
    QVERIFY(!disk.FileExists(path));
    QVERIFY_THROWS_EXCEPTION(EInOutError, disk.OpenRead(path));

    FakeFiles share(false);
    share.Add(path, "from the share");
    SetNetworkFiles(&share);
    QVERIFY(disk.FileExists(path));
    QCOMPARE(disk.ReadAll(path), "from the share");
    QVERIFY(!disk.FileExists("\\\\pc\\сеть\\Бравикон\\7кл\\вопросы2.txt"));
    SetNetworkFiles(nullptr);
}

// Files copied from a Windows lab often differ from the expected names in letter case only.
void TestFileAccess::nameCaseIsIgnoredWhenNoExactMatch() {
    // Two files whose names differ only in case (the two question files 2) need a case-sensitive
    // file system. The exact name wins: Вопросы2.txt reads "exact", not "other". Otherwise a name
    // that differs only in case is found, in folder names as well as file names: "pics\lever.bmp"
    // finds Pics/Lever.BMP.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Pics"));
    WriteFile(dir.filePath("вопросы1.txt"), "lower");
    WriteFile(dir.filePath("Pics/Lever.BMP"), "BM");
    WriteFile(dir.filePath("Вопросы2.txt"), "exact");
    WriteFile(dir.filePath("вопросы2.txt"), "other");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    LocalFileSystem disk;
    QVERIFY(disk.FileExists("Вопросы1.txt"));
    QCOMPARE(disk.ReadAll("Вопросы1.txt"), "lower");
    QCOMPARE(disk.ReadAll("pics\\lever.bmp"), "BM");
    QCOMPARE(disk.ReadAll("Вопросы2.txt"), "exact");
    // A name with no match in any case is still absent.
    QVERIFY(!disk.FileExists("Вопросы3.txt"));
    QDir::setCurrent(previous);
}

QTEST_GUILESS_MAIN(TestFileAccess)
#include "TestFileAccess.moc"
