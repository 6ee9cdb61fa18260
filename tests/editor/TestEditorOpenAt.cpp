// SPDX-License-Identifier: GPL-3.0-or-later
// The editor opened at one question, as the journal asks for it.

#include "editor/EditorFixture.h"
#include "editor/OpenAt.h"
#include "editor/QuestionForm.h"
#include "editor/TextField.h"

#include <QTest>

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

class TestEditorOpenAt : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every row; m_home outlives them all, so each row's RecoveryStore keeps its
    // copies under the same temporary home's "recovery" folder.
    void initTestCase() { UsePrivateHome(m_home); }
    void opensAtTheRecord_data();
    void opensAtTheRecord();

private:
    QTemporaryDir m_home;
};

// Each row pairs a "file:number" request with whether ShowRecordAt reports success and where the
// window must then stand. The number counts from 1, so "Вопросы2.txt:6" lands on stage 2, row 5.
// Every refused row expects stage 1, row 0 and its first question, where OpenFolder left the
// window: a refused request must not move it.
void TestEditorOpenAt::opensAtTheRecord_data() {
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("question");

    QTest::newRow("first record of stage 1") << "Вопросы1.txt:1" << true << 1 << 0 << "Э1: вопрос 1?";
    QTest::newRow("last record of stage 2") << "Вопросы2.txt:6" << true << 2 << 5 << "Э2: вопрос 6?";
    // The journal names the share's spelling; the folder has the local one.
    QTest::newRow("share spelling") << "вопросы3.txt:2" << true << 3 << 1 << "Э3: вопрос 2?";
    QTest::newRow("beyond the file") << "Вопросы3.txt:5" << false << 1 << 0 << "Э1: вопрос 1?";
    QTest::newRow("no number") << "Вопросы2.txt" << false << 1 << 0 << "Э1: вопрос 1?";
    QTest::newRow("not a stage file") << "рисунок.bmp:1" << false << 1 << 0 << "Э1: вопрос 1?";
}

void TestEditorOpenAt::opensAtTheRecord() {
    QFETCH(QString, at);
    QFETCH(bool, shown);
    QFETCH(int, stage);
    QFETCH(int, row);
    QFETCH(QString, question);

    QTemporaryDir folder;
    WriteStages(folder.path());
    ScriptedDialogs dialogs;
    EditorWindow window(std::make_unique<RecoveryStore>(m_home.filePath(QStringLiteral("recovery"))));
    window.show();
    QVERIFY(window.OpenFolder(folder.path()));
    QCOMPARE(ShowRecordAt(window, at), shown);
    QCOMPARE(window.CurrentStage(), stage);
    QCOMPARE(window.CurrentRow(), row);
    QCOMPARE(window.Form()->Field(RecordField::Question)->Text(), question);
    // ScriptedDialogs counts boxes it was not told to expect, so even a refused request must not
    // raise one.
    QCOMPARE(dialogs.Unexpected, 0);
}

QTEST_MAIN(TestEditorOpenAt)
#include "TestEditorOpenAt.moc"
