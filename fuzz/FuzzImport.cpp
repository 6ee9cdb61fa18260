// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer targets for the importers, one per format (BRAVIKON_FUZZ_FORMAT picks it): arbitrary
// bytes as a source file.
//
// Every import must give well-made results: question numbers rising, each source question either
// imported or skipped, no imported text empty or holding a line break. Its records are then
// written as a question file, which the game must read back as exactly those records, and exported
// to GIFT and Moodle XML, which must import back as the same questions. Any difference aborts,
// so libFuzzer reports it as a crash.

#include "FuzzCommon.h"
#include "interchange/Export.h"
#include "interchange/Import.h"
#include "questions/FileText.h"
#include "questions/QuestionFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace bravikon;

namespace {

// Files that are never there: the exporter finds no picture, the checker none either.
class NoFiles : public FileSystem {
public:
    bool FileExists(const QString&) override { return false; }
    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        throw InOutError(FileOperation::Open, path, SystemErrorText(2));
    }
};

bool HasLineBreak(const QString& text) {
    for (QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029) ||
            c == QChar(0x85) || c == QChar(0x0B) || c == QChar(0x0C))
            return true;
    }
    return false;
}

// XML 1.0 cannot carry every character; the exporter leaves those out.
bool XmlCanHold(const QString& text) {
    for (char32_t c : text.toUcs4()) {
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

void CheckResult(const ImportResult& result) {
    std::vector<int> numbers;
    for (const ImportedQuestion& question : result.Questions) {
        const QuestionRecord& record = question.Record;
        numbers.push_back(question.Number);
        for (int field = 0; field < kRecordFields; ++field) {
            const QString& text = record[RecordField(field)];
            EXPECT(!HasLineBreak(text), question.Number, field);
            EXPECT(text == text.trimmed() || field == int(RecordField::Picture), question.Number, field);
            if (field <= int(RecordField::WrongAnswer3))
                EXPECT(!text.isEmpty(), question.Number, field);
        }
        EXPECT(question.PictureData.isEmpty() || !record.Picture.isEmpty(), question.Number);
        for (const Problem& change : question.Changes)
            EXPECT(change.Record == question.Number, change.Record, question.Number);
    }
    for (const Problem& skipped : result.Skipped) {
        numbers.push_back(skipped.Record);
        EXPECT(!skipped.Message.isEmpty(), skipped.Record);
    }
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t k = 0; k < numbers.size(); ++k)
        EXPECT(numbers[k] == int(k) + 1, numbers[k], k);
}

// The records as a question file: the game reads back the same records, eight lines each.
void CheckWritten(const QuestionRecords& records) {
    const EncodedQuestionFile encoded = EncodeQuestionFile(records);
    if (!encoded.Refused.empty())
        return;
    NoFiles files;
    const QuestionFile file =
        ParseQuestionFile(encoded.Bytes, QStringLiteral("q.txt"), ReadingMode::AsTheGame, files);
    // Windows-1251 bytes that happen to be valid UTF-8 too (mojibake, "п»ї" first) are taken for
    // UTF-8; the game reads them all the same.
    const bool lookLikeUtf8 =
        file.Encoding == FileEncoding::Utf8 || file.Encoding == FileEncoding::Utf8WithBom;
    EXPECT(file.GameFormat || (lookLikeUtf8 && file.FormatFaults.size() == 1));
    EXPECT(file.Records.size() == records.size(), file.Records.size(), records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        for (int field = 0; field < kRecordFields; ++field) {
            const QString expected = ToFileText(records[k][RecordField(field)]).Text;
            EXPECT(file.Records[k][RecordField(field)] == expected, k, field);
        }
    }
    EXPECT(encoded.Bytes.count("\r\n") == qsizetype(records.size()) * kRecordFields);
}

void CheckRoundTrip(const QuestionRecords& records, bool xml) {
    if (records.empty())
        return;
    NoFiles files;
    const ExportResult exported = xml ? ExportMoodleXml(records, QString(), files) : ExportGift(records);
    const ImportResult back = xml ? ImportMoodleXml(exported.Bytes) : ImportGift(exported.Bytes);
    EXPECT(!back.Error);
    EXPECT(back.Skipped.empty(), back.Skipped.size(), back.Skipped.empty() ? 0 : back.Skipped[0].Record);
    EXPECT(back.Questions.size() == records.size(), back.Questions.size(), records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const QuestionRecord& a = records[k];
        const QuestionRecord& b = back.Questions[k].Record;
        EXPECT(a.Question == b.Question && a.RightAnswer == b.RightAnswer &&
                   a.WrongAnswers == b.WrongAnswers && a.Hint == b.Hint,
               k, xml);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ImportResult result = ImportQuestions(SourceFormat(BRAVIKON_FUZZ_FORMAT), bytes);
    CheckResult(result);

    QuestionRecords records;
    bool xmlSafe = true;
    for (const ImportedQuestion& question : result.Questions) {
        records.push_back(question.Record);
        for (int field = 0; field < kRecordFields; ++field)
            xmlSafe = xmlSafe && XmlCanHold(question.Record[RecordField(field)]);
    }
    CheckWritten(records);
    CheckRoundTrip(records, false);
    if (xmlSafe)
        CheckRoundTrip(records, true);

    // Whatever the format says, the others must not crash on it either.
    DetectSourceFormat(QStringLiteral("x.txt"), bytes);
    return 0;
}
