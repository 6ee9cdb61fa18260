// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and importing beside the game's loader, on the same generated stage file: the loader
// reads it; saving writes its records back (the final sync left out); importing reads the GIFT
// file it was made from and appends its questions to a new question file (again without sync).
// Prints medians and the goals as ratios; never fails on a time.

#include "BenchCommon.h"

#include "cli/Commands.h"
#include "interchange/Export.h"
#include "interchange/Import.h"
#include "questions/QuestionBank.h"
#include "questions/QuestionFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstring>
#include <iostream>
#include <memory>

using namespace bravikon;
using namespace bravikon::bench;

namespace {

// The local disk, except that a sync does nothing: the disk's flush is not ours to time.
class UnsyncedFiles : public LocalFileSystem {
public:
    std::unique_ptr<FileWriter> CreateTemporary(const QString& beside) override {
        return std::make_unique<Unsynced>(LocalFileSystem::CreateTemporary(beside));
    }

private:
    class Unsynced : public FileWriter {
    public:
        explicit Unsynced(std::unique_ptr<FileWriter> writer) : m_writer(std::move(writer)) {}
        QString Path() const override { return m_writer->Path(); }
        void Write(const QByteArray& bytes) override { m_writer->Write(bytes); }
        void Sync() override {}
        void Close() override { m_writer->Close(); }

    private:
        std::unique_ptr<FileWriter> m_writer;
    };
};

struct Options {
    std::int64_t records = 100000;
    int reps = 0;
    double seconds = 2;
};

void Usage() {
    std::cerr << "usage: bravikon_bench_import [--records N] [--reps N | --seconds S]\n"
                 "  N records (default 100000); --reps fixed repetitions, else as many as fit into\n"
                 "  S seconds (default 2) per subject, at least 5\n";
}

volatile std::size_t g_sink = 0;

enum Subject { kLoad, kSave, kImport, kSubjects };
const char* const kNames[kSubjects] = {"LoadQuestions + shuffle", "SaveQuestionFile (no sync)",
                                       "--import GIFT (no sync)"};

int Run(const Options& options) {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString stage = dir.filePath("Вопросы1.txt");
    const GeneratedFile file = WriteQuestionFile(stage, options.records, 0, false);

    // The GIFT file the stage file is made from: importing it gives the same bytes.
    const QuestionFile model = ReadQuestionFile(stage);
    const QString gift = dir.filePath("bank.gift");
    {
        QFile out(gift);
        if (!out.open(QIODevice::WriteOnly) || out.write(ExportGift(model.Records).Bytes) < 0)
            throw std::runtime_error("cannot write the GIFT file");
    }
    const std::int64_t giftBytes = QFileInfo(gift).size();

    UnsyncedFiles files;
    SetFiles(&files);
    const QString saved = dir.filePath("saved.txt");
    const QString imported = dir.filePath("imported.txt");
    auto time = [&](Subject subject) {
        QFile::remove(imported);
        const Clock::time_point start = Clock::now();
        switch (subject) {
        case kLoad: {
            auto bank = std::make_unique<QuestionBank>();
            std::vector<int> permutation;
            LoadQuestions(*bank, permutation, stage);
            const double seconds = SecondsSince(start);
            g_sink = g_sink + std::size_t(bank->Size());
            return seconds;
        }
        case kSave: {
            const SaveResult result = SaveQuestionFile(saved, model.Records);
            if (!result.Saved())
                throw std::runtime_error(result.Failure->Message.toStdString());
            return SecondsSince(start);
        }
        default: {
            QString report, errors;
            QTextStream out(&report), err(&errors);
            const int status = RunImport({gift, QStringLiteral("--to"), imported}, out, err);
            const double seconds = SecondsSince(start);
            if (status == 2)
                throw std::runtime_error(errors.toStdString());
            return seconds;
        }
        }
    };

    // One untimed round: warms the caches and checks what the subjects make.
    for (int s = 0; s < kSubjects; ++s)
        time(Subject(s));
    QFile stageFile(stage), savedFile(saved), importedFile(imported);
    stageFile.open(QIODevice::ReadOnly);
    savedFile.open(QIODevice::ReadOnly);
    importedFile.open(QIODevice::ReadOnly);
    const QByteArray original = stageFile.readAll();
    const bool sameSaved = savedFile.readAll() == original;
    const bool sameImported = importedFile.readAll() == original;

    std::vector<double> times[kSubjects];
    const Clock::time_point begin = Clock::now();
    for (int round = 0;; ++round) {
        // Interleaved, each round in another order, so that drift hits all alike.
        for (int k = 0; k < kSubjects; ++k) {
            const Subject subject = Subject((k + round) % kSubjects);
            times[subject].push_back(time(subject));
        }
        const bool enough = options.reps > 0
                                ? round + 1 >= options.reps
                                : round + 1 >= 5 && SecondsSince(begin) >= options.seconds * int(kSubjects);
        if (enough)
            break;
    }
    SetFiles(nullptr);

    std::printf("Saving and importing, %lld records: stage file %.1f MB, GIFT file %.1f MB, %zu rounds\n",
                static_cast<long long>(file.records), double(file.bytes) / 1e6, double(giftBytes) / 1e6,
                times[kLoad].size());
    double median[kSubjects];
    for (int s = 0; s < kSubjects; ++s) {
        median[s] = Median(times[s]);
        std::printf("  %-28s %9.1f ms  %7.1f MB/s\n", kNames[s], median[s] * 1e3,
                    double(file.bytes) / 1e6 / median[s]);
    }
    std::printf("saved file equals the stage file: %s; imported file equals it: %s\n",
                sameSaved ? "yes" : "NO", sameImported ? "yes" : "NO");
    const double save = median[kSave] / median[kLoad];
    const double import = median[kImport] / median[kLoad];
    std::printf("goal: saving within 2x the loader:    %.2fx -> %s\n", save, save <= 2 ? "met" : "MISSED");
    std::printf("goal: importing within 3x the loader: %.2fx -> %s\n", import,
                import <= 3 ? "met" : "MISSED");
    return sameSaved && sameImported ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The import's report measures texts on the game screen, off screen as the program does.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--records")
                options.records = std::stoll(OptionValue(argc, argv, i));
            else if (arg == "--reps")
                options.reps = std::stoi(OptionValue(argc, argv, i));
            else if (arg == "--seconds")
                options.seconds = std::stod(OptionValue(argc, argv, i));
            else if (arg == "--help" || arg == "-h") {
                Usage();
                return 0;
            } else
                throw std::runtime_error("unknown argument " + arg);
        }
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "bravikon_bench_import: " << error.what() << "\n";
        Usage();
        return 1;
    }
}
