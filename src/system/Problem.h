// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one shape of everything that goes wrong or needs the teacher's eye: what kind of thing it is
// (for code to decide on), where (file, record, field), and the sentence for people.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

namespace bravikon {

// The eight lines of a question record, defined with the record model (questions/QuestionRecord.h).
enum class RecordField : int;

enum class ProblemKind {
    // Files.
    FileMissing, // no file of that name
    FileFailed,  // opening, reading, writing, syncing, renaming or removing it failed: the reason in the
                 // message
    // A question file's bytes as the game takes them.
    NotWindows1251, // saved in UTF-8 or UTF-16
    LfLineEnds,     // lines end in LF alone: the game reads one long record
    TextAfterCtrlZ, // a Ctrl-Z hides the text after it
    TooFewRecords,  // fewer records than the stage shows
    // A record.
    EmptyRecord,     // all eight lines empty
    EmptyText,       // the question or an answer is empty
    SameAnswers,     // two answers alike
    AbsolutePicture, // a picture named by a full path, which the game refuses
    PictureMissing,  // no picture file of that name beside the question file
    PictureFormat,   // a picture format the game cannot show
    LineFeedInText,  // an LF inside a line, which the game keeps as text
    SpacesJoined,    // tabs, line breaks or runs of spaces that saving makes one space
    StandIn,         // a character saving writes as its stand-in (or leaves out)
    NoStandIn,       // a character Windows-1251 lacks and that has no stand-in: the text cannot be saved
    // A record on the game's screen.
    QuestionTooLong,     // more lines than the question panel shows
    AnswerTooWide,       // wider than its answer bar
    LoneAmpersand,       // an "&" the answer bar takes as an accelerator mark
    PictureUnreadable,   // the picture file does not open as a picture
    PictureTooLarge,     // larger than the picture's box
    NotesPictureMissing, // records of a stage with no notes picture: the notes window may open empty
    // Importing another program's questions.
    SourceUnreadable, // the source as a whole cannot be read (broken XML)
    UnplayableType,   // a question type the game cannot play
    EmptyQuestion,
    EmptyAnswer,
    SeveralRightAnswers,
    PartialCredit,
    NoRightAnswer,
    TooFewWrongAnswers,
    ExtraWrongAnswers,  // more than three wrong answers: the rest dropped
    PictureNotCarried,  // a picture that stays behind (not in the source, or in a file of its own)
    PicturesDropped,    // more than one picture: the first one kept
    PicturePathDropped, // a picture's folder dropped from its name
    PictureRenamed,     // a picture written under another name
    PictureScaled,      // a picture larger than the game's box made smaller, or turned into PNG
    ScriptWritten,      // a superscript written with "^", a subscript written in line
    AmpersandDoubled,   // an "&" in an answer written "&&", which the answer bar shows as "&"
    UnreadableBytes,    // bytes of the source that are no text in its encoding
};

struct Problem {
    ProblemKind Kind = ProblemKind::FileFailed;
    QString File;                     // the file it is about, as given; empty: the one at hand
    int Record = 0;                   // 1-based record (or source question) number; 0: the file as a whole
    std::optional<RecordField> Field; // the field it is about, when it is about one
    QString Message;                  // for people, in Russian; no code reads it

    friend bool operator==(const Problem&, const Problem&) = default;
};

// The problems' messages in order, joined by separator.
inline QString JoinMessages(const std::vector<Problem>& problems, const QString& separator) {
    QStringList messages;
    for (const Problem& problem : problems)
        messages << problem.Message;
    return messages.join(separator);
}

// Base of every error the game lets reach the application's default error handler.
// Message is what the error box shows.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), m_utf8(Message.toUtf8()) {}
    const char* what() const noexcept override { return m_utf8.constData(); }

    QString Message;

private:
    QByteArray m_utf8;
};

// A file exists but cannot be opened, read, written or closed: the way such a failure reaches the
// error box. Carries the problem; its message is the box's text, with the operating system's (or
// the file server's) reason.
class EInOutError : public Exception {
public:
    explicit EInOutError(Problem problem) : Exception(problem.Message), Failure(std::move(problem)) {}

    Problem Failure;
};

} // namespace bravikon
