// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question folders a monkey plays on: a current folder on disk and a teacher's share held in
// memory, filled with stage files and pictures good and broken in every way a lab produces, and
// changed while the game runs (files vanish and come back, the share goes away, reads fail).
// Everything follows from one seed.

#include "questions/Location.h"
#include "questions/QuestionBank.h"
#include "system/FileAccess.h"
#include "system/RandomSource.h"

#include <QBuffer>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace bravikon::test {

// SplitMix64: a seed gives the same sequence on every machine.
class MonkeyRng {
public:
    explicit MonkeyRng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int bound) { return bound <= 1 ? 0 : int(Next() % std::uint64_t(bound)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Percent(int percent) { return Below(100) < percent; }
    template <typename T> const T& Pick(const std::vector<T>& items) {
        return items[std::size_t(Below(int(items.size())))];
    }

private:
    std::uint64_t m_state;
};

// The game's generator during a monkey run: seeded once, so a seed replays the same shuffles.
class MonkeyRandom : public RandomSource {
public:
    explicit MonkeyRandom(std::uint64_t seed) : m_rng(seed) { SetRandom(this); }
    ~MonkeyRandom() override { SetRandom(nullptr); }
    void Randomize() override {}
    int Draw(int bound) override {
        if (bound < 1)
            throw std::logic_error("draw below a bound under 1");
        return m_rng.Below(bound);
    }

private:
    MonkeyRng m_rng;
};

// What a stage file is like.
enum class StageKind {
    Good,          // exactly as many records as the stage shows
    Long,          // more records than the stage shows
    TooFew,        // one to (stage size - 1) records
    Empty,         // zero bytes
    Missing,       // no file
    LfOnly,        // saved with LF line ends: one record
    CtrlZ,         // byte 26 somewhere in the middle
    TrailingBlank, // good records and then empty lines: an extra empty record
    Garbage,       // random bytes
    Folder,        // a folder of that name
    LowerCase,     // the file's name in another letter case
    OpenFails,     // exists, but opening it fails
    ReadFails,     // reading fails part-way
    CloseFails,    // closing fails
    Count
};

const char* StageKindName(StageKind kind);

class MonkeyWorld : public FileSystem {
public:
    // root is the process's current folder for the run; installs itself as Files().
    explicit MonkeyWorld(QString root);
    ~MonkeyWorld() override;

    bool FileExists(const QString& path) override;
    std::unique_ptr<FileReader> OpenRead(const QString& path) override;

    // Fresh folders: every stage file of both variants of some kind, pictures beside them.
    void Generate(MonkeyRng& rng);
    // One stage file anew, of a random kind, locally or on the share of some grade.
    void Regenerate(MonkeyRng& rng);
    // A stage file or picture disappears (or, on the share, the whole share goes away).
    void Vanish(MonkeyRng& rng);
    // A read fault appears on, or leaves, some file.
    void ToggleFault(MonkeyRng& rng);
    void ToggleShare() { m_shareDown = !m_shareDown; }

    // The grade folders the share has, and grade texts a player might type.
    static const QStringList& GradeTexts();

    // What the stage files are like now, for a failure report.
    QString Describe() const;

    // Paths the game asked for that lie outside the question folders (another host, a full path):
    // a question file must not lead it there.
    QStringList StrayPaths;

    struct Fault {
        FileOperation operation;
        qint64 afterBytes;
    };

private:
    QString ShareFolder(const QString& grade) const;
    QByteArray StageBytes(MonkeyRng& rng, int stage, StageKind kind);
    void WriteStage(MonkeyRng& rng, int stage, const QString& folder, bool share);
    void WritePictures(MonkeyRng& rng, const QString& folder, bool share);
    void Put(const QString& gamePath, const QByteArray& bytes, bool share);
    void RemoveFile(const QString& gamePath, bool share);
    QString Native(const QString& gamePath) const;

    void noteStray(const QString& path);

    QString m_root;
    QString m_sharePrefix;
    LocalFileSystem m_local;
    std::map<QString, QByteArray> m_share;
    std::map<QString, Fault> m_faults;
    std::map<QString, QString> m_kinds; // stage file -> kind, for reports
    bool m_shareDown = false;
};

} // namespace bravikon::test
