// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The form for the selected record: its eight fields, thumbnails of its pictures, and the problems
// found in it. Pictures are picked with a button or dropped anywhere on the form.

#include "questions/QuestionRecord.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QMimeData;
class QListWidget;
class QPushButton;

namespace bravikon::editor {

class TextField;

class QuestionForm : public QWidget {
    Q_OBJECT

public:
    explicit QuestionForm(QWidget* parent = nullptr);

    // record nullptr: no record selected. Pictures are looked up in folder.
    void Show(const QuestionRecord* record, const std::vector<Problem>& problems, const QString& folder,
              bool editable);
    TextField* Field(RecordField field) const { return m_fields[std::size_t(field)]; }
    QListWidget* ProblemList() const { return m_problems; }
    QLabel* Thumbnail(RecordField field) const;
    // Offers to make the question's picture fit the game's box.
    void OfferShrink(bool offer);
    QPushButton* ShrinkButton() const { return m_shrink; }

signals:
    void edited(RecordField field, const QString& text);
    void choosePicture(RecordField field);
    void pictureDropped(RecordField field, const QString& path);
    void shrinkPicture();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* pictureRow(RecordField field, QLabel*& thumbnail);
    void showThumbnail(QLabel* label, const QString& folder, const QString& name);

    std::array<TextField*, kRecordFields> m_fields{};
    std::array<QPushButton*, 4> m_pictureButtons{};
    QLabel* m_pictureThumbnail = nullptr;
    QLabel* m_notesThumbnail = nullptr;
    QPushButton* m_shrink = nullptr;
    QListWidget* m_problems = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_body = nullptr;

    struct Shown {
        QString Name, Path;
        QDateTime Modified;
        bool Done = false;
    };
    std::array<Shown, 2> m_shown;
};

// The picture file a drop carries, if any (the first local file).
QString DroppedFile(const QMimeData* data);

} // namespace bravikon::editor
