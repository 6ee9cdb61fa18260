#pragma once

// Exporters: a question file as GIFT or Moodle XML (UTF-8), for Moodle and other programs.

#include "FileAccess.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QStringList>

class QTextStream;

namespace bravikon {

struct ExportResult {
    QByteArray Bytes;     // UTF-8
    QStringList Warnings; // e.g. a picture that could not be read and was left out
};

// Each record a multiple-choice question: the right answer marked right, the three wrong ones;
// the hint as general feedback; the picture named in a comment line.
ExportResult ExportGift(const QuestionRecords& records);
// The same as Moodle XML; pictures are read from folder (either path form) and embedded.
ExportResult ExportMoodleXml(const QuestionRecords& records, const QString& folder, FileSystem& files = Files());

// bravikon --export QUESTIONFILE --to OUT(.gift|.xml)
// Returns 0 when everything was exported, 1 with warnings, 2 when QUESTIONFILE could not be read
// or OUT could not be written.
int RunExport(const QStringList& arguments);
int RunExport(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace bravikon
