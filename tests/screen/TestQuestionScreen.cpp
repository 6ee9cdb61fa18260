// SPDX-License-Identifier: GPL-3.0-or-later
// The off-screen question area: what it draws and how it measures texts.

#include "screen/QuestionScreen.h"
#include "support/Pixels.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

using namespace bravikon;

// Each slot builds its own QuestionScreen, so nothing drawn or measured in one test carries into
// the next.
class TestQuestionScreen : public QObject {
    Q_OBJECT

private slots:
    void measuresQuestions_data();
    void measuresQuestions();
    void oneLineAsThePanelLaysItOut();
    void measuresAnswers_data();
    void measuresAnswers();
    void drawsTheQuestionInItsPlaces();
    void pictureThatCannotBeShownIsHidden();
};

void TestQuestionScreen::measuresQuestions_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("fits");
    QTest::newRow("short") << "Что измеряют в ньютонах?" << true;
    QTest::newRow("empty") << "" << true;
    // At 13 characters a repeat, 20 repeats give 260 characters, which must still fit. 60 repeats
    // give 780, which must not.
    QTest::newRow("three lines") << QString("Сила тяжести ").repeated(20) << true;
    QTest::newRow("far too long") << QString("Сила тяжести ").repeated(60) << false;
    // A single 400-character word with no spaces must still be broken across lines, so it
    // overflows instead of counting as one long line.
    QTest::newRow("one unbroken word wraps anywhere") << QString("Ж").repeated(400) << false;
}

void TestQuestionScreen::measuresQuestions() {
    QFETCH(QString, question);
    QFETCH(bool, fits);
    QuestionScreen screen;
    const QuestionFit fit = screen.MeasureQuestion(question);
    QCOMPARE(fit.Fits(), fits);
    // Even the empty question counts as at least one line, and Shown can never exceed Lines.
    QVERIFY(fit.Lines >= 1);
    QVERIFY(fit.Shown <= fit.Lines);
    if (!fits)
        QVERIFY(fit.Shown >= 3); // the panel shows a few whole lines, not none
}

// Up to the panel's edge and past it, word by word: a question measured as one line is one line
// in the panel itself, and one that the panel wraps is not.
void TestQuestionScreen::oneLineAsThePanelLaysItOut() {
    QuestionScreen screen;
    auto* edit = static_cast<QTextEdit*>(screen.Memo1->Widget());
    // Spaced words, a wide letter, narrow spaced letters and a Latin wide letter cross the panel's
    // edge at different lengths, so the boundary is checked for several glyph widths.
    for (const QString& word : {QString("Сила "), QString("Ж"), QString("ii "), QString("W")}) {
        for (int n = 1; n <= 160; ++n) {
            const QString question = word.repeated(n);
            edit->setPlainText(question);
            // The document gets the editor's inner width so that the wrapping, and so the line
            // count, is the panel's own.
            edit->document()->setTextWidth(edit->contentsRect().width());
            int lines = 0;
            // A plain-text question may hold several blocks, so the lines of every block are added
            // up.
            for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
                lines += block.layout()->lineCount();
            const QuestionFit fit = screen.MeasureQuestion(question);
            // Only "one line or more" has to agree; longer counts may differ between the two
            // layouts.
            QVERIFY2((fit.Lines == 1) == (lines == 1),
                     qPrintable(QString("%1 × %2: %3 / %4").arg(word).arg(n).arg(fit.Lines).arg(lines)));
        }
    }
}

void TestQuestionScreen::measuresAnswers_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("fits");
    QTest::newRow("short") << "9,8 м/с2" << true;
    QTest::newRow("long") << QString("Сила упругости пружины ").repeated(4) << false;
    // "&&" shows as one ampersand and "&x" as an underlined x: neither takes the room of "&".
    QTest::newRow("ampersands") << QString("&&").repeated(40) << true;
}

void TestQuestionScreen::measuresAnswers() {
    QFETCH(QString, answer);
    QFETCH(bool, fits);
    QuestionScreen screen;
    const AnswerFit fit = screen.MeasureAnswer(answer);
    // The room is the same for every answer, whatever its text.
    QCOMPARE(fit.Room, 387);
    QCOMPARE(fit.Fits(), fits);
}

void TestQuestionScreen::drawsTheQuestionInItsPlaces() {
    QuestionScreen screen;
    const QString picture = qEnvironmentVariable("BRAVIKON_SOURCE_DIR") + "/samples/рычаг.bmp";
    // ShowQuestion returns an empty string when everything was shown, and a message otherwise.
    QVERIFY(screen.ShowQuestion("Вопрос", {"Один", "Два", "Три", "Четыре"}, picture).isEmpty());
    const QImage image = screen.Render();
    QCOMPARE(image.size(), QSize(800, 600));

    auto count = [&](const QRect& r, auto&& test) { return test::CountPixels(image, r, test); };
    // The question panel must show lime pixels, and each answer bar yellowish ones: red and green
    // above 200, blue below 100.
    QVERIFY(count(screen::kQuestionPanel, [](QColor c) { return c == clLime; }) > 20);
    for (const QRect& bar : screen::kAnswerBars)
        QVERIFY(count(bar, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 100; }) > 10);
    // The picture's top-left pixel at the box's corner.
    QImage bmp(picture);
    QCOMPARE(image.pixelColor(screen::kQuestionPicture.topLeft()), bmp.pixelColor(0, 0));
}

void TestQuestionScreen::pictureThatCannotBeShownIsHidden() {
    QuestionScreen screen;
    // A missing bitmap and a file of another kind both give a message. No picture path gives none,
    // and the picture stays hidden throughout.
    QVERIFY(!screen.ShowQuestion("Вопрос", {}, "/nonexistent/рисунок.bmp").isEmpty());
    QVERIFY(!screen.Image2->Visible);
    QVERIFY(!screen.ShowQuestion("Вопрос", {}, "/nonexistent/рисунок.doc").isEmpty());
    QVERIFY(screen.ShowQuestion("Вопрос", {}, QString()).isEmpty());
    QVERIFY(!screen.Image2->Visible);
}

// QTEST_MAIN, not the guiless form, because QuestionScreen holds a QTextEdit, and widgets need a
// QApplication.
QTEST_MAIN(TestQuestionScreen)
#include "TestQuestionScreen.moc"
