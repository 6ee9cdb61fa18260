// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The «Классы» tab: per class, the grades reached (bars), how far games get (the share of games
// reaching each of the 15 questions), and the share answered right in each stage.

#include "journalview/Figures.h"

#include <QWidget>

class QChartView;
class QChart;

namespace bravikon::journalview {

class ChartsPage : public QWidget {
    Q_OBJECT

public:
    explicit ChartsPage(QWidget* parent = nullptr);
    void Show(const Figures& figures);

    QChartView* GradesView() const { return m_grades; }
    QChartView* ReachedView() const { return m_reached; }
    QChartView* StagesView() const { return m_stages; }

private:
    QChartView* m_grades;
    QChartView* m_reached;
    QChartView* m_stages;
};

} // namespace bravikon::journalview
