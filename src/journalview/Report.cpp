// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Report.h"

#include "journalview/Format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace bravikon::journalview {

namespace {

// Keys in the order given (QJsonObject would sort them, and the grades read best in ladder order).
class JsonObject {
public:
    // Appends one key:json pair after the members so far, with a comma before every pair but the
    // first. The json must already be valid JSON text, because it goes in unchanged.
    JsonObject& Put(const QString& key, const QByteArray& json) {
        if (!m_out.isEmpty())
            m_out += ',';
        m_out += String(key) + ':' + json;
        return *this;
    }
    // The text is escaped and quoted before it goes in.
    JsonObject& Put(const QString& key, const QString& text) { return Put(key, String(text)); }
    JsonObject& Put(const QString& key, int number) { return Put(key, QByteArray::number(number)); }
    JsonObject& Put(const QString& key, double number) { return Put(key, Number(number)); }
    // The braces are added only here, so Put can be chained any number of times first.
    QByteArray Json() const { return '{' + m_out + '}'; }

    // Serializes a one-element array compactly and strips its brackets, which leaves
    // QJsonDocument's quoting and escaping: a"b becomes ["a\"b"] and then "a\"b".
    static QByteArray String(const QString& text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }
    static QByteArray Number(double number) {
        // JSON has no NaN, so a NaN figure is written as null.
        if (std::isnan(number))
            return QByteArrayLiteral("null");
        // FloatingPointShortest gives the fewest digits that read back to the same double, e.g.
        // 0.1 rather than 0.10000000000000001.
        return QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    }

private:
    QByteArray m_out;
};

// Joins items that are each already JSON text into one array.
QByteArray Array(const QList<QByteArray>& items) {
    return '[' + items.join(',') + ']';
}

} // namespace

QByteArray ReportJson(const Journal& journal, const Figures& figures) {
    JsonObject grades;
    // Grades go in ladder order, 1- through 5+, with grade 0 last under the empty key; this is why
    // JsonObject keeps insertion order.
    for (int g = 1; g <= 15; ++g)
        grades.Put(GradeText(g), figures.All.Grades[std::size_t(g)]);
    grades.Put(QString(), figures.All.Grades[0]);

    QList<QByteArray> reached;
    // One count per question position, written as a plain array of numbers.
    for (int count : figures.All.Reached)
        reached << QByteArray::number(count);

    QList<QByteArray> questions;
    for (const QuestionFigures& q : figures.Questions) {
        // q.Question is an index into journal.Questions(), and the texts come back through
        // journal.Text.
        const Journal::Question& question = journal.Questions()[std::size_t(q.Question)];
        QList<QByteArray> distractors;
        for (const DistractorFigures& d : q.Distractors)
            distractors << JsonObject()
                               .Put(QStringLiteral("answer"), journal.Text(d.Answer))
                               .Put(QStringLiteral("visible"), d.Visible)
                               .Put(QStringLiteral("chosen"), d.Chosen)
                               .Json();
        QList<QByteArray> flags;
        // Only the flags set in q.Flags are listed, by their names, in kQuestionFlags order.
        for (QuestionFlag flag : kQuestionFlags)
            if (q.Flags & flag)
                flags << JsonObject::String(FlagName(flag));
        questions << JsonObject()
                         .Put(QStringLiteral("key"), journal.Text(question.Key))
                         .Put(QStringLiteral("question"), journal.Text(question.Text))
                         .Put(QStringLiteral("class"), journal.Text(question.Class))
                         .Put(QStringLiteral("shown"), q.Shown)
                         .Put(QStringLiteral("answered"), q.Answered)
                         .Put(QStringLiteral("right"), q.Right)
                         .Put(QStringLiteral("facility"), q.Facility)
                         .Put(QStringLiteral("facility_low"), q.Low)
                         .Put(QStringLiteral("facility_high"), q.High)
                         .Put(QStringLiteral("seconds_median"), q.SecondsMedian)
                         .Put(QStringLiteral("distractors"), Array(distractors))
                         .Put(QStringLiteral("flags"), Array(flags))
                         .Json();
    }

    QList<QByteArray> problems;
    for (const Problem& problem : figures.Problems)
        problems << JsonObject()
                        .Put(QStringLiteral("file"), problem.Path)
                        .Put(QStringLiteral("kind"), ProblemKindName(problem.Kind))
                        .Put(QStringLiteral("message"), problem.Message)
                        .Json();

    // The trailing newline ends the single line of output. The object itself holds no line breaks,
    // because every part is written compactly and newlines inside strings are escaped.
    return JsonObject()
               .Put(QStringLiteral("games"), int(figures.Games.size()))
               .Put(QStringLiteral("grades"), grades.Json())
               .Put(QStringLiteral("reached"), Array(reached))
               .Put(QStringLiteral("questions"), Array(questions))
               .Put(QStringLiteral("problems"), Array(problems))
               .Json() +
           '\n';
}

QString ReportText(const Journal& journal, const Figures& figures, const QString& folder,
                   const Filter& filter) {
    QString out;
    // Each call to line appends the text and a line feed, so an empty QString gives a blank line
    // between sections.
    const auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };

    line(QStringLiteral("Журнал «%1»: игр %2").arg(folder).arg(figures.Games.size()));
    QStringList conditions;
    // Only the conditions that are set get listed, and the Отбор line appears only when at least
    // one is set.
    if (!filter.Class.isEmpty())
        conditions << QStringLiteral("класс %1").arg(filter.Class);
    if (filter.From.isValid())
        conditions << QStringLiteral("с %1").arg(filter.From.toString(QStringLiteral("dd.MM.yyyy")));
    if (filter.To.isValid())
        conditions << QStringLiteral("по %1").arg(filter.To.toString(QStringLiteral("dd.MM.yyyy")));
    if (!filter.Pupil.isEmpty())
        conditions << QStringLiteral("ученик «%1»").arg(filter.Pupil);
    if (!conditions.isEmpty())
        line(QStringLiteral("Отбор: %1").arg(conditions.join(QStringLiteral(", "))));
    // Records set aside are only counted here; their reasons appear under Замечания.
    if (figures.SetAside)
        line(QStringLiteral("Не учтено записей: %1 (см. «Замечания»)").arg(figures.SetAside));

    line(QString());
    line(QStringLiteral("Оценки"));
    // Runs from 5+ down to grade 0. The width -3 left-aligns the caption in three columns, and the
    // width 6 right-aligns the count.
    for (int g = 15; g >= 0; --g)
        line(QStringLiteral("  %1 %2").arg(GradeCaption(g), -3).arg(figures.All.Grades[std::size_t(g)], 6));

    line(QString());
    line(QStringLiteral(
        "Дошли до вопроса: игр, доля (оставленные и остановленные игры выбывают, а не считаются "
        "ошибкой)"));
    // The rows are numbered 1..15, while Reached and Surviving are indexed 0..14.
    for (int k = 0; k < 15; ++k)
        line(QStringLiteral("  %1 %2 %3")
                 .arg(k + 1, 2)
                 .arg(figures.All.Reached[std::size_t(k)], 6)
                 .arg(PercentText(figures.All.Surviving[std::size_t(k)]), 6));

    if (!figures.Classes.empty()) {
        line(QString());
        line(QStringLiteral("Классы: игр, верных ответов по этапам 1, 2, 3"));
        for (const ClassFigures& c : figures.Classes) {
            QStringList stages;
            for (int s = 0; s < 3; ++s)
                stages << (c.StageAnswered[std::size_t(s)]
                               ? PercentText(double(c.StageRight[std::size_t(s)]) /
                                             c.StageAnswered[std::size_t(s)])
                               : QStringLiteral("—"));
            line(QStringLiteral("  %1 %2   %3")
                     .arg(c.Class, -6)
                     .arg(c.Games, 6)
                     .arg(stages.join(QStringLiteral(", "))));
        }
    }

    line(QString());
    line(QStringLiteral("Вопросы"));
    for (const QuestionFigures& q : figures.Questions) {
        const Journal::Question& question = journal.Questions()[std::size_t(q.Question)];
        // The file and record number are added only when q.File is not empty.
        const QString place =
            q.File.isEmpty() ? QString() : QStringLiteral(" (%1, № %2)").arg(q.File).arg(q.Record);
        line(QStringLiteral("  [%1] %2%3")
                 .arg(journal.Text(question.Class), journal.Text(question.Text), place));
        // The single-argument calls fill %1 to %3, the three-argument arg fills %4, %5 and %6 in
        // one pass, and the last arg fills %7.
        line(QStringLiteral(
                 "      показан %1, отвечен %2, верно %3 = %4 (95 %: %5), медиана %6, с подсказкой %7")
                 .arg(q.Shown)
                 .arg(q.Answered)
                 .arg(q.Right)
                 .arg(PercentText(q.Facility), IntervalText(q.Low, q.High), SecondsText(q.SecondsMedian))
                 .arg(q.Lifelines));
        QStringList wrong;
        // Each wrong answer shows how often it was chosen out of the times it was visible, with
        // that share.
        for (const DistractorFigures& d : q.Distractors)
            wrong << QStringLiteral("«%1» %2 из %3 (%4)")
                         .arg(journal.Text(d.Answer))
                         .arg(d.Chosen)
                         .arg(d.Visible)
                         .arg(PercentText(d.Share()));
        // The line is left out when the question has no distractor figures.
        if (!wrong.isEmpty())
            line(QStringLiteral("      неверные ответы: %1").arg(wrong.join(QStringLiteral("; "))));
        // One warning line for each flag that is set, in kQuestionFlags order.
        for (QuestionFlag flag : kQuestionFlags)
            if (q.Flags & flag)
                line(QStringLiteral("      ! %1").arg(FlagCaption(flag)));
    }

    line(QString());
    line(QStringLiteral("Ученики: игр, лучшая, последняя, обычная оценка"));
    // Each pupil line gives the name and classes, the game count, then the best, last and usual
    // grades as captions.
    for (const PupilFigures& p : figures.Pupils)
        line(QStringLiteral("  %1 (%2): %3, %4, %5, %6")
                 .arg(journal.IdentityName(p.Identity), p.Classes.join(QStringLiteral(", ")))
                 .arg(p.Games)
                 .arg(GradeCaption(p.Best), GradeCaption(p.Last), GradeCaption(p.Usual)));

    if (!figures.Problems.empty()) {
        line(QString());
        line(QStringLiteral("Замечания"));
        for (const Problem& problem : figures.Problems)
            line(problem.Path.isEmpty() ? QStringLiteral("  %1").arg(problem.Message)
                                        : QStringLiteral("  %1: %2").arg(problem.Path, problem.Message));
    }
    return out;
}

} // namespace bravikon::journalview
