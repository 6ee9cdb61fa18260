// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/app/TableModel.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace bravikon::journalview {

// Replaces the columns and resets the views. The row order is not re-sorted here, and the
// remembered sort column keeps its number, which order() ignores when it is past the end.
void TableModel::SetColumns(QList<Column> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

// Rows are item numbers 0..count-1, and a negative count gives none. order() then reapplies the
// remembered column and direction inside the same reset, so a refilled tab stays sorted as the
// user left it.
void TableModel::SetRows(int count) {
    beginResetModel();
    m_order.resize(std::size_t(std::max(0, count)));
    std::iota(m_order.begin(), m_order.end(), 0);
    order();
    endResetModel();
}

int TableModel::RowOf(int item) const {
    const auto found = std::find(m_order.begin(), m_order.end(), item);
    return found == m_order.end() ? -1 : int(found - m_order.begin());
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_order.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Text is called unchecked, so each column needs one. The other roles are empty without their
// function, and UserRole gives the item behind the view row.
QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size() || index.row() >= int(m_order.size()))
        return {};
    const Column& column = m_columns[index.column()];
    const int item = m_order[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return column.Text(item);
    case Qt::ToolTipRole:
        return column.Tip ? column.Tip(item) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.Align);
    case Qt::BackgroundRole:
        return column.Background ? column.Background(item) : QVariant();
    case Qt::ForegroundRole:
        return column.Foreground ? column.Foreground(item) : QVariant();
    case Qt::UserRole:
        return item;
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].Title;
    if (role == Qt::ToolTipRole && !m_columns[section].HeaderTip.isEmpty())
        return m_columns[section].HeaderTip;
    return {};
}

void TableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= m_columns.size())
        return;
    emit layoutAboutToBeChanged();
    m_sortColumn = column;
    m_sortOrder = order;
    this->order();
    emit layoutChanged();
}

// i is an item number, because m_order always holds 0..n-1 in some order. Each sort restarts from
// item order, so ties keep item order, not the previous view order; with no valid sort column or
// fewer than two rows, nothing moves.
void TableModel::order() {
    if (m_sortColumn < 0 || m_sortColumn >= m_columns.size() || m_order.size() < 2)
        return;
    const Column& column = m_columns[m_sortColumn];
    const auto& key = column.Key ? column.Key : column.Text;
    std::vector<QVariant> keys(m_order.size());
    // A single key of any other type, an empty one included, sends the whole column to the
    // collator below.
    bool numbers = true;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        keys[i] = key(int(i));
        const int type = keys[i].typeId();
        numbers =
            numbers && (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double);
    }
    std::vector<int> items(m_order.size());
    std::iota(items.begin(), items.end(), 0);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // Numbers (dates, grades, counts) sort as numbers: a column of 100,000 games in a blink.
    if (numbers) {
        // Example: keys 3, 10, 2 give items 2, 0, 1 ascending and 1, 0, 2 descending.
        std::vector<double> values(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            values[i] = keys[i].toDouble();
        std::stable_sort(items.begin(), items.end(), [&](int a, int b) {
            return ascending ? values[std::size_t(a)] < values[std::size_t(b)]
                             : values[std::size_t(a)] > values[std::size_t(b)];
        });
        m_order = std::move(items);
        return;
    }
    // Compares text by Russian locale rules; numeric mode puts "2" before "10" inside text.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setNumericMode(true);
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) {
        const QVariant& x = keys[std::size_t(a)];
        const QVariant& y = keys[std::size_t(b)];
        // Empty and unknown values go last either way.
        const bool xNone = !x.isValid() || x.isNull(), yNone = !y.isValid() || y.isNull();
        // A none sorts after any value and ties with another none, in either direction.
        if (xNone || yNone)
            return !xNone && yNone;
        int c = 0;
        if (x.typeId() == QMetaType::QString && y.typeId() == QMetaType::QString) {
            c = collator.compare(x.toString(), y.toString());
        } else {
            // An unordered comparison counts as equal, which keeps item order.
            const QPartialOrdering order = QVariant::compare(x, y);
            c = order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
        }
        return ascending ? c < 0 : c > 0;
    });
    m_order = std::move(items);
}

} // namespace bravikon::journalview
