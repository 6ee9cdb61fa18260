// SPDX-License-Identifier: GPL-3.0-or-later
#include "interchange/Import.h"
#include "questions/QuestionBank.h"
#include "support/Pictures.h"

#include <QtTest>

using namespace bravikon;

namespace {

// One line per source question, in source order: "K question|right|wrong1|wrong2|wrong3|hint"
// with " [changes]" when there were any, or "K - reason" for a skipped one.
QStringList Summary(const ImportResult& result) {
    // Keyed by source number, so imported and skipped questions come out in source order, whatever
    // order the result lists them in.
    std::map<int, QString> lines;
    for (const ImportedQuestion& q : result.Questions) {
        const QuestionRecord& r = q.Record;
        // Six fields follow the number, the hint last, so an empty hint leaves a trailing bar: "1
        // A?|1|2|3|4|".
        QString line = QStringLiteral("%1 %2|%3|%4|%5|%6|%7")
                           .arg(q.Number)
                           .arg(r.Question, r.RightAnswer, r.WrongAnswers[0], r.WrongAnswers[1],
                                r.WrongAnswers[2], r.Hint);
        // Picture and notes picture are added only when either is set, e.g. "1
        // Q?|1|2|3|4||рычаг.bmp|" for an empty hint, a picture and no notes picture.
        if (!r.Picture.isEmpty() || !r.NotesPicture.isEmpty())
            line += QStringLiteral("|%1|%2").arg(r.Picture, r.NotesPicture);
        // Changes are joined with "; " inside brackets after a space.
        if (!q.Changes.empty())
            line += " [" + JoinMessages(q.Changes, "; ") + "]";
        lines[q.Number] = line;
    }
    // A skipped question reads "K - message", K being the number Problem keeps in Record.
    for (const Problem& s : result.Skipped)
        lines[s.Record] = QStringLiteral("%1 - %2").arg(s.Record).arg(s.Message);
    QStringList summary;
    for (const auto& [number, line] : lines)
        summary << line;
    return summary;
}

// Imported rows must match exactly; a skipped row's reason need only begin as expected.
void CompareSummary(const ImportResult& result, const QStringList& expected) {
    const QStringList actual = Summary(result);
    // An error for the whole source fails first, showing its message.
    QVERIFY2(!result.Error, qPrintable(result.Error ? result.Error->Message : QString()));
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // A row counts as skipped when its second space-separated word is "-", e.g. "2 - 2
        // неверных ответа"; an imported question text starting with "- " would be compared the
        // same way.
        const bool skipped = expected[i].section(' ', 1, 1) == "-";
        // Skipped rows compare by prefix, so an expected row may hold only the start of the
        // reason, e.g. "1 - 2 неверных ответа".
        QVERIFY2(skipped ? actual[i].startsWith(expected[i]) : actual[i] == expected[i],
                 qPrintable("\n   actual: " + actual[i] + "\n expected: " + expected[i]));
    }
}

// Adds the source and expected columns, then one row per tuple, named by its first element.
void AddCases(const QList<std::tuple<const char*, QByteArray, QStringList>>& cases) {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("expected");
    for (const auto& [name, source, expected] : cases)
        QTest::newRow(name) << source << expected;
}

// Keeps the literal's bytes as written, stray bytes that are not UTF-8 included.
QByteArray Utf8(const char* text) {
    return QByteArray(text);
}

// UTF-16 without a byte-order mark.
QByteArray Utf16(const QByteArray& utf8, bool bigEndian) {
    QByteArray bytes;
    for (QChar c : QString::fromUtf8(utf8)) {
        // Each UTF-16 code unit becomes two bytes, e.g. "С" (U+0421) gives 21 04 little-endian and
        // 04 21 big-endian.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void gift_data();
    void gift();
    void aiken_data();
    void aiken();
    void csv_data();
    void csv();
    void moodleXml_data();
    void moodleXml();
    void moodleXmlPicture();
    void moodleXmlDeepNesting();
    void moodleXmlPictureChecks_data();
    void moodleXmlPictureChecks();
    void csvAcrossPieces();
    void csvUnclosedQuote_data();
    void csvUnclosedQuote();
    void brokenXml();
    void html_data();
    void html();
    void sourceEncodings_data();
    void sourceEncodings();
    void brokenUtf16();
    void detection_data();
    void detection();
};

void TestImport::gift_data() {
    // In GIFT a "%100%" answer is right, "%-50%" and "%0%" ones are wrong, and "%50%" skips the
    // question. An escaped "\n" reads as a space. Answers in mid-sentence leave "_____". [html]
    // text is flattened and [plain] text kept. Each "&" in an answer is doubled, so "&&" becomes
    // "&&&&". Wrong answers past three are dropped. Every question found is numbered, skipped or
    // not, so "Unclosed {=1 ~2" is number 14.
    AddCases({
        {"a question with a title, a hint, feedback and comments",
         Utf8(
             "// a comment\n$CATEGORY: $course$/Физика\n\n::Q1:: Сила тяжести? {\n=mg #верно\n~m/g\n~g #нет\n"
             "~m\n####См. § 1\n}\n"),
         {"1 Сила тяжести?|mg|m/g|g|m|См. § 1"}},
        {"one line, several questions, blank lines between",
         Utf8("A? {=1 ~2 ~3 ~4}\n\n\n\nB? {~2 =1 ~3 ~4}\r\n\r\nC?{=1~2~3~4}"),
         {"1 A?|1|2|3|4|", "2 B?|1|2|3|4|", "3 C?|1|2|3|4|"}},
        {"escapes",
         Utf8("a\\~b\\=c\\#d\\{e\\}f\\:g\\\\h\\nи? {=\\=1 ~2\\~ ~\\{3\\} ~4\\#}"),
         {"1 a~b=c#d{e}f:g\\h и?|=1|2~|{3}|4#|"}},
        {"weights", Utf8("Q? {~%100%1 ~%-50%2 ~%0%3 ~4}"), {"1 Q?|1|2|3|4|"}},
        {"answers in the middle of the sentence",
         Utf8("Луна {=спутник ~планета ~звезда ~комета} Земли."),
         {"1 Луна _____ Земли.|спутник|планета|звезда|комета|"}},
        {"html marker: tags, entities, breaks",
         Utf8("[html]<p>Сила&nbsp;&amp; <b>масса</b>?<br>F&#61;ma &lt;x&gt;</p>{=&laquo;да&raquo; ~нет "
              "~<i>может</i> ~"
              "&\\#x41;}"),
         {"1 Сила & масса? F=ma <x>|«да»|нет|может|A|"}},
        {"format markers on answers",
         Utf8("Цвет неба? {=[plain]blue ~[html]<b>violet</b> ~[plain]<i>red</i> ~[moodle]green &amp; }"),
         {"1 Цвет неба?|blue|violet|<i>red</i>|green &&| [знак «&» в ответах записан как «&&», чтобы игра "
          "его показала: "
          "«green &»]"}},
        {"powers and indices",
         Utf8("[html]Заряд 1,6·10<sup>&minus;19</sup> Кл, v<sub>0</sub>? {=3,4·10<sup>5</sup> "
              "~м/с<sup>2</sup> ~2 "
              "~3}"),
         {"1 Заряд 1,6·10^-19 Кл, v0?|3,4·10^5|м/с^2|2|3| [степени записаны через «^»: «1,6·10^-19», "
          "«3,4·10^5», "
          "«м/с^2»; нижние индексы записаны в строку: «v0»]"}},
        {"an ampersand in answers, not in the question",
         Utf8("Tom & Jerry? {=Tom & Jerry ~Ну, погоди! ~a && b ~x}"),
         {"1 Tom & Jerry?|Tom && Jerry|Ну, погоди!|a &&&& b|x| [знак «&» в ответах записан как «&&», чтобы "
          "игра его "
          "показала: «Tom & Jerry», «a && b»]"}},
        {"a picture in Moodle's file store",
         Utf8("[html]<p>Схема <img src=\"@@PLUGINFILE@@/c.png\"></p>{=1 ~2 ~3 ~4}"),
         {"1 Схема|1|2|3|4| [картинка вопроса хранится в Moodle, а GIFT не переносит файлы; выгрузите "
          "вопросы в формате "
          "Moodle XML, и картинки придут вместе с ними]"}},
        {"UTF-8 with stray bytes stays UTF-8",
         Utf8("// комментарий \xFF\nСила? {=Н ~кг ~м ~с}\n\nМасса\xC0? {=кг ~Н ~м ~с}\n\nВремя? {=с ~Н ~м "
              "~кг}"),
         {"1 Сила?|Н|кг|м|с|", "2 - в тексте есть байты, которые не читаются как буквы",
          "3 Время?|с|Н|м|кг|"}},
        {"plain marker keeps tags",
         Utf8("::t::[plain]<b>a</b> & b? {=1 ~2 ~3 ~4}"),
         {"1 <b>a</b> & b?|1|2|3|4|"}},
        {"more than three wrong answers",
         Utf8("Q? {=1 ~2 ~3 ~4 ~5 ~6}"),
         {"1 Q?|1|2|3|4| [лишние неверные ответы отброшены: «5», «6»]"}},
        {"what the game cannot play",
         Utf8("T? {T}\n\nF? {FALSE#no}\n\nS? {=один =one}\n\nN? {#3.14:0.01}\n\nM? {=a -> 1 =b -> 2 =c -> "
              "3}\n\n"
              "E? {}\n\nJust a description.\n\nTwo right? {=1 =2 ~3 ~4 ~5}\n\nHalf? {=1 ~%50%2 ~3 ~4 ~5}\n\n"
              "Few? {=1 ~2 ~3}\n\nEmpty answer? {=1 ~ ~3 ~4}\n\n::only a title::{=1 ~2 ~3 ~4}\n\nNo right? "
              "{~1 ~2 ~3 "
              "~4}\n\nUnclosed {=1 ~2"),
         {"1 - вопрос типа «верно/неверно»", "2 - вопрос типа «верно/неверно»",
          "3 - вопрос типа «короткий ответ»", "4 - вопрос типа «числовой ответ»",
          "5 - вопрос типа «на соответствие»", "6 - вопрос типа «эссе»", "7 - вопрос типа «описание»",
          "8 - несколько верных ответов: «1», «2»", "9 - ответ с частичным баллом (50%): «2»",
          "10 - 2 неверных ответа, а нужно три", "11 - пустой ответ", "12 - пустой вопрос",
          "13 - нет верного ответа", "14 - вопрос типа «без закрывающей скобки «}»»"}},
    });
}

void TestImport::gift() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, expected);
    // Each row runs the GIFT importer on its source alone.
    CompareSummary(ImportGift(source), expected);
}

void TestImport::aiken_data() {
    // In Aiken the option named by ANSWER becomes the right answer and the others keep their order
    // as wrong answers, so ANSWER: D over 1, 2, 3, 4 gives "4|1|2|3". Question lines are joined
    // with a space, Cyrillic А, В, С count as option letters, and a fifth option is dropped.
    AddCases({
        {"dots and brackets",
         Utf8("Что измеряют в ньютонах?\nA. Силу\nB) Массу\nC. Время\nD. Длину\nANSWER: A\n"),
         {"1 Что измеряют в ньютонах?|Силу|Массу|Время|Длину|"}},
        {"several questions, blank lines, the right one last",
         Utf8("Q1?\nA. 1\nB. 2\nC. 3\nD. 4\nANSWER: D\n\n\nQ2?\r\nA. a\r\nB. b\r\nC. c\r\nD. d\r\nANSWER: "
              "B\r\n"),
         {"1 Q1?|4|1|2|3|", "2 Q2?|b|a|c|d|"}},
        {"question on two lines",
         Utf8("Первая строка\nвторая строка?\nA. 1\nB. 2\nC. 3\nD. 4\nANSWER: C"),
         {"1 Первая строка вторая строка?|3|1|2|4|"}},
        {"Cyrillic option letters", Utf8("Q?\nА. 1\nВ. 2\nС. 3\nD. 4\nANSWER: В"), {"1 Q?|2|1|3|4|"}},
        {"five options",
         Utf8("Q?\nA. 1\nB. 2\nC. 3\nD. 4\nE. 5\nANSWER: A"),
         {"1 Q?|1|2|3|4| [лишние неверные ответы отброшены: «5»]"}},
        {"too few, unknown letter, missing ANSWER",
         Utf8("Q1?\nA. 1\nB. 2\nC. 3\nANSWER: A\n\nQ2?\nA. 1\nB. 2\nC. 3\nD. 4\nANSWER: F\n\nQ3?\nA. 1\nB. "
              "2\nC. 3\n"
              "D. 4\n\nQ4?\nA. 1\nB. 2\nC. 3\nD. 4\nANSWER: A\n"),
         {"1 - 2 неверных ответа", "2 - нет верного ответа", "3 - вопрос типа «без строки «ANSWER:»»",
          "4 Q4?|1|2|3|4|"}},
    });
}

void TestImport::aiken() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, expected);
    // Each row runs the Aiken importer on its source alone.
    CompareSummary(ImportAiken(source), expected);
}

void TestImport::csv_data() {
    // A header is found by its names, in Russian or English and in any column order. Without one
    // the columns are question, right answer, three wrong answers, then picture, hint and notes
    // picture, which Summary prints as hint, picture, notes picture. Rows of bare separators and
    // blank lines get no number, and an empty cell counts as a missing answer, so "Q2?;1;;3;4" is
    // skipped. A "sep=" line sets the separator, so a later ";" is text.
    AddCases({
        {"semicolons, Russian header in another order",
         Utf8("Неверный 1;Вопрос;Правильный ответ;Неверный 2;Неверный 3;Подсказка\nb;Q?;a;c;d;§ 1\n"),
         {"1 Q?|a|b|c|d|§ 1"}},
        {"commas, English header, RFC 4180 quotes",
         Utf8("question,correct,wrong 1,wrong 2,wrong 3,image,hint,notes\r\n\"Q, with "
              "\"\"quotes\"\"\",\"two\nlines\","
              "w1,w2,w3,p.bmp,h,n.bmp\r\n"),
         {"1 Q, with \"quotes\"|two lines|w1|w2|w3|h|p.bmp|n.bmp"}},
        {"tabs, no header, optional columns",
         Utf8("Q1?\t1\t2\t3\t4\nQ2?\t1\t2\t3\t4\tp.png\thint\tn.bmp\n"),
         {"1 Q1?|1|2|3|4|", "2 Q2?|1|2|3|4|hint|p.png|n.bmp"}},
        {"separator named on a line of its own", Utf8("sep=,\nQ;1?,a,b,c,d\n"), {"1 Q;1?|a|b|c|d|"}},
        {"more wrong answers than three",
         Utf8("вопрос;верный;неверный 1;неверный 2;неверный 3;неверный 4\nQ?;1;2;3;4;5\nR?;1;2;3;4;\n"),
         {"1 Q?|1|2|3|4| [лишние неверные ответы отброшены: «5»]", "2 R?|1|2|3|4|"}},
        {"empty rows, too few answers, an empty answer",
         Utf8("Q1?;1;2;3\n;;;;\n\nQ2?;1;;3;4\nQ3?;1;2;3;4\n"),
         {"1 - 2 неверных ответа", "2 - 2 неверных ответа", "3 Q3?|1|2|3|4|"}},
        {"a first row that is no header", Utf8("Вопрос?;верный;2;3;4\n"), {"1 Вопрос?|верный|2|3|4|"}},
        {"a picture named by a full path",
         Utf8("Q?;1;2;3;4;C:\\Картинки\\рычаг.bmp\n"),
         {"1 Q?|1|2|3|4||рычаг.bmp| [у картинки «C:\\Картинки\\рычаг.bmp» убран путь: игра берёт картинки "
          "только из "
          "папки файла вопросов, положите «рычаг.bmp» туда]"}},
        {"Windows-1251 as Excel saves it", ToCp1251("Сила?;Н;кг;м;с\r\n"), {"1 Сила?|Н|кг|м|с|"}},
        {"a byte-order mark inside a cell",
         Utf8("Q?\t1\t\xEF\xBB\xBF"
              "2\t3\t4\n"),
         {"1 Q?|1|2|3|4|"}},
        {"a stray byte in a UTF-8 header",
         Utf8("вопрос;верный;неверный 1;неверный 2;неверный 3\xA0\nСила?;Н;кг;м;с\n"),
         {"1 Сила?|Н|кг|м|с|"}},
    });
}

// A quote that never closes would swallow every later row into one cell: the file is refused,
// naming where.
void TestImport::csvUnclosedQuote_data() {
    // An empty error column means the source must import without error.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");
    QTest::newRow("rows swallowed")
        << Utf8("Q1?;1;2;3;4\r\nQ2?;\"1;2;3;4\r\nQ3?;1;2;3;4\r\nQ4?;1;2;3;4\r\n")
        << "кавычка в строке 2 не закрыта до конца файла: строки 2–5 слились бы в одну ячейку";
    QTest::newRow("on the last line")
        << Utf8("sep=;\nQ1?;1;2;3;4\nQ2?;1;2;3;\"4") << "кавычка в строке 3 не закрыта до конца файла";
    // A quote after other text in a cell is kept as text, so both rows import.
    QTest::newRow("a quote inside a cell is text") << Utf8("Q1?;1;2;3;4 \"5\nQ2?;1;2;3;4") << QString();
}

// A large sheet is decoded a piece at a time: a "" and a CR LF across a piece's end read as one.
void TestImport::csvAcrossPieces() {
    // Pieces are 1 MiB (1 << 20 = 1048576 bytes).
    const qsizetype piece = 1 << 20;
    const QByteArray head = "Q?;\"";
    // head and filler fill piece − 1 = 1048575 bytes, so the doubled quote after them sits on
    // bytes 1048575 and 1048576, across the first piece's end.
    const QByteArray filler(piece - 1 - head.size(), 'a');
    QByteArray second = "R?;1;2;3;4";
    QByteArray source = head + filler + "\"\"b\";2;3;4\r\n";
    // Spaces pad the source so that second ends at byte 2 × piece − 2; its CR then falls on the
    // second piece's last byte, 2 × piece − 1, and the LF starts the third piece.
    source += QByteArray(2 * piece - 1 - source.size() - second.size(), ' ') + second + "\r\nS?;1;2;3;4";
    QCOMPARE(source.indexOf("\r\nS?"), 2 * piece - 1);
    const ImportResult result = ImportCsv(source);
    QCOMPARE(result.Questions.size(), std::size_t(3));
    QCOMPARE(result.Questions[0].Record.Question, QString("Q?"));
    // The doubled quote split across pieces reads as one quote in the answer.
    QCOMPARE(result.Questions[0].Record.RightAnswer, QString(filler + "\"b"));
    // The padding spaces before "R?" are not part of the question.
    QCOMPARE(result.Questions[1].Record.Question, QString("R?"));
    // The split CR LF ends one row, not two, so S? is numbered 3.
    QCOMPARE(result.Questions[2].Number, 3);
}

void TestImport::csvUnclosedQuote() {
    QFETCH(QByteArray, source);
    QFETCH(QString, error);
    const ImportResult result = ImportCsv(source);
    // The whole-source error message is compared exactly, and is empty when there is none.
    QCOMPARE(result.Error ? result.Error->Message : QString(), error);
    if (error.isEmpty())
        QCOMPARE(result.Questions.size(), std::size_t(2));
}

void TestImport::csv() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, expected);
    CompareSummary(ImportCsv(source), expected);
}

namespace {

QByteArray Quiz(const QByteArray& questions) {
    // Puts the questions in a quiz after a category question, which the importer does not count:
    // numbering starts from 1 after it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<question "
           "type=\"category\"><category><text>$course$/"
           "Физика</text></category></question>\n" +
           questions + "</quiz>\n";
}

QByteArray Multichoice(const QByteArray& text, const QList<std::pair<const char*, const char*>>& answers,
                       const QByteArray& feedback = {}, const char* type = "multichoice") {
    // Every question gets the same shape, whatever its type: a name, HTML text in CDATA, optional
    // general feedback, one answer per pair with its fraction and feedback "fb", and
    // <single>true</single>.
    QByteArray xml = QByteArray("<question type=\"") + type +
                     "\"><name><text>n</text></name>"
                     "<questiontext format=\"html\"><text><![CDATA[" +
                     text + "]]></text></questiontext>";
    // General feedback is written without CDATA, so markup in it must come escaped, as in the
    // first moodleXml row.
    if (!feedback.isEmpty())
        xml += "<generalfeedback format=\"html\"><text>" + feedback + "</text></generalfeedback>";
    for (const auto& [fraction, answer] : answers)
        xml += QByteArray("<answer fraction=\"") + fraction + "\" format=\"html\"><text>" + answer +
               "</text><feedback><text>fb</text></feedback></answer>";
    return xml + "<single>true</single></question>\n";
}

} // namespace

void TestImport::moodleXml_data() {
    // Fraction 100 marks the right answer; 0 and the negative -25 both count as wrong.
    const QList<std::pair<const char*, const char*>> four = {
        {"100", "1"}, {"0", "2"}, {"0", "3"}, {"-25", "4"}};
    // The rows show "100.0000000" taken as right and general feedback read as the hint. Fractions
    // of 50 are skipped as partial credit, and an empty question text is skipped. The encoding is
    // found from the bytes when neither the declaration nor a byte-order mark names it.
    AddCases({
        {"multiple choice with general feedback",
         Quiz(Multichoice("<p>Сила &amp; <b>масса</b>?</p>", four, "&lt;p&gt;См.&amp;nbsp;§ 1&lt;/p&gt;")),
         {"1 Сила & масса?|1|2|3|4|См. § 1"}},
        {"right answer not first, plain text format",
         Quiz(Multichoice("Q?", {{"0", "2"}, {"0", "3"}, {"100.0000000", "1"}, {"0", "4"}, {"0", "5"}})),
         {"1 Q?|1|2|3|4| [лишние неверные ответы отброшены: «5»]"}},
        {"what the game cannot play, counted from 1 after the category",
         Quiz(Multichoice("T?", {{"100", "true"}, {"0", "false"}}, {}, "truefalse") +
              Multichoice("S?", {{"100", "x"}}, {}, "shortanswer") + Multichoice("C?", {}, {}, "cloze") +
              Multichoice("Several?", {{"50", "1"}, {"50", "2"}, {"0", "3"}, {"0", "4"}}) +
              Multichoice("Two right?", {{"100", "1"}, {"100", "2"}, {"0", "3"}, {"0", "4"}, {"0", "5"}}) +
              Multichoice("", four) + Multichoice("Ok?", four)),
         {"1 - вопрос типа «верно/неверно»", "2 - вопрос типа «короткий ответ»",
          "3 - вопрос типа «вложенные ответы (cloze)»", "4 - ответ с частичным баллом (50%)",
          "5 - несколько верных ответов", "6 - пустой вопрос", "7 Ok?|1|2|3|4|"}},
        {"Windows-1251 without an encoding in the declaration",
         "<?xml version=\"1.0\"?><quiz>" +
             ToCp1251(Multichoice("Сила?", {{"100", "Н"}, {"0", "кг"}, {"0", "м"}, {"0", "с"}})) + "</quiz>",
         {"1 Сила?|Н|кг|м|с|"}},
        {"UTF-16 without a byte-order mark",
         Utf16("<quiz>" + Multichoice("Сила?", {{"100", "Н"}, {"0", "кг"}, {"0", "м"}, {"0", "с"}}) +
                   "</quiz>",
               false),
         {"1 Сила?|Н|кг|м|с|"}},
        {"UTF-16 big-endian without a byte-order mark",
         Utf16("<quiz>" + Multichoice("Сила?", {{"100", "Н"}, {"0", "кг"}, {"0", "м"}, {"0", "с"}}) +
                   "</quiz>",
               true),
         {"1 Сила?|Н|кг|м|с|"}},
        {"powers from <sup>",
         Quiz(Multichoice("<p>E = mc<sup>2</sup>, q = 1,6·10<sup>−19</sup> Кл</p>",
                          {{"100", "10<sup>5</sup>"},
                           {"0", "H<sub>2</sub>O"},
                           {"0", "м/с"},
                           {"0", "&amp;eacute;&amp;hArr;"}})),
         {"1 E = mc^2, q = 1,6·10^-19 Кл|10^5|H2O|м/с|é⇔| [степени записаны через «^»: «mc^2», «1,6·10^-19», "
          "«10^5»; нижние индексы записаны в строку: «H2»]"}},
    });
}

// 70,000 nested elements in a text: refused as unreadable, without running out of stack.
void TestImport::moodleXmlDeepNesting() {
    // Nested 70000 deep, far past the 256 levels the error message names.
    const int depth = 70000;
    const QByteArray deep = QByteArray("<b>").repeated(depth) + "x" + QByteArray("</b>").repeated(depth);
    const ImportResult result = ImportMoodleXml(Quiz("<question type=\"multichoice\"><questiontext><text>" +
                                                     deep + "</text></questiontext></question>"));
    QVERIFY(result.Error);
    QVERIFY2(result.Error->Message.contains("глубже 256 уровней"), qPrintable(result.Error->Message));
    // Deep nesting where no text is read is only skipped.
    const ImportResult skipped =
        ImportMoodleXml(Quiz(deep + Multichoice("Ok?", {{"100", "1"}, {"0", "2"}, {"0", "3"}, {"0", "4"}})));
    QCOMPARE(skipped.Questions.size(), std::size_t(1));
}

// Pictures are written only when they decode, under their real format's name, fitted to the box.
void TestImport::moodleXmlPictureChecks_data() {
    // written is the file name the picture is saved under, empty when none is saved; change is the
    // question's changes joined, empty when there are none.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("change");
    QTest::newRow("a small picture as it is") << test::SmallPicture("PNG") << "p.png"
                                              << "p.png" << QString();
    QTest::newRow("named after its real format")
        << test::SmallPicture("JPG") << "_gnp.exe"
        << "_gnp.jpg"
        << "картинка «_gnp.exe» названа «_gnp.jpg» по её настоящему формату";
    QTest::newRow("no extension") << test::SmallPicture("BMP") << "схема"
                                  << "схема.bmp"
                                  << "картинка «схема» названа «схема.bmp» по её настоящему формату";
    // The box is 286 × 272: 1000 × 500 scales by min(286/1000, 272/500) = 0.286 to 286 × 143.
    QTest::newRow("larger than the box")
        << test::SmallPicture("BMP", {1000, 500}) << "термометр.bmp"
        << "термометр.png"
        << "«термометр.bmp»: картинка 1000×500 уменьшена до 286×143, чтобы поместиться в "
           "окне игры (286×272), и сохранена как PNG";
    QTest::newRow("a format the game cannot show")
        << test::SmallPicture("PPM") << "p.ppm"
        << "p.png"
        << "«p.ppm»: картинка в формате PPM, которого игра не показывает, "
           "сохранена как PNG";
    // Comes through with its bytes unchanged and no change reported; only the extension is
    // lower-cased.
    QTest::newRow("a metafile, which the game draws itself")
        << QByteArray("\xD7\xCD\xC6\x9A\0\0 placeable metafile", 26) << "схема.WMF"
        << "схема.wmf" << QString();
    QTest::newRow("not a picture")
        << QByteArray("MZ\x90\x00 not a picture") << "p.png" << QString()
        << "«p.png»: картинка не перенесена: это не картинка, которую можно прочитать";
}

void TestImport::moodleXmlPictureChecks() {
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QString, change);
    // The img src carries the percent-encoded name and the file element the raw name, so the two
    // match only after decoding.
    const QByteArray question =
        "<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[Q <img "
        "src=\"@@PLUGINFILE@@/" +
        QUrl::toPercentEncoding(name) + "\">]]></text><file name=\"" + name.toUtf8() +
        "\" encoding=\"base64\">" + data.toBase64() +
        "</file></questiontext><answer fraction=\"100\"><text>1</text></answer><answer "
        "fraction=\"0\"><text>2</text></answer><answer fraction=\"0\"><text>3</text></answer><answer "
        "fraction=\"0\"><text>4</text></answer></question>";
    const ImportResult result = ImportMoodleXml(Quiz(question));
    QCOMPARE(result.Questions.size(), std::size_t(1));
    const ImportedQuestion& imported = result.Questions[0];
    QCOMPARE(imported.Record.Picture, written);
    QCOMPARE(JoinMessages(imported.Changes, "; "), change);
    // Picture bytes are present exactly when a file name is written.
    QCOMPARE(imported.PictureData.isEmpty(), written.isEmpty());
    // With no change reported, the bytes are the source's own, not re-encoded.
    if (change.isEmpty())
        QCOMPARE(imported.PictureData, data);
    const QImage image = QImage::fromData(imported.PictureData);
    // Empty data gives a null image, which passes only because nothing was written; every written
    // picture must fit the box.
    QVERIFY(written.isEmpty() || (image.width() <= 286 && image.height() <= 272));
}

void TestImport::moodleXml() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, expected);
    CompareSummary(ImportMoodleXml(source), expected);
}

void TestImport::moodleXmlPicture() {
    const QByteArray picture = test::SmallPicture("BMP");
    // The first img names "рычаг 1.bmp" percent-encoded in UTF-8, matching the file element; the
    // second img has no file at all.
    const QByteArray question =
        "<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[<p>Рычаг <img "
        "src=\"@@PLUGINFILE@@/%D1%80%D1%8B%D1%87%D0%B0%D0%B3%201.bmp\" alt=\"\"> и <img "
        "src=\"@@PLUGINFILE@@/b.png\"></p>]]>"
        "</text><file name=\"рычаг 1.bmp\" path=\"/\" encoding=\"base64\">" +
        picture.toBase64() +
        "</file></questiontext><answer fraction=\"100\"><text>1</text></answer><answer "
        "fraction=\"0\"><text>2</text>"
        "</answer><answer fraction=\"0\"><text>3</text></answer><answer "
        "fraction=\"0\"><text>4</text></answer></question>";
    const ImportResult result = ImportMoodleXml(Quiz(question));
    QCOMPARE(result.Questions.size(), std::size_t(1));
    // Both img tags drop out of the text, leaving "Рычаг и".
    QCOMPARE(result.Questions[0].Record.Question, QString("Рычаг и"));
    QCOMPARE(result.Questions[0].Record.Picture, QString("рычаг 1.bmp"));
    QCOMPARE(result.Questions[0].PictureData, picture);
    // A single change, PicturesDropped, covers the picture without a file.
    QCOMPARE(result.Questions[0].Changes.size(), std::size_t(1));
    QCOMPARE(result.Questions[0].Changes[0].Kind, ProblemKind::PicturesDropped);
    QCOMPARE(result.Questions[0].Changes[0].Message, "из 2 картинок вопроса перенесена только первая");
}

void TestImport::brokenXml() {
    const ImportResult broken =
        ImportMoodleXml(Quiz(Multichoice("Q?", {{"100", "1"}})).replace("</quiz>", "</qu>"));
    QVERIFY(broken.Error);
    QCOMPARE(broken.Error->Kind, ProblemKind::SourceUnreadable);
    QVERIFY2(broken.Error->Message.contains("ошибка в XML"), qPrintable(broken.Error->Message));
    // A document with no quiz and an empty source are errors too.
    QVERIFY(ImportMoodleXml("<html><body/></html>").Error);
    QVERIFY(ImportMoodleXml("").Error);
    // An entity that refers outside the document is not read.
    const ImportResult external = ImportMoodleXml(
        "<?xml version=\"1.0\"?><!DOCTYPE quiz [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><quiz><question "
        "type=\"multichoice\"><questiontext><text>&x;</text></questiontext></question></quiz>");
    // Neither skip messages nor question texts may carry text taken from the file the entity
    // names.
    for (const Problem& skipped : external.Skipped)
        QVERIFY(!skipped.Message.contains("root:"));
    for (const ImportedQuestion& imported : external.Questions)
        QVERIFY(!imported.Record.Question.contains("root:"));
}

void TestImport::html_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    // Block ends and <br> become one space, while inline tags join their text, so "e<b>f</b>"
    // gives "ef".
    QTest::newRow("tags and breaks") << "<p>a</p><p>b<br/>c</p><div>d</div>e<b>f</b>"
                                     << "a b c d ef";
    // Unknown entities and a bare "&" stay as written; "&nbsp;" becomes a plain space.
    QTest::newRow("entities") << "&amp;&lt;&gt;&quot;&#39;&#x3bb;&deg;&nbsp;x&unknown;&"
                              << "&<>\"'λ° x&unknown;&";
    // Comment and script contents vanish, and a ">" inside a quoted attribute does not end the
    // tag.
    QTest::newRow("comments, scripts, attributes with >")
        << "a<!-- <p>hidden</p> --><script>x<y</script><img alt=\"1>2\">b"
        << "ab";
    QTest::newRow("a lone < is text") << "a < b and 2<3"
                                      << "a < b and 2<3";
    QTest::newRow("white space") << "  a \n\t b  "
                                 << "a b";
    // Entity names are case-sensitive: "&EACUTE;" is not known, so it stays as text.
    QTest::newRow("every named entity") << "&eacute;&hArr;&ecirc;&thetasym;&Oslash;&rceil;&apos;&EACUTE;"
                                        << "é⇔êϑØ⌉'&EACUTE;";
    // <sup> turns into "^" even when unclosed, and <sub> joins its text inline whatever the case
    // of the tag name. An empty <sup> leaves nothing.
    QTest::newRow("powers and indices") << "10<sup>5</sup> Па, v<SUB>0</SUB>, <sup></sup>x, 2<sup>n+1"
                                        << "10^5 Па, v0, x, 2^n+1";
    // Byte-order marks are removed and the spaces around them folded into one.
    QTest::newRow("stray byte-order marks") << QStringLiteral("\uFEFFa \uFEFF b\uFEFFc") << "a bc";
}

void TestImport::html() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlToText(html), text);
}

void TestImport::sourceEncodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString text = "Сила ²";
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + text.toUtf8();
    // Byte-order marks: FF FE for little-endian, FE FF for big-endian, each followed by the text's
    // code units in that byte order.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-16 LE") << le;
    QTest::newRow("UTF-16 BE") << be;
    QTest::newRow("Windows-1251") << ToCp1251("Сила ") + QByteArray("\xB2"); // B2 is "І" in Windows-1251
}

void TestImport::sourceEncodings() {
    QFETCH(QByteArray, bytes);
    const QString decoded = DecodeSource(bytes);
    // The Unicode rows must give "Сила ²" and the Windows-1251 row, ending in B2, "Сила І"; one
    // check serves all five rows.
    QVERIFY2(decoded == "Сила ²" || decoded == "Сила І", qPrintable(decoded));
}

// Half a character is never passed on: it would be written as "?" by one step and kept by another.
void TestImport::brokenUtf16() {
    // a, a lone high surrogate, b, a good pair (U+1D400), a lone low surrogate at the end
    const QByteArray be("\xFE\xFF\x00"
                        "a\xD8\x09\x00"
                        "b\xD8\x35\xDC\x00\xDC\x01",
                        14);
    // Each lone surrogate becomes U+FFFD and the good pair stays one character.
    QCOMPARE(DecodeSource(be), QStringLiteral("a\uFFFDb\U0001D400\uFFFD"));
    QByteArray le;
    // Swapping each byte pair turns the big-endian bytes, mark included, into little-endian ones,
    // which must decode the same.
    for (qsizetype i = 0; i < be.size(); i += 2)
        le += be[i + 1], le += be[i];
    QCOMPARE(DecodeSource(le), QStringLiteral("a\uFFFDb\U0001D400\uFFFD"));
}

void TestImport::detection_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    // The extensions .gift, .xml, .csv and .tsv decide the format by themselves, in any letter
    // case, with no bytes given.
    QTest::newRow(".gift") << "a.GIFT" << QByteArray() << int(SourceFormat::Gift);
    QTest::newRow(".xml") << "a.xml" << QByteArray() << int(SourceFormat::MoodleXml);
    QTest::newRow(".csv") << "a.csv" << QByteArray() << int(SourceFormat::Csv);
    QTest::newRow(".tsv") << "a.tsv" << QByteArray() << int(SourceFormat::Csv);
    // A .txt file is judged by its text: braces point to GIFT, but ANSWER lines make it Aiken even
    // with braces in the question.
    QTest::newRow(".txt with braces") << "a.txt" << Utf8("Q? {=1 ~2}") << int(SourceFormat::Gift);
    QTest::newRow(".txt with ANSWER lines")
        << "a.txt" << Utf8("Q {x}?\nA. 1\nB. 2\nANSWER: A") << int(SourceFormat::Aiken);
    // Text that fits neither format gives no format, recorded as -1.
    QTest::newRow(".txt, neither") << "a.txt" << Utf8("just text") << -1;
}

void TestImport::detection() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    const std::optional<SourceFormat> found = DetectSourceFormat(name, bytes);
    QCOMPARE(found ? int(*found) : -1, format);
}

QTEST_GUILESS_MAIN(TestImport)
#include "TestImport.moc"
