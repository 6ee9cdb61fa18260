// SPDX-License-Identifier: GPL-3.0-or-later
// The metafile module (libbravikon-metafiles), opened at the first wmf or emf picture: wmf through
// libwmf and emf through libemf2svg, both turned into SVG and drawn by Qt SVG at the picture's own
// size on a transparent ground.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdlib>

#ifdef BRAVIKON_HAVE_LIBWMF
#include <libwmf/api.h>
#include <libwmf/svg.h>
#endif
#ifdef BRAVIKON_HAVE_EMF2SVG
#include <emf2svg.h>
#endif

namespace bravikon {

namespace {

// A picture larger than this is a broken header, not a drawing.
constexpr int kLargest = 4096;

QImage Render(const QByteArray& svg, QSize size) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    if (size.isEmpty())
        size = renderer.defaultSize();
    if (size.isEmpty() || size.width() > kLargest || size.height() > kLargest)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

#ifdef BRAVIKON_HAVE_LIBWMF
QImage DecodeWmf(const QByteArray& data) {
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    QByteArray bytes = data; // the library wants a writable buffer
    bytes.detach();
    QByteArray svg;
    unsigned int width = 0, height = 0;
    wmfD_Rect bounds{};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), long(bytes.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bounds) == wmf_E_None &&
        wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None && width > 0 && height > 0 &&
        width <= kLargest && height <= kLargest) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = wmf_stream_create(api, nullptr);
        device->Description = const_cast<char*>("");
        device->bbox = bounds;
        device->width = width;
        device->height = height;
        const bool played = wmf_play(api, 0, &bounds) == wmf_E_None;
        char* buffer = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api, device->out, &buffer, &length);
        if (played && buffer)
            svg = QByteArray(buffer, qsizetype(length));
        // The buffer belongs to the library's allocator, released with the rest below.
    }
    wmf_api_destroy(api);
    return svg.isEmpty() ? QImage() : Render(svg, QSize(int(width), int(height)));
}
#endif

#ifdef BRAVIKON_HAVE_EMF2SVG
// The picture's size on a 96 dpi screen, from the frame in the header (hundredths of a millimetre).
QSize EmfSize(const QByteArray& data) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    // Record type 1 (the header), and the signature " EMF".
    if (data.size() < 44 || qFromLittleEndian<quint32>(d) != 1 ||
        qFromLittleEndian<quint32>(d + 40) != 0x464D4520)
        return {};
    const qint64 left = qFromLittleEndian<qint32>(d + 24), top = qFromLittleEndian<qint32>(d + 28);
    const qint64 right = qFromLittleEndian<qint32>(d + 32), bottom = qFromLittleEndian<qint32>(d + 36);
    const qint64 w = (right - left) * 96 / 2540, h = (bottom - top) * 96 / 2540;
    if (w <= 0 || h <= 0 || w > kLargest || h > kLargest)
        return {};
    return QSize(int(w), int(h));
}

QImage DecodeEmf(const QByteArray& data) {
    const QSize size = EmfSize(data);
    if (size.isEmpty())
        return {};
    QByteArray bytes = data;
    bytes.detach();
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char* out = nullptr;
    size_t length = 0;
    emf2svg(bytes.data(), size_t(bytes.size()), &out, &length, &options);
    const QByteArray svg = out ? QByteArray(out, qsizetype(length)) : QByteArray();
    std::free(out);
    return svg.isEmpty() ? QImage() : Render(svg, size);
}
#endif

bool Supported(const QString& ext) {
#ifdef BRAVIKON_HAVE_LIBWMF
    if (ext == QLatin1String("wmf"))
        return true;
#endif
#ifdef BRAVIKON_HAVE_EMF2SVG
    if (ext == QLatin1String("emf"))
        return true;
#endif
    (void)ext;
    return false;
}

QImage Decode(const QByteArray& data, const QString& ext) {
#ifdef BRAVIKON_HAVE_LIBWMF
    if (ext == QLatin1String("wmf"))
        return DecodeWmf(data);
#endif
#ifdef BRAVIKON_HAVE_EMF2SVG
    if (ext == QLatin1String("emf"))
        return DecodeEmf(data);
#endif
    (void)data;
    (void)ext;
    return {};
}

} // namespace
} // namespace bravikon

// The module's entries; ext in lower case ("wmf"). A picture that cannot be drawn gives a null image.
extern "C" Q_DECL_EXPORT bool bravikon_metafile_supported(const QString* ext) {
    return bravikon::Supported(*ext);
}

extern "C" Q_DECL_EXPORT void bravikon_decode_metafile(const QByteArray* data, const QString* ext,
                                                       QImage* image) {
    *image = bravikon::Decode(*data, *ext);
}
