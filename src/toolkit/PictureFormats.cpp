// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding pictures by the extension of their file name.

#include "system/Modules.h"
#include "system/Problem.h"
#include "toolkit/Toolkit.h"

#include <QImage>

#include <cstdio>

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

// Metafiles are drawn by a module of their own, opened at the first one, so that its libraries
// cost nothing to the many question files without one. Without the module they count as a kind
// of picture the game cannot show, and one line on standard error says why.
struct MetafileModule {
    bool (*supported)(const QString* ext) = nullptr;
    void (*decode)(const QByteArray* data, const QString* ext, QImage* image) = nullptr;

    MetafileModule() {
        const QString name = QStringLiteral("bravikon-metafiles");
        QString error;
        supported = reinterpret_cast<decltype(supported)>(
            ModuleFunction(name, "bravikon_metafile_supported", &error));
        if (supported)
            decode =
                reinterpret_cast<decltype(decode)>(ModuleFunction(name, "bravikon_decode_metafile", &error));
        if (!supported || !decode) {
            supported = nullptr;
            std::fprintf(stderr, "bravikon: рисунки wmf и emf не показываются: %s\n", qUtf8Printable(error));
            std::fflush(stderr);
        }
    }
};

const MetafileModule& Metafiles() {
    static const MetafileModule module;
    return module;
}

bool MetafileSupported(const QString& ext) {
    if (ext != QLatin1String("wmf") && ext != QLatin1String("emf"))
        return false;
    return Metafiles().supported && Metafiles().supported(&ext);
}

// A null image when the picture cannot be drawn; only for extensions MetafileSupported accepts.
QImage DecodeMetafile(const QByteArray& data, const QString& ext) {
    QImage image;
    if (Metafiles().decode)
        Metafiles().decode(&data, &ext, &image);
    return image;
}

} // namespace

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
