// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The results journal's ear on the game: listens to what the game model reports and makes one
// record of each game played, handed to the journal when the game ends. It sits below both: the
// game knows nothing of journals, and the journal nothing of the game's rules.

#include "game/Game.h"
#include "journal/GameRecord.h"

#include <QObject>
#include <functional>
#include <optional>

namespace bravikon::journal {
class Journal;
}

namespace bravikon::recording {

class GameRecorder : public QObject {
    Q_OBJECT

public:
    // Where records go, asked at each game's start and end; nullptr: nowhere (the record is still
    // made and announced).
    using JournalLookup = std::function<journal::Journal*()>;

    // Listens to game for as long as both live. By default records go to GameJournal().
    explicit GameRecorder(game::Game& game, JournalLookup journal = {});
    ~GameRecorder() override;

    // The game's record so far; nothing between games.
    const std::optional<journal::GameRecord>& Current() const { return m_record; }

signals:
    // A game's record, complete, just before it is handed to the journal.
    void Recorded(const bravikon::journal::GameRecord& record);

private:
    void OnStarted(const game::GameStart& start);
    void OnQuestionShown(const game::ShownQuestion& shown);
    void OnAnswered(const game::GivenAnswer& answer);
    void OnLifelineUsed(const game::LifelineUse& use);
    void OnEnded(const game::GameEnd& end);
    // The entry of question n of the game, when it is the one on screen.
    journal::QuestionEntry* OnScreen(int n);

    JournalLookup m_journal;
    std::optional<journal::GameRecord> m_record;
    QDateTime m_shownAt; // when the question on screen was shown
    bool m_open = false; // it has no answer yet
};

} // namespace bravikon::recording
