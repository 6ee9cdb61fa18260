// SPDX-License-Identifier: GPL-3.0-or-later
// bravikon-journal --report and --export, as the program runs them: the figures as JSON and text,
// the gradebook's CSV and the workbook read back, the exit status.

#include "journalview/JournalFixture.h"
#include "journalview/JournalProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace bravikon;
using namespace bravikon::test;

class TestJournalReport : public QObject {
    Q_OBJECT

private slots:
    // Every test runs the built program, so the run stops here unless BRAVIKON_JOURNAL_PROGRAM
    // names an executable. The small journal is built once and shared by the tests that only read
    // it.
    void initTestCase();
    void reportJson();
    void reportJsonFiltered();
    void reportText();
    void exitStatus_data();
    void exitStatus();
    void csvForTheGradebook();
    void csvWithCodesAndUnsafeNames();
    void workbookReadBack();

private:
    // Each report run gets the journal folder and its question files, then whatever the test adds,
    // such as --json or filters.
    QStringList report(const QStringList& more) const {
        return QStringList{QStringLiteral("--report"), m_small->Folder(), QStringLiteral("--questions"),
                           m_small->Questions()} +
               more;
    }
    // The journal is built in initTestCase, after the program check, and is kept for the whole
    // run. csvWithCodesAndUnsafeNames builds its own because it adds a record.
    std::unique_ptr<SmallJournal> m_small;
    QTemporaryDir m_home;
};

void TestJournalReport::initTestCase() {
    QVERIFY(QFileInfo(qEnvironmentVariable("BRAVIKON_JOURNAL_PROGRAM")).isExecutable());
    m_small = std::make_unique<SmallJournal>();
}

void TestJournalReport::reportJson() {
    const Run run = RunJournal(report({QStringLiteral("--json")}), m_home.path());
    QCOMPARE(run.Status, 0);
    // A run that succeeds must also stay silent on stderr, and any message there is printed if it
    // does not.
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(run.Out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject returns its keys sorted, so this checks which keys exist, not the order the
    // program wrote them in.
    QCOMPARE(QStringList(report.keys()),
             (QStringList{"games", "grades", "problems", "questions", "reached"}));
    QCOMPARE(report.value("games").toInt(), 6);
    // The grades in the ladder's order, "" (no grade) last.
    QVERIFY(run.Out.contains(
        QStringLiteral("\"grades\":{\"1-\":3,\"1\":0,\"1+\":0,\"2-\":0,\"2\":0,\"2+\":1,\"3-\":0,"
                       "\"3\":0,\"3+\":0,\"4-\":0,\"4\":0,\"4+\":0,\"5-\":0,\"5\":0,\"5+\":0,\"\":2}")
            .toUtf8()));
    // There is one count per question number: all 6 games reached question 1, 5 reached question
    // 2, and none got past question 7.
    QCOMPARE(report.value("reached").toArray(), (QJsonArray{6, 5, 3, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    const QuestionRecord third = StageRecord(QStringLiteral("8кл"), 1, 2);
    const QuestionRecord stopped = StageRecord(QStringLiteral("8кл"), 2, 1);
    QJsonObject q3, q7;
    // An entry is matched on class as well as wording, because the report keeps a separate entry
    // for each class that saw a question.
    for (const QJsonValue& value : report.value("questions").toArray()) {
        if (value["question"].toString() == third.Question &&
            value["class"].toString() == QStringLiteral("8кл"))
            q3 = value.toObject();
        if (value["question"].toString() == stopped.Question)
            q7 = value.toObject();
    }
    QCOMPARE(report.value("questions").toArray().size(), 9);
    QCOMPARE(QStringList(q3.keys()),
             (QStringList{"answered", "class", "distractors", "facility", "facility_high", "facility_low",
                          "flags", "key", "question", "right", "seconds_median", "shown"}));
    QCOMPARE(q3["key"].toString(), journalview::QuestionKey(third.Question, third.RightAnswer));
    QCOMPARE(q3["shown"].toInt(), 3);
    QCOMPARE(q3["answered"].toInt(), 3);
    QCOMPARE(q3["right"].toInt(), 1);
    // Facility is right over answered: 1 of 3.
    QVERIFY(std::abs(q3["facility"].toDouble() - 1.0 / 3) < 1e-9);
    // These bounds are the 95 % Wilson score interval for 1 success in 3 trials: centre 0.4269,
    // half-width 0.3654, giving 0.0615 to 0.7923.
    QVERIFY(std::abs(q3["facility_low"].toDouble() - 0.061492) < 1e-5);
    QVERIFY(std::abs(q3["facility_high"].toDouble() - 0.792340) < 1e-5);
    QCOMPARE(q3["seconds_median"].toDouble(), 30.0);
    // Visible counts the showings where the 50:50 left an answer on screen. The chosen counts 1 +
    // 1 + 0 are the two wrong picks, which with the one right answer make the 3 answered.
    QCOMPARE(q3["distractors"].toArray(),
             (QJsonArray{QJsonObject{{"answer", third.WrongAnswers[0]}, {"visible", 1}, {"chosen", 1}},
                         QJsonObject{{"answer", third.WrongAnswers[1]}, {"visible", 2}, {"chosen", 1}},
                         QJsonObject{{"answer", third.WrongAnswers[2]}, {"visible", 1}, {"chosen", 0}}}));
    QCOMPARE(q3["flags"].toArray(), QJsonArray());
    // Shown once and never answered (the pupil stopped there): nothing to say.
    QCOMPARE(q7["shown"].toInt(), 1);
    // With no answers the figures are null rather than 0, so a question nobody answered does not
    // look as if it were always missed.
    QVERIFY(q7["facility"].isNull());
    QVERIFY(q7["facility_low"].isNull());
    QVERIFY(q7["seconds_median"].isNull());

    QStringList kinds;
    for (const QJsonValue& problem : report.value("problems").toArray())
        kinds << problem["kind"].toString();
    // The problems keep this order, and the unreadable file is named by its path inside the
    // journal folder.
    QCOMPARE(kinds, (QStringList{"unreadable", "duplicate", "unknown_questions", "unchecked"}));
    QCOMPARE(report.value("problems").toArray().at(0)["file"].toString(), QStringLiteral("8кл/broken.json"));
}

void TestJournalReport::reportJsonFiltered() {
    // 8кл from 03.03: G3, G4, G5 (G6 set aside).
    const Run run =
        RunJournal(report({QStringLiteral("--json"), QStringLiteral("--class"), QStringLiteral("8кл"),
                           QStringLiteral("--from"), QStringLiteral("2026-03-03"), QStringLiteral("--to"),
                           QStringLiteral("2026-03-04")}),
                   m_home.path());
    QCOMPARE(run.Status, 0);
    const QJsonObject report = QJsonDocument::fromJson(run.Out).object();
    QCOMPARE(report.value("games").toInt(), 3);
    // Two of the three games that pass the filters reached the second question.
    QCOMPARE(report.value("reached").toArray().at(1).toInt(), 2);
    QCOMPARE(report.value("grades").toObject().value("1-").toInt(), 1);
    // Two of those three games have no grade, counted under "".
    QCOMPARE(report.value("grades").toObject().value("").toInt(), 2);
}

void TestJournalReport::reportText() {
    const Run run = RunJournal(report({}), m_home.path());
    QCOMPARE(run.Status, 0);
    const QString text = QString::fromUtf8(run.Out);
    // A missing fragment fails with that fragment and the full output. The interval line shows the
    // 6–79 % rounded from the JSON bounds checked in reportJson.
    for (const QString& expected :
         {QStringLiteral("игр 6"), QStringLiteral("Не учтено записей: 2"), QStringLiteral("  1-       3"),
          QStringLiteral("   3      3   63 %"),
          QStringLiteral("показан 3, отвечен 3, верно 1 = 33 % (95 %: 6–79 %), медиана 30 с"),
          QStringLiteral("Петрова Анна (8кл): 2, 2+, 1-, 1-"), QStringLiteral("Замечания"),
          QStringLiteral("8кл/broken.json: не JSON")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + text));
}

// Bad input must exit with 2 and a message that says what is wrong; a good run, even one on an
// empty journal, and --help exit with 0.
void TestJournalReport::exitStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("no such folder") << QStringList{"--report", "/nonexistent/журнал"} << 2 << "нет";
    QTest::newRow("a file, not a folder")
        << QStringList{"--report", "/etc/hostname"} << 2 << "не удаётся прочитать";
    // EMPTY: an empty journal folder of the test's own.
    QTest::newRow("a date not as the help says")
        << QStringList{"--report", "EMPTY", "--from", "01.03.2026"} << 2 << "ГГГГ-ММ-ДД";
    QTest::newRow("export without --to") << QStringList{"--export", "EMPTY"} << 2 << "--to";
    QTest::newRow("export to another kind")
        << QStringList{"--export", "EMPTY", "--to", "EMPTY/journal.ods"} << 2 << ".xlsx";
    QTest::newRow("export where nothing can be written")
        << QStringList{"--export", "EMPTY", "--to", "/nonexistent/journal.csv"} << 2 << "Не удаётся";
    QTest::newRow("an empty journal") << QStringList{"--report", "EMPTY", "--json"} << 0 << "\"games\":0";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--report";
}

// Each row's EMPTY is replaced by a real empty folder. replaceInStrings also rewrites
// "EMPTY/journal.ods" into a path inside that folder.
void TestJournalReport::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const QString empty = m_home.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    arguments.replaceInStrings(QStringLiteral("EMPTY"), empty);
    const Run run = RunJournal(arguments, m_home.path());
    QTEST(run.Status, "status");
    // The message is looked for in stdout and stderr together, since a test row does not say which
    // of the two the program writes it to.
    const QString output = QString::fromUtf8(run.Out + run.Err);
    QVERIFY2(output.contains(says), qPrintable(output));
}

void TestJournalReport::csvForTheGradebook() {
    const QString out = m_home.filePath(QStringLiteral("оценки.csv"));
    const Run run = RunJournal({QStringLiteral("--export"), m_small->Folder(), QStringLiteral("--to"), out,
                                QStringLiteral("--questions"), m_small->Questions()},
                               m_home.path());
    QCOMPARE(run.Status, 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file opens with the UTF-8 byte order mark, and mid(3) skips its three bytes before the
    // text is decoded. Rows end with CRLF and fields are split by semicolons.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines =
        QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header line and the six counted games make 7 lines.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0],
             QStringLiteral(
                 "Дата;Время;Ученик;Логин;Компьютер;Класс;Оценка;Верных ответов;Окончание;Длительность, с"));
    // Newest first; G7 took 3 + 4 s of questions and 5 s more.
    QCOMPARE(lines[1], QStringLiteral("05.03.2026;01:30;Козлов Иван;u;pc01;9кл;1-;1;неверный ответ;12"));
    // A game with no pupil's name shows the login and computer in place of a name and leaves the
    // grade empty.
    QCOMPARE(lines[3], QStringLiteral("03.03.2026;11:10;u8-03 (pc03);u8-03;pc03;8кл;;0;неверный ответ;30"));
    QCOMPARE(lines[6], QStringLiteral("02.03.2026;10:00;Иванов Пётр;u;pc01;8кл;1-;2;неверный ответ;65"));
}

void TestJournalReport::csvWithCodesAndUnsafeNames() {
    SmallJournal small;
    // What a pupil may type as a name must stay text in the spreadsheet.
    journalgen::WriteRecord(
        small.Folder(), MakeGame(QStringLiteral("8кл"), QStringLiteral("=HYPERLINK(\"http://x\";\"5+\")"),
                                 QStringLiteral("2026-03-08T10:00:00+03:00"), {{0, 1}}, GameEnding::Wrong));
    const QString plain = m_home.filePath(QStringLiteral("plain.csv"));
    QCOMPARE(
        RunJournal({QStringLiteral("--export"), small.Folder(), QStringLiteral("--to"), plain}, m_home.path())
            .Status,
        0);
    QFile file(plain);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"));
    // The name starts with '=', so it is written behind an apostrophe and kept as text. Because it
    // holds quotes and a semicolon, the field is quoted and each inner quote doubled.
    QVERIFY2(lines[1].startsWith(
                 QStringLiteral("08.03.2026;10:00;\"'=HYPERLINK(\"\"http://x\"\";\"\"5+\"\")\";u;")),
             qPrintable(lines[1]));

    // Codes in the order of the pupils' first games; the logins stay out.
    const QString coded = m_home.filePath(QStringLiteral("coded.csv"));
    QCOMPARE(RunJournal({QStringLiteral("--export"), small.Folder(), QStringLiteral("--to"), coded,
                         QStringLiteral("--codes"), QStringLiteral("--questions"), small.Questions()},
                        m_home.path())
                 .Status,
             0);
    QFile codedFile(coded);
    QVERIFY(codedFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(codedFile.readAll());
    for (const QString& name : {QStringLiteral("Иванов"), QStringLiteral("Петрова"), QStringLiteral("Козлов"),
                                QStringLiteral("u8-03"), QStringLiteral("HYPERLINK")})
        QVERIFY2(!text.contains(name), qPrintable(name));
    // Here the text is decoded first, so the byte order mark is a single character and mid(1)
    // drops it.
    const QStringList codedLines = text.mid(1).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header line and seven games (the six counted, plus the one added above) make 8 lines.
    // Rows are newest first, so the pupil of the oldest game, on the last line, is «Ученик 1».
    QCOMPARE(codedLines.size(), 8);
    QVERIFY(codedLines[7].startsWith(QStringLiteral("02.03.2026;10:00;Ученик 1;;pc01;")));
    QVERIFY(codedLines[6].startsWith(QStringLiteral("02.03.2026;10:05;Ученик 2;;pc01;")));
    QVERIFY(codedLines[4].startsWith(QStringLiteral("03.03.2026;11:10;Ученик 3;;pc03;")));
    QVERIFY(codedLines[1].startsWith(QStringLiteral("08.03.2026;10:00;Ученик 5;;")));
}

void TestJournalReport::workbookReadBack() {
    const QString out = m_home.filePath(QStringLiteral("журнал.xlsx"));
    const Run run = RunJournal({QStringLiteral("--export"), m_small->Folder(), QStringLiteral("--to"), out,
                                QStringLiteral("--questions"), m_small->Questions(),
                                QStringLiteral("--class"), QStringLiteral("8кл")},
                               m_home.path());
    QCOMPARE(run.Status, 0);
    // ReadSheet counts sheets from 1, in this order.
    QCOMPARE(SheetNames(out), (QStringList{"Игры", "Ученики", "Вопросы", "Ответы"}));

    // Игры: the five games of 8кл, newest first, the moment as Excel's own date.
    const Sheet games = ReadSheet(out, 1);
    // One header row and the five games of 8кл make 6 rows.
    QCOMPARE(games.size(), 6);
    QCOMPARE(games[0].mid(0, 8), (QStringList{"Дата и время", "Ученик", "Логин", "Компьютер", "Класс",
                                              "Оценка", "Верных ответов", "Окончание"}));
    QCOMPARE(games[1].value(1), QStringLiteral("Петрова Анна"));
    // The moment is stored as Excel's day number, so a difference of 1e-6 of a day, under 0.1 s,
    // is allowed.
    QVERIFY(std::abs(games[1].value(0).toDouble() -
                     ExcelTime(At(QStringLiteral("2026-03-04T09:00:00+03:00")))) < 1e-6);
    QCOMPARE(games[1].value(5), QStringLiteral("1-"));
    // The sheet reader gives every cell back as text, numbers included.
    QCOMPARE(games[1].value(6), QStringLiteral("2"));
    QCOMPARE(games[5].value(1), QStringLiteral("Иванов Пётр"));

    // Ученики: Иванов, Петрова, the login on pc03.
    const Sheet pupils = ReadSheet(out, 2);
    // One header row and three pupils make 4 rows.
    QCOMPARE(pupils.size(), 4);
    QStringList petrova;
    for (const QStringList& r : pupils)
        if (r.value(0) == QStringLiteral("Петрова Анна"))
            petrova = r;
    QCOMPARE(petrova.mid(0, 8), (QStringList{"Петрова Анна", "8кл", "2", "2", "2+", "1-", "1-", "1"}));

    // Вопросы: the seven questions of 8кл shown; the third of stage 1 with its wrong answers.
    const Sheet questions = ReadSheet(out, 3);
    // One header row and seven questions make 8 rows.
    QCOMPARE(questions.size(), 8);
    const QuestionRecord third = StageRecord(QStringLiteral("8кл"), 1, 2);
    QStringList row;
    for (const QStringList& r : questions)
        if (r.value(1) == third.Question)
            row = r;
    // The shown, answered and right counts (3, 3, 1) match the JSON entry for the same question in
    // reportJson.
    QCOMPARE(row.mid(0, 9),
             (QStringList{"8кл", third.Question, third.RightAnswer, "вопросы1.txt", "3",
                          journalview::QuestionKey(third.Question, third.RightAnswer), "3", "3", "1"}));
    QVERIFY(std::abs(row.value(9).toDouble() - 1.0 / 3) < 1e-9);
    QCOMPARE(row.value(12), QStringLiteral("30"));
    // From column 18 each wrong answer takes four cells: its text, times visible, times chosen,
    // and chosen over visible, so 1 / 1 = 1 and 1 / 2 = 0.5.
    QCOMPARE(row.mid(18, 8),
             (QStringList{third.WrongAnswers[0], "1", "1", "1", third.WrongAnswers[1], "2", "1", "0.5"}));

    // Ответы: one row per question shown in the five games (3 + 7 + 2 + 1 + 3).
    const Sheet answers = ReadSheet(out, 4);
    // One header row and 3 + 7 + 2 + 1 + 3 = 16 answer rows make 17.
    QCOMPARE(answers.size(), 17);
    // G5's third question: wrong 2 chosen, 50:50 had taken wrong 1 and 3.
    QStringList g5;
    // Only the first match is kept, and rows run newest first, so this is G5's third question
    // rather than G2's.
    for (const QStringList& r : answers)
        if (g5.isEmpty() && r.value(1) == QStringLiteral("Петрова Анна") && r.value(4) == QLatin1String("3"))
            g5 = r; // newest first: G5's before G2's
    // The last cell joins the answers the 50:50 took away with "; ".
    QCOMPARE(g5.mid(6, 5), (QStringList{third.Question, third.WrongAnswers[1], third.RightAnswer, "нет",
                                        third.WrongAnswers[0] + "; " + third.WrongAnswers[2]}));
}

QTEST_MAIN(TestJournalReport)
#include "TestJournalReport.moc"
