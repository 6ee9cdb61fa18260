// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Importers: a teacher's question bank from another program (GIFT, Aiken, a spreadsheet's CSV,
// Moodle XML), bytes in, records plus a report out. No file access here but StorePicture.

#include "questions/QuestionFile.h"
#include "questions/QuestionRecord.h"
#include "system/FileAccess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace bravikon {

enum class SourceFormat { Gift, Aiken, Csv, MoodleXml };

// "gift", "aiken", "csv", "moodle".
QString SourceFormatName(SourceFormat format);
std::optional<SourceFormat> SourceFormatFromName(const QString& name);
// From the file name's extension (.gift, .xml, .csv, .tsv), or for .txt (and any other name)
// from the content: GIFT braces, or Aiken's "ANSWER:" lines. nullopt when neither shows.
std::optional<SourceFormat> DetectSourceFormat(const QString& fileName, const QByteArray& bytes);

// A source's encoding, decided on the whole of it: a byte-order mark names it (*marked then
// true); UTF-16 without one shows by its zero bytes; bytes that are UTF-8 but for a few stray
// ones are UTF-8; else Windows-1251.
FileEncoding SourceEncoding(const QByteArray& bytes, bool* marked = nullptr);
// A source's text in that encoding; stray bytes of UTF-8 become U+FFFD.
QString DecodeSource(const QByteArray& bytes);

// One source question that became a record.
struct ImportedQuestion {
    int Number = 0;               // the source's question number, counted from 1
    QuestionRecord Record;        // texts plain and trimmed, not yet fitted to Windows-1251
    QByteArray PictureData;       // a picture embedded in the source; Record.Picture holds its name there
    std::vector<Problem> Changes; // what the import had to change, e.g. the wrong answers it dropped;
                                  // Record is the question's number
};

struct ImportResult {
    std::deque<ImportedQuestion> Questions; // in source order; a deque grows without copying
                                            // what it holds or keeping twice the room
    std::vector<Problem> Skipped;           // in source order; Record is the question's number
    std::optional<Problem> Error;           // the source as a whole could not be read (broken XML)
    std::map<int, QString> Titles;          // by question number: the source's own name for it, if any
};

ImportResult ImportGift(const QByteArray& source);
ImportResult ImportAiken(const QByteArray& source);
ImportResult ImportCsv(const QByteArray& source);
ImportResult ImportMoodleXml(const QByteArray& source);
ImportResult ImportQuestions(SourceFormat format, const QByteArray& source);

// The skip given to a question whose texts hold characters Windows-1251 cannot hold, each named
// as the writer names it; nullopt when the question can be written. Record is the question's
// number.
std::optional<Problem> UnwritableQuestion(const QuestionRecord& record, int number);
// Moves the questions that cannot be written into Skipped (kept in source order) before anything
// of theirs, a picture say, is stored.
void SkipUnwritable(ImportResult& result);

// HTML as plain text: tags dropped, <br> and paragraph ends a space, entities decoded, white
// space runs one space, trimmed. A superscript is written "^" and its characters (10^5, м/с^2),
// a subscript plainly after its letter (v0); each such place, with the word it belongs to, is
// added to rewritten.
QString HtmlToText(const QString& html, QStringList* rewritten = nullptr);
// White space runs one space, trimmed; stray byte-order marks dropped.
QString PlainText(const QString& text);

// Writes an imported picture into folder (either path form; empty: the current folder) under
// name, or a name like it that Windows-1251 can hold and that no different file has; a file of
// that name with the same bytes is used as it is (*created then stays false). Returns the name
// used. Throws EInOutError.
// A picture's name made safe to write beside the question file: no folder part, no controls or
// invisible marks, no device names or trailing dots, only what Windows-1251 can hold.
QString SafePictureName(const QString& name);
QString StorePicture(const QByteArray& data, const QString& name, const QString& folder,
                     FileSystem& files = Files(), bool* created = nullptr);

} // namespace bravikon
