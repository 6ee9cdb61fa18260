// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures loaded by file name through the game's file access, and how an image control shows them.

#include "support/FakeFiles.h"
#include "toolkit/Toolkit.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWidget>

using namespace bravikon;
using bravikon::test::FakeFiles;

namespace {

// Encodes a solid-colour image of the given size, in the given format (BMP by default), into bytes
// held in memory, ready to be added to the FakeFiles.
QByteArray Picture(const QSize& size, const QColor& color, const char* format = "BMP") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A form with one TImage at 11,96, 286 wide and 272 high; the cropping test grabs exactly this
// box.
class Window : public TForm {
public:
    Window() : TForm(QStringLiteral("Window")) {
        Image2 = new TImage(this, QStringLiteral("Image2"));
        Image2->SetBounds(11, 96, 286, 272);
    }
    TImage* Image2;
};

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void loadsThroughTheFileAccess_data();
    void loadsThroughTheFileAccess();
    void failuresKeepThePreviousPicture_data();
    void failuresKeepThePreviousPicture();
    void drawnAtNaturalSizeFromTheTopLeftAndCropped();
};

// The paths cover a plain name, a name starting with two backslashes, an upper-case extension,
// ICO, PNG, and a dot inside a folder name. Each file must load through the file access.
void TestPicture::loadsThroughTheFileAccess_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("bitmap in the current folder") << "опыт.bmp" << Picture({4, 3}, Qt::red);
    QTest::newRow("bitmap in a grade folder") << "\\\\teacher\\7кл\\опыт.BMP" << Picture({4, 3}, Qt::red);
    QTest::newRow("icon") << "pics\\a.ico" << Picture({16, 16}, Qt::red, "ICO");
    QTest::newRow("png") << "pics\\a.png" << Picture({4, 3}, Qt::red, "PNG");
    QTest::newRow("dot in a folder name") << "v1.2\\a.bmp" << Picture({4, 3}, Qt::red);
}

// Opened must list the path exactly once, unchanged, which shows the load went through the
// FakeFiles. A red pixel at 0,0 shows the picture was decoded.
void TestPicture::loadsThroughTheFileAccess() {
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    FakeFiles files;
    files.Add(path, bytes);
    Window window;
    window.Image2->Picture.LoadFromFile(path);
    QCOMPARE(files.Opened, QStringList{path});
    QCOMPARE(window.Image2->Picture.Graphic().pixelColor(0, 0), QColor(Qt::red));
}

void TestPicture::failuresKeepThePreviousPicture_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("failure"); // 0 missing, 1 fails while read, 2 not a picture
    QTest::addColumn<bool>("inOutError");
    QTest::addColumn<bool>("opened");
    QTest::newRow("missing file") << "pics\\нет.bmp" << 0 << true << true;
    QTest::newRow("read error") << "pics\\a.bmp" << 1 << true << true;
    QTest::newRow("not a picture") << "pics\\a.bmp" << 2 << false << true;
    QTest::newRow("unknown extension, file missing too") << "pics\\a.tif" << 0 << false << false;
    QTest::newRow("unknown extension") << "pics\\a.txt" << 2 << false << false;
}

void TestPicture::failuresKeepThePreviousPicture() {
    QFETCH(QString, path);
    QFETCH(int, failure);
    QFETCH(bool, inOutError);
    QFETCH(bool, opened);
    FakeFiles files;
    files.Add("old.bmp", Picture({4, 3}, Qt::blue));
    if (failure == 1) {
        files.Add(path, Picture({4, 3}, Qt::red));
        files.FailReadAfter(path, 10, QStringLiteral("Input/output error (код 5)"));
    } else if (failure == 2) {
        files.Add(path, QByteArray("Вопрос?\r\n"));
    }
    Window window;
    // A blue picture is loaded first, and Opened is cleared afterwards, so only the opens of the
    // failing load are counted.
    window.Image2->Picture.LoadFromFile("old.bmp");
    files.Opened.clear();

    // Catch clauses are tried in order, so an EInOutError is met by the first clause and any other
    // Exception by the second. Either way, the message must name the path.
    try {
        window.Image2->Picture.LoadFromFile(path);
        QFAIL("no error");
    } catch (const EInOutError& e) {
        QVERIFY2(inOutError, qPrintable(e.Message)); // the file system's own error comes through
        QVERIFY2(e.Message.contains(path), qPrintable(e.Message));
    } catch (const Exception& e) {
        QVERIFY2(!inOutError, qPrintable(e.Message));
        QVERIFY2(e.Message.contains(path), qPrintable(e.Message));
    }
    QCOMPARE(!files.Opened.isEmpty(), opened);
    // Every failure must leave the blue picture in place.
    QCOMPARE(window.Image2->Picture.Graphic().pixelColor(0, 0), QColor(Qt::blue));
}

// A 400×300 picture in the 286×272 box keeps its natural size, anchored at the top left and
// cropped. Pixel 285,271 is the box's last, at 286−1 and 272−1. The first grab is one column
// wider, 287, so that column 286 shows the form's colour. The 10×5 picture ends at 9,4 and does
// not reach 143,136, the box's centre (286/2, 272/2), so it is neither stretched nor centred.
void TestPicture::drawnAtNaturalSizeFromTheTopLeftAndCropped() {
    FakeFiles files;
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    big.setPixelColor(285, 271, Qt::green); // the box's last pixel
    big.setPixelColor(286, 100, Qt::blue);  // one past its right edge
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "BMP");
    files.Add("big.bmp", bytes);
    files.Add("small.bmp", Picture({10, 5}, Qt::yellow));

    Window window;
    window.Color = clBtnFace;
    window.Image2->Picture.LoadFromFile("big.bmp");
    QCOMPARE(window.Image2->Width.Get(), 286); // the box keeps its size
    QImage shown = window.Widget()->grab(QRect(11, 96, 287, 272)).toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(285, 271), QColor(Qt::green));
    QCOMPARE(shown.pixelColor(286, 100), clBtnFace); // cropped

    window.Image2->Picture.LoadFromFile("small.bmp");
    shown = window.Widget()->grab(QRect(11, 96, 286, 272)).toImage();
    QCOMPARE(shown.pixelColor(9, 4), QColor(Qt::yellow)); // not stretched, not centred
    QCOMPARE(shown.pixelColor(10, 4), clBtnFace);
    QCOMPARE(shown.pixelColor(143, 136), clBtnFace);
}

QTEST_MAIN(TestPicture)
#include "TestPicture.moc"
