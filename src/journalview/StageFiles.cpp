// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/StageFiles.h"

#include "journalview/Record.h"
#include "questions/QuestionFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace bravikon::journalview {

StageFiles::StageFiles(QString questionsRoot) : m_root(std::move(questionsRoot)) {}

void StageFiles::SetQuestionsRoot(const QString& root) {
    // A new root changes every candidate, so the remembered lookups are dropped. Loaded folders
    // stay, because they are keyed by their own paths and checked by their stamps.
    if (root == m_root)
        return;
    m_root = root;
    m_found.clear();
}

QStringList StageFiles::Candidates(const QString& source, const QString& className) const {
    QStringList candidates;
    // A path of another computer (\\host\share\..., C:\...) is never a folder here.
    const bool local = source.startsWith(QLatin1Char('/')) && !source.startsWith(QLatin1String("//"));
    if (local)
        candidates << QDir::cleanPath(source);
    if (!m_root.isEmpty()) {
        // Splitting on both kinds of slash lets a Windows source be matched under the root:
        // C:\Quiz\7A\stages gives root/Quiz/7A/stages, root/7A/stages, then root/stages.
        QStringList parts = source.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
        if (source.startsWith(QLatin1String("\\\\")) || source.startsWith(QLatin1String("//")))
            parts.removeFirst(); // the host
        else if (!parts.isEmpty() && parts.front().endsWith(QLatin1Char(':')))
            parts.removeFirst(); // the drive
        parts.removeAll(QStringLiteral("."));
        // Any ".." in the parts leaves out all of these suffix candidates, so none of them leads
        // out of the root.
        if (!parts.contains(QStringLiteral(".."))) {
            for (qsizetype i = 0; i < parts.size(); ++i)
                candidates << QDir::cleanPath(m_root + QLatin1Char('/') +
                                              parts.mid(i).join(QLatin1Char('/')));
        }
        // The class name is tried only as a single plain folder name directly under the root.
        if (!className.isEmpty() && !className.contains(QLatin1Char('/')) &&
            !className.contains(QLatin1Char('\\')) && className != QLatin1String(".") &&
            className != QLatin1String(".."))
            candidates << QDir::cleanPath(m_root + QLatin1Char('/') + className);
        candidates << QDir::cleanPath(m_root);
    }
    // removeDuplicates keeps the first occurrence, so the order of preference holds.
    candidates.removeDuplicates();
    return candidates;
}

std::vector<std::pair<QString, StageFiles::Stamp>> StageFiles::stamps(const QString& path) {
    // Slot s-1 holds stage s; an empty name means there is no file for that stage.
    std::vector<std::pair<QString, Stamp>> found(3);
    const QStringList names = QDir(path).entryList(QDir::Files);
    for (const QString& name : names) {
        const int stage = StageOfFileName(name);
        // Only the first name for each stage, in the listing's order, is used.
        if (stage < 1 || !found[std::size_t(stage - 1)].first.isEmpty())
            continue;
        const QFileInfo info(path + QLatin1Char('/') + name);
        found[std::size_t(stage - 1)] = {name, Stamp{info.size(), info.lastModified()}};
    }
    return found;
}

const StageFiles::Folder* StageFiles::load(const QString& path) {
    auto stamped = stamps(path);
    bool any = false;
    for (const auto& [name, stamp] : stamped)
        any = any || !name.isEmpty();
    if (!any)
        return nullptr;
    auto& slot = m_folders[path];
    // When names, sizes and modification times are unchanged, the parsed folder is reused without
    // reading a file.
    if (slot && slot->Stamps == stamped)
        return &slot->Data;
    auto cached = std::make_shared<Cached>();
    cached->Data.Path = path;
    cached->Stamps = stamped;
    for (const auto& [name, stamp] : stamped) {
        if (name.isEmpty())
            continue;
        cached->Data.Files << name;
        const QuestionFile file = ReadQuestionFile(path + QLatin1Char('/') + name);
        // A file with some readable records still contributes them; only a file with none becomes
        // a problem line.
        if (file.Unreadable && file.Records.empty()) {
            cached->Data.Problems << QStringLiteral("%1: %2").arg(name, file.Failure ? file.Failure->Message
                                                                                     : QString());
            continue;
        }
        for (std::size_t i = 0; i < file.Records.size(); ++i) {
            const QuestionRecord& record = file.Records[i];
            const QString key = QuestionKey(record.Question, record.RightAnswer);
            // A key seen before keeps its first place, by stage and then by record order; record
            // numbers count from 1.
            if (!cached->Data.Keys.contains(key))
                cached->Data.Keys.insert(key, Place{name, int(i + 1)});
        }
    }
    slot = cached;
    return &slot->Data;
}

const StageFiles::Folder* StageFiles::Find(const QString& source, const QString& className) {
    // The NUL between the parts keeps ("ab","c") apart from ("a","bc").
    const QString id = source + QChar(0) + className;
    const auto known = m_found.constFind(id);
    if (known != m_found.constEnd())
        return known->isEmpty() ? nullptr : &m_folders.value(*known)->Data;
    for (const QString& candidate : Candidates(source, className)) {
        if (!QFileInfo(candidate).isDir())
            continue;
        // The first candidate that is a folder with at least one stage file wins.
        if (const Folder* folder = load(candidate)) {
            m_found.insert(id, candidate);
            return folder;
        }
    }
    m_found.insert(id, QString());
    return nullptr;
}

void StageFiles::Refresh() {
    m_found.clear();
    // Stale folders are read again on their next Find, when their stamps differ.
}

} // namespace bravikon::journalview
