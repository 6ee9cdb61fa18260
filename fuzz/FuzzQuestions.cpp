// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes as a question file, read by the game's loader and by the
// teachers' checker.
//
// Every input is read several ways (whole reads, small pieces, a read error part-way, the same
// bytes pushed across the loader's first block boundary, into a bank that still holds another
// file) and each result is compared with a plain re-reading of the format written here for
// clarity, not speed. Any difference aborts, so libFuzzer reports it as a crash.

#include "FuzzCommon.h"
#include "cli/Commands.h"
#include "questions/QuestionBank.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

using namespace bravikon;

namespace {

std::uint64_t Mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Seeding restarts the same sequence, so a load can be repeated and its shuffle worked out again.
class ReplayRandom : public RandomSource {
public:
    explicit ReplayRandom(std::uint64_t seed) : m_seed(seed), m_state(seed) {}
    void Randomize() override { m_state = m_seed; }
    int Draw(int bound) override {
        EXPECT(bound >= 1, bound);
        return int(Mix(m_state) % std::uint64_t(bound));
    }

private:
    std::uint64_t m_seed;
    std::uint64_t m_state;
};

// Files held in memory. Reads deliver at most Chunk bytes (0: as many as asked); with FailAt set,
// the read that would pass that many bytes fails instead.
class MemoryFiles : public FileSystem {
public:
    std::map<QString, QByteArray> Contents;
    qint64 Chunk = 0;
    qint64 FailAt = -1;

    bool FileExists(const QString& path) override { return Contents.count(path) > 0; }

    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        auto file = Contents.find(path);
        if (file == Contents.end())
            throw InOutError(FileOperation::Open, path, SystemErrorText(2));
        return std::make_unique<Reader>(path, file->second, Chunk, FailAt);
    }

private:
    class Reader : public FileReader {
    public:
        Reader(QString path, const QByteArray& bytes, qint64 chunk, qint64 failAt)
            : m_path(std::move(path)), m_bytes(bytes), m_chunk(chunk), m_failAt(failAt) {}

        qint64 Read(char* data, qint64 maxSize) override {
            EXPECT(maxSize > 0, maxSize);
            EXPECT(!m_closed);
            qint64 limit = m_bytes.size();
            if (m_failAt >= 0) {
                if (m_pos >= m_failAt)
                    throw InOutError(FileOperation::Read, m_path, SystemErrorText(5));
                limit = std::min(limit, m_failAt);
            }
            qint64 n = std::min(maxSize, limit - m_pos);
            if (m_chunk > 0)
                n = std::min(n, m_chunk);
            std::memcpy(data, m_bytes.constData() + m_pos, std::size_t(n));
            m_pos += n;
            return n;
        }

        void Close() override {
            EXPECT(!m_closed);
            m_closed = true;
        }

    private:
        QString m_path;
        const QByteArray& m_bytes;
        qint64 m_chunk;
        qint64 m_failAt;
        qint64 m_pos = 0;
        bool m_closed = false;
    };
};

using Record = std::array<QByteArray, 8>;

struct Reading {
    std::vector<Record> records;
    std::size_t complete = 0; // leading records all of whose eight lines end in a CR
};

// The format, read plainly: Ctrl-Z ends the file; a line ends at CR LF or a lone CR; the end of
// the file is looked for only before a record, and missing lines of a last record are empty.
Reading ReadPlainly(const QByteArray& bytes, qsizetype length) {
    const qsizetype stop = bytes.left(length).indexOf('\x1A');
    const qsizetype end = stop < 0 ? length : stop;
    Reading reading;
    qsizetype pos = 0;
    bool allEnded = true;
    while (pos < end) {
        Record record;
        bool ended = true;
        for (QByteArray& line : record) {
            const qsizetype start = pos;
            const qsizetype cr = bytes.indexOf('\r', pos);
            pos = cr < 0 || cr > end ? end : cr;
            line = bytes.mid(start, pos - start);
            if (pos < end) {
                ++pos;
                if (pos < end && bytes[pos] == '\n')
                    ++pos;
            } else {
                ended = false;
            }
        }
        reading.records.push_back(record);
        allEnded = allEnded && ended;
        if (allEnded)
            ++reading.complete;
    }
    return reading;
}

// A record as the reading left it, before any shuffle.
Record FileOrderRecord(const QuestionBank& bank, std::size_t k) {
    const AnswerRow& answers = bank.Answers[k];
    return {bank.FileQuestions[k],
            answers[1],
            answers[2],
            answers[3],
            answers[4],
            bank.FileQuestionPictures[k],
            bank.FileTextbookHints[k],
            bank.FileNotesPictures[k]};
}

// Top-down Fisher-Yates from the generator's current state.
std::vector<int> Order(int n, RandomSource& random) {
    std::vector<int> order(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        order[i] = i;
    for (int m = n; m >= 1; --m)
        std::swap(order[m], order[random.Draw(m) + 1]);
    return order;
}

// Everything a successful load of `reading` must leave in the bank, given the generator's seed.
void CheckLoaded(const QuestionBank& bank, const std::vector<int>& permutation, const Reading& reading,
                 std::uint64_t seed) {
    const std::size_t n = reading.records.size();
    EXPECT(bank.QuestionCount == int(n) + 1, bank.QuestionCount, n);
    EXPECT(permutation.size() == (n > 0 ? 5u : 1u), permutation.size(), n);
    EXPECT(permutation[0] == 0, permutation[0]);
    if (n == 0)
        return;

    for (std::size_t size :
         {bank.FileQuestions.size(), bank.FileQuestionPictures.size(), bank.FileTextbookHints.size(),
          bank.FileNotesPictures.size(), bank.OrderedAnswers.size(), bank.Questions.size(),
          bank.Answers.size(), bank.CorrectAnswers.size(), bank.QuestionPictures.size(),
          bank.TextbookHints.size(), bank.NotesPictures.size()})
        EXPECT(size == n + 1, size, n);
    EXPECT(bank.Size() == int(n));

    // Element 0, and slots 0 and 5 of every answer row, stay empty.
    EXPECT(bank.FileQuestions[0].isEmpty() && bank.FileQuestionPictures[0].isEmpty() &&
           bank.FileTextbookHints[0].isEmpty() && bank.FileNotesPictures[0].isEmpty() &&
           bank.Questions[0].isEmpty() && bank.QuestionPictures[0].isEmpty() &&
           bank.TextbookHints[0].isEmpty() && bank.NotesPictures[0].isEmpty());
    EXPECT(bank.CorrectAnswers[0] == 0, bank.CorrectAnswers[0]);
    for (std::size_t k = 0; k <= n; ++k) {
        for (int slot = 0; slot < 6; ++slot) {
            if (k == 0 || slot == 0 || slot == 5)
                EXPECT(bank.Answers[k][slot].isEmpty() && bank.OrderedAnswers[k][slot].isEmpty(), k, slot);
        }
    }

    // The file-order lists keep the file's records; their answers went into the shuffle.
    for (std::size_t k = 1; k <= n; ++k) {
        const Record& record = reading.records[k - 1];
        EXPECT(bank.FileQuestions[k] == record[0] && bank.FileQuestionPictures[k] == record[5] &&
                   bank.FileTextbookHints[k] == record[6] && bank.FileNotesPictures[k] == record[7],
               k);
    }

    ReplayRandom random(seed);
    random.Randomize();
    const std::vector<int> questions = Order(int(n), random);
    random.Randomize();
    for (std::size_t i = 1; i <= n; ++i) {
        const Record& record = reading.records[std::size_t(questions[i]) - 1];
        EXPECT(bank.Questions[i] == record[0], i);
        EXPECT(bank.QuestionPictures[i] == record[5], i);
        EXPECT(bank.TextbookHints[i] == record[6], i);
        EXPECT(bank.NotesPictures[i] == record[7], i);
        const std::vector<int> answers = Order(4, random);
        for (int slot = 1; slot <= 4; ++slot) {
            EXPECT(bank.OrderedAnswers[i][slot] == record[slot], i, slot);
            EXPECT(bank.Answers[i][slot] == record[answers[slot]], i, slot);
        }
        const int correct = bank.CorrectAnswers[i];
        EXPECT(correct >= 1 && correct <= 4, i, correct);
        EXPECT(answers[correct] == 1, i, correct);
        EXPECT(bank.Answers[i][correct] == record[1], i, correct);
    }
}

bool SameBank(const QuestionBank& a, const QuestionBank& b) {
    return a.FileQuestions == b.FileQuestions && a.FileQuestionPictures == b.FileQuestionPictures &&
           a.FileTextbookHints == b.FileTextbookHints && a.FileNotesPictures == b.FileNotesPictures &&
           a.OrderedAnswers == b.OrderedAnswers && a.Questions == b.Questions && a.Answers == b.Answers &&
           a.CorrectAnswers == b.CorrectAnswers && a.QuestionPictures == b.QuestionPictures &&
           a.TextbookHints == b.TextbookHints && a.NotesPictures == b.NotesPictures &&
           a.QuestionCount == b.QuestionCount;
}

const QString kPath = QStringLiteral("\\\\teacher\\сеть\\Бравикон\\8кл\\вопросы1.txt");

// A bank left over from an earlier stage: more records than most inputs hold.
const QuestionBank& Leftover() {
    static const QuestionBank bank = [] {
        QByteArray bytes;
        for (int k = 0; k < 40; ++k)
            for (int line = 0; line < 8; ++line)
                bytes += "old " + QByteArray::number(k) + "/" + QByteArray::number(line) + "\r\n";
        MemoryFiles files;
        files.Contents[kPath] = bytes;
        QuestionBank loaded;
        std::vector<int> permutation;
        ReplayRandom random(1);
        LoadQuestions(loaded, permutation, kPath, files, random);
        return loaded;
    }();
    return bank;
}

void FuzzLoader(const QByteArray& bytes, std::uint64_t seed) {
    const Reading reading = ReadPlainly(bytes, bytes.size());
    MemoryFiles files;
    files.Contents[kPath] = bytes;

    // Whole reads into an empty bank.
    QuestionBank first;
    std::vector<int> permutation;
    ReplayRandom random(seed);
    LoadQuestions(first, permutation, kPath, files, random);
    CheckLoaded(first, permutation, reading, seed);

    // The same bytes in small pieces, into a bank that still holds another file's records: the
    // same records again, or (no record at all) the old bank untouched.
    QuestionBank second = Leftover();
    std::vector<int> secondPermutation{0, 7, 7};
    files.Chunk = 1 + qint64(seed % 13);
    ReplayRandom again(seed);
    LoadQuestions(second, secondPermutation, kPath, files, again);
    if (reading.records.empty()) {
        EXPECT(SameBank(second, [] {
            QuestionBank b = Leftover();
            b.QuestionCount = 1;
            return b;
        }()));
    } else {
        EXPECT(SameBank(first, second));
        EXPECT(permutation == secondPermutation);
    }

    // A read error part-way: raised unless a Ctrl-Z came before it, and the whole records read
    // before it stay in the file-order lists; nothing is shuffled.
    files.FailAt = qint64((seed >> 8) % std::uint64_t(bytes.size() + 1));
    const bool textEndsFirst = bytes.left(files.FailAt).contains('\x1A');
    QuestionBank cut;
    std::vector<int> cutPermutation;
    ReplayRandom cutRandom(seed);
    bool raised = false;
    try {
        LoadQuestions(cut, cutPermutation, kPath, files, cutRandom);
    } catch (const EInOutError&) {
        raised = true;
    }
    EXPECT(raised == !textEndsFirst, raised, files.FailAt);
    if (raised) {
        const Reading before = ReadPlainly(bytes, files.FailAt);
        EXPECT(cut.QuestionCount == int(before.complete) + 1, cut.QuestionCount, before.complete);
        EXPECT(cutPermutation.empty());
        for (std::size_t k = 1; k < std::size_t(cut.QuestionCount); ++k) {
            EXPECT(FileOrderRecord(cut, k) == before.records[k - 1], k);
            EXPECT(cut.Questions[k].isEmpty() && cut.CorrectAnswers[k] == 0, k);
        }
    } else {
        CheckLoaded(cut, cutPermutation, reading, seed);
    }
}

// The same bytes placed so that they straddle the end of the loader's first 64 KiB block.
void FuzzBlockBoundary(const QByteArray& bytes, std::uint64_t seed) {
    const qsizetype filler = 64 * 1024 - 1 - qsizetype(seed % 24);
    QByteArray shifted(filler, 'x');
    shifted += bytes;
    const Reading reading = ReadPlainly(shifted, shifted.size());
    MemoryFiles files;
    files.Contents[kPath] = shifted;
    files.Chunk = seed % 3 == 0 ? 4093 : 0;
    QuestionBank bank;
    std::vector<int> permutation;
    ReplayRandom random(seed);
    LoadQuestions(bank, permutation, kPath, files, random);
    CheckLoaded(bank, permutation, reading, seed);
}

void FuzzChecker(const QByteArray& bytes, std::uint64_t seed) {
    // The checker measures texts on the game screen, off screen as the program does.
    static const QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "FuzzQuestions";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(application);
    const int stage = 1 + int(seed % 3);
    const QString path = QStringLiteral("класс/Вопросы%1.txt").arg(stage);
    MemoryFiles files;
    files.Contents[QStringLiteral("класс\\Вопросы%1.txt").arg(stage)] = bytes;
    files.Contents[QStringLiteral("класс\\a.bmp")] = QByteArray("BM");
    const bool fails = (seed >> 16) % 5 == 0;
    if (fails)
        files.FailAt = qint64((seed >> 8) % std::uint64_t(bytes.size() + 1));
    SetFiles(&files);

    const bool json = (seed >> 20) % 2 == 0;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QStringList arguments{path};
    if (json)
        arguments.prepend(QStringLiteral("--json"));
    const int status = RunChecker(arguments, outStream, errStream);
    outStream.flush();
    errStream.flush();
    SetFiles(nullptr);

    EXPECT(status >= 0 && status <= 2, status);
    EXPECT(err.isEmpty());
    // The checker reads the file once as the game does and once whole, so a read error anywhere
    // makes it unreadable; the game's own reading fails only when no Ctrl-Z comes first.
    EXPECT((status == 2) == fails, status, fails);
    const bool loaderFailed = fails && !bytes.left(files.FailAt).contains('\x1A');
    if (!json) {
        EXPECT(out.contains(QStringLiteral("Проверено файлов: 1")));
        return;
    }

    // One object on one line; its records are what the game reads, in file order.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT(lines.size() == 1, lines.size());
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(lines[0].toUtf8(), &error).object();
    EXPECT(error.error == QJsonParseError::NoError, error.error);
    const QJsonArray records = object[QStringLiteral("records")].toArray();
    const Reading reading = ReadPlainly(bytes, loaderFailed ? files.FailAt : bytes.size());
    // After a read error the checker also lists the record the error cut short, as far as it got.
    const std::size_t expected = loaderFailed ? reading.complete : reading.records.size();
    const std::size_t listed = std::size_t(records.size());
    EXPECT(listed == expected || (loaderFailed && listed == expected + 1), listed, expected);
    for (qsizetype k = 0; k < qsizetype(expected); ++k) {
        const QJsonObject record = records[k].toObject();
        const Record& plain = reading.records[std::size_t(k)];
        EXPECT(record[QStringLiteral("question")].toString() == FromCp1251(plain[0]), k);
        const QJsonArray answers = record[QStringLiteral("answers")].toArray();
        EXPECT(answers.size() == 4, k);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT(answers[slot].toString() == FromCp1251(plain[std::size_t(slot) + 1]), k, slot);
        EXPECT(record[QStringLiteral("picture")].toString() == FromCp1251(plain[5]), k);
        EXPECT(record[QStringLiteral("hint")].toString() == FromCp1251(plain[6]), k);
        EXPECT(record[QStringLiteral("notes")].toString() == FromCp1251(plain[7]), k);
    }
    const bool problemsListed = !object[QStringLiteral("problems")].toArray().isEmpty();
    EXPECT(problemsListed == (status != 0), problemsListed, status);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The reading modes follow from the bytes, so every input replays exactly.
    std::uint64_t seed = 0x243F6A8885A308D3ull ^ size;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 0x100000001B3ull;
    std::uint64_t state = seed;
    seed = Mix(state);

    FuzzLoader(bytes, seed);
    FuzzBlockBoundary(bytes, seed);
    FuzzChecker(bytes, seed);
    return 0;
}
