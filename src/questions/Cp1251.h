// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows-1251, the question files' encoding: the game's one codec, for the game's texts and the
// teachers' tools alike.

#include <QByteArray>
#include <QString>

namespace bravikon {

// The Unicode text of Windows-1251 bytes, exactly as the game shows them. Byte 0x98, which has no
// character, reads as the control U+0098.
QString FromCp1251(const QByteArray& bytes);
// The Windows-1251 bytes of a text. Characters Windows-1251 lacks become nothing rather than "?":
// fit a teacher's text first (ToFileText in FileText.h), which names them.
QByteArray ToCp1251(const QString& text);
// The Windows-1251 byte of every UTF-16 unit, 65536 entries; 0 where there is none.
const unsigned char* Cp1251Bytes();
// True when Windows-1251 has the character (control characters other than tab excluded).
bool FitsCp1251(char32_t character);

} // namespace bravikon
