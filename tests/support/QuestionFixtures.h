// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Question files whose bytes matter (line ends, byte 26, a byte-order mark, long lines) with the
// records the game reads from them. Shared by the loader's and the checker's tests.

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <functional>

namespace bravikon::test {

// One record: question, the right answer, three wrong ones, picture, hint, notes picture.
using Record = QByteArrayList;
using Records = QList<Record>;

inline Record MakeRecord(const QByteArray& tag) {
    return {tag + "?",  tag + "+",    tag + "-1",    tag + "-2",
            tag + "-3", tag + ".bmp", tag + " hint", tag + "n.bmp"};
}

inline Record EmptyRecord() {
    return Record(8);
}

// The lines of the records, each followed by lineEnd (the last one too unless lastEnd is false).
inline QByteArray Join(const Records& records, const QByteArray& lineEnd = "\r\n", bool lastEnd = true) {
    QByteArrayList lines;
    for (const Record& record : records)
        lines += record;
    QByteArray bytes = lines.join(lineEnd);
    if (lastEnd && !lines.isEmpty())
        bytes += lineEnd;
    return bytes;
}

struct LoaderCase {
    const char* name;
    QByteArray bytes;
    Records records;
};

inline QList<LoaderCase> LoaderCases() {
    const Record a = MakeRecord("a"), b = MakeRecord("b"), c = MakeRecord("c");
    const QByteArray two = Join({a, b});

    Record cut = MakeRecord("c");
    for (int i = 3; i < 8; ++i)
        cut[i].clear();
    // The file lacks a's first wrong answer: every later line moves up one field.
    const Record shiftedA = {"a?", "a+", "a-2", "a-3", "a.bmp", "a hint", "an.bmp", "b?"};
    const Record shiftedB = {"b+", "b-1", "b-2", "b-3", "b.bmp", "b hint", "bn.bmp", {}};

    Record bom = a;
    bom[0].prepend("\xEF\xBB\xBF");

    const QByteArray longText(200 * 1024, 'x');
    Record longRecord = a;
    longRecord[0] = longText;

    // A CR as the last byte of the first 64 KiB block and its LF as the first of the next.
    Record boundary = a;
    boundary[0] = QByteArray(64 * 1024 - 1, 'y');

    Record lfText = a;
    lfText[0] = "line\nstill the same line";

    QList<LoaderCase> cases = {
        {"empty file", QByteArray(), {}},
        {"8N lines, CR LF after the last", two, {a, b}},
        {"8N lines, no line end after the last", Join({a, b}, "\r\n", false), {a, b}},
        {"lone CR line ends", Join({a, b}, "\r"), {a, b}},
        {"CR and CR LF mixed", Join({a}, "\r") + Join({b}, "\r\n"), {a, b}},
        {"one empty line after the last record", two + "\r\n", {a, b, EmptyRecord()}},
        {"eight empty lines after the last record",
         two + QByteArray("\r\n").repeated(8),
         {a, b, EmptyRecord()}},
        {"nine empty lines after the last record",
         two + QByteArray("\r\n").repeated(9),
         {a, b, EmptyRecord(), EmptyRecord()}},
        {"record cut short", two + "c?\r\nc+\r\nc-1", {a, b, cut}},
        {"a line missing in the middle", Join({a}).replace("a-1\r\n", "") + Join({b}), {shiftedA, shiftedB}},
        {"lone LF line ends: one line",
         Join({a, b}, "\n"),
         {{Join({a, b}, "\n"), {}, {}, {}, {}, {}, {}, {}}}},
        {"lone LF inside a line stays text", Join({lfText}), {lfText}},
        {"LF CR: the LF is text, the CR ends the line",
         "q\n\r" + Join({a}).mid(4),
         {{"q\n", "a+", "a-1", "a-2", "a-3", "a.bmp", "a hint", "an.bmp"}}},
        {"Ctrl-Z in the middle ends the file", two + "\x1A" + Join({c}), {a, b}},
        {"Ctrl-Z inside a record",
         Join({a}) + "b?\r\nb+\x1A\r\nb-1\r\n",
         {a, {"b?", "b+", {}, {}, {}, {}, {}, {}}}},
        {"Ctrl-Z first", "\x1A" + two, {}},
        {"Ctrl-Z between CR and LF", Join({a}, "\r\n", false) + "\r\x1A\n" + Join({b}), {a}},
        {"byte-order mark stays in the first question", "\xEF\xBB\xBF" + two, {bom, b}},
        {"long line across blocks", Join({longRecord, b}), {longRecord, b}},
        {"CR ends a block, LF starts the next", Join({boundary, b}), {boundary, b}},
    };
    return cases;
}

} // namespace bravikon::test
