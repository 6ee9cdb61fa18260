// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"
#include "interchange/Export.h"
#include "interchange/Import.h"
#include "questions/QuestionBank.h"
#include "questions/QuestionFile.h"
#include "support/FakeFiles.h"
#include "support/Pictures.h"
#include "support/QuestionFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;

namespace {

// One run of an import or export command; with --json the whole output is parsed as a single JSON
// object.
struct Run {
    int status = -1;
    QString out, err;
    QJsonObject json;
};

// Runs RunImport or RunExport in the same process with string-backed streams, flushing both before
// the results are read.
Run Command(int (*command)(const QStringList&, QTextStream&, QTextStream&), const QStringList& arguments) {
    Run run;
    QTextStream out(&run.out), err(&run.err);
    run.status = command(arguments, out, err);
    out.flush();
    err.flush();
    if (arguments.contains("--json"))
        run.json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    return run;
}

Run Import(const QStringList& arguments) {
    return Command(RunImport, arguments);
}

Run Export(const QStringList& arguments) {
    return Command(RunExport, arguments);
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    // The "(missing)" marker lets a comparison tell an absent file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QuestionRecords GameRecords(const QString& path) {
    // Reads the file as the game does, so the tests see the records the game would show.
    return ReadQuestionFile(path, ReadingMode::AsTheGame).Records;
}

QuestionRecord Question(const QString& text, const QString& hint = {}) {
    // Fields in order: question, right answer "text +", three wrong answers, an empty picture, the
    // hint and an empty notes picture.
    return {text, text + " +", {text + " -1", text + " -2", text + " -3"}, {}, hint, {}};
}

// Three GIFT questions: A has three wrong answers; B has four, so one is dropped and B is reported
// as changed; C is true/false and is skipped. Importing it thus gives 2 imported and status 1.
const QByteArray kGift = "A? {=1 ~2 ~3 ~4}\n\nB? {=1 ~2 ~3 ~4 ~5}\n\nC? {T}\n";

// Texts with everything GIFT, HTML and XML treat specially, and what Windows-1251 holds besides.
QuestionRecords Awkward() {
    return {
        {"a~b=c#d{e}f:g\\h\\n? 50% <b>&amp; \"x\" 'y' ->",
         "=starts with equals",
         {"~tilde", "%50% weight", "#hash"},
         {},
         "####not feedback// // $CATEGORY: x",
         {}},
        {"// looks like a comment", "::title::", {"[html]<p>", "[plain]", "}{"}, {}, {}, {}},
        {"Ёжик «в тумане» — №5, ±2 °C, µ, §, …",
         "‰ € ™ © ®",
         {"‚„“”‘’", "• – —", "¤ ¦ ¬ ¶ ·"},
         {},
         "§ 12, с. 3",
         {}},
    };
}

} // namespace

class TestImportExport : public QObject {
    Q_OBJECT

private slots:
    void appendsKeepingTheFileBytes_data();
    void appendsKeepingTheFileBytes();
    void refusesFilesItWouldSpoil_data();
    void refusesFilesItWouldSpoil();
    void jsonReportAndStatuses();
    void reportsWhatTheTeacherFinds_data();
    void reportsWhatTheTeacherFinds();
    void plainReport();
    void failedWriteLeavesEverything();
    void charactersWithoutStandIn();
    void picturesBesideTheQuestionFile();
    void flagsWhatTheGameShowsWrongly();
    void readOnlyTarget();
    void symlinkedTarget();
    void roundTrips_data();
    void roundTrips();
    void roundTripOnDisk();
    void exportErrors();
};

// The records already in the file stay byte for byte; the new ones follow as whole records.
void TestImportExport::appendsKeepingTheFileBytes_data() {
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("oldRecords");
    const QByteArray two = Join({MakeRecord("a"), MakeRecord("b")});
    // "(none)" means no target file is written before the import.
    QTest::newRow("no file") << QByteArray("(none)") << 0;
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("well-formed") << two << 2;
    QTest::newRow("no line end after the last line") << Join({MakeRecord("a")}, "\r\n", false) << 1;
    // The cut third record still counts, so the new ones start at index 3.
    QTest::newRow("last record cut short") << two + "c?\r\nc+\r\n" << 3;
    QTest::newRow("lone CR line ends") << Join({MakeRecord("a")}, "\r") << 1;
    // The Ctrl-Z and the text after it must stay at the end, after the new records.
    QTest::newRow("Ctrl-Z with text after it") << two + "\x1A" + "old notes" << 2;
}

void TestImportExport::appendsKeepingTheFileBytes() {
    QFETCH(QByteArray, old);
    QFETCH(int, oldRecords);
    QTemporaryDir dir;
    const QString to = dir.filePath("Вопросы1.txt");
    if (old != "(none)")
        Write(to, old);
    Write(dir.filePath("a.gift"), kGift);

    const Run run = Import({"--json", dir.filePath("a.gift"), "--to", to});
    // Status 1 comes from kGift's skipped and changed questions, not from the old bytes.
    QCOMPARE(run.status, 1);
    const QByteArray now = Read(to);
    if (old != "(none)") {
        // Without a Ctrl-Z the whole old content must be the prefix; with one, the part before it
        // is the prefix and the part from it on is the suffix.
        const qsizetype stop = old.indexOf('\x1A');
        QVERIFY(now.startsWith(stop < 0 ? old : old.left(stop)));
        if (stop >= 0)
            QVERIFY(now.endsWith(old.mid(stop)));
    }
    const QuestionRecords records = GameRecords(to);
    QCOMPARE(int(records.size()), oldRecords + 2);
    QCOMPARE(records[std::size_t(oldRecords)].Question, QString("A?"));
    // B's third wrong answer is "4": its fourth, "5", is the one dropped.
    QCOMPARE(records[std::size_t(oldRecords) + 1].WrongAnswers[2], QString("4"));
    QCOMPARE(run.json["imported"].toInt(), 2);
}

void TestImportExport::refusesFilesItWouldSpoil_data() {
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("why");
    // A UTF-8 file, a UTF-16 file with its byte-order mark and a file with bare LF line ends are
    // refused with status 2 and left byte for byte as they were.
    QTest::newRow("UTF-8") << QString("Вопрос?\r\n").toUtf8() << "не в Windows-1251";
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFEq\0", 4) << "не в Windows-1251";
    QTest::newRow("LF line ends") << Join({MakeRecord("a")}, "\n") << "одним LF";
}

void TestImportExport::refusesFilesItWouldSpoil() {
    QFETCH(QByteArray, old);
    QFETCH(QString, why);
    QTemporaryDir dir;
    Write(dir.filePath("q.txt"), old);
    Write(dir.filePath("a.gift"), kGift);
    const Run run = Import({dir.filePath("a.gift"), "--to", dir.filePath("q.txt")});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(why), qPrintable(run.err));
    QCOMPARE(Read(dir.filePath("q.txt")), old);
}

void TestImportExport::jsonReportAndStatuses() {
    QTemporaryDir dir;
    const QString to = dir.filePath("q.txt");
    Write(dir.filePath("clean.gift"), "A? {=1 ~2 ~3 ~4}\n");
    Write(dir.filePath("b.txt"), kGift);
    Write(dir.filePath("c.txt"), "Q?\nA. 1\nB. 2\nC. 3\nD. 4\nANSWER: B\n");

    // A clean import gives status 0 and a report on exactly one line.
    Run run = Import({"--json", dir.filePath("clean.gift"), "--to", to});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.json, QJsonObject({{"to", to},
                                    {"imported", 1},
                                    {"skipped", QJsonArray()},
                                    {"changed", QJsonArray()},
                                    {"flagged", QJsonArray()}}));
    QCOMPARE(run.out.count('\n'), 1);

    // b.txt holds GIFT and c.txt the Aiken layout, both named .txt: b gives 2 and c gives 1, 3 in
    // total, and c's "ANSWER: B" makes "2" the right answer of record 4 in the target.
    run = Import({"--json", dir.filePath("b.txt"), dir.filePath("c.txt"), "--to", to});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.json["imported"].toInt(), 3);
    const QJsonArray skipped = run.json["skipped"].toArray();
    QCOMPARE(skipped.size(), 1);
    QCOMPARE(skipped[0].toObject()["source"].toString(), dir.filePath("b.txt"));
    // Question numbers count within each source: b's third question is the skipped true/false one.
    QCOMPARE(skipped[0].toObject()["question"].toInt(), 3);
    QVERIFY(skipped[0].toObject()["reason"].toString().contains("верно/неверно"));
    const QJsonArray changed = run.json["changed"].toArray();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0].toObject()["question"].toInt(), 2);
    QVERIFY(changed[0].toObject()["message"].toString().contains("«5»"));
    QCOMPARE(GameRecords(to).size(), std::size_t(4));
    QCOMPARE(GameRecords(to)[3].RightAnswer, QString("2"));

    // Status 2: nothing written, whichever source failed.
    const QByteArray before = Read(to);
    // A missing source, an unknown --format, the target file given as a source and a target in a
    // missing folder each give status 2 and leave the target unchanged.
    for (const QStringList& arguments :
         {QStringList{dir.filePath("b.txt"), dir.filePath("missing.gift"), "--to", to},
          QStringList{"--format", "moodle", dir.filePath("b.txt"), "--to", to},
          QStringList{dir.filePath("q.txt"), "--to", dir.filePath("other.txt")},
          QStringList{dir.filePath("b.txt"), "--to", dir.filePath("no/folder/q.txt")}}) {
        run = Import(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(Read(to), before);
    }
    QVERIFY(!QFile::exists(dir.filePath("other.txt")));
    // Argument errors: nothing at all, no --to, no source, an unsupported format and a misspelt
    // option each give status 2.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{dir.filePath("b.txt")}, QStringList{"--to", to},
          QStringList{"--format", "word", "x", "--to", to}, QStringList{"--jsn"}})
        QCOMPARE(Import(arguments).status, 2);
}

void TestImportExport::plainReport() {
    QTemporaryDir dir;
    Write(dir.filePath("b.gift"), kGift);
    const Run run = Import({dir.filePath("b.gift"), "--to", dir.filePath("q.txt")});
    QCOMPARE(run.status, 1);
    // The plain report names the target and counts the imported questions, then lists the skipped
    // ones by source and question number.
    QVERIFY2(run.out.startsWith(QString("В файл «%1» добавлено 2 вопроса.\n").arg(dir.filePath("q.txt"))),
             qPrintable(run.out));
    QVERIFY(run.out.contains(QString("Пропущено (1):\n  %1, вопрос 3: ").arg(dir.filePath("b.gift"))));
    QVERIFY(run.out.contains("Добавлено с изменениями (1):"));
}

// A write that fails at any step leaves the question file and the picture folder as they were.
void TestImportExport::failedWriteLeavesEverything() {
    FakeFiles files;
    const QByteArray old = Join({MakeRecord("a")});
    files.Add("класс\\q.txt", old);
    files.Add("класс\\src.xml", "<quiz><question type=\"multichoice\"><questiontext><text><![CDATA[Q <img "
                                "src=\"@@PLUGINFILE@@/p.bmp\">]]>"
                                "</text><file name=\"p.bmp\" encoding=\"base64\">" +
                                    SmallPicture("BMP").toBase64() +
                                    "</file></questiontext><answer "
                                    "fraction=\"100\"><text>1</text></answer><answer fraction=\"0\"><text>2"
                                    "</text></answer><answer fraction=\"0\"><text>3</text></answer><answer "
                                    "fraction=\"0\"><text>4</text>"
                                    "</answer></question></quiz>");
    // A failure at each of the three steps, create, sync and rename, must leave the old bytes, no
    // stored picture and just the two files there.
    for (FileOperation operation : {FileOperation::Create, FileOperation::Sync, FileOperation::Rename}) {
        files.Failures.clear();
        files.FailWrite("класс\\q.txt", operation, "No space left on device (код 28)");
        const Run run = Import({"класс/src.xml", "--to", "класс/q.txt"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("код 28"), qPrintable(run.err));
        QCOMPARE(files.Contents["класс\\q.txt"], old);
        QCOMPARE(files.Contents.count("класс\\p.bmp"), std::size_t(0));
        QCOMPARE(files.Contents.size(), std::size_t(2));
    }
    files.Failures.clear();
    // With no failures the same import succeeds and the embedded picture lands in the target's
    // folder.
    QCOMPARE(Import({"класс/src.xml", "--to", "класс/q.txt"}).status, 0);
    QCOMPARE(files.Contents["класс\\p.bmp"], SmallPicture("BMP"));
}

// What the teacher reads: paths as the system writes them, what a source that is no file is,
// each question by its title too; nothing made when nothing is importable, a refused source
// leaving the target as it was.
void TestImportExport::reportsWhatTheTeacherFinds_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("created");
    // The first question has only two wrong answers and is skipped under its title; the second is
    // imported, so the target is created and the status is 1.
    QTest::newRow("titles") << "t.gift"
                            << QByteArray("::Закон Ома::Сила тока? {=1 ~2 ~3}\n\n::Ok::Q? {=1 ~2 ~3 ~4}") << 1
                            << "t.gift, вопрос 1 «Закон Ома»: 2 неверных ответа" << true;
    // The single question is skipped, so the target is never created.
    QTest::newRow("nothing importable") << "n.gift" << QByteArray("T? {T}\n") << 1
                                        << "n.gift, вопрос 1: вопрос типа «верно/неверно»" << false;
    QTest::newRow("a folder") << "папка" << QByteArray() << 2 << "папка: это папка, а нужен файл" << false;
    QTest::newRow("a device") << "/dev/null" << QByteArray() << 2 << "/dev/null: это не обычный файл"
                              << false;
    // 70000 nested tags, left unclosed, make the XML source fail with status 2.
    QTest::newRow("deep XML") << "d.xml"
                              << "<quiz><question type=\"multichoice\"><questiontext><text>" +
                                     QByteArray("<b>").repeated(70000)
                              << 2 << "d.xml: ошибка в XML" << false;
}

void TestImportExport::reportsWhatTheTeacherFinds() {
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, says);
    QFETCH(bool, created);
    QTemporaryDir dir;
    // Paths starting with '/' are used as given; others go into the temporary folder, where
    // "папка" is made as a folder instead of a file.
    QString path = source.startsWith('/') ? source : dir.filePath(source);
    if (source == "папка")
        QVERIFY(QDir(dir.path()).mkdir(source));
    else if (!source.startsWith('/'))
        Write(path, bytes);
    const QString to = dir.filePath("Вопросы1.txt");
    const Run run = Import({path, "--to", to});
    QCOMPARE(run.status, status);
    const QString report = run.out + run.err;
    QVERIFY2(report.contains(source.startsWith('/') ? says : dir.path() + "/" + says), qPrintable(report));
    // No backslash may appear in the report, since paths are shown as the system writes them.
    QVERIFY2(!report.contains('\\'), qPrintable(report));
    QCOMPARE(QFile::exists(to), created);
}

// A question Windows-1251 cannot hold is skipped, naming the field and the character; the
// stand-ins are reported as changes.
void TestImportExport::charactersWithoutStandIn() {
    QTemporaryDir dir;
    Write(dir.filePath("a.gift"), "Q ∞? {=1 ~2 ~3 ~4}\n\nλ²? {=1 ~2 ~3 ~4 ~☺}\n");
    const Run run = Import({"--json", dir.filePath("a.gift"), "--to", dir.filePath("q.txt")});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.json["imported"].toInt(), 1);
    // The reason names the field, the character, its code point and its 1-based position: in "Q ∞"
    // the "∞" is third.
    QCOMPARE(run.json["skipped"].toArray()[0].toObject()["reason"].toString(),
             QString("вопрос: «∞» (U+221E) (знак 3) нельзя записать в Windows-1251, и замены для него нет"));
    // The fourth wrong answer, which no stand-in could write, is dropped before it matters.
    const QString message = run.json["changed"].toArray()[0].toObject()["message"].toString();
    QVERIFY2(message.contains("вопрос: «λ» (U+03BB) заменён на «лямбда»") && message.contains("«²»") &&
                 message.contains("отброшены: «☺»"),
             qPrintable(message));
    QCOMPARE(GameRecords(dir.filePath("q.txt"))[0].Question, QString("лямбда^2?"));

    // A skipped question's embedded picture is never stored.
    Write(dir.filePath("b.xml"),
          "<quiz><question type=\"multichoice\"><questiontext><text><![CDATA[Q ∞ <img "
          "src=\"@@PLUGINFILE@@/p.bmp\">]]></text><file name=\"p.bmp\" encoding=\"base64\">" +
              BmpBytes().toBase64() +
              "</file></questiontext><answer fraction=\"100\"><text>1</text></answer><answer "
              "fraction=\"0\"><text>2</text></answer><answer fraction=\"0\"><text>3</text></answer>"
              "<answer fraction=\"0\"><text>4</text></answer></question></quiz>");
    const Run skipped = Import({"--json", dir.filePath("b.xml"), "--to", dir.filePath("q.txt")});
    QCOMPARE(skipped.json["imported"].toInt(), 0);
    QCOMPARE(skipped.json["skipped"].toArray().size(), 1);
    // The question text holds "∞", so it is skipped and p.bmp must not reach the folder.
    QVERIFY(!QFile::exists(dir.filePath("p.bmp")));
}

void TestImportExport::picturesBesideTheQuestionFile() {
    FakeFiles files;
    files.Add("k\\taken.bmp", "other bytes");
    files.Add("k\\same.bmp", "BM same");
    auto store = [&](const QByteArray& data, const QString& name) {
        bool created = false;
        // StorePicture returns the name used in folder "k" and reports through created whether it
        // wrote a new file.
        const QString stored = StorePicture(data, name, "k", files, &created);
        return stored + (created ? " new" : " reused");
    };
    // taken.bmp holds other bytes, so the picture goes to taken-2.bmp; a second store of the same
    // bytes reuses it, just as same.bmp is reused for equal bytes.
    QCOMPARE(store("BM 1", "taken.bmp"), QString("taken-2.bmp new"));
    QCOMPARE(store("BM 1", "taken.bmp"), QString("taken-2.bmp reused"));
    QCOMPARE(store("BM same", "same.bmp"), QString("same.bmp reused"));
    // Folder parts are dropped, so "../../etc/evil.bmp" lands in k as evil.bmp; ':', '*' and '?'
    // each become '_'.
    QCOMPARE(store("BM 2", "../../etc/evil.bmp"), QString("evil.bmp new"));
    QCOMPARE(store("BM 3", "C:\\pics\\a:b*?.bmp"), QString("a_b__.bmp new"));
    // "λ" is transliterated and "☺" becomes '_'; a name left empty, or with only an extension,
    // falls back to "картинка".
    QCOMPARE(store("BM 4", "λ☺.png"), QString("лямбда_.png new"));
    QCOMPARE(store("BM 5", ".."), QString("картинка new"));
    QCOMPARE(store("BM 6", ".png"), QString("картинка.png new"));
    // Names Windows keeps for devices, and marks that turn a name around on screen.
    QCOMPARE(store("BM 7", "CON.png"), QString("_CON.png new"));
    QCOMPARE(store("BM 8", "aux"), QString("_aux new"));
    QCOMPARE(store("BM 9", "Com1.Bmp"), QString("_Com1.Bmp new"));
    // The right-to-left override is removed; in "a\tb .png. " the tab goes and the trailing dot
    // and space are trimmed, leaving "ab .png".
    QCOMPARE(store("BM 10", QStringLiteral("x\u202Egnp.exe")), QString("xgnp.exe new"));
    QCOMPARE(store("BM 11", "a\tb .png. "), QString("ab .png new"));
    // The existing taken.bmp keeps its bytes.
    QCOMPARE(files.Contents["k\\taken.bmp"], QByteArray("other bytes"));
    QCOMPARE(files.Contents["k\\evil.bmp"], QByteArray("BM 2"));
}

// The report names each imported question the checker flags, as written into the file.
void TestImportExport::flagsWhatTheGameShowsWrongly() {
    QTemporaryDir dir;
    const QString to = dir.filePath("q.txt");
    // Fine passes; Same repeats "1" as every wrong answer; Wide has an 80-letter right answer; the
    // last question repeats a sentence 60 times. The flags come as questions 2, 3 and 4, none of
    // them as changes.
    Write(dir.filePath("a.gift"),
          "Fine? {=1 ~2 ~3 ~4}\n\nSame? {=1 ~1 ~1 ~1}\n\nWide? {=" + QByteArray("W").repeated(80) +
              " ~2 ~3 ~4}\n\n" + QByteArray("Long question text. ").repeated(60) + "{=1 ~2 ~3 ~4}\n");
    Run run = Import({"--json", dir.filePath("a.gift"), "--to", to});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.json["imported"].toInt(), 4);
    QCOMPARE(run.json["changed"].toArray().size(), 0);
    const QJsonArray flagged = run.json["flagged"].toArray();
    QCOMPARE(flagged.size(), 3);
    const QStringList expected{"2 одинаковые ответы", "3 верный ответ шире полосы ответа",
                               "4 вопрос не помещается"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject entry = flagged[i].toObject();
        QCOMPARE(entry["source"].toString(), dir.filePath("a.gift"));
        const QString found = QString::number(entry["question"].toInt()) + ' ' + entry["message"].toString();
        QVERIFY2(found.startsWith(expected[i].section(' ', 0, 0) + ' ') &&
                     found.contains(expected[i].section(' ', 1)),
                 qPrintable(found));
    }
    QCOMPARE(GameRecords(to).size(), std::size_t(4));

    // The plain report lists the same findings under "Замечания проверки".
    run = Import({dir.filePath("a.gift"), "--to", dir.filePath("other.txt")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains(QString("Замечания проверки (3):\n  %1, вопрос 2: одинаковые ответы")
                                  .arg(dir.filePath("a.gift"))),
             qPrintable(run.out));
}

// A question file its owner made read-only is not replaced, though its folder is writable.
void TestImportExport::readOnlyTarget() {
    QTemporaryDir dir;
    const QString to = dir.filePath("q.txt");
    const QByteArray old = Join({MakeRecord("a")});
    Write(to, old);
    // Read-only for everyone while the folder stays writable, so only the file's own permission
    // can stop the replacement.
    QVERIFY(QFile::setPermissions(to, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Write(dir.filePath("a.gift"), "A? {=1 ~2 ~3 ~4}\n");
    const Run run = Import({dir.filePath("a.gift"), "--to", to});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("только для чтения") &&
                 run.err.contains(QString("Файл «%1» не изменён.").arg(to)),
             qPrintable(run.err));
    QCOMPARE(Read(to), old);
    // Only the two files the test wrote remain; hidden files are counted too, so a leftover
    // temporary file would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Through a symbolic link: the file it names takes the questions and its folder the pictures; the
// link stays a link.
void TestImportExport::symlinkedTarget() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real") && QDir(dir.path()).mkdir("links"));
    const QString real = dir.filePath("real/Вопросы1.txt");
    const QString link = dir.filePath("links/Вопросы1.txt");
    Write(real, Join({MakeRecord("a")}));
    // The link is relative, "../real/…", so the import must resolve it from the link's own folder.
    QVERIFY(QFile::link("../real/Вопросы1.txt", link));
    Write(dir.filePath("src.xml"),
          "<quiz><question type=\"multichoice\"><questiontext><text><![CDATA[Q <img "
          "src=\"@@PLUGINFILE@@/p.bmp\">]]>"
          "</text><file name=\"p.bmp\" encoding=\"base64\">" +
              BmpBytes().toBase64() +
              "</file></questiontext><answer fraction=\"100\"><text>1</text></answer><answer "
              "fraction=\"0\"><text>2"
              "</text></answer><answer fraction=\"0\"><text>3</text></answer><answer "
              "fraction=\"0\"><text>4</text>"
              "</answer></question></quiz>");
    const Run run = Import({"--json", dir.filePath("src.xml"), "--to", link});
    // Status 0 or 1 both mean the file was written; the report keeps the link's path.
    QVERIFY2(run.status == 0 || run.status == 1, qPrintable(run.out + run.err));
    QCOMPARE(run.json["to"].toString(), link);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(GameRecords(real).size(), std::size_t(2));
    QCOMPARE(GameRecords(real)[1].Picture, QString("p.bmp"));
    QVERIFY(QFile::exists(dir.filePath("real/p.bmp")));
    // The picture goes beside the real file, not beside the link.
    QVERIFY(!QFile::exists(dir.filePath("links/p.bmp")));
}

// Export, then import into a new file: the same question, answers (right first) and hint,
// whatever the texts hold; through Moodle XML the picture too.
void TestImportExport::roundTrips_data() {
    QTest::addColumn<bool>("xml");
    QTest::newRow("GIFT") << false;
    QTest::newRow("Moodle XML") << true;
}

void TestImportExport::roundTrips() {
    QFETCH(bool, xml);
    FakeFiles files;
    files.Add("pics\\рисунки\\рычаг.bmp", SmallPicture("BMP"));
    QuestionRecords records = Awkward();
    // A picture in a subfolder of "pics": Moodle XML embeds it and gives it back under its bare
    // name, while GIFT keeps it only as a comment line.
    records[0].Picture = "рисунки\\рычаг.bmp";
    const ExportResult exported = xml ? ExportMoodleXml(records, "pics", files) : ExportGift(records);
    QVERIFY(exported.Warnings.isEmpty());
    const ImportResult back = xml ? ImportMoodleXml(exported.Bytes) : ImportGift(exported.Bytes);
    QVERIFY(back.Skipped.empty());
    QCOMPARE(back.Questions.size(), records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const QuestionRecord& r = back.Questions[k].Record;
        QCOMPARE(r.Question, records[k].Question);
        QCOMPARE(r.RightAnswer, records[k].RightAnswer);
        QCOMPARE(r.WrongAnswers, records[k].WrongAnswers);
        QCOMPARE(r.Hint, records[k].Hint);
        // Every compared field must come back unchanged, and no question may report a change,
        // whatever special characters it holds.
        QVERIFY(back.Questions[k].Changes.empty());
    }
    if (xml) {
        QCOMPARE(back.Questions[0].Record.Picture, QString("рычаг.bmp"));
        QCOMPARE(back.Questions[0].PictureData, files.Contents["pics\\рисунки\\рычаг.bmp"]);
    } else {
        QVERIFY(exported.Bytes.contains("// картинка: рисунки\\рычаг.bmp\n"));
    }
}

void TestImportExport::roundTripOnDisk() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("a/рисунки") && QDir(dir.path()).mkpath("b"));
    QuestionRecords records = Awkward();
    records[1].Picture = "рисунки\\рычаг.bmp";
    // Record 2 gets a picture in a subfolder and record 3 a notes picture; only the first can
    // travel, and only through XML.
    records[2].NotesPicture = "конспект.bmp";
    Write(dir.filePath("a/рисунки/рычаг.bmp"), SmallPicture("BMP"));
    QVERIFY(SaveQuestionFile(dir.filePath("a/Вопросы1.txt"), records).Saved());

    for (const char* suffix : {"gift", "xml"}) {
        const QString out = dir.filePath(QString("moodle.%1").arg(suffix));
        const Run exported = Export({dir.filePath("a/Вопросы1.txt"), "--to", out});
        QCOMPARE(exported.status, 1); // the notes picture stays behind
        QVERIFY2(exported.out.contains("выгружено 3 вопроса") && exported.out.contains("конспекта"),
                 qPrintable(exported.out));
        const QString to = dir.filePath(QString("b/%1.txt").arg(suffix));
        const Run imported = Import({"--json", out, "--to", to});
        QVERIFY2(imported.status == 0, qPrintable(imported.out));
        const QuestionRecords back = GameRecords(to);
        QCOMPARE(back.size(), records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            QCOMPARE(back[k].Question, records[k].Question);
            QCOMPARE(back[k].WrongAnswers, records[k].WrongAnswers);
        }
        // Only the XML trip brings the picture back, stored beside b/xml.txt as рычаг.bmp.
        QCOMPARE(back[1].Picture, QString(suffix == QByteArray("xml") ? "рычаг.bmp" : ""));
    }
    QCOMPARE(Read(dir.filePath("b/рычаг.bmp")), SmallPicture("BMP"));
    // The file written by the import must also be well-formed when read in the default mode.
    QVERIFY(ReadQuestionFile(dir.filePath("b/xml.txt")).IsWellFormed());
}

void TestImportExport::exportErrors() {
    QTemporaryDir dir;
    // The empty middle record is saved, and export reports "запись 2 пуста" with status 1 while
    // still writing the other two.
    QVERIFY(
        SaveQuestionFile(dir.filePath("q.txt"), {Question("a"), QuestionRecord(), Question("b")}).Saved());
    // Status 2 for a missing source, an unknown target extension, no --to and a target in a
    // missing folder.
    QCOMPARE(Export({dir.filePath("missing.txt"), "--to", dir.filePath("o.gift")}).status, 2);
    QCOMPARE(Export({dir.filePath("q.txt"), "--to", dir.filePath("o.doc")}).status, 2);
    QCOMPARE(Export({dir.filePath("q.txt")}).status, 2);
    QCOMPARE(Export({dir.filePath("q.txt"), "--to", dir.filePath("none/o.gift")}).status, 2);
    const Run run = Export({dir.filePath("q.txt"), "--to", dir.filePath("o.gift")});
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.contains("запись 2 пуста"));

    // A picture named by a full path is not opened: the name could lead to another computer.
    FakeFiles files;
    const QuestionRecords far = {{"q", "r", {"1", "2", "3"}, "\\\\host\\share\\x.bmp", {}, {}}};
    const ExportResult result = ExportMoodleXml(far, "k", files);
    // Neither a query nor an open may touch the UNC name; the one warning says it is given by a
    // full path.
    QVERIFY(files.Asked.isEmpty() && files.Opened.isEmpty());
    QCOMPARE(result.Warnings.size(), 1);
    QVERIFY(result.Warnings[0].contains("полным путём"));
    // The o.gift written above holds the two non-empty questions.
    QCOMPARE(ImportGift(Read(dir.filePath("o.gift"))).Questions.size(), std::size_t(2));
}

QTEST_MAIN(TestImportExport)
#include "TestImportExport.moc"
