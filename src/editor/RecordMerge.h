// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Two versions of a stage's records that grew apart from one base (this editor's unsaved work and
// the file someone else saved meanwhile, or a recovery copy and the file as it is now), merged
// question by question: what only one side changed is taken from that side, and only a question
// both changed, differently, is left for the teacher to decide.

#include "questions/QuestionRecord.h"

#include <QList>

#include <vector>

namespace bravikon::editor {

// Where the records of one part of a merge come from.
enum class MergeSource {
    Unchanged, // as in the base, on both sides
    Mine,      // changed on my side only
    Theirs,    // changed on their side only
    Both,      // changed the same way on both sides
    Conflict,  // changed on both sides, differently: the teacher chooses
};

struct MergePart {
    MergeSource Source = MergeSource::Unchanged;
    QuestionRecords Records; // the merged records; for a conflict, empty
    // For a conflict: the records of each side and of the base there, and where the base's ones
    // start (0-based).
    QuestionRecords Base, Mine, Theirs;
    int BaseRow = 0;
};

enum class ConflictChoice { Mine, Theirs, Both };

struct MergedRecords {
    QuestionRecords Records;
    QList<int> FromMine, FromTheirs; // rows of Records that one side alone changed or added
};

class RecordMerge {
public:
    RecordMerge(const QuestionRecords& base, const QuestionRecords& mine, const QuestionRecords& theirs);

    const std::vector<MergePart>& Parts() const { return m_parts; }
    // The conflicts, in order (indexes into Parts()).
    QList<int> Conflicts() const;
    // The records with one choice per conflict, in order; Both keeps their version, then mine.
    MergedRecords Resolve(const std::vector<ConflictChoice>& choices = {}) const;

private:
    std::vector<MergePart> m_parts;
};

// For each record of base, the row of other that holds it (unchanged, or changed in place where a
// run of records was replaced by as many), or -1 when other dropped it. Rows only ever increase.
struct RecordMatch {
    std::vector<int> Row;
    std::vector<bool> Changed;
};
RecordMatch MatchRecords(const QuestionRecords& base, const QuestionRecords& other);

} // namespace bravikon::editor
