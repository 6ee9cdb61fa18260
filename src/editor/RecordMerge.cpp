// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/RecordMerge.h"

#include <QHash>

#include <algorithm>

namespace bravikon::editor {

namespace {

// Combines every field in field order, so records equal in all fields hash alike; the buckets
// below still compare records with == because different records may share a hash.
size_t HashOf(const QuestionRecord& record) {
    size_t seed = 0;
    for (int field = 0; field < kRecordFields; ++field)
        seed = qHashMulti(seed, record[RecordField(field)]);
    return seed;
}

struct Matcher {
    const QuestionRecords& base;
    const QuestionRecords& other;
    RecordMatch& match;

    // Marks base row b as held, unchanged, at other row o.
    void same(int b, int o) {
        match.Row[std::size_t(b)] = o;
        match.Changed[std::size_t(b)] = false;
    }

    // Patience matching: equal ends first, then the records found exactly once on each side, in
    // their longest common order, as anchors; the gaps between anchors alike. A gap without
    // anchors that replaced as many records as it held pairs them in order: edited in place.
    void run(int b0, int b1, int o0, int o1) {
        while (b0 < b1 && o0 < o1 && base[std::size_t(b0)] == other[std::size_t(o0)])
            same(b0++, o0++);
        // The suffix loop moves b1 and o1 inward before reading them, so trimming equal ends
        // limits anchors and recursion to the part that differs.
        while (b0 < b1 && o0 < o1 && base[std::size_t(b1 - 1)] == other[std::size_t(o1 - 1)])
            same(--b1, --o1);
        // When either side of the gap is empty, the base rows there stay -1 (dropped); other's
        // extra rows need no entry because only base rows are recorded.
        if (b0 == b1 || o0 == o1)
            return;

        struct Seen {
            int baseCount = 0, otherCount = 0, baseRow = -1, otherRow = -1;
        };
        QHash<size_t, std::vector<Seen>> seen;
        // Finds or makes the entry for a record. A bucket holds one entry per distinct record with
        // that hash, recognised by comparing the record against a row where the entry was seen.
        auto entry = [&](const QuestionRecord& record) -> Seen& {
            std::vector<Seen>& bucket = seen[HashOf(record)];
            for (Seen& s : bucket) {
                const int known = s.baseRow >= 0 ? s.baseRow : s.otherRow;
                const QuestionRecord& knownRecord =
                    s.baseRow >= 0 ? base[std::size_t(known)] : other[std::size_t(known)];
                if (knownRecord == record)
                    return s;
            }
            bucket.push_back({});
            return bucket.back();
        };
        for (int b = b0; b < b1; ++b) {
            Seen& s = entry(base[std::size_t(b)]);
            ++s.baseCount;
            // The row is overwritten on repeats; it only matters when the count is 1, the only
            // case used below.
            s.baseRow = b;
        }
        for (int o = o0; o < o1; ++o) {
            Seen& s = entry(other[std::size_t(o)]);
            ++s.otherCount;
            s.otherRow = o;
        }
        std::vector<std::pair<int, int>> unique; // (base row, other row)
        for (const auto& bucket : seen)
            for (const Seen& s : bucket)
                if (s.baseCount == 1 && s.otherCount == 1)
                    unique.emplace_back(s.baseRow, s.otherRow);
        // Sorted by base row, so the longest increasing run of other rows picked next gives
        // anchors that are in order on both sides.
        std::sort(unique.begin(), unique.end());

        // The longest run of those whose other rows increase too (patience sorting).
        std::vector<int> tops, previous(unique.size(), -1), topIndex;
        for (std::size_t i = 0; i < unique.size(); ++i) {
            const int row = unique[i].second;
            // tops[k] holds the smallest other row that ends a run of length k+1, and lower_bound
            // keeps runs strictly increasing. Example: other rows 3, 1, 2 in base order give tops
            // [3], then [1], then [1, 2]; tracing previous from the last pile yields the pairs
            // with other rows 1 and 2.
            auto at = std::lower_bound(tops.begin(), tops.end(), row);
            const std::size_t pile = std::size_t(at - tops.begin());
            if (at == tops.end()) {
                tops.push_back(row);
                topIndex.push_back(int(i));
            } else {
                *at = row;
                topIndex[pile] = int(i);
            }
            // Links this pair to the pair then on top of the pile to its left, which is its
            // predecessor in the run it ends.
            previous[i] = pile > 0 ? topIndex[pile - 1] : -1;
        }
        std::vector<std::pair<int, int>> anchors;
        for (int i = topIndex.empty() ? -1 : topIndex.back(); i >= 0; i = previous[std::size_t(i)])
            anchors.push_back(unique[std::size_t(i)]);
        std::reverse(anchors.begin(), anchors.end());

        if (anchors.empty()) {
            // With no anchors, a gap of equal length is taken as records edited in place, and a
            // gap of unequal lengths leaves its base rows at -1. Example: base A, B, C against A,
            // X, C trims to the gap B against X, which pairs B with X as changed.
            if (b1 - b0 == o1 - o0)
                for (int k = 0; b0 + k < b1; ++k) {
                    match.Row[std::size_t(b0 + k)] = o0 + k;
                    match.Changed[std::size_t(b0 + k)] = true;
                }
            return;
        }
        int b = b0, o = o0;
        for (const auto& [ab, ao] : anchors) {
            // Each gap between anchors is matched recursively, so a record repeated across the
            // whole range can still be unique within one gap.
            run(b, ab, o, ao);
            same(ab, ao);
            b = ab + 1;
            o = ao + 1;
        }
        run(b, b1, o, o1);
    }
};

QuestionRecords Slice(const QuestionRecords& records, int from, int to) {
    // Copies records [from, to); from equal to to gives an empty list.
    return QuestionRecords(records.begin() + from, records.begin() + to);
}

} // namespace

RecordMatch MatchRecords(const QuestionRecords& base, const QuestionRecords& other) {
    RecordMatch match;
    // Every base row starts out dropped; run fills in what it matches.
    match.Row.assign(base.size(), -1);
    match.Changed.assign(base.size(), false);
    Matcher{base, other, match}.run(0, int(base.size()), 0, int(other.size()));
    return match;
}

RecordMerge::RecordMerge(const QuestionRecords& base, const QuestionRecords& mine,
                         const QuestionRecords& theirs) {
    const RecordMatch toMine = MatchRecords(base, mine);
    const RecordMatch toTheirs = MatchRecords(base, theirs);

    auto add = [this](MergeSource source, QuestionRecords records) {
        if (records.empty())
            return;
        // Adjacent parts from the same source are joined, but each conflict stays its own part so
        // that Resolve can take one choice per conflict, in order.
        if (!m_parts.empty() && m_parts.back().Source == source && source != MergeSource::Conflict) {
            auto& into = m_parts.back().Records;
            into.insert(into.end(), records.begin(), records.end());
            return;
        }
        MergePart part;
        part.Source = source;
        part.Records = std::move(records);
        m_parts.push_back(std::move(part));
    };
    auto conflict = [this](int baseRow, QuestionRecords b, QuestionRecords a, QuestionRecords t) {
        MergePart part;
        part.Source = MergeSource::Conflict;
        part.BaseRow = baseRow;
        part.Base = std::move(b);
        part.Mine = std::move(a);
        part.Theirs = std::move(t);
        m_parts.push_back(std::move(part));
    };
    // Between two records both sides kept: what each side did to that stretch.
    auto chunk = [&](int baseRow, const QuestionRecords& b, const QuestionRecords& a,
                     const QuestionRecords& t) {
        // If mine left the stretch as in the base, their version is taken, and the reverse;
        // identical edits are taken once.
        if (a == b)
            add(MergeSource::Theirs, t);
        else if (t == b)
            add(MergeSource::Mine, a);
        else if (a == t)
            add(MergeSource::Both, a);
        else if (b.empty()) {
            // Both added questions here: both keep them.
            add(MergeSource::Theirs, t);
            // Theirs goes before mine, the same order Resolve uses for ConflictChoice::Both.
            add(MergeSource::Mine, a);
        } else
            conflict(baseRow, b, a, t);
    };

    const int count = int(base.size());
    int pb = 0, pa = 0, pt = 0;
    // The pass with b equal to count flushes the stretch after the last record both sides kept.
    for (int b = 0; b <= count; ++b) {
        const bool end = b == count;
        // A base row dropped by either side is not a boundary; it becomes part of the next stretch
        // handed to chunk.
        if (!end && (toMine.Row[std::size_t(b)] < 0 || toTheirs.Row[std::size_t(b)] < 0))
            continue;
        const int a = end ? int(mine.size()) : toMine.Row[std::size_t(b)];
        const int t = end ? int(theirs.size()) : toTheirs.Row[std::size_t(b)];
        chunk(pb, Slice(base, pb, b), Slice(mine, pa, a), Slice(theirs, pt, t));
        if (end)
            break;
        const QuestionRecord& was = base[std::size_t(b)];
        const QuestionRecord& myRecord = mine[std::size_t(a)];
        const QuestionRecord& theirRecord = theirs[std::size_t(t)];
        // Example: base A, B; mine A, B2; theirs A, B, C. A is Unchanged. B gives Mine [B2]
        // because theirs still holds B. The final pass finds C in theirs' tail against an empty
        // base and mine, which gives Theirs [C].
        if (myRecord == theirRecord)
            add(myRecord == was ? MergeSource::Unchanged : MergeSource::Both, {myRecord});
        else if (myRecord == was)
            add(MergeSource::Theirs, {theirRecord});
        else if (theirRecord == was)
            add(MergeSource::Mine, {myRecord});
        else
            conflict(b, {was}, {myRecord}, {theirRecord});
        // Matched rows only increase on each side, so on all three sides the next stretch starts
        // after this record.
        pb = b + 1;
        pa = a + 1;
        pt = t + 1;
    }
}

QList<int> RecordMerge::Conflicts() const {
    QList<int> conflicts;
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].Source == MergeSource::Conflict)
            conflicts << int(i);
    return conflicts;
}

MergedRecords RecordMerge::Resolve(const std::vector<ConflictChoice>& choices) const {
    MergedRecords merged;
    std::size_t next = 0;
    // Rows appended from one side are recorded in FromMine or FromTheirs as indexes into
    // merged.Records; records from Unchanged and Both parts are not recorded.
    auto append = [&merged](const QuestionRecords& records, QList<int>* rows) {
        for (const QuestionRecord& record : records) {
            if (rows)
                *rows << int(merged.Records.size());
            merged.Records.push_back(record);
        }
    };
    for (const MergePart& part : m_parts) {
        switch (part.Source) {
        case MergeSource::Unchanged:
        case MergeSource::Both:
            append(part.Records, nullptr);
            break;
        case MergeSource::Mine:
            append(part.Records, &merged.FromMine);
            break;
        case MergeSource::Theirs:
            append(part.Records, &merged.FromTheirs);
            break;
        case MergeSource::Conflict: {
            // Choices are consumed one per conflict, in part order; a missing choice keeps both
            // versions.
            const ConflictChoice choice = next < choices.size() ? choices[next] : ConflictChoice::Both;
            ++next;
            if (choice != ConflictChoice::Mine)
                append(part.Theirs, &merged.FromTheirs);
            if (choice != ConflictChoice::Theirs)
                append(part.Mine, &merged.FromMine);
            break;
        }
        }
    }
    return merged;
}

} // namespace bravikon::editor
