// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's preview against the game's own window: the same question, the same pixels in the
// question panel, the answer bars and the picture box.

#include "editor/EditorFixture.h"
#include "editor/PreviewPane.h"
#include "questions/QuestionFile.h"
#include "screen/QuestionScreen.h"
#include "support/Seams.h"
#include "windows/TForm1.h"

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

class TestEditorPreview : public QObject {
    Q_OBJECT

private slots:
    void previewMatchesTheGame_data();
    void previewMatchesTheGame();
};

void TestEditorPreview::previewMatchesTheGame_data() {
    QTest::addColumn<QStringList>("record");
    QTest::newRow("short, with a picture")
        << QStringList{"Каков вес груза?", "12 Н", "4 Н", "8 Н", "16 Н", "рычаг.bmp", "", ""};
    QTest::newRow("wraps, one answer cut off, an accelerator")
        << QStringList{QString("Тело брошено вертикально вверх со скоростью 20 м/с. ").repeated(5),
                       QString("Очень длинный ответ, который не помещается в полосу ответа целиком"),
                       "R && L",
                       "&Второй",
                       "",
                       "",
                       "",
                       ""};
}

void TestEditorPreview::previewMatchesTheGame() {
    QFETCH(QStringList, record);
    QTemporaryDir folder;
    QVERIFY(QFile::copy(SamplesFolder() + "/рычаг.bmp", folder.filePath("рычаг.bmp")));
    QuestionRecords records(5);
    for (int field = 0; field < kRecordFields; ++field)
        records[0][RecordField(field)] = record[field];
    for (int k = 1; k < 5; ++k)
        records[std::size_t(k)].Question = QStringLiteral("Другой вопрос");
    QVERIFY(SaveQuestionFile(folder.filePath("Вопросы1.txt"), records).Saved());

    // The game: started in that folder, every order left as in the file.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    ScriptedRandom draws;
    RecordingDialogs boxes;
    TForm1 game;
    game.Show();
    QVERIFY(QTest::qWaitForWindowExposed(game.Widget()));
    game.Label7->Click();
    QDir::setCurrent(previous);
    QVERIFY2(boxes.Shown.empty(), qPrintable(boxes.Texts().join('\n')));
    QCOMPARE(game.SpeedButton1->Caption.Get(), record[1]);
    // The panel holds the keyboard focus in the game, and its caret blinks: not part of the question.
    game.Memo1->Widget()->clearFocus();
    const QImage shown = game.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The editor's preview of the same record.
    QuestionScreen screen;
    PreviewPane preview(screen);
    preview.Show(&records[0], folder.path());
    preview.RenderNow();
    const QImage drawn = preview.Image();

    QList<QRect> places{screen::kQuestionPanel, screen::kQuestionPicture};
    for (const QRect& bar : screen::kAnswerBars)
        places << bar;
    for (const QRect& place : places) {
        const QImage expected = shown.copy(place), actual = drawn.copy(place);
        if (expected != actual) {
            expected.save(QDir::temp().filePath("preview-game.png"));
            actual.save(QDir::temp().filePath("preview-editor.png"));
        }
        QVERIFY2(expected == actual, qPrintable(QStringLiteral("differs at %1,%2 %3x%4")
                                                    .arg(place.x())
                                                    .arg(place.y())
                                                    .arg(place.width())
                                                    .arg(place.height())));
    }
    // The picture is there, not the empty box.
    if (!record[5].isEmpty())
        QCOMPARE(drawn.pixelColor(screen::kQuestionPicture.topLeft()),
                 QImage(folder.filePath("рычаг.bmp")).pixelColor(0, 0));
}

QTEST_MAIN(TestEditorPreview)
#include "TestEditorPreview.moc"
