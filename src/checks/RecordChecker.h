// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the teacher is told about question records: the checker's rules (questions/QuestionFile.h),
// plus what only the game screen shows: a text too long for its place, an answer whose "&" the
// game hides, a picture that does not open or is larger than its box, and a stage whose notes
// window may open empty. The editor, --check and --import all ask here.
//
// Texts are measured on an off-screen copy of the game's question area, with the game's fonts:
// a QApplication must exist (the offscreen platform will do).

#include "questions/QuestionFile.h"
#include "questions/QuestionRecord.h"
#include "screen/QuestionScreen.h"

#include <QDateTime>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace bravikon {

class RecordChecker {
public:
    RecordChecker();
    ~RecordChecker();

    // The problems of one record numbered `number` in the question file's folder, as the editor
    // holds it: its texts are measured as saving will write them.
    std::vector<Problem> Check(const QuestionRecord& record, int number, const QString& folder);
    // Records as written into a question file in folder (imported ones, say): every problem of
    // each, numbered by its place in records.
    std::vector<Problem> CheckWritten(const QuestionRecords& records, const QString& folder);
    // The same for count records held elsewhere, record(k) the k-th from 0.
    std::vector<Problem> CheckWritten(std::size_t count, const RecordAt& record, const QString& folder);
    // A question file as read: its own problems, then what the game screen shows of its records as
    // they stand, and the stage's notes pictures; by record, the file's first.
    std::vector<Problem> CheckFile(const QuestionFile& file);

    // Pictures are decoded once per file version; forget what is known after files changed.
    void ForgetPictures() { m_pictures.clear(); }

    QuestionScreen& Screen() { return *m_screen; }

    // What a picture file holds, decoded as the game would: its size, or why it cannot be shown.
    struct PictureState {
        QSize Size;
        QString Error;
    };
    PictureState Picture(const QString& path);

private:
    // The screen's rules on a record whose texts are as the game shows them, added to problems,
    // the record rules' findings (a picture they reported already is not opened).
    void CheckScreen(const QuestionRecord& shown, int number, const QString& folder,
                     std::vector<Problem>& problems);
    void CheckPicture(const QString& name, RecordField field, int number, const QString& folder,
                      std::vector<Problem>& problems);

    std::unique_ptr<QuestionScreen> m_screen;
    struct CachedPicture {
        QDateTime Modified;
        qint64 Bytes = -1;
        int Batch = 0; // the batch it was last looked at in
        PictureState State;
    };
    QHash<QString, CachedPicture> m_pictures;
    // A whole file or import checked at once: within it, a picture is looked at on disk once.
    int m_batch = 0; // 0: no batch
    int m_batches = 0;
};

// The notes window shows the notes picture of whichever record the shuffle puts first in the
// stage: a stage file (1..3) with records that name none opens it empty for a minute. One problem
// for the file, naming those records (empty records aside); nullopt when every record names one,
// or for stage 0.
std::optional<Problem> MissingNotesPictures(const QuestionRecords& records, int stage);

// The record as saving writes it: every text through the stand-in table and white-space rule.
QuestionRecord AsWritten(const QuestionRecord& record);

// The picture's path from its name in a record (which may name a subfolder with "\"); empty for
// no name, and for a full path, which the game refuses.
QString PictureFile(const QString& folder, const QString& name);

} // namespace bravikon
