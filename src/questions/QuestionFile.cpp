#include "questions/QuestionFile.h"

#include "questions/FileText.h"
#include "questions/Location.h"
#include "questions/Plural.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace bravikon {

namespace {

constexpr int kShownPerStage[] = {0, 5, 6, 4};

QString Quoted(const QString& text)
{
    return QStringLiteral("«%1»").arg(text);
}

bool CanShowPicture(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    static const QStringList shown = {"bmp", "ico", "wmf", "emf", "png", "jpg", "jpeg", "gif"};
    return shown.contains(suffix);
}

QString FolderPrefix(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

// What saving would do to one text, as problems of the record.
void CheckText(const QString& text, int number, RecordField field, std::vector<FileProblem>& problems)
{
    const FileText fitted = ToFileText(text);
    const QString name = FieldName(field);
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        problems.push_back({number, field,
                            QStringLiteral("%1: внутри строки стоит перевод строки LF без CR; игра не считает его "
                                           "концом строки, и он останется в тексте; при сохранении он станет "
                                           "пробелом")
                                .arg(name)});
    } else if (fitted.SpacesJoined) {
        problems.push_back({number, field,
                            QStringLiteral("%1: табуляция или несколько пробелов подряд; при сохранении станут "
                                           "одним пробелом")
                                .arg(name)});
    }
    for (const RefusedCharacter& refused : fitted.Refused) {
        problems.push_back({number, field,
                            QStringLiteral("%1: %2 (знак %3) нельзя записать в Windows-1251, и замены для него нет")
                                .arg(name, DescribeCharacter(refused.Character))
                                .arg(refused.Position + 1)});
    }
    QStringList seen;
    for (const CharacterReplacement& replacement : fitted.Replacements) {
        if (seen.contains(replacement.Original))
            continue;
        seen << replacement.Original;
        problems.push_back({number, field,
                            QStringLiteral("%1: %2 при сохранении станет %3")
                                .arg(name, DescribeCharacter(replacement.Original.toUcs4().value(0)),
                                     replacement.StandIn.isEmpty() ? QStringLiteral("ничем (он будет убран)")
                                                                   : Quoted(replacement.StandIn))});
    }
}

// --- Reading -------------------------------------------------------------------------------------

struct ReadBytes {
    QByteArray bytes;
    bool complete = true;
    QString error;
};

ReadBytes ReadEverything(const QString& path, FileSystem& files)
{
    ReadBytes read;
    try {
        std::unique_ptr<FileReader> reader = files.OpenRead(path);
        qint64 used = 0;
        for (;;) {
            if (read.bytes.size() - used < 64 * 1024)
                read.bytes.resize(std::max<qint64>(used * 2, used + 64 * 1024));
            qint64 got = 0;
            try {
                got = reader->Read(read.bytes.data() + used, read.bytes.size() - used);
            } catch (const EInOutError&) {
                read.bytes.resize(used);
                throw;
            }
            if (got == 0)
                break;
            used += got;
        }
        read.bytes.resize(used);
        reader->Close();
    } catch (const EInOutError& error) {
        read.complete = false;
        read.error = error.Message;
    }
    return read;
}

// The lines of a text: the game's rule (a line ends at CR LF or a lone CR) or the written one
// (CR LF, CR or LF). The end of the text is looked for only before a record, so a record cut
// short still counts, its missing lines empty.
template <typename Char, typename Decode>
QuestionRecords SplitRecords(const Char* text, qsizetype end, bool lfEndsLine, Decode decode, qsizetype& lines)
{
    QuestionRecords records;
    qsizetype pos = 0;
    lines = 0;
    while (pos < end) {
        QuestionRecord record;
        for (int field = 0; field < kRecordFields; ++field) {
            const qsizetype start = pos;
            while (pos < end && text[pos] != Char('\r') && !(lfEndsLine && text[pos] == Char('\n')))
                ++pos;
            if (start < end)
                ++lines;
            record[RecordField(field)] = decode(text + start, pos - start);
            if (pos < end) {
                const bool cr = text[pos] == Char('\r');
                ++pos;
                if (cr && pos < end && text[pos] == Char('\n'))
                    ++pos;
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The shape of the text's line ends, in either encoding's units.
struct LineEnds {
    bool loneLf = false;
    bool loneCr = false;
    bool anyCr = false;
    bool anyLf = false;
    bool lastEnded = true; // the last line is followed by a line end (or there is no text)
};

template <typename Char>
LineEnds ShapeOf(const Char* text, qsizetype end)
{
    LineEnds shape;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == Char('\r')) {
            shape.anyCr = true;
            if (i + 1 >= end || text[i + 1] != Char('\n'))
                shape.loneCr = true;
            else
                ++i;
            shape.anyLf = shape.anyLf || (i < end && text[i] == Char('\n'));
        } else if (text[i] == Char('\n')) {
            shape.anyLf = true;
            shape.loneLf = true;
        }
    }
    shape.lastEnded = end == 0 || text[end - 1] == Char('\r') || text[end - 1] == Char('\n');
    return shape;
}

QString EncodingProblem(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8WithBom:
        return QStringLiteral("файл сохранён в UTF-8 с меткой порядка байтов: игра читает Windows-1251 и покажет "
                              "метку и русские буквы как мусор; сохраните файл в кодировке Windows-1251 (ANSI)");
    case FileEncoding::Utf16LE:
    case FileEncoding::Utf16BE:
        return QStringLiteral("файл сохранён в UTF-16 («Юникод»): игра его не прочтёт; сохраните файл в кодировке "
                              "Windows-1251 (ANSI)");
    case FileEncoding::Utf8:
        return QStringLiteral("файл сохранён в UTF-8: игра читает Windows-1251 и покажет русские буквы как мусор; "
                              "сохраните файл в кодировке Windows-1251 (ANSI)");
    case FileEncoding::Windows1251:
        break;
    }
    return QString();
}

} // namespace

FileEncoding DetectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return FileEncoding::Utf8WithBom;
    if (bytes.startsWith("\xFF\xFE"))
        return FileEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return FileEncoding::Utf16BE;
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; }))
        return FileEncoding::Windows1251;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    return decoder.hasError() ? FileEncoding::Windows1251 : FileEncoding::Utf8;
}

QString DecodeBytes(const QByteArray& bytes, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Windows1251:
        return DecodeCp1251(bytes);
    case FileEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case FileEncoding::Utf8WithBom:
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    case FileEncoding::Utf16LE:
    case FileEncoding::Utf16BE: {
        QStringDecoder decoder(encoding == FileEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        return decoder.decode(QByteArrayView(bytes.constData() + 2, bytes.size() - 2));
    }
    }
    return QString();
}

int StageOfFileName(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(separator + 1);
    for (int stage = 1; stage <= 3; ++stage) {
        if (name.compare(LocalStageFile(stage), Qt::CaseInsensitive) == 0)
            return stage;
    }
    return 0;
}

int RecordsShownByStage(int stage)
{
    return stage >= 1 && stage <= 3 ? kShownPerStage[stage] : 0;
}

std::vector<FileProblem> CheckRecord(const QuestionRecord& record, int number, const QString& folder,
                                     FileSystem& files)
{
    std::vector<FileProblem> problems;
    if (record.IsEmpty()) {
        problems.push_back({number, std::nullopt,
                            QStringLiteral("запись пуста: в игре это пустой вопрос с пустыми ответами (лишние "
                                           "пустые строки в конце файла?)")});
        return problems;
    }
    for (int f = 0; f < 5; ++f) {
        if (record[RecordField(f)].isEmpty())
            problems.push_back({number, RecordField(f), QStringLiteral("пустой текст: %1").arg(FieldName(RecordField(f)))});
    }
    for (int first = 1; first < 5; ++first) {
        for (int second = first + 1; second < 5; ++second) {
            const QString& a = record[RecordField(first)];
            if (!a.isEmpty() && a == record[RecordField(second)])
                problems.push_back({number, RecordField(second),
                                    QStringLiteral("одинаковые ответы: %1 и %2")
                                        .arg(FieldName(RecordField(first)), FieldName(RecordField(second)))});
        }
    }
    const QString prefix = FolderPrefix(folder);
    for (RecordField field : {RecordField::Picture, RecordField::NotesPicture}) {
        const QString& name = record[field];
        if (name.isEmpty())
            continue;
        if (IsAbsolutePictureName(name)) {
            // Never looked up: the lookup alone would connect to the host such a name gives.
            problems.push_back({number, field,
                                QStringLiteral("%1 %2 задана полным путём: игра её не откроет; имена рисунков "
                                               "задаются относительно папки файла вопросов (например «рычаг.bmp» "
                                               "или «рисунки\\рычаг.bmp»)")
                                    .arg(FieldName(field), Quoted(name))});
            continue;
        }
        if (!files.FileExists(prefix + name))
            problems.push_back(
                {number, field, QStringLiteral("%1 %2 не найдена рядом с файлом").arg(FieldName(field), Quoted(name))});
        if (!CanShowPicture(name))
            problems.push_back({number, field,
                                QStringLiteral("%1 %2: такой формат игра показать не может (годятся bmp, ico, wmf, "
                                               "emf, png, jpg, gif)")
                                    .arg(FieldName(field), Quoted(name))});
    }
    for (int f = 0; f < kRecordFields; ++f)
        CheckText(record[RecordField(f)], number, RecordField(f), problems);
    return problems;
}

std::vector<FileProblem> CheckRecords(const QuestionRecords& records, int stage, const QString& folder,
                                      FileSystem& files)
{
    std::vector<FileProblem> problems;
    const int count = int(records.size());
    if (stage >= 1 && stage <= 3 && count < kShownPerStage[stage]) {
        problems.push_back({0, std::nullopt,
                            QStringLiteral("в файле %1, а этап %2 показывает %3: игре не хватит вопросов")
                                .arg(CountOf(count, QStringLiteral("запись"), QStringLiteral("записи"),
                                             QStringLiteral("записей")))
                                .arg(stage)
                                .arg(CountOf(kShownPerStage[stage], QStringLiteral("вопрос"),
                                             QStringLiteral("вопроса"), QStringLiteral("вопросов")))});
    }
    for (int k = 0; k < count; ++k) {
        std::vector<FileProblem> found = CheckRecord(records[std::size_t(k)], k + 1, folder, files);
        problems.insert(problems.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return problems;
}

QuestionFile ParseQuestionFile(const QByteArray& bytes, const QString& path, ReadingMode mode, FileSystem& files)
{
    QuestionFile file;
    file.Path = path;
    file.Stage = StageOfFileName(path);
    file.Encoding = DetectEncoding(bytes);

    const bool utf16 = file.Encoding == FileEncoding::Utf16LE || file.Encoding == FileEncoding::Utf16BE;
    const QString decoded = utf16 || mode == ReadingMode::AsWritten ? DecodeBytes(bytes, file.Encoding) : QString();

    // Ctrl-Z ends the text: a byte in the game's reading; a character in UTF-16.
    const qsizetype stop = utf16 ? decoded.indexOf(QChar(0x1A)) : bytes.indexOf('\x1A');
    const qsizetype length = utf16 ? decoded.size() : bytes.size();
    const qsizetype end = stop < 0 ? length : stop;

    qsizetype lines = 0;
    if (mode == ReadingMode::AsTheGame) {
        const qsizetype byteStop = bytes.indexOf('\x1A');
        file.Records = SplitRecords(bytes.constData(), byteStop < 0 ? bytes.size() : byteStop, false,
                                    [](const char* text, qsizetype size) {
                                        return DecodeCp1251(QByteArray::fromRawData(text, size));
                                    },
                                    lines);
    } else {
        const qsizetype textEnd = decoded.indexOf(QChar(0x1A));
        file.Records = SplitRecords(decoded.constData(), textEnd < 0 ? decoded.size() : textEnd, true,
                                    [](const QChar* text, qsizetype size) { return QString(text, size); }, lines);
    }

    const LineEnds shape = utf16 ? ShapeOf(decoded.constData(), end) : ShapeOf(bytes.constData(), end);

    // What the game makes of the bytes.
    if (file.Encoding != FileEncoding::Windows1251)
        file.Problems.push_back({0, std::nullopt, EncodingProblem(file.Encoding)});
    const bool lfOnly = !shape.anyCr && shape.anyLf;
    if (lfOnly)
        file.Problems.push_back({0, std::nullopt,
                                 QStringLiteral("строки кончаются одним символом LF (как в Linux), а игра делит строки "
                                                "только по CR LF или CR: весь файл читается как одна запись; "
                                                "сохраните файл с концами строк Windows (CR LF)")});
    bool textAfterStop = false;
    if (stop >= 0) {
        auto blank = [](auto c) { return c == 0x1A || c == '\r' || c == '\n' || c == ' '; };
        if (utf16)
            textAfterStop = !std::all_of(decoded.begin() + stop, decoded.end(), [&](QChar c) { return blank(c.unicode()); });
        else
            textAfterStop = !std::all_of(bytes.begin() + stop, bytes.end(), [&](char c) { return blank(c); });
        if (textAfterStop) {
            const qsizetype after = length - stop - 1;
            file.Problems.push_back({0, std::nullopt,
                                     QStringLiteral("байт 26 (Ctrl-Z) на позиции %1 обрывает файл: следующие %2 игра "
                                                    "не читает")
                                         .arg(stop)
                                         .arg(CountOf(after, QStringLiteral("байт"), QStringLiteral("байта"),
                                                      QStringLiteral("байт")))});
        }
    }
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    std::vector<FileProblem> records = CheckRecords(file.Records, file.Stage, path.left(separator + 1), files);
    for (FileProblem& problem : records) {
        // A file of LF line ends is one long line: said once for the file.
        if (lfOnly && problem.Record > 0 && problem.Message.contains(QStringLiteral("перевод строки LF")))
            continue;
        file.Problems.push_back(std::move(problem));
    }
    std::stable_sort(file.Problems.begin(), file.Problems.end(),
                     [](const FileProblem& a, const FileProblem& b) { return a.Record < b.Record; });

    // What keeps the bytes from being exactly what saving the records would write.
    switch (file.Encoding) {
    case FileEncoding::Windows1251:
        break;
    case FileEncoding::Utf8:
        file.FormatFaults << QStringLiteral("файл в кодировке UTF-8, а не Windows-1251");
        break;
    case FileEncoding::Utf8WithBom:
        file.FormatFaults << QStringLiteral("файл в кодировке UTF-8 с меткой порядка байтов, а не Windows-1251");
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
        file.FormatFaults << (textAfterStop ? QStringLiteral("после знака Ctrl-Z (байт 26) в файле есть текст, "
                                                             "которого игра не читает")
                                            : QStringLiteral("файл кончается знаком Ctrl-Z (байт 26)"));
    if (lines % kRecordFields != 0 && !(lfOnly && mode == ReadingMode::AsTheGame))
        file.FormatFaults << QStringLiteral("в последней записи %1 из 8")
                                 .arg(CountOf(lines % kRecordFields, QStringLiteral("строка"), QStringLiteral("строки"),
                                              QStringLiteral("строк")));
    file.GameFormat = file.FormatFaults.isEmpty();
    return file;
}

QuestionFile ReadQuestionFile(const QString& path, ReadingMode mode, FileSystem& files)
{
    if (!files.FileExists(path)) {
        QuestionFile file;
        file.Path = path;
        file.Stage = StageOfFileName(path);
        file.Missing = true;
        file.Unreadable = true;
        file.GameFormat = false;
        file.Error = QStringLiteral("файл не найден");
        file.Problems.push_back({0, std::nullopt, file.Error});
        return file;
    }
    const ReadBytes read = ReadEverything(path, files);
    QuestionFile file = ParseQuestionFile(read.bytes, path, mode, files);
    if (!read.complete) {
        // What was read is listed; the only problem is the error.
        file.Unreadable = true;
        file.Error = read.error;
        file.Problems = {{0, std::nullopt, read.error}};
        file.FormatFaults << QStringLiteral("файл прочитан не полностью: %1").arg(read.error);
        file.GameFormat = false;
    }
    return file;
}

// --- Writing -------------------------------------------------------------------------------------

namespace {

QString ChangeMessage(RecordField field, const CharacterReplacement& replacement)
{
    const QString what = DescribeCharacter(replacement.Original.toUcs4().value(0));
    if (replacement.StandIn.isEmpty())
        return QStringLiteral("%1: %2 убран").arg(FieldName(field), what);
    return QStringLiteral("%1: %2 заменён на %3").arg(FieldName(field), what, Quoted(replacement.StandIn));
}

// Appends text's Windows-1251 bytes at out[used]; false when the text needs the table (a stand-in,
// a line break, a run of spaces), leaving used as it was.
bool AppendPlain(const QString& text, QByteArray& out, qsizetype& used)
{
    const qsizetype size = text.size();
    if (out.size() - used < size + 2)
        out.resize(std::max(out.size() * 2, used + size + 2));
    static const unsigned char* const table = Cp1251Bytes();
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    char* write = out.data() + used;
    char16_t previous = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x20 && c < 0x7F) {
            if (c == u' ' && previous == u' ')
                return false;
            write[i] = char(c);
        } else {
            const unsigned char b = table[c];
            // Controls, and the characters the stand-in table takes although Windows-1251 has them.
            if (c < 0x80 || b == 0 || b == 0xA0 || b == 0xAD || b == 0x98)
                return false;
            write[i] = char(b);
        }
        previous = c;
    }
    used += size;
    return true;
}

} // namespace

EncodedQuestionFile EncodeQuestionFile(const QuestionRecords& records)
{
    EncodedQuestionFile encoded;
    qsizetype total = 0;
    for (const QuestionRecord& record : records)
        for (int f = 0; f < kRecordFields; ++f)
            total += record[RecordField(f)].size() + 2;
    QByteArray& out = encoded.Bytes;
    out.resize(total);
    qsizetype used = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        for (int f = 0; f < kRecordFields; ++f) {
            const RecordField field = RecordField(f);
            const QString& text = records[k][field];
            if (!AppendPlain(text, out, used)) {
                const FileText fitted = ToFileText(text);
                QStringList seen;
                for (const CharacterReplacement& replacement : fitted.Replacements) {
                    if (seen.contains(replacement.Original))
                        continue;
                    seen << replacement.Original;
                    encoded.Changes.push_back({int(k) + 1, field, ChangeMessage(field, replacement)});
                }
                if (fitted.SpacesJoined)
                    encoded.Changes.push_back(
                        {int(k) + 1, field,
                         QStringLiteral("%1: переводы строк, табуляции и пробелы подряд заменены одним пробелом")
                             .arg(FieldName(field))});
                for (const RefusedCharacter& refused : fitted.Refused)
                    encoded.Refused.push_back(
                        {int(k) + 1, field,
                         QStringLiteral("%1: %2 (знак %3) нельзя записать в Windows-1251, и замены для него нет")
                             .arg(FieldName(field), DescribeCharacter(refused.Character))
                             .arg(refused.Position + 1)});
                const QByteArray bytes = EncodeCp1251(fitted.Text);
                if (out.size() - used < bytes.size() + 2)
                    out.resize(std::max(out.size() * 2, used + bytes.size() + 2));
                std::memcpy(out.data() + used, bytes.constData(), std::size_t(bytes.size()));
                used += bytes.size();
            }
            out[used++] = '\r';
            out[used++] = '\n';
        }
    }
    out.resize(used);
    return encoded;
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes, FileSystem& files)
{
    std::unique_ptr<FileWriter> writer = files.CreateTemporary(path);
    const QString temporary = writer->Path();
    try {
        writer->Write(bytes);
        writer->Sync();
        writer->Close();
        files.Rename(temporary, path);
    } catch (const EInOutError&) {
        writer.reset();
        try {
            files.Remove(temporary);
        } catch (const EInOutError&) {
            // The first error is the one that matters; a stray temporary file is harmless.
        }
        throw;
    }
}

SaveResult SaveQuestionFile(const QString& path, const QuestionRecords& records, FileSystem& files)
{
    SaveResult result;
    EncodedQuestionFile encoded = EncodeQuestionFile(records);
    result.Changes = std::move(encoded.Changes);
    result.Refused = std::move(encoded.Refused);
    if (!result.Refused.empty()) {
        QStringList lines;
        for (const TextChange& refused : result.Refused)
            lines << QStringLiteral("запись %1, %2").arg(refused.Record).arg(refused.Message);
        result.Error = QStringLiteral("Файл «%1» не сохранён:\n").arg(path) + lines.join(QLatin1Char('\n'));
        return result;
    }
    try {
        WriteFileAtomically(path, encoded.Bytes, files);
        result.Saved = true;
    } catch (const EInOutError& error) {
        result.Error = error.Message;
    }
    return result;
}

} // namespace bravikon
