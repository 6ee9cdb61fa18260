// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StageModel.h"

#include "checks/RecordChecker.h"
#include "questions/QuestionFile.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace bravikon::editor {

namespace {

// Presents one stage's records as a three-column table (number, question, right answer) and caches
// the checker's results lazily: one optional problem list per record, the file-wide problems and
// the notes-picture problem. Each edit method changes m_records, drops the caches it affects,
// emits Qt's model signals and then changed(). CheckSome fills the per-record cache a bounded
// number of records at a time, and RecordsWithProblems gives a count only once every record is
// cached. Display and tooltip roles check a row on demand.
QString OneLine(const QString& text) {
    return text.simplified();
}

} // namespace

StageModel::StageModel(int stage, RecordChecker& checker, QObject* parent)
    : QAbstractTableModel(parent), m_stage(stage), m_checker(checker) {}

void StageModel::SetFolder(const QString& folder) {
    m_folder = folder;
    Recheck();
}

// row must be in range; the checker gets the 1-based record number and the folder, and its result
// stays cached until invalidated.
const std::vector<Problem>& StageModel::Problems(int row) const {
    auto& cached = m_problems[std::size_t(row)];
    if (!cached)
        cached = m_checker.Check(m_records[std::size_t(row)], row + 1, m_folder);
    return *cached;
}

const std::vector<Problem>& StageModel::FileProblems() const {
    if (!m_fileProblems) {
        // The checker's rules on the file as a whole (the records' own come from Problems()):
        // only a stage with too few records has any, so a full stage is not checked record by
        // record here.
        std::vector<Problem> all;
        // File-wide rules run only when the stage has fewer records than RecordsShownByStage;
        // entries with a non-zero Record are dropped because per-record problems come from
        // Problems().
        if (Count() < RecordsShownByStage(m_stage))
            all = CheckRecords(m_records, m_stage, m_folder);
        std::erase_if(all, [](const Problem& problem) { return problem.Record != 0; });
        m_fileProblems = std::move(all);
    }
    return *m_fileProblems;
}

// The outer optional marks the cache as filled; the cached value itself may be nullopt when
// nothing is missing.
const std::optional<Problem>& StageModel::NotesProblem() const {
    if (!m_notesProblem)
        m_notesProblem = MissingNotesPictures(m_records, m_stage);
    return *m_notesProblem;
}

// budget counts uncached rows checked: with 7 uncached rows and budget 4, four are checked and the
// fifth returns false; true means every row is cached.
bool StageModel::CheckSome(int budget) const {
    for (int row = 0; row < Count(); ++row) {
        if (m_problems[std::size_t(row)])
            continue;
        if (budget-- <= 0)
            return false;
        Problems(row);
    }
    return true;
}

// nullopt while any row is unchecked; otherwise the number of rows with at least one problem.
std::optional<int> StageModel::RecordsWithProblems() const {
    int count = 0;
    for (const auto& problems : m_problems) {
        if (!problems)
            return std::nullopt;
        count += problems->empty() ? 0 : 1;
    }
    return count;
}

void StageModel::Recheck() {
    invalidateAll();
    // An empty stage has no valid cell range, so it emits only changed().
    if (!m_records.empty())
        emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1));
    emit changed();
}

int StageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int StageModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const QuestionRecord& record = Record(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NumberColumn:
            return index.row() + 1;
        case QuestionColumn:
            return OneLine(record.Question);
        case RightAnswerColumn:
            return OneLine(record.RightAnswer);
        }
        break;
    case Qt::DecorationRole:
        // Asking for the icon checks the row on demand.
        if (index.column() == NumberColumn && !Problems(index.row()).empty()) {
            static const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            return warning;
        }
        break;
    case Qt::ToolTipRole: {
        QStringList lines;
        for (const Problem& problem : Problems(index.row()))
            lines << problem.Message;
        if (!lines.isEmpty())
            return lines.join(QLatin1Char('\n'));
        break;
    }
    case Qt::TextAlignmentRole:
        if (index.column() == NumberColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return {};
}

QVariant StageModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NumberColumn:
        return QStringLiteral("№");
    case QuestionColumn:
        return QStringLiteral("Вопрос");
    case RightAnswerColumn:
        return QStringLiteral("Верный ответ");
    }
    return {};
}

void StageModel::SetRecords(QuestionRecords records) {
    beginResetModel();
    m_records = std::move(records);
    m_problems.assign(m_records.size(), std::nullopt);
    m_fileProblems.reset();
    m_notesProblem.reset();
    endResetModel();
    emit changed();
}

// Only this row's cache and the notes problem are dropped; file-wide problems depend on the record
// count, which is unchanged.
void StageModel::SetField(int row, RecordField field, const QString& text) {
    m_records[std::size_t(row)][field] = text;
    invalidate(row);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit changed();
}

void StageModel::SetRecord(int row, const QuestionRecord& record) {
    m_records[std::size_t(row)] = record;
    invalidate(row);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit changed();
}

void StageModel::InsertRecords(int row, const QuestionRecords& records) {
    if (records.empty())
        return;
    // Row range is inclusive: three records inserted at row 2 occupy rows 2 to 4.
    beginInsertRows({}, row, row + int(records.size()) - 1);
    m_records.insert(m_records.begin() + row, records.begin(), records.end());
    m_problems.insert(m_problems.begin() + row, records.size(), std::nullopt);
    endInsertRows();
    invalidateAll(); // the numbers of the records after them changed
    emit changed();
}

QuestionRecords StageModel::RemoveRecords(int row, int count) {
    beginRemoveRows({}, row, row + count - 1);
    QuestionRecords removed(m_records.begin() + row, m_records.begin() + row + count);
    m_records.erase(m_records.begin() + row, m_records.begin() + row + count);
    m_problems.erase(m_problems.begin() + row, m_problems.begin() + row + count);
    endRemoveRows();
    invalidateAll();
    emit changed();
    return removed;
}

void StageModel::MoveRecord(int from, int to) {
    if (from == to)
        return;
    // Qt's destination is the row before which the record lands in the old numbering.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // After the erase, inserting at to puts the record at final index to either way: moving 1 to 3
    // passes Qt 4, moving 3 to 1 passes 1.
    QuestionRecord record = std::move(m_records[std::size_t(from)]);
    m_records.erase(m_records.begin() + from);
    m_records.insert(m_records.begin() + to, std::move(record));
    endMoveRows();
    invalidateAll();
    emit changed();
}

void StageModel::invalidate(int row) {
    // The file-wide rules count records; a changed text leaves them as they were. A notes
    // picture is a text too.
    m_problems[std::size_t(row)].reset();
    m_notesProblem.reset();
}

// Everything is dropped because record numbers and the record count may both have changed.
void StageModel::invalidateAll() {
    m_problems.assign(m_records.size(), std::nullopt);
    m_fileProblems.reset();
    m_notesProblem.reset();
}

} // namespace bravikon::editor
