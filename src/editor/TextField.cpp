// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TextField.h"

#include "questions/FileText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolTip>

namespace bravikon::editor {

namespace {

class Cp1251Marks : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        const FileText fitted = ToFileText(text);
        QTextCharFormat replaced;
        replaced.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        replaced.setUnderlineColor(QColor(230, 130, 0));
        replaced.setBackground(QColor(255, 236, 200));
        for (const CharacterReplacement& r : fitted.Replacements)
            setFormat(r.Position, int(r.Original.size()), replaced);
        QTextCharFormat refused;
        refused.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        refused.setUnderlineColor(Qt::red);
        refused.setBackground(QColor(255, 205, 205));
        for (const RefusedCharacter& r : fitted.Refused)
            setFormat(r.Position, r.Character > 0xFFFF ? 2 : 1, refused);
    }
};

} // namespace

TextField::TextField(RecordField field, bool wraps, QWidget* parent)
    : QPlainTextEdit(parent), m_field(field), m_wraps(wraps) {
    setObjectName(QStringLiteral("field%1").arg(int(field)));
    setTabChangesFocus(true);
    // Undo and redo are the editor's, over all fields and records at once.
    setUndoRedoEnabled(false);
    // A dropped file is a picture for the record, not text for the field.
    setAcceptDrops(false);
    setLineWrapMode(wraps ? WidgetWidth : NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(wraps ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!wraps)
        setFixedHeight(sizeHint().height());
    new Cp1251Marks(document());
    connect(this, &QPlainTextEdit::textChanged, this, &TextField::changed);
}

void TextField::changed() {
    if (m_showing)
        return;
    // Letters pasted from a PDF often come as a letter and a combining mark («и» + U+0306):
    // composed first, they are the letters Windows-1251 has.
    const QString text = toPlainText();
    const QString composed = text.normalized(QString::NormalizationForm_C);
    if (composed != text) {
        const int fromEnd = int(text.size()) - textCursor().position();
        m_showing = true;
        setPlainText(composed);
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::max(0, int(composed.size()) - fromEnd));
        setTextCursor(cursor);
        m_showing = false;
    }
    emit edited(composed);
}

void TextField::focusInEvent(QFocusEvent* event) {
    // Reached with Tab or Enter from the field before: typing goes on at the end of the text,
    // never into the middle of it.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        moveCursor(QTextCursor::End);
    QPlainTextEdit::focusInEvent(event);
}

void TextField::SetText(const QString& text) {
    if (toPlainText() == text)
        return;
    m_showing = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_showing = false;
}

void TextField::SelectRange(int position, int length) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextField::SetProblems(const QStringList& problems) {
    if (problems == m_problems)
        return;
    m_problems = problems;
    setToolTip(problems.join(QLatin1Char('\n')));
    setStyleSheet(problems.isEmpty() ? QString()
                                     : QStringLiteral("QPlainTextEdit { border: 1px solid #d08000; }"));
}

int TextField::lineHeight() const {
    return fontMetrics().lineSpacing();
}

QSize TextField::sizeHint() const {
    const int margins = int(2 * document()->documentMargin()) + 2 * frameWidth();
    return {300, lineHeight() * (m_wraps ? 3 : 1) + margins + 2};
}

QSize TextField::minimumSizeHint() const {
    return {120, sizeHint().height()};
}

QString TextField::characterNote(int position) const {
    const FileText fitted = ToFileText(toPlainText());
    for (const CharacterReplacement& r : fitted.Replacements)
        if (position >= r.Position && position < r.Position + r.Original.size())
            return QStringLiteral("«%1»: такого знака нет в Windows-1251, в файл он будет записан как «%2»")
                .arg(r.Original, r.StandIn);
    for (const RefusedCharacter& r : fitted.Refused)
        if (position >= r.Position && position < r.Position + (r.Character > 0xFFFF ? 2 : 1))
            return QStringLiteral(
                       "%1: такого знака нет в Windows-1251 и заменить его нечем; пока он здесь, файл не "
                       "сохранится")
                .arg(DescribeCharacter(r.Character));
    return {};
}

bool TextField::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Let the window's undo and redo have these keys.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
            key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
            event->ignore();
            return false;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QTextCursor cursor = cursorForPosition(viewport()->mapFromGlobal(help->globalPos()));
        // The character under the pointer is the one after the cursor's position, or before it.
        QString note = characterNote(cursor.position());
        if (note.isEmpty() && cursor.position() > 0)
            note = characterNote(cursor.position() - 1);
        QStringList lines = m_problems;
        if (!note.isEmpty())
            lines.prepend(note);
        if (lines.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), lines.join(QLatin1Char('\n')), this);
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TextField::keyPressEvent(QKeyEvent* event) {
    // Every field is one line of the file: Enter moves on instead of breaking the line.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // To the next field, past the picture buttons between them.
        for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
            if (qobject_cast<TextField*>(next) && next->isVisible() && next->isEnabled()) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        focusNextChild();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TextField::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() && !source->hasUrls();
}

void TextField::insertFromMimeData(const QMimeData* source) {
    // Pasted line breaks and tabs become spaces, as the file would have them.
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    insertPlainText(text);
}

} // namespace bravikon::editor
