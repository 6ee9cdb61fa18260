// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every exporter shares. Private to the exporters.

#include "interchange/Export.h"

namespace bravikon::exporting {

// Moodle has no place for the notes window's pictures: said once for the file.
inline void WarnAboutNotes(const QuestionRecords& records, QStringList& warnings) {
    int notes = 0;
    for (const QuestionRecord& record : records)
        notes += record.NotesPicture.isEmpty() ? 0 : 1;
    if (notes > 0)
        warnings << QStringLiteral("картинки конспекта (%1) в Moodle не переносятся").arg(notes);
}

// An answer as its bar shows it: the game writes "&&" for one "&".
inline QString AnswerAsShown(QString answer) {
    return answer.replace(QLatin1String("&&"), QLatin1String("&"));
}

} // namespace bravikon::exporting
