// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"
#include "questions/QuestionBank.h"
#include "support/FakeFiles.h"
#include "support/Pictures.h"
#include "support/QuestionFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// One checker run: its exit status, everything written to the two streams, and with --json the
// parsed output.
struct Run {
    int status = -1;
    QString out;
    QString err;
    QList<QJsonObject> objects; // with --json, one per line
};

// Runs the checker in the same process with string-backed streams, flushing both before they are
// read; with --json each non-empty output line is parsed on its own, and a line that is no JSON
// object becomes an empty object, which then fails the field checks.
Run Check(const QStringList& arguments) {
    Run run;
    QTextStream out(&run.out), err(&run.err);
    run.status = RunChecker(arguments, out, err);
    out.flush();
    err.flush();
    if (arguments.contains("--json")) {
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
            run.objects << QJsonDocument::fromJson(line.toUtf8()).object();
    }
    return run;
}

// A file that cannot be opened fails the test with its path as the message.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Rebuilds records from the JSON report in field order: question, the answers array in order, then
// picture, hint and notes, each re-encoded to Windows-1251 so they compare byte for byte with the
// fixtures.
Records Decoded(const QJsonObject& object) {
    Records records;
    for (const QJsonValue& value : object["records"].toArray()) {
        const QJsonObject r = value.toObject();
        const QJsonArray answers = r["answers"].toArray();
        Record record = {ToCp1251(r["question"].toString())};
        for (const QJsonValue& answer : answers)
            record << ToCp1251(answer.toString());
        record << ToCp1251(r["picture"].toString()) << ToCp1251(r["hint"].toString())
               << ToCp1251(r["notes"].toString());
        records << record;
    }
    return records;
}

// "K text": the record number and a piece of the message.
QStringList Problems(const QJsonObject& object) {
    // Record 0 holds problems of the file as a whole, such as "0 этап 2 показывает 6"; a problem
    // in the first record reads "1 …".
    QStringList problems;
    for (const QJsonValue& value : object["problems"].toArray())
        problems << QString::number(value["record"].toInt()) + ' ' + value["message"].toString();
    return problems;
}

// Where found, as Problems() gives it, differs from expected, whose entries are "K piece": the
// same record number and the piece somewhere in the message. Empty when they agree.
QString ProblemsDiffer(const QStringList& found, const QStringList& expected) {
    // Entries are paired by position, so order matters. The space after the number keeps "1" from
    // matching "12 …"; for example expected "1 неверный ответ 2" accepts found "1 пустой текст:
    // неверный ответ 2".
    if (found.size() != expected.size())
        return QStringLiteral("%1 problems, expected %2: %3")
            .arg(found.size())
            .arg(expected.size())
            .arg(found.join(" | "));
    for (int i = 0; i < expected.size(); ++i)
        if (!found[i].startsWith(expected[i].section(' ', 0, 0) + ' ') ||
            !found[i].contains(expected[i].section(' ', 1)))
            return found[i] + " / " + expected[i];
    return {};
}

// Five complete records tagged a to e; the tests that need their pictures write <tag>.bmp and
// <tag>n.bmp beside the file.
Records Five() {
    Records records;
    for (const char* tag : {"a", "b", "c", "d", "e"})
        records << MakeRecord(tag);
    return records;
}

// Kept as Windows-1251 bytes, which the checker accepts without complaint.
const QByteArray kCyrillic1251 = ToCp1251(QStringLiteral("Чему равна сила тяжести?"));

} // namespace

class TestChecker : public QObject {
    Q_OBJECT

private slots:
    void reproducesTheLoader_data();
    void reproducesTheLoader();
    void problems_data();
    void problems();
    void absolutePictureNames_data();
    void absolutePictureNames();
    void readErrors_data();
    void readErrors();
    void folders();
    void shareFolder();
    void screenRules_data();
    void screenRules();
    void notesPictures();
    void plainOutput();
    void usage();
    void samplesPass();
};

void TestChecker::reproducesTheLoader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("records");
    for (const LoaderCase& c : LoaderCases())
        QTest::newRow(c.name) << c.bytes << c.records;
}

// Each loader case must come back with exactly the records the loader yields; the status may be 0
// or 1 because some cases carry problems, but never 2.
void TestChecker::reproducesTheLoader() {
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);
    QTemporaryDir dir;
    const QString path = dir.filePath("q.txt");
    Write(path, bytes);

    const Run run = Check({"--json", path});
    QCOMPARE(run.objects.size(), 1);
    QCOMPARE(run.objects[0]["file"].toString(), path);
    QVERIFY(run.objects[0]["problems"].isArray());
    QCOMPARE(Decoded(run.objects[0]), records);
    QVERIFY(run.status == 0 || run.status == 1);
}

void TestChecker::problems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("problems");

    // Stage files are recognised by name in any letter case: stage 1 expects five records, stage 2
    // six, stage 3 four, and other names skip the count check.
    const Records five = Five();
    Records four = five.mid(0, 4);
    Record cyrillic = {kCyrillic1251, ToCp1251("mg"), ToCp1251("m/g"), "g", "m", {}, ToCp1251("§ 1"), {}};

    QTest::newRow("complete stage-1 file") << "Вопросы1.txt" << Join(five) << 0 << QStringList{};
    QTest::newRow("Windows-1251 text is no UTF-8") << "q.txt" << Join({cyrillic}) << 0 << QStringList{};
    QTest::newRow("stage 2 shows 6") << "вопросы2.txt" << Join(five) << 1
                                     << QStringList{"0 этап 2 показывает 6"};
    QTest::newRow("stage 3 shows 4, any case")
        << "ВОПРОСЫ3.TXT" << Join(four.mid(0, 3)) << 1 << QStringList{"0 этап 3 показывает 4"};
    QTest::newRow("other names: no count check") << "extra.txt" << Join({five[0]}) << 0 << QStringList{};
    // With lone LF line ends the file is reported as record 0, and record 1 is reported too, its
    // answers and its question among the problems.
    QTest::newRow("lone LF line ends") << "q.txt" << Join(five, "\n") << 1
                                       << QStringList{"0 LF",
                                                      "1 верный ответ",
                                                      "1 неверный ответ 1",
                                                      "1 неверный ответ 2",
                                                      "1 неверный ответ 3",
                                                      "1 вопрос не помещается"};
    Record withLf = five[1];
    // Field 6 is the hint; a bare LF inside it is reported against record 2.
    withLf[6] = "two\nlines";
    QTest::newRow("a lone LF in one line")
        << "q.txt" << Join({five[0], withLf}) << 1
        << QStringList{"2 подсказка: внутри строки стоит перевод строки LF"};
    const QByteArray utf8 = Join({{QStringLiteral("Что?").toUtf8(), "1", "2", "3", "4", {}, {}, {}}});
    // Text saved as UTF-8 is reported once for the whole file, with a different message when a
    // byte-order mark leads it.
    QTest::newRow("UTF-8") << "q.txt" << utf8 << 1 << QStringList{"0 файл сохранён в UTF-8"};
    QTest::newRow("UTF-8 with a byte-order mark")
        << "q.txt"
        << "\xEF\xBB\xBF" + Join({five[0]}) << 1 << QStringList{"0 файл сохранён в UTF-8 с меткой"};
    Record pictures = five[0];
    // Field 5 names the question picture and field 7 the notes picture: missing.bmp is never
    // written, while scan.tif exists in a format the check reports.
    pictures[5] = "missing.bmp";
    pictures[7] = "scan.tif";
    QTest::newRow("pictures") << "q.txt" << Join({pictures}) << 1
                              << QStringList{"1 картинка «missing.bmp» не найдена",
                                             "1 картинка конспекта «scan.tif»: такой формат"};
    Record empty = five[0];
    empty[0].clear();
    empty[3].clear();
    QTest::newRow("empty question and answer")
        << "q.txt" << Join({empty}) << 1
        << QStringList{"1 пустой текст: вопрос", "1 пустой текст: неверный ответ 2"};
    Record same = five[0];
    same[4] = same[1];
    QTest::newRow("a wrong answer equals the right one") << "q.txt" << Join({same}) << 1
                                                         << QStringList{"1 одинаковые ответы: верный ответ и "
                                                                        "неверный ответ 3"};
    // A trailing CRLF after the fifth record makes an empty sixth record.
    QTest::newRow("an empty line after the last record") << "Вопросы1.txt" << Join(five) + "\r\n"
                                                         << 1 << QStringList{"6 запись пуста"};
    // Text after a Ctrl-Z is reported for the whole file; a Ctrl-Z that ends the file is accepted
    // with status 0.
    QTest::newRow("text after Ctrl-Z")
        << "Вопросы1.txt" << Join(five) + "\x1A" + Join({five[0]}) << 1 << QStringList{"0 Ctrl-Z"};
    QTest::newRow("Ctrl-Z at the very end") << "Вопросы1.txt" << Join(five) + "\x1A" << 0 << QStringList{};
}

void TestChecker::problems() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QStringList, problems);

    QTemporaryDir dir;
    Write(dir.filePath(name), bytes);
    for (const char* tag : {"a", "b", "c", "d", "e"}) {
        Write(dir.filePath(QString("%1.bmp").arg(tag)), BmpBytes());
        Write(dir.filePath(QString("%1n.bmp").arg(tag)), BmpBytes());
    }
    // Only a TIFF byte-order header, so the notes picture exists and only its format is reported.
    Write(dir.filePath("scan.tif"), "II*");

    const Run run = Check({"--json", dir.filePath(name)});
    QCOMPARE(run.objects.size(), 1);
    const QString differ = ProblemsDiffer(Problems(run.objects[0]), problems);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    QCOMPARE(run.status, status);
}

void TestChecker::absolutePictureNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("field");
    for (int field : {5, 7}) {
        // Each field gets a UNC share path, a root-relative path, a POSIX absolute path, a drive
        // path and a drive-relative path.
        for (const char* name : {"\\\\host\\share\\x.bmp", "\\x.bmp", "/x.bmp", "C:\\x.bmp", "c:x.bmp"})
            QTest::addRow("%s %s", field == 5 ? "picture" : "notes", name)
                << QString::fromUtf8(name) << field;
    }
}

// Reported as what it is, and never looked up: the lookup alone would reach the host it names.
void TestChecker::absolutePictureNames() {
    QFETCH(QString, name);
    QFETCH(int, field);
    Record record = MakeRecord("a");
    record[field] = ToCp1251(name);
    FakeFiles files;
    files.Add("q.txt", Join({record}));
    // The file exists in the fake set, so only a lookup of it could be seen; the pictures of tag a
    // exist too, which leaves the absolute name as the single problem.
    files.Add(name, BmpBytes());
    files.Add("a.bmp", BmpBytes());
    files.Add("an.bmp", BmpBytes());

    const Run run = Check({"--json", "q.txt"});
    QCOMPARE(run.status, 1);
    const QStringList found = Problems(run.objects.value(0));
    QCOMPARE(found.size(), 1);
    QVERIFY2(found[0].startsWith("1 ") && found[0].contains(name) && found[0].contains("полным путём"),
             qPrintable(found[0]));
    // Neither a query nor an open may reach the absolute name.
    QVERIFY2(!files.Asked.contains(name) && !files.Opened.contains(name), qPrintable(files.Asked.join(", ")));
}

void TestChecker::readErrors_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<qint64>("afterBytes");
    QTest::addColumn<int>("records");
    QTest::newRow("open fails") << int(FileOperation::Open) << qint64(0) << 0;
    // The failure strikes four bytes past the first record, so the first record is whole and the
    // cut second one is still listed; the status is 2 with a single record-0 problem carrying the
    // system message.
    QTest::newRow("read fails in the second record")
        << int(FileOperation::Read) << Join({MakeRecord("a")}).size() + 4 << 2;
}

void TestChecker::readErrors() {
    QFETCH(int, operation);
    QFETCH(qint64, afterBytes);
    QFETCH(int, records);

    FakeFiles files;
    files.Add("q.txt", Join(Five()));
    files.Failures["q.txt"] = {FileOperation(operation), afterBytes, "Permission denied (код 13)"};
    const Run run = Check({"--json", "q.txt"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.objects.size(), 1);
    QCOMPARE(run.objects[0]["records"].toArray().size(), records);
    const QStringList problems = Problems(run.objects[0]);
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith("0 ") && problems[0].contains("Permission denied (код 13)"),
             qPrintable(problems[0]));
}

void TestChecker::folders() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("7кл"));
    const QString grade = dir.filePath("7кл");
    Records six = Five();
    six << MakeRecord("f");
    Write(grade + "/Вопросы1.txt", Join(Five()));
    Write(grade + "/вопросы2.txt", Join(six));
    for (const char* tag : {"a", "b", "c", "d", "e", "f"}) {
        Write(grade + QString("/%1.bmp").arg(tag), BmpBytes());
        Write(grade + QString("/%1n.bmp").arg(tag), BmpBytes());
    }

    // A folder stands for its three stage files, reported in stage order; a missing third gives "0
    // файл не найден" under its usual name and status 2.
    Run run = Check({"--json", grade});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.objects.size(), 3);
    QCOMPARE(run.objects[0]["file"].toString(), grade + "/Вопросы1.txt");
    QCOMPARE(run.objects[1]["file"].toString(), grade + "/вопросы2.txt");
    QCOMPARE(run.objects[2]["file"].toString(), grade + "/Вопросы3.txt");
    QCOMPARE(Problems(run.objects[2]), QStringList{"0 файл не найден"});

    Write(grade + "/Вопросы3.txt", Join(Five().mid(0, 4)));
    // A trailing slash on the folder name is accepted; with all three files in place the status is
    // 0.
    run = Check({"--json", grade + "/"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.objects.size(), 3);

    // A path that does not exist gives status 2.
    QCOMPARE(Check({dir.filePath("nothing here")}).status, 2);
}

// A grade folder on the teacher's share, named the way a Linux command line can.
void TestChecker::shareFolder() {
    FakeFiles files;
    Records six = Five();
    six << MakeRecord("f");
    const QString share = "\\\\pc\\сеть\\Бравикон\\8кл\\";
    files.Add(share + "вопросы1.txt", Join(Five()));
    files.Add(share + "вопросы2.txt", Join(six));
    files.Add(share + "Вопросы3.txt", Join(Five().mid(0, 4)));
    for (const char* tag : {"a", "b", "c", "d", "e", "f"}) {
        files.Add(share + tag + ".bmp", BmpBytes());
        files.Add(share + tag + "n.bmp", BmpBytes());
    }
    // Forward slashes on the command line reach the backslash names the fake share holds; results
    // keep the spelling given, with each file's own letter case.
    const Run run = Check({"--json", "//pc/сеть/Бравикон/8кл"});
    QCOMPARE(run.objects.size(), 3);
    QCOMPARE(run.objects[0]["file"].toString(), "//pc/сеть/Бравикон/8кл/вопросы1.txt");
    QCOMPARE(run.objects[2]["file"].toString(), "//pc/сеть/Бравикон/8кл/Вопросы3.txt");
    QCOMPARE(run.status, 0);
}

// What the game screen shows wrongly, measured with the game's fonts off screen, and the notes
// window a stage may open empty.
void TestChecker::screenRules_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("picture"); // a.bmp's bytes
    QTest::addColumn<QStringList>("problems");

    // Field indexes used below: 0 question, 1 right answer, 3 second wrong answer, 7 notes
    // picture.
    const QByteArray picture = BmpBytes();
    QTest::newRow("all fits") << 0 << QByteArray("a?") << picture << QStringList{};
    QTest::newRow("question longer than the panel") << 0 << QByteArray("Long question text. ").repeated(60)
                                                    << picture << QStringList{"1 вопрос не помещается"};
    QTest::newRow("answer wider than its bar") << 3 << QByteArray("W").repeated(80) << picture
                                               << QStringList{"1 неверный ответ 2 шире полосы ответа"};
    QTest::newRow("a lone &") << 1 << QByteArray("Tom & Jerry") << picture
                              << QStringList{"1 верный ответ: знак «&» игра не покажет"};
    // The game shows a doubled & as one, so it is no problem.
    QTest::newRow("&& shows one &") << 1 << QByteArray("Tom && Jerry") << picture << QStringList{};
    QTest::newRow("picture larger than its box") << 0 << QByteArray("a?") << BmpBytes(300, 100)
                                                 << QStringList{"1 картинка 300 × 100 точек больше места"};
    // 286 × 272 passes where 300 × 100 does not, so a width over 286 is enough to be reported even
    // with a smaller height.
    QTest::newRow("picture as large as its box")
        << 0 << QByteArray("a?") << BmpBytes(286, 272) << QStringList{};
    // Only the "BM" signature: the file exists but does not decode, and the message starts "1
    // картинка: ".
    QTest::newRow("picture that does not open")
        << 0 << QByteArray("a?") << QByteArray("BM") << QStringList{"1 картинка: "};
    QTest::newRow("one record without a notes picture")
        << 7 << QByteArray() << picture << QStringList{"0 нет картинки конспекта в 1 записи (1)"};
}

void TestChecker::screenRules() {
    QFETCH(int, field);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, picture);
    QFETCH(QStringList, problems);

    QTemporaryDir dir;
    Records five = Five();
    five[0][field] = text;
    Write(dir.filePath("Вопросы1.txt"), Join(five));
    for (const char* tag : {"a", "b", "c", "d", "e"}) {
        Write(dir.filePath(QString("%1.bmp").arg(tag)), tag == QByteArray("a") ? picture : BmpBytes());
        // 600 × 500 notes pictures, so only the change to record a can give problems.
        Write(dir.filePath(QString("%1n.bmp").arg(tag)), BmpBytes(600, 500)); // fits the notes window
    }
    const Run run = Check({"--json", dir.path()});
    QCOMPARE(run.objects.size(), 3);
    const QString differ = ProblemsDiffer(Problems(run.objects[0]), problems);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    // The other stage files are missing: status 2 whatever the first holds; alone, 1 for a problem.
    QCOMPARE(run.status, 2);
    QCOMPARE(Check({dir.filePath("Вопросы1.txt")}).status, problems.isEmpty() ? 0 : 1);
}

// The notes window shows the picture of whichever record comes first: a stage without any says so
// once, a file that is no stage file is not asked.
void TestChecker::notesPictures() {
    QTemporaryDir dir;
    Records five = Five();
    // Field 7 is cleared in every record, so no notes picture exists anywhere.
    for (Record& record : five)
        record[7].clear();
    Write(dir.filePath("Вопросы1.txt"), Join(five));
    Write(dir.filePath("extra.txt"), Join(five));
    for (const char* tag : {"a", "b", "c", "d", "e"})
        Write(dir.filePath(QString("%1.bmp").arg(tag)), BmpBytes());
    Run run = Check({"--json", dir.filePath("Вопросы1.txt")});
    QCOMPARE(Problems(run.objects.value(0)), QStringList{"0 ни в одной записи нет картинки конспекта: окно "
                                                         "«Конспект» на этапе 1 минуту будет пустым"});
    QCOMPARE(run.status, 1);
    // extra.txt holds the same records but is no stage file, so the notes rule does not apply and
    // the status is 0.
    run = Check({"--json", dir.filePath("extra.txt")});
    QCOMPARE(Problems(run.objects.value(0)), QStringList{});
    QCOMPARE(run.status, 0);

    // Many records: the first ten by number, then how many more.
    Records many;
    for (int k = 0; k < 14; ++k)
        many << MakeRecord(QByteArray(1, char('a' + k)));
    // Indexes 1–11 and 13 are records 2–12 and 14: twelve in all, the first ten listed by number
    // and the remaining 12 and 14 counted as "и ещё 2".
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13})
        many[k][7].clear();
    Write(dir.filePath("Вопросы1.txt"), Join(many));
    const QString message =
        Problems(Check({"--json", dir.filePath("Вопросы1.txt")}).objects.value(0)).value(0);
    QVERIFY2(
        message.startsWith("0 нет картинки конспекта в 12 записях (2, 3, 4, 5, 6, 7, 8, 9, 10, 11 и ещё 2)"),
        qPrintable(message));
}

// By default the problems only; --verbose also every record as the game reads it.
void TestChecker::plainOutput() {
    QTemporaryDir dir;
    Record record = {kCyrillic1251, "mg", "m/g", "g", "m", {}, {}, {}};
    // The second record's right answer and first wrong answer are both "1", the one problem, in
    // record 2; the name extra.txt adds the note that the count is not checked.
    Write(dir.filePath("extra.txt"), Join({record, {"x", "1", "1", "2", "3", {}, {}, {}}}));
    Run run = Check({dir.filePath("extra.txt")});
    QCOMPARE(run.status, 1);
    QVERIFY2(!run.out.contains("Чему равна сила тяжести?") && !run.out.contains("Запись 1"),
             qPrintable(run.out));
    QVERIFY(run.out.contains("число записей не проверяется"));
    QVERIFY2(run.out.contains("  Замечания (1):\n    запись 2: одинаковые ответы"), qPrintable(run.out));
    QVERIFY(run.out.endsWith("Проверено файлов: 1, с замечаниями: 1, не прочитано: 0\n"));

    // --verbose adds each record as the game reads it, an empty picture shown as "(нет)", and
    // still the same problems.
    run = Check({"--verbose", dir.filePath("extra.txt")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains("  Запись 1\n    Вопрос:             Чему равна сила тяжести?\n"),
             qPrintable(run.out));
    QVERIFY(run.out.contains("Картинка:           (нет)"));
    QVERIFY(run.out.contains("  Замечания (1):\n    запись 2: одинаковые ответы"));
}

void TestChecker::usage() {
    // No arguments give status 2 with the usage line on the error stream; a misspelt option also
    // gives 2 and writes nothing to the output stream.
    Run run = Check({});
    QCOMPARE(run.status, 2);
    QVERIFY(run.err.contains("--check [--json]"));
    run = Check({"--jsn", "q.txt"});
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
}

void TestChecker::samplesPass() {
    // QFINDTESTDATA finds the samples folder relative to this test's source; the shipped samples
    // must check with status 0.
    const QString samples = QFINDTESTDATA("../../samples");
    QVERIFY(QFileInfo::exists(samples + "/Вопросы1.txt"));
    const Run run = Check({samples});
    QVERIFY2(run.status == 0, qPrintable(run.out));
}

QTEST_MAIN(TestChecker)
#include "TestChecker.moc"
