// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/FileText.h"

#include <algorithm>
#include <utility>

namespace bravikon {

namespace {

// The table, ordered by character. Windows-1251 has the non-breaking space and the soft hyphen,
// but a question file is better without them.
const std::vector<StandIn> kStandIns = {
    {0x00A0, " ", "неразрывный пробел"},
    {0x00AD, "", "мягкий перенос"},
    {0x00B2, "^2", "верхний индекс 2"},
    {0x00B3, "^3", "верхний индекс 3"},
    {0x00B4, "'", "знак ударения"},
    {0x00B9, "^1", "верхний индекс 1"},
    {0x00BC, "1/4", "одна четверть"},
    {0x00BD, "1/2", "одна вторая"},
    {0x00BE, "3/4", "три четверти"},
    {0x00D7, "·", "знак умножения"},
    {0x00F7, ":", "знак деления"},
    {0x0391, "A", "греческая Альфа"},
    {0x0392, "B", "греческая Бета"},
    {0x0393, "Г", "греческая Гамма"},
    {0x0394, "дельта", "греческая Дельта"},
    {0x0395, "E", "греческая Эпсилон"},
    {0x0396, "Z", "греческая Дзета"},
    {0x0397, "H", "греческая Эта"},
    {0x0398, "тета", "греческая Тета"},
    {0x0399, "I", "греческая Йота"},
    {0x039A, "K", "греческая Каппа"},
    {0x039B, "лямбда", "греческая Лямбда"},
    {0x039C, "M", "греческая Мю"},
    {0x039D, "N", "греческая Ню"},
    {0x039E, "кси", "греческая Кси"},
    {0x039F, "O", "греческая Омикрон"},
    {0x03A0, "П", "греческая Пи"},
    {0x03A1, "P", "греческая Ро"},
    {0x03A3, "сигма", "греческая Сигма"},
    {0x03A4, "T", "греческая Тау"},
    {0x03A5, "Y", "греческая Ипсилон"},
    {0x03A6, "Ф", "греческая Фи"},
    {0x03A7, "X", "греческая Хи"},
    {0x03A8, "пси", "греческая Пси"},
    {0x03A9, "Ом", "греческая Омега (единица сопротивления)"},
    {0x03B1, "альфа", "греческая альфа"},
    {0x03B2, "бета", "греческая бета"},
    {0x03B3, "гамма", "греческая гамма"},
    {0x03B4, "дельта", "греческая дельта"},
    {0x03B5, "эпсилон", "греческая эпсилон"},
    {0x03B6, "дзета", "греческая дзета"},
    {0x03B7, "эта", "греческая эта"},
    {0x03B8, "тета", "греческая тета"},
    {0x03B9, "йота", "греческая йота"},
    {0x03BA, "каппа", "греческая каппа"},
    {0x03BB, "лямбда", "греческая лямбда"},
    {0x03BC, "µ", "греческая мю (знак микро)"},
    {0x03BD, "ню", "греческая ню"},
    {0x03BE, "кси", "греческая кси"},
    {0x03BF, "o", "греческая омикрон"},
    {0x03C0, "пи", "греческая пи"},
    {0x03C1, "ро", "греческая ро"},
    {0x03C2, "сигма", "греческая сигма"},
    {0x03C3, "сигма", "греческая сигма"},
    {0x03C4, "тау", "греческая тау"},
    {0x03C5, "ипсилон", "греческая ипсилон"},
    {0x03C6, "фи", "греческая фи"},
    {0x03C7, "хи", "греческая хи"},
    {0x03C8, "пси", "греческая пси"},
    {0x03C9, "омега", "греческая омега"},
    {0x03D1, "тета", "греческая тета"},
    {0x03D5, "фи", "греческая фи"},
    {0x1680, " ", "пробел"},
    {0x2000, " ", "пробел"},
    {0x2001, " ", "пробел"},
    {0x2002, " ", "пробел"},
    {0x2003, " ", "пробел"},
    {0x2004, " ", "пробел"},
    {0x2005, " ", "пробел"},
    {0x2006, " ", "пробел"},
    {0x2007, " ", "пробел"},
    {0x2008, " ", "пробел"},
    {0x2009, " ", "узкий пробел"},
    {0x200A, " ", "пробел"},
    {0x200B, "", "пробел нулевой ширины"},
    {0x200C, "", "невидимый разделитель"},
    {0x200D, "", "невидимый соединитель"},
    {0x2010, "-", "дефис"},
    {0x2011, "-", "неразрывный дефис"},
    {0x2012, "–", "цифровое тире"},
    {0x2015, "—", "горизонтальная черта"},
    {0x201B, "'", "кавычка"},
    {0x201F, "\"", "кавычка"},
    {0x202F, " ", "узкий неразрывный пробел"},
    {0x2032, "'", "штрих"},
    {0x2033, "\"", "двойной штрих"},
    {0x205F, " ", "пробел"},
    {0x2060, "", "невидимый соединитель"},
    {0x2070, "^0", "верхний индекс 0"},
    {0x2071, "^i", "верхний индекс i"},
    {0x2074, "^4", "верхний индекс 4"},
    {0x2075, "^5", "верхний индекс 5"},
    {0x2076, "^6", "верхний индекс 6"},
    {0x2077, "^7", "верхний индекс 7"},
    {0x2078, "^8", "верхний индекс 8"},
    {0x2079, "^9", "верхний индекс 9"},
    {0x207A, "^+", "верхний индекс +"},
    {0x207B, "^-", "верхний индекс −"},
    {0x207C, "^=", "верхний индекс ="},
    {0x207D, "^(", "верхний индекс ("},
    {0x207E, "^)", "верхний индекс )"},
    {0x207F, "^n", "верхний индекс n"},
    {0x2080, "0", "нижний индекс 0"},
    {0x2081, "1", "нижний индекс 1"},
    {0x2082, "2", "нижний индекс 2"},
    {0x2083, "3", "нижний индекс 3"},
    {0x2084, "4", "нижний индекс 4"},
    {0x2085, "5", "нижний индекс 5"},
    {0x2086, "6", "нижний индекс 6"},
    {0x2087, "7", "нижний индекс 7"},
    {0x2088, "8", "нижний индекс 8"},
    {0x2089, "9", "нижний индекс 9"},
    {0x208A, "+", "нижний индекс +"},
    {0x208B, "-", "нижний индекс −"},
    {0x208C, "=", "нижний индекс ="},
    {0x208D, "(", "нижний индекс ("},
    {0x208E, ")", "нижний индекс )"},
    {0x2103, "°C", "градус Цельсия"},
    {0x2109, "°F", "градус Фаренгейта"},
    {0x210E, "h", "постоянная Планка"},
    {0x2126, "Ом", "знак ома"},
    {0x2153, "1/3", "одна треть"},
    {0x2154, "2/3", "две трети"},
    {0x2190, "<-", "стрелка влево"},
    {0x2192, "->", "стрелка вправо"},
    {0x21D2, "=>", "двойная стрелка вправо"},
    {0x2206, "дельта", "знак приращения"},
    {0x2212, "-", "знак минус"},
    {0x2215, "/", "знак деления"},
    {0x2219, "·", "точка умножения"},
    {0x2248, "~", "приблизительно равно"},
    {0x2264, "<=", "меньше или равно"},
    {0x2265, ">=", "больше или равно"},
    {0x22C5, "·", "точка умножения"},
    {0x3000, " ", "широкий пробел"},
    {0xFEFF, "", "метка порядка байтов"},
};

// Binary search with lower_bound, so kStandIns must stay sorted by Character in ascending order. A
// character that falls between two rows, such as U+00B1, lands on the row for U+00B2; the equality
// test fails and the result is nullptr. A found row is returned as a pointer into the static
// table.
const StandIn* FindStandIn(char32_t c) {
    auto found = std::lower_bound(kStandIns.begin(), kStandIns.end(), c,
                                  [](const StandIn& row, char32_t key) { return row.Character < key; });
    return found != kStandIns.end() && found->Character == c ? &*found : nullptr;
}

// Mathematical italic and bold letters and digits (what formula editors paste): their plain letter.
QString MathAlphanumeric(char32_t c) {
    // The range is handled as blocks of 52 letters, capitals first, and the offset mod 52 picks
    // the letter. For example, U+1D41A is offset 26, so k is 26 and the result is 'a'.
    if (c >= 0x1D400 && c <= 0x1D6A3) {
        const int k = int((c - 0x1D400) % 52);
        return QString(QChar(k < 26 ? 'A' + k : 'a' + (k - 26)));
    }
    // Digits come in runs of ten, so the offset mod 10 picks the digit. For example, U+1D7D8 is
    // offset 10 and gives '0'.
    if (c >= 0x1D7CE && c <= 0x1D7FF)
        return QString(QChar('0' + int((c - 0x1D7CE) % 10)));
    // An empty string means there is no plain letter; ToFileText tests isEmpty to choose the next
    // case.
    return QString();
}

// Line breaks and tabs: each becomes a space, and then joins the run of white space around it.
bool IsBreakOrTab(char32_t c) {
    // Tab, line feed, vertical tab, form feed and carriage return (0x09–0x0D), plus U+0085, U+2028
    // and U+2029.
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A unit that is written as it stands: Windows-1251 has it, and it is neither a control nor in
// the table.
inline bool KeptAsIs(char16_t c, const unsigned char* table) {
    // Below 0x80 only printable ASCII is kept. Tabs and line breaks fail this test and so reach
    // the slow path, which turns them into spaces.
    if (c < 0x80)
        return c >= 0x20 && c != 0x7F;
    // table is indexed by the UTF-16 unit itself, and a nonzero entry means Windows-1251 has it.
    // U+00A0 and U+00AD are excluded so that they reach their table rows. U+0098 has no row, so it
    // ends up refused.
    return table[c] != 0 && c != 0xA0 && c != 0xAD && c != 0x98;
}

// The Replacement strings are stored as UTF-8, so "·", "µ" and the Cyrillic ones must be decoded,
// not read as Latin-1.
QString FromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Works in two passes. A scan first decides whether anything would change. If something does, a
// rebuild sends every written character through put, which merges runs of spaces.
FileText ToFileText(const QString& text) {
    const unsigned char* const table = Cp1251Bytes();
    // The text is read as raw UTF-16 units, so every Position recorded below is a UTF-16 index,
    // not a character count.
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();

    // Most texts need nothing: share them instead of copying.
    bool plain = true;
    // The scan stops at the first unit not kept as it is, or at a space right after a space. For
    // example, "a  b" fails at i = 2.
    for (qsizetype i = 0; i < size && plain; ++i) {
        const char16_t c = data[i];
        plain = KeptAsIs(c, table) && !(c == u' ' && i > 0 && data[i - 1] == u' ');
    }
    FileText result;
    // Handing back the same QString shares its data. Replacements and Refused stay empty and
    // SpacesJoined stays false.
    if (plain) {
        result.Text = text;
        return result;
    }

    QString out;
    out.reserve(size + 16);
    bool lastSpace = false;
    auto put = [&](QChar c) {
        if (c == QLatin1Char(' ')) {
            if (lastSpace) {
                result.SpacesJoined = true;
                return;
            }
            lastSpace = true;
        } else {
            lastSpace = false;
        }
        out.append(c);
    };
    bool superscriptBefore = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i];
        if (KeptAsIs(unit, table)) {
            superscriptBefore = false;
            put(QChar(unit));
            continue;
        }
        char32_t c = unit;
        qsizetype length = 1;
        // A valid surrogate pair becomes one code point of length 2. A lone surrogate keeps its
        // own value and length 1, matches no case below, and is refused.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            c = QChar::surrogateToUcs4(unit, data[i + 1]);
            length = 2;
        }
        const bool afterSuperscript = std::exchange(superscriptBefore, false);
        // SpacesJoined is set even for a single break, because the break itself has been turned
        // into a space.
        if (IsBreakOrTab(c)) {
            result.SpacesJoined = true;
            put(QLatin1Char(' '));
        } else if (const StandIn* standIn = FindStandIn(c)) {
            // A power is written "^" and its characters: "10⁻¹⁹" is "10^-19", one mark for the run.
            QString replacement = FromUtf8(standIn->Replacement);
            const bool power = replacement.startsWith(QLatin1Char('^'));
            // Each later superscript of a run merges into the previous entry. Replacements.back()
            // exists because the flag is only ever set after a push. For "10⁻¹⁹": ⁻ at i = 2
            // pushes {2, "⁻", "^-"}; ¹ drops its "^", giving {2, "⁻¹", "^-1"}; ⁹ gives {2, "⁻¹⁹",
            // "^-19"}; the output is "10^-19".
            if (power && afterSuperscript) {
                replacement.remove(0, 1);
                result.Replacements.back().Original += text.mid(i, length);
                result.Replacements.back().StandIn += replacement;
            } else {
                result.Replacements.push_back({int(i), text.mid(i, length), replacement});
            }
            for (QChar r : replacement)
                put(r);
            superscriptBefore = power;
            // This skips the low surrogate of a pair. The continue then bypasses the common step
            // at the loop's end, so the skip is done here.
            i += length - 1;
            continue;
        } else if (const QString letter = MathAlphanumeric(c); !letter.isEmpty()) {
            result.Replacements.push_back({int(i), text.mid(i, length), letter});
            put(letter[0]);
        } else {
            // Nothing is written for a refused character. Text simply lacks it, and Fits() returns
            // false.
            result.Refused.push_back({int(i), c});
        }
        // This moves past the low surrogate when the character was a pair.
        i += length - 1;
    }
    result.Text = out;
    return result;
}

QString DescribeCharacter(char32_t character) {
    // The code always has at least four uppercase hex digits: U+00B2 for 0xB2, and U+1D400 for
    // 0x1D400.
    const QString code = QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
    // C0 controls, DEL and the C1 range are named only by their code, so that no invisible
    // character ends up inside a message.
    if (character < 0x20 || (character >= 0x7F && character < 0xA0))
        return QStringLiteral("управляющий символ %1").arg(code);
    // fromUcs4 builds the character from its code point, so characters beyond U+FFFF are shown as
    // one character too.
    return QStringLiteral("«%1» (%2)").arg(QString::fromUcs4(&character, 1), code);
}

// Returns the same static table that FindStandIn searches, so the rows listed elsewhere match what
// is applied here.
const std::vector<StandIn>& StandInTable() {
    return kStandIns;
}

} // namespace bravikon
