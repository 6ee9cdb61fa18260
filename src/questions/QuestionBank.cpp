#include "questions/QuestionBank.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bravikon {

void QuestionBank::Release()
{
    *this = QuestionBank();
}

void MakePermutation(std::vector<int>& Permutation, int n, RandomSource& random)
{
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
constexpr qint64 kFirstBlock = 64 * 1024;
constexpr qint64 kLargestBlock = 16 * 1024 * 1024;

// A block of the file as read. Lines that lie inside one block share its bytes instead of being
// copied; each line's CR is overwritten with a NUL so that every text stays NUL-terminated.
struct Block {
    QByteArray bytes;
    char* data = nullptr;
    qsizetype size = 0;
};

// The file's bytes up to the first Ctrl-Z, and what stopped the reading.
struct FileBytes {
    std::vector<Block> blocks;
    qint64 lineEnds = 0; // CR bytes: bounds the number of lines, so the lists can be sized once
    std::optional<EInOutError> failure;
};

// Counts CR bytes sixteen at a time where the processor has SSE2 (every x86-64 does), eight at a
// time elsewhere.
qint64 CountLineEnds(const char* data, qint64 size)
{
    qint64 count = 0;
    qint64 i = 0;
#if defined(__SSE2__)
    const __m128i carriageReturns = _mm_set1_epi8('\r');
    while (size - i >= 16) {
        // Each byte lane counts up to 255 matches before the lanes are added up.
        const qint64 stop = i + std::min<qint64>((size - i) / 16, 255) * 16;
        __m128i lanes = _mm_setzero_si128();
        for (; i < stop; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, carriageReturns));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#else
    constexpr quint64 kCarriageReturns = 0x0D0D0D0D0D0D0D0Dull;
    constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        const quint64 x = word ^ kCarriageReturns;
        // High bit set exactly in the bytes of x that are zero; the multiply adds those bits up.
        const quint64 zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
        count += qint64(((zeros >> 7) * 0x0101010101010101ull) >> 56);
    }
#endif
    for (; i < size; ++i)
        count += data[i] == '\r';
    return count;
}

FileBytes ReadBlocks(FileReader& reader)
{
    FileBytes file;
    qint64 total = 0;
    qint64 blockSize = kFirstBlock;
    for (bool more = true; more;) {
        QByteArray bytes(blockSize, Qt::Uninitialized);
        qint64 used = 0;
        try {
            while (used < blockSize) {
                const qint64 got = reader.Read(bytes.data() + used, blockSize - used);
                if (got <= 0) {
                    more = false;
                    break;
                }
                used += got;
            }
        } catch (const EInOutError& error) {
            file.failure = error;
            more = false;
        }
        // Nothing after a Ctrl-Z is read.
        if (const void* stop = std::memchr(bytes.constData(), kCtrlZ, std::size_t(used))) {
            used = static_cast<const char*>(stop) - bytes.constData();
            more = false;
            file.failure.reset(); // the failed read lay beyond the end of the text
        }
        if (used == 0)
            break;
        bytes.resize(used);
        if (used < blockSize)
            bytes.squeeze();
        Block block;
        block.data = bytes.data();
        block.size = used;
        block.bytes = std::move(bytes);
        file.lineEnds += CountLineEnds(block.data, used);
        file.blocks.push_back(std::move(block));
        total += used;
        blockSize = std::clamp(total, kFirstBlock, kLargestBlock);
    }
    return file;
}

// Reads lines from the blocks: a line ends at CR LF or at a lone CR; a lone LF is text.
class LineReader {
public:
    explicit LineReader(std::vector<Block>& blocks, bool cutShort) : m_blocks(blocks), m_cutShort(cutShort) {}

    bool AtEnd()
    {
        while (m_block < m_blocks.size() && m_pos >= m_blocks[m_block].size) {
            ++m_block;
            m_pos = 0;
        }
        return m_block >= m_blocks.size();
    }

    // The next line; empty at the end of the file. False when a read error cut the line short.
    bool ReadLine(Text& line)
    {
        line = Text();
        if (AtEnd())
            return !m_cutShort;
        Block& block = m_blocks[m_block];
        char* begin = block.data + m_pos;
        char* end = block.data + block.size;
        if (char* cr = static_cast<char*>(std::memchr(begin, '\r', std::size_t(end - begin)))) {
            line = Share(block, begin, cr - begin);
            *cr = '\0';
            m_pos = cr + 1 - block.data;
            SkipLineFeed();
            return true;
        }
        // The line runs on into the next block (or to the end of the file): copy its pieces.
        Text joined(begin, end - begin);
        for (;;) {
            ++m_block;
            m_pos = 0;
            if (m_block >= m_blocks.size()) {
                if (m_cutShort)
                    return false;
                line = joined;
                return true;
            }
            Block& next = m_blocks[m_block];
            char* cr = static_cast<char*>(std::memchr(next.data, '\r', std::size_t(next.size)));
            if (!cr) {
                joined.append(next.data, next.size);
                continue;
            }
            joined.append(next.data, cr - next.data);
            m_pos = cr + 1 - next.data;
            SkipLineFeed();
            line = joined;
            return true;
        }
    }

private:
    static Text Share(Block& block, char* begin, qsizetype size)
    {
        if (size == 0)
            return Text();
        QByteArray::DataPointer shared(block.bytes.data_ptr());
        shared.ptr = begin;
        shared.size = size;
        return Text(std::move(shared));
    }

    void SkipLineFeed()
    {
        if (!AtEnd() && m_blocks[m_block].data[m_pos] == '\n')
            ++m_pos;
    }

    std::vector<Block>& m_blocks;
    bool m_cutShort;
    std::size_t m_block = 0;
    qsizetype m_pos = 0;
};

// The lists are sized once for every record the file can hold, and cut to the records read at the
// end: growing eleven lists record by record costs more than reading the records.
template <typename List>
void SizeList(List& list, std::size_t records)
{
    // Like a first resize to one record, which keeps element 0 and 1 of what the list held.
    if (list.size() > 2)
        list.resize(2);
    list.resize(records + 1);
}

template <typename List>
void CutList(List& list, std::size_t records)
{
    list.resize(records + 1);
}

template <typename Action>
void ForEachList(QuestionBank& bank, Action action)
{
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

// Returns false when a read error cut the reading short.
bool ReadRecords(QuestionBank& bank, FileBytes& file)
{
    LineReader lines(file.blocks, file.failure.has_value());
    if (lines.AtEnd())
        return !file.failure; // no record: the lists keep what they held
    // At most lineEnds + 1 lines, so at most that many eighths of records.
    const std::size_t most = std::size_t((file.lineEnds + 1 + 7) / 8);
    ForEachList(bank, [most](auto& list) { SizeList(list, most); });
    bool complete = true;
    while (!lines.AtEnd()) {
        const std::size_t k = std::size_t(bank.QuestionCount);
        AnswerRow& answers = bank.Answers[k];
        Text* const fields[8] = {&bank.FileQuestions[k], &answers[1], &answers[2], &answers[3],
                                 &answers[4], &bank.FileQuestionPictures[k], &bank.FileTextbookHints[k],
                                 &bank.FileNotesPictures[k]};
        for (Text* field : fields) {
            if (!lines.ReadLine(*field)) {
                complete = false;
                break;
            }
        }
        if (!complete)
            break;
        ++bank.QuestionCount;
    }
    // A record cut short by a read error keeps its place, as its lines were read into it.
    const std::size_t records = std::size_t(bank.QuestionCount) - (complete ? 1 : 0);
    ForEachList(bank, [records](auto& list) { CutList(list, records); });
    return complete && !file.failure;
}

void Shuffle(QuestionBank& bank, std::vector<int>& Permutation, RandomSource& random)
{
    const int n = bank.QuestionCount - 1;

    random.Randomize();
    MakePermutation(Permutation, n, random);
    // The records are gathered in random order: fetch a few ahead so the cache misses overlap.
    constexpr int kAhead = 8;
    for (int i = 1; i <= n; ++i) {
        if (i + kAhead <= n) {
            const int ahead = Permutation[i + kAhead];
            __builtin_prefetch(&bank.FileQuestions[ahead]);
            __builtin_prefetch(&bank.FileQuestionPictures[ahead]);
            __builtin_prefetch(&bank.FileTextbookHints[ahead]);
            __builtin_prefetch(&bank.FileNotesPictures[ahead]);
            __builtin_prefetch(&bank.Answers[ahead][1]);
            __builtin_prefetch(&bank.Answers[ahead][4]);
        }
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
                   RandomSource& random)
{
    bank.QuestionCount = 1;
    if (!files.FileExists(path))
        return;

    std::unique_ptr<FileReader> reader = files.OpenRead(path);
    FileBytes file = ReadBlocks(*reader);
    if (!ReadRecords(bank, file))
        throw *file.failure;
    reader->Close();

    Shuffle(bank, Permutation, random);
}

QString FromCp1251(const QByteArray& bytes)
{
    thread_local QStringDecoder decoder("windows-1251", QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray ToCp1251(const QString& text)
{
    thread_local QStringEncoder encoder("windows-1251", QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace bravikon
