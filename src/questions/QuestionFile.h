// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A question file as a model: its records, the problems the checker finds in it, whether it is
// in the game's format, and writing it back.

#include "questions/QuestionRecord.h"
#include "system/FileAccess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace bravikon {

// How a question file's bytes are taken.
enum class ReadingMode {
    // The game's byte rules: Windows-1251, a line ends at CR LF or a lone CR (a lone LF is text),
    // Ctrl-Z ends the file. What --check shows.
    AsTheGame,
    // What the teacher meant: the encoding the bytes are in (UTF-8, UTF-16 with a byte-order
    // mark, else Windows-1251), and CR LF, CR or LF each end a line. Ctrl-Z still ends the file.
    // For a file in the game's format both readings give the same records.
    AsWritten,
};

enum class FileEncoding { Windows1251, Utf8, Utf8WithBom, Utf16LE, Utf16BE };

// The encoding bytes are in: a byte-order mark names it; else UTF-8 when the bytes are valid
// UTF-8 and not plain ASCII; else Windows-1251.
FileEncoding DetectEncoding(const QByteArray& bytes);
// The text of bytes in that encoding, without its byte-order mark.
QString DecodeBytes(const QByteArray& bytes, FileEncoding encoding);

struct QuestionFile {
    QString Path;  // as given
    int Stage = 0; // 1..3 for "вопросы1.txt".."вопросы3.txt" in any letter case, else 0
    QuestionRecords Records; // in file order
    // Every problem the checker finds: the file's first (record 0), then by record.
    std::vector<Problem> Problems;

    FileEncoding Encoding = FileEncoding::Windows1251;
    // Windows-1251, every line ended by CR LF, nothing after or at a Ctrl-Z, whole records, read
    // completely. Such a file without Problems is saved back byte for byte.
    bool GameFormat = true;
    // What keeps it from the game's format, one sentence each; empty when GameFormat.
    QStringList FormatFaults;

    bool Missing = false;    // no file of that name
    bool Unreadable = false; // missing, or opening or reading it failed (Failure says why)
    std::optional<Problem> Failure;

    // No problem, in the game's format, read completely.
    bool IsWellFormed() const { return !Unreadable && GameFormat && Problems.empty(); }
};

// Reads and checks the file at path (the game's path form or the platform's). Never throws: a
// missing or unreadable file is reported in the result, with the records read before the error.
QuestionFile ReadQuestionFile(const QString& path, ReadingMode mode = ReadingMode::AsTheGame,
                              FileSystem& files = Files());
// The same for bytes already read; path names the file (its stage and its pictures' folder).
QuestionFile ParseQuestionFile(const QByteArray& bytes, const QString& path,
                               ReadingMode mode = ReadingMode::AsTheGame, FileSystem& files = Files());

// The checker's rules on records in memory (unsaved ones too): the record count for the stage
// (1..3; 0 skips it), empty texts, identical answers, pictures missing from folder or in a
// format the game cannot show, texts that saving would change or cannot write.
// folder: the question file's folder in either path form, with or without a final separator;
// empty for the current folder.
std::vector<Problem> CheckRecords(const QuestionRecords& records, int stage, const QString& folder,
                                  FileSystem& files = Files());
// The problems of one record, numbered `number` in reports.
std::vector<Problem> CheckRecord(const QuestionRecord& record, int number, const QString& folder,
                                 FileSystem& files = Files());

// 1..3 when the file name is a stage file's ("вопросы1.txt".."вопросы3.txt", any letter case), else 0.
int StageOfFileName(const QString& path);
// The stage's least number of records: 5, 6, 4.
int RecordsShownByStage(int stage);

// The bytes of records as a question file: Windows-1251, every line ended by CR LF, eight lines a
// record, no byte-order mark. Refused characters are left out of Bytes and listed in Refused.
struct EncodedQuestionFile {
    QByteArray Bytes;
    std::vector<Problem> Changes; // stand-ins used, white space joined (StandIn, SpacesJoined)
    std::vector<Problem> Refused; // characters that cannot be written: saving refuses the file (NoStandIn)
};
EncodedQuestionFile EncodeQuestionFile(const QuestionRecords& records);

// The characters of a record's texts that cannot be written, worded as EncodeQuestionFile words
// them; empty when the record can be saved.
std::vector<Problem> RefusedTexts(const QuestionRecord& record, int number);

struct SaveResult {
    // When not saved: the refused characters, one a line (NoStandIn), or the file system's reason.
    std::optional<Problem> Failure;
    std::vector<Problem> Changes;
    std::vector<Problem> Refused;

    bool Saved() const { return !Failure; }
};

// Writes records to path atomically (see WriteFileAtomically). Refuses to write anything when a
// text holds a character with no stand-in. Never throws.
SaveResult SaveQuestionFile(const QString& path, const QuestionRecords& records, FileSystem& files = Files());

// Replaces (or creates) the file at path with bytes: a temporary file in the same folder, written,
// flushed and synced, then renamed over the old one, whose permissions it keeps. A failure at any
// step leaves the old file as it was and removes the temporary one. A file the user may not write
// (FileSystem::WriteRefusal) is refused before anything is written. Throws EInOutError.
void WriteFileAtomically(const QString& path, const QByteArray& bytes, FileSystem& files = Files());
// The same with the bytes written by produce; when it returns false nothing is replaced (and
// false is returned).
bool WriteFileAtomically(const QString& path, const std::function<bool(FileWriter&)>& produce,
                         FileSystem& files = Files());
// What writing records did to their texts.
struct WrittenRecords {
    std::vector<Problem> Changes; // stand-ins used, white space joined
    std::vector<Problem> Refused; // characters that cannot be written: nothing was replaced

    bool Written() const { return Refused.empty(); }
};
// Writes head, then the records encoded as EncodeQuestionFile does, then tail, atomically; a
// chunk at a time, so a large file is never held whole. Refused characters leave the old file in
// place. Throws EInOutError.
WrittenRecords WriteRecordsAtomically(const QString& path, const QByteArray& head,
                                      const QuestionRecords& records, const QByteArray& tail,
                                      FileSystem& files = Files());
// The same for count records wherever they are held (record k is at(k)): a large import writes
// its records where they lie instead of gathering them first.
using RecordAt = std::function<const QuestionRecord&(std::size_t)>;
WrittenRecords WriteRecordsAtomically(const QString& path, const QByteArray& head, std::size_t count,
                                      const RecordAt& at, const QByteArray& tail,
                                      FileSystem& files = Files());

} // namespace bravikon
