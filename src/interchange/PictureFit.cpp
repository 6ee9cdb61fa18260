// SPDX-License-Identifier: GPL-3.0-or-later
#include "interchange/PictureFit.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace bravikon {

namespace {

// The formats the game's picture box reads by extension, as Qt names them, and that extension.
QString GameSuffix(const QByteArray& format) {
    // Maps the format name Qt detected to the file extension the game reads. Both "jpeg" and "jpg"
    // give "jpg". Any other format, such as "tiff", gives an empty string, which FitPicture treats
    // as a format the game cannot show, so the picture is converted to PNG.
    if (format == "png")
        return QStringLiteral("png");
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("jpg");
    if (format == "bmp")
        return QStringLiteral("bmp");
    if (format == "gif")
        return QStringLiteral("gif");
    if (format == "ico")
        return QStringLiteral("ico");
    return QString();
}

// "wmf" or "emf" for bytes with a metafile's header, else empty.
QString MetafileSuffix(const QByteArray& bytes) {
    // This is consulted only after Qt has failed to decode the bytes, so these header tests alone
    // decide whether undecodable bytes are kept as a metafile or refused.
    if (bytes.startsWith("\xD7\xCD\xC6\x9A") || bytes.startsWith(QByteArray("\x01\x00\x09\x00", 4)) ||
        bytes.startsWith(QByteArray("\x02\x00\x09\x00", 4)))
        return QStringLiteral("wmf");
    // Requiring more than 44 bytes guarantees that the four bytes at offset 40 exist before they
    // are compared.
    if (bytes.size() > 44 && bytes.startsWith(QByteArray("\x01\x00\x00\x00", 4)) &&
        bytes.mid(40, 4) == " EMF")
        return QStringLiteral("emf");
    return QString();
}

QString SizeText(QSize size) {
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

// Encodes the image as PNG into an in-memory buffer and returns whatever the writer put there.
QByteArray Png(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return png;
}

} // namespace

// The checks run from cheapest to costliest: first the byte count, then the dimensions declared in
// the header, then the full decode, then the metafile fallback, and finally the choice between
// keeping, converting or scaling. Each early return leaves the later fields at their defaults.
FittedPicture FitPicture(const QByteArray& bytes, QSize box) {
    FittedPicture fitted;
    // Checking the byte count first means an oversized source never reaches the image reader. The
    // note gives the limit in whole megabytes: 16 MiB divided by 1024×1024 prints "16".
    if (bytes.size() > kMaxPictureBytes) {
        fitted.What = FittedPicture::Outcome::TooLarge;
        fitted.Note =
            QStringLiteral("картинка не перенесена: она больше %1 МБ").arg(kMaxPictureBytes / (1024 * 1024));
        return fitted;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is judged from the bytes. format() and size()
    // read only the header, which lets the pixel limit refuse a picture before read() allocates
    // memory for it.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    const QSize declared = reader.size();
    // The product is computed in qint64 because an int could overflow, for example 50000×50000. An
    // 8000×6000 picture has 48,000,000 points and is refused. A header that does not state its
    // size gives an invalid size, and the check is skipped.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxPicturePixels) {
        fitted.What = FittedPicture::Outcome::TooLarge;
        fitted.Original = declared;
        fitted.Note =
            QStringLiteral("картинка не перенесена: %1 точек — слишком много").arg(SizeText(declared));
        return fitted;
    }
    const QImage image = reader.read();
    // Metafiles Qt cannot draw; the game draws them through a module of its own, at their size.
    if (image.isNull()) {
        // A metafile is Kept byte for byte. Original and Size stay empty and Note stays empty.
        if (const QString metafile = MetafileSuffix(bytes); !metafile.isEmpty()) {
            fitted.What = FittedPicture::Outcome::Kept;
            fitted.Data = bytes;
            fitted.Suffix = metafile;
            return fitted;
        }
    }
    // The bytes are neither decodable nor a metafile. What keeps its default Unreadable and Data
    // stays empty.
    if (image.isNull()) {
        fitted.Note = QStringLiteral("картинка не перенесена: это не картинка, которую можно прочитать");
        return fitted;
    }
    // Size starts equal to Original; only the Scaled branch changes it.
    fitted.Original = fitted.Size = image.size();
    const QString suffix = GameSuffix(format);
    // Both sides must fit. A 300×200 picture fails against the 286×272 box on width alone.
    const bool fits = image.width() <= box.width() && image.height() <= box.height();
    if (fits && !suffix.isEmpty()) {
        fitted.What = FittedPicture::Outcome::Kept;
        fitted.Data = bytes;
        fitted.Suffix = suffix;
        return fitted;
    }
    // Every outcome past this point writes PNG. A picture that is too large goes through here too,
    // even when its source format is one the game reads.
    fitted.Suffix = QStringLiteral("png");
    if (fits) {
        fitted.What = FittedPicture::Outcome::Converted;
        fitted.Data = Png(image);
        fitted.Note = QStringLiteral("картинка в формате %1, которого игра не показывает, сохранена как PNG")
                          .arg(QString::fromLatin1(format.toUpper()));
        return fitted;
    }
    // With KeepAspectRatio the picture is scaled to the largest size inside the box. For example,
    // 572×400 scales by 0.5 to 286×200.
    const QImage scaled = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.What = FittedPicture::Outcome::Scaled;
    fitted.Size = scaled.size();
    fitted.Data = Png(scaled);
    fitted.Note =
        QStringLiteral("картинка %1 уменьшена до %2, чтобы поместиться в окне игры (%3), и сохранена как PNG")
            .arg(SizeText(fitted.Original), SizeText(fitted.Size), SizeText(box));
    return fitted;
}

// A dot at position 0 is not taken as the start of an extension, so ".png" with "jpg" gives
// ".png.jpg". A name with no dot simply gets the suffix appended.
QString WithSuffix(const QString& name, const QString& suffix) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return stem + QLatin1Char('.') + suffix;
}

} // namespace bravikon
