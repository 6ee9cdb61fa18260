// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the benchmark programs: a clock, medians, and generated question files.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace bravikon::bench {

using Clock = std::chrono::steady_clock;

// The value that follows the option at argv[i]; i moves onto it.
inline std::string OptionValue(int argc, char** argv, int& i) {
    if (i + 1 >= argc)
        throw std::runtime_error(std::string(argv[i]) + " needs a value");
    return argv[++i];
}

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// What a generated file holds.
struct GeneratedFile {
    QString path;
    std::int64_t bytes = 0;
    std::int64_t records = 0;
};

// Writes a question file of `records` records, or of records until it reaches `targetBytes`
// when records is 0: Windows-1251 Cyrillic text with CR LF, eight lines a record, lengths and
// empty picture names mixed as teachers write them. The same arguments give the same bytes.
// withPictures false leaves every picture name empty, so showing a question reads no picture.
inline GeneratedFile WriteQuestionFile(const QString& path, std::int64_t records, std::int64_t targetBytes,
                                       bool withPictures = true) {
    static const char* const kWords[] = {
        "сила",      "тело",     "масса",    "скорость",  "ускорение",  "энергия",
        "работа",    "мощность", "давление", "плотность", "объём",      "путь",
        "время",     "движение", "заряд",    "ток",       "напряжение", "сопротивление",
        "проводник", "магнит",   "поле",     "волна",     "частота",    "период",
        "амплитуда", "линза",    "луч",      "свет",      "тепло",      "температура",
        "газ",       "жидкость", "вода",     "лёд",       "пар",        "рычаг",
        "блок",      "трение",   "вес",      "тяжести",   "Архимед",    "Ньютон",
        "если",      "когда",    "чему",     "равна",     "какова",     "найдите",
        "шар",       "брусок",   "пружина",  "маятник",   "автомобиль", "поезд",
        "метр",      "секунду",  "кг",       "Н",         "Дж",         "Вт",
        "Па",        "В",        "А",        "Ом",        "при",        "на",
        "в",         "с",        "и",        "от",
    };
    constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);
    std::vector<std::string> words;
    QStringEncoder encoder("windows-1251");
    for (const char* word : kWords) {
        const QByteArray bytes = encoder.encode(QString::fromUtf8(word));
        words.emplace_back(bytes.constData(), std::size_t(bytes.size()));
    }
    const QByteArray picturePrefix = encoder.encode(QStringLiteral("рис"));
    const QByteArray notesPrefix = encoder.encode(QStringLiteral("конспект"));

    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&state](int bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % std::uint64_t(bound));
    };
    auto sentence = [&](std::string& out, int minWords, int maxWords, const char* end) {
        const int n = minWords + next(maxWords - minWords + 1);
        for (int i = 0; i < n; ++i) {
            if (i)
                out += ' ';
            out += words[std::size_t(next(kWordCount))];
        }
        out += end;
        out += "\r\n";
    };
    auto number = [&](std::string& out) {
        out += std::to_string(next(1000));
        out += ' ';
        out += words[std::size_t(56 + next(7))]; // a unit
        out += "\r\n";
    };

    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.toStdString());
    GeneratedFile result{path, 0, 0};
    std::string chunk;
    while (records ? result.records < records : result.bytes < targetBytes) {
        std::string record;
        sentence(record, 6, 24, "?"); // question
        for (int a = 0; a < 4; ++a) { // right answer and three wrong ones
            if (next(3) == 0)
                number(record);
            else
                sentence(record, 1, 5, "");
        }
        if (withPictures && next(3) == 0) // question picture
            record += picturePrefix.toStdString() + std::to_string(next(500)) + ".bmp";
        record += "\r\n";
        sentence(record, 8, 40, ".");     // textbook hint
        if (withPictures && next(4) == 0) // notes picture
            record += notesPrefix.toStdString() + std::to_string(next(50)) + ".bmp";
        record += "\r\n";
        result.bytes += std::int64_t(record.size());
        ++result.records;
        chunk += record;
        if (chunk.size() >= (1u << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), file);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write " + path.toStdString());
    return result;
}

} // namespace bravikon::bench
