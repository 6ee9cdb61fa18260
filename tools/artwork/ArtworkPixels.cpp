// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the artwork into the pixels the game draws, for the build:
//
//     bravikon_artwork_pixels artwork.bmp artwork.rgb32
//
// writes the picture as QImage::Format_RGB32 rows, top to bottom, in this machine's byte order, so
// that the program shows it straight from its own file without decoding anything at start-up.

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ARTWORK.bmp OUTPUT\n", argv[0]);
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]), "BMP").convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    for (int y = 0; y < image.height(); ++y) {
        const qint64 row = qint64(image.width()) * 4;
        if (out.write(reinterpret_cast<const char*>(image.constScanLine(y)), row) != row)
            return 1;
    }
    return out.flush() ? 0 : 1;
}
