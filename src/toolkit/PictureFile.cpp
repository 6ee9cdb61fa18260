// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a picture from a file through the game's file access.

#include "system/FileAccess.h"
#include "toolkit/Toolkit.h"

namespace bravikon {

void CheckPictureExtension(const QString& extension, const QString& name);

void TPicture::LoadFromFile(const QString& path) {
    // The extension is what follows the last dot of the file's own name.
    const int slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > slash ? path.mid(dot + 1) : QString();
    // An unknown kind of picture is refused before the file is opened.
    CheckPictureExtension(ext, path);
    // A missing or unreadable file raises the file system's own error.
    const QByteArray data = Files().ReadAll(path);
    LoadFromData(data, ext, path);
}

} // namespace bravikon
