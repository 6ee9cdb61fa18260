// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Exporters: a question file as GIFT or Moodle XML (UTF-8), for Moodle and other programs.

#include "questions/QuestionRecord.h"
#include "system/FileAccess.h"

#include <QByteArray>
#include <QStringList>

namespace bravikon {

struct ExportResult {
    QByteArray Bytes;     // UTF-8
    QStringList Warnings; // e.g. a picture that could not be read and was left out
};

// Each record a multiple-choice question: the right answer marked right, the three wrong ones;
// the hint as general feedback; the picture named in a comment line.
ExportResult ExportGift(const QuestionRecords& records);
// The same as Moodle XML; pictures are read from folder (either path form) and embedded.
ExportResult ExportMoodleXml(const QuestionRecords& records, const QString& folder,
                             FileSystem& files = Files());

} // namespace bravikon
