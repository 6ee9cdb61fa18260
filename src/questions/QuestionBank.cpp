// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionBank.h"

#include "questions/RecordReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace bravikon {

void QuestionBank::Release() {
    *this = QuestionBank();
}

void MakePermutation(std::vector<int>& Permutation, int n, RandomSource& random) {
    Permutation.resize(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        Permutation[i] = i;
    for (int m = n; m >= 1; --m) {
        const int r = random.Draw(m) + 1;
        std::swap(Permutation[m], Permutation[r]);
    }
}

namespace {

constexpr char kCtrlZ = 26;
constexpr qint64 kFirstRead = 64 * 1024;

// The file's bytes up to the first Ctrl-Z, and the failure that cut them short.
struct GameText {
    QByteArray bytes;
    std::optional<EInOutError> failure;
};

GameText ReadGameText(FileReader& reader) {
    GameText text;
    // One more byte than the file is said to hold, so that the end shows in the same read.
    const qint64 hint = reader.SizeHint();
    text.bytes.resize(hint >= 0 ? hint + 1 : kFirstRead);
    qsizetype used = 0;
    for (;;) {
        if (used == text.bytes.size())
            text.bytes.resize(std::max<qsizetype>(used * 2, kFirstRead));
        qint64 got = 0;
        try {
            got = reader.Read(text.bytes.data() + used, text.bytes.size() - used);
        } catch (const EInOutError& error) {
            text.failure = error;
            break;
        }
        if (got <= 0)
            break;
        // Nothing after a Ctrl-Z is read.
        if (const void* stop = std::memchr(text.bytes.constData() + used, kCtrlZ, std::size_t(got))) {
            used = static_cast<const char*>(stop) - text.bytes.constData();
            break;
        }
        used += got;
    }
    text.bytes.resize(used);
    return text;
}

qsizetype CountLineEnds(const QByteArray& bytes) {
    qsizetype count = 0;
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    while (const void* cr = std::memchr(at, '\r', std::size_t(end - at))) {
        ++count;
        at = static_cast<const char*>(cr) + 1;
    }
    return count;
}

// The lists are sized once for every record the file can hold, and cut to the records read at the
// end: growing eleven lists record by record costs more than reading the records.
template <typename List> void SizeList(List& list, std::size_t records) {
    // Like a first resize to one record, which keeps element 0 and 1 of what the list held.
    if (list.size() > 2)
        list.resize(2);
    list.resize(records + 1);
}

template <typename List> void CutList(List& list, std::size_t records) {
    list.resize(records + 1);
}

template <typename Action> void ForEachList(QuestionBank& bank, Action action) {
    action(bank.FileQuestions);
    action(bank.FileQuestionPictures);
    action(bank.FileTextbookHints);
    action(bank.FileNotesPictures);
    action(bank.OrderedAnswers);
    action(bank.Questions);
    action(bank.Answers);
    action(bank.CorrectAnswers);
    action(bank.QuestionPictures);
    action(bank.TextbookHints);
    action(bank.NotesPictures);
    action(bank.RecordNumbers);
}

// The lines of record k (1-based) in the order of the file: question, four answers (into Answers,
// which the shuffle reorders), picture, hint, notes picture.
Text& FieldOf(QuestionBank& bank, std::size_t k, int field) {
    switch (field) {
    case 0:
        return bank.FileQuestions[k];
    case 1:
    case 2:
    case 3:
    case 4:
        return bank.Answers[k][std::size_t(field)];
    case 5:
        return bank.FileQuestionPictures[k];
    case 6:
        return bank.FileTextbookHints[k];
    }
    return bank.FileNotesPictures[k];
}

// A line of the file as a text that shares the file's bytes instead of copying them, its line end
// overwritten with a NUL so that it stays NUL-terminated like any QByteArray. Copying every line
// is plainer, but costs more than twice the time and memory of a whole load (bench/LoadBench.cpp:
// 77 against 30 ms, 4.2 against 2.6 times the file for 100,000 records), above the loader's goals.
Text SharedLine(QByteArray& bytes, const char* begin, qsizetype size) {
    if (size == 0)
        return Text();
    char* const line = const_cast<char*>(begin); // in bytes, which this load alone owns
    line[size] = '\0';
    QByteArray::DataPointer shared(bytes.data_ptr());
    shared.ptr = line;
    shared.size = size;
    return Text(std::move(shared));
}

// Reads the records of text into the file-order lists. A record cut short by a read error keeps
// its place, as its lines were read into it, but is not counted.
void ReadRecords(QuestionBank& bank, GameText& text) {
    if (text.bytes.isEmpty())
        return; // no record: the lists keep what they held
    // At most one record for every eight lines.
    const std::size_t most = std::size_t((CountLineEnds(text.bytes) + 1 + 7) / 8);
    ForEachList(bank, [most](auto& list) { SizeList(list, most); });
    const RecordCount count =
        ReadRecordLines(text.bytes.constData(), text.bytes.size(), LineRules{false, text.failure.has_value()},
                        [&](qsizetype record, int field, const char* begin, qsizetype size) {
                            FieldOf(bank, std::size_t(record) + 1, field) =
                                SharedLine(text.bytes, begin, size);
                        });
    // The lines a record cut short lacks are empty.
    const std::size_t records = std::size_t(count.Records);
    for (qsizetype field = count.Lines - (count.Records - 1) * kRecordFields; field < kRecordFields; ++field)
        FieldOf(bank, records, int(field)) = Text();
    ForEachList(bank, [records](auto& list) { CutList(list, records); });
    const bool counted = !text.failure || !count.LastCutShort();
    bank.QuestionCount = int(records) + (counted ? 1 : 0);
}

void Shuffle(QuestionBank& bank, std::vector<int>& Permutation, RandomSource& random) {
    const int n = bank.QuestionCount - 1;

    random.Randomize();
    MakePermutation(Permutation, n, random);
    for (int i = 1; i <= n; ++i) {
        const int p = Permutation[i];
        // Copy-construct and move: both inline, where copy assignment is a library call.
        bank.Questions[i] = Text(bank.FileQuestions[p]);
        bank.QuestionPictures[i] = Text(bank.FileQuestionPictures[p]);
        bank.TextbookHints[i] = Text(bank.FileTextbookHints[p]);
        bank.NotesPictures[i] = Text(bank.FileNotesPictures[p]);
        bank.RecordNumbers[i] = p;
        for (int slot = 1; slot <= 4; ++slot)
            bank.OrderedAnswers[i][slot] = Text(bank.Answers[p][slot]);
    }

    random.Randomize();
    for (int i = 1; i <= n; ++i) {
        MakePermutation(Permutation, 4, random);
        for (int j = 1; j <= 4; ++j) {
            const int q = Permutation[j];
            bank.Answers[i][j] = Text(bank.OrderedAnswers[i][q]);
            if (q == 1)
                bank.CorrectAnswers[i] = j;
        }
    }
}

} // namespace

void LoadQuestions(QuestionBank& bank, std::vector<int>& Permutation, const QString& path, FileSystem& files,
                   RandomSource& random) {
    bank.QuestionCount = 1;
    if (!files.FileExists(path))
        return;

    std::unique_ptr<FileReader> reader = files.OpenRead(path);
    GameText text = ReadGameText(*reader);
    ReadRecords(bank, text);
    if (text.failure)
        throw *text.failure;
    reader->Close();

    Shuffle(bank, Permutation, random);
}

} // namespace bravikon
