#include "editor/FolderDocument.h"

#include "system/Problem.h"
#include "system/FileAccess.h"
#include "questions/QuestionFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace bravikon::editor {

QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// ---- edit commands -----------------------------------------------------------------------------

// Every edit is one of these: it changes a stage's records through the model and, done or undone,
// shows the record it touched. Rows out of range (a stage read anew under it) are left alone.
class EditCommand : public QUndoCommand {
public:
    EditCommand(FolderDocument& document, int stage, const QString& text, QUndoCommand* parent = nullptr)
        : QUndoCommand(text, parent), m_document(document), m_stage(stage) {}

protected:
    StageModel& model() { return m_document.Model(m_stage); }
    void focus(int row) { emit m_document.focusRecord(m_stage, std::min(row, model().Count() - 1)); }
    void focus(const QList<int>& rows) {
        if (rows.size() > 1)
            emit m_document.focusRecords(m_stage, rows);
        else if (!rows.isEmpty())
            focus(rows.front());
    }
    void focus(int first, int count) {
        QList<int> rows;
        for (int row = first; row < first + count && row < model().Count(); ++row)
            rows << row;
        focus(rows.isEmpty() ? QList<int>{first} : rows);
    }

    FolderDocument& m_document;
    const int m_stage;
};

namespace {

// Typing in one field: keystrokes close together are one step.
class FieldCommand : public EditCommand {
public:
    FieldCommand(FolderDocument& document, int stage, int row, RecordField field, QString before, QString after)
        : EditCommand(document, stage, QStringLiteral("правка: %1").arg(FieldName(field))), m_row(row),
          m_field(field), m_before(std::move(before)), m_after(std::move(after)),
          m_time(QDateTime::currentMSecsSinceEpoch()) {}

    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const FieldCommand*>(other);
        if (next->m_stage != m_stage || next->m_row != m_row || next->m_field != m_field ||
            next->m_time - m_time > 2000)
            return false;
        m_after = next->m_after;
        m_time = next->m_time;
        return true;
    }
    void redo() override { set(m_after); }
    void undo() override { set(m_before); }

private:
    void set(const QString& text) {
        if (m_row >= model().Count())
            return;
        model().SetField(m_row, m_field, text);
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
                  const QString& text)
        : EditCommand(document, stage, text), m_row(row), m_before(std::move(before)), m_after(std::move(after)) {}
    void redo() override { set(m_after); }
    void undo() override { set(m_before); }

private:
    void set(const QuestionRecord& record) {
        if (m_row >= model().Count())
            return;
        model().SetRecord(m_row, record);
        focus(m_row);
    }
    int m_row;
    QuestionRecord m_before, m_after;
};

class InsertCommand : public EditCommand {
public:
    InsertCommand(FolderDocument& document, int stage, int row, QuestionRecords records, const QString& text,
                  QUndoCommand* parent = nullptr)
        : EditCommand(document, stage, text, parent), m_row(row), m_records(std::move(records)) {}
    void redo() override {
        if (m_row > model().Count())
            return;
        model().InsertRecords(m_row, m_records);
        focus(m_row, int(m_records.size()));
    }
    void undo() override {
        if (m_row + int(m_records.size()) > model().Count())
            return;
        model().RemoveRecords(m_row, int(m_records.size()));
        focus(m_row);
    }

private:
    int m_row;
    QuestionRecords m_records;
};

class RemoveCommand : public EditCommand {
public:
    RemoveCommand(FolderDocument& document, int stage, QList<int> rows, const QString& text,
                  QUndoCommand* parent = nullptr)
        : EditCommand(document, stage, text, parent), m_rows(std::move(rows)) {}
    void redo() override {
        m_removed.clear();
        for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) {
            if (*row >= model().Count())
                continue;
            m_removed.insert(m_removed.begin(), {*row, model().RemoveRecords(*row, 1).front()});
        }
        if (!m_rows.isEmpty())
            focus(m_rows.front());
    }
    void undo() override {
        QList<int> restored;
        for (const auto& [row, record] : m_removed) {
            if (row <= model().Count()) {
                model().InsertRecords(row, {record});
                restored << row;
            }
        }
        focus(restored.size() > 1 ? restored : m_rows.mid(0, 1));
    }
    const std::vector<std::pair<int, QuestionRecord>>& Removed() const { return m_removed; }

private:
    QList<int> m_rows; // ascending
    std::vector<std::pair<int, QuestionRecord>> m_removed;
};

class MoveCommand : public EditCommand {
public:
    MoveCommand(FolderDocument& document, int stage, QList<int> rows, int delta)
        : EditCommand(document, stage, delta < 0 ? QStringLiteral("перемещение выше") : QStringLiteral("перемещение ниже")),
          m_rows(std::move(rows)), m_delta(delta) {}
    void redo() override { move(m_rows, m_delta); }
    void undo() override {
        QList<int> moved;
        for (int row : m_rows)
            moved << row + m_delta;
        move(moved, -m_delta);
    }

private:
    void move(const QList<int>& rows, int delta) {
        const int count = model().Count();
        if (rows.isEmpty() || rows.front() + delta < 0 || rows.back() + delta >= count)
            return;
        if (delta < 0)
            for (int row : rows)
                model().MoveRecord(row, row + delta);
        else
            for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                model().MoveRecord(*row, *row + delta);
        focus(rows.front() + delta);
    }
    QList<int> m_rows;
    int m_delta;
};

class StageCommand : public EditCommand {
public:
    StageCommand(FolderDocument& document, int stage, QuestionRecords before, QuestionRecords after,
                 const QString& text)
        : EditCommand(document, stage, text), m_before(std::move(before)), m_after(std::move(after)) {}
    void redo() override {
        model().SetRecords(m_after);
        focus(0);
    }
    void undo() override {
        model().SetRecords(m_before);
        focus(0);
    }

private:
    QuestionRecords m_before, m_after;
};

// Records appended to another stage: whatever the source stage held, they keep their order.
class AppendCommand : public EditCommand {
public:
    AppendCommand(FolderDocument& document, int stage, const RemoveCommand& source, const QString& text,
                  QUndoCommand* parent)
        : EditCommand(document, stage, text, parent), m_source(source) {}
    void redo() override {
        m_row = model().Count();
        QuestionRecords records;
        for (const auto& removed : m_source.Removed())
            records.push_back(removed.second);
        model().InsertRecords(m_row, records);
        m_count = int(records.size());
        focus(m_row, m_count);
    }
    void undo() override {
        if (m_row + m_count <= model().Count())
            model().RemoveRecords(m_row, m_count);
    }

private:
    const RemoveCommand& m_source;
    int m_row = 0, m_count = 0;
};

QString StageName(int stage) {
    return QStringLiteral("этап %1").arg(stage);
}

QString FileName(const StageFile& file) {
    return QFileInfo(file.Location.Path).fileName();
}

QList<int> Sorted(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// ---- the document ------------------------------------------------------------------------------

FolderDocument::FolderDocument(QObject* parent) : QObject(parent) {
    for (int stage = 1; stage <= 3; ++stage) {
        m_models[std::size_t(stage - 1)] = std::make_unique<StageModel>(stage, m_checker);
        connect(m_models[std::size_t(stage - 1)].get(), &StageModel::changed, this, &FolderDocument::stateChanged);
    }
    connect(&m_undo, &QUndoStack::cleanChanged, this, &FolderDocument::stateChanged);
}

FolderDocument::~FolderDocument() = default;

void FolderDocument::Open(const QString& folder) {
    m_undo.clear();
    m_folder = QDir(folder).absolutePath();
    m_checker.ForgetPictures();
    for (int stage = 1; stage <= 3; ++stage) {
        Model(stage).SetFolder(m_folder);
        readStage(stage);
    }
    m_undo.setClean();
    emit opened();
    emit stateChanged();
}

void FolderDocument::readStage(int stage) {
    StageFile& file = m_files[std::size_t(stage - 1)];
    file = StageFile{};
    file.Location = FindStageFile(m_folder, stage);
    const QString& path = file.Location.Path;

    QuestionRecords records;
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
            const QuestionFile asGame = ParseQuestionFile(bytes, path, ReadingMode::AsTheGame);
            if (asGame.GameFormat) {
                records = asGame.Records;
                file.Saved = records;
            } else {
                records = ParseQuestionFile(bytes, path, ReadingMode::AsWritten).Records;
                file.Access = StageAccess::NeedsConversion;
                file.Faults = asGame.FormatFaults;
            }
        }
    }
    Model(stage).SetRecords(std::move(records));
}

bool FolderDocument::IsModified(int stage) const {
    const StageFile& file = File(stage);
    if (file.Access != StageAccess::Editable)
        return false;
    return file.MustRewrite || Model(stage).Records() != file.Saved;
}

bool FolderDocument::IsModified() const {
    return IsModified(1) || IsModified(2) || IsModified(3);
}

bool FolderDocument::backUp(int stage, QString& error) {
    StageFile& file = m_files[std::size_t(stage - 1)];
    if (!file.OnDisk || file.BackedUp || !Files().FileExists(file.Location.Path))
        return true;
    try {
        const QByteArray old = Files().ReadAll(file.Location.Path);
        WriteFileAtomically(file.Location.Path + QStringLiteral(".bak"), old);
    } catch (const EInOutError& failure) {
        error = QStringLiteral("не удалось сохранить прежний файл как «%1.bak», поэтому файл не перезаписан: %2")
                    .arg(FileName(file), failure.Message);
        return false;
    }
    file.BackedUp = true;
    return true;
}

QString FolderDocument::saveStage(int stage, SaveReport& report) {
    StageFile& file = m_files[std::size_t(stage - 1)];
    const QString& path = file.Location.Path;
    const QString name = FileName(file);
    QString error;
    if (!backUp(stage, error)) {
        report.Errors << QStringLiteral("«%1»: %2").arg(name, error);
        return error;
    }
    StageModel& model = Model(stage);
    const SaveResult result = SaveQuestionFile(path, model.Records());
    if (!result.Saved()) {
        report.Errors << QStringLiteral("«%1»: %2").arg(name, result.Failure->Message);
        return result.Failure->Message;
    }
    for (const Problem& change : result.Changes)
        report.Changes << QStringLiteral("«%1», вопрос %2: %3").arg(name).arg(change.Record).arg(change.Message);

    // What the file holds now: the texts as the writer fitted them to Windows-1251.
    QByteArray bytes = EncodeQuestionFile(model.Records()).Bytes;
    try {
        bytes = Files().ReadAll(path);
    } catch (const EInOutError&) {
    }
    const QuestionRecords written = ParseQuestionFile(bytes, path, ReadingMode::AsTheGame).Records;
    if (written.size() == model.Records().size()) {
        for (int row = 0; row < model.Count(); ++row)
            if (!(written[std::size_t(row)] == model.Record(row)))
                model.SetRecord(row, written[std::size_t(row)]);
    }
    file.Saved = model.Records();
    file.DiskBytes = bytes;
    file.OnDisk = true;
    file.MustRewrite = false;
    file.Location.Exists = true;
    report.Saved << ShownPath(path);
    return {};
}

SaveReport FolderDocument::Save() {
    SaveReport report;
    // A character that cannot be written refuses the save before any file is touched.
    for (int stage = 1; stage <= 3; ++stage) {
        if (!IsModified(stage))
            continue;
        for (const Problem& refused : EncodeQuestionFile(Model(stage).Records()).Refused)
            report.Errors << QStringLiteral("«%1», вопрос %2: %3")
                                 .arg(FileName(File(stage)))
                                 .arg(refused.Record)
                                 .arg(refused.Message);
    }
    if (!report.Errors.isEmpty())
        return report;
    for (int stage = 1; stage <= 3; ++stage)
        if (IsModified(stage))
            saveStage(stage, report);
    if (report.Ok() && !IsModified())
        m_undo.setClean();
    emit stateChanged();
    return report;
}

SaveReport FolderDocument::Convert(int stage) {
    SaveReport report;
    StageFile& file = m_files[std::size_t(stage - 1)];
    if (file.Access != StageAccess::NeedsConversion)
        return report;
    file.Access = StageAccess::Editable;
    file.Faults.clear();
    file.MustRewrite = true;
    file.BackedUp = false; // the original is kept as .bak whatever this session saved before
    for (const Problem& refused : EncodeQuestionFile(Model(stage).Records()).Refused)
        report.Errors << QStringLiteral("«%1», вопрос %2: %3").arg(FileName(file)).arg(refused.Record).arg(refused.Message);
    if (report.Errors.isEmpty())
        saveStage(stage, report);
    Model(stage).Recheck();
    emit stateChanged();
    return report;
}

SaveReport FolderDocument::SaveCopy(int stage, const QString& path) {
    SaveReport report;
    const QString original = QFileInfo(File(stage).Location.Path).absoluteFilePath();
    if (QFileInfo(path).absoluteFilePath() == original) {
        report.Errors << QStringLiteral("Файл «%1» прочитан не полностью: записать поверх него нельзя, выберите другое имя.")
                             .arg(FileName(File(stage)));
        return report;
    }
    const SaveResult result = SaveQuestionFile(path, Model(stage).Records());
    if (result.Saved())
        report.Saved << ShownPath(path);
    else
        report.Errors << QStringLiteral("«%1»: %2").arg(QFileInfo(path).fileName(), result.Failure->Message);
    return report;
}

void FolderDocument::Reread(int stage) {
    const bool wasEditable = IsEditable(stage);
    readStage(stage);
    // Steps recorded for the old records no longer fit the new ones.
    if (wasEditable)
        m_undo.clear();
    emit stateChanged();
}

QList<int> FolderDocument::ChangedOnDisk() {
    QList<int> changed;
    for (int stage = 1; stage <= 3; ++stage) {
        const StageFile& file = File(stage);
        const bool exists = Files().FileExists(file.Location.Path);
        if (exists != file.OnDisk) {
            changed << stage;
            continue;
        }
        if (!exists)
            continue;
        try {
            if (Files().ReadAll(file.Location.Path) != file.DiskBytes)
                changed << stage;
        } catch (const EInOutError&) {
            // Not readable right now (a writer holds it): look again next time.
        }
    }
    return changed;
}

void FolderDocument::TakeDiskVersion(int stage) {
    StageFile& file = m_files[std::size_t(stage - 1)];
    const bool exists = Files().FileExists(file.Location.Path);
    if (file.Access == StageAccess::Editable && !exists) {
        // Deleted: the stage is empty now, as a step of its own that undo takes back.
        file.OnDisk = false;
        file.Location.Exists = false;
        file.Saved.clear();
        file.DiskBytes.clear();
        file.MustRewrite = false;
        file.BackedUp = false;
        if (Model(stage).Count() > 0)
            ReplaceStage(stage, {}, QStringLiteral("файл удалён с диска"));
        emit stateChanged();
        return;
    }
    if (file.Access == StageAccess::Editable) {
        try {
            const QByteArray bytes = Files().ReadAll(file.Location.Path);
            const QuestionFile disk = ParseQuestionFile(bytes, file.Location.Path, ReadingMode::AsTheGame);
            if (disk.GameFormat) {
                file.Saved = disk.Records;
                file.DiskBytes = bytes;
                file.OnDisk = true;
                file.Location.Exists = true;
                file.MustRewrite = false;
                file.BackedUp = false;
                if (Model(stage).Records() != disk.Records)
                    ReplaceStage(stage, disk.Records, QStringLiteral("файл с диска"));
                emit stateChanged();
                return;
            }
        } catch (const EInOutError&) {
        }
    }
    Reread(stage);
}

void FolderDocument::KeepEditorVersion(int stage) {
    StageFile& file = m_files[std::size_t(stage - 1)];
    file.OnDisk = Files().FileExists(file.Location.Path);
    file.Saved.clear();
    file.DiskBytes.clear();
    file.BackedUp = false; // their version goes to .bak before it is written over
    if (file.OnDisk) {
        try {
            file.DiskBytes = Files().ReadAll(file.Location.Path);
            const QuestionFile disk = ParseQuestionFile(file.DiskBytes, file.Location.Path, ReadingMode::AsTheGame);
            file.Saved = disk.Records;
            file.MustRewrite = !disk.GameFormat;
        } catch (const EInOutError&) {
            file.MustRewrite = true;
        }
    }
    emit stateChanged();
}

// ---- edits -------------------------------------------------------------------------------------

void FolderDocument::EditField(int stage, int row, RecordField field, const QString& text) {
    if (!IsEditable(stage) || row < 0 || row >= Model(stage).Count())
        return;
    const QString before = Model(stage).Record(row)[field];
    if (before == text)
        return;
    m_undo.push(new FieldCommand(*this, stage, row, field, before, text));
}

void FolderDocument::ReplaceRecord(int stage, int row, const QuestionRecord& record, const QString& what) {
    if (!IsEditable(stage) || row < 0 || row >= Model(stage).Count() || Model(stage).Record(row) == record)
        return;
    m_undo.push(new RecordCommand(*this, stage, row, Model(stage).Record(row), record, what));
}

void FolderDocument::InsertRecords(int stage, int row, const QuestionRecords& records, const QString& what) {
    if (!IsEditable(stage) || records.empty())
        return;
    row = std::clamp(row, 0, Model(stage).Count());
    m_undo.push(new InsertCommand(*this, stage, row, records, what));
}

void FolderDocument::RemoveRecords(int stage, QList<int> rows) {
    rows = Sorted(rows);
    if (!IsEditable(stage) || rows.isEmpty() || rows.front() < 0 || rows.back() >= Model(stage).Count())
        return;
    m_undo.push(new RemoveCommand(*this, stage, rows, QStringLiteral("удаление вопросов: %1").arg(rows.size())));
}

bool FolderDocument::MoveRecords(int stage, QList<int> rows, int delta) {
    rows = Sorted(rows);
    if (!IsEditable(stage) || rows.isEmpty() || rows.front() + delta < 0 || rows.back() + delta >= Model(stage).Count())
        return false;
    m_undo.push(new MoveCommand(*this, stage, rows, delta));
    return true;
}

void FolderDocument::MoveToStage(int stage, QList<int> rows, int toStage) {
    rows = Sorted(rows);
    if (stage == toStage || !IsEditable(stage) || !IsEditable(toStage) || rows.isEmpty() || rows.front() < 0 ||
        rows.back() >= Model(stage).Count())
        return;
    auto* move = new QUndoCommand(QStringLiteral("перенос в %1").arg(StageName(toStage)));
    auto* remove = new RemoveCommand(*this, stage, rows, move->text(), move);
    new AppendCommand(*this, toStage, *remove, move->text(), move);
    m_undo.push(move);
}

void FolderDocument::ReplaceStage(int stage, const QuestionRecords& records, const QString& what) {
    if (!IsEditable(stage))
        return;
    m_undo.push(new StageCommand(*this, stage, Model(stage).Records(), records, what));
}

} // namespace bravikon::editor
