// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A table whose columns are functions of a row number: each tab of the window lists its figures
// through one, sorted by typed keys, so a column of 100,000 games sorts without asking the view
// for every cell.

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include <functional>
#include <vector>

namespace bravikon::journalview {

class TableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString Title;
        QString HeaderTip;
        std::function<QVariant(int)> Text;
        // What the column sorts by; the text when not given.
        std::function<QVariant(int)> Key = {};
        Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
        std::function<QVariant(int)> Tip = {};
        std::function<QVariant(int)> Background = {};
        std::function<QVariant(int)> Foreground = {};
    };

    explicit TableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void SetColumns(QList<Column> columns);
    // A new set of rows 0..count-1 (each a number the columns understand), sorted as before.
    void SetRows(int count);
    // The item shown at a view row, and back.
    int Item(int row) const { return row >= 0 && row < int(m_order.size()) ? m_order[std::size_t(row)] : -1; }
    int RowOf(int item) const;
    int SortColumn() const { return m_sortColumn; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void order();

    QList<Column> m_columns;
    std::vector<int> m_order;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace bravikon::journalview
