// SPDX-License-Identifier: GPL-3.0-or-later
#include "JournalGenerator.h"

#include "questions/QuestionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <random>

namespace bravikon::journalgen {

using journalview::GameEnding;
using journalview::GameRecord;
using journalview::ShownQuestion;

namespace {

// One physical quantity with the word forms and answers the three question templates need;
// Accusative fills every question text, while Unit, Device and Letter are the answers to templates
// 0, 1 and 2.
struct Quantity {
    const char* Accusative; // «измеряют силу»
    const char* Genitive;   // «обозначение силы»
    const char* Letter;
    const char* Unit;
    const char* Device;
};

constexpr Quantity kQuantities[] = {
    {"силу", "силы", "F", "ньютон", "динамометр"},
    {"давление", "давления", "p", "паскаль", "манометр"},
    {"напряжение", "напряжения", "U", "вольт", "вольтметр"},
    {"силу тока", "силы тока", "I", "ампер", "амперметр"},
    {"температуру", "температуры", "T", "кельвин", "термометр"},
    {"массу", "массы", "m", "килограмм", "весы"},
    {"время", "времени", "t", "секунда", "секундомер"},
    {"длину", "длины", "l", "метр", "линейка"},
    {"сопротивление", "сопротивления", "R", "ом", "омметр"},
    {"мощность", "мощности", "N", "ватт", "ваттметр"},
    {"электрический заряд", "электрического заряда", "q", "кулон", "электрометр"},
    {"объём", "объёма", "V", "кубический метр", "мензурка"},
};
constexpr int kQuantityCount = int(std::size(kQuantities));
// Template kinds: 0 asks for the SI unit, 1 for the measuring device, 2 for the letter; Answer and
// MakeRecord both rely on this numbering.
constexpr int kTemplates = 3;

// Any kind other than 0 or 1 falls to the letter, which agrees with the default branch in
// MakeRecord.
QString Answer(int kind, int quantity) {
    const Quantity& q = kQuantities[quantity];
    return QString::fromUtf8(kind == 0 ? q.Unit : kind == 1 ? q.Device : q.Letter);
}

// The same seed replays the same sequence, which is what makes the class banks and the whole
// journal reproducible from --seed.
class Random {
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    // Uniform in [0, 1).
    double Uniform() { return double(m_engine() >> 5) / double(1u << 27); }
    // Scales a uniform draw to 0..n-1; n of 0, 1 or less returns 0 instead of a negative or
    // out-of-range index.
    int Below(int n) { return n <= 1 ? 0 : int(Uniform() * n); }
    // Box–Muller transform: two uniform draws become one normal value; u is kept above zero
    // because log(0) would give infinity.
    double Normal(double mean, double deviation) {
        const double u = std::max(Uniform(), 1e-12), v = Uniform();
        return mean + deviation * std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
    }
    // Fisher–Yates shuffle: each position from the end swaps with a random one at or before it, so
    // every order of the items can come out.
    template <typename T> void Shuffle(std::vector<T>& items) {
        for (int i = int(items.size()) - 1; i > 0; --i)
            std::swap(items[std::size_t(i)], items[std::size_t(Below(i + 1))]);
    }
    // Builds 32 random hex digits in the 8-4-4-4-12 layout; the digit at index 12 is forced to 4
    // and the one at index 16 to 8, 9, a or b, the version-4 and variant markers of a UUID.
    QString Uuid() {
        QString hex;
        for (int i = 0; i < 32; ++i)
            hex += QString::number(Below(16), 16);
        hex[12] = u'4';
        hex[16] = QString::number(8 + Below(4), 16)[0];
        return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
               hex.mid(20);
    }

private:
    std::mt19937 m_engine;
};

// Folds each UTF-16 unit in by xor then multiply, so a given class name always yields the same
// seed, independent of --seed.
quint32 ClassSeed(const QString& className) {
    quint32 seed = 2166136261u;
    for (QChar c : className)
        seed = (seed ^ c.unicode()) * 16777619u;
    return seed;
}

// The question bank of a class: every template for every quantity, in an order of the class's own.
std::vector<std::pair<int, int>> Bank(const QString& className) {
    // Three templates times twelve quantities give 36 pairs, each present once per class; the
    // class-seeded shuffle decides which third lands in which stage.
    std::vector<std::pair<int, int>> bank;
    for (int kind = 0; kind < kTemplates; ++kind)
        for (int q = 0; q < kQuantityCount; ++q)
            bank.emplace_back(kind, q);
    Random random(ClassSeed(className));
    random.Shuffle(bank);
    return bank;
}

// The seed fixes which three other quantities supply the wrong answers and in what order, so the
// same seed always gives the same wrong answers.
QuestionRecord MakeRecord(int kind, int quantity, int variant, quint32 seed) {
    const Quantity& q = kQuantities[quantity];
    QuestionRecord record;
    switch (kind) {
    case 0:
        record.Question =
            QStringLiteral("В каких единицах в СИ измеряют %1?").arg(QString::fromUtf8(q.Accusative));
        break;
    case 1:
        record.Question = QStringLiteral("Каким прибором измеряют %1?").arg(QString::fromUtf8(q.Accusative));
        break;
    default:
        record.Question =
            QStringLiteral("Какой буквой обычно обозначают %1?").arg(QString::fromUtf8(q.Accusative));
        break;
    }
    // Repeats of a bank entry get a visible suffix so their text differs: variant 1 reads
    // "(вариант 2)", variant 0 stays plain.
    if (variant > 0)
        record.Question += QStringLiteral(" (вариант %1)").arg(variant + 1);
    record.RightAnswer = Answer(kind, quantity);
    Random random(seed);
    std::vector<int> others;
    // Wrong answers come from three other quantities under the same template, and the table's
    // answers differ per quantity, so none equals the right answer.
    for (int i = 0; i < kQuantityCount; ++i)
        if (i != quantity)
            others.push_back(i);
    random.Shuffle(others);
    for (std::size_t w = 0; w < 3; ++w)
        record.WrongAnswers[w] = Answer(kind, others[w]);
    // The paragraph number is 10 + 3·quantity + kind, distinct for each pair: pressure (1) asked
    // by device (1) gives § 14.
    record.Hint = QStringLiteral("Учебник, § %1").arg(10 + quantity * 3 + kind);
    return record;
}

const char* const kSurnames[] = {"Иванов",   "Петров",   "Смирнов",  "Кузнецов", "Попов",   "Васильев",
                                 "Соколов",  "Михайлов", "Новиков",  "Фёдоров",  "Морозов", "Волков",
                                 "Алексеев", "Лебедев",  "Семёнов",  "Егоров",   "Павлов",  "Козлов",
                                 "Степанов", "Николаев", "Орлов",    "Андреев",  "Макаров", "Никитин",
                                 "Захаров",  "Зайцев",   "Соловьёв", "Борисов"};
const char* const kBoys[] = {"Александр", "Максим", "Иван", "Артём", "Дмитрий",
                             "Никита",    "Михаил", "Егор", "Кирилл"};
const char* const kGirls[] = {"Анна",     "Мария", "Дарья", "Полина", "Елизавета",
                              "Виктория", "Софья", "Алиса", "Ксения"};

struct Pupil {
    QString Name; // as typed, or empty when this pupil types none
    QString Login;
    // Compared with a question's difficulty in PlayGame; a higher value makes right answers more
    // likely.
    double Ability = 0;
};

struct StageQuestion {
    QuestionRecord Record;
    int Number = 0; // in the file, from 1
    // On the same scale as Pupil::Ability; PlayGame turns their difference into the chance of a
    // right answer.
    double Difficulty = 0;
    double Weights[3] = {1, 1, 1}; // how much each wrong answer attracts
};

struct ClassBank {
    QString Name;
    std::vector<Pupil> Pupils;
    // One list per stage file, index 0 for stage 1; PlayGame draws stage n's questions from
    // Stages[n - 1].
    std::vector<StageQuestion> Stages[3];
};

// Grade after a wrong answer, from n, the count of questions shown including the wrong one: n of 1
// gives 0, 2–5 give 1, 6–11 give 5, 12–15 give 11, so a miss on question 7 yields 5.
int FallbackGrade(int n) {
    return n == 1 ? 0 : n <= 5 ? 1 : n <= 11 ? 5 : 11;
}

// Simulates one pupil's game of up to 15 questions; every choice is drawn from the shared random,
// so the result also depends on how many draws came before.
GameRecord PlayGame(Random& random, const ClassBank& bank, const Options& options, const QString& source) {
    const Pupil& pupil = bank.Pupils[std::size_t(random.Below(int(bank.Pupils.size())))];
    GameRecord game;
    game.Id = random.Uuid();
    game.Program = QStringLiteral("1.1.0");
    game.Computer = QStringLiteral("kab12-pc%1").arg(1 + random.Below(15), 2, 10, QLatin1Char('0'));
    game.User = pupil.Login;
    game.Pupil = pupil.Name;
    game.Class = bank.Name;
    game.Variant = QStringLiteral("network");
    game.Source = source;
    // Start is a random day counted from options.First, one of six 55-minute lesson slots, plus up
    // to 40 minutes into it; lesson 2 starts 110 minutes after the day's time of First.
    const int day = random.Below(std::max(1, options.Days));
    const int lesson = random.Below(6);
    game.Started = options.First.addDays(day).addSecs(qint64(lesson) * 55 * 60 + random.Below(40 * 60));

    // Each stage's questions are shuffled once per game and taken in that order, so no question
    // repeats within a game.
    std::vector<int> order[3];
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < int(bank.Stages[s].size()); ++i)
            order[s].push_back(i);
        random.Shuffle(order[s]);
    }
    bool fifty = true, hint = true, notes = true;
    double elapsed = 2;
    game.Ending = GameEnding::Won;
    for (int n = 1; n <= 15; ++n) {
        // Questions 1–5 are stage 1, 6–11 stage 2, 12–15 stage 3; n - first reaches 4, 5 and 3, so
        // the stages need at least 5, 6 and 4 questions.
        const int stage = n <= 5 ? 1 : n <= 11 ? 2 : 3;
        const int first = stage == 1 ? 1 : stage == 2 ? 6 : 12;
        const StageQuestion& question =
            bank.Stages[stage - 1][std::size_t(order[stage - 1][std::size_t(n - first)])];
        // Logistic chance of a right answer: equal ability and difficulty give 0.5, ability one
        // point higher about 0.83.
        double p = 1 / (1 + std::exp(-1.6 * (pupil.Ability - question.Difficulty)));
        // Maps each screen slot to an answer index, 0 for the right one and 1–3 for the wrong
        // answers in record order.
        std::vector<int> shownOrder{0, 1, 2, 3};
        random.Shuffle(shownOrder);
        std::vector<int> hidden;
        // The fifty-fifty is used at most once per game and only when p is below 0.5; it hides two
        // wrong answers and moves p halfway to 1, so 0.4 becomes 0.7.
        if (fifty && p < 0.5 && random.Uniform() < 0.25) {
            fifty = false;
            std::vector<int> wrong{1, 2, 3};
            random.Shuffle(wrong);
            hidden = {wrong[0], wrong[1]};
            p += (1 - p) * 0.5;
        }
        bool usedHint = false, usedNotes = false;
        // The hint, also once per game, closes 30% of the gap to certainty: 0.4 becomes 0.58.
        if (hint && p < 0.6 && random.Uniform() < 0.15) {
            hint = false;
            usedHint = true;
            p += (1 - p) * 0.3;
        }
        // Opening the notes is recorded but leaves p unchanged.
        if (notes && random.Uniform() < 0.04) {
            notes = false;
            usedNotes = true;
        }
        // Answer time is 3 s plus a log-normal term whose median grows with the stage, rounded to
        // tenths; stage 1's median is about 3 + e^1.85 ≈ 9.4 s.
        const double seconds = std::round((3 + std::exp(random.Normal(1.6 + 0.25 * stage, 0.5))) * 10) / 10;
        int chosen = -1;
        // Abandoning and stopping are tested before the answer, and both leave chosen at -1 so the
        // loop ends with no answer given; stopping only happens from question 3 on.
        if (random.Uniform() < 0.008) {
            game.Ending = GameEnding::Unfinished;
        } else if (n >= 3 && p < 0.45 && random.Uniform() < 0.12) {
            game.Ending = GameEnding::Stopped;
        } else if (random.Uniform() < p) {
            chosen = 0;
        } else {
            // Wrong answers compete by weight, skipping hidden ones; at most two are hidden and
            // every weight is positive, so total is above zero.
            double total = 0;
            for (int w = 1; w <= 3; ++w)
                if (std::find(hidden.begin(), hidden.end(), w) == hidden.end())
                    total += question.Weights[w - 1];
            double pick = random.Uniform() * total;
            for (int w = 1; w <= 3 && chosen < 0; ++w) {
                if (std::find(hidden.begin(), hidden.end(), w) != hidden.end())
                    continue;
                pick -= question.Weights[w - 1];
                if (pick < 0)
                    chosen = w;
            }
            // If rounding leaves pick at or above zero after the last visible weight, the last
            // visible wrong answer is taken.
            if (chosen < 0)
                for (int w = 3; w >= 1 && chosen < 0; --w)
                    if (std::find(hidden.begin(), hidden.end(), w) == hidden.end())
                        chosen = w;
            game.Ending = GameEnding::Wrong;
        }
        ShownQuestion shown =
            Shown(question.Record, n, stage, NetworkStageName(stage), question.Number,
                  {shownOrder[0], shownOrder[1], shownOrder[2], shownOrder[3]}, chosen, hidden, seconds);
        shown.Hint = usedHint;
        shown.Notes = usedNotes;
        game.Questions.push_back(shown);
        // Each question adds its answer time plus 1.5 s to the game length, which starts at 2 s.
        elapsed += seconds + 1.5;
        // Anything but the right answer ends the game, so Right counts only answers before it.
        if (chosen != 0)
            break;
        ++game.Right;
    }
    // Won gives the full 15, Stopped keeps the count of right answers, Unfinished gives 0.
    switch (game.Ending) {
    case GameEnding::Won:
        game.Grade = 15;
        break;
    case GameEnding::Wrong:
        game.Grade = FallbackGrade(int(game.Questions.size()));
        break;
    case GameEnding::Stopped:
        game.Grade = game.Right;
        break;
    case GameEnding::Unfinished:
        game.Grade = 0;
        break;
    }
    game.Ended = game.Started.addMSecs(qint64(elapsed * 1000));
    return game;
}

} // namespace

// The same name is used for the saved stage file and for each shown question's File, e.g. stage 2
// gives вопросы2.txt.
QString NetworkStageName(int stage) {
    return QStringLiteral("вопросы%1.txt").arg(stage);
}

std::vector<QuestionRecord> StageRecords(const QString& className, int stage, int count) {
    const auto bank = Bank(className);
    // A third of the bank a stage; a stage of more questions than that gets variants of them.
    std::vector<QuestionRecord> records;
    // third is 12; stage s takes bank entries from (s-1)·12 on, wrapping with a higher variant:
    // stage 2, i = 13 gives at = 13 and variant 1.
    const int third = int(bank.size()) / 3;
    for (int i = 0; i < count; ++i) {
        const int at = (stage - 1) * third + i % third;
        const auto& [kind, quantity] = bank[std::size_t(at)];
        // The seed depends only on class and bank position, so a variant repeats its base
        // question's wrong answers in the same order.
        records.push_back(MakeRecord(kind, quantity, i / third, ClassSeed(className) + quint32(at)));
    }
    return records;
}

// Lays a record's answers out on four slots by order and converts chosen and hidden from answer
// indices to slot numbers.
ShownQuestion Shown(const QuestionRecord& record, int n, int stage, const QString& file, int number,
                    std::array<int, 4> order, int chosen, std::vector<int> hidden, double seconds) {
    ShownQuestion shown;
    shown.N = n;
    shown.Stage = stage;
    shown.File = file;
    shown.RecordNumber = number;
    shown.Question = record.Question;
    shown.Key = journalview::QuestionKey(record.Question, record.RightAnswer);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const int which = order[slot];
        shown.Answers[slot] = which == 0 ? record.RightAnswer : record.WrongAnswers[std::size_t(which - 1)];
        // Right and Chosen are slot numbers; a chosen of -1 matches no slot and leaves Chosen as
        // it was.
        if (which == 0)
            shown.Right = int(slot);
        if (which == chosen)
            shown.Chosen = int(slot);
        // Hidden is a bitmask over slots: with order {2, 0, 3, 1} and hidden answers {1, 3}, slots
        // 2 and 3 give 0b1100.
        if (std::find(hidden.begin(), hidden.end(), which) != hidden.end())
            shown.Hidden |= std::uint8_t(1u << slot);
    }
    shown.Seconds = seconds;
    return shown;
}

// Serialises a game as an indented JSON object; the hidden bitmask turns back into a list of slots
// and a negative chosen becomes null.
QByteArray RecordJson(const GameRecord& record) {
    QJsonArray questions;
    for (const ShownQuestion& shown : record.Questions) {
        QJsonArray hidden;
        for (int i = 0; i < 4; ++i)
            if (shown.Hidden & (1u << i))
                hidden.append(i);
        questions.append(QJsonObject{
            {QStringLiteral("n"), shown.N},
            {QStringLiteral("stage"), shown.Stage},
            {QStringLiteral("file"), shown.File},
            {QStringLiteral("record"), shown.RecordNumber},
            {QStringLiteral("key"), shown.Key},
            {QStringLiteral("question"), shown.Question},
            {QStringLiteral("answers"),
             QJsonArray{shown.Answers[0], shown.Answers[1], shown.Answers[2], shown.Answers[3]}},
            {QStringLiteral("right"), shown.Right},
            {QStringLiteral("chosen"),
             shown.Chosen >= 0 ? QJsonValue(shown.Chosen) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("hidden"), hidden},
            {QStringLiteral("hint"), shown.Hint},
            {QStringLiteral("notes"), shown.Notes},
            {QStringLiteral("seconds"), shown.Seconds},
        });
    }
    const QJsonObject object{
        {QStringLiteral("format"), QStringLiteral("bravikon-journal")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("id"), record.Id},
        {QStringLiteral("program"), record.Program},
        {QStringLiteral("started"), record.Started.toString(Qt::ISODate)},
        {QStringLiteral("ended"), record.Ended.toString(Qt::ISODate)},
        {QStringLiteral("computer"), record.Computer},
        {QStringLiteral("user"), record.User},
        {QStringLiteral("pupil"), record.Pupil},
        {QStringLiteral("class"), record.Class},
        {QStringLiteral("variant"), record.Variant},
        {QStringLiteral("source"), record.Source},
        {QStringLiteral("ending"), journalview::EndingName(record.Ending)},
        {QStringLiteral("grade"), journalview::GradeText(record.Grade)},
        {QStringLiteral("right"), record.Right},
        {QStringLiteral("questions"), questions},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Returns the path relative to the journal folder; without a name it is
// class/yyyyMMdd-HHmmss-computer-first eight id digits.json.
QString WriteRecord(const QString& journal, const GameRecord& record, const QString& name) {
    QString relative = name;
    if (relative.isEmpty()) {
        QString hex = record.Id;
        hex.remove(QLatin1Char('-'));
        relative = QStringLiteral("%1/%2-%3-%4.json")
                       .arg(record.Class, record.Started.toString(QStringLiteral("yyyyMMdd-HHmmss")),
                            record.Computer, hex.left(8));
    }
    const QString path = journal + QLatin1Char('/') + relative;
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // Writes to a hidden .tmp beside the target, then removes and renames, so the final name shows
    // up only with complete content; if open fails nothing is written, yet the name is still
    // returned.
    const QString temporary =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp");
    QFile file(temporary);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(RecordJson(record));
        file.close();
        QFile::remove(path);
        QFile::rename(temporary, path);
    }
    return relative;
}

// Builds each class's questions and pupils, optionally saves the stage files, then plays and
// writes games, duplicates and broken files. One random seeded by --seed drives difficulties,
// pupils and games, while question texts depend only on the class name.
Summary Generate(const QString& journal, const QString& questionsRoot, const Options& options) {
    Random random(options.Seed);
    std::vector<ClassBank> banks;
    int surname = 0;
    for (const QString& className : options.Classes) {
        ClassBank bank;
        bank.Name = className;
        for (int s = 0; s < 3; ++s) {
            const auto records = StageRecords(className, s + 1, options.RecordsPerStage[s]);
            if (!questionsRoot.isEmpty()) {
                QDir().mkpath(questionsRoot + QLatin1Char('/') + className);
                SaveQuestionFile(questionsRoot + QLatin1Char('/') + className + QLatin1Char('/') +
                                     NetworkStageName(s + 1),
                                 QuestionRecords(records.begin(), records.end()));
            }
            for (std::size_t i = 0; i < records.size(); ++i) {
                StageQuestion question;
                question.Record = records[i];
                question.Number = int(i + 1);
                // Mean difficulty rises by 0.9 per stage, -0.9, 0 and 0.9; each wrong-answer
                // weight lies between 0.15 and 1.15.
                question.Difficulty = random.Normal(-0.9 + s * 0.9, 0.6);
                for (double& w : question.Weights)
                    w = 0.15 + random.Uniform();
                bank.Stages[s].push_back(question);
            }
        }
        // What every class has somewhere: a question all answer, one whose right answer is given
        // wrong in the file (a wrong answer draws most), and a wrong answer no one falls for.
        if (!bank.Stages[0].empty())
            bank.Stages[0][0].Difficulty = -6;
        // The first wrong answer here weighs 5 against at most 1.15 for each other, and difficulty
        // 4 makes the right answer rare.
        if (bank.Stages[1].size() > 1) {
            bank.Stages[1][1].Difficulty = 4;
            bank.Stages[1][1].Weights[0] = 5;
        }
        // The third wrong answer weighs 0.005 against 1 for each other one.
        if (bank.Stages[0].size() > 2) {
            bank.Stages[0][2].Weights[0] = 1;
            bank.Stages[0][2].Weights[1] = 1;
            bank.Stages[0][2].Weights[2] = 0.005;
        }
        for (int p = 0; p < options.PupilsPerClass; ++p) {
            Pupil pupil;
            const bool girl = random.Below(2);
            // The surname counter runs on across classes, so surnames go through the list before
            // repeating; girls get the feminine -а ending.
            const QString family = QString::fromUtf8(kSurnames[surname++ % int(std::size(kSurnames))]);
            pupil.Name = girl ? family + QStringLiteral("а ") + QString::fromUtf8(kGirls[random.Below(9)])
                              : family + QLatin1Char(' ') + QString::fromUtf8(kBoys[random.Below(9)]);
            // Login is u, class position plus 7, a dash and the two-digit pupil number: the second
            // class's third pupil gets u8-03.
            pupil.Login = QStringLiteral("u%1-%2").arg(banks.size() + 7).arg(p + 1, 2, 10, QLatin1Char('0'));
            // Some pupils never type their name: login and computer say who played.
            if (random.Uniform() < 0.15)
                pupil.Name.clear();
            // Abilities centre on 0.6, above the stage 1 and 2 mean difficulties.
            pupil.Ability = random.Normal(0.6, 1.0);
            bank.Pupils.push_back(pupil);
        }
        banks.push_back(std::move(bank));
    }

    Summary summary;
    // Question files are already written; without a journal folder or any class no games are
    // played and the summary stays zero.
    if (journal.isEmpty() || banks.empty())
        return summary;
    QStringList written;
    for (int g = 0; g < options.Games; ++g) {
        // Each game picks its class uniformly; source mimics a network share path built from
        // options.Host and the class name.
        const ClassBank& bank = banks[std::size_t(random.Below(int(banks.size())))];
        const QString source = QStringLiteral("\\\\%1\\сеть\\Бравикон\\%2").arg(options.Host, bank.Name);
        GameRecord game = PlayGame(random, bank, options, source);
        // Only the first Edited games are altered; the key is recomputed from the new text so it
        // no longer matches the file. Altered games count under Edited instead of Records, so the
        // two together equal Games.
        if (summary.Edited < options.Edited && !game.Questions.empty()) {
            // The question was reworded in the file after this game.
            ShownQuestion& shown = game.Questions.front();
            shown.Question += QStringLiteral(" (прежняя редакция)");
            shown.Key = journalview::QuestionKey(shown.Question, shown.Answers[std::size_t(shown.Right)]);
            ++summary.Edited;
        } else {
            ++summary.Records;
        }
        written << WriteRecord(journal, game);
    }
    // Each copy takes a random written record, possibly one already copied, and adds -1, -2 and so
    // on before .json, so copies never overwrite one another; the count rises even if the copy
    // fails.
    for (int d = 0; d < options.Duplicates && !written.isEmpty(); ++d) {
        const QString original = written[random.Below(int(written.size()))];
        QString copy = original;
        copy.replace(QLatin1String(".json"), QStringLiteral("-%1.json").arg(d + 1));
        QFile::copy(journal + QLatin1Char('/') + original, journal + QLatin1Char('/') + copy);
        ++summary.Duplicates;
    }
    // Broken files cycle through four kinds by u % 4 and through the classes in turn; each is
    // named broken-(u+1).json.
    for (int u = 0; u < options.Unreadable; ++u) {
        const QString className = options.Classes.value(u % options.Classes.size());
        QByteArray bytes;
        switch (u % 4) {
        case 0: {
            // Cut off in the middle, as a copy by hand interrupted.
            GameRecord game = PlayGame(random, banks.front(), options, QString());
            bytes = RecordJson(game);
            bytes.truncate(bytes.size() / 2);
            break;
        }
        case 1:
            bytes = "Это не запись журнала.\n";
            break;
        case 2:
            // Right format and version but lacking most fields of a record.
            bytes = R"({"format": "bravikon-journal", "version": 1, "id": "x"})";
            break;
        default:
            // Parses as JSON but carries a different format tag.
            bytes = R"({"format": "something-else", "version": 1})";
            break;
        }
        QDir().mkpath(journal + QLatin1Char('/') + className);
        QFile file(journal + QStringLiteral("/%1/broken-%2.json").arg(className).arg(u + 1));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        // Counted even when the file could not be opened.
        ++summary.Unreadable;
    }
    return summary;
}

} // namespace bravikon::journalgen
