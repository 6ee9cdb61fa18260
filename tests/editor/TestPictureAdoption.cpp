// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures for questions, without the window: adopted next to the question files, and pictures
// larger than the game's box made to fit it, as copies, in one undoable step.

#include "editor/EditorFixture.h"
#include "editor/FolderDocument.h"
#include "editor/PictureAdoption.h"
#include "questions/QuestionFile.h"

#include <QImage>
#include <QPainter>

using namespace bravikon;
using namespace bravikon::editor;
using namespace bravikon::test;

namespace {

// Fits the game's 286 x 272 box, its sides in the proportion of the original's, to a pixel.
bool FitsTheBox(const QSize& size, QSize original) {
    // The height a picture gets at the full box width while keeping its proportion. For 600 × 400
    // this is 286 · 400 / 600 ≈ 190.7, so 286 × 191 fits; 1024 × 768 gives 214.5.
    const double height = 286.0 * original.height() / original.width();
    // Checks fitting by width only; both pictures used here are wider than the box's proportion.
    return size.width() == 286 && size.height() <= 272 && std::abs(size.height() - height) <= 1;
}

// A picture of the given size with something drawn across it.
void WritePicture(const QString& path, QSize size) {
    // An opaque white RGB32 image with a 5-pixel black diagonal, so the picture is not a single
    // colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 5));
    painter.drawLine(0, 0, size.width(), size.height());
    painter.end();
    QVERIFY(image.save(path));
}

} // namespace

// Tests PictureAdoption over a FolderDocument, with dialogs answered from a script.
class TestPictureAdoption : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh folder holding all three stages, plus a fresh dialog script.
    void init();
    // Fails the test if any dialog had no scripted answer, then drops the script.
    void cleanup();
    void everyLargePictureIsMadeToFitInOneStep();
    void aLargePictureIsOfferedSmallerWhenAdopted_data();
    void aLargePictureIsOfferedSmallerWhenAdopted();

private:
    QString file(const QString& name) const { return QDir(m_folder->path()).filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestPictureAdoption::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    WriteStages(m_folder->path());
}

void TestPictureAdoption::cleanup() {
    QCOMPARE(m_dialogs->Unexpected, 0);
    m_dialogs.reset();
}

// The 600 × 400 picture exceeds the box; the 200 × 100 one fits.
void TestPictureAdoption::everyLargePictureIsMadeToFitInOneStep() {
    WritePicture(file("схема.png"), {600, 400});
    WritePicture(file("малая.png"), {200, 100});
    const QByteArray original = ReadBytes(file("схема.png"));
    FolderDocument document;
    document.Open(m_folder->path());
    // The same large picture is used in three records across stages 1 and 3.
    document.EditField(1, 0, RecordField::Picture, QStringLiteral("схема.png"));
    document.EditField(1, 1, RecordField::Picture, QStringLiteral("схема.png"));
    document.EditField(3, 2, RecordField::Picture, QStringLiteral("схема.png"));
    document.EditField(1, 2, RecordField::Picture, QStringLiteral("малая.png"));
    PictureAdoption pictures(document, nullptr);
    QVERIFY(pictures.TooLarge(1, 0));
    QVERIFY(!pictures.TooLarge(1, 2));
    // Row 3 has no picture, and an absent picture does not count as too large.
    QVERIFY(!pictures.TooLarge(1, 3)); // none

    const Outcome outcome = pictures.ShrinkAll();
    // The status must mention one picture made, even though three records use it.
    QVERIFY2(outcome.Status.contains(QStringLiteral("1")), qPrintable(outcome.Status));
    const QString fitted = document.Model(1).Record(0).Picture;
    QCOMPARE(fitted, QStringLiteral("схема (для игры).png"));
    // All three records share one copy.
    QCOMPARE(document.Model(1).Record(1).Picture, fitted);
    QCOMPARE(document.Model(3).Record(2).Picture, fitted);
    QCOMPARE(document.Model(1).Record(2).Picture, QStringLiteral("малая.png"));
    QVERIFY(FitsTheBox(QImage(file(fitted)).size(), {600, 400}));
    // Fitting writes a new file and leaves the source bytes as they were.
    QCOMPARE(ReadBytes(file("схема.png")), original); // the teacher's own file stays
    QVERIFY(!pictures.TooLarge(1, 0));

    // One step back, for all of them.
    document.UndoStep();
    QCOMPARE(document.Model(1).Record(0).Picture, QStringLiteral("схема.png"));
    QCOMPARE(document.Model(3).Record(2).Picture, QStringLiteral("схема.png"));
}

// Each row pairs the button pressed with the picture field expected after adoption; cancelling
// leaves the field empty.
void TestPictureAdoption::aLargePictureIsOfferedSmallerWhenAdopted_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("picture");
    QTest::newRow("smaller") << "Уменьшить"
                             << "фото (для игры).png";
    QTest::newRow("as it is") << "Оставить как есть"
                              << "фото.png";
    QTest::newRow("cancel") << "Отмена"
                            << "";
}

void TestPictureAdoption::aLargePictureIsOfferedSmallerWhenAdopted() {
    QFETCH(QString, answer);
    QFETCH(QString, picture);
    // The photo lives outside the question folder, so adopting it copies it in.
    QTemporaryDir elsewhere;
    const QString photo = QDir(elsewhere.path()).filePath(QStringLiteral("фото.png"));
    WritePicture(photo, {1024, 768});
    FolderDocument document;
    document.Open(m_folder->path());
    m_dialogs->Answers = {answer};
    PictureAdoption(document, nullptr).Adopt(2, 1, RecordField::Picture, photo);
    // Exactly one question is asked, and it states the picture's size.
    QCOMPARE(m_dialogs->Questions.size(), std::size_t(1));
    QVERIFY(m_dialogs->Questions.front().text.contains(QStringLiteral("1024 × 768")));
    QCOMPARE(document.Model(2).Record(1).Picture, picture);
    if (answer == QStringLiteral("Уменьшить")) {
        QVERIFY(FitsTheBox(QImage(file(picture)).size(), {1024, 768}));
        // Only the shrunk copy is brought in, not the original under its own name.
        QVERIFY(!QFileInfo::exists(file("фото.png")));
    }
    // A notes picture has its own window: nothing is asked.
    m_dialogs->Questions.clear();
    // Runs in every row, whatever was answered above; the notes picture is copied unchanged.
    PictureAdoption(document, nullptr).Adopt(2, 1, RecordField::NotesPicture, photo);
    QVERIFY(m_dialogs->Questions.empty());
    QCOMPARE(document.Model(2).Record(1).NotesPicture, QStringLiteral("фото.png"));
}

QTEST_MAIN(TestPictureAdoption)
#include "TestPictureAdoption.moc"
