// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One field of a record: a line of text (the question and the hint wrap over several lines on
// screen, but are still one line of the file). Characters Windows-1251 lacks are marked where they
// stand: the ones the writer will replace in orange, with the stand-in in the tooltip, the ones it
// refuses in red.

#include "questions/QuestionRecord.h"

#include <QPlainTextEdit>

namespace bravikon::editor {

class TextField : public QPlainTextEdit {
    Q_OBJECT

public:
    TextField(RecordField field, bool wraps, QWidget* parent = nullptr);

    RecordField Field() const { return m_field; }
    QString Text() const { return toPlainText(); }
    // Shows text; the cursor stays where it was when the text is already shown.
    void SetText(const QString& text);
    void SelectRange(int position, int length);
    // Marks the field as having problems (their texts become its tooltip).
    void SetProblems(const QStringList& problems);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The teacher changed the text (composed: NFC).
    void edited(const QString& text);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void changed();
    QString characterNote(int position) const;
    int lineHeight() const;

    RecordField m_field;
    bool m_wraps;
    bool m_showing = false;
    QStringList m_problems;
};

} // namespace bravikon::editor
