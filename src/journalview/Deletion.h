// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Erasing records for schools that must: the files leave the journal folder for good.

#include "journalview/Journal.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace bravikon::journalview {

// The record files (relative paths) of one pupil, duplicates included, filters aside.
QStringList RecordsOf(const Journal& journal, int identity);
// The record files of games started before day (on the pupil's clock).
QStringList RecordsBefore(const Journal& journal, const QDate& day);

struct Deletion {
    QStringList Removed;  // relative paths
    QStringList Failures; // one sentence each
};
Deletion DeleteRecords(const QString& folder, const QStringList& paths);

} // namespace bravikon::journalview
