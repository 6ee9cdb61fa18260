#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace bravikon::test {

// The bytes of a white Windows bitmap of that size: a picture the game opens.
inline QByteArray BmpBytes(int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace bravikon::test
