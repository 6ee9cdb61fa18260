// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/app/ChartsPage.h"

#include "journalview/Format.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <cmath>

namespace bravikon::journalview {

namespace {

// The view comes with a chart of its own, and Show replaces it through Replace. The minimum height
// keeps both rows of the grid readable.
QChartView* MakeView() {
    auto* view = new QChartView;
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    return view;
}

// Animation is off, so a chart that Show rebuilds on every recomputation appears at once.
QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// One colour per class in every chart; every class together in black.
QColor ClassColour(std::size_t index) {
    static const QColor colours[] = {QColor(31, 119, 180),  QColor(255, 127, 14),  QColor(44, 160, 44),
                                     QColor(214, 39, 40),   QColor(148, 103, 189), QColor(140, 86, 75),
                                     QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34),
                                     QColor(23, 190, 207)};
    // The index wraps modulo the ten colours: the eleventh class (index 10) gets the first colour
    // again. Show passes the same index for a class to all three charts, so a class keeps its
    // colour across them.
    return colours[index % std::size(colours)];
}

// QChartView::setChart releases the previous chart without deleting it, so it is deleted here.
// Without this, every call to Show would leave three charts behind.
void Replace(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

// Every class on its own, or the one the filter leaves; "все классы" only adds to several.
std::vector<const ClassFigures*> Series(const Figures& figures) {
    // Pointers into the caller's figures.Classes, used only while Show runs.
    std::vector<const ClassFigures*> series;
    for (const ClassFigures& c : figures.Classes)
        series.push_back(&c);
    return series;
}

} // namespace

ChartsPage::ChartsPage(QWidget* parent)
    : QWidget(parent), m_grades(MakeView()), m_reached(MakeView()), m_stages(MakeView()) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grades, 0, 0, 1, 2);
    layout->addWidget(m_reached, 1, 0);
    layout->addWidget(m_stages, 1, 1);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    m_reached->setObjectName(QStringLiteral("reachedChart"));
    m_grades->setObjectName(QStringLiteral("gradesChart"));
    m_stages->setObjectName(QStringLiteral("stagesChart"));
    // Empty figures give all three views empty charts with their axes, before any journal is read.
    Show(Figures());
}

void ChartsPage::Show(const Figures& figures) {
    const auto classes = Series(figures);

    // Grades reached, per class: how many games ended with each grade.
    {
        QChart* chart = NewChart(QStringLiteral("Оценки: сколько игр окончено с каждой оценкой"));
        auto* series = new QBarSeries;
        // Starts at 1, so the value axis spans at least 0..1 when there are no classes or no
        // games.
        int top = 1;
        for (std::size_t i = 0; i < classes.size(); ++i) {
            const ClassFigures* c = classes[i];
            auto* set = new QBarSet(QStringLiteral("%1 (игр: %2)").arg(c->Class).arg(c->Games));
            set->setColor(ClassColour(i));
            set->setBorderColor(ClassColour(i));
            // Sixteen values per class, grade 0 ("нет") through 15, one for each of the sixteen
            // categories built below.
            for (int g = 0; g <= 15; ++g) {
                *set << c->Grades[std::size_t(g)];
                top = std::max(top, c->Grades[std::size_t(g)]);
            }
            series->append(set);
        }
        chart->addSeries(series);
        QStringList categories{QStringLiteral("нет")};
        for (int g = 1; g <= 15; ++g)
            categories << GradeText(g);
        auto* x = new QBarCategoryAxis;
        x->append(categories);
        auto* y = new QValueAxis;
        y->setRange(0, top);
        // This may widen the range so that the ticks fall on round values.
        y->applyNiceNumbers();
        y->setLabelFormat(QStringLiteral("%d"));
        y->setTitleText(QStringLiteral("игр"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        Replace(m_grades, chart);
    }

    // How far games get: the share still in the game at each question.
    {
        QChart* chart =
            NewChart(QStringLiteral("Сколько игр доходит до вопроса (оставленные и «СТОП» выбывают, "
                                    "не считаясь ошибкой)"));
        auto* x = new QValueAxis;
        x->setRange(1, 15);
        // Fifteen ticks over 1..15 give one tick per question.
        x->setTickCount(15);
        x->setLabelFormat(QStringLiteral("%d"));
        x->setTitleText(QStringLiteral("вопрос"));
        auto* y = new QValueAxis;
        y->setRange(0, 100);
        // "%%" prints a literal percent sign after the number.
        y->setLabelFormat(QStringLiteral("%d %%"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        std::vector<const ClassFigures*> lines = classes;
        // The line for all classes is drawn only when there are two or more classes. With one
        // class it would repeat that class's line.
        if (classes.size() > 1)
            lines.insert(lines.begin(), &figures.All);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const ClassFigures* c = lines[i];
            auto* series = new QLineSeries;
            series->setName(c->Class.isEmpty() ? QStringLiteral("все классы") : c->Class);
            // Points whose share is NaN are left out. A share of 0.8 at question 3 becomes the
            // point (3, 80).
            for (int k = 0; k < 15; ++k)
                if (!std::isnan(c->Surviving[std::size_t(k)]))
                    series->append(k + 1, c->Surviving[std::size_t(k)] * 100);
            chart->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
            QPen pen = series->pen();
            // The colour index skips the inserted line for all classes, so each class keeps its
            // bar-chart colour. With classes A and B, lines is [All, A, B], and B at i = 2 gets
            // ClassColour(1), as it does in the bar charts.
            pen.setColor(c == &figures.All ? QColor(Qt::black)
                                           : ClassColour(i - (lines.size() > classes.size() ? 1 : 0)));
            pen.setWidth(c == &figures.All ? 4 : 2);
            series->setPen(pen);
        }
        Replace(m_reached, chart);
    }

    // Per stage, the share of answers that were right.
    {
        QChart* chart = NewChart(QStringLiteral("Доля верных ответов по этапам"));
        auto* series = new QBarSeries;
        for (std::size_t i = 0; i < classes.size(); ++i) {
            const ClassFigures* c = classes[i];
            auto* set = new QBarSet(c->Class);
            set->setColor(ClassColour(i));
            set->setBorderColor(ClassColour(i));
            // A stage with no answers shows 0 rather than dividing by zero. With 3 right out of 4
            // answered, the bar reaches 75.
            for (int s = 0; s < 3; ++s)
                *set << (c->StageAnswered[std::size_t(s)]
                             ? 100.0 * c->StageRight[std::size_t(s)] / c->StageAnswered[std::size_t(s)]
                             : 0.0);
            series->append(set);
        }
        chart->addSeries(series);
        auto* x = new QBarCategoryAxis;
        // The labels give the question numbers that belong to each stage.
        x->append({QStringLiteral("этап 1 (1–5)"), QStringLiteral("этап 2 (6–11)"),
                   QStringLiteral("этап 3 (12–15)")});
        auto* y = new QValueAxis;
        y->setRange(0, 100);
        y->setLabelFormat(QStringLiteral("%d %%"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        Replace(m_stages, chart);
    }
}

} // namespace bravikon::journalview
