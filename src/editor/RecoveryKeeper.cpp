// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/RecoveryKeeper.h"

#include "editor/EditorDialogs.h"
#include "editor/FolderDocument.h"
#include "editor/MergeQuestions.h"
#include "system/Clock.h"
#include "system/Plural.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace bravikon::editor {

namespace {

// Keeps a copy of the open folder's unsaved stage edits in a RecoveryStore, and offers back copies
// that earlier sessions left behind. Each change to a stage model advances a generation counter
// and starts an unsaved-since clock. Tick writes a copy once that work is IntervalMs old and newer
// than the last copy, and removes this window's copy when edits are undone back to disk. Begin
// follows a folder's opening and End precedes its closing; Saved and Discard remove copies whose
// work is on disk or thrown away. A restore is one undo step whose command is remembered, so Saved
// deletes a restored copy only while that step is still applied.
QString Questions(int n) {
    return CountOf(n, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов"));
}

QString When(const QDateTime& time) {
    return QLocale(QLocale::Russian, QLocale::Russia).toString(time, QStringLiteral("d MMMM, HH:mm"));
}

// One entry per stage the copy holds, each with that stage's question count, joined by commas in
// the order copy.Stages yields them; a copy with no stages gives an empty string.
QString WhatItHolds(const RecoveryCopy& copy) {
    QStringList stages;
    for (const auto& [number, stage] : copy.Stages)
        stages << QStringLiteral("этап %1 (%2)").arg(number).arg(Questions(int(stage.Records.size())));
    return stages.join(QStringLiteral(", "));
}

QString Shown(const QString& folder) {
    return QDir::toNativeSeparators(folder);
}

} // namespace

RecoveryKeeper::RecoveryKeeper(FolderDocument& document, RecoveryStore& store, QWidget* parent)
    : QObject(nullptr), m_document(document), m_store(store), m_parent(parent) {
    // Any change to any of the three stages advances m_generation, but the clock starts only at
    // the first change after a copy or reset, so a steady stream of edits cannot keep postponing
    // the write.
    for (int stage = 1; stage <= 3; ++stage)
        connect(&document.Model(stage), &StageModel::changed, this, [this] {
            ++m_generation;
            if (!m_unsavedSince.isValid())
                m_unsavedSince = Now();
        });
    // Keeps the warning in step with unsaved work: it is dropped once nothing is modified, and a
    // failed Begin's error is raised again when unsaved work appears and no other problem is
    // showing.
    connect(&document, &FolderDocument::stateChanged, this, [this] {
        // Nothing unsaved needs no copy, and no warning.
        if (!m_problem.isEmpty() && !m_document.IsModified())
            setProblem({});
        else if (m_problem.isEmpty() && !m_beginError.isEmpty() && m_document.IsModified())
            setProblem(m_beginError);
    });
}

// Ends the previous folder first. OpenElsewhere is asked before this window's own Begin on the
// store. An empty error from Begin means copies can be written; a non-empty one is kept so that
// later edits can raise it.
bool RecoveryKeeper::Begin() {
    End();
    const bool elsewhere = m_store.OpenElsewhere(m_document.Folder());
    m_beginError = m_store.Begin(m_document.Folder());
    // Work already unsaved here counts as copied by generation, but End left m_written false, so
    // Tick still writes it once IntervalMs has passed from the Tick that first stamps the clock.
    m_copiedGeneration = m_generation;
    m_unsavedSince = {};
    setProblem(m_document.IsModified() ? m_beginError : QString());
    return elsewhere;
}

void RecoveryKeeper::setProblem(const QString& problem) {
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

QString RecoveryKeeper::Problem() const {
    return m_problem;
}

void RecoveryKeeper::Tick() {
    if (!m_document.IsOpen())
        return;
    if (!m_document.IsModified()) {
        // Undone back to the file: the copy holds nothing that is not on disk.
        if (m_written)
            m_store.RemoveOwn();
        m_written = false;
        m_unsavedSince = {};
        m_copiedGeneration = m_generation;
        setProblem({});
        return;
    }
    if (!m_store.Active()) {
        setProblem(m_beginError);
        return;
    }
    // Skips when the last successful copy already holds every change and no problem is pending; a
    // pending problem, such as a failed write, makes each Tick try again even without new edits.
    if (m_written && m_copiedGeneration == m_generation && m_problem.isEmpty())
        return;
    if (!m_unsavedSince.isValid())
        m_unsavedSince = Now();
    // E.g. first unsaved change at 10:00:00: Ticks at 10:00:10 and 10:00:20 wait, and the first
    // Tick at or after 10:00:30 writes.
    if (m_unsavedSince.msecsTo(Now()) >= IntervalMs)
        write();
}

bool RecoveryKeeper::write() {
    RecoveryCopy copy;
    copy.Folder = m_document.Folder();
    copy.Written = Now();
    // Only stages with unsaved edits go in, each with its current records and the base they were
    // edited from: the last saved records, whether the file existed, and a hash of its disk bytes,
    // which offer compares later.
    for (int stage = 1; stage <= 3; ++stage) {
        if (!m_document.IsModified(stage))
            continue;
        const StageFile& file = m_document.File(stage);
        RecoveryStage& entry = copy.Stages[stage];
        entry.Records = m_document.Model(stage).Records();
        entry.HasBase = true;
        entry.Base = file.Saved;
        entry.BaseOnDisk = file.OnDisk;
        entry.BaseHash = FileHash(file.DiskBytes);
    }
    const quint64 generation = m_generation;
    const QString error = m_store.Write(copy);
    // On failure the copied generation and the clock stay as they were, so the next Tick retries
    // at once, because the interval has already passed.
    if (!error.isEmpty()) {
        setProblem(QStringLiteral("Копия несохранённых правок не записана: %1").arg(error));
        return false;
    }
    m_written = true;
    m_copiedGeneration = generation;
    m_unsavedSince = {};
    setProblem({});
    return true;
}

// A command is applied while its position is below the stack's index: with three commands and
// index 2, commands 0 and 1 are applied and command 2 is undone.
bool RecoveryKeeper::restoreApplied(const QUndoCommand* step) const {
    const QUndoStack& history = m_document.History();
    for (int i = 0; i < history.index(); ++i)
        if (history.command(i) == step)
            return true;
    return false;
}

void RecoveryKeeper::Saved() {
    if (m_document.IsModified())
        return;
    m_store.RemoveOwn();
    m_written = false;
    m_unsavedSince = {};
    // A restored copy whose work was undone again is not saved: it stays for the next start.
    for (const auto& [id, step] : m_restored)
        if (restoreApplied(step))
            m_store.Remove(id);
    // Entries whose copies were just deleted are dropped; those whose restore step is undone stay
    // listed, so redoing it and saving again still deletes their copy.
    std::erase_if(m_restored, [this](const auto& restored) { return restoreApplied(restored.second); });
    setProblem({});
}

void RecoveryKeeper::Discard() {
    m_store.RemoveOwn();
    for (const auto& restored : m_restored)
        m_store.Remove(restored.first);
    m_restored.clear();
    m_written = false;
    setProblem({});
}

void RecoveryKeeper::End() {
    // The own copy is removed only when nothing is unsaved. Restored copies are forgotten but not
    // removed, so work closed unsaved stays in the store for the next start.
    if (m_store.Active() && !m_document.IsModified())
        m_store.RemoveOwn();
    m_store.End();
    m_restored.clear();
    m_written = false;
    m_unsavedSince = {};
    m_beginError.clear();
    setProblem({});
}

// ---- copies left behind ------------------------------------------------------------------------

QString RecoveryKeeper::FolderWithLeftWork() {
    // Returns the first listed copy whose folder exists, without visiting the copies after it. A
    // copy whose folder is missing is held first and skipped if that fails, and it is released
    // again whatever the teacher answers.
    for (const RecoveryCopy& copy : m_store.AllLeft()) {
        if (QFileInfo(copy.Folder).isDir())
            return copy.Folder;
        if (!m_store.Hold(copy.Id))
            continue;
        enum class Copy { Keep, Delete };
        // Keep is both the default button and what closing the box gives; Delete still needs
        // confirmDelete.
        const Copy answer = Ask<Copy>(
            m_parent, QMessageBox::Information, QStringLiteral("Несохранённые правки ждут"),
            QStringLiteral("Редактор был закрыт, не сохранив правки в папке «%1» (копия от %2): %3.\n\n"
                           "Этой папки сейчас нет (может быть, не вставлена флешка). Копия правок сохранена: "
                           "откройте папку, когда она появится, и редактор предложит правки снова.")
                .arg(Shown(copy.Folder), When(copy.Written), WhatItHolds(copy)),
            {{QStringLiteral("Оставить копию"), Copy::Keep}, {QStringLiteral("Удалить копию"), Copy::Delete}},
            Copy::Keep, Copy::Keep);
        if (answer == Copy::Delete && confirmDelete(copy))
            m_store.Remove(copy.Id);
        m_store.LetGo(copy.Id);
    }
    return {};
}

Outcome RecoveryKeeper::OfferLeft() {
    Outcome outcome;
    // Combines the offers: the last non-empty status and warning win, while report lines from all
    // offers accumulate under the last title given.
    for (const RecoveryCopy& copy : m_store.Left(m_document.Folder())) {
        if (!m_store.Hold(copy.Id))
            continue; // another editor took it meanwhile
        Outcome one = offer(copy);
        if (!one.Status.isEmpty())
            outcome.Status = one.Status;
        if (!one.ReportTitle.isEmpty()) {
            outcome.ReportTitle = one.ReportTitle;
            outcome.Report << one.Report;
        }
        if (!one.Warning.isEmpty()) {
            outcome.WarningTitle = one.WarningTitle;
            outcome.Warning = one.Warning;
        }
    }
    return outcome;
}

bool RecoveryKeeper::confirmDelete(const RecoveryCopy& copy) {
    return Ask<bool>(m_parent, QMessageBox::Warning, QStringLiteral("Удалить копию правок?"),
                     QStringLiteral("Удалить несохранённые правки папки «%1» (копия от %2): %3?\n\n"
                                    "Эти правки пропадут; вернуть их будет нельзя.")
                         .arg(Shown(copy.Folder), When(copy.Written), WhatItHolds(copy)),
                     {{QStringLiteral("Удалить"), true}, {QStringLiteral("Отмена"), false}}, false, false);
}

Outcome RecoveryKeeper::offer(const RecoveryCopy& copy) {
    // Which stage files someone changed after the copy was taken.
    QStringList changed;
    bool mergeable = false;
    // A stage counts as changed when the file's existence or the hash of its bytes differs from
    // what the copy recorded; stages without a base never count. One changed stage makes the whole
    // copy mergeable.
    for (const auto& [number, stage] : copy.Stages) {
        const StageFile& file = m_document.File(number);
        if (!stage.HasBase || (file.OnDisk == stage.BaseOnDisk && FileHash(file.DiskBytes) == stage.BaseHash))
            continue;
        const QFileInfo info(file.Location.Path);
        changed << (info.exists()
                        ? QStringLiteral("«%1» изменён после того, как сделана копия (сохранён %2)")
                              .arg(info.fileName(), When(info.lastModified()))
                        : QStringLiteral("«%1» удалён после того, как сделана копия").arg(info.fileName()));
        mergeable = true;
    }
    QString text = QStringLiteral("Редактор был закрыт, не сохранив правки в папке «%1» (копия от %2): %3.")
                       .arg(Shown(copy.Folder), When(copy.Written), WhatItHolds(copy));
    enum class Offer { Restore, Merge, CopyOnly, Delete, NotNow };
    std::vector<Answer<Offer>> answers;
    if (mergeable) {
        text +=
            QStringLiteral("\n\nНо файл %1.\n\n«Объединить» возьмёт правки копии поверх файла, каким он стал "
                           "(о вопросах, которые изменены и там, и там, редактор спросит); «Только копия» "
                           "покажет правки копии вместо файла. И то и другое появится как несохранённые "
                           "изменения; отменить — Ctrl+Z.")
                .arg(changed.join(QStringLiteral("; файл ")));
        answers = {{QStringLiteral("Объединить"), Offer::Merge},
                   {QStringLiteral("Только копия"), Offer::CopyOnly},
                   {QStringLiteral("Удалить копию"), Offer::Delete},
                   {QStringLiteral("Не сейчас"), Offer::NotNow}};
    } else {
        text += QStringLiteral(
            "\n\nВосстановить их? Они появятся как несохранённые изменения; отменить — Ctrl+Z.");
        answers = {{QStringLiteral("Восстановить"), Offer::Restore},
                   {QStringLiteral("Удалить копию"), Offer::Delete},
                   {QStringLiteral("Не сейчас"), Offer::NotNow}};
    }
    const Offer chosen = Ask(m_parent, QMessageBox::Question, QStringLiteral("Восстановить правки?"), text,
                             answers, std::optional(answers.front().Value), Offer::NotNow);
    // A Delete the teacher does not confirm falls through to LetGo below, so the copy stays, as
    // with Not now.
    if (chosen == Offer::Delete && confirmDelete(copy)) {
        m_store.Remove(copy.Id);
        return {};
    }
    if (chosen == Offer::CopyOnly)
        return restore(copy, false);
    // Restore takes the merging path too, and restore replaces a stage outright while its current
    // records still equal the copy's base.
    if (chosen == Offer::Restore || chosen == Offer::Merge)
        return restore(copy, true);
    // Not now (Escape, the close box): the copy stays as it is, for the next start.
    m_store.LetGo(copy.Id);
    return {};
}

Outcome RecoveryKeeper::restore(const RecoveryCopy& copy, bool merge) {
    Outcome outcome;
    QStringList skipped;
    m_document.BeginStep(QStringLiteral("восстановление правок"));
    for (const auto& [number, stage] : copy.Stages) {
        if (!m_document.IsEditable(number)) {
            skipped << QString::number(number);
            continue;
        }
        // The copy's work goes onto the records as they are now, unless they are what it was
        // made on (or the teacher chose the copy alone).
        const StageFile& file = m_document.File(number);
        if (!merge || !stage.HasBase || m_document.Model(number).Records() == stage.Base) {
            m_document.ReplaceStage(number, stage.Records, QStringLiteral("восстановление правок"));
            continue;
        }
        const QString name = QFileInfo(file.Location.Path).fileName();
        // Three-way merge of the copy's base, the copy's records and the stage as it is now;
        // ResolveConflicts asks the teacher about questions changed on both sides.
        const RecordMerge merging(stage.Base, stage.Records, m_document.Model(number).Records());
        const MergedRecords merged =
            ResolveConflicts(merging, number,
                             {QStringLiteral("в копии правок"), QStringLiteral("в файле «%1»").arg(name),
                              QStringLiteral("Из копии"), QStringLiteral("Из файла")},
                             m_parent);
        m_document.ReplaceStage(number, merged.Records, QStringLiteral("восстановление правок"));
        outcome.ReportTitle = QStringLiteral("Правки из копии объединены с файлами, какими они стали:");
        if (!merged.FromMine.isEmpty())
            outcome.Report << QStringLiteral("«%1»: из копии %2").arg(name, QuestionNumbers(merged.FromMine));
        if (!merged.FromTheirs.isEmpty())
            outcome.Report << QStringLiteral("«%1»: изменено в файле после копии: %2")
                                  .arg(name, QuestionNumbers(merged.FromTheirs));
    }
    m_document.EndStep();
    const QUndoStack& history = m_document.History();
    // A copy restored only in part stays for the next start.
    if (skipped.isEmpty() && history.index() > 0)
        m_restored.emplace_back(copy.Id, history.command(history.index() - 1));
    if (!skipped.isEmpty()) {
        outcome.WarningTitle = QStringLiteral("Восстановлено не всё");
        outcome.Warning = QStringLiteral("Этапы %1 открыты только для чтения; их правки остались в копии.")
                              .arg(skipped.join(QStringLiteral(", ")));
    }
    outcome.Status = QStringLiteral("Правки восстановлены. Сохраните их (Ctrl+S).");
    return outcome;
}

} // namespace bravikon::editor
