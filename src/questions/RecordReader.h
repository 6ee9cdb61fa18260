// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one reading of the question file format: how a text becomes records of eight lines. The
// game's loader and the teachers' tools both read through it.

#include "questions/QuestionRecord.h"

#include <QtGlobal>

#include <cstring>

namespace bravikon {

struct LineRules {
    // The game ends a line at CR LF or a lone CR only, and keeps a lone LF as text; a text as the
    // teacher wrote it may end lines with LF alone too.
    bool LfEndsLine = false;
    // The text stops where reading the file failed: a last line without its line end was cut
    // short, and is no line.
    bool CutShort = false;
};

namespace reading {

// Where the line starting at pos ends: its CR, (with lfEndsLine) its LF, or end.
inline qsizetype LineEnd(const char* text, qsizetype pos, qsizetype end, bool lfEndsLine) {
    if (!lfEndsLine) {
        const void* cr = std::memchr(text + pos, '\r', std::size_t(end - pos));
        return cr ? static_cast<const char*>(cr) - text : end;
    }
    while (pos < end && text[pos] != '\r' && text[pos] != '\n')
        ++pos;
    return pos;
}

template <typename Char> qsizetype LineEnd(const Char* text, qsizetype pos, qsizetype end, bool lfEndsLine) {
    while (pos < end && text[pos] != Char('\r') && !(lfEndsLine && text[pos] == Char('\n')))
        ++pos;
    return pos;
}

} // namespace reading

// What a text held: its records (a record cut short by the end of the text counts) and its lines.
struct RecordCount {
    qsizetype Records = 0;
    qsizetype Lines = 0;
    // A record has fewer than eight lines (the last one).
    bool LastCutShort() const { return Lines < Records * kRecordFields; }
};

// Reads text[0, end) as records of kRecordFields lines. The end of the text is looked for only
// before a record, so a record cut short still counts; its missing lines are not reported (they
// are empty). Calls line(record, field, begin, size) for every line, in order, records counted
// from 0; the handler may overwrite the byte after the line (its line end). The text is whatever
// came before a Ctrl-Z: finding that is the caller's business.
template <typename Char, typename OnLine>
RecordCount ReadRecordLines(const Char* text, qsizetype end, LineRules rules, OnLine&& line) {
    RecordCount count;
    qsizetype pos = 0;
    while (pos < end) {
        for (int field = 0; field < kRecordFields && pos < end; ++field) {
            const qsizetype start = pos;
            const qsizetype lineEnd = reading::LineEnd(text, pos, end, rules.LfEndsLine);
            if (lineEnd == end && rules.CutShort) {
                pos = end;
                break;
            }
            // Past the line end (CR LF counts as one) before the line is handed on: the handler may
            // overwrite the line end.
            pos = lineEnd;
            if (pos < end) {
                const bool cr = text[pos] == Char('\r');
                ++pos;
                if (cr && pos < end && text[pos] == Char('\n'))
                    ++pos;
            }
            line(count.Records, field, text + start, lineEnd - start);
            ++count.Lines;
        }
        ++count.Records;
    }
    return count;
}

} // namespace bravikon
