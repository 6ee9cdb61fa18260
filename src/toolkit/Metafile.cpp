// Windows metafiles (wmf, emf).

#include <QImage>
#include <QString>

namespace bravikon {

bool MetafileSupported(const QString&) { return false; }

QImage DecodeMetafile(const QByteArray&, const QString&) { return {}; }

} // namespace bravikon
