// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal in memory: every game read from the record files, in the compact form the index
// stores, with texts kept once in a table of strings. The index (JournalIndex) is the only
// writer: it hands over changes as an IndexDelta, so the window, the command line and the tests
// see the same thing.

#include "journalview/Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace bravikon::journalview {

// Texts by number, each kept once. The index gives the numbers; the same text keeps its number.
class StringTable {
public:
    int Intern(const QString& text);
    void Put(int id, const QString& text);
    const QString& Text(int id) const;
    int Find(const QString& text) const { return m_ids.value(text, -1); }
    int Size() const { return int(m_texts.size()); }
    // Interned since the last call, in order.
    std::vector<std::pair<int, QString>> TakeNew();

private:
    QStringList m_texts;
    QHash<QString, int> m_ids;
    int m_reported = 0;
};

// One record file as the index keeps it: the game packed, or why it could not be read.
struct StoredFile {
    QString Path; // relative to the journal folder, with '/'
    qint64 Size = 0;
    QString Id;      // the record's id; empty when unreadable
    QByteArray Game; // the game packed, from GameOffset on
    QString Problem;
    qsizetype GameOffset = 0;
};

// What changed in the index since the last delta.
struct IndexDelta {
    std::vector<std::pair<int, QString>> Strings; // new texts
    std::vector<StoredFile> Files;                // added, or replacing the file of that path
    QStringList Removed;                          // paths
    bool IsEmpty() const { return Strings.empty() && Files.empty() && Removed.isEmpty(); }
};

// Packs a record with the strings' numbers of table (interning what is new).
QByteArray PackGame(const GameRecord& record, StringTable& table);
// A stored file as the bytes of one row of the index (path, size, id, problem, then the game), and
// back: one column to read per file keeps opening a large journal fast.
QByteArray PackStoredFile(const StoredFile& file);
bool UnpackStoredFile(const QByteArray& bytes, StoredFile& file);

class Journal {
public:
    struct Shown {
        int Question = 0;             // index into Questions()
        std::array<int, 4> Answers{}; // texts, as shown
        int File = 0;                 // text: the stage file's name
        int RecordNumber = 0;
        std::int8_t N = 0, Stage = 0, Right = 0, Chosen = -1;
        std::uint8_t Hidden = 0;
        bool Hint = false, Notes = false;
        double Seconds = 0;
        bool Answered() const { return Chosen >= 0; }
        bool AnsweredRight() const { return Chosen == Right; }
        bool Visible(int answer) const { return !(Hidden & (1u << answer)); }
    };
    struct Game {
        QString Path;
        QString Id;
        qint64 StartedMs = 0, EndedMs = 0; // since the epoch, UTC
        int StartedOffset = 0;             // the pupil's offset from UTC, seconds
        int Computer = 0, User = 0, Pupil = 0, Class = 0, Variant = 0, Source = 0, Program = 0; // texts
        GameEnding Ending = GameEnding::Unfinished;
        int Grade = 0;
        int Right = 0;
        int Identity = 0; // who played: index into identities
        std::vector<Shown> Questions;
        // The file left the folder (or was read again as another game). It keeps its place, so
        // that figures computed before stay valid until computed again; nothing counts it.
        bool Removed = false;
        // The start as the pupil's clock showed it.
        QDateTime Started() const;
        QDate Date() const { return Started().date(); }
        double Seconds() const { return double(EndedMs - StartedMs) / 1000.0; }
    };
    // A question of a class, by its key.
    struct Question {
        int Class = 0, Key = 0; // texts
        int Text = 0, RightAnswer = 0;
    };
    struct Unreadable {
        QString Path;
        QString Why;
    };

    void Apply(const IndexDelta& delta);
    void Clear();

    const QString& Text(int id) const { return m_strings.Text(id); }
    int FindText(const QString& text) const { return m_strings.Find(text); }
    // Every game read, removed ones included (see Game::Removed); only ever grows until Clear.
    const std::vector<Game>& Games() const { return m_games; }
    int GameCount() const { return m_live; }
    const std::vector<Question>& Questions() const { return m_questions; }
    std::vector<Unreadable> UnreadableFiles() const; // by path
    int FileCount() const { return m_live + int(m_unreadable.size()); }
    const Game* FindGame(const QString& path) const;
    // For each game, the game that counts for its id: itself, or the record it is a copy of.
    const std::vector<int>& Originals() const;

    // Who played: the name typed (spaces and letter case aside), else the login on that computer.
    QString IdentityName(int identity) const { return m_identityNames.value(identity); }
    int IdentityCount() const { return int(m_identityNames.size()); }

private:
    bool unpack(const StoredFile& file, Game& game);
    void indexPaths() const;
    int identityOf(const Game& game);
    void remove(const QString& path);

    StringTable m_strings;
    std::vector<Game> m_games;
    int m_live = 0;
    // Made when first needed: opening a large journal does without it.
    mutable QHash<QString, int> m_gameByPath;
    mutable bool m_pathsIndexed = true;
    mutable std::vector<int> m_originals;
    QHash<QString, QString> m_unreadable;
    std::vector<Question> m_questions;
    QHash<quint64, int> m_questionIndex;
    QStringList m_identityNames;
    QHash<QString, int> m_identities;
    QHash<quint64, int> m_identityOfTexts; // the texts' numbers -> identity, so each is worked out once
};

} // namespace bravikon::journalview
