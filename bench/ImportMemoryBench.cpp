// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of `bravikon --import`, as a ratio to the source's size: a GIFT bank of 100,000
// questions and a Moodle XML file of about 100 MB whose questions carry pictures larger than the
// game's box. Each import runs in a fresh child process; a child that imports a one-question
// file gives the constant that is taken off. Prints figures; never fails on them.

#include "BenchCommon.h"
#include "ChildPeak.h"

#include "cli/Commands.h"
#include "interchange/Export.h"
#include "questions/QuestionFile.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

using namespace bravikon;
using namespace bravikon::bench;

namespace {

// Runs in the child that ChildPeak starts, with argv[2] as the source and argv[3] as the target.
// Only status 2 from RunImport counts as a failure: it prints the collected errors and exits with
// 3. Any other status still prints the peak as one line on stdout. _exit does not flush stdio, so
// the explicit fflush is what gets the figure out before the process ends.
int RunChild(int argc, char** argv) {
    // As the command runs it: the checker's rules measure texts on an off-screen copy of the game.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set above this line because the QApplication reads it when it is
    // built, so setting it later would not give the offscreen platform.
    QApplication app(argc, argv);
    QString report, errors;
    QTextStream out(&report), err(&errors);
    const int status = RunImport(
        {QString::fromLocal8Bit(argv[2]), QStringLiteral("--to"), QString::fromLocal8Bit(argv[3])}, out, err);
    err.flush();
    if (status == 2) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(errors));
        _exit(3);
    }
    std::printf("%lld\n", (long long)OwnPeak());
    std::fflush(stdout);
    _exit(0);
}

// The target is removed first, so no import finds an earlier output in its place. The argument
// list carries the program name, "--child", the source and the target, which matches main's argc
// >= 4 test and RunChild's use of argv[2] and argv[3].
std::int64_t ChildPeak(const std::string& source, const std::string& to) {
    QFile::remove(QString::fromStdString(to));
    return bench::ChildPeak({"bravikon_bench_import_memory", "--child", source, to},
                            "import child failed on " + source);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A write shorter than the array counts as a failure too, so a full disk never leaves a
    // truncated source behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The bank bravikon_bench_import times: generated stage file records exported to GIFT.
QByteArray BenchGift(const QString& folder, std::int64_t questions) {
    const QString stage = folder + QStringLiteral("/stage.txt");
    // The stage file is only a means to the records. It is read back, exported and removed, so
    // only the finished sources stay in the temporary folder.
    WriteQuestionFile(stage, questions, 0, false);
    const QByteArray gift = ExportGift(ReadQuestionFile(stage).Records).Bytes;
    QFile::remove(stage);
    return gift;
}

// The same bank as a spreadsheet's CSV.
QByteArray BenchCsv(const QString& folder, std::int64_t questions) {
    const QString stage = folder + QStringLiteral("/stage.txt");
    WriteQuestionFile(stage, questions, 0, false);
    QByteArray csv;
    // Every field is quoted and any inner quote is doubled, so a"b becomes "a""b". Fields are
    // separated by ';', one empty field sits before the hint, and lines end in CRLF. WrongAnswers
    // is indexed 0 to 2, so each record must carry three wrong answers.
    auto cell = [](const QString& text) { return '"' + text.toUtf8().replace('"', "\"\"") + '"'; };
    for (const QuestionRecord& record : ReadQuestionFile(stage).Records)
        csv += cell(record.Question) + ';' + cell(record.RightAnswer) + ';' + cell(record.WrongAnswers[0]) +
               ';' + cell(record.WrongAnswers[1]) + ';' + cell(record.WrongAnswers[2]) + ";;" +
               cell(record.Hint) + "\r\n";
    QFile::remove(stage);
    return csv;
}

// Short questions with a title each: the most records for the source's size.
QByteArray Gift(std::int64_t questions) {
    QByteArray gift;
    // The number k appears in both the title and the text, so no two records are alike. In GIFT,
    // '=' marks the right answer, '~' a wrong one and '####' the general feedback.
    for (std::int64_t k = 0; k < questions; ++k)
        gift += "::Вопрос " + QByteArray::number(k) + "::Чему равна сила тяжести, действующая на тело " +
                QByteArray::number(k) + "? {\n=mg\n~m/g\n~g\n~m\n####Учебник, § 12\n}\n\n";
    return gift;
}

// A PNG of noise, so that it hardly compresses: about width·height·3 bytes.
QByteArray NoisePicture(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void WriteMoodleXml(const QString& path, std::int64_t megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n");
    // A handful of distinct pictures, larger than the game's box, used in turn.
    std::vector<QByteArray> pictures;
    for (quint32 k = 0; k < 8; ++k)
        pictures.push_back(NoisePicture(320, 240, k + 1).toBase64());
    // The size is checked after each whole question, so the file ends at the first question that
    // reaches the limit. It can overshoot by at most one question. At the default of 100, the
    // limit is 104,857,600 bytes, or about 340 questions.
    for (int k = 0; file.size() < megabytes * 1024 * 1024; ++k) {
        const QByteArray n = QByteArray::number(k);
        file.write(
            "<question type=\"multichoice\"><name><text>Рычаг " + n +
            "</text></name><questiontext format=\"html\"><text><![CDATA[<p>Сила 3,4·10<sup>5</sup> Н на "
            "рычаге " +
            n + " <img src=\"@@PLUGINFILE@@/lever" + n + ".png\"></p>]]></text><file name=\"lever" + n +
            ".png\" path=\"/\" encoding=\"base64\">" + pictures[std::size_t(k) % pictures.size()] +
            "</file></questiontext><generalfeedback format=\"html\"><text>§ 12</text></generalfeedback>"
            "<answer fraction=\"100\"><text>1</text></answer><answer fraction=\"0\"><text>2</text></answer>"
            "<answer fraction=\"0\"><text>3</text></answer><answer fraction=\"0\"><text>4</text></answer>"
            "</question>\n");
    }
    file.write("</quiz>\n");
}

} // namespace

int main(int argc, char** argv) {
    // The child case is recognised before the options are parsed, so "--child" never reaches the
    // usage error.
    if (argc >= 4 && std::string(argv[1]) == "--child")
        return RunChild(argc, argv);
    std::int64_t questions = 100000, megabytes = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--questions")
            questions = std::stoll(OptionValue(argc, argv, i));
        else if (arg == "--megabytes")
            megabytes = std::stoll(OptionValue(argc, argv, i));
        else {
            std::cerr
                << "usage: bravikon_bench_import_memory [--questions N] [--megabytes M]\n"
                   "  the GIFT bank's questions (default 100000), the Moodle XML file's size (default 100)\n";
            return 2;
        }
    }
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        // All five sources live in the QTemporaryDir and go away with it.
        const QString tiny = dir.filePath("tiny.gift"), gift = dir.filePath("bank.gift"),
                      shortGift = dir.filePath("short.gift"), csv = dir.filePath("bank.csv"),
                      xml = dir.filePath("bank.xml");
        WriteFile(tiny, Gift(1));
        WriteFile(gift, BenchGift(dir.path(), questions));
        WriteFile(shortGift, Gift(questions));
        WriteFile(csv, BenchCsv(dir.path(), questions));
        WriteMoodleXml(xml, megabytes);
        const std::string out = dir.filePath("out/Вопросы1.txt").toStdString();
        QDir(dir.path()).mkdir("out");

        // The one-question import gives the constant that every other peak is measured above.
        const std::int64_t baseline = ChildPeak(tiny.toStdString(), out);
        std::printf("constant (a one-question import): %.1f MB\n", double(baseline) / 1e6);
        double worst = 0;
        for (const auto& [name, path] :
             {std::pair{"GIFT (the import bench's)", gift}, std::pair{"GIFT, short questions", shortGift},
              std::pair{"CSV (the same bank)", csv}, std::pair{"Moodle XML with pictures", xml}}) {
            // The output folder is emptied and made again before each import, so no source's
            // result is left for the next import to meet.
            QDir(dir.filePath("out")).removeRecursively();
            QDir(dir.path()).mkdir("out");
            const double size = double(QFileInfo(path).size());
            const std::int64_t peak = ChildPeak(path.toStdString(), out);
            // For example, a 30 MB source with a 100 MB peak and a 40 MB constant gives (100 − 40)
            // / 30 = 2.0x.
            const double ratio = double(peak - baseline) / size;
            worst = std::max(worst, ratio);
            std::printf(
                "%-27s source %7.1f MB  peak %7.1f MB  above the constant %7.1f MB  = %.2fx the source\n",
                name, size / 1e6, double(peak) / 1e6, double(peak - baseline) / 1e6, ratio);
            // The XML file's question count is not `questions`, so no per-question figure is
            // printed for it. For example, 350 MB above the constant on a 100 MB source, over
            // 100,000 questions, gives (350 − 300) MB / 100,000 = 500 bytes.
            if (path != xml)
                std::printf("%27s beyond 3x the source: %.0f bytes a question\n", "",
                            std::max(0.0, double(peak - baseline) - 3 * size) / double(questions));
        }
        // worst is the highest ratio over the four sources. A miss is only printed: the return
        // value stays 0.
        std::printf("goal: peak memory at most 3x the source plus a constant: %.2fx -> %s\n", worst,
                    worst <= 3 ? "met" : "MISSED");
    } catch (const std::exception& error) {
        // Exit status 1 covers a failed write, a bad number given to stoll and a failed child. A
        // usage error gives 2 instead.
        std::cerr << "bravikon_bench_import_memory: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
