// The main window's artwork from the program's resources.

#include "screen/QuestionScreen.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

namespace bravikon {

namespace {

// The artwork is an uncompressed 24-bit bitmap. Reading it here, not through QImage's readers,
// keeps Qt from scanning its image plug-ins during start-up, which costs more than the rest of it.
QImage DecodeBitmap24(const QByteArray& bmp) {
    const auto* d = reinterpret_cast<const uchar*>(bmp.constData());
    if (bmp.size() < 54 || d[0] != 'B' || d[1] != 'M')
        return {};
    const quint32 offset = qFromLittleEndian<quint32>(d + 10);
    const qint32 width = qFromLittleEndian<qint32>(d + 18);
    const qint32 height = qFromLittleEndian<qint32>(d + 22);
    const quint16 bits = qFromLittleEndian<quint16>(d + 28);
    const quint32 compression = qFromLittleEndian<quint32>(d + 30);
    if (bits != 24 || compression != 0 || width <= 0 || width > 8192 || height == 0 || height > 8192 ||
        height < -8192)
        return {};
    const int rows = height < 0 ? -height : height;
    const qsizetype stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    if (offset > quint32(bmp.size()) || qsizetype(bmp.size()) - offset < stride * rows)
        return {};
    QImage image(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const uchar* src = d + offset + stride * (height > 0 ? rows - 1 - y : y); // bottom-up unless negative
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return image;
}

} // namespace

QImage LoadArtwork() {
    // Windows drawn larger than laid out take the artwork drawn at twice the size, so they stay
    // sharp; it covers the same 800 x 600 of the layout.
    const bool larger = qApp && qApp->devicePixelRatio() > 1;
    QFile file(larger ? QStringLiteral(":/assets/artwork@2x.bmp") : QStringLiteral(":/assets/artwork.bmp"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QImage image = DecodeBitmap24(bytes);
    if (image.isNull())
        image.loadFromData(bytes, "BMP");
    if (larger)
        image.setDevicePixelRatio(2);
    return image;
}

} // namespace bravikon
