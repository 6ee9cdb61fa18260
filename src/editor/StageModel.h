// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The records of one stage file as a list model: what the list beside the form shows, with a mark
// on every record that has problems. Changed only by FolderDocument: by its edit commands, and by
// reading the file.

#include "questions/QuestionRecord.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace bravikon {
class RecordChecker;
}

namespace bravikon::editor {

class StageModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NumberColumn, QuestionColumn, RightAnswerColumn, ColumnCount };

    StageModel(int stage, RecordChecker& checker, QObject* parent = nullptr);

    int Stage() const { return m_stage; }
    const QString& Folder() const { return m_folder; }

    const QuestionRecords& Records() const { return m_records; }
    const QuestionRecord& Record(int row) const { return m_records[std::size_t(row)]; }
    int Count() const { return int(m_records.size()); }

    // The problems of a record (numbered from 1 in the messages), and of the file as a whole.
    const std::vector<Problem>& Problems(int row) const;
    const std::vector<Problem>& FileProblems() const;
    // The stage's records without a notes picture, as the checker says it: the notes window would
    // stay empty for them.
    const std::optional<Problem>& NotesProblem() const;
    // Checks up to `budget` records not checked yet; false while some remain.
    bool CheckSome(int budget) const;
    // How many records have problems, once all are checked.
    std::optional<int> RecordsWithProblems() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // Texts, records or problems changed (not only the rows a view shows).
    void changed();

private:
    friend class EditCommand;
    friend class FolderDocument;

    void SetFolder(const QString& folder);
    // Pictures or the folder changed: look again.
    void Recheck();
    // Raw changes; each tells the views.
    void SetRecords(QuestionRecords records);
    void SetField(int row, RecordField field, const QString& text);
    void SetRecord(int row, const QuestionRecord& record);
    void InsertRecords(int row, const QuestionRecords& records);
    QuestionRecords RemoveRecords(int row, int count);
    void MoveRecord(int from, int to);

    void invalidate(int row);
    void invalidateAll();

    int m_stage;
    RecordChecker& m_checker;
    QString m_folder;
    QuestionRecords m_records;
    mutable std::vector<std::optional<std::vector<Problem>>> m_problems;
    mutable std::optional<std::vector<Problem>> m_fileProblems;
    mutable std::optional<std::optional<Problem>> m_notesProblem;
};

} // namespace bravikon::editor
