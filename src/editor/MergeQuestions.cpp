// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/MergeQuestions.h"

#include "editor/EditorDialogs.h"

namespace bravikon::editor {

namespace {

// An empty side means that version deleted the question, so it is shown as such rather than as a
// blank.
QString Describe(const QuestionRecords& records) {
    if (records.empty())
        return QStringLiteral("(вопроса нет: удалён)");
    QStringList parts;
    for (const QuestionRecord& record : records)
        parts << DescribeRecord(record);
    return parts.join(QStringLiteral("\n\n"));
}

// Only the first character is raised, turning a side name such as "в редакторе" into a label at
// the start of a line.
QString Capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// Question, right answer and all three wrong answers always appear. Picture, hint and notes
// picture are added only when non-empty.
QString DescribeRecord(const QuestionRecord& record) {
    QStringList lines;
    lines << QStringLiteral("«%1»").arg(record.Question);
    lines << QStringLiteral("   верный ответ: %1").arg(record.RightAnswer);
    lines << QStringLiteral("   неверные: %1; %2; %3")
                 .arg(record.WrongAnswers[0], record.WrongAnswers[1], record.WrongAnswers[2]);
    if (!record.Picture.isEmpty())
        lines << QStringLiteral("   картинка: %1").arg(record.Picture);
    if (!record.Hint.isEmpty())
        lines << QStringLiteral("   подсказка: %1").arg(record.Hint);
    if (!record.NotesPicture.isEmpty())
        lines << QStringLiteral("   конспект: %1").arg(record.NotesPicture);
    return lines.join(QLatin1Char('\n'));
}

// Rows are 0-based and shown from 1. Exactly one row takes the singular word, any other count the
// plural.
QString QuestionNumbers(const QList<int>& rows) {
    QStringList numbers;
    for (int row : rows)
        numbers << QString::number(row + 1);
    return (rows.size() == 1 ? QStringLiteral("вопрос ") : QStringLiteral("вопросы ")) +
           numbers.join(QStringLiteral(", "));
}

MergedRecords ResolveConflicts(const RecordMerge& merge, int stage, const MergeSides& sides,
                               QWidget* parent) {
    std::vector<ConflictChoice> choices;
    // One dialog per conflict, in the order Conflicts gives, so choices lines up index by index
    // with the conflicts Resolve expects.
    for (int index : merge.Conflicts()) {
        const MergePart& part = merge.Parts()[std::size_t(index)];
        // A single base record is named alone, otherwise as a range. For example, BaseRow 4 with
        // three records gives "Вопросы 5–7 этапа N".
        const QString which = part.Base.size() == 1
                                  ? QStringLiteral("Вопрос %1 этапа %2").arg(part.BaseRow + 1).arg(stage)
                                  : QStringLiteral("Вопросы %1–%2 этапа %3")
                                        .arg(part.BaseRow + 1)
                                        .arg(part.BaseRow + int(part.Base.size()))
                                        .arg(stage);
        // Each side name appears lowercase inside the sentence and capitalised as the label above
        // its version.
        const QString text =
            QStringLiteral(
                "%1 изменили и %2, и %3, по-разному. Какой вариант оставить?\n\n%4:\n%5\n\n%6:\n%7\n\n"
                "«Оба» оставит оба варианта, отдельными вопросами.")
                .arg(which, sides.Mine, sides.Theirs, Capitalised(sides.Mine), Describe(part.Mine),
                     Capitalised(sides.Theirs), Describe(part.Theirs));
        // No default: an Enter typed at that moment must not decide. Escape keeps both, losing
        // neither side's work.
        choices.push_back(Ask<ConflictChoice>(parent, QMessageBox::Question,
                                              QStringLiteral("Вопрос изменён дважды"), text,
                                              {{sides.MineButton, ConflictChoice::Mine},
                                               {sides.TheirsButton, ConflictChoice::Theirs},
                                               {QStringLiteral("Оба"), ConflictChoice::Both}},
                                              std::nullopt, ConflictChoice::Both));
    }
    return merge.Resolve(choices);
}

} // namespace bravikon::editor
