// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Figures.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace bravikon::journalview {

// WrongUnused breaks out to the return after the switch, so WrongUnused and any value the switch
// does not match share that last caption. FlagName and ProblemKindName work the same way.
QString FlagCaption(QuestionFlag flag) {
    switch (flag) {
    case TooEasy:
        return QStringLiteral("слишком лёгкий");
    case TooHard:
        return QStringLiteral("слишком трудный");
    case WrongBeatsRight:
        return QStringLiteral("неверный ответ привлекает больше верного");
    case WrongUnused:
        break;
    }
    return QStringLiteral("неверный ответ никто не выбирает");
}

QString FlagExplanation(QuestionFlag flag) {
    // This sentence on the minimum is appended to three of the four explanations. WrongUnused
    // states its own threshold, which counts wrong answers instead.
    const QString minimum =
        QStringLiteral(" Отмечается, когда вопрос показан не меньше %1 раз: реже доли мало о чём "
                       "говорят.")
            .arg(kFlagMinimumShown);
    switch (flag) {
    case TooEasy:
        return QStringLiteral(
                   "На вопрос отвечают верно не меньше чем в 95 % случаев: он почти ничего не проверяет.") +
               minimum;
    case TooHard:
        return QStringLiteral(
                   "Верных ответов не больше 30 %, а угадывая из четырёх, отвечают верно в 25 % случаев: "
                   "вопрос почти не отличают от угадывания. Проверьте формулировку и верный ответ.") +
               minimum;
    case WrongBeatsRight:
        return QStringLiteral(
                   "Один из неверных ответов выбирают чаще, чем верный: возможно, верный ответ указан "
                   "не тот, или неверный на деле тоже верен.") +
               minimum;
    case WrongUnused:
        break;
    }
    // Below 20 wrong answers a single choice is already 5 %: "under 5 %" would only mean "never".
    return QStringLiteral(
               "Один из неверных ответов выбирают реже чем в 5 % неверных ответов, данных, пока он был на "
               "экране («50:50» его не убирал): он никого не сбивает, его стоит заменить. Отмечается, "
               "когда таких неверных ответов не меньше %1.")
        .arg(kFlagMinimumShown);
}

QString FlagName(QuestionFlag flag) {
    switch (flag) {
    case TooEasy:
        return QStringLiteral("too_easy");
    case TooHard:
        return QStringLiteral("too_hard");
    case WrongBeatsRight:
        return QStringLiteral("wrong_beats_right");
    case WrongUnused:
        break;
    }
    return QStringLiteral("wrong_unused");
}

QString ProblemKindName(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::Unreadable:
        return QStringLiteral("unreadable");
    case ProblemKind::Duplicate:
        return QStringLiteral("duplicate");
    case ProblemKind::UnknownQuestions:
        return QStringLiteral("unknown_questions");
    case ProblemKind::Unchecked:
        break;
    }
    return QStringLiteral("unchecked");
}

// Computes the Wilson score interval at 95 % (z ≈ 1.96). For right = 8 and n = 10: p = 0.8, z²/n ≈
// 0.384, centre ≈ 0.717 and half ≈ 0.227, which gives about 0.49 to 0.94. An n of zero or less
// gives unknown for both bounds.
std::pair<double, double> Wilson(int right, int n) {
    if (n <= 0)
        return {kUnknown, kUnknown};
    constexpr double z = 1.959963984540054;
    const double p = double(right) / n;
    const double z2n = z * z / n;
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = z / (1 + z2n) * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n));
    // At the ends the bound is exact; the formula leaves it a rounding error away.
    return {right == 0 ? 0.0 : std::max(0.0, centre - half), right == n ? 1.0 : std::min(1.0, centre + half)};
}

// Takes values by value because nth_element reorders them. For an even count, nth_element puts the
// upper middle at mid with nothing larger before it, so the lower middle is the largest value of
// the first half. For example, {4, 1, 3, 2} gives 3 and 2, so the median is 2.5.
double Median(std::vector<double> values) {
    if (values.empty())
        return kUnknown;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    if (values.size() % 2)
        return values[mid];
    const double upper = values[mid];
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(mid));
    return (lower + upper) / 2;
}

namespace {

// The number of milliseconds in one day.
constexpr qint64 kDayMs = 86400000;

// The day the game started on the pupil's clock, as a Julian day: the filter's dates compare
// without making a QDateTime per game.
qint64 LocalDay(const Journal::Game& game) {
    // The offset is in seconds, so it is scaled to milliseconds and added to the UTC start to give
    // the pupil's wall-clock time.
    const qint64 local = game.StartedMs + qint64(game.StartedOffset) * 1000;
    // C++ division rounds toward zero, so a negative time is shifted to round down instead. For
    // example, -1 ms gives day -1, the day before 1 January 1970, not day 0.
    return QDate(1970, 1, 1).toJulianDay() + (local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs);
}

// The filter is turned once into numbers that compare cheaply against every game. Bounds left at
// the qint64 extremes mean there is no date limit.
struct PreparedFilter {
    int Class = -2; // -2 any, -1 a class no game has
    qint64 From = std::numeric_limits<qint64>::min(), To = std::numeric_limits<qint64>::max();
    qint64 SinceMs = 0;
    std::vector<char> Identities; // empty: everyone

    // From and To become Julian days, as LocalDay returns, and both ends are inclusive. The pupil
    // text is simplified and matched, ignoring case, as a substring of each identity's name, once
    // per identity rather than once per game.
    PreparedFilter(const Journal& journal, const Filter& filter) {
        if (!filter.Class.isEmpty())
            Class = journal.FindText(filter.Class);
        if (filter.From.isValid())
            From = filter.From.toJulianDay();
        if (filter.To.isValid())
            To = filter.To.toJulianDay();
        SinceMs = filter.SinceMs;
        const QString pupil = filter.Pupil.simplified();
        if (!pupil.isEmpty()) {
            Identities.resize(std::size_t(journal.IdentityCount()));
            for (int i = 0; i < journal.IdentityCount(); ++i)
                Identities[std::size_t(i)] = journal.IdentityName(i).contains(pupil, Qt::CaseInsensitive);
        }
    }
    // A SinceMs of zero means no lower limit on the start time. The day is only worked out when a
    // date bound is set. An identity beyond the prepared list fails a pupil filter.
    bool Passes(const Journal::Game& game) const {
        if (Class != -2 && game.Class != Class)
            return false;
        if (SinceMs && game.StartedMs < SinceMs)
            return false;
        if (From != std::numeric_limits<qint64>::min() || To != std::numeric_limits<qint64>::max()) {
            const qint64 day = LocalDay(game);
            if (day < From || day > To)
                return false;
        }
        if (!Identities.empty() &&
            (game.Identity >= int(Identities.size()) || !Identities[std::size_t(game.Identity)]))
            return false;
        return true;
    }
};

void Count(ClassFigures& figures, const Journal::Game& game) {
    ++figures.Games;
    // The grade is clamped into 0..15, so an out-of-range grade is counted in an end slot instead
    // of indexing past it.
    ++figures.Grades[std::size_t(std::clamp(game.Grade, 0, 15))];
    for (const Journal::Shown& shown : game.Questions) {
        // Reached is indexed by the question number N and the stage arrays by Stage, both counted
        // from 1. Only answered questions count toward the stage figures.
        ++figures.Reached[std::size_t(shown.N - 1)];
        if (shown.Answered()) {
            ++figures.StageAnswered[std::size_t(shown.Stage - 1)];
            figures.StageRight[std::size_t(shown.Stage - 1)] += shown.AnsweredRight() ? 1 : 0;
        }
    }
}

// The share of games that reach each question, as a product of the shares answered right: a game
// left or stopped at a question leaves the count there without counting as a wrong answer.
void Survival(ClassFigures& figures, const std::array<int, 15>& answered, const std::array<int, 15>& right) {
    // Example: with 10 games and the first question answered 8 times, 6 of them right,
    // Surviving[0] is 1 and Surviving[1] is 0.75. A question with no answers makes every later
    // question unknown, and with no games every question is unknown.
    double surviving = figures.Games ? 1.0 : kUnknown;
    for (int k = 0; k < 15; ++k) {
        figures.Surviving[std::size_t(k)] = surviving;
        if (std::isnan(surviving) || answered[std::size_t(k)] == 0)
            surviving = kUnknown;
        else
            surviving *= double(right[std::size_t(k)]) / answered[std::size_t(k)];
    }
}

} // namespace

// Builds the prepared filter for this one game. Compute builds it once for all games instead.
bool Matches(const Journal& journal, const Journal::Game& game, const Filter& filter) {
    return PreparedFilter(journal, filter).Passes(game);
}

// Goes through the games in journal order. It lists unreadable files and skips games that are
// removed or fail the filter. It sets aside duplicates and games whose questions are not in the
// current files, and orders the rest newest first. From those it gathers class, question and pupil
// figures, sorts each list, and finally orders the problems.
Figures Compute(const Journal& journal, const Filter& filter, StageFiles& stages) {
    Figures figures;
    const auto& games = journal.Games();
    const PreparedFilter prepared(journal, filter);

    for (const Journal::Unreadable& file : journal.UnreadableFiles())
        figures.Problems.push_back({ProblemKind::Unreadable, file.Path, file.Why});

    const std::vector<int>& originals = journal.Originals();

    // Whether each question's key is its own text's: a record edited by hand, or made up, is not.
    const auto& questions = journal.Questions();
    // The key check runs once per question, not once per showing.
    std::vector<char> keyMatches(questions.size());
    for (std::size_t q = 0; q < questions.size(); ++q)
        keyMatches[q] = QuestionKey(journal.Text(questions[q].Text),
                                    journal.Text(questions[q].RightAnswer)) == journal.Text(questions[q].Key);

    stages.Refresh();
    // Caches each source-and-class pair's Find result, null included, so every pair is looked up
    // only once.
    QHash<quint64, const StageFiles::Folder*> folders;
    std::map<std::pair<QString, QString>, int> unchecked; // class, source -> games
    std::vector<const StageFiles::Folder*> questionFolder(questions.size(), nullptr);
    // Whether a question is in a folder's files, worked out once per question and folder.
    std::vector<const StageFiles::Folder*> checkedIn(questions.size(), nullptr);
    std::vector<char> inFolder(questions.size(), 0);

    std::vector<int> counted;
    for (int i = 0; i < int(games.size()); ++i) {
        const Journal::Game& game = games[std::size_t(i)];
        if (game.Removed || !prepared.Passes(game))
            continue;
        // A game whose originals entry points at another game counts as a repeat of that game. It
        // is set aside with a Duplicate problem naming the kept record's path.
        const int first = originals[std::size_t(i)];
        if (first != i) {
            ++figures.SetAside;
            figures.Problems.push_back({ProblemKind::Duplicate, game.Path,
                                        QStringLiteral("повтор записи %1, учтена запись «%2»")
                                            .arg(game.Id, games[std::size_t(first)].Path)});
            continue;
        }
        // Source goes in the high 32 bits and Class in the low 32, giving one key for each pair.
        const quint64 where = (quint64(quint32(game.Source)) << 32) | quint32(game.Class);
        auto found = folders.constFind(where);
        if (found == folders.constEnd())
            found = folders.insert(where, stages.Find(journal.Text(game.Source), journal.Text(game.Class)));
        const StageFiles::Folder* folder = found.value();
        QStringList missing;
        for (const Journal::Shown& shown : game.Questions) {
            const auto q = std::size_t(shown.Question);
            // A key mismatch is reported whether or not a folder was found. Without a folder, this
            // is the only check.
            if (!keyMatches[q])
                missing << QStringLiteral("%1 (ключ не соответствует тексту): «%2»")
                               .arg(shown.N)
                               .arg(journal.Text(questions[q].Text));
            else if (folder) {
                // checkedIn records which folder inFolder[q] was worked out for, so the lookup is
                // redone only when a game from another folder shows the question.
                if (checkedIn[q] != folder) {
                    checkedIn[q] = folder;
                    inFolder[q] = folder->Keys.contains(journal.Text(questions[q].Key));
                }
                if (!inFolder[q])
                    missing << QStringLiteral("%1: «%2»").arg(shown.N).arg(journal.Text(questions[q].Text));
            }
        }
        // One missing question sets the whole game aside. It adds to SetAside, and all its missing
        // questions are listed in a single problem.
        if (!missing.isEmpty()) {
            ++figures.SetAside;
            figures.Problems.push_back(
                {ProblemKind::UnknownQuestions, game.Path,
                 QStringLiteral("%1, %2: вопросов нет в нынешних файлах %3 — %4")
                     .arg(journal.IdentityName(game.Identity), journal.Text(game.Class),
                          folder ? QStringLiteral("«%1»").arg(folder->Path) : QStringLiteral("класса"),
                          missing.join(QStringLiteral("; ")))});
            continue;
        }
        // Games without a folder are counted per class and source, giving one Unchecked problem
        // per pair. Otherwise each question remembers the first folder it was counted in, which is
        // used later to find its file and record.
        if (!folder) {
            ++unchecked[{journal.Text(game.Class), journal.Text(game.Source)}];
        } else {
            for (const Journal::Shown& shown : game.Questions)
                if (!questionFolder[std::size_t(shown.Question)])
                    questionFolder[std::size_t(shown.Question)] = folder;
        }
        counted.push_back(i);
    }
    // std::map yields these sorted by class, then by source.
    for (const auto& [where, count] : unchecked)
        figures.Problems.push_back(
            {ProblemKind::Unchecked, QString(),
             QStringLiteral(
                 "Файлы вопросов класса «%1» (источник «%2») на этом компьютере не найдены: вопросы %3 "
                 "игр не сверены с ними. Укажите папку вопросов.")
                 .arg(where.first, where.second)
                 .arg(count)});

    // Newest first (games started the same millisecond in the order read); the start times copied
    // out, so the sort does not walk the games.
    std::vector<std::pair<qint64, int>> byStart;
    byStart.reserve(counted.size());
    // The start time is negated so an ascending sort puts the newest first. Games with the same
    // start fall back to their index, the order they were read in.
    for (int i : counted)
        byStart.emplace_back(-games[std::size_t(i)].StartedMs, i);
    std::sort(byStart.begin(), byStart.end());
    for (std::size_t k = 0; k < counted.size(); ++k)
        counted[k] = byStart[k].second;
    figures.Games = counted;

    // Classes, and every class together.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    // Numeric mode makes class "10" sort after "9" under Russian collation.
    collator.setNumericMode(true);
    std::map<int, std::size_t> classSlot;
    // Index 0 gathers all classes together, and class slot s sits at s + 1. Survival runs before
    // the classes are sorted because these indices follow the unsorted slots.
    std::vector<std::array<int, 15>> answered(1), right(1);
    for (int i : counted) {
        const Journal::Game& game = games[std::size_t(i)];
        auto slot = classSlot.find(game.Class);
        if (slot == classSlot.end()) {
            slot = classSlot.emplace(game.Class, figures.Classes.size()).first;
            figures.Classes.push_back({});
            figures.Classes.back().Class = journal.Text(game.Class);
            answered.push_back({});
            right.push_back({});
        }
        Count(figures.All, game);
        Count(figures.Classes[slot->second], game);
        // These survival counts go by question number N, while Count's stage arrays go by Stage.
        for (const Journal::Shown& shown : game.Questions) {
            if (!shown.Answered())
                continue;
            const auto k = std::size_t(shown.N - 1);
            ++answered[0][k];
            ++answered[slot->second + 1][k];
            right[0][k] += shown.AnsweredRight();
            right[slot->second + 1][k] += shown.AnsweredRight();
        }
    }
    Survival(figures.All, answered[0], right[0]);
    for (std::size_t c = 0; c < figures.Classes.size(); ++c)
        Survival(figures.Classes[c], answered[c + 1], right[c + 1]);
    std::sort(
        figures.Classes.begin(), figures.Classes.end(),
        [&](const ClassFigures& a, const ClassFigures& b) { return collator.compare(a.Class, b.Class) < 0; });

    // Questions.
    std::vector<int> slotOf(questions.size(), -1);
    std::vector<std::vector<double>> seconds;
    for (int i : counted) {
        for (const Journal::Shown& shown : games[std::size_t(i)].Questions) {
            int& slot = slotOf[std::size_t(shown.Question)];
            if (slot < 0) {
                slot = int(figures.Questions.size());
                figures.Questions.push_back({});
                figures.Questions.back().Question = shown.Question;
                seconds.emplace_back();
            }
            QuestionFigures& q = figures.Questions[std::size_t(slot)];
            ++q.Shown;
            // Any hidden answer means 50:50 was used. Lifelines counts each showing once, however
            // many helps it had.
            const bool fifty = shown.Hidden != 0;
            q.FiftyFifty += fifty;
            q.Hints += shown.Hint;
            q.Notes += shown.Notes;
            q.Lifelines += fifty || shown.Hint || shown.Notes;
            if (!shown.Answered())
                continue;
            // Only answered showings give a time to the median.
            ++q.Answered;
            seconds[std::size_t(slot)].push_back(shown.Seconds);
            if (shown.AnsweredRight()) {
                ++q.Right;
                continue;
            }
            // For a wrong answer, every other wrong answer that was on screen adds to Visible, and
            // the chosen one also adds to Chosen. Distractors are matched by answer text index, so
            // the same text in a different position counts as one distractor.
            for (int a = 0; a < 4; ++a) {
                if (a == shown.Right || !shown.Visible(a))
                    continue;
                const int text = shown.Answers[std::size_t(a)];
                auto d = std::find_if(q.Distractors.begin(), q.Distractors.end(),
                                      [text](const DistractorFigures& x) { return x.Answer == text; });
                if (d == q.Distractors.end()) {
                    q.Distractors.push_back({text, 0, 0});
                    d = q.Distractors.end() - 1;
                }
                ++d->Visible;
                d->Chosen += a == shown.Chosen;
            }
        }
    }
    for (std::size_t s = 0; s < figures.Questions.size(); ++s) {
        QuestionFigures& q = figures.Questions[s];
        if (q.Answered) {
            q.Facility = double(q.Right) / q.Answered;
            std::tie(q.Low, q.High) = Wilson(q.Right, q.Answered);
        }
        q.SecondsMedian = Median(std::move(seconds[s]));
        // Sorts by share, Chosen over Visible, highest first. The shares are compared by
        // cross-multiplying in 64 bits, so no division by zero can occur, and 3 of 10 ranks above
        // 1 of 5. Equal shares put the more visible distractor first, and the stable sort keeps
        // first-seen order after that.
        std::stable_sort(q.Distractors.begin(), q.Distractors.end(),
                         [](const DistractorFigures& a, const DistractorFigures& b) {
                             return a.Chosen * qint64(b.Visible) > b.Chosen * qint64(a.Visible) ||
                                    (a.Chosen * qint64(b.Visible) == b.Chosen * qint64(a.Visible) &&
                                     a.Visible > b.Visible);
                         });
        // Flags are set only for questions shown at least kFlagMinimumShown times. WrongUnused
        // also needs that many wrong answers given while the distractor was on screen.
        if (q.Shown >= kFlagMinimumShown) {
            if (q.Answered && q.Facility >= 0.95)
                q.Flags |= TooEasy;
            if (q.Answered && q.Facility <= 0.30)
                q.Flags |= TooHard;
            for (const DistractorFigures& d : q.Distractors) {
                // Compares the raw number of times this distractor was chosen with the question's
                // number of right answers.
                if (d.Chosen > q.Right)
                    q.Flags |= WrongBeatsRight;
                if (d.Visible >= kFlagMinimumShown && d.Share() < 0.05)
                    q.Flags |= WrongUnused;
            }
        }
        // The file and record come from the first folder the question was counted in. If the key
        // is no longer in that folder, they stay unset.
        if (const StageFiles::Folder* folder = questionFolder[std::size_t(q.Question)]) {
            const auto place = folder->Keys.constFind(journal.Text(questions[std::size_t(q.Question)].Key));
            if (place != folder->Keys.constEnd()) {
                q.Folder = folder->Path;
                q.File = place->File;
                q.Record = place->Record;
            }
        }
    }
    // Orders questions by class under collation, then puts those found in files before those not
    // found, then sorts by file name ignoring case, by record number, and finally by text.
    std::sort(figures.Questions.begin(), figures.Questions.end(),
              [&](const QuestionFigures& a, const QuestionFigures& b) {
                  const auto& qa = questions[std::size_t(a.Question)];
                  const auto& qb = questions[std::size_t(b.Question)];
                  if (qa.Class != qb.Class)
                      return collator.compare(journal.Text(qa.Class), journal.Text(qb.Class)) < 0;
                  if (a.File.isEmpty() != b.File.isEmpty())
                      return b.File.isEmpty();
                  if (a.File != b.File)
                      return a.File.compare(b.File, Qt::CaseInsensitive) < 0;
                  if (a.Record != b.Record)
                      return a.Record < b.Record;
                  return journal.Text(qa.Text) < journal.Text(qb.Text);
              });

    // Pupils.
    std::vector<int> pupilSlot(std::size_t(journal.IdentityCount()), -1);
    std::vector<std::vector<int>> grades, pupilClasses;
    std::vector<QHash<int, int>> wrong;
    // Newest first, so the first finished game met is the last one played.
    for (int i : counted) {
        const Journal::Game& game = games[std::size_t(i)];
        int& slot = pupilSlot[std::size_t(game.Identity)];
        if (slot < 0) {
            slot = int(figures.Pupils.size());
            figures.Pupils.push_back({});
            figures.Pupils.back().Identity = game.Identity;
            // counted runs newest first, so the first game met for a pupil is their latest game.
            figures.Pupils.back().LastGame = i;
            grades.emplace_back();
            pupilClasses.emplace_back();
            wrong.emplace_back();
        }
        PupilFigures& p = figures.Pupils[std::size_t(slot)];
        ++p.Games;
        if (std::find(pupilClasses[std::size_t(slot)].begin(), pupilClasses[std::size_t(slot)].end(),
                      game.Class) == pupilClasses[std::size_t(slot)].end())
            pupilClasses[std::size_t(slot)].push_back(game.Class);
        // Unfinished games count toward the game total, the classes and the wrong answers, but not
        // toward grades. Last takes the first finished game met, which is the newest.
        if (game.Ending != GameEnding::Unfinished) {
            if (!p.Finished)
                p.Last = game.Grade;
            ++p.Finished;
            p.Best = std::max(p.Best, game.Grade);
            grades[std::size_t(slot)].push_back(game.Grade);
        }
        for (const Journal::Shown& shown : game.Questions)
            if (shown.Answered() && !shown.AnsweredRight())
                ++wrong[std::size_t(slot)][shown.Question];
    }
    for (std::size_t s = 0; s < figures.Pupils.size(); ++s) {
        PupilFigures& p = figures.Pupils[s];
        for (int c : pupilClasses[s])
            p.Classes << journal.Text(c);
        std::vector<int>& g = grades[s];
        if (!g.empty()) {
            std::sort(g.begin(), g.end());
            // Usual is the lower median of the finished grades: {3, 5, 7, 9} gives index 1, which
            // is grade 5, and {4, 6, 8} gives 6.
            p.Usual = g[(g.size() - 1) / 2];
        }
        for (auto it = wrong[s].constBegin(); it != wrong[s].constEnd(); ++it)
            p.Wrong.emplace_back(it.key(), it.value());
        // Most-missed questions come first, and equal counts are ordered by question text.
        std::sort(p.Wrong.begin(), p.Wrong.end(), [&](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second
                                        : journal.Text(questions[std::size_t(a.first)].Text) <
                                              journal.Text(questions[std::size_t(b.first)].Text);
        });
        std::sort(p.Classes.begin(), p.Classes.end(),
                  [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    }
    // Pupils are ordered by name under the same Russian collation.
    std::sort(
        figures.Pupils.begin(), figures.Pupils.end(), [&](const PupilFigures& a, const PupilFigures& b) {
            return collator.compare(journal.IdentityName(a.Identity), journal.IdentityName(b.Identity)) < 0;
        });
    // Problems are grouped by kind in enum order, then ordered by path. The sort is stable, so
    // Unchecked problems, which all have empty paths, keep their class-and-source order.
    std::stable_sort(figures.Problems.begin(), figures.Problems.end(),
                     [](const Problem& a, const Problem& b) {
                         return a.Kind != b.Kind ? a.Kind < b.Kind : a.Path < b.Path;
                     });
    return figures;
}

} // namespace bravikon::journalview
