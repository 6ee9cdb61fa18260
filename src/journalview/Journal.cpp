// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalview/Journal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bravikon::journalview {

// Returns the number a text already has, else appends it. The new number is the table's size, so
// numbers run 0, 1, 2 without gaps, and a text keeps its number for as long as the table lives.
int StringTable::Intern(const QString& text) {
    const auto found = m_ids.constFind(text);
    if (found != m_ids.constEnd())
        return found.value();
    const int id = int(m_texts.size());
    m_texts.append(text);
    m_ids.insert(text, id);
    return id;
}

// Stores a text under a number the index chose, growing the list with empty texts when the number
// lies past its end: Put(5) on a table of 2 leaves 2 to 4 empty. Negative numbers are ignored.
void StringTable::Put(int id, const QString& text) {
    if (id < 0)
        return;
    if (id >= m_texts.size())
        m_texts.resize(id + 1);
    m_texts[id] = text;
    m_ids.insert(text, id);
    // Texts put here came from the index already, so they count as reported: TakeNew then returns
    // only what Intern adds after them.
    m_reported = std::max(m_reported, int(m_texts.size()));
}

// Out-of-range numbers, negative ones included, give a static empty text, so callers need no range
// check.
const QString& StringTable::Text(int id) const {
    static const QString kNone;
    return id >= 0 && id < m_texts.size() ? m_texts[id] : kNone;
}

// Returns the texts from m_reported to the end with their numbers, then moves m_reported to the
// end, so each new text is handed out once.
std::vector<std::pair<int, QString>> StringTable::TakeNew() {
    std::vector<std::pair<int, QString>> fresh;
    for (int id = m_reported; id < m_texts.size(); ++id)
        fresh.emplace_back(id, m_texts[id]);
    m_reported = int(m_texts.size());
    return fresh;
}

namespace {

// Numbers as LEB128, signed ones zig-zagged: a game takes about a tenth of its JSON.
void PutNumber(QByteArray& out, quint64 value) {
    // Seven bits per byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02,
    // and any value under 128 takes one byte. Zero still writes one byte.
    do {
        char byte = char(value & 0x7f);
        value >>= 7;
        if (value)
            byte = char(byte | 0x80);
        out.append(byte);
    } while (value);
}

void PutSigned(QByteArray& out, qint64 value) {
    // Zig-zag maps small magnitudes of either sign to small numbers (0 to 0, -1 to 1, 1 to 2, -2
    // to 3), so a negative value does not take ten bytes.
    PutNumber(out, (quint64(value) << 1) ^ quint64(value >> 63));
}

// As UTF-16, which reads back with one copy (paths are mostly Cyrillic).
void PutText(QByteArray& out, const QString& text) {
    // The length counts UTF-16 units, not bytes; the units follow as raw bytes in the machine's
    // byte order.
    PutNumber(out, quint64(text.size()));
    out.append(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

// Reads what PutNumber, PutSigned and PutText wrote, starting at an offset. A read past the end or
// an overlong number sets a sticky failure flag and yields zero or an empty text, so a caller can
// read a run of fields and check Failed once.
class Unpacker {
public:
    explicit Unpacker(const QByteArray& bytes, qsizetype from = 0)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.constData()) + from),
          m_end(reinterpret_cast<const unsigned char*>(bytes.constData()) + bytes.size()) {}
    quint64 Number() {
        quint64 value = 0;
        // At most ten bytes (shifts 0 to 63). A tenth byte that is still marked as continuing
        // counts as damage.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at == m_end) {
                m_failed = true;
                return 0;
            }
            const unsigned char byte = *m_at++;
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        m_failed = true;
        return 0;
    }
    qint64 Signed() {
        const quint64 value = Number();
        // Undoes the zig-zag: 3 gives 1 ^ -1 = -2, and 2 gives 1.
        return qint64(value >> 1) ^ -qint64(value & 1);
    }
    // Keeps the low 31 bits, so the result is never a negative int.
    int Small() { return int(Number() & 0x7fffffff); }
    QString Text() {
        const quint64 size = Number();
        // The length is checked against the bytes left before anything is allocated, so a damaged
        // length cannot ask for a huge string. Dividing the remainder avoids overflow in size * 2.
        if (m_failed || size > quint64(m_end - m_at) / sizeof(QChar)) {
            m_failed = true;
            return {};
        }
        QString text(qsizetype(size), Qt::Uninitialized);
        std::memcpy(text.data(), m_at, size * sizeof(QChar));
        m_at += size * sizeof(QChar);
        return text;
    }
    // How far reading has got, as an offset into bytes; this must be the array the Unpacker was
    // made from.
    qsizetype Offset(const QByteArray& bytes) const {
        return qsizetype(m_at - reinterpret_cast<const unsigned char*>(bytes.constData()));
    }
    bool Failed() const { return m_failed; }

private:
    const unsigned char* m_at;
    const unsigned char* m_end;
    bool m_failed = false;
};

// The first number of each packed game; unpack rejects any other value.
constexpr quint64 kPackVersion = 1;

} // namespace

// The field order here must match Journal::unpack exactly, since nothing in the bytes names the
// fields. Texts go in as their numbers in table, and new ones are interned there, so the caller
// must send those texts along with the game.
QByteArray PackGame(const GameRecord& record, StringTable& table) {
    QByteArray out;
    out.reserve(64 + int(record.Questions.size()) * 24);
    PutNumber(out, kPackVersion);
    PutSigned(out, record.Started.toMSecsSinceEpoch());
    PutSigned(out, record.Started.offsetFromUtc());
    PutSigned(out, record.Ended.toMSecsSinceEpoch());
    for (const QString* text : {&record.Computer, &record.User, &record.Pupil, &record.Class, &record.Variant,
                                &record.Source, &record.Program})
        PutNumber(out, quint64(table.Intern(*text)));
    PutNumber(out, quint64(record.Ending));
    PutNumber(out, quint64(record.Grade));
    PutNumber(out, quint64(record.Right));
    PutNumber(out, record.Questions.size());
    for (const ShownQuestion& shown : record.Questions) {
        PutNumber(out, quint64(shown.N));
        PutNumber(out, quint64(shown.Stage));
        PutNumber(out, quint64(table.Intern(shown.File)));
        PutNumber(out, quint64(shown.RecordNumber));
        PutNumber(out, quint64(table.Intern(shown.Key)));
        PutNumber(out, quint64(table.Intern(shown.Question)));
        for (const QString& answer : shown.Answers)
            PutNumber(out, quint64(table.Intern(answer)));
        PutNumber(out, quint64(shown.Right));
        PutSigned(out, shown.Chosen);
        // The hidden answers take the low four bits, one per answer; the hint and notes flags sit
        // above them at 16 and 32.
        PutNumber(out, quint64(shown.Hidden) | (shown.Hint ? 16u : 0u) | (shown.Notes ? 32u : 0u));
        // Seconds are kept as whole milliseconds: 2.5 s is stored as 2500 and read back as 2.5.
        PutNumber(out, quint64(std::llround(shown.Seconds * 1000)));
    }
    return out;
}

QByteArray PackStoredFile(const StoredFile& file) {
    QByteArray out;
    out.reserve(file.Path.size() * 2 + file.Id.size() + file.Problem.size() * 2 + file.Game.size() + 16);
    PutText(out, file.Path);
    PutSigned(out, file.Size);
    PutText(out, file.Id);
    PutText(out, file.Problem);
    // Only the part of Game from GameOffset on is written, so the game's bytes end the row with no
    // length before them.
    out.append(file.Game.constData() + file.GameOffset, file.Game.size() - file.GameOffset);
    return out;
}

// Reads the leading fields. On any short or damaged field it returns false, leaving file partly
// filled.
bool UnpackStoredFile(const QByteArray& bytes, StoredFile& file) {
    Unpacker in(bytes);
    file.Path = in.Text();
    file.Size = in.Signed();
    file.Id = in.Text();
    file.Problem = in.Text();
    if (in.Failed())
        return false;
    // The row's bytes stay shared: the game is read from its offset.
    file.Game = bytes;
    // The game is not copied out: Game holds the whole row, and GameOffset marks where the packed
    // game starts.
    file.GameOffset = in.Offset(bytes);
    return true;
}

QDateTime Journal::Game::Started() const {
    return QDateTime::fromMSecsSinceEpoch(StartedMs, Qt::OffsetFromUTC, StartedOffset);
}

// Reads a game written by PackGame into game and registers its questions. It returns false on a
// wrong version, more than 15 questions or any damaged field, and Apply then lists the path as
// unreadable.
bool Journal::unpack(const StoredFile& file, Game& game) {
    Unpacker in(file.Game, file.GameOffset);
    if (in.Number() != kPackVersion)
        return false;
    game.Path = file.Path;
    game.Id = file.Id;
    game.StartedMs = in.Signed();
    game.StartedOffset = int(in.Signed());
    game.EndedMs = in.Signed();
    for (int* text :
         {&game.Computer, &game.User, &game.Pupil, &game.Class, &game.Variant, &game.Source, &game.Program})
        *text = in.Small();
    // An ending number past the known ones is clamped to Unfinished.
    game.Ending = GameEnding(std::min<quint64>(in.Number(), quint64(GameEnding::Unfinished)));
    game.Grade = in.Small();
    game.Right = in.Small();
    const quint64 count = in.Number();
    if (in.Failed() || count > 15)
        return false;
    game.Questions.resize(count);
    for (Shown& shown : game.Questions) {
        shown.N = std::int8_t(in.Small());
        shown.Stage = std::int8_t(in.Small());
        shown.File = in.Small();
        shown.RecordNumber = in.Small();
        const int key = in.Small();
        const int text = in.Small();
        for (int& answer : shown.Answers)
            answer = in.Small();
        // The mask keeps Right within 0 to 3, so it can always index Answers below.
        shown.Right = std::int8_t(in.Small() & 3);
        shown.Chosen = std::int8_t(in.Signed());
        const quint64 flags = in.Number();
        shown.Hidden = std::uint8_t(flags & 15);
        shown.Hint = flags & 16;
        shown.Notes = flags & 32;
        shown.Seconds = double(in.Number()) / 1000.0;
        if (in.Failed())
            return false;
        // A question is told apart by class and key together, with the class's text number in the
        // high 32 bits and the key's in the low, so one key in two classes makes two questions.
        const quint64 questionKey = (quint64(quint32(game.Class)) << 32) | quint32(key);
        auto found = m_questionIndex.constFind(questionKey);
        // The first game that shows a question fixes its text and right answer; later games only
        // point to it.
        if (found == m_questionIndex.constEnd()) {
            found = m_questionIndex.insert(questionKey, int(m_questions.size()));
            m_questions.push_back({game.Class, key, text, shown.Answers[std::size_t(shown.Right)]});
        }
        shown.Question = found.value();
    }
    game.Identity = identityOf(game);
    return true;
}

// Maps a game to who played. It caches by the raw text numbers, so the trimming and case folding
// below run once per distinct combination.
int Journal::identityOf(const Game& game) {
    const QString& typed = Text(game.Pupil);
    // A pupil name counts when it has any non-space character; a name made only of spaces falls
    // back to the login.
    const bool named = !typed.isEmpty() && !(typed.front().isSpace() && typed.trimmed().isEmpty());
    // Bit 63 keeps the pupil cache key apart from the login key, which puts the user in the high
    // half and the computer in the low.
    const quint64 texts = named ? (quint64(1) << 63) | quint32(game.Pupil)
                                : (quint64(quint32(game.User)) << 32) | quint32(game.Computer);
    const auto known = m_identityOfTexts.constFind(texts);
    if (known != m_identityOfTexts.constEnd())
        return known.value();
    const QString pupil = typed.simplified();
    QString key, name;
    if (!pupil.isEmpty()) {
        // The prefixes keep a pupil apart from a login with the same text. Simplifying and case
        // folding make "A  B" and "a b" one identity, named as first seen.
        key = QLatin1String("p\n") + pupil.toCaseFolded();
        name = pupil;
    } else {
        key = QLatin1String("u\n") + Text(game.User).toCaseFolded() + QLatin1Char('\n') +
              Text(game.Computer).toCaseFolded();
        name = QStringLiteral("%1 (%2)").arg(Text(game.User), Text(game.Computer));
    }
    auto found = m_identities.constFind(key);
    if (found == m_identities.constEnd()) {
        m_identityNames.append(name);
        found = m_identities.insert(key, int(m_identityNames.size() - 1));
    }
    m_identityOfTexts.insert(texts, found.value());
    return found.value();
}

// Builds the path-to-game hash on first need, from games not removed. Later changes either keep it
// current or clear the flag.
void Journal::indexPaths() const {
    if (m_pathsIndexed)
        return;
    m_gameByPath.clear();
    m_gameByPath.reserve(qsizetype(m_games.size()));
    for (std::size_t i = 0; i < m_games.size(); ++i)
        if (!m_games[i].Removed)
            m_gameByPath.insert(m_games[i].Path, int(i));
    m_pathsIndexed = true;
}

// Forgets path both as unreadable and as a game. The game stays in m_games, flagged Removed, so
// indexes held elsewhere still point at it; only the live count drops.
void Journal::remove(const QString& path) {
    m_unreadable.remove(path);
    indexPaths();
    const auto found = m_gameByPath.constFind(path);
    if (found == m_gameByPath.constEnd())
        return;
    m_games[std::size_t(found.value())].Removed = true;
    --m_live;
    m_gameByPath.erase(found);
}

// Works in order: texts first, since games refer to them by number, then removals, then new or
// replacing files.
void Journal::Apply(const IndexDelta& delta) {
    // Emptying the cache makes Originals work it out again after this change.
    m_originals.clear();
    for (const auto& [id, text] : delta.Strings)
        m_strings.Put(id, text);
    for (const QString& path : delta.Removed)
        remove(path);
    // With nothing held yet, no file can replace another, so the per-file removal is skipped and
    // the path hash waits until first asked for.
    const bool fresh = m_games.empty() && m_unreadable.isEmpty();
    if (fresh) {
        m_gameByPath.clear();
        m_pathsIndexed = false;
        m_games.reserve(delta.Files.size());
    }
    for (const StoredFile& file : delta.Files) {
        if (!fresh)
            remove(file.Path);
        Game game;
        // A file with no game bytes after its offset is one the index could not read. It is listed
        // with its problem, or with a default text when none came.
        if (file.Game.size() <= file.GameOffset || !unpack(file, game)) {
            m_unreadable.insert(file.Path,
                                file.Problem.isEmpty() ? QStringLiteral("запись повреждена") : file.Problem);
            continue;
        }
        // A hash already built is kept current here; otherwise indexPaths picks this game up when
        // it runs.
        if (m_pathsIndexed)
            m_gameByPath.insert(game.Path, int(m_games.size()));
        m_games.push_back(std::move(game));
        ++m_live;
    }
}

void Journal::Clear() {
    *this = Journal();
}

// Copies the unreadable files out sorted by path, since the hash has no set order.
std::vector<Journal::Unreadable> Journal::UnreadableFiles() const {
    std::vector<Unreadable> files;
    for (auto it = m_unreadable.constBegin(); it != m_unreadable.constEnd(); ++it)
        files.push_back({it.key(), it.value()});
    std::sort(files.begin(), files.end(),
              [](const Unreadable& a, const Unreadable& b) { return a.Path < b.Path; });
    return files;
}

// The pointer is into m_games, so it lasts only until an Apply adds games.
const Journal::Game* Journal::FindGame(const QString& path) const {
    indexPaths();
    const auto found = m_gameByPath.constFind(path);
    return found == m_gameByPath.constEnd() ? nullptr : &m_games[std::size_t(found.value())];
}

} // namespace bravikon::journalview

namespace bravikon::journalview {

// The cache counts as valid while its size equals the number of games. Apply empties it, so every
// change forces a new pass.
const std::vector<int>& Journal::Originals() const {
    if (m_originals.size() == m_games.size())
        return m_originals;
    // The record with the shortest path counts (a copy's name adds to the original's, or lies
    // deeper, as sent/), then the first by path.
    QHash<QString, int> first;
    first.reserve(qsizetype(m_games.size()));
    for (int i = 0; i < int(m_games.size()); ++i) {
        if (m_games[std::size_t(i)].Removed)
            continue;
        auto found = first.find(m_games[std::size_t(i)].Id);
        if (found == first.end()) {
            first.insert(m_games[std::size_t(i)].Id, i);
            continue;
        }
        const QString& path = m_games[std::size_t(i)].Path;
        const QString& kept = m_games[std::size_t(found.value())].Path;
        // Example: "a.json" and "sent/a.json" share an id, and the shorter "a.json" counts.
        // Between equal lengths the smaller path wins.
        if (path.size() < kept.size() || (path.size() == kept.size() && path < kept))
            found.value() = i;
    }
    m_originals.resize(m_games.size());
    for (std::size_t i = 0; i < m_games.size(); ++i)
        m_originals[i] = m_games[i].Removed ? int(i) : first.value(m_games[i].Id);
    return m_originals;
}

} // namespace bravikon::journalview
