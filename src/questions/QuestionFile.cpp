// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionFile.h"

#include "questions/FileText.h"
#include "questions/Location.h"
#include "questions/RecordReader.h"
#include "system/Plural.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <functional>

namespace bravikon {

namespace {

// Records each stage shows, indexed by stage: stages 1, 2 and 3 show 5, 6 and 4. Element 0 only
// pads the array so that the stage number indexes it directly, and every reader checks the range
// 1..3 first.
constexpr int kShownPerStage[] = {0, 5, 6, 4};

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

// Decides by the lowercased text after the last dot, so "рычаг.BMP" passes and a name with no dot
// (empty suffix) fails. The file's contents are never looked at.
bool CanShowPicture(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    static const QStringList shown = {"bmp", "ico", "wmf", "emf", "png", "jpg", "jpeg", "gif"};
    return shown.contains(suffix);
}

// What saving would do to one text, as problems of the record.
void CheckText(const QString& text, int number, RecordField field, std::vector<Problem>& problems) {
    // ToFileText gives what saving would make of the text, so each problem below predicts the
    // effect of a save rather than describing bytes already written.
    const FileText fitted = ToFileText(text);
    const QString name = FieldName(field);
    // A text with a CR or LF gets only the line-break problem and not SpacesJoined as well, since
    // that message already says the break becomes a space.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        problems.push_back(
            {ProblemKind::LineFeedInText,
             {},
             number,
             field,
             QStringLiteral("%1: внутри строки стоит перевод строки LF без CR; игра не считает его "
                            "концом строки, и он останется в тексте; при сохранении он станет "
                            "пробелом")
                 .arg(name)});
    } else if (fitted.SpacesJoined) {
        problems.push_back(
            {ProblemKind::SpacesJoined,
             {},
             number,
             field,
             QStringLiteral("%1: табуляция или несколько пробелов подряд; при сохранении станут "
                            "одним пробелом")
                 .arg(name)});
    }
    // One problem per refused occurrence, with its position counted from 1.
    for (const RefusedCharacter& refused : fitted.Refused) {
        problems.push_back(
            {ProblemKind::NoStandIn,
             {},
             number,
             field,
             QStringLiteral("%1: %2 (знак %3) нельзя записать в Windows-1251, и замены для него нет")
                 .arg(name, DescribeCharacter(refused.Character))
                 .arg(refused.Position + 1)});
    }
    // Replacements are reported once per distinct original: a text holding five of the same
    // replaced character yields one problem, not five.
    QStringList seen;
    for (const CharacterReplacement& replacement : fitted.Replacements) {
        if (seen.contains(replacement.Original))
            continue;
        seen << replacement.Original;
        problems.push_back({ProblemKind::StandIn,
                            {},
                            number,
                            field,
                            QStringLiteral("%1: %2 при сохранении станет %3")
                                .arg(name, DescribeCharacter(replacement.Original.toUcs4().value(0)),
                                     replacement.StandIn.isEmpty() ? QStringLiteral("ничем (он будет убран)")
                                                                   : Quoted(replacement.StandIn))});
    }
}

// --- Reading -------------------------------------------------------------------------------------

struct ReadBytes {
    // What was read, in order, even when reading stopped part way.
    QByteArray bytes;
    // Cleared by any EInOutError, whether it came from opening, reading or closing.
    bool complete = true;
    bool cutShort = false; // a read failed: the bytes stop there
    // The error's Problem, set together with complete = false.
    std::optional<Problem> failure;
};

// Reads until Read returns 0, growing one buffer in place. An error from opening or closing leaves
// cutShort false, so only a failed Read marks the bytes as truncated.
ReadBytes ReadEverything(const QString& path, FileSystem& files) {
    ReadBytes read;
    try {
        std::unique_ptr<FileReader> reader = files.OpenRead(path);
        qint64 used = 0;
        for (;;) {
            // Keeps at least 64 KiB free before each Read, growing to max(2 × used, used + 64
            // KiB): 0 becomes 64 KiB, 64 KiB becomes 128 KiB, 128 KiB becomes 256 KiB. The number
            // of resizes therefore grows with the logarithm of the file size.
            if (read.bytes.size() - used < 64 * 1024)
                read.bytes.resize(std::max<qint64>(used * 2, used + 64 * 1024));
            qint64 got = 0;
            try {
                got = reader->Read(read.bytes.data() + used, read.bytes.size() - used);
            } catch (const EInOutError&) {
                // Drops the unfilled tail so that bytes holds only what arrived before the
                // failure; the rethrow lets the outer handler record the error.
                read.bytes.resize(used);
                read.cutShort = true;
                throw;
            }
            if (got == 0)
                break;
            used += got;
        }
        // Trims the spare room added above, so bytes.size() is the number of bytes read.
        read.bytes.resize(used);
        // Close can still throw; the bytes are then whole, but complete becomes false.
        reader->Close();
    } catch (const EInOutError& error) {
        read.complete = false;
        read.failure = error.Failure;
    }
    return read;
}

// The records of a text read with rules, each line decoded.
template <typename Char, typename Decode>
QuestionRecords ReadRecords(const Char* text, qsizetype end, LineRules rules, Decode decode,
                            qsizetype& lines) {
    QuestionRecords records;
    // ReadRecordLines calls back once per line with its record and field index. A record is
    // appended when the index first equals the list's size, so this relies on record indices
    // arriving in increasing order from 0.
    const RecordCount count = ReadRecordLines(
        text, end, rules, [&](qsizetype record, int field, const Char* begin, qsizetype size) {
            if (record == qsizetype(records.size()))
                records.emplace_back();
            // Writes into the last record, which is the one just appended or the one still being
            // filled.
            records.back()[RecordField(field)] = decode(begin, size);
        });
    // The reader's count decides the final length: resize adds default records or drops surplus
    // ones so that the list holds exactly count.Records.
    records.resize(std::size_t(count.Records));
    // Total lines read; Parse takes it modulo the field count to find an incomplete last record.
    lines = count.Lines;
    return records;
}

// The shape of the text's line ends, in either encoding's units.
struct LineEnds {
    // loneLf and loneCr mark line ends other than a CR LF pair; anyCr and anyLf are set by every
    // CR and LF, pairs included.
    bool loneLf = false;
    bool loneCr = false;
    bool anyCr = false;
    bool anyLf = false;
    bool lastEnded = true; // the last line is followed by a line end (or there is no text)
};

// Scans units up to end only. A CR LF pair is taken as one line end by stepping past its LF.
template <typename Char> LineEnds ShapeOf(const Char* text, qsizetype end) {
    LineEnds shape;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == Char('\r')) {
            shape.anyCr = true;
            if (i + 1 >= end || text[i + 1] != Char('\n'))
                shape.loneCr = true;
            else
                ++i;
            // After the step past a pair, text[i] is that LF, so anyLf becomes true. After a lone
            // CR, text[i] is still the CR and anyLf keeps its value.
            shape.anyLf = shape.anyLf || (i < end && text[i] == Char('\n'));
        } else if (text[i] == Char('\n')) {
            shape.anyLf = true;
            shape.loneLf = true;
        }
    }
    // Looks only at the unit just before end, so a text stopped by Ctrl-Z is judged by what
    // precedes the Ctrl-Z.
    shape.lastEnded = end == 0 || text[end - 1] == Char('\r') || text[end - 1] == Char('\n');
    return shape;
}

// Gives the explanation shown for a file not in Windows-1251. For Windows-1251 it returns an empty
// string, which Parse never uses because it reports only the other encodings.
QString EncodingProblem(FileEncoding encoding) {
    switch (encoding) {
    case FileEncoding::Utf8WithBom:
        return QStringLiteral(
            "файл сохранён в UTF-8 с меткой порядка байтов: игра читает Windows-1251 и покажет "
            "метку и русские буквы как мусор; сохраните файл в кодировке Windows-1251 (ANSI)");
    case FileEncoding::Utf16LE:
    case FileEncoding::Utf16BE:
        return QStringLiteral(
            "файл сохранён в UTF-16 («Юникод»): игра его не прочтёт; сохраните файл в кодировке "
            "Windows-1251 (ANSI)");
    case FileEncoding::Utf8:
        return QStringLiteral(
            "файл сохранён в UTF-8: игра читает Windows-1251 и покажет русские буквы как мусор; "
            "сохраните файл в кодировке Windows-1251 (ANSI)");
    case FileEncoding::Windows1251:
        break;
    }
    return QString();
}

} // namespace

namespace {

bool IsValidUtf8(QByteArrayView bytes) {
    return bytes.isValidUtf8();
}

} // namespace

// The order of the tests matters: the UTF-8 mark is tried first, then the UTF-16 marks. Anything
// left is UTF-8 only if it has a byte of 0x80 or above and is valid UTF-8 as a whole.
FileEncoding DetectEncoding(const QByteArray& bytes) {
    // A byte-order mark counts only where the rest agrees: Windows-1251 text may begin with the
    // same bytes ("п»ї", "яю", "юя"), but it is never valid UTF-8, and it holds no zero byte,
    // which UTF-16 line ends always do.
    if (bytes.startsWith("\xEF\xBB\xBF") && IsValidUtf8(QByteArrayView(bytes).sliced(3)))
        return FileEncoding::Utf8WithBom;
    // With a UTF-16 mark, either a zero byte or the absence of any CR and LF decides for UTF-16. A
    // mark followed by text with line ends and no zero byte is taken as Windows-1251.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (bytes.contains('\0') || (!bytes.contains('\r') && !bytes.contains('\n')))
            return bytes.startsWith("\xFF\xFE") ? FileEncoding::Utf16LE : FileEncoding::Utf16BE;
        return FileEncoding::Windows1251;
    }
    // Pure ASCII is also valid UTF-8, but it reads the same in Windows-1251, so it counts as
    // Windows-1251 and draws no encoding problem.
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; }))
        return FileEncoding::Windows1251;
    // A high byte inside valid UTF-8 makes the file UTF-8; any invalid sequence makes it
    // Windows-1251.
    return IsValidUtf8(bytes) ? FileEncoding::Utf8 : FileEncoding::Windows1251;
}

// Decodes the whole file by the detected encoding and skips any byte-order mark; a value outside
// the switch yields an empty string.
QString DecodeBytes(const QByteArray& bytes, FileEncoding encoding) {
    switch (encoding) {
    case FileEncoding::Windows1251:
        return FromCp1251(bytes);
    case FileEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case FileEncoding::Utf8WithBom:
        // Skips the three mark bytes that DetectEncoding found at the start.
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    case FileEncoding::Utf16LE:
    case FileEncoding::Utf16BE: {
        QStringDecoder decoder(encoding == FileEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                 : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        // Skips the two mark bytes; the Stateless flag keeps the decoder from carrying anything
        // over between calls.
        QString text = decoder.decode(bytes.mid(2));
        // Qt passes a lone surrogate through; as the UTF-8 decoder does, it becomes U+FFFD, so
        // that no text holds half a character that every later step would handle differently.
        QChar* data = text.data();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            // A high surrogate followed by a low one is a whole character, and both units are
            // kept. Any other surrogate is replaced: D83D DE00 stays, while a lone DC00 becomes
            // U+FFFD.
            if (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate())
                ++i;
            else if (data[i].isSurrogate())
                data[i] = QChar::ReplacementCharacter;
        }
        return text;
    }
    }
    return QString();
}

// Takes the name after whichever separator, backslash or slash, comes last; with neither,
// lastIndexOf gives -1 and the whole path is the name. A name matching none of the three stage
// files, compared without case, gives 0.
int StageOfFileName(const QString& path) {
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(separator + 1);
    for (int stage = 1; stage <= 3; ++stage) {
        if (name.compare(LocalStageFile(stage), Qt::CaseInsensitive) == 0)
            return stage;
    }
    return 0;
}

// Outside 1..3 gives 0, so a file not recognised as a stage file asks for no records.
int RecordsShownByStage(int stage) {
    return stage >= 1 && stage <= 3 ? kShownPerStage[stage] : 0;
}

std::vector<Problem> CheckRecord(const QuestionRecord& record, int number, const QString& folder,
                                 FileSystem& files) {
    std::vector<Problem> problems;
    // An empty record gets only this one problem, because every check below would just repeat it.
    if (record.IsEmpty()) {
        problems.push_back(
            {ProblemKind::EmptyRecord,
             {},
             number,
             std::nullopt,
             QStringLiteral("запись пуста: в игре это пустой вопрос с пустыми ответами (лишние "
                            "пустые строки в конце файла?)")});
        return problems;
    }
    // Only the first five fields must be non-empty; the others may stay empty.
    for (int f = 0; f < 5; ++f) {
        if (record[RecordField(f)].isEmpty())
            problems.push_back({ProblemKind::EmptyText,
                                {},
                                number,
                                RecordField(f),
                                QStringLiteral("пустой текст: %1").arg(FieldName(RecordField(f)))});
    }
    // Compares each of the six pairs among fields 1 to 4 once and reports at the later field:
    // fields 2 and 4 being equal gives one problem on field 4. Equal empty texts are skipped,
    // since the empty-text check already names them.
    for (int first = 1; first < 5; ++first) {
        for (int second = first + 1; second < 5; ++second) {
            const QString& a = record[RecordField(first)];
            if (!a.isEmpty() && a == record[RecordField(second)])
                problems.push_back({ProblemKind::SameAnswers,
                                    {},
                                    number,
                                    RecordField(second),
                                    QStringLiteral("одинаковые ответы: %1 и %2")
                                        .arg(FieldName(RecordField(first)), FieldName(RecordField(second)))});
        }
    }
    // FolderPrefix turns the file's folder into the prefix that each picture name is joined to for
    // lookup.
    const QString prefix = FolderPrefix(folder);
    for (RecordField field : {RecordField::Picture, RecordField::NotesPicture}) {
        const QString& name = record[field];
        if (name.isEmpty())
            continue;
        if (IsAbsolutePictureName(name)) {
            // Never looked up: the lookup alone would connect to the host such a name gives.
            problems.push_back(
                {ProblemKind::AbsolutePicture,
                 {},
                 number,
                 field,
                 QStringLiteral("%1 %2 задана полным путём: игра её не откроет; имена рисунков "
                                "задаются относительно папки файла вопросов (например «рычаг.bmp» "
                                "или «рисунки\\рычаг.bmp»)")
                     .arg(FieldName(field), Quoted(name))});
            continue;
        }
        // The existence and format checks are independent, so a missing picture with an
        // unsupported suffix gets both problems.
        if (!files.FileExists(prefix + name))
            problems.push_back(
                {ProblemKind::PictureMissing,
                 {},
                 number,
                 field,
                 QStringLiteral("%1 %2 не найдена рядом с файлом").arg(FieldName(field), Quoted(name))});
        if (!CanShowPicture(name))
            problems.push_back(
                {ProblemKind::PictureFormat,
                 {},
                 number,
                 field,
                 QStringLiteral("%1 %2: такой формат игра показать не может (годятся bmp, ico, wmf, "
                                "emf, png, jpg, gif)")
                     .arg(FieldName(field), Quoted(name))});
    }
    // CheckText runs on every field, empty ones and picture names included.
    for (int f = 0; f < kRecordFields; ++f)
        CheckText(record[RecordField(f)], number, RecordField(f), problems);
    return problems;
}

// The file-level problem carries record 0; per-record problems follow in record order, numbered
// from 1.
std::vector<Problem> CheckRecords(const QuestionRecords& records, int stage, const QString& folder,
                                  FileSystem& files) {
    std::vector<Problem> problems;
    const int count = int(records.size());
    // Applies only to a recognised stage. Stage 2 with 4 records reports four records against six
    // questions; stage 0 never reports too few.
    if (stage >= 1 && stage <= 3 && count < kShownPerStage[stage]) {
        problems.push_back({ProblemKind::TooFewRecords,
                            {},
                            0,
                            std::nullopt,
                            QStringLiteral("в файле %1, а этап %2 показывает %3: игре не хватит вопросов")
                                .arg(CountOf(count, QStringLiteral("запись"), QStringLiteral("записи"),
                                             QStringLiteral("записей")))
                                .arg(stage)
                                .arg(CountOf(kShownPerStage[stage], QStringLiteral("вопрос"),
                                             QStringLiteral("вопроса"), QStringLiteral("вопросов")))});
    }
    for (int k = 0; k < count; ++k) {
        std::vector<Problem> found = CheckRecord(records[std::size_t(k)], k + 1, folder, files);
        problems.insert(problems.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    }
    return problems;
}

namespace {

// cutShort: the bytes stop where reading the file failed.
QuestionFile Parse(const QByteArray& bytes, const QString& path, ReadingMode mode, FileSystem& files,
                   bool cutShort) {
    QuestionFile file;
    file.Path = path;
    file.Stage = StageOfFileName(path);
    file.Encoding = DetectEncoding(bytes);

    const bool utf16 = file.Encoding == FileEncoding::Utf16LE || file.Encoding == FileEncoding::Utf16BE;
    // The decoded text is needed only to read records as written or to measure UTF-16 text;
    // reading as the game with a byte encoding leaves it empty.
    const QString decoded =
        utf16 || mode == ReadingMode::AsWritten ? DecodeBytes(bytes, file.Encoding) : QString();

    // Ctrl-Z ends the text: a byte in the game's reading; a character in UTF-16.
    const qsizetype stop = utf16 ? decoded.indexOf(QChar(0x1A)) : bytes.indexOf('\x1A');
    const qsizetype length = utf16 ? decoded.size() : bytes.size();
    const qsizetype end = stop < 0 ? length : stop;

    qsizetype lines = 0;
    // The game's reading always splits the raw bytes, whatever encoding was detected, and decodes
    // each line as Windows-1251.
    if (mode == ReadingMode::AsTheGame) {
        const qsizetype byteStop = bytes.indexOf('\x1A');
        file.Records = ReadRecords(
            bytes.constData(), byteStop < 0 ? bytes.size() : byteStop,
            LineRules{false, cutShort && byteStop < 0},
            [](const char* text, qsizetype size) { return FromCp1251(QByteArray::fromRawData(text, size)); },
            lines);
    } else {
        // Reading as written splits the decoded text and ends at its first U+001A.
        const qsizetype textEnd = decoded.indexOf(QChar(0x1A));
        file.Records = ReadRecords(
            decoded.constData(), textEnd < 0 ? decoded.size() : textEnd,
            LineRules{true, cutShort && textEnd < 0},
            [](const QChar* text, qsizetype size) { return QString(text, size); }, lines);
    }

    // Measured in the same units as stop and end: bytes, or decoded characters for UTF-16.
    const LineEnds shape = utf16 ? ShapeOf(decoded.constData(), end) : ShapeOf(bytes.constData(), end);

    // What the game makes of the bytes.
    if (file.Encoding != FileEncoding::Windows1251)
        file.Problems.push_back(
            {ProblemKind::NotWindows1251, {}, 0, std::nullopt, EncodingProblem(file.Encoding)});
    // Only a file with some LF and no CR at all counts here; a mix of CR LF and lone LF gives only
    // the loneLf format fault below.
    const bool lfOnly = !shape.anyCr && shape.anyLf;
    if (lfOnly)
        file.Problems.push_back(
            {ProblemKind::LfLineEnds,
             {},
             0,
             std::nullopt,
             QStringLiteral("строки кончаются одним символом LF (как в Linux), а игра делит строки "
                            "только по CR LF или CR: весь файл читается как одна запись; "
                            "сохраните файл с концами строк Windows (CR LF)")});
    bool textAfterStop = false;
    if (stop >= 0) {
        // The scan begins at the Ctrl-Z itself, which counts as blank, as do CR, LF, space and
        // further Ctrl-Z. Any other unit is text after the stop.
        auto blank = [](auto c) { return c == 0x1A || c == '\r' || c == '\n' || c == ' '; };
        if (utf16)
            textAfterStop = !std::all_of(decoded.begin() + stop, decoded.end(),
                                         [&](QChar c) { return blank(c.unicode()); });
        else
            textAfterStop = !std::all_of(bytes.begin() + stop, bytes.end(), [&](char c) { return blank(c); });
        if (textAfterStop) {
            // Units after the Ctrl-Z: with length 100 and stop 90, after is 9. For UTF-16 these
            // are characters of the decoded text.
            const qsizetype after = length - stop - 1;
            file.Problems.push_back(
                {ProblemKind::TextAfterCtrlZ,
                 {},
                 0,
                 std::nullopt,
                 QStringLiteral("байт 26 (Ctrl-Z) на позиции %1 обрывает файл: следующие %2 игра "
                                "не читает")
                     .arg(stop)
                     .arg(CountOf(after, QStringLiteral("байт"), QStringLiteral("байта"),
                                  QStringLiteral("байт")))});
        }
    }
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    // path.left keeps the separator, so "dir/file.txt" gives the folder "dir/", and a bare name
    // gives an empty folder.
    std::vector<Problem> records = CheckRecords(file.Records, file.Stage, path.left(separator + 1), files);
    for (Problem& problem : records) {
        // A file of LF line ends is one long line: said once for the file.
        if (lfOnly && problem.Kind == ProblemKind::LineFeedInText)
            continue;
        file.Problems.push_back(std::move(problem));
    }
    // stable_sort puts file-level problems (record 0) first while keeping each record's problems
    // in the order they were found.
    std::stable_sort(file.Problems.begin(), file.Problems.end(),
                     [](const Problem& a, const Problem& b) { return a.Record < b.Record; });
    // Every problem, including those from CheckRecords, is stamped with the file path.
    for (Problem& problem : file.Problems)
        problem.File = path;

    // What keeps the bytes from being exactly what saving the records would write.
    switch (file.Encoding) {
    case FileEncoding::Windows1251:
        break;
    case FileEncoding::Utf8:
        file.FormatFaults << QStringLiteral("файл в кодировке UTF-8, а не Windows-1251");
        break;
    case FileEncoding::Utf8WithBom:
        file.FormatFaults << QStringLiteral(
            "файл в кодировке UTF-8 с меткой порядка байтов, а не Windows-1251");
        break;
    case FileEncoding::Utf16LE:
    case FileEncoding::Utf16BE:
        file.FormatFaults << QStringLiteral("файл в кодировке UTF-16, а не Windows-1251");
        break;
    }
    if (shape.loneLf)
        file.FormatFaults << QStringLiteral("в файле есть концы строк LF без CR (как в Linux)");
    if (shape.loneCr)
        file.FormatFaults << QStringLiteral("в файле есть концы строк CR без LF");
    if (!shape.lastEnded)
        file.FormatFaults << QStringLiteral("последняя строка файла не кончается переводом строки");
    if (stop >= 0)
        file.FormatFaults << (textAfterStop
                                  ? QStringLiteral("после знака Ctrl-Z (байт 26) в файле есть текст, "
                                                   "которого игра не читает")
                                  : QStringLiteral("файл кончается знаком Ctrl-Z (байт 26)"));
    // lines % kRecordFields is the number of lines in an incomplete last record: 19 lines with 8
    // per record leave 3. An LF-only file read as the game is a single line already reported, so
    // this fault is not added.
    if (lines % kRecordFields != 0 && !(lfOnly && mode == ReadingMode::AsTheGame))
        file.FormatFaults << QStringLiteral("в последней записи %1 из 8")
                                 .arg(CountOf(lines % kRecordFields, QStringLiteral("строка"),
                                              QStringLiteral("строки"), QStringLiteral("строк")));
    // True exactly when no format fault was added above.
    file.GameFormat = file.FormatFaults.isEmpty();
    return file;
}

} // namespace

QuestionFile ParseQuestionFile(const QByteArray& bytes, const QString& path, ReadingMode mode,
                               FileSystem& files) {
    // cutShort is false: the bytes are taken as the whole file.
    return Parse(bytes, path, mode, files, false);
}

QuestionFile ReadQuestionFile(const QString& path, ReadingMode mode, FileSystem& files) {
    // A missing file gets a report holding only FileMissing and no records.
    if (!files.FileExists(path)) {
        QuestionFile file;
        file.Path = path;
        file.Stage = StageOfFileName(path);
        file.Missing = true;
        // Missing also sets Unreadable, so callers that test Unreadable alone see this case too.
        file.Unreadable = true;
        file.GameFormat = false;
        file.Failure =
            Problem{ProblemKind::FileMissing, path, 0, std::nullopt, QStringLiteral("файл не найден")};
        file.Problems.push_back(*file.Failure);
        return file;
    }
    const ReadBytes read = ReadEverything(path, files);
    // Parses what was read even when reading failed, so the records found before the failure are
    // kept.
    QuestionFile file = Parse(read.bytes, path, mode, files, read.cutShort);
    if (!read.complete) {
        // What was read is listed; the only problem is the error.
        file.Unreadable = true;
        file.Failure = read.failure;
        file.Problems = {*read.failure};
        // The error's message is repeated among the format faults, so a partial read also shows
        // there.
        file.FormatFaults << QStringLiteral("файл прочитан не полностью: %1").arg(read.failure->Message);
        file.GameFormat = false;
    }
    return file;
}

// --- Writing -------------------------------------------------------------------------------------

namespace {

QString ChangeMessage(RecordField field, const CharacterReplacement& replacement) {
    const QList<uint> characters = replacement.Original.toUcs4();
    if (characters.size() > 1) // a power of several characters
        return QStringLiteral("%1: «%2» заменено на %3")
            .arg(FieldName(field), replacement.Original, Quoted(replacement.StandIn));
    const QString what = DescribeCharacter(characters.value(0));
    if (replacement.StandIn.isEmpty())
        return QStringLiteral("%1: %2 убран").arg(FieldName(field), what);
    return QStringLiteral("%1: %2 заменён на %3").arg(FieldName(field), what, Quoted(replacement.StandIn));
}

QString RefusedMessage(RecordField field, const RefusedCharacter& refused) {
    return QStringLiteral("%1: %2 (знак %3) нельзя записать в Windows-1251, и замены для него нет")
        .arg(FieldName(field), DescribeCharacter(refused.Character))
        .arg(refused.Position + 1);
}

// The Windows-1251 bytes of records, produced a chunk at a time, so that a large file is never
// held whole: each full chunk goes to the sink.
class RecordEncoder {
public:
    using Sink = std::function<void(QByteArrayView)>;

    // The buffer starts at chunk bytes; m_used counts its filled prefix.
    RecordEncoder(Sink sink, qsizetype chunk) : m_sink(std::move(sink)) { m_buffer.resize(chunk); }

    void Encode(const QuestionRecords& records, std::vector<Problem>& changes,
                std::vector<Problem>& refused) {
        Encode(
            records.size(), [&](std::size_t k) -> const QuestionRecord& { return records[k]; }, changes,
            refused);
    }

    // Each of the kRecordFields fields of every record is followed by CR LF, so each field takes
    // one line even when empty. Records are numbered from 1 in changes and refused.
    void Encode(std::size_t count, const RecordAt& at, std::vector<Problem>& changes,
                std::vector<Problem>& refused) {
        for (std::size_t k = 0; k < count; ++k) {
            const QuestionRecord& record = at(k);
            for (int f = 0; f < kRecordFields; ++f) {
                const RecordField field = RecordField(f);
                const QString& text = record[field];
                // The plain path writes straight into the buffer. When it refuses, m_used has not
                // moved, so the fitted path writes over the same space.
                if (!AppendPlain(text))
                    AppendFitted(text, int(k) + 1, field, changes, refused);
                // Room may flush, so CR LF is written only after space for both bytes is assured.
                Room(2);
                m_buffer.data()[m_used++] = '\r';
                m_buffer.data()[m_used++] = '\n';
            }
        }
        // Sends what is left after the last full chunk; Room sent the earlier ones.
        Flush();
    }

private:
    // The sink gets a view into the buffer, which is refilled once the sink returns, so the sink
    // must be done with those bytes by then. An empty buffer sends nothing.
    void Flush() {
        if (m_used > 0)
            m_sink(QByteArrayView(m_buffer.constData(), m_used));
        m_used = 0;
    }

    // Flushes when fewer than size bytes remain, then grows the buffer if one piece is larger than
    // the whole buffer. A 3 MiB text with 1 MiB chunks leaves the buffer 3 MiB from then on.
    void Room(qsizetype size) {
        if (m_buffer.size() - m_used >= size)
            return;
        Flush();
        if (m_buffer.size() < size)
            m_buffer.resize(size);
    }

    // The text's bytes, when every character is written as it stands (no stand-in, no line
    // break, no run of spaces); false otherwise, with nothing appended.
    bool AppendPlain(const QString& text) {
        const qsizetype size = text.size();
        // Room(size) counts one byte per UTF-16 unit, which is exactly what each accepted unit
        // writes on this path.
        Room(size);
        static const unsigned char* const table = Cp1251Bytes();
        const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
        char* write = m_buffer.data() + m_used;
        // previous catches a run of two spaces. It starts at 0, so one leading space passes.
        char16_t previous = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = data[i];
            // Printable ASCII is copied as it stands.
            if (c >= 0x20 && c < 0x7F) {
                if (c == u' ' && previous == u' ')
                    return false;
                write[i] = char(c);
            } else {
                // Every other unit goes through the table, where a zero entry means Windows-1251
                // has no byte for it.
                const unsigned char b = table[c];
                // Controls, and the characters the stand-in table takes although Windows-1251 has them.
                if (c < 0x80 || b == 0 || b == 0xA0 || b == 0xAD || b == 0x98)
                    return false;
                write[i] = char(b);
            }
            previous = c;
        }
        // Only a fully accepted text advances m_used; a refusal part way leaves the bytes already
        // written as scratch space.
        m_used += size;
        return true;
    }

    // Reports each distinct replaced original once, joined spaces once per field, and every
    // refused character, then appends ToCp1251's bytes for the fitted text.
    void AppendFitted(const QString& text, int number, RecordField field, std::vector<Problem>& changes,
                      std::vector<Problem>& refusedTexts) {
        const FileText fitted = ToFileText(text);
        QStringList seen;
        for (const CharacterReplacement& replacement : fitted.Replacements) {
            if (seen.contains(replacement.Original))
                continue;
            seen << replacement.Original;
            changes.push_back({ProblemKind::StandIn, {}, number, field, ChangeMessage(field, replacement)});
        }
        if (fitted.SpacesJoined)
            changes.push_back(
                {ProblemKind::SpacesJoined,
                 {},
                 number,
                 field,
                 QStringLiteral("%1: переводы строк, табуляции и пробелы подряд заменены одним пробелом")
                     .arg(FieldName(field))});
        for (const RefusedCharacter& refused : fitted.Refused)
            refusedTexts.push_back(
                {ProblemKind::NoStandIn, {}, number, field, RefusedMessage(field, refused)});
        const QByteArray bytes = ToCp1251(fitted.Text);
        // Room is called after the conversion because only then is the byte count known.
        Room(bytes.size());
        std::memcpy(m_buffer.data() + m_used, bytes.constData(), std::size_t(bytes.size()));
        m_used += bytes.size();
    }

    Sink m_sink;
    // Its size is the room available; only the first m_used bytes hold output.
    QByteArray m_buffer;
    qsizetype m_used = 0;
};

// Chunks of a streamed file: small enough to come back from the heap each time instead of being
// mapped afresh.
constexpr qsizetype kWriteChunk = 1024 * 1024;

} // namespace

// The reserve is exact when every field takes the plain path: a record of 8 fields of 10
// characters needs 8 × (10 + 2) = 96 bytes.
EncodedQuestionFile EncodeQuestionFile(const QuestionRecords& records) {
    EncodedQuestionFile encoded;
    qsizetype total = 0;
    for (const QuestionRecord& record : records)
        for (int f = 0; f < kRecordFields; ++f)
            total += record[RecordField(f)].size() + 2;
    encoded.Bytes.reserve(total);
    // Each chunk is appended before the encoder reuses its buffer.
    RecordEncoder encoder([&](QByteArrayView chunk) { encoded.Bytes.append(chunk); }, kWriteChunk);
    encoder.Encode(records, encoded.Changes, encoded.Refused);
    return encoded;
}

// Finds one record's refused characters without encoding it, in the same words that saving uses.
std::vector<Problem> RefusedTexts(const QuestionRecord& record, int number) {
    std::vector<Problem> refusedTexts;
    for (int f = 0; f < kRecordFields; ++f) {
        const RecordField field = RecordField(f);
        for (const RefusedCharacter& refused : ToFileText(record[field]).Refused)
            refusedTexts.push_back(
                {ProblemKind::NoStandIn, {}, number, field, RefusedMessage(field, refused)});
    }
    return refusedTexts;
}

// Writes into a temporary file and renames it onto path only after produce returns true and the
// data is synced and closed. On false or an EInOutError, the temporary is removed and path keeps
// its old contents; other exceptions pass without that cleanup.
bool WriteFileAtomically(const QString& path, const std::function<bool(FileWriter&)>& produce,
                         FileSystem& files) {
    // Refused before anything is created: a file locked on purpose, a folder or a disk that takes
    // no new file.
    if (const QString refusal = files.WriteRefusal(path); !refusal.isEmpty())
        throw EInOutError({ProblemKind::FileFailed, path, 0, std::nullopt,
                           QStringLiteral("Файл «%1» не записан: %2.").arg(path, refusal)});
    std::unique_ptr<FileWriter> writer = files.CreateTemporary(path);
    const QString temporary = writer->Path();
    // Destroys the writer before removing its file and swallows an error from the removal, so the
    // caller sees the first failure.
    auto discard = [&] {
        writer.reset();
        try {
            files.Remove(temporary);
        } catch (const EInOutError&) {
            // The first error is the one that matters; a stray temporary file is harmless.
        }
    };
    try {
        if (!produce(*writer)) {
            discard();
            return false;
        }
        // The order matters: data is synced and the file closed before the rename, so path is
        // replaced only by a finished file.
        writer->Sync();
        writer->Close();
        files.Rename(temporary, path);
    } catch (const EInOutError&) {
        discard();
        throw;
    }
    return true;
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes, FileSystem& files) {
    WriteFileAtomically(
        path,
        [&](FileWriter& writer) {
            // Always reports success; only an EInOutError from Write stops the rename.
            writer.Write(bytes);
            return true;
        },
        files);
}

WrittenRecords WriteRecordsAtomically(const QString& path, const QByteArray& head,
                                      const QuestionRecords& records, const QByteArray& tail,
                                      FileSystem& files) {
    return WriteRecordsAtomically(
        path, head, records.size(), [&](std::size_t k) -> const QuestionRecord& { return records[k]; }, tail,
        files);
}

WrittenRecords WriteRecordsAtomically(const QString& path, const QByteArray& head, std::size_t count,
                                      const RecordAt& at, const QByteArray& tail, FileSystem& files) {
    WrittenRecords written;
    WriteFileAtomically(
        path,
        [&](FileWriter& writer) {
            if (!head.isEmpty())
                writer.Write(head);
            RecordEncoder encoder(
                [&](QByteArrayView chunk) {
                    writer.Write(QByteArray::fromRawData(chunk.data(), chunk.size()));
                },
                kWriteChunk);
            encoder.Encode(count, at, written.Changes, written.Refused);
            if (!tail.isEmpty())
                writer.Write(tail);
            // Any refused character makes produce return false, so nothing is renamed, yet written
            // still returns the changes and refusals found.
            return written.Refused.empty();
        },
        files);
    return written;
}

SaveResult SaveQuestionFile(const QString& path, const QuestionRecords& records, FileSystem& files) {
    SaveResult result;
    try {
        // Written as encoded; a refused character stops it before the rename.
        WrittenRecords written = WriteRecordsAtomically(path, {}, records, {}, files);
        result.Changes = std::move(written.Changes);
        result.Refused = std::move(written.Refused);
    } catch (const EInOutError& error) {
        // An I/O error returns at once, with Failure set and Changes and Refused left empty.
        result.Failure = error.Failure;
        return result;
    }
    // A refused character means nothing was saved, so Changes is cleared and Failure lists each
    // refused character as "запись N, message", one per line.
    if (!result.Refused.empty()) {
        result.Changes.clear();
        QStringList lines;
        for (const Problem& refused : result.Refused)
            lines << QStringLiteral("запись %1, %2").arg(refused.Record).arg(refused.Message);
        result.Failure =
            Problem{ProblemKind::NoStandIn, path, 0, std::nullopt,
                    QStringLiteral("Файл «%1» не сохранён:\n").arg(path) + lines.join(QLatin1Char('\n'))};
    }
    return result;
}

} // namespace bravikon
