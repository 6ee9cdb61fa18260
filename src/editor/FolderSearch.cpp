// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FolderSearch.h"

#include "editor/FolderDocument.h"

#include <vector>

namespace bravikon::editor {

std::optional<Found> FindText(const FolderDocument& document, const QString& text, const TextPlace& from,
                              int direction) {
    if (text.isEmpty() || !document.IsOpen())
        return std::nullopt;
    // Every match is collected in stage, row, field and position order, which is the order
    // TextPlace compares in, so the list is already sorted for the binary searches below.
    // Searching again from at + 1 counts overlapping matches, so "aa" is found twice in "aaa".
    std::vector<TextPlace> places;
    for (int stage = 1; stage <= 3; ++stage) {
        const StageModel& model = document.Model(stage);
        for (int row = 0; row < model.Count(); ++row)
            for (int field = 0; field < kRecordFields; ++field) {
                const QString& value = model.Record(row)[RecordField(field)];
                for (qsizetype at = value.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                     at = value.indexOf(text, at + 1, Qt::CaseInsensitive))
                    places.push_back({stage, row, field, int(at)});
            }
    }
    if (places.empty())
        return std::nullopt;
    std::size_t next = 0;
    // Forward: the first place strictly after from, wrapping to the first place. A from with Field
    // -1 sorts before field 0 of its record, so a match at the very start of that record is found.
    if (direction > 0) {
        auto it = std::upper_bound(places.begin(), places.end(), from);
        next = it == places.end() ? 0 : std::size_t(it - places.begin());
    } else {
        // Backward: the last place strictly before from, wrapping to the last place. For example,
        // with five places and from equal to places[2], lower_bound gives 2, so next is 1.
        auto it = std::lower_bound(places.begin(), places.end(), from);
        next = it == places.begin() ? places.size() - 1 : std::size_t(it - places.begin()) - 1;
    }
    return Found{places[next], int(next) + 1, int(places.size())};
}

} // namespace bravikon::editor
