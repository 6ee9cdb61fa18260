// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The edits of a folder's stages, each a command on the document's one history. Only the document
// makes them; they are the only way to change a stage's records.

#include "editor/FolderDocument.h"
#include "questions/QuestionFile.h"
#include "system/Clock.h"
#include "system/FileAccess.h"

#include <QUndoCommand>

namespace bravikon::editor {

// Every edit is one of these: it changes a stage's records through the model and, done or undone,
// shows the record it touched. A step recorded before its stage was read anew no longer applies:
// it drops out of the history when reached.
class EditCommand : public QUndoCommand {
public:
    // Takes the stage's current reading number (stage is 1-based, so stage 2 reads m_readings[1]),
    // which Applies() later compares against to tell whether the stage has been read anew since
    // this step was recorded.
    EditCommand(FolderDocument& document, int stage, const QString& text, QUndoCommand* parent)
        : QUndoCommand(text, parent), m_document(document), m_stage(stage),
          m_reading(document.m_readings[std::size_t(stage - 1)]) {}

    // True only while the stage's reading still equals the one taken when the command was made.
    // Any rereading of the stage makes it false for good, so a stale step can never touch records
    // from another reading.
    bool Applies() const { return m_document.m_readings[std::size_t(m_stage - 1)] == m_reading; }
    // A stale step marks itself obsolete instead of applying. QUndoStack then removes it from the
    // history, so apply() only ever runs on the reading it was recorded against.
    void redo() final {
        if (!Applies()) {
            setObsolete(true);
            return;
        }
        apply();
    }
    // The same check on the way back: revert() runs only on the reading the step was recorded
    // against; otherwise the step leaves the history.
    void undo() final {
        if (!Applies()) {
            setObsolete(true);
            return;
        }
        revert();
    }

protected:
    // Subclasses change the records here. They are reached only through redo() and undo(), so only
    // after Applies() held.
    virtual void apply() = 0;
    virtual void revert() = 0;

    // The subclasses read the model to check row bounds before each change. When a row no longer
    // exists they do nothing instead of editing another record.
    const StageModel& model() const { return m_document.Model(m_stage); }
    // The model's mutators: the commands are the only way to them.
    void setField(int row, RecordField field, const QString& text) { stage().SetField(row, field, text); }
    // The other mutators pass straight through to the stage model as well; subclasses have no
    // other way to reach it.
    void setRecord(int row, const QuestionRecord& record) { stage().SetRecord(row, record); }
    void setRecords(const QuestionRecords& records) { stage().SetRecords(records); }
    void insertRecords(int row, const QuestionRecords& records) { stage().InsertRecords(row, records); }
    QuestionRecords removeRecords(int row, int count) { return stage().RemoveRecords(row, count); }
    void moveRecord(int from, int to) { stage().MoveRecord(from, to); }

    // Says nothing while the document is quiet. The row is clamped to the last record, so after
    // removing the last row the focus lands on the new last one. With an empty stage the row sent
    // is -1, which EditorWindow::SelectRow turns into an empty selection.
    void focus(int row) {
        if (!m_document.m_quiet)
            emit m_document.focusRecord(m_stage, std::min(row, model().Count() - 1));
    }
    // Several rows are sent together as one selection. A single row falls back to focus(int) and
    // its clamping, and an empty list does nothing.
    void focus(const QList<int>& rows) {
        if (rows.size() > 1 && !m_document.m_quiet)
            emit m_document.focusRecords(m_stage, rows);
        else if (!rows.isEmpty())
            focus(rows.front());
    }
    // Collects first..first+count-1, keeping only rows that exist. When none exist (count 0, or
    // all past the end) it focuses first itself, which focus(int) then clamps to the last record.
    void focus(int first, int count) {
        QList<int> rows;
        for (int row = first; row < first + count && row < model().Count(); ++row)
            rows << row;
        focus(rows.isEmpty() ? QList<int>{first} : rows);
    }

    FolderDocument& m_document;
    const int m_stage;
    // The stage's reading when this command was made; it never changes afterwards.
    const int m_reading;

private:
    // Private, so subclasses reach the mutable model only through the wrappers above and never
    // edit it directly.
    StageModel& stage() { return m_document.model(m_stage); }
};

// Several edits as one step: undone and redone together, and dropped together when one of them no
// longer applies.
class GroupCommand : public QUndoCommand {
public:
    // done is true when the children were already carried out one by one before the group is
    // pushed. QUndoStack::push calls redo() once, and that call must not run them a second time.
    GroupCommand(const QString& text, bool done) : QUndoCommand(text), m_done(done) {}

    // Only children that are EditCommands are checked. One stale child makes the whole group
    // stale, so the group is never undone half way.
    bool Applies() const {
        for (int i = 0; i < childCount(); ++i)
            if (const auto* edit = dynamic_cast<const EditCommand*>(child(i)); edit && !edit->Applies())
                return false;
        return true;
    }
    // The first redo() after a push with done set only clears the flag. Every later redo (after an
    // undo) runs all the children through QUndoCommand::redo.
    void redo() override {
        // Pushed after its edits were made one by one.
        if (m_done) {
            m_done = false;
            return;
        }
        if (!Applies()) {
            setObsolete(true);
            return;
        }
        QUndoCommand::redo();
    }
    // As in redo(): a stale group is dropped whole, otherwise QUndoCommand::undo undoes its
    // children in reverse order.
    void undo() override {
        if (!Applies()) {
            setObsolete(true);
            return;
        }
        QUndoCommand::undo();
    }

private:
    bool m_done;
};

// Commands that are neither an EditCommand nor a GroupCommand count as always applying.
inline bool Applies(const QUndoCommand* command) {
    if (const auto* edit = dynamic_cast<const EditCommand*>(command))
        return edit->Applies();
    if (const auto* group = dynamic_cast<const GroupCommand*>(command))
        return group->Applies();
    return true;
}

// Typing in one field: keystrokes close together are one step.
class FieldCommand : public EditCommand {
public:
    // The time is taken at construction; mergeWith measures the gap between keystrokes from it.
    FieldCommand(FolderDocument& document, int stage, int row, RecordField field, QString before,
                 QString after, QUndoCommand* parent)
        : EditCommand(document, stage, QStringLiteral("правка: %1").arg(FieldName(field)), parent),
          m_row(row), m_field(field), m_before(std::move(before)), m_after(std::move(after)),
          m_time(Now().toMSecsSinceEpoch()) {}

    // QUndoStack offers a new command to the previous one for merging only when their ids match.
    // The static_cast in mergeWith relies on id 1 standing for FieldCommand.
    int id() const override { return 1; }
    // Merges only for the same stage, row and field, and only while the new keystroke comes within
    // 2000 ms of the last one merged. For example, keystrokes at 0, 1500 and 3000 ms form one
    // step, because each gap is measured from the latest keystroke. m_before stays untouched, so
    // undo returns to the text before the first keystroke. A stale command refuses to merge.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const FieldCommand*>(other);
        if (next->m_stage != m_stage || next->m_row != m_row || next->m_field != m_field ||
            next->m_time - m_time > 2000 || !Applies())
            return false;
        m_after = next->m_after;
        m_time = next->m_time;
        return true;
    }

protected:
    void apply() override { set(m_after); }
    void revert() override { set(m_before); }

private:
    // A row that no longer exists is skipped without focusing anything.
    void set(const QString& text) {
        if (m_row >= model().Count())
            return;
        setField(m_row, m_field, text);
        focus(m_row);
    }

    int m_row;
    RecordField m_field;
    QString m_before, m_after;
    qint64 m_time;
};

class RecordCommand : public EditCommand {
public:
    RecordCommand(FolderDocument& document, int stage, int row, QuestionRecord before, QuestionRecord after,
                  const QString& text, QUndoCommand* parent)
        : EditCommand(document, stage, text, parent), m_row(row), m_before(std::move(before)),
          m_after(std::move(after)) {}

protected:
    void apply() override { set(m_after); }
    void revert() override { set(m_before); }

private:
    // As in FieldCommand: when the row is gone, nothing is set or focused.
    void set(const QuestionRecord& record) {
        if (m_row >= model().Count())
            return;
        setRecord(m_row, record);
        focus(m_row);
    }
    int m_row;
    QuestionRecord m_before, m_after;
};

class InsertCommand : public EditCommand {
public:
    InsertCommand(FolderDocument& document, int stage, int row, QuestionRecords records, const QString& text,
                  QUndoCommand* parent)
        : EditCommand(document, stage, text, parent), m_row(row), m_records(std::move(records)) {}

protected:
    // A row equal to Count() appends at the end; a row past the end skips the whole insert. All
    // inserted rows are then selected.
    void apply() override {
        if (m_row > model().Count())
            return;
        insertRecords(m_row, m_records);
        focus(m_row, int(m_records.size()));
    }
    // Undo removes the same number of records starting at m_row, and skips the removal when they
    // no longer fit. Focusing m_row afterwards lands on the record that followed, or is clamped to
    // the last one.
    void revert() override {
        if (m_row + int(m_records.size()) > model().Count())
            return;
        removeRecords(m_row, int(m_records.size()));
        focus(m_row);
    }

private:
    int m_row;
    QuestionRecords m_records;
};

// An import: its records, and the picture files it wrote for them. Undone, it removes those files
// that no question of the folder uses any more (and that still hold what it wrote); redone, it
// writes them again.
class ImportCommand : public InsertCommand {
public:
    ImportCommand(FolderDocument& document, int stage, int row, QuestionRecords records,
                  std::vector<ImportedPicture> pictures, const QString& text, QUndoCommand* parent)
        : InsertCommand(document, stage, row, std::move(records), text, parent),
          m_pictures(std::move(pictures)) {}

protected:
    // A picture is written only when no file exists at its path, so a file of the same name
    // already in the folder is kept as it is. RecheckPictures runs after the insert, so the new
    // questions are checked against the files now present.
    void apply() override {
        for (const ImportedPicture& picture : m_pictures) {
            const QString path = PictureFile(m_document.Folder(), picture.Name);
            if (Files().FileExists(path))
                continue;
            try {
                WriteFileAtomically(path, picture.Data);
            } catch (const EInOutError&) {
                // The checker shows the question's picture as missing.
            }
        }
        InsertCommand::apply();
        m_document.RecheckPictures();
    }
    // The records are removed first, so used() no longer counts the imported questions. A picture
    // is then deleted only when no remaining question of the three stages names it and its content
    // still equals what the import wrote.
    void revert() override {
        InsertCommand::revert();
        for (const ImportedPicture& picture : m_pictures) {
            const QString path = PictureFile(m_document.Folder(), picture.Name);
            if (used(path))
                continue;
            try {
                // A file the teacher replaced since is theirs.
                if (Files().FileExists(path) && Files().ReadAll(path) == picture.Data)
                    Files().Remove(path);
            } catch (const EInOutError&) {
                // Left in place: a stray picture harms no question.
            }
        }
        m_document.RecheckPictures();
    }

private:
    // Looks at both the question picture and the notes picture of every record in stages 1 to 3.
    // Paths are compared without regard to case, so "Pic.PNG" and "pic.png" count as the same
    // file.
    bool used(const QString& path) const {
        for (int stage = 1; stage <= 3; ++stage) {
            const StageModel& records = m_document.Model(stage);
            for (int row = 0; row < records.Count(); ++row)
                for (const QString& name : {records.Record(row).Picture, records.Record(row).NotesPicture})
                    if (!name.isEmpty() &&
                        PictureFile(m_document.Folder(), name).compare(path, Qt::CaseInsensitive) == 0)
                        return true;
        }
        return false;
    }

    std::vector<ImportedPicture> m_pictures;
};

class RemoveCommand : public EditCommand {
public:
    RemoveCommand(FolderDocument& document, int stage, QList<int> rows, const QString& text,
                  QUndoCommand* parent)
        : EditCommand(document, stage, text, parent), m_rows(std::move(rows)) {}
    // AppendCommand reads this list when it applies, so the RemoveCommand must have applied first,
    // earlier in the same step.
    const std::vector<std::pair<int, QuestionRecord>>& Removed() const { return m_removed; }

protected:
    // Rows are removed from the last to the first, so the lower indexes stay valid; for rows {2,
    // 5}, 5 goes first and then 2. Each removed record is put at the front of m_removed, which
    // leaves the list ascending. Rows past the end are skipped. The list is rebuilt on every redo.
    void apply() override {
        m_removed.clear();
        for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) {
            if (*row >= model().Count())
                continue;
            m_removed.insert(m_removed.begin(), {*row, removeRecords(*row, 1).front()});
        }
        if (!m_rows.isEmpty())
            focus(m_rows.front());
    }
    // Records go back in ascending order, each at its old row. The lower rows return first, so the
    // higher ones land exactly where they were: {2, 5} puts back 2 and then 5. A row now beyond
    // the end is skipped.
    void revert() override {
        QList<int> restored;
        for (const auto& [row, record] : m_removed) {
            if (row <= model().Count()) {
                insertRecords(row, {record});
                restored << row;
            }
        }
        // When several rows come back they are all selected; otherwise the focus goes to the first
        // row originally asked for.
        focus(restored.size() > 1 ? restored : m_rows.mid(0, 1));
    }

private:
    // Must be ascending: apply() walks it backwards, and the move bounds check uses front() and
    // back() as the block's ends.
    QList<int> m_rows; // ascending
    std::vector<std::pair<int, QuestionRecord>> m_removed;
};

class MoveCommand : public EditCommand {
public:
    MoveCommand(FolderDocument& document, int stage, QList<int> rows, int delta, QUndoCommand* parent)
        : EditCommand(document, stage,
                      delta < 0 ? QStringLiteral("перемещение выше") : QStringLiteral("перемещение ниже"),
                      parent),
          m_rows(std::move(rows)), m_delta(delta) {}

protected:
    void apply() override { move(m_rows, m_delta); }
    // Undo moves the rows from their new places (each row + delta) back by -delta, using the same
    // bounds check.
    void revert() override {
        QList<int> moved;
        for (int row : m_rows)
            moved << row + m_delta;
        move(moved, -m_delta);
    }

private:
    // The whole move is refused when any row would leave 0..count-1. Up moves start from the first
    // row and down moves from the last, so each record moves into a place its neighbour has
    // already left. For rows {3, 4} with +1: 4 moves to 5, then 3 moves to 4.
    void move(const QList<int>& rows, int delta) {
        const int count = model().Count();
        if (rows.isEmpty() || rows.front() + delta < 0 || rows.back() + delta >= count)
            return;
        if (delta < 0)
            for (int row : rows)
                moveRecord(row, row + delta);
        else
            for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                moveRecord(*row, *row + delta);
        focus(rows.front() + delta);
    }
    QList<int> m_rows;
    int m_delta;
};

class StageCommand : public EditCommand {
public:
    StageCommand(FolderDocument& document, int stage, QuestionRecords before, QuestionRecords after,
                 const QString& text, QUndoCommand* parent)
        : EditCommand(document, stage, text, parent), m_before(std::move(before)), m_after(std::move(after)) {
    }

protected:
    // Replaces the stage's records as a whole and then focuses the first record, or none when the
    // stage is empty.
    void apply() override {
        setRecords(m_after);
        focus(0);
    }
    void revert() override {
        setRecords(m_before);
        focus(0);
    }

private:
    QuestionRecords m_before, m_after;
};

// Records appended to another stage: whatever the source stage held, they keep their order.
class AppendCommand : public EditCommand {
public:
    // Holds the RemoveCommand whose removed records it appends, so the two belong together in one
    // step.
    AppendCommand(FolderDocument& document, int stage, const RemoveCommand& source, const QString& text,
                  QUndoCommand* parent)
        : EditCommand(document, stage, text, parent), m_source(source) {}

protected:
    // Appends at the stage's current end. The start row and count are stored at apply time,
    // because revert must remove exactly that block.
    void apply() override {
        m_row = model().Count();
        QuestionRecords records;
        for (const auto& removed : m_source.Removed())
            records.push_back(removed.second);
        insertRecords(m_row, records);
        m_count = int(records.size());
        focus(m_row, m_count);
    }
    // The block is removed only when it still lies inside the stage.
    void revert() override {
        if (m_row + m_count <= model().Count())
            removeRecords(m_row, m_count);
    }

private:
    const RemoveCommand& m_source;
    int m_row = 0, m_count = 0;
};

} // namespace bravikon::editor
