// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture made ready for the game's picture box: decoded to prove it is a picture, written
// under its real format's extension, and made smaller when the box would cut it off. No widgets:
// the importers and the editor's «Уменьшить под окно игры» share it.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace bravikon {

// The box the game draws a question's picture in, at the picture's own size.
inline constexpr QSize kPictureBox{286, 272};
// Larger sources are refused unread: no question picture needs them.
inline constexpr qsizetype kMaxPictureBytes = 16 * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

struct FittedPicture {
    enum class Outcome {
        Kept,       // a format the game shows, small enough (or a metafile): Data is the source's bytes
        Scaled,     // larger than the box: Data is a PNG that fits it
        Converted,  // a format the game cannot show: Data is the same picture as PNG
        Unreadable, // not a picture Qt can read: nothing to write
        TooLarge,   // above kMaxPictureBytes or kMaxPicturePixels: nothing to write
    };
    Outcome What = Outcome::Unreadable;
    QByteArray Data;
    QString Suffix; // the extension Data's format takes ("png", "jpg", "bmp", "gif", "ico", "wmf", "emf")
    QSize Original; // as the source has it (empty when unreadable)
    QSize Size;     // as written
    QString Note;   // what was done, for a report (Russian); empty when Kept

    bool Written() const {
        return What == Outcome::Kept || What == Outcome::Scaled || What == Outcome::Converted;
    }
};

// bytes as a picture for the game's box. Scaling keeps the aspect ratio and is smooth.
FittedPicture FitPicture(const QByteArray& bytes, QSize box = kPictureBox);

// name with its extension made suffix: "схема.jpeg" with "png" is "схема.png".
QString WithSuffix(const QString& name, const QString& suffix);

} // namespace bravikon
