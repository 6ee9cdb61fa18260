// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/GameRecorder.h"

#include "journal/Journal.h"
#include "questions/QuestionBank.h"

namespace bravikon::recording {

namespace {

// Milliseconds between the two times, as seconds: 10:00:00.000 to 10:00:02.500 gives 2500 ms, so
// 2.5. Either time invalid gives 0 rather than a meaningless span.
double SecondsBetween(const QDateTime& from, const QDateTime& to) {
    return from.isValid() && to.isValid() ? double(from.msecsTo(to)) / 1000.0 : 0.0;
}

// Maps the game's ending onto the journal's one to one; Unfinished is returned after the switch,
// so any other value is recorded as Unfinished too.
journal::GameEnding EndingOf(game::Ending ending) {
    switch (ending) {
    case game::Ending::Won:
        return journal::GameEnding::Won;
    case game::Ending::Wrong:
        return journal::GameEnding::Wrong;
    case game::Ending::Stopped:
        return journal::GameEnding::Stopped;
    case game::Ending::Unfinished:
        break;
    }
    return journal::GameEnding::Unfinished;
}

} // namespace

// An empty lookup is replaced by journal::GameJournal. Each connection has this recorder as its
// context, so it ends when the recorder is destroyed.
GameRecorder::GameRecorder(game::Game& game, JournalLookup journal)
    : m_journal(journal ? std::move(journal) : JournalLookup(journal::GameJournal)) {
    connect(&game, &game::Game::Started, this, &GameRecorder::OnStarted);
    connect(&game, &game::Game::QuestionShown, this, &GameRecorder::OnQuestionShown);
    connect(&game, &game::Game::Answered, this, &GameRecorder::OnAnswered);
    connect(&game, &game::Game::LifelineUsed, this, &GameRecorder::OnLifelineUsed);
    connect(&game, &game::Game::Ended, this, &GameRecorder::OnEnded);
}

GameRecorder::~GameRecorder() = default;

// A record still in progress is replaced without being handed to the journal, and no question is
// open until one is shown.
void GameRecorder::OnStarted(const game::GameStart& start) {
    journal::GameRecord record = journal::NewGameRecord();
    record.Started = start.Time;
    record.Pupil = start.Pupil;
    // The class whose questions are played: a restart keeps the first start's grade whatever the
    // box shows by then, and the teacher compares results with that class's stage files.
    record.Class = start.GradeFolder;
    record.Network = start.Variant == game::Variant::Network;
    m_record = std::move(record);
    m_open = false;
    // What earlier games left undelivered goes now, while the pupil reads question 1.
    if (journal::Journal* journal = m_journal())
        journal->SendPending(start.Variant == game::Variant::Network);
}

// Questions shown before any start are ignored. The first question's folder becomes the record's
// Source; a later entry stores its own Source only when its folder differs from that one.
void GameRecorder::OnQuestionShown(const game::ShownQuestion& shown) {
    if (!m_record)
        return;
    journal::QuestionEntry entry;
    entry.N = shown.Number;
    entry.Stage = shown.Stage;
    entry.File = shown.FileName;
    entry.Record = shown.Record;
    if (m_record->Questions.isEmpty())
        m_record->Source = shown.Folder;
    else if (shown.Folder != m_record->Source)
        entry.Source = shown.Folder;
    entry.Question = shown.Question;
    for (const QString& answer : shown.Answers)
        entry.Answers << answer;
    // The game numbers answers 1..4 and the journal 0..3: Right 3 is stored as 2.
    entry.Right = shown.Right - 1;
    // The texts exactly as the stage file holds them, so that the key is the same for any tool
    // that reads the file.
    const Text& right =
        shown.Right >= 1 && shown.Right <= 4 ? shown.AnswerBytes[std::size_t(shown.Right - 1)] : Text();
    entry.Key = journal::QuestionKey(FromCp1251(shown.QuestionBytes), FromCp1251(right));
    m_record->Questions << std::move(entry);
    m_shownAt = shown.Time;
    m_open = true;
}

// Only the first answer to the question on screen counts; m_open then blocks any later one. Chosen
// goes 0-based like Right.
void GameRecorder::OnAnswered(const game::GivenAnswer& answer) {
    journal::QuestionEntry* entry = OnScreen(answer.Number);
    if (!entry || !m_open)
        return;
    entry->Chosen = answer.Chosen - 1;
    entry->Seconds = SecondsBetween(m_shownAt, answer.Time);
    m_open = false;
}

// A lifeline used on a question other than the one on screen is dropped. Hidden buttons are stored
// 0-based, like the answers.
void GameRecorder::OnLifelineUsed(const game::LifelineUse& use) {
    journal::QuestionEntry* entry = OnScreen(use.Number);
    if (!entry)
        return;
    switch (use.Lifeline) {
    case game::Lifeline::FiftyFifty:
        for (int button : use.Hidden)
            entry->Hidden << button - 1;
        break;
    case game::Lifeline::Textbook:
        entry->Hint = true;
        break;
    case game::Lifeline::Notes:
        entry->Notes = true;
        break;
    }
}

// m_record is emptied before Recorded is emitted, so Current() shows nothing to its handlers,
// while the record reaches them intact, since it is moved to the journal only after the signal.
void GameRecorder::OnEnded(const game::GameEnd& end) {
    if (!m_record)
        return;
    journal::GameRecord record = std::move(*m_record);
    m_record.reset();
    // A question left without an answer took the time until the game ended.
    if (m_open && !record.Questions.isEmpty())
        record.Questions.last().Seconds = SecondsBetween(m_shownAt, end.Time);
    m_open = false;
    record.Ended = end.Time;
    record.Ending = EndingOf(end.Ending);
    record.Cause = game::EndCauseName(end.Cause);
    record.Grade = end.Grade;
    record.Right = end.RightAnswers;
    emit Recorded(record);
    if (journal::Journal* journal = m_journal())
        journal->Record(std::move(record));
}

// Only the last entry can match: question n yields nothing once a later question has been shown,
// or between games.
journal::QuestionEntry* GameRecorder::OnScreen(int n) {
    if (!m_record || m_record->Questions.isEmpty() || m_record->Questions.last().N != n)
        return nullptr;
    return &m_record->Questions.last();
}

} // namespace bravikon::recording
