// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/FileText.h"
#include "questions/QuestionBank.h"
#include "questions/QuestionFile.h"
#include "support/FakeFiles.h"
#include "support/QuestionFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace bravikon;
using namespace bravikon::test;

namespace {

QuestionRecord MakeQuestion(const QString& tag) {
    // Builds a record from one tag in field order: question "tag?", right answer "tag+", three
    // wrong answers "tag-1" to "tag-3", no picture, hint "tag hint" and an empty last field. For
    // tag "a", saving gives the lines a?, a+, a-1, a-2, a-3, an empty line, a hint and an empty
    // line, as checked at the end of atomicWriteKeepsTheOldFile.
    return {tag + "?", tag + "+", {tag + "-1", tag + "-2", tag + "-3"}, {}, tag + " hint", {}};
}

QByteArray Cp1251(const QString& text) {
    return ToCp1251(text);
}

QByteArray ReadDisk(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as "(missing)" rather than as empty, so a lost file
    // cannot pass a check that expects empty contents, such as the one for new.txt in savesOnDisk.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void WriteDisk(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QVERIFY in a helper records the failure but returns only from this helper, so the calling
    // test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name.
class TestQuestionFile : public QObject {
    Q_OBJECT

private slots:
    void readsAsTheGame_data();
    void readsAsTheGame();
    void wellFormedFilesSaveByteForByte_data();
    void wellFormedFilesSaveByteForByte();
    void formatFaults_data();
    void formatFaults();
    void readsWhatTheTeacherMeant();
    void decodesLikeTheGame();
    void standIns_data();
    void standIns();
    void savingRefusesWhatCannotBeWritten();
    void savingChangesAreReported();
    void atomicWriteKeepsTheOldFile_data();
    void atomicWriteKeepsTheOldFile();
    void savesOnDisk();
    void refusesToReplaceAFileLockedOnPurpose();
    void writeErrorsNameTheFileBeingReplaced();
    void liveCheckOfRecords();
};

// The model's records are the loader's, field for field, for every byte layout the loader knows.
void TestQuestionFile::readsAsTheGame_data() {
    // Each row pairs a file's bytes with the records, as raw Windows-1251 byte fields, that the
    // loader cases say the game reads from it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("records");
    for (const LoaderCase& c : LoaderCases())
        QTest::newRow(c.name) << c.bytes << c.records;
}

void TestQuestionFile::readsAsTheGame() {
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);
    FakeFiles files;
    const QuestionFile file = ParseQuestionFile(bytes, "q.txt", ReadingMode::AsTheGame, files);
    // Sizes are compared first so that the field loop below never indexes past the parsed records.
    QCOMPARE(int(file.Records.size()), records.size());
    for (int k = 0; k < records.size(); ++k) {
        // Each of the kRecordFields fields is compared after decoding the expected bytes from
        // Windows-1251, since the parsed records hold decoded text.
        for (int f = 0; f < kRecordFields; ++f)
            QCOMPARE(file.Records[std::size_t(k)][RecordField(f)], FromCp1251(records[k][f]));
    }
}

void TestQuestionFile::wellFormedFilesSaveByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    // An empty file is well formed: it has no records and must save back to no bytes.
    QTest::addRow("no record") << QByteArray();
    QTest::addRow("two records") << Join({MakeRecord("a"), MakeRecord("b")});
    // Fields in order: question, right answer, three wrong answers, an empty picture, a hint with
    // "§" and an empty last field.
    Record cyrillic = {Cp1251("Чему равна сила тяжести? «№ 1» — ёлка, µ, ±, °, §, …"),
                       Cp1251("mg"),
                       "m/g",
                       "g",
                       "m",
                       {},
                       Cp1251("§ 1, с. 5"),
                       {}};
    QTest::addRow("every Windows-1251 letter") << Join({cyrillic});
    QByteArray all;
    // Collects every byte from 0xC0 to 0xFF and from 0x80 to 0xBF.
    for (int b = 0xC0; b <= 0xFF; ++b)
        all += char(b);
    // 0x98, 0xA0 and 0xAD are left out: in standIns a no-break space becomes a space, a soft
    // hyphen is dropped and U+0098 is refused, so these would not save back unchanged.
    for (int b = 0x80; b <= 0xBF; ++b)
        if (b != 0x98 && b != 0xA0 && b != 0xAD)
            all += char(b);
    QTest::addRow("upper half") << Join({{all, "1", "2", "3", "4", {}, {}, {}}});
    // The Windows-1251 bytes of these letters open the file the way a byte-order mark would, yet
    // the file must still be taken as Windows-1251.
    QTest::addRow("begins like a UTF-16 byte-order mark")
        << Join({{Cp1251("юя?"), "1", "2", "3", "4", {}, {}, {}}});
    QTest::addRow("begins like a UTF-8 byte-order mark")
        << Join({{Cp1251("п»їСила?"), "1", "2", "3", "4", {}, {}, {}}});
    // Spaces at the ends of fields are kept as they are; only runs of spaces are joined.
    QTest::addRow("one space at either end") << Join({{" q ", "1 ", " 2", "3", "4", {}, " ", {}}});
    for (const char* name : {"Вопросы1.txt", "Вопросы2.txt", "Вопросы3.txt"}) {
        // QFINDTESTDATA finds the sample files relative to the test's source, so the test runs
        // from any build folder.
        QFile sample(QFINDTESTDATA(QString("../../samples/") + name));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QTest::addRow("sample %s", name) << sample.readAll();
    }
}

void TestQuestionFile::wellFormedFilesSaveByteForByte() {
    QFETCH(QByteArray, bytes);
    FakeFiles files;
    // Gives the fake files a.bmp and b.bmp, each starting with the BMP signature "BM".
    for (const char* tag : {"a", "b"})
        files.Add(QString("%1.bmp").arg(tag), "BM");
    const QuestionFile file = ParseQuestionFile(bytes, "extra.txt", ReadingMode::AsTheGame, files);
    // On failure, the message lists every format fault the parser found.
    QVERIFY2(file.GameFormat, qPrintable(file.FormatFaults.join("; ")));
    // Sample pictures are not in the fake file system: only the texts' problems count here.
    for (const Problem& problem : file.Problems)
        QVERIFY2(problem.Kind == ProblemKind::PictureMissing, qPrintable(problem.Message));
    // For a well-formed file the literal reading must agree with the game's reading.
    const QuestionFile written = ParseQuestionFile(bytes, "extra.txt", ReadingMode::AsWritten, files);
    QCOMPARE(written.Records, file.Records);

    // An existing file is placed first, so the save replaces it rather than creating it.
    files.Add("extra.txt", "old");
    const SaveResult saved = SaveQuestionFile("extra.txt", file.Records, files);
    QVERIFY2(saved.Saved(), qPrintable(saved.Failure->Message));
    QVERIFY(saved.Changes.empty());
    QCOMPARE(files.Contents["extra.txt"], bytes);
}

void TestQuestionFile::formatFaults_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault");
    const QByteArray a = Join({MakeRecord("a")});
    // The non-ASCII question makes the UTF-8 bytes differ from Windows-1251.
    QTest::addRow("UTF-8") << QString("Что?\r\n").toUtf8() + a << "UTF-8";
    QTest::addRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + a << "меткой порядка байтов";
    // The length argument keeps the trailing NUL byte, which a plain C string would cut off.
    QTest::addRow("UTF-16") << QByteArray("\xFF\xFEq\0", 4) << "UTF-16";
    QTest::addRow("LF line ends") << Join({MakeRecord("a")}, "\n") << "LF без CR";
    QTest::addRow("lone CR line ends") << Join({MakeRecord("a")}, "\r") << "CR без LF";
    // The false argument leaves off the line end after the last line.
    QTest::addRow("no line end after the last line")
        << Join({MakeRecord("a")}, "\r\n", false) << "не кончается";
    QTest::addRow("Ctrl-Z at the end") << a + "\x1A"
                                       << "кончается знаком Ctrl-Z";
    QTest::addRow("text after Ctrl-Z") << a + "\x1A" + a << "после знака Ctrl-Z";
    // A second record with only 2 of its 8 lines makes the fault message read "2 строки из 8".
    QTest::addRow("record cut short") << a + "b?\r\nb+\r\n"
                                      << "2 строки из 8";
}

void TestQuestionFile::formatFaults() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    FakeFiles files;
    const QuestionFile file = ParseQuestionFile(bytes, "q.txt", ReadingMode::AsTheGame, files);
    QVERIFY(!file.GameFormat);
    QVERIFY(!file.IsWellFormed());
    // A fault is matched as a substring of all faults joined, so each row names only a telling
    // part of the message.
    QVERIFY2(file.FormatFaults.join("; ").contains(fault), qPrintable(file.FormatFaults.join("; ")));
}

// A teacher on Linux: UTF-8 and LF line ends. The game sees one record; the teacher meant six.
void TestQuestionFile::readsWhatTheTeacherMeant() {
    QuestionRecords six;
    QStringList lines;
    for (int k = 1; k <= 6; ++k) {
        six.push_back(MakeQuestion(QString("Вопрос %1 ²").arg(k)));
        for (int f = 0; f < kRecordFields; ++f)
            lines << six.back()[RecordField(f)];
    }
    // UTF-8 with LF line ends, as a Linux editor would write it.
    const QByteArray bytes = (lines.join('\n') + '\n').toUtf8();
    FakeFiles files;
    files.Add("q.txt", bytes);

    const QuestionFile game = ReadQuestionFile("q.txt", ReadingMode::AsTheGame, files);
    QCOMPARE(game.Records.size(), std::size_t(1));
    QCOMPARE(game.Encoding, FileEncoding::Utf8);
    // Only a lower bound is checked, so the exact problem list may change without breaking this
    // test.
    QVERIFY(game.Problems.size() >= 2);

    const QuestionFile meant = ReadQuestionFile("q.txt", ReadingMode::AsWritten, files);
    QCOMPARE(meant.Records, six);
    QVERIFY(!meant.GameFormat);
    QVERIFY(!meant.Unreadable);

    // Saving turns it into a file the game reads as six records.
    QVERIFY(SaveQuestionFile("q.txt", meant.Records, files).Saved());
    const QuestionFile saved = ReadQuestionFile("q.txt", ReadingMode::AsTheGame, files);
    QVERIFY(saved.GameFormat);
    QCOMPARE(saved.Records.size(), std::size_t(6));
    QCOMPARE(saved.Records[0].Question, QString("Вопрос 1 ^2?"));

    // UTF-16 with a byte-order mark, CR LF.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = lines.join("\r\n");
    // The QString's UTF-16 code units are copied as they lie in memory, after the FF FE mark; the
    // lines are joined by CR LF with no line end after the last one.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    files.Add("u.txt", utf16);
    QCOMPARE(ReadQuestionFile("u.txt", ReadingMode::AsWritten, files).Records, six);

    // Unreadable: the records read before the error are listed, the error is the one problem.
    files.FailReadAfter("q.txt", 20, "Input/output error (код 5)");
    const QuestionFile cut = ReadQuestionFile("q.txt", ReadingMode::AsTheGame, files);
    QVERIFY(cut.Unreadable);
    QCOMPARE(cut.Records.size(), std::size_t(1));
    QCOMPARE(cut.Problems.size(), std::size_t(1));
    QVERIFY(cut.Problems[0].Message.contains("код 5"));
    // A file that does not exist is flagged Missing rather than producing an error record.
    QVERIFY(ReadQuestionFile("none.txt", ReadingMode::AsTheGame, files).Missing);
}

// Every byte as the system's own Windows-1251 decoder reads it, and back.
void TestQuestionFile::decodesLikeTheGame() {
    QByteArray all;
    // Bytes 1 to 255; NUL is left out.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    // A stateless decoder handles each byte on its own, so the comparison matches FromCp1251
    // without carrying state between calls.
    QStringDecoder system("windows-1251", QStringDecoder::Flag::Stateless);
    QVERIFY(system.isValid());
    QCOMPARE(FromCp1251(all), system.decode(all));
    // Encoding the decoded text must give back every byte.
    QCOMPARE(ToCp1251(FromCp1251(all)), all);
}

void TestQuestionFile::standIns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("replacements");
    QTest::addColumn<QList<int>>("refusedAt");
    QTest::addColumn<bool>("joined");
    using L = QList<int>;
    // Columns: input text, text as written, number of replacements, input positions of refused
    // characters, and whether whitespace was joined.
    QTest::addRow("Windows-1251 text as it is") << "Ёж «№ 5» — 3 µА ±0,1 °C"
                                                << "Ёж «№ 5» — 3 µА ±0,1 °C" << 0 << L{} << false;
    // Three replacements: "²" becomes "^2", "⁻³" becomes "^-3" and "₂" becomes "2".
    QTest::addRow("superscripts and subscripts") << "м/с², 10⁻³ кг, H₂O"
                                                 << "м/с^2, 10^-3 кг, H2O" << 3 << L{} << false;
    // A run of superscripts counts as one replacement with one caret: "⁻¹⁹", "³", "ⁿ⁺¹" and "²"
    // give four.
    QTest::addRow("powers in a row stay one power") << "10⁻¹⁹ Кл, 2³=8, xⁿ⁺¹ ²"
                                                    << "10^-19 Кл, 2^3=8, x^n+1 ^2" << 4 << L{} << false;
    QTest::addRow("Greek of school physics") << "λ = 2 м, ρ, Δt, Ω, μ"
                                             << "лямбда = 2 м, ро, дельтаt, Ом, µ" << 5 << L{} << false;
    // Six replacements: the no-break, thin, narrow no-break and ideographic spaces become spaces,
    // while the zero-width space and the soft hyphen are removed.
    QTest::addRow("odd spaces and invisible marks") << "a\u00A0b\u2009c\u200Bd\u00ADe\u202Ff\u3000g"
                                                    << "a b cde f g" << 6 << L{} << false;
    // Six signs, six replacements; "≤" and "→" each become two characters.
    QTest::addRow("signs") << "2×3 ≈ 6 − 0, x ≤ 5 → ½"
                           << "2·3 ~ 6 - 0, x <= 5 -> 1/2" << 6 << L{} << false;
    QTest::addRow("formula editor letters") << "\U0001D463 = \U0001D446/\U0001D461"
                                            << "v = S/t" << 3 << L{} << false;
    // Joining line breaks, tabs and runs of spaces sets the joined flag but is not counted as a
    // replacement.
    QTest::addRow("line breaks and runs of spaces") << "one\r\ntwo\n\tthree   four"
                                                    << "one two three four" << 0 << L{} << true;
    // The no-break space becomes a space (one replacement); the two spaces side by side are then
    // joined.
    QTest::addRow("a space stand-in beside a space") << "a \u00A0b"
                                                     << "a b" << 1 << L{} << true;
    // Each refused character is dropped and reported at its position in the input: 0, 2 and 4. The
    // two spaces left between them are joined into the single " ".
    QTest::addRow("refused: no clear stand-in") << "∞ ≠ ☺"
                                                << " " << 0 << L{0, 2, 4} << true;
    // The emoji takes two UTF-16 units but is refused once, at position 1.
    QTest::addRow("refused: outside the basic plane") << "a😀b"
                                                      << "ab" << 0 << L{1} << false;
    // The literal is split after "\x01" so that "b" is not read as part of the hex escape. The
    // refused positions are 1 and 3.
    QTest::addRow("refused: controls") << QString("a\x01"
                                                  "b\u0098")
                                       << "ab" << 0 << L{1, 3} << false;
}

void TestQuestionFile::standIns() {
    const std::vector<StandIn>& table = StandInTable();
    for (std::size_t k = 1; k < table.size(); ++k)
        QVERIFY2(table[k - 1].Character < table[k].Character,
                 qPrintable(QString::number(table[k].Character, 16)));

    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(int, replacements);
    QFETCH(QList<int>, refusedAt);
    QFETCH(bool, joined);
    const FileText fitted = ToFileText(text);
    QCOMPARE(fitted.Text, written);
    QCOMPARE(int(fitted.Replacements.size()), replacements);
    QList<int> positions;
    for (const RefusedCharacter& refused : fitted.Refused)
        positions << refused.Position;
    QCOMPARE(positions, refusedAt);
    QCOMPARE(fitted.SpacesJoined, joined);
    // Whatever ToFileText produces must survive Windows-1251 encoding unchanged.
    QCOMPARE(FromCp1251(ToCp1251(fitted.Text)), fitted.Text);
}

void TestQuestionFile::savingRefusesWhatCannotBeWritten() {
    FakeFiles files;
    const QByteArray old = Join({MakeRecord("a")});
    files.Add("q.txt", old);
    QuestionRecords records = {MakeQuestion("a"), MakeQuestion("b")};
    records[1].WrongAnswers[1] = "x ≠ y";
    const SaveResult result = SaveQuestionFile("q.txt", records, files);
    QVERIFY(!result.Saved());
    QCOMPARE(result.Refused.size(), std::size_t(1));
    QCOMPARE(result.Refused[0].Kind, ProblemKind::NoStandIn);
    // Records and character positions in reports count from 1: records[1] is reported as record 2,
    // and "≠" at index 2 of "x ≠ y" is "знак 3".
    QCOMPARE(result.Refused[0].Record, 2);
    QCOMPARE(result.Refused[0].Field, RecordField::WrongAnswer2);
    QCOMPARE(result.Failure->Kind, ProblemKind::NoStandIn);
    QVERIFY2(result.Failure->Message.contains("запись 2, неверный ответ 2: «≠» (U+2260) (знак 3)"),
             qPrintable(result.Failure->Message));
    // A refused save touches nothing: the old bytes stay and no rename happens.
    QCOMPARE(files.Contents["q.txt"], old);
    QVERIFY(files.Renamed.isEmpty());
}

void TestQuestionFile::savingChangesAreReported() {
    FakeFiles files;
    QuestionRecords records = {MakeQuestion("a")};
    // "²" appears twice but is reported once, so the question gets three changes: "⁸", "²" and
    // "λ".
    records[0].Question = "v = 3·10⁸ м/с², а λ²?";
    // The line break inside the hint is reported as joined whitespace, not as a replacement.
    records[0].Hint = "строка\nвторая";
    const SaveResult result = SaveQuestionFile("q.txt", records, files);
    QVERIFY(result.Saved());
    QStringList messages;
    for (const Problem& change : result.Changes)
        messages << QString("%1 %2").arg(change.Record).arg(change.Message);
    QCOMPARE(
        messages,
        QStringList({"1 вопрос: «⁸» (U+2078) заменён на «^8»", "1 вопрос: «²» (U+00B2) заменён на «^2»",
                     "1 вопрос: «λ» (U+03BB) заменён на «лямбда»",
                     "1 подсказка: переводы строк, табуляции и пробелы подряд заменены одним пробелом"}));
    // Splitting on LF leaves the CR at the end of the first saved line.
    QCOMPARE(files.Contents["q.txt"].split('\n')[0], Cp1251("v = 3·10^8 м/с^2, а лямбда^2?\r"));
}

void TestQuestionFile::atomicWriteKeepsTheOldFile_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<qint64>("afterBytes");
    // Each row names the file operation that fails, and for Write the number of bytes written
    // before it fails.
    QTest::addRow("temporary file cannot be made") << int(FileOperation::Create) << qint64(0);
    QTest::addRow("disk full half-way") << int(FileOperation::Write) << qint64(30);
    QTest::addRow("sync fails") << int(FileOperation::Sync) << qint64(0);
    QTest::addRow("rename fails") << int(FileOperation::Rename) << qint64(0);
}

void TestQuestionFile::atomicWriteKeepsTheOldFile() {
    QFETCH(int, operation);
    QFETCH(qint64, afterBytes);
    FakeFiles files;
    const QByteArray old = Join({MakeRecord("old")});
    files.Add("q.txt", old);
    // The failure is keyed by the target name, yet it must hit the temporary file as well, since
    // the old q.txt has to stay unchanged.
    files.Failures["q.txt"] = {FileOperation(operation), afterBytes, "No space left on device (код 28)"};

    const SaveResult result = SaveQuestionFile("q.txt", {MakeQuestion("a"), MakeQuestion("b")}, files);
    QVERIFY(!result.Saved());
    QCOMPARE(result.Failure->Kind, ProblemKind::FileFailed);
    QVERIFY2(result.Failure->Message.contains("код 28"), qPrintable(result.Failure->Message));
    QCOMPARE(files.Contents["q.txt"], old);
    // Only q.txt remains, so the temporary file is left behind on no failure path.
    QCOMPARE(files.Contents.size(), std::size_t(1)); // no temporary file left behind

    files.Failures.clear();
    QVERIFY(SaveQuestionFile("q.txt", {MakeQuestion("a")}, files).Saved());
    // A successful save syncs before it replaces the file.
    QVERIFY(!files.Synced.isEmpty());
    QCOMPARE(files.Contents["q.txt"], Cp1251("a?\r\na+\r\na-1\r\na-2\r\na-3\r\n\r\na hint\r\n\r\n"));
}

// On a real disk: the permissions stay, a link stays a link, nothing is left beside the file.
void TestQuestionFile::savesOnDisk() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Вопросы1.txt");
    WriteDisk(path, "old");
    // Mode 0640 must survive the save, which replaces the file.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(SaveQuestionFile(path, {MakeQuestion("a")}).Saved());
    QCOMPARE(ReadDisk(path), Cp1251("a?\r\na+\r\na-1\r\na-2\r\na-3\r\n\r\na hint\r\n\r\n"));
    // The 0x7777 mask keeps only Qt's permission flags. Mode 0640 shows as read and write for
    // owner and user plus read for group.
    QCOMPARE(QFileInfo(path).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                         QFileDevice::ReadGroup);

    // Saving through a symbolic link must update its target and leave the link a link.
    QVERIFY(QFile::link(path, dir.filePath("link.txt")));
    QVERIFY(SaveQuestionFile(dir.filePath("link.txt"), {MakeQuestion("b")}).Saved());
    QVERIFY(QFileInfo(dir.filePath("link.txt")).isSymLink());
    QVERIFY(ReadDisk(path).startsWith("b?"));

    // A new file in the game's path form; a folder that is not there.
    QVERIFY(
        SaveQuestionFile(QDir::toNativeSeparators(dir.path()).replace('/', '\\') + "\\new.txt", {}).Saved());
    QCOMPARE(ReadDisk(dir.filePath("new.txt")), QByteArray());
    const SaveResult missing = SaveQuestionFile(dir.filePath("no/such.txt"), {});
    QVERIFY(!missing.Saved());
    QVERIFY(!missing.Failure->Message.isEmpty());
    // Hidden files are counted too, so a leftover temporary file with a dot name would fail the
    // count of three: Вопросы1.txt, link.txt and new.txt.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestQuestionFile::refusesToReplaceAFileLockedOnPurpose() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Вопросы1.txt");
    WriteDisk(path, "old");
    // Read-only for everyone, root too: its owner locked it.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    const SaveResult result = SaveQuestionFile(path, {MakeQuestion("a")});
    QVERIFY(!result.Saved());
    QVERIFY2(result.Failure->Message.contains("Вопросы1.txt") &&
                 result.Failure->Message.contains("только для чтения"),
             qPrintable(result.Failure->Message));
    QCOMPARE(ReadDisk(path), QByteArray("old"));
    // The refused save leaves no temporary file beside the original.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Given write permission again, it is replaced.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    QVERIFY(SaveQuestionFile(path, {MakeQuestion("a")}).Saved());
}

void TestQuestionFile::writeErrorsNameTheFileBeingReplaced() {
    // A write that fails half-way (here: a file size limit, as a full disk would) is reported
    // under the name of the file the teacher knows, not the temporary one.
    QTemporaryDir dir;
    const QString path = dir.filePath("Вопросы1.txt");
    WriteDisk(path, "old");
    struct rlimit before;
    // The old limit is saved so it can be put back after the write.
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    // SIGXFSZ is ignored so that exceeding the limit fails the write with an error instead of
    // ending the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // A limit of 16 bytes makes the 100-byte write below fail part-way.
    small.rlim_cur = 16;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    try {
        WriteFileAtomically(path, QByteArray(100, 'x'));
    } catch (const EInOutError& failure) {
        error = failure.Message;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    // The error must quote the real path in «» and give the too-large reason.
    QVERIFY2(error.contains("«" + path + "»") && error.contains("слишком велик"), qPrintable(error));
    QCOMPARE(ReadDisk(path), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// What the editor shows while the teacher types: the checker's rules on unsaved records.
void TestQuestionFile::liveCheckOfRecords() {
    FakeFiles files;
    // The picture lies in the folder "класс", written with a backslash separator, and only a.bmp
    // exists.
    files.Add("класс\\a.bmp", "BM");
    // The record built by default is entirely empty and becomes record 3.
    QuestionRecords records = {MakeQuestion("a"), MakeQuestion("b"), QuestionRecord(), MakeQuestion("c")};
    records[0].Picture = "a.bmp";
    records[1].Picture = "b.bmp";
    // Wrong answer 3 now equals the right answer "b+".
    records[1].WrongAnswers[2] = "b+";
    records[3].Question.clear();
    // The double space in the hint is reported as spaces that saving will join.
    records[3].Hint = "§ 2  повторить";
    QStringList found;
    QList<ProblemKind> kinds;
    for (const Problem& problem : CheckRecords(records, 2, "класс", files)) {
        // Each problem reads as record number, field index and message; -1 stands for no field and
        // record 0 for the file as a whole. Field 4 is wrong answer 3, 5 the picture, 0 the
        // question and 6 the hint.
        found << QString("%1 %2 %3")
                     .arg(problem.Record)
                     .arg(problem.Field ? int(*problem.Field) : -1)
                     .arg(problem.Message);
        kinds << problem.Kind;
    }
    QCOMPARE(found,
             QStringList({"0 -1 в файле 4 записи, а этап 2 показывает 6 вопросов: игре не хватит вопросов",
                          "2 4 одинаковые ответы: верный ответ и неверный ответ 3",
                          "2 5 картинка «b.bmp» не найдена рядом с файлом",
                          "3 -1 запись пуста: в игре это пустой вопрос с пустыми ответами (лишние пустые "
                          "строки в конце файла?)",
                          "4 0 пустой текст: вопрос",
                          "4 6 подсказка: табуляция или несколько пробелов подряд; при сохранении станут "
                          "одним пробелом"}));
    QCOMPARE(kinds, QList<ProblemKind>({ProblemKind::TooFewRecords, ProblemKind::SameAnswers,
                                        ProblemKind::PictureMissing, ProblemKind::EmptyRecord,
                                        ProblemKind::EmptyText, ProblemKind::SpacesJoined}));
    // One clean record with stage 0 and a folder ending in "/" gives no problems.
    QVERIFY(CheckRecords({MakeQuestion("a")}, 0, "класс/", files).empty());
    // Stage 3 shows 4 questions, so 3 records give exactly one problem: too few records.
    const auto three = CheckRecords({MakeQuestion("a"), MakeQuestion("b"), MakeQuestion("c")}, 3, {}, files);
    QCOMPARE(three.size(), std::size_t(1));
    QCOMPARE(three[0].Message,
             QString("в файле 3 записи, а этап 3 показывает 4 вопроса: игре не хватит вопросов"));
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestQuestionFile)
#include "TestQuestionFile.moc"
