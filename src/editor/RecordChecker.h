#pragma once

// What the teacher is told about a record: the checker's rules, plus what only the game screen
// shows: a text too long for its place, an answer whose "&" the game hides, a picture that does
// not open or is larger than its box.

#include "questions/QuestionRecord.h"
#include "screen/QuestionScreen.h"

#include <QDateTime>
#include <QHash>

#include <memory>
#include <vector>

namespace bravikon::editor {

class RecordChecker {
public:
    RecordChecker();
    ~RecordChecker();

    // The problems of one record numbered `number`, in the question file's folder.
    std::vector<Problem> Check(const QuestionRecord& record, int number, const QString& folder);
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
    void CheckPlaces(const QuestionRecord& record, int number, std::vector<Problem>& problems);
    void CheckPicture(const QString& name, RecordField field, int number, const QString& folder,
                      std::vector<Problem>& problems);

    std::unique_ptr<QuestionScreen> m_screen;
    struct CachedPicture {
        QDateTime Modified;
        qint64 Bytes = -1;
        PictureState State;
    };
    QHash<QString, CachedPicture> m_pictures;
};

// The picture's path from its name in a record (which may name a subfolder with "\"); empty for
// no name, and for a full path, which the game refuses.
QString PictureFile(const QString& folder, const QString& name);

} // namespace bravikon::editor
