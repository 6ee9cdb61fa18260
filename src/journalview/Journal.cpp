#include "journalview/Journal.h"

#include <algorithm>
#include <cmath>

namespace bravikon::journalview {

int StringTable::Intern(const QString& text) {
    const auto found = m_ids.constFind(text);
    if (found != m_ids.constEnd())
        return found.value();
    const int id = int(m_texts.size());
    m_texts.append(text);
    m_ids.insert(text, id);
    return id;
}

void StringTable::Put(int id, const QString& text) {
    if (id < 0)
        return;
    if (id >= m_texts.size())
        m_texts.resize(id + 1);
    m_texts[id] = text;
    m_ids.insert(text, id);
    m_reported = std::max(m_reported, int(m_texts.size()));
}

const QString& StringTable::Text(int id) const {
    static const QString kNone;
    return id >= 0 && id < m_texts.size() ? m_texts[id] : kNone;
}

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
    do {
        char byte = char(value & 0x7f);
        value >>= 7;
        if (value)
            byte = char(byte | 0x80);
        out.append(byte);
    } while (value);
}

void PutSigned(QByteArray& out, qint64 value) {
    PutNumber(out, (quint64(value) << 1) ^ quint64(value >> 63));
}

class Unpacker {
public:
    explicit Unpacker(const QByteArray& bytes)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.constData())), m_end(m_at + bytes.size()) {}
    quint64 Number() {
        quint64 value = 0;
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
        return qint64(value >> 1) ^ -qint64(value & 1);
    }
    int Small() { return int(Number() & 0x7fffffff); }
    bool Failed() const { return m_failed; }

private:
    const unsigned char* m_at;
    const unsigned char* m_end;
    bool m_failed = false;
};

constexpr quint64 kPackVersion = 1;

} // namespace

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
        PutNumber(out, quint64(shown.Hidden) | (shown.Hint ? 16u : 0u) | (shown.Notes ? 32u : 0u));
        PutNumber(out, quint64(std::llround(shown.Seconds * 1000)));
    }
    return out;
}

QDateTime Journal::Game::Started() const {
    return QDateTime::fromMSecsSinceEpoch(StartedMs, Qt::OffsetFromUTC, StartedOffset);
}

bool Journal::unpack(const StoredFile& file, Game& game) {
    Unpacker in(file.Game);
    if (in.Number() != kPackVersion)
        return false;
    game.Path = file.Path;
    game.Id = file.Id;
    game.StartedMs = in.Signed();
    game.StartedOffset = int(in.Signed());
    game.EndedMs = in.Signed();
    for (int* text : {&game.Computer, &game.User, &game.Pupil, &game.Class, &game.Variant, &game.Source,
                      &game.Program})
        *text = in.Small();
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
        shown.Right = std::int8_t(in.Small() & 3);
        shown.Chosen = std::int8_t(in.Signed());
        const quint64 flags = in.Number();
        shown.Hidden = std::uint8_t(flags & 15);
        shown.Hint = flags & 16;
        shown.Notes = flags & 32;
        shown.Seconds = double(in.Number()) / 1000.0;
        if (in.Failed())
            return false;
        const quint64 questionKey = (quint64(quint32(game.Class)) << 32) | quint32(key);
        auto found = m_questionIndex.constFind(questionKey);
        if (found == m_questionIndex.constEnd()) {
            found = m_questionIndex.insert(questionKey, int(m_questions.size()));
            m_questions.push_back({game.Class, key, text, shown.Answers[std::size_t(shown.Right)]});
        }
        shown.Question = found.value();
    }
    game.Identity = identityOf(game);
    return true;
}

int Journal::identityOf(const Game& game) {
    const QString pupil = Text(game.Pupil).simplified();
    QString key, name;
    if (!pupil.isEmpty()) {
        key = QLatin1String("p\n") + pupil.toCaseFolded();
        name = pupil;
    } else {
        key = QLatin1String("u\n") + Text(game.User).toCaseFolded() + QLatin1Char('\n') +
              Text(game.Computer).toCaseFolded();
        name = QStringLiteral("%1 (%2)").arg(Text(game.User), Text(game.Computer));
    }
    const auto found = m_identities.constFind(key);
    if (found != m_identities.constEnd())
        return found.value();
    m_identityNames.append(name);
    return m_identities.insert(key, int(m_identityNames.size() - 1)).value();
}

void Journal::remove(const QString& path) {
    m_unreadable.remove(path);
    const auto found = m_gameByPath.constFind(path);
    if (found == m_gameByPath.constEnd())
        return;
    const int index = found.value();
    m_gameByPath.erase(found);
    if (index != int(m_games.size()) - 1) {
        m_games[std::size_t(index)] = std::move(m_games.back());
        m_gameByPath[m_games[std::size_t(index)].Path] = index;
    }
    m_games.pop_back();
}

void Journal::Apply(const IndexDelta& delta) {
    for (const auto& [id, text] : delta.Strings)
        m_strings.Put(id, text);
    for (const QString& path : delta.Removed)
        remove(path);
    m_games.reserve(m_games.size() + delta.Files.size());
    for (const StoredFile& file : delta.Files) {
        remove(file.Path);
        Game game;
        if (file.Game.isEmpty() || !unpack(file, game)) {
            m_unreadable.insert(file.Path, file.Problem.isEmpty() ? QStringLiteral("запись повреждена") : file.Problem);
            continue;
        }
        m_gameByPath.insert(game.Path, int(m_games.size()));
        m_games.push_back(std::move(game));
    }
}

void Journal::Clear() {
    *this = Journal();
}

std::vector<Journal::Unreadable> Journal::UnreadableFiles() const {
    std::vector<Unreadable> files;
    for (auto it = m_unreadable.constBegin(); it != m_unreadable.constEnd(); ++it)
        files.push_back({it.key(), it.value()});
    std::sort(files.begin(), files.end(), [](const Unreadable& a, const Unreadable& b) { return a.Path < b.Path; });
    return files;
}

const Journal::Game* Journal::FindGame(const QString& path) const {
    const auto found = m_gameByPath.constFind(path);
    return found == m_gameByPath.constEnd() ? nullptr : &m_games[std::size_t(found.value())];
}

} // namespace bravikon::journalview
