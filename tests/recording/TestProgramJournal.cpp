// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, offscreen, played as a pupil would on the samples with the name asked: one
// whole record in a journal of the test's own, true to the sample files.

#include "journal/GameRecord.h"
#include "questions/QuestionFile.h"
#include "recording/PlayedProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace bravikon;
using namespace bravikon::test;
using journal::GameRecord;
using journal::QuestionEntry;

class TestProgramJournal : public QObject {
    Q_OBJECT

private slots:
    void shortGameLeavesOneWholeRecord();
};

void TestProgramJournal::shortGameLeavesOneWholeRecord() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString samples = qEnvironmentVariable("BRAVIKON_SOURCE_DIR") + "/samples";
    QVERIFY(QDir().mkpath(home.filePath("config/Bravikon")));
    QFile settings(home.filePath("config/Bravikon/Bravikon.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nJournalAskName=true\n");
    settings.close();

    // «Игра», the name, «50:50», an answer and its message box, «СТОП» if the game goes on, «НЕТ».
    const ProgramRun run = PlayProgram(
        home.path(), samples,
        "click Label7; name Иванова  Мария ; click Label2; answer; ok; click-if Label4; click Button2");
    const QString& errors = run.errors;
    QVERIFY2(run.ended, "the program did not end");
    QCOMPARE(run.exit, QProcess::NormalExit);
    QVERIFY2(run.status == 0, qPrintable(errors));
    QVERIFY2(!errors.contains("журнал"), qPrintable(errors));

    // One record, under the class, in the user's data folder; nothing else but the lock.
    const QString journalFolder = home.filePath("data/Bravikon/journal");
    QStringList files;
    for (QDirIterator it(journalFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << QDir(journalFolder).relativeFilePath(it.next());
    files.removeAll(".lock");
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.front().startsWith("7кл/") && files.front().endsWith(".json"), qPrintable(files.front()));
    QFile file(journalFolder + "/" + files.front());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<GameRecord> read = journal::FromJson(file.readAll(), &error);
    QVERIFY2(read, qPrintable(error));
    const GameRecord& record = *read;

    QCOMPARE(record.Pupil, QStringLiteral("Иванова Мария"));
    QCOMPARE(record.Class, QStringLiteral("7кл"));
    QCOMPARE(record.Network, false);
    QCOMPARE(record.Source, QDir::toNativeSeparators(QFileInfo(samples).canonicalFilePath()));
    QCOMPARE(record.Computer, QSysInfo::machineHostName());
    QVERIFY(!record.User.isEmpty());
    QVERIFY(record.Started.isValid() && record.Started <= record.Ended);
    QVERIFY(record.Started.secsTo(QDateTime::currentDateTime()) < 300);

    // The first answer was right (then «СТОП» at question 2) or wrong (the game ended there).
    QVERIFY(record.Questions.size() == 1 || record.Questions.size() == 2);
    const QuestionEntry& first = record.Questions.front();
    const bool firstRight = first.Chosen == first.Right;
    QCOMPARE(record.Questions.size(), firstRight ? 2 : 1);
    QCOMPARE(journal::EndingName(record.Ending), QString(firstRight ? "stopped" : "wrong"));
    QCOMPARE(record.Cause, QString());
    QCOMPARE(record.Grade, firstRight ? QStringLiteral("1-") : QString());
    QCOMPARE(record.Right, firstRight ? 1 : 0);
    QCOMPARE(first.Hidden.size(), 2);
    QVERIFY(!first.Hidden.contains(first.Right) && !first.Hidden.contains(first.Chosen) && first.Chosen >= 0);
    if (firstRight)
        QCOMPARE(record.Questions[1].Chosen, -1);

    // Each question is the record of the sample file it names, its answers in some order.
    const QuestionFile stage1 = ReadQuestionFile(samples + "/Вопросы1.txt");
    QVERIFY(!stage1.Unreadable);
    for (const QuestionEntry& entry : record.Questions) {
        QCOMPARE(entry.Stage, 1);
        QCOMPARE(entry.File, QStringLiteral("Вопросы1.txt"));
        QVERIFY(entry.Record >= 1 && entry.Record <= int(stage1.Records.size()));
        const QuestionRecord& sample = stage1.Records[std::size_t(entry.Record - 1)];
        QCOMPARE(entry.Question, sample.Question);
        QCOMPARE(entry.Answers.value(entry.Right), sample.RightAnswer);
        QStringList answers{sample.RightAnswer, sample.WrongAnswers[0], sample.WrongAnswers[1],
                            sample.WrongAnswers[2]};
        QStringList shown = entry.Answers;
        answers.sort();
        shown.sort();
        QCOMPARE(shown, answers);
        QCOMPARE(entry.Key, journal::QuestionKey(sample.Question, sample.RightAnswer));
        QVERIFY(entry.Seconds >= 0 && entry.Seconds < 120);
    }
}

QTEST_GUILESS_MAIN(TestProgramJournal)
#include "TestProgramJournal.moc"
