// SPDX-License-Identifier: GPL-3.0-or-later
// Another program's questions imported into a stage: what the file cannot hold is skipped as the
// command line skips it, the pictures the import wrote go with its undo and come back with redo,
// and the report names what the checker finds.

#include "editor/EditorFixture.h"
#include "editor/FolderDocument.h"
#include "editor/StageImport.h"
#include "support/Pictures.h"

#include <QUrl>

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

namespace {

// Picture bytes of the given size filled with one colour; the tests compare the folder's file with
// exactly these bytes after import, undo and redo.
QByteArray Png(QSize size) {
    return FilledPicture("PNG", size, Qt::darkGreen);
}

// A Moodle XML question with four answers and, when picture is given, that picture embedded.
QByteArray XmlQuestion(const QString& text, const QString& pictureName = {}, const QByteArray& picture = {}) {
    // With a picture name, the text gains an img tag whose src is @@PLUGINFILE@@/ plus the
    // percent-encoded name, while the file element carries the raw name and the base64 bytes, so
    // «ракета.png» is encoded in one place and plain in the other.
    QByteArray html = text.toUtf8();
    QByteArray file;
    if (!pictureName.isEmpty()) {
        html += " <img src=\"@@PLUGINFILE@@/" + QUrl::toPercentEncoding(pictureName) + "\">";
        file = "<file name=\"" + pictureName.toUtf8() + "\" path=\"/\" encoding=\"base64\">" +
               picture.toBase64() + "</file>";
    }
    // The first answer always has fraction 100 and the other three 0, so every question built here
    // has four answers and the first is the right one.
    return "<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[" + html +
           "]]></text>" + file +
           "</questiontext><answer fraction=\"100\"><text>1</text></answer><answer "
           "fraction=\"0\"><text>2</text>"
           "</answer><answer fraction=\"0\"><text>3</text></answer><answer "
           "fraction=\"0\"><text>4</text></answer>"
           "</question>";
}

// Wraps the question elements in an XML declaration and a quiz root, making the whole source file
// handed to ImportIntoStage.
QByteArray Quiz(const QByteArray& questions) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><quiz>" + questions + "</quiz>";
}

// A chooser that returns nullopt for whatever name it is given.
FormatChooser NoChoice() {
    return [](const QString&) { return std::nullopt; };
}

} // namespace

class TestStageImport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void questionsTheFileCannotHoldAreSkipped_data();
    void questionsTheFileCannotHoldAreSkipped();
    void undoRemovesThePicturesItWrote_data();
    void undoRemovesThePicturesItWrote();
    void reportNamesWhatTheCheckerFlags();

private:
    // Path inside the stage folder, where the import writes the pictures it takes from the source.
    QString folderFile(const QString& name) const { return QDir(m_folder->path()).filePath(name); }
    // Every call writes to the same name, «банк.xml», overwriting the last one; the report test
    // looks for that name in the report.
    QString source(const QByteArray& bytes) {
        const QString path = QDir(m_sources->path()).filePath(QStringLiteral("банк.xml"));
        WriteBytes(path, bytes);
        return path;
    }

    // init replaces all three for each test function and each data row, so no picture or stage
    // edit carries over from one row to the next.
    std::unique_ptr<QTemporaryDir> m_folder, m_sources;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestStageImport::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    m_sources = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // From the counts the tests expect, stage 1 holds 5 records and stage 2 holds 6 before any
    // import.
    WriteStages(m_folder->path());
}

void TestStageImport::cleanup() {
    // Any dialog the script did not expect fails the row; the reset lets the next init start with
    // a fresh count.
    QCOMPARE(m_dialogs->Unexpected, 0);
    m_dialogs.reset();
}

void TestStageImport::questionsTheFileCannotHoldAreSkipped_data() {
    // Each row pairs a text holding one character outside Windows-1251 with how the report must
    // name it: the character in guillemets and its code point.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("a Chinese letter")
        << QStringLiteral("Что значит 力?") << QStringLiteral("вопрос: «力» (U+529B)");
    QTest::newRow("an emoji") << QStringLiteral("Куда летит 🚀?") << QStringLiteral("вопрос: «🚀» (U+1F680)");
}

void TestStageImport::questionsTheFileCannotHoldAreSkipped() {
    QFETCH(QString, text);
    QFETCH(QString, named);
    const QByteArray picture = Png({40, 30});
    FolderDocument document;
    document.Open(m_folder->path());
    // The first question holds both the bad character and a picture, the second is plain, so only
    // the first is skipped.
    const Outcome outcome =
        ImportIntoStage(document, 2,
                        {source(Quiz(XmlQuestion(text, QStringLiteral("ракета.png"), picture) +
                                     XmlQuestion(QStringLiteral("Сколько будет 2+2?"))))},
                        NoChoice());
    // Stage 2 goes from 6 records to 7: only the second question lands, as record 6.
    QCOMPARE(document.Model(2).Count(), 7);
    QCOMPARE(document.Model(2).Record(6).Question, QStringLiteral("Сколько будет 2+2?"));
    const QString report = outcome.Report.join(QLatin1Char('\n'));
    // Questions are numbered from 1 in the source, so the skipped first one is «вопрос 1».
    QVERIFY2(report.contains(QStringLiteral("вопрос 1 пропущен: ")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("нельзя записать в Windows-1251")), qPrintable(report));
    QVERIFY2(report.contains(named), qPrintable(report));
    // A skipped question leaves no picture behind.
    QVERIFY(!QFile::exists(folderFile(QStringLiteral("ракета.png"))));
}

void TestStageImport::undoRemovesThePicturesItWrote_data() {
    // Whether a question of another stage already names the picture when the import runs.
    QTest::addColumn<bool>("namedBefore");
    QTest::newRow("only the import's") << false;
    QTest::newRow("also named by a question of another stage") << true;
}

void TestStageImport::undoRemovesThePicturesItWrote() {
    QFETCH(bool, namedBefore);
    const QByteArray picture = Png({40, 30});
    const QString path = folderFile(QStringLiteral("рычаг.png"));
    FolderDocument document;
    document.Open(m_folder->path());
    if (namedBefore)
        document.EditField(3, 0, RecordField::Picture, QStringLiteral("рычаг.png"));
    ImportIntoStage(
        document, 1,
        {source(Quiz(XmlQuestion(QStringLiteral("Рычаг?"), QStringLiteral("рычаг.png"), picture)))},
        NoChoice());
    // Stage 1 goes from 5 records to 6, and the new record 5 names the picture the import wrote.
    QCOMPARE(document.Model(1).Count(), 6);
    QCOMPARE(document.Model(1).Record(5).Picture, QStringLiteral("рычаг.png"));
    QCOMPARE(ReadBytes(path), picture);

    // Undo drops the record and deletes the picture only when no other question names it; with
    // stage 3 naming it, the file stays.
    document.UndoStep();
    QCOMPARE(document.Model(1).Count(), 5);
    QCOMPARE(QFile::exists(path), namedBefore);
    // Redo puts the record back and writes the same bytes again, even in the row where undo
    // removed the file.
    document.RedoStep();
    QCOMPARE(document.Model(1).Count(), 6);
    QCOMPARE(ReadBytes(path), picture);
    // The checker finds nothing wrong with the picture field of the restored record.
    for (const Problem& problem : document.Model(1).Problems(5))
        QVERIFY2(problem.Field != RecordField::Picture, qPrintable(problem.Message));
}

void TestStageImport::reportNamesWhatTheCheckerFlags() {
    // Far more text than the question's place on the screen holds.
    const QString longText =
        QStringLiteral("Очень длинный вопрос про силу тяжести и вес тела. ").repeated(20);
    FolderDocument document;
    document.Open(m_folder->path());
    const Outcome outcome = ImportIntoStage(
        document, 1, {source(Quiz(XmlQuestion(QStringLiteral("Короткий?")) + XmlQuestion(longText)))},
        NoChoice());
    // The flagged question is still imported, unlike the skipped ones: stage 1 goes from 5 records
    // to 7.
    QCOMPARE(document.Model(1).Count(), 7);
    const QString report = outcome.Report.join(QLatin1Char('\n'));
    // The report counts one remark and names it by source file and question number, 2 being the
    // long one.
    QVERIFY2(report.contains(QStringLiteral("Замечания проверки (1):")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("«банк.xml», вопрос 2: ")), qPrintable(report));
}

QTEST_MAIN(TestStageImport)
#include "TestStageImport.moc"
