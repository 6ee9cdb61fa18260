// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One question folder open in the editor: its three stage files, what each holds on disk and in
// the editor, one undo stack for all three, saving and converting. Every change to a stage's
// records is an edit command on that stack; nothing else reaches the models' mutators.

#include "checks/RecordChecker.h"
#include "editor/QuestionFolder.h"
#include "editor/StageModel.h"
#include "questions/QuestionRecord.h"

#include <QObject>
#include <QStringList>
#include <QUndoStack>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;

namespace bravikon::editor {

class GroupCommand;

// Whether a stage file can be edited as it was read.
enum class StageAccess {
    Editable,
    // Not in the game's format (UTF-8, LF line ends, UTF-16, text after a Ctrl-Z...): shown as the
    // teacher meant it, read-only until converted.
    NeedsConversion,
    // It could not be read, or not completely: never saved over.
    Unreadable,
    // The file, or its folder, may not be written (locked on purpose, a read-only disk): shown,
    // searched and exported, never edited.
    ReadOnly,
};

struct StageFile {
    StageFileLocation Location;
    StageAccess Access = StageAccess::Editable;
    QStringList Faults;       // why it is read-only, one sentence each
    QuestionRecords Saved;    // what the file holds, as the editor last read or wrote it
    bool MustRewrite = false; // converted: the file on disk is still in the old form
    bool OnDisk = false;      // the file existed when last read or written
    QByteArray DiskBytes;     // its bytes then: anything else on disk is someone else's change
    bool BackedUp = false;    // the .bak of this session is made
    // The file on disk is a version someone else made that the next save writes over: it is kept
    // beside the first .bak of the session instead of replacing it.
    bool KeepAside = false;
    // Someone else saved the file during this session (and made the .bak of the file as it was
    // before, when they are another editor): an existing .bak is left alone.
    bool ChangedByOthers = false;
};

// A stage file as it is on disk now.
struct DiskVersion {
    bool Exists = false;
    bool Readable = true; // false: it exists but could not be read just now
    QByteArray Bytes;
    QuestionRecords Records; // as the game reads them
    bool Editable = false;   // in the game's format: the editor can take it as it is
};

// What a save did, for the teacher.
struct SaveReport {
    QStringList Saved;    // files written
    QStringList NotSaved; // files that should have been written and were not
    QStringList Errors;   // one per file that could not be written, or the characters refusing it
    QStringList Changes;  // texts fitted to the file (stand-ins, joined spaces)
    bool Ok() const { return Errors.isEmpty(); }
};

// A picture file an import wrote beside the question files, kept so that a redo can write it again.
struct ImportedPicture {
    QString Name;
    QByteArray Data;
};

class FolderDocument : public QObject {
    Q_OBJECT

public:
    explicit FolderDocument(QObject* parent = nullptr);
    ~FolderDocument() override;

    // Reads the three stage files of folder. Never fails: unreadable files open read-only.
    void Open(const QString& folder);
    bool IsOpen() const { return !m_folder.isEmpty(); }
    // The folder as it was opened (a link stays a link), absolute.
    const QString& Folder() const { return m_folder; }

    const StageModel& Model(int stage) const { return *m_models[std::size_t(stage - 1)]; }
    // The same model for a view; views only read it.
    QAbstractItemModel* ListModel(int stage) const;
    const StageFile& File(int stage) const { return m_files[std::size_t(stage - 1)]; }
    bool IsEditable(int stage) const { return File(stage).Access == StageAccess::Editable; }
    RecordChecker& Checker() { return m_checker; }

    // The history of edits over all three stages.
    const QUndoStack& History() const { return m_undo; }
    // Undo and redo pass over steps that no longer apply (their stage was read anew).
    bool CanUndo() const;
    bool CanRedo() const;
    QString UndoText() const;
    QString RedoText() const;
    void UndoStep();
    void RedoStep();
    // The edits between these make one step of the history.
    void BeginStep(const QString& text);
    void EndStep();

    // Unsaved changes in the stage (or in any).
    bool IsModified(int stage) const;
    bool IsModified() const;

    // The stand-ins the next save would write that run into a number next to them ("10½" written
    // "101/2"), one line each naming the stage and the question: the save should ask first.
    QStringList NumberChanges() const;

    // Writes every changed stage file; the first save of a session keeps the old file as FILE.bak.
    // Records read from the file and not edited are written back byte for byte; edited ones are
    // fitted to the file first (stand-ins, white space), as a step the teacher can undo.
    SaveReport Save();
    // Makes a stage that is not in the game's format editable and writes it in the game's format
    // (the original kept as FILE.bak); when some character cannot be written the stage stays
    // changed and unsaved, its characters marked, and the report says so.
    SaveReport Convert(int stage);
    // Writes what was read of an unreadable stage to another file; never to the unreadable one.
    SaveReport SaveCopy(int stage, const QString& path);
    // Reads the stage's file again, as when the folder was opened (unsaved changes to it are lost,
    // and so are the steps of its history; the other stages keep theirs).
    void Reread(int stage);

    // The file of the stage as it is on disk now.
    DiskVersion ReadDisk(int stage) const;
    // The stages whose file on disk is no longer what the editor last read or wrote.
    QList<int> ChangedOnDisk() const;
    // Takes a file someone else changed as the stage's saved state, and shows records (the file's
    // own, or the editor's work merged onto it) as one undoable step. A file the editor cannot
    // take as it is is read anew instead.
    void TakeDisk(int stage, const DiskVersion& disk, const QuestionRecords& records, const QString& what);
    // Keeps the editor's records over a file someone else changed in a way that cannot be merged:
    // the next save writes them, the other version kept beside as a .bak.
    void KeepOverDisk(int stage, const DiskVersion& disk);

    // Pictures or the folder changed: look again.
    void RecheckPictures();

    // Edits, each an undoable step. Rows are 0-based.
    void EditField(int stage, int row, RecordField field, const QString& text);
    void ReplaceRecord(int stage, int row, const QuestionRecord& record, const QString& what);
    void InsertRecords(int stage, int row, const QuestionRecords& records, const QString& what);
    // Records imported at the end of the stage with the picture files the import wrote for them:
    // undone, the step also removes those files that no question uses any more.
    void ImportRecords(int stage, const QuestionRecords& records, std::vector<ImportedPicture> pictures,
                       const QString& what);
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
    StageModel& model(int stage) { return *m_models[std::size_t(stage - 1)]; }
    // The stage's file state, to change: what it was compared with is forgotten.
    StageFile& file(int stage) {
        m_modified[std::size_t(stage - 1)].reset();
        return m_files[std::size_t(stage - 1)];
    }
    void readStage(int stage);
    void push(class EditCommand* command);
    template <class Command, class... Args> void make(Args&&... args);
    QList<int> editedRows(int stage) const;
    bool fitEditedRecords(SaveReport& report);
    QString saveStage(int stage, SaveReport& report);
    bool backUp(int stage, QString& error);
    QString fileName(int stage) const;

    QString m_folder;
    QUndoStack m_undo;
    GroupCommand* m_group = nullptr;
    int m_groupDepth = 0;
    bool m_quiet = false;   // edits made by a save select nothing
    bool m_opening = false; // reading the three files: the views hear of it once, at the end
    RecordChecker m_checker;
    std::array<std::unique_ptr<StageModel>, 3> m_models;
    std::array<StageFile, 3> m_files;
    // Counts the readings of each stage: a step recorded before the last one no longer applies.
    std::array<int, 3> m_readings{};
    // Whether each stage differs from its file, known until its records or its file change.
    mutable std::array<std::optional<bool>, 3> m_modified;
};

// "Вопросы1.txt" with its folder, as the teacher's file manager shows it.
QString ShownPath(const QString& path);

// The bytes of the records a stage file in the game's format holds, one entry per record, as
// they stand (the last line given its CR LF if it had none); empty when they do not split so.
std::vector<QByteArray> SplitRecordBytes(const QByteArray& bytes, std::size_t records);

} // namespace bravikon::editor
