// Decoding pictures by the extension of their file name.

#include "questions/Errors.h"
#include "toolkit/Toolkit.h"

#include <QImage>

namespace bravikon {

namespace {

// What Qt decodes itself, by extension.
const char* QtFormat(const QString& ext) {
    if (ext == QLatin1String("bmp"))
        return "BMP";
    if (ext == QLatin1String("ico"))
        return "ICO";
    if (ext == QLatin1String("png"))
        return "PNG";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "JPG";
    if (ext == QLatin1String("gif"))
        return "GIF";
    return nullptr;
}

} // namespace

// Metafiles (Metafile.cpp): a null image when they cannot be drawn.
QImage DecodeMetafile(const QByteArray& data, const QString& ext);

bool MetafileSupported(const QString& ext);

void CheckPictureExtension(const QString& extension, const QString& name) {
    const QString ext = extension.toLower();
    if (!QtFormat(ext) && !MetafileSupported(ext))
        throw Exception(QStringLiteral("Рисунок «%1» не открыт: файлы с расширением «.%2» не поддерживаются.")
                            .arg(name, extension));
}

void TPicture::LoadFromData(const QByteArray& data, const QString& extension, const QString& name) {
    CheckPictureExtension(extension, name);
    const QString ext = extension.toLower();
    QImage image;
    if (const char* format = QtFormat(ext))
        image.loadFromData(data, format);
    else
        image = DecodeMetafile(data, ext);
    if (image.isNull())
        throw Exception(
            QStringLiteral("Рисунок «%1» не открыт: файл повреждён или это не рисунок.").arg(name));
    Assign(image);
}

} // namespace bravikon
