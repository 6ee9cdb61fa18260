// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's artwork. At its natural size it is compiled into the program as the pixels
// that are drawn: start-up decodes nothing, and the picture is shown straight from the program's
// own file (the build makes them from assets/artwork.bmp with tools/artwork/ArtworkPixels.cpp).
// Windows drawn larger take the artwork drawn at twice the size from the resources.

#include "screen/QuestionScreen.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

// GCC and Clang take the file as it is; aligned for the drawing code.
asm(".pushsection .rodata\n"
    ".balign 64\n"
    "bravikon_artwork_pixels:\n"
    ".incbin \"" BRAVIKON_ARTWORK_PIXELS "\"\n"
    "bravikon_artwork_pixels_end:\n"
    ".popsection\n");
extern "C" const uchar bravikon_artwork_pixels[];
extern "C" const uchar bravikon_artwork_pixels_end[];

namespace bravikon {

namespace {

// An uncompressed 24-bit bitmap. Reading it here, not through QImage's readers, keeps Qt from
// scanning its image plug-ins, which costs more than the rest of a start-up.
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

QImage LoadLargerArtwork() {
    QFile file(QStringLiteral(":/assets/artwork@2x.bmp"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImage image = DecodeBitmap24(file.readAll());
    image.setDevicePixelRatio(2);
    return image;
}

} // namespace

QImage LoadArtwork() {
    // It covers the same 800 x 600 of the layout either way.
    if (qApp && qApp->devicePixelRatio() > 1)
        return LoadLargerArtwork();
    const qsizetype row = qsizetype(screen::kArtworkSize.width()) * 4;
    if (bravikon_artwork_pixels_end - bravikon_artwork_pixels != row * screen::kArtworkSize.height())
        return {};
    // Read-only: whoever would change it gets a copy.
    return QImage(bravikon_artwork_pixels, screen::kArtworkSize.width(), screen::kArtworkSize.height(), row,
                  QImage::Format_RGB32);
}

} // namespace bravikon
