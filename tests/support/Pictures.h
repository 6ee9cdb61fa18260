// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small real pictures for tests that write or read them.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace bravikon::test {

// A picture of that format ("BMP", "PNG", "JPG"...) and size: white with a red left column.
inline QByteArray SmallPicture(const char* format, QSize size = {8, 6}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y)
        image.setPixel(0, y, qRgb(200, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of that format and size in one colour.
inline QByteArray FilledPicture(const char* format, QSize size, Qt::GlobalColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The bytes of a white Windows bitmap of that size: a picture the game opens.
inline QByteArray BmpBytes(int width = 8, int height = 8) {
    return FilledPicture("BMP", QSize(width, height), Qt::white);
}

} // namespace bravikon::test
