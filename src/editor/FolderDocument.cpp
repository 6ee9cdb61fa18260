// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FolderDocument.h"

#include "editor/EditCommands.h"
#include "questions/FileText.h"
#include "questions/QuestionFile.h"
#include "system/FileAccess.h"
#include "system/Problem.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace bravikon::editor {

// Native separators, so paths in reports read as the platform writes them, with backslashes on
// Windows.
QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

namespace {

// Cuts a file's bytes into one slice per record, each kRecordFields lines long with their CRLF
// ends, so a record that was not edited can be written back byte for byte.
std::vector<QByteArray> splitRecords(const QByteArray& bytes, std::size_t records) {
    std::vector<QByteArray> result;
    result.reserve(records);
    qsizetype start = 0, at = 0;
    int lines = 0;
    // Lines end only at CRLF; a lone LF stays inside a line.
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf("\r\n", at);
        // With no further CRLF, the rest of the bytes is the last line.
        const bool last = end < 0;
        if (last)
            end = bytes.size();
        at = last ? end : end + 2;
        // Each kRecordFields-th line closes a record; its slice runs from the end of the previous
        // record to just past this line's end.
        if (++lines % kRecordFields == 0) {
            QByteArray record = bytes.mid(start, at - start);
            // A record ending on the last, unterminated line gets the CRLF a saved file would
            // have.
            if (last)
                record += "\r\n";
            result.push_back(std::move(record));
            start = at;
        }
    }
    // Empty when lines are left over past the last whole record or the count differs from what the
    // reader found, so callers fall back to encoding every record anew.
    if (start != bytes.size() || result.size() != records)
        return {};
    return result;
}

} // namespace

// Returns an empty vector when the bytes cannot be matched to exactly records slices.
std::vector<QByteArray> SplitRecordBytes(const QByteArray& bytes, std::size_t records) {
    std::vector<QByteArray> split = splitRecords(bytes, records);
    // A file whose last line, empty, had no line end: the game reads it all the same.
    if (split.empty() && records > 0 && bytes.endsWith("\r\n"))
        split = splitRecords(bytes + "\r\n", records);
    return split;
}

namespace {

// What a game-format file holds, or a file that is one but for the line end after its last line
// (the game reads that line all the same, an empty one too; saving writes the line end).
bool TakesAsItIs(const QByteArray& bytes, const QString& path, QuestionRecords& records) {
    // First read as the game reads it; game format means the records are taken with no conversion.
    const QuestionFile asGame = ParseQuestionFile(bytes, path, ReadingMode::AsTheGame);
    if (asGame.GameFormat) {
        records = asGame.Records;
        return true;
    }
    // Only a non-empty file gets the second try.
    if (bytes.isEmpty())
        return false;
    // Second try, with the missing line end after the last line supplied.
    const QuestionFile ended = ParseQuestionFile(bytes + "\r\n", path, ReadingMode::AsTheGame);
    if (!ended.GameFormat)
        return false;
    records = ended.Records;
    return true;
}

// Folds all fields into one hash, so equal records land in the same bucket.
size_t HashOf(const QuestionRecord& record) {
    size_t seed = 0;
    for (int field = 0; field < kRecordFields; ++field)
        seed = qHashMulti(seed, record[RecordField(field)]);
    return seed;
}

// Where each record of a list is, found by its texts.
class RecordIndex {
public:
    // Rows with the same hash share a list, in rising order since rows are added in order.
    explicit RecordIndex(const QuestionRecords& records) : m_records(records) {
        m_rows.reserve(qsizetype(records.size()));
        for (std::size_t row = 0; row < records.size(); ++row)
            m_rows[HashOf(records[row])].push_back(int(row));
    }
    // Returns the first row holding an equal record, so among duplicates the lowest row answers;
    // -1 when none does.
    int Find(const QuestionRecord& record) const {
        const auto found = m_rows.constFind(HashOf(record));
        if (found == m_rows.constEnd())
            return -1;
        // A matching hash alone is not enough: each candidate is compared whole.
        for (int row : *found)
            if (m_records[std::size_t(row)] == record)
                return row;
        return -1;
    }

private:
    // Held by reference: the index holds only while the list it was built from lives unchanged.
    const QuestionRecords& m_records;
    QHash<size_t, QList<int>> m_rows;
};

// The text with its stand-ins, and where each stand-in landed in it.
bool RunsIntoANumber(const QString& text) {
    const FileText fitted = ToFileText(text);
    QString out;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype at = 0;
    for (const CharacterReplacement& r : fitted.Replacements) {
        out += text.mid(at, r.Position - at);
        spans.emplace_back(out.size(), out.size() + r.StandIn.size());
        out += r.StandIn;
        at = r.Position + r.Original.size();
    }
    out += text.mid(at);
    auto digit = [&out](qsizetype i) { return i >= 0 && i < out.size() && out[i].isDigit(); };
    for (const auto& [from, to] : spans)
        if (from < to && ((digit(from) && digit(from - 1)) || (digit(to - 1) && digit(to))))
            return true;
    return false;
}

QuestionRecord Fitted(const QuestionRecord& record) {
    QuestionRecord fitted;
    for (int field = 0; field < kRecordFields; ++field)
        fitted[RecordField(field)] = ToFileText(record[RecordField(field)]).Text;
    return fitted;
}

// Sorted with duplicate rows dropped, so range checks need only the first and last row.
QList<int> Sorted(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString StageName(int stage) {
    return QStringLiteral("этап %1").arg(stage);
}

} // namespace

// ---- the document ------------------------------------------------------------------------------

FolderDocument::FolderDocument(QObject* parent) : QObject(parent) {
    // Stages run 1 to 3; the arrays are indexed 0 to 2.
    for (int stage = 1; stage <= 3; ++stage) {
        m_models[std::size_t(stage - 1)] = std::make_unique<StageModel>(stage, m_checker);
        // Any change to a stage's records drops its cached modified flag, so IsModified works it
        // out again on the next call; while opening, the signal to the views is held back.
        connect(m_models[std::size_t(stage - 1)].get(), &StageModel::changed, this, [this, stage] {
            m_modified[std::size_t(stage - 1)].reset();
            if (!m_opening)
                emit stateChanged();
        });
    }
    // Reaching or leaving the saved point of history also counts as a state change.
    connect(&m_undo, &QUndoStack::cleanChanged, this, &FolderDocument::stateChanged);
}

FolderDocument::~FolderDocument() {
    // m_group is set only between the outermost BeginStep and its EndStep; a group not yet pushed
    // is deleted here.
    delete m_group;
}

QAbstractItemModel* FolderDocument::ListModel(int stage) const {
    return m_models[std::size_t(stage - 1)].get();
}

void FolderDocument::Open(const QString& folder) {
    // History from the previous folder is dropped before anything is read.
    m_undo.clear();
    m_folder = QDir(folder).absolutePath();
    m_checker.ForgetPictures();
    // One word to the views when all three are read, not one per change on the way.
    m_opening = true;
    for (int stage = 1; stage <= 3; ++stage) {
        model(stage).SetFolder(m_folder);
        readStage(stage);
    }
    m_opening = false;
    // The state just read becomes the clean point of history.
    m_undo.setClean();
    emit opened();
    emit stateChanged();
}

void FolderDocument::readStage(int stage) {
    // Counts each reading of the stage.
    ++m_readings[std::size_t(stage - 1)];
    StageFile& file = this->file(stage);
    // Everything known from the previous reading is reset first.
    file = StageFile{};
    file.Location = FindStageFile(m_folder, stage);
    const QString& path = file.Location.Path;

    QuestionRecords records;
    // A missing file leaves the stage empty and not on disk, still editable unless writing is
    // refused.
    if (Files().FileExists(path)) {
        file.OnDisk = true;
        QByteArray bytes;
        QString error;
        try {
            bytes = Files().ReadAll(path);
        } catch (const EInOutError& failure) {
            error = failure.Message;
        }
        if (!error.isEmpty()) {
            // What could be read before the error, shown but never written back.
            const QuestionFile partial = ReadQuestionFile(path, ReadingMode::AsTheGame);
            records = partial.Records;
            file.Access = StageAccess::Unreadable;
            file.Faults << (partial.Failure ? partial.Failure->Message : error);
        } else {
            file.DiskBytes = bytes;
            // The records read count as saved, so the stage is unmodified until edited.
            if (TakesAsItIs(bytes, path, records)) {
                file.Saved = records;
            } else {
                // Not in game format: records are shown as written, the game reading's format
                // faults are listed, and the stage waits for conversion.
                const QuestionFile asGame = ParseQuestionFile(bytes, path, ReadingMode::AsTheGame);
                records = ParseQuestionFile(bytes, path, ReadingMode::AsWritten).Records;
                file.Access = StageAccess::NeedsConversion;
                file.Faults = asGame.FormatFaults;
            }
        }
    }
    // Said when the folder opens, not at the save.
    if (file.Access != StageAccess::Unreadable) {
        if (const QString refusal = Files().WriteRefusal(path); !refusal.isEmpty()) {
            file.Access = StageAccess::ReadOnly;
            file.Faults.prepend(refusal);
        }
    }
    // The records go to the model after the file state is settled.
    model(stage).SetRecords(std::move(records));
}

QString FolderDocument::fileName(int stage) const {
    return QFileInfo(File(stage).Location.Path).fileName();
}

bool FolderDocument::IsModified(int stage) const {
    // Cached in an optional, cleared by the model's changed signal.
    std::optional<bool>& known = m_modified[std::size_t(stage - 1)];
    if (!known) {
        const StageFile& file = File(stage);
        // Only an editable stage can be modified; one due for rewriting counts as modified even
        // when its records equal what was saved.
        known = file.Access == StageAccess::Editable &&
                (file.MustRewrite || Model(stage).Records() != file.Saved);
    }
    return *known;
}

bool FolderDocument::IsModified() const {
    return IsModified(1) || IsModified(2) || IsModified(3);
}

// ---- history -----------------------------------------------------------------------------------

void FolderDocument::push(EditCommand* command) {
    // Inside a step the command runs now, as a child of the group made in BeginStep; outside one,
    // QUndoStack::push runs it.
    if (m_group)
        command->redo(); // a part of the step that goes on the stack at EndStep
    else
        m_undo.push(command);
}

template <class Command, class... Args> void FolderDocument::make(Args&&... args) {
    // m_group goes last as the command's parent, so inside a step each command becomes its child;
    // outside one it is null.
    push(new Command(*this, std::forward<Args>(args)..., m_group));
}

void FolderDocument::BeginStep(const QString& text) {
    // Steps nest: only the outermost BeginStep makes the group, and its text names the whole step.
    if (m_groupDepth++ == 0)
        m_group = new GroupCommand(text, true);
}

void FolderDocument::EndStep() {
    // An EndStep with no open step does nothing; inner ones only count down.
    if (m_groupDepth == 0 || --m_groupDepth > 0)
        return;
    GroupCommand* group = std::exchange(m_group, nullptr);
    // A step that changed nothing leaves no entry in history. Example: BeginStep, BeginStep,
    // EndStep, EndStep pushes once, at the second EndStep.
    if (group->childCount() == 0)
        delete group;
    else
        m_undo.push(group);
}

bool FolderDocument::CanUndo() const {
    // Looks back from the current index for the nearest command Applies accepts, passing over the
    // ones it rejects.
    for (int i = m_undo.index() - 1; i >= 0; --i)
        if (Applies(m_undo.command(i)))
            return true;
    return false;
}

bool FolderDocument::CanRedo() const {
    // The same search forward, from the current index to the end.
    for (int i = m_undo.index(); i < m_undo.count(); ++i)
        if (Applies(m_undo.command(i)))
            return true;
    return false;
}

// The text of the nearest command Applies accepts, or empty when there is none.
QString FolderDocument::UndoText() const {
    for (int i = m_undo.index() - 1; i >= 0; --i)
        if (Applies(m_undo.command(i)))
            return m_undo.command(i)->text();
    return {};
}

QString FolderDocument::RedoText() const {
    for (int i = m_undo.index(); i < m_undo.count(); ++i)
        if (Applies(m_undo.command(i)))
            return m_undo.command(i)->text();
    return {};
}

void FolderDocument::UndoStep() {
    // A step that no longer applies leaves the stack when undone: go on to the next.
    while (m_undo.canUndo()) {
        const int count = m_undo.count();
        m_undo.undo();
        if (m_undo.count() == count)
            break;
    }
}

void FolderDocument::RedoStep() {
    // The same loop forward.
    while (m_undo.canRedo()) {
        const int count = m_undo.count();
        m_undo.redo();
        if (m_undo.count() == count)
            break;
    }
}

// ---- saving ------------------------------------------------------------------------------------

QList<int> FolderDocument::editedRows(int stage) const {
    // A record the file holds as it is was not edited, wherever it moved.
    const StageFile& file = File(stage);
    const RecordIndex saved(file.Saved);
    QList<int> rows;
    const StageModel& model = Model(stage);
    for (int row = 0; row < model.Count(); ++row)
        if (file.MustRewrite || saved.Find(model.Record(row)) < 0)
            rows << row;
    return rows;
}

bool FolderDocument::fitEditedRecords(SaveReport& report) {
    // The texts as the file will hold them: one step, so that the editor shows what was written.
    m_quiet = true;
    // The fits of all stages make one undo step; if nothing changed, EndStep discards the empty
    // group.
    BeginStep(QStringLiteral("запись в формате игры"));
    for (int stage = 1; stage <= 3; ++stage) {
        if (!IsModified(stage))
            continue;
        for (int row : editedRows(stage)) {
            const QuestionRecord& record = Model(stage).Record(row);
            const QuestionRecord fitted = Fitted(record);
            // Records already in file form make no command and no report line.
            if (fitted == record)
                continue;
            // Encoding the record alone yields the changes the file form makes, reported by file
            // and 1-based question number.
            for (const Problem& change : EncodeQuestionFile({record}).Changes)
                report.Changes << QStringLiteral("«%1», вопрос %2: %3")
                                      .arg(fileName(stage))
                                      .arg(row + 1)
                                      .arg(change.Message);
            // The model's record is replaced by its fitted form, so after saving the editor shows
            // what the file holds.
            make<RecordCommand>(stage, row, record, fitted, QStringLiteral("запись в формате игры"));
        }
    }
    EndStep();
    m_quiet = false;
    // Always true.
    return true;
}

bool FolderDocument::backUp(int stage, QString& error) {
    StageFile& file = this->file(stage);
    // No backup when the file was never on disk, is already backed up this session with nothing to
    // keep aside, or is gone now.
    if (!file.OnDisk || (file.BackedUp && !file.KeepAside) || !Files().FileExists(file.Location.Path))
        return true;
    // The first .bak of a session stays; a later version someone else made goes beside it.
    QString target = file.Location.Path + QStringLiteral(".bak");
    if (!file.BackedUp && file.ChangedByOthers && !file.KeepAside && QFileInfo::exists(target)) {
        // Another editor saved meanwhile; its .bak holds the file as it was before both, and what it
        // saved is in the editor's records now.
        file.BackedUp = true;
        return true;
    }
    // The first backup goes to path.bak; once one exists, a new one takes the first free number:
    // path.2.bak, then path.3.bak and so on.
    for (int n = 2; file.BackedUp && QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.%2.bak").arg(file.Location.Path).arg(n);
    try {
        // The backup copies what is on disk now, not DiskBytes.
        const QByteArray old = Files().ReadAll(file.Location.Path);
        WriteFileAtomically(target, old);
    } catch (const EInOutError& failure) {
        // A failed backup stops this stage's save before its file is written.
        error = QStringLiteral("не удалось сохранить прежний файл как «%1», поэтому файл не перезаписан: %2")
                    .arg(QFileInfo(target).fileName(), failure.Message);
        return false;
    }
    // KeepAside is spent once a backup is made, so later saves this session make none.
    file.BackedUp = true;
    file.KeepAside = false;
    return true;
}

QString FolderDocument::saveStage(int stage, SaveReport& report) {
    StageFile& file = this->file(stage);
    const QString& path = file.Location.Path;
    const QString name = fileName(stage);
    // Locked since it was opened: nothing is written, not even the .bak.
    if (const QString refusal = Files().WriteRefusal(path); !refusal.isEmpty()) {
        report.Errors << QStringLiteral("«%1» не записан: %2.").arg(name, refusal);
        report.NotSaved << ShownPath(path);
        return refusal;
    }
    QString error;
    if (!backUp(stage, error)) {
        report.Errors << QStringLiteral("«%1»: %2").arg(name, error);
        report.NotSaved << ShownPath(path);
        return error;
    }

    // Records read from the file and not edited keep their bytes.
    const std::vector<QByteArray> original =
        file.MustRewrite ? std::vector<QByteArray>() : SplitRecordBytes(file.DiskBytes, file.Saved.size());
    const RecordIndex saved(file.Saved);
    const StageModel& model = Model(stage);
    QByteArray bytes;
    for (int row = 0; row < model.Count(); ++row) {
        // A record found unedited by its texts is copied from its original bytes; any other is
        // encoded alone. Duplicates reuse the bytes of the first equal record.
        const int at = original.empty() ? -1 : saved.Find(model.Record(row));
        bytes += at >= 0 ? original[std::size_t(at)] : EncodeQuestionFile({model.Record(row)}).Bytes;
    }
    try {
        // If the write fails, the stage keeps its unsaved state.
        WriteFileAtomically(path, bytes);
    } catch (const EInOutError& failure) {
        report.Errors << QStringLiteral("«%1»: %2").arg(name, failure.Message);
        report.NotSaved << ShownPath(path);
        return failure.Message;
    }
    // Only after a good write does the written state become the saved one.
    file.Saved = model.Records();
    file.DiskBytes = bytes;
    file.OnDisk = true;
    file.MustRewrite = false;
    file.Location.Exists = true;
    report.Saved << ShownPath(path);
    return {};
}

QStringList FolderDocument::NumberChanges() const {
    QStringList changes;
    for (int stage = 1; stage <= 3; ++stage) {
        if (!IsModified(stage))
            continue;
        for (int row : editedRows(stage)) {
            const QuestionRecord& record = Model(stage).Record(row);
            for (int field = 0; field < kRecordFields; ++field) {
                const QString& text = record[RecordField(field)];
                if (RunsIntoANumber(text))
                    changes << QStringLiteral("этап %1, вопрос %2, %3: «%4» будет записано как «%5»")
                                   .arg(stage)
                                   .arg(row + 1)
                                   .arg(FieldName(RecordField(field)), text, ToFileText(text).Text);
            }
        }
    }
    return changes;
}

SaveReport FolderDocument::Save() {
    SaveReport report;
    // A character that cannot be written refuses the save before any file is touched.
    for (int stage = 1; stage <= 3; ++stage) {
        if (!IsModified(stage))
            continue;
        for (int row : editedRows(stage))
            for (const Problem& refused : RefusedTexts(Model(stage).Record(row), row + 1))
                report.Errors << QStringLiteral("«%1», вопрос %2: %3")
                                     .arg(fileName(stage))
                                     .arg(row + 1)
                                     .arg(refused.Message);
    }
    if (!report.Errors.isEmpty()) {
        // Every modified stage is listed as not saved.
        for (int stage = 1; stage <= 3; ++stage)
            if (IsModified(stage))
                report.NotSaved << ShownPath(File(stage).Location.Path);
        return report;
    }
    // Fitting comes first, so the records written are already in file form.
    fitEditedRecords(report);
    // Each stage still modified after fitting is saved; a failure in one does not stop the others.
    for (int stage = 1; stage <= 3; ++stage)
        if (IsModified(stage))
            saveStage(stage, report);
    // The clean mark is set only when every stage saved and none is left modified.
    if (report.Ok() && !IsModified())
        m_undo.setClean();
    emit stateChanged();
    return report;
}

SaveReport FolderDocument::Convert(int stage) {
    SaveReport report;
    StageFile& file = this->file(stage);
    // Only a stage waiting for conversion is converted; others get an empty report.
    if (file.Access != StageAccess::NeedsConversion)
        return report;
    // From here the stage is editable; MustRewrite makes every record count as edited and be
    // encoded anew, and KeepAside makes backUp keep the original even if this session already
    // backed the file up.
    file.Access = StageAccess::Editable;
    file.Faults.clear();
    file.MustRewrite = true;
    file.KeepAside = true; // the original is kept, whatever this session saved before
    for (int row = 0; row < Model(stage).Count(); ++row)
        for (const Problem& refused : RefusedTexts(Model(stage).Record(row), row + 1))
            report.Errors << QStringLiteral("«%1», вопрос %2: %3")
                                 .arg(fileName(stage))
                                 .arg(row + 1)
                                 .arg(refused.Message);
    // With any refusal nothing is written, and the errors are reported.
    if (report.Errors.isEmpty()) {
        fitEditedRecords(report);
        saveStage(stage, report);
    }
    // The records are checked again under the new access.
    model(stage).Recheck();
    emit stateChanged();
    return report;
}

SaveReport FolderDocument::SaveCopy(int stage, const QString& path) {
    SaveReport report;
    const QString original = QFileInfo(File(stage).Location.Path).absoluteFilePath();
    // Writing over the stage's own file is refused.
    if (QFileInfo(path).absoluteFilePath() == original) {
        report.Errors
            << QStringLiteral(
                   "Файл «%1» прочитан не полностью: записать поверх него нельзя, выберите другое имя.")
                   .arg(fileName(stage));
        return report;
    }
    // The whole file is written from the records, with no reused bytes and no backup; the stage's
    // state stays as it was.
    const SaveResult result = SaveQuestionFile(path, Model(stage).Records());
    if (result.Saved())
        report.Saved << ShownPath(path);
    else
        report.Errors << QStringLiteral("«%1»: %2").arg(QFileInfo(path).fileName(), result.Failure->Message);
    return report;
}

void FolderDocument::Reread(int stage) {
    // Not an undoable step: the stage's records and file state are replaced by a fresh reading.
    readStage(stage);
    emit stateChanged();
}

// ---- the disk ----------------------------------------------------------------------------------

DiskVersion FolderDocument::ReadDisk(int stage) const {
    // Reads without changing any state of the document.
    DiskVersion disk;
    const QString& path = File(stage).Location.Path;
    disk.Exists = Files().FileExists(path);
    if (!disk.Exists)
        return disk;
    try {
        disk.Bytes = Files().ReadAll(path);
    } catch (const EInOutError&) {
        // Exists true and Readable false, with no records.
        disk.Readable = false;
        return disk;
    }
    // Editable only for bytes taken as they are; others get the game's reading for showing.
    disk.Editable = TakesAsItIs(disk.Bytes, path, disk.Records);
    if (!disk.Editable)
        disk.Records = ParseQuestionFile(disk.Bytes, path, ReadingMode::AsTheGame).Records;
    return disk;
}

QList<int> FolderDocument::ChangedOnDisk() const {
    QList<int> changed;
    for (int stage = 1; stage <= 3; ++stage) {
        const StageFile& file = File(stage);
        const bool exists = Files().FileExists(file.Location.Path);
        // A file appearing or vanishing counts as a change without reading it.
        if (exists != file.OnDisk) {
            changed << stage;
            continue;
        }
        if (!exists)
            continue;
        try {
            // Any difference from the bytes last read or written counts, even one that reads the
            // same.
            if (Files().ReadAll(file.Location.Path) != file.DiskBytes)
                changed << stage;
        } catch (const EInOutError&) {
            // Not readable right now (a writer holds it): look again next time.
        }
    }
    return changed;
}

void FolderDocument::TakeDisk(int stage, const DiskVersion& disk, const QuestionRecords& records,
                              const QString& what) {
    StageFile& file = this->file(stage);
    // Unreadable or not takeable as it is: the stage is read anew as at opening.
    if (disk.Exists && (!disk.Readable || !disk.Editable)) {
        // Not something the editor can take as it is: read it as when the folder was opened.
        Reread(stage);
        return;
    }
    // A stage that was not editable is read anew as well.
    if (file.Access != StageAccess::Editable) {
        Reread(stage);
        return;
    }
    file.OnDisk = disk.Exists;
    file.Location.Exists = disk.Exists;
    // The disk version becomes the saved one that IsModified compares against.
    file.Saved = disk.Records;
    file.DiskBytes = disk.Bytes;
    file.MustRewrite = false;
    file.KeepAside = false;
    // ChangedByOthers lets backUp keep an existing .bak from before both saves.
    file.ChangedByOthers = true;
    // The teacher stays on the question they were at.
    m_quiet = true;
    // The stage is replaced only when the given records differ, as one undoable step named by
    // what.
    if (Model(stage).Records() != records)
        ReplaceStage(stage, records, what);
    m_quiet = false;
    emit stateChanged();
}

void FolderDocument::KeepOverDisk(int stage, const DiskVersion& disk) {
    StageFile& file = this->file(stage);
    // Keeps the editor's records over the disk version: Saved is emptied so every record counts as
    // edited, and an existing file is rewritten in full and backed up aside at the next save.
    file.OnDisk = disk.Exists;
    file.Location.Exists = disk.Exists;
    file.Saved.clear();
    file.DiskBytes = disk.Bytes;
    file.MustRewrite = disk.Exists;
    file.KeepAside = disk.Exists;
    emit stateChanged();
}

void FolderDocument::RecheckPictures() {
    // Each of the three stages, editable or not.
    for (int stage = 1; stage <= 3; ++stage)
        model(stage).Recheck();
}

// ---- edits -------------------------------------------------------------------------------------

void FolderDocument::EditField(int stage, int row, RecordField field, const QString& text) {
    // Edits to a stage that cannot be edited, or to a row out of range, are dropped without a
    // word.
    if (!IsEditable(stage) || row < 0 || row >= Model(stage).Count())
        return;
    const QString before = Model(stage).Record(row)[field];
    // Unchanged text makes no command and so no empty undo step.
    if (before == text)
        return;
    make<FieldCommand>(stage, row, field, before, text);
}

void FolderDocument::ReplaceRecord(int stage, int row, const QuestionRecord& record, const QString& what) {
    if (!IsEditable(stage) || row < 0 || row >= Model(stage).Count() || Model(stage).Record(row) == record)
        return;
    make<RecordCommand>(stage, row, Model(stage).Record(row), record, what);
}

void FolderDocument::InsertRecords(int stage, int row, const QuestionRecords& records, const QString& what) {
    if (!IsEditable(stage) || records.empty())
        return;
    // Clamped into 0..Count: with 5 records, row 9 inserts at 5, after the last.
    row = std::clamp(row, 0, Model(stage).Count());
    make<InsertCommand>(stage, row, records, what);
}

void FolderDocument::ImportRecords(int stage, const QuestionRecords& records,
                                   std::vector<ImportedPicture> pictures, const QString& what) {
    if (!IsEditable(stage) || records.empty())
        return;
    // Imports always go after the last record.
    make<ImportCommand>(stage, Model(stage).Count(), records, std::move(pictures), what);
}

void FolderDocument::RemoveRecords(int stage, QList<int> rows) {
    rows = Sorted(rows);
    if (!IsEditable(stage) || rows.isEmpty() || rows.front() < 0 || rows.back() >= Model(stage).Count())
        return;
    // The step's text carries the number of distinct rows.
    make<RemoveCommand>(stage, rows, QStringLiteral("удаление вопросов: %1").arg(rows.size()));
}

bool FolderDocument::MoveRecords(int stage, QList<int> rows, int delta) {
    rows = Sorted(rows);
    // Refused when the block would pass an end: rows {0, 2} with delta -1 would put row 0 at -1,
    // so nothing moves and false is returned.
    if (!IsEditable(stage) || rows.isEmpty() || rows.front() + delta < 0 ||
        rows.back() + delta >= Model(stage).Count())
        return false;
    make<MoveCommand>(stage, rows, delta);
    return true;
}

void FolderDocument::MoveToStage(int stage, QList<int> rows, int toStage) {
    rows = Sorted(rows);
    // Refused for the same stage, for either stage not editable, or for rows out of range.
    if (stage == toStage || !IsEditable(stage) || !IsEditable(toStage) || rows.isEmpty() ||
        rows.front() < 0 || rows.back() >= Model(stage).Count())
        return;
    const QString text = QStringLiteral("перенос в %1").arg(StageName(toStage));
    BeginStep(text);
    // The remove runs first and the append command is given it, both inside one step undone
    // together.
    auto* remove = new RemoveCommand(*this, stage, rows, text, m_group);
    push(remove);
    push(new AppendCommand(*this, toStage, *remove, text, m_group));
    EndStep();
}

void FolderDocument::ReplaceStage(int stage, const QuestionRecords& records, const QString& what) {
    if (!IsEditable(stage))
        return;
    // The whole stage changes in one command holding the lists before and after.
    make<StageCommand>(stage, Model(stage).Records(), records, what);
}

} // namespace bravikon::editor
