#pragma once

// One question folder open in the editor: its three stage files, what each holds on disk and in
// the editor, one undo stack for all three, saving, converting, and noticing changes on disk.

#include "editor/QuestionFolder.h"
#include "editor/RecordChecker.h"
#include "editor/StageModel.h"
#include "questions/QuestionRecord.h"

#include <QObject>
#include <QStringList>
#include <QUndoStack>

#include <array>
#include <memory>

namespace bravikon::editor {

// Whether a stage file can be edited as it was read.
enum class StageAccess {
    Editable,
    // Not in the game's format (UTF-8, LF line ends, UTF-16, text after a Ctrl-Z...): shown as the
    // teacher meant it, read-only until converted.
    NeedsConversion,
    // It could not be read, or not completely: never saved over.
    Unreadable,
};

struct StageFile {
    StageFileLocation Location;
    StageAccess Access = StageAccess::Editable;
    QStringList Faults;          // why it is read-only, one sentence each
    QuestionRecords Saved;       // what the file holds, as the editor last read or wrote it
    bool MustRewrite = false;    // converted: the file on disk is still in the old form
    bool OnDisk = false;         // the file existed when last read or written
    QByteArray DiskBytes;        // its bytes then: anything else on disk is someone else's change
    bool BackedUp = false;       // the .bak of this session is made
};

// What a save did, for the teacher.
struct SaveReport {
    QStringList Saved;    // files written
    QStringList Errors;   // one per file that could not be written, or the characters refusing it
    QStringList Changes;  // texts the writer changed (stand-ins, joined spaces)
    bool Ok() const { return Errors.isEmpty(); }
};

class FolderDocument : public QObject {
    Q_OBJECT

public:
    explicit FolderDocument(QObject* parent = nullptr);
    ~FolderDocument() override;

    // Reads the three stage files of folder. Never fails: unreadable files open read-only.
    void Open(const QString& folder);
    bool IsOpen() const { return !m_folder.isEmpty(); }
    const QString& Folder() const { return m_folder; }

    StageModel& Model(int stage) { return *m_models[std::size_t(stage - 1)]; }
    const StageModel& Model(int stage) const { return *m_models[std::size_t(stage - 1)]; }
    const StageFile& File(int stage) const { return m_files[std::size_t(stage - 1)]; }
    bool IsEditable(int stage) const { return File(stage).Access == StageAccess::Editable; }
    QUndoStack& Undo() { return m_undo; }
    RecordChecker& Checker() { return m_checker; }

    // Unsaved changes in the stage (or in any).
    bool IsModified(int stage) const;
    bool IsModified() const;

    // Writes every changed stage file; the first save of a session keeps the old file as FILE.bak.
    SaveReport Save();
    // Makes a stage that is not in the game's format editable and writes it in the game's format
    // (the original kept as FILE.bak); when some character cannot be written the stage stays
    // changed and unsaved, its characters marked, and the report says so.
    SaveReport Convert(int stage);
    // Writes what was read of an unreadable stage to another file; never to the unreadable one.
    SaveReport SaveCopy(int stage, const QString& path);
    // Reads the stage's file again, as when the folder was opened (unsaved changes to it are lost).
    void Reread(int stage);

    // The stages whose file on disk is no longer what the editor last read or wrote.
    QList<int> ChangedOnDisk();
    // Someone else's change: take it (an undoable step), or keep the editor's records, which then
    // count as unsaved and are written over it at the next save (after a new .bak).
    void TakeDiskVersion(int stage);
    void KeepEditorVersion(int stage);

    // Edits, each an undoable step. Rows are 0-based.
    void EditField(int stage, int row, RecordField field, const QString& text);
    void ReplaceRecord(int stage, int row, const QuestionRecord& record, const QString& what);
    void InsertRecords(int stage, int row, const QuestionRecords& records, const QString& what);
    void RemoveRecords(int stage, QList<int> rows);
    // Moves the rows (sorted, any gaps) one place up (-1) or down (+1), if none is at the edge.
    bool MoveRecords(int stage, QList<int> rows, int delta);
    // Appends the rows to another stage, in order.
    void MoveToStage(int stage, QList<int> rows, int toStage);
    // Replaces a whole stage's records (recovered or reloaded).
    void ReplaceStage(int stage, const QuestionRecords& records, const QString& what);

signals:
    // A stage's access, file state, or modified state changed.
    void stateChanged();
    // After an edit, undo or redo: the record the teacher should now see.
    void focusRecord(int stage, int row);
    // After several records came into a stage (copies, a move, an undone delete): all of them
    // selected, the first current.
    void focusRecords(int stage, const QList<int>& rows);
    // The folder was (re)opened.
    void opened();

private:
    friend class EditCommand;
    void readStage(int stage);
    QString saveStage(int stage, SaveReport& report);
    bool backUp(int stage, QString& error);

    QString m_folder;
    QUndoStack m_undo;
    RecordChecker m_checker;
    std::array<std::unique_ptr<StageModel>, 3> m_models;
    std::array<StageFile, 3> m_files;
};

// "Вопросы1.txt" with its folder, as the teacher's file manager shows it.
QString ShownPath(const QString& path);

} // namespace bravikon::editor
