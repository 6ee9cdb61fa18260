// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Deletion.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace bravikon::journalview {

// Games marked Removed are skipped, and the paths are sorted, so the list comes out the same
// whatever order the journal holds its games in.
QStringList RecordsOf(const Journal& journal, int identity) {
    QStringList paths;
    for (const Journal::Game& game : journal.Games())
        if (!game.Removed && game.Identity == identity)
            paths << game.Path;
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A game counts only when its Date() is strictly earlier than day, so games started on day itself
// stay.
QStringList RecordsBefore(const Journal& journal, const QDate& day) {
    QStringList paths;
    for (const Journal::Game& game : journal.Games())
        if (!game.Removed && game.Date() < day)
            paths << game.Path;
    std::sort(paths.begin(), paths.end());
    return paths;
}

Deletion DeleteRecords(const QString& folder, const QStringList& paths) {
    Deletion result;
    for (const QString& path : paths) {
        // Only files inside the journal folder, whatever a path says.
        const QString clean = QDir::cleanPath(path);
        // cleanPath folds «..» segments first, so "a/../../x" becomes "../x" and this check
        // catches it, as it does an absolute path.
        if (clean.startsWith(QLatin1String("../")) || clean == QLatin1String("..") ||
            QDir::isAbsolutePath(clean)) {
            result.Failures << QStringLiteral("«%1» не в папке журнала").arg(path);
            continue;
        }
        QFile file(folder + QLatin1Char('/') + clean);
        // A file that is already gone counts as removed, so deleting the same list a second time
        // reports no failures.
        if (file.remove() || !file.exists())
            result.Removed << path;
        else
            result.Failures << QStringLiteral("«%1» не удалён: %2").arg(path, file.errorString());
    }
    return result;
}

} // namespace bravikon::journalview
