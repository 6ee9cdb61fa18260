#include "questions/QuestionBank.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <optional>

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

// Counts CR bytes eight at a time: a zero byte of x ^ CRs marks a CR.
qint64 CountLineEnds(const char* data, qint64 size)
{
    constexpr quint64 kCarriageReturns = 0x0D0D0D0D0D0D0D0Dull;
    constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
    qint64 count = 0;
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        const quint64 x = word ^ kCarriageReturns;
        // High bit set exactly in the bytes of x that are zero; the multiply adds those bits up.
        const quint64 zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
        count += qint64(((zeros >> 7) * 0x0101010101010101ull) >> 56);
    }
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

template <typename List>
void SizeList(List& list, std::size_t size, std::size_t capacity)
{
    if (list.capacity() < capacity)
        list.reserve(capacity);
    if (list.size() + 1 == size)
        list.emplace_back(); // the usual case: one record more
    else
        list.resize(size);
}

void SizeLists(QuestionBank& bank, std::size_t size, std::size_t capacity)
{
    SizeList(bank.FileQuestions, size, capacity);
    SizeList(bank.FileQuestionPictures, size, capacity);
    SizeList(bank.FileTextbookHints, size, capacity);
    SizeList(bank.FileNotesPictures, size, capacity);
    SizeList(bank.OrderedAnswers, size, capacity);
    SizeList(bank.Questions, size, capacity);
    SizeList(bank.Answers, size, capacity);
    SizeList(bank.CorrectAnswers, size, capacity);
    SizeList(bank.QuestionPictures, size, capacity);
    SizeList(bank.TextbookHints, size, capacity);
    SizeList(bank.NotesPictures, size, capacity);
}

// Returns false when a read error cut the reading short.
bool ReadRecords(QuestionBank& bank, FileBytes& file)
{
    // At most lineEnds + 1 lines, so at most that many eighths of records.
    const std::size_t capacity = std::size_t((file.lineEnds + 1 + 7) / 8) + 1;
    LineReader lines(file.blocks, file.failure.has_value());
    while (!lines.AtEnd()) {
        const std::size_t k = std::size_t(bank.QuestionCount);
        SizeLists(bank, k + 1, capacity);
        AnswerRow& answers = bank.Answers[k];
        Text* const fields[8] = {&bank.FileQuestions[k], &answers[1], &answers[2], &answers[3],
                                 &answers[4], &bank.FileQuestionPictures[k], &bank.FileTextbookHints[k],
                                 &bank.FileNotesPictures[k]};
        for (Text* field : fields) {
            if (!lines.ReadLine(*field))
                return false;
        }
        ++bank.QuestionCount;
    }
    return !file.failure;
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
        bank.Questions[i] = bank.FileQuestions[p];
        bank.QuestionPictures[i] = bank.FileQuestionPictures[p];
        bank.TextbookHints[i] = bank.FileTextbookHints[p];
        bank.NotesPictures[i] = bank.FileNotesPictures[p];
        for (int slot = 1; slot <= 4; ++slot)
            bank.OrderedAnswers[i][slot] = bank.Answers[p][slot];
    }

    random.Randomize();
    for (int i = 1; i <= n; ++i) {
        MakePermutation(Permutation, 4, random);
        for (int j = 1; j <= 4; ++j) {
            const int q = Permutation[j];
            bank.Answers[i][j] = bank.OrderedAnswers[i][q];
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
