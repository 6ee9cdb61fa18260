#pragma once

// Importers: a teacher's question bank from another program (GIFT, Aiken, a spreadsheet's CSV,
// Moodle XML), bytes in, records plus a report out. No file access here but StorePicture.

#include "system/FileAccess.h"
#include "questions/QuestionRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// A source's text: UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark, or
// Windows-1251 when the bytes are not valid UTF-8.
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
    std::vector<ImportedQuestion> Questions; // in source order
    std::vector<Problem> Skipped;            // in source order; Record is the question's number
    std::optional<Problem> Error;            // the source as a whole could not be read (broken XML)
};

ImportResult ImportGift(const QByteArray& source);
ImportResult ImportAiken(const QByteArray& source);
ImportResult ImportCsv(const QByteArray& source);
ImportResult ImportMoodleXml(const QByteArray& source);
ImportResult ImportQuestions(SourceFormat format, const QByteArray& source);

// HTML as plain text: tags dropped, <br> and paragraph ends a space, entities decoded, white
// space runs one space, trimmed.
QString HtmlToText(const QString& html);
// White space runs one space, trimmed; stray byte-order marks dropped.
QString PlainText(const QString& text);

// Writes an imported picture into folder (either path form; empty: the current folder) under
// name, or a name like it that Windows-1251 can hold and that no different file has; a file of
// that name with the same bytes is used as it is (*created then stays false). Returns the name
// used. Throws EInOutError.
QString StorePicture(const QByteArray& data, const QString& name, const QString& folder,
                     FileSystem& files = Files(), bool* created = nullptr);

} // namespace bravikon
