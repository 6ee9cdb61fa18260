// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MonkeyWorld.h"

#include <QFileInfo>

#include <cerrno>

namespace bravikon::test {

namespace {

// Builds a randomized world of game files for monkey tests and serves it as the installed file
// system: local files are real files under a root folder, while share files under the teacher
// host's network folder live in an in-memory map. Generate wipes the root and writes pictures and
// three stage files locally and for most grades on the share; Regenerate, Vanish and ToggleFault
// then change that world, and Describe reports stage kinds, injected faults and whether the share
// is down. FileExists and OpenRead consult the share map, the down flag and the fault table before
// falling back to the local file system, and note absolute paths outside the share as strays.
constexpr int kShown[4] = {0, 5, 6, 4};

const QStringList& Grades() {
    static const QStringList grades = {"7кл", "8кл", "9кл", "10кл", "11кл"};
    return grades;
}

QByteArray Bmp(int width, int height, QRgb color) {
    // The image is encoded into a byte array through a QBuffer, so no file is touched.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QByteArray Ico() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(200, 10, 10, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An ICO writer may be absent from the Qt build; save then returns false and a red 16×16 BMP
    // stands in.
    return image.save(&buffer, "ICO") ? bytes : Bmp(16, 16, 0xff0000);
}

QByteArray RandomBytes(MonkeyRng& rng, int size) {
    // Left uninitialized because the loop below overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(rng.Below(256));
    return bytes;
}

// Little-endian fields, as metafiles store them.
struct Fields {
    QByteArray data;
    Fields& u16(quint32 v) { return put(v, 2); }
    Fields& u32(quint32 v) { return put(v, 4); }
    Fields& put(quint32 v, int size) {
        // Writes the low byte first; for example u16(0x020B) appends 0x0B then 0x02.
        for (int i = 0; i < size; ++i)
            data += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
};

// A small Windows metafile: a brush, a rectangle and an ellipse, some text.
QByteArray Wmf(MonkeyRng& rng) {
    const int w = rng.Between(1, 300), h = rng.Between(1, 300);
    Fields records;
    // Each record starts with its size in 16-bit words, then the function number and its
    // parameters.
    records.u32(5).u16(0x020B).u16(0).u16(0);                                         // SETWINDOWORG
    records.u32(5).u16(0x020C).u16(quint32(h)).u16(quint32(w));                       // SETWINDOWEXT
    records.u32(7).u16(0x02FC).u16(0).u32(quint32(rng.Next() & 0xFFFFFF)).u16(0);     // CREATEBRUSHINDIRECT
    records.u32(4).u16(0x012D).u16(0);                                                // SELECTOBJECT
    records.u32(7).u16(0x041B).u16(quint32(h)).u16(quint32(w)).u16(0).u16(0);         // RECTANGLE
    records.u32(7).u16(0x0418).u16(quint32(h / 2)).u16(quint32(w / 2)).u16(0).u16(0); // ELLIPSE
    records.u32(7).u16(0x0521).u16(4).u32(0x4D484F21).u16(5).u16(5);                  // TEXTOUT "!OHM"
    records.u32(3).u16(0);                                                            // EOF
    Fields placeable;
    placeable.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(quint32(w)).u16(quint32(h)).u16(96).u32(0);
    // The checksum is the XOR of the first ten 16-bit words of the placeable header, which is 20
    // bytes before the checksum itself is appended.
    quint16 checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint16(uchar(placeable.data[i]) | uchar(placeable.data[i + 1]) << 8);
    placeable.u16(checksum);
    Fields header;
    // The total size is counted in 16-bit words: the header itself is 18 bytes, or 9 words, plus
    // the records' bytes halved.
    header.u16(1).u16(9).u16(0x0300).u32(quint32(9 + records.data.size() / 2)).u16(1).u32(7).u16(0);
    return placeable.data + header.data + records.data;
}

// The same kind of drawing as an enhanced metafile.
QByteArray Emf(MonkeyRng& rng) {
    const int w = rng.Between(1, 300), h = rng.Between(1, 300);
    Fields records;
    records.u32(39).u32(24).u32(1).u32(0).u32(quint32(rng.Next() & 0xFFFFFF)).u32(0); // CREATEBRUSHINDIRECT
    records.u32(37).u32(12).u32(1);                                                   // SELECTOBJECT
    records.u32(43).u32(24).u32(0).u32(0).u32(quint32(w)).u32(quint32(h));            // RECTANGLE
    records.u32(42).u32(24).u32(0).u32(0).u32(quint32(w / 2)).u32(quint32(h / 2));    // ELLIPSE
    records.u32(14).u32(20).u32(0).u32(16).u32(20);                                   // EOF
    Fields header;
    // Bounds run to w - 1 and h - 1; the frame that follows scales by 2540/96, so w = 96 gives
    // 2540.
    header.u32(1).u32(88).u32(0).u32(0).u32(quint32(w - 1)).u32(quint32(h - 1));
    header.u32(0).u32(0).u32(quint32(w * 2540 / 96)).u32(quint32(h * 2540 / 96));
    // The stored file size counts the 88-byte header plus all record bytes.
    header.u32(0x464D4520).u32(0x10000).u32(quint32(88 + records.data.size())).u32(5).u16(2).u16(0);
    header.u32(0).u32(0).u32(0).u32(1024).u32(768).u32(270).u32(203);
    return header.data + records.data;
}

// A file damaged the ways files get damaged: bytes changed, cut short, a piece repeated.
QByteArray Damaged(MonkeyRng& rng, QByteArray bytes) {
    // An empty file has nothing to index, so it comes back untouched.
    if (bytes.isEmpty())
        return bytes;
    // Runs rng.Below(8) edits, which may be none, so some files come back intact.
    for (int i = rng.Below(8); i > 0; --i) {
        switch (rng.Below(4)) {
        case 0:
            bytes[rng.Below(int(bytes.size()))] = char(rng.Below(256));
            break;
        case 1:
            // Overwrites one byte with either 0xFF or 0x00.
            bytes[rng.Below(int(bytes.size()))] = char(rng.Percent(50) ? 0xFF : 0x00);
            break;
        case 2:
            bytes.truncate(rng.Below(int(bytes.size())));
            break;
        default: {
            const int from = rng.Below(int(bytes.size()));
            // Copies Between(1, 16) bytes starting at a random offset (mid clips at the end) and
            // inserts them elsewhere in the file.
            bytes.insert(rng.Below(int(bytes.size())), bytes.mid(from, rng.Between(1, 16)));
        }
        }
        // A truncation can empty the array; later steps index it with Below(size), so the loop
        // stops here.
        if (bytes.isEmpty())
            break;
    }
    return bytes;
}

// The pictures a folder may hold, and the names a record may give. Broken and missing ones on
// purpose: a record names each as often as a good one.
struct PictureFile {
    const char* name;   // as a question file names it
    const char* onDisk; // where it lies in the folder; nullptr: not there
    enum { Good, Icon, Big, Broken, Empty, Truncated, Directory, Metafile, EnhancedMetafile } content;
};

// Built once on first use; entries with a null onDisk are named by records but never written, so
// lookups for them must fail.
const std::vector<PictureFile>& PictureFiles() {
    static const std::vector<PictureFile> files = {
        {"a.bmp", "a.bmp", PictureFile::Good},
        {"b.ico", "b.ico", PictureFile::Icon},
        {"pics\\c.bmp", "pics/c.bmp", PictureFile::Good},
        {"CASE.Bmp", "case.bmp", PictureFile::Good},
        {"big.bmp", "big.bmp", PictureFile::Big},
        {"broken.bmp", "broken.bmp", PictureFile::Broken},
        {"empty.bmp", "empty.bmp", PictureFile::Empty},
        {"half.bmp", "half.bmp", PictureFile::Truncated},
        {"fake.png", "fake.png", PictureFile::Broken},
        {"fake.jpg", "fake.jpg", PictureFile::Broken},
        {"fake.gif", "fake.gif", PictureFile::Broken},
        {"meta.wmf", "meta.wmf", PictureFile::Metafile},
        {"meta.emf", "meta.emf", PictureFile::EnhancedMetafile},
        {"junk.wmf", "junk.wmf", PictureFile::Broken},
        {"junk.emf", "junk.emf", PictureFile::Broken},
        {"x.xyz", "x.xyz", PictureFile::Good},
        {"noext", "noext", PictureFile::Good},
        {"folder.bmp", "folder.bmp", PictureFile::Directory},
        {"missing.bmp", nullptr, PictureFile::Good},
        {"..\\up.bmp", nullptr, PictureFile::Good},
        {"pics\\..\\a.bmp", nullptr, PictureFile::Good},
        // Full paths, refused before anything is asked.
        {"\\\\127.0.0.2\\сеть\\x.bmp", nullptr, PictureFile::Good},
        {"C:\\a.bmp", nullptr, PictureFile::Good},
        {"/a.bmp", nullptr, PictureFile::Good},
    };
    return files;
}

QByteArray PictureName(MonkeyRng& rng) {
    // 55% of the time the picture field is left empty.
    if (rng.Percent(55))
        return {};
    return rng.Pick(PictureFiles()).name;
}

// A line of a question file, as teachers write them and worse.
QByteArray Line(MonkeyRng& rng, int serial) {
    static const std::vector<QString> words = {"Сила",      "тока",   "Ом",          "напряжение",
                                               "ёмкость",   "&Ампер", "Вольт&&Ватт", "m = F/a",
                                               "«кавычки»", "№5",     "±1 м/с"};
    // Four of the twenty outcomes give unusual lines; the other sixteen fall through to ordinary
    // numbered text.
    switch (rng.Below(20)) {
    case 0:
        return {};
    case 1:
        // Carriage returns and Ctrl-Z bytes are replaced with spaces, so the random line neither
        // splits into two nor carries an end-of-file mark.
        return RandomBytes(rng, rng.Below(40)).replace('\r', ' ').replace('\x1A', ' ');
    case 2:
        return QByteArray(rng.Between(200, 600), 'W');
    case 3:
        // A bare LF stays inside a line when lines end with CR LF or CR, but splits it when the
        // stage uses LF only.
        return "LF\ninside";
    default:
        break;
    }
    QString text = QString::number(serial);
    // Appends rng.Below(6) + 1 words, because the loop runs down to zero inclusive.
    for (int i = rng.Below(6); i >= 0; --i)
        text += QLatin1Char(' ') + rng.Pick(words);
    // Encoded with ToCp1251, since question files are stored as bytes in that form.
    return ToCp1251(text);
}

QByteArrayList Record(MonkeyRng& rng, int serial) {
    QByteArrayList lines;
    // Five text fields numbered serial*10 + field; record 203 gives fields numbered 2030 to 2034.
    for (int field = 0; field < 5; ++field)
        lines << Line(rng, serial * 10 + field);
    // Distinct answers, so that the monkey can tell the right one apart when it needs to.
    lines[1] += " +";
    // Each record ends up with eight lines: five fields, a picture name, one more line and a
    // second picture name.
    lines << PictureName(rng) << Line(rng, serial) << PictureName(rng);
    return lines;
}

QByteArray Join(const QList<QByteArrayList>& records, const QByteArray& end) {
    QByteArray bytes;
    for (const QByteArrayList& record : records)
        for (const QByteArray& line : record)
            bytes += line + end;
    return bytes;
}

} // namespace

const char* StageKindName(StageKind kind) {
    static const char* const names[] = {"good",       "long",       "too few",         "empty",
                                        "missing",    "LF only",    "Ctrl-Z",          "trailing blank lines",
                                        "garbage",    "folder",     "lower-case name", "open fails",
                                        "read fails", "close fails"};
    // Indexed by the enum value, so this array's order and length must follow StageKind's
    // enumerators.
    return names[int(kind)];
}

MonkeyWorld::MonkeyWorld(QString root) : m_root(std::move(root)) {
    // Installs itself as Files() until destruction, when the slot is cleared again.
    SetFiles(this);
}

MonkeyWorld::~MonkeyWorld() {
    SetFiles(nullptr);
}

const QStringList& MonkeyWorld::GradeTexts() {
    static const QStringList texts =
        Grades() + QStringList{"", "12кл", "..", "7кл\\..\\8кл", "7кл/8кл", " 7кл"};
    return texts;
}

QString MonkeyWorld::ShareFolder(const QString& grade) const {
    // Ends in a backslash so file names can be appended directly, as WritePictures and WriteStage
    // do.
    return "\\\\" + TeacherHost() + "\\сеть\\Бравикон\\" + grade + "\\";
}

QString MonkeyWorld::Native(const QString& gamePath) const {
    return m_root + QLatin1Char('/') + LocalFileSystem::NativePath(gamePath);
}

void MonkeyWorld::noteStray(const QString& path) {
    // Built on first use, so TeacherHost is read only once for this world.
    if (m_sharePrefix.isEmpty())
        m_sharePrefix = "\\\\" + TeacherHost() + "\\сеть\\Бравикон\\";
    // Only absolute names outside the share's game folder are recorded; relative and share paths
    // are not strays.
    if (IsAbsolutePictureName(path) && !path.startsWith(m_sharePrefix))
        StrayPaths << path;
}

bool MonkeyWorld::FileExists(const QString& path) {
    noteStray(path);
    if (LocalFileSystem::IsNetworkPath(path))
        return !m_shareDown && m_share.count(path) > 0;
    return m_local.FileExists(path);
}

namespace {

class MemoryReader : public FileReader {
public:
    MemoryReader(QString path, QByteArray bytes, std::optional<MonkeyWorld::Fault> fault)
        : m_path(std::move(path)), m_bytes(std::move(bytes)), m_fault(fault) {}

    qint64 Read(char* data, qint64 maxSize) override {
        qint64 limit = m_bytes.size();
        if (m_fault && m_fault->operation == FileOperation::Read) {
            // Once afterBytes have been delivered, the next read throws; with afterBytes 0 the
            // first read fails.
            if (m_pos >= m_fault->afterBytes)
                throw InOutError(FileOperation::Read, m_path, SystemErrorText(EIO));
            // With 10 bytes and afterBytes 4, the first read returns 4 and the second throws; with
            // afterBytes 50, all 10 arrive, then reads return 0 because m_pos never reaches 50.
            limit = std::min(limit, m_fault->afterBytes);
        }
        const qint64 n = std::min(maxSize, limit - m_pos);
        std::memcpy(data, m_bytes.constData() + m_pos, std::size_t(n));
        m_pos += n;
        return n;
    }

    void Close() override {
        if (m_fault && m_fault->operation == FileOperation::Close)
            throw InOutError(FileOperation::Close, m_path, SystemErrorText(EIO));
    }

private:
    QString m_path;
    QByteArray m_bytes;
    std::optional<MonkeyWorld::Fault> m_fault;
    qint64 m_pos = 0;
};

} // namespace

std::unique_ptr<FileReader> MonkeyWorld::OpenRead(const QString& path) {
    noteStray(path);
    std::optional<Fault> fault;
    // Faults are keyed by the exact path string, so another spelling of the same file escapes the
    // fault.
    if (auto found = m_faults.find(path); found != m_faults.end())
        fault = found->second;
    if (fault && fault->operation == FileOperation::Open)
        throw InOutError(FileOperation::Open, path, SystemErrorText(EACCES));

    QByteArray bytes;
    if (LocalFileSystem::IsNetworkPath(path)) {
        auto file = m_share.find(path);
        if (m_shareDown || file == m_share.end())
            throw InOutError(FileOperation::Open, path, QStringLiteral("сетевой путь не найден"));
        bytes = file->second;
    } else if (!fault) {
        return m_local.OpenRead(path);
    } else {
        // A local file with a Read or Close fault is loaded whole, so the memory reader can inject
        // the fault.
        bytes = m_local.ReadAll(path);
    }
    return std::make_unique<MemoryReader>(path, bytes, fault);
}

void MonkeyWorld::Put(const QString& gamePath, const QByteArray& bytes, bool share) {
    if (share) {
        // Share files exist only in the map, keyed by their game path.
        m_share[gamePath] = bytes;
        return;
    }
    const QString native = Native(gamePath);
    // Parent folders are created first so that nested names such as pics\c.bmp can be written.
    QDir().mkpath(QFileInfo(native).path());
    QFile file(native);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void MonkeyWorld::RemoveFile(const QString& gamePath, bool share) {
    if (share) {
        m_share.erase(gamePath);
        return;
    }
    const QString native = Native(gamePath);
    // Stages of kind Folder and folder.bmp are directories, so they need a recursive removal.
    if (QFileInfo(native).isDir())
        QDir(native).removeRecursively();
    else
        QFile::remove(native);
}

void MonkeyWorld::WritePictures(MonkeyRng& rng, const QString& folder, bool share) {
    for (const PictureFile& picture : PictureFiles()) {
        if (!picture.onDisk)
            continue;
        // Table entries use '/', turned into backslashes to match game paths.
        const QString path = folder + QString::fromUtf8(picture.onDisk).replace('/', '\\');
        QByteArray bytes;
        switch (picture.content) {
        case PictureFile::Good:
            // Good pictures get a random size and colour on each generation.
            bytes = Bmp(rng.Between(1, 60), rng.Between(1, 40), QRgb(rng.Next()));
            break;
        case PictureFile::Icon:
            bytes = Ico();
            break;
        case PictureFile::Big:
            bytes = Bmp(700, 500, 0x336699);
            break;
        case PictureFile::Broken:
            bytes = RandomBytes(rng, rng.Below(200));
            break;
        case PictureFile::Empty:
            break;
        case PictureFile::Truncated:
            // A 30×30 BMP cut to between 2 and 2000 bytes.
            bytes = Bmp(30, 30, 0x00ff00).left(rng.Between(2, 2000));
            break;
        case PictureFile::Metafile:
            // Seven times in ten the metafile is damaged, otherwise it is left well formed.
            bytes = rng.Percent(70) ? Damaged(rng, Wmf(rng)) : Wmf(rng);
            break;
        case PictureFile::EnhancedMetafile:
            bytes = rng.Percent(70) ? Damaged(rng, Emf(rng)) : Emf(rng);
            break;
        case PictureFile::Directory:
            // The share map cannot hold folders, so on the share this entry is simply absent; no
            // bytes are put either way.
            if (!share)
                QDir().mkpath(Native(path));
            continue;
        }
        Put(path, bytes, share);
    }
}

QByteArray MonkeyWorld::StageBytes(MonkeyRng& rng, int stage, StageKind kind) {
    // kShown is indexed by stage 1 to 3 (slot 0 is unused): stage 1 has 5 records, stage 2 has 6
    // and stage 3 has 4.
    const int shown = kShown[stage];
    int count = shown;
    switch (kind) {
    case StageKind::Long:
        count = shown + rng.Between(1, 5);
        break;
    case StageKind::TooFew:
        // Needs shown ≥ 2; for stage 3 this gives Between(1, 3) records.
        count = rng.Between(1, shown - 1);
        break;
    case StageKind::Empty:
        return {};
    case StageKind::Garbage: {
        QByteArray bytes = RandomBytes(rng, rng.Below(400));
        // Carriage returns are scattered through the random bytes so the garbage also splits into
        // lines.
        for (int i = rng.Below(30); i > 0 && !bytes.isEmpty(); --i)
            bytes[rng.Below(int(bytes.size()))] = '\r';
        return bytes;
    }
    default:
        break;
    }
    QList<QByteArrayList> records;
    // Records are numbered stage*100 + i, so their text tells which stage a question came from.
    for (int i = 1; i <= count; ++i)
        records << Record(rng, stage * 100 + i);
    // LfOnly always uses "\n"; other kinds use a bare "\r" 10% of the time and "\r\n" otherwise.
    const QByteArray end = kind == StageKind::LfOnly ? QByteArray("\n")
                           : rng.Percent(10)         ? QByteArray("\r")
                                                     : QByteArray("\r\n");
    QByteArray bytes = Join(records, end);
    if (kind == StageKind::CtrlZ && !bytes.isEmpty())
        bytes.insert(rng.Below(int(bytes.size())), '\x1A');
    if (kind == StageKind::TrailingBlank)
        bytes += QByteArray("\r\n").repeated(rng.Between(1, 10));
    if (rng.Percent(20))
        bytes.chop(end.size()); // no line end after the last line
    return bytes;
}

void MonkeyWorld::WriteStage(MonkeyRng& rng, int stage, const QString& folder, bool share) {
    // Mostly playable files, so that games reach their later stages and their end.
    StageKind kind = StageKind::Good;
    // Good is the default; the 35% random pick may also land on Good.
    if (rng.Percent(35))
        kind = StageKind(rng.Below(int(StageKind::Count)));
    const QString name = share ? QStringLiteral("вопросы%1.txt").arg(stage) : LocalStageFile(stage);
    const QString path = folder + name;
    RemoveFile(path, share);
    // The other spelling is removed as well, so a LowerCase file from an earlier generation does
    // not linger.
    RemoveFile(folder + (share ? LocalStageFile(stage) : QStringLiteral("вопросы%1.txt").arg(stage)), share);
    // Any earlier fault on this path is dropped before a new kind may set one.
    m_faults.erase(path);
    m_kinds[path] = QString::fromUtf8(StageKindName(kind));

    switch (kind) {
    case StageKind::Missing:
        return;
    case StageKind::Folder:
        if (share)
            return; // a folder on the share is as good as missing
        QDir().mkpath(Native(path));
        return;
    case StageKind::LowerCase:
        // The other spelling of the stage file's name: found only where case is ignored.
        Put(folder + (share ? LocalStageFile(stage) : QStringLiteral("вопросы%1.txt").arg(stage)),
            StageBytes(rng, stage, StageKind::Good), share);
        return;
    case StageKind::OpenFails:
        m_faults[path] = {FileOperation::Open, 0};
        break;
    case StageKind::CloseFails:
        m_faults[path] = {FileOperation::Close, 0};
        break;
    default:
        break;
    }
    const QByteArray bytes = StageBytes(rng, stage, kind);
    if (kind == StageKind::ReadFails)
        m_faults[path] = {FileOperation::Read, qint64(rng.Below(int(bytes.size()) + 1))};
    Put(path, bytes, share);
}

void MonkeyWorld::Generate(MonkeyRng& rng) {
    QDir root(m_root);
    // Hidden entries are included so that nothing from a previous run survives in the root.
    for (const QString& entry : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString native = root.filePath(entry);
        if (QFileInfo(native).isDir())
            QDir(native).removeRecursively();
        else
            QFile::remove(native);
    }
    m_share.clear();
    m_faults.clear();
    m_kinds.clear();
    // One world in ten starts with the share down.
    m_shareDown = rng.Percent(10);

    // An empty folder puts local pictures and stages at the root.
    WritePictures(rng, QString(), false);
    for (int stage = 1; stage <= 3; ++stage)
        WriteStage(rng, stage, QString(), false);
    for (const QString& grade : Grades()) {
        // About 30% of grades get no share folder, so lookups there find nothing.
        if (rng.Percent(30))
            continue; // no folder for this grade on the share
        WritePictures(rng, ShareFolder(grade), true);
        for (int stage = 1; stage <= 3; ++stage)
            WriteStage(rng, stage, ShareFolder(grade), true);
    }
}

void MonkeyWorld::Regenerate(MonkeyRng& rng) {
    const bool share = rng.Percent(40);
    // The chosen grade may have been skipped by Generate; writing a stage there gives it share
    // files after all.
    const QString folder = share ? ShareFolder(Grades()[rng.Below(int(Grades().size()))]) : QString();
    WriteStage(rng, rng.Between(1, 3), folder, share);
}

void MonkeyWorld::Vanish(MonkeyRng& rng) {
    switch (rng.Below(4)) {
    case 0: {
        const QString path = LocalStageFile(rng.Between(1, 3));
        RemoveFile(path, false);
        m_kinds[path] = QStringLiteral("vanished");
        break;
    }
    case 1: {
        if (m_share.empty())
            break;
        auto file = m_share.begin();
        // std::advance walks the map one entry at a time to reach a random stage or picture.
        std::advance(file, rng.Below(int(m_share.size())));
        // Share pictures are marked too, so Describe also lists vanished pictures.
        m_kinds[file->first] = QStringLiteral("vanished");
        m_share.erase(file);
        break;
    }
    case 2: {
        const PictureFile& picture = rng.Pick(PictureFiles());
        // Entries that were never written have nothing to remove.
        if (picture.onDisk)
            RemoveFile(QString::fromUtf8(picture.onDisk).replace('/', '\\'), false);
        break;
    }
    default:
        // Once down, the share stays down until the next Generate.
        m_shareDown = true;
        break;
    }
}

void MonkeyWorld::ToggleFault(MonkeyRng& rng) {
    QStringList paths;
    for (int stage = 1; stage <= 3; ++stage)
        paths << LocalStageFile(stage);
    for (const PictureFile& picture : PictureFiles())
        paths << QString::fromUtf8(picture.name);
    for (const auto& [path, bytes] : m_share)
        paths << path;
    const QString path = paths[rng.Below(int(paths.size()))];
    // A path that already has a fault loses it, so calling twice on the same path undoes the
    // change.
    if (m_faults.erase(path))
        return;
    // Only the first three FileOperation values are chosen, with afterBytes below 300.
    const FileOperation operation = FileOperation(rng.Below(3));
    m_faults[path] = {operation, qint64(rng.Below(300))};
}

QString MonkeyWorld::Describe() const {
    QStringList lines;
    for (const auto& [path, kind] : m_kinds)
        lines << path + ": " + kind;
    for (const auto& [path, fault] : m_faults)
        lines << path + QStringLiteral(": fault on %1 after %2 bytes")
                            .arg(int(fault.operation))
                            .arg(fault.afterBytes);
    if (m_shareDown)
        lines << QStringLiteral("share down");
    return lines.join('\n');
}

} // namespace bravikon::test
