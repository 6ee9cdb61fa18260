// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/QuestionForm.h"

#include "checks/RecordChecker.h"
#include "editor/TextField.h"
#include "questions/Location.h"
#include "system/Problem.h"
#include "toolkit/Toolkit.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace bravikon::editor {

namespace {

// The thumbnail label has this fixed size; the image inside it is scaled to 4 points less in each
// direction.
constexpr QSize kThumbnail{143, 136}; // half the game's picture box

// The & marks each label's keyboard mnemonic. A field value with no case here gets an empty label.
QString Label(RecordField field) {
    switch (field) {
    case RecordField::Question:
        return QStringLiteral("&Вопрос:");
    case RecordField::RightAnswer:
        return QStringLiteral("&Верный ответ:");
    case RecordField::WrongAnswer1:
        return QStringLiteral("Неверный ответ &1:");
    case RecordField::WrongAnswer2:
        return QStringLiteral("Неверный ответ &2:");
    case RecordField::WrongAnswer3:
        return QStringLiteral("Неверный ответ &3:");
    case RecordField::Picture:
        return QStringLiteral("&Картинка:");
    case RecordField::Hint:
        return QStringLiteral("&Подсказка учебника:");
    case RecordField::NotesPicture:
        return QStringLiteral("Картинка &конспекта:");
    }
    return {};
}

} // namespace

// Non-local URLs are skipped. Only the first local file counts, and an empty string means there is
// nothing usable to drop.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

// The constructor creates one TextField per field index, stored in m_fields under that index. The
// placeholder text shows until Show gets a record; the form body stays hidden until then.
QuestionForm::QuestionForm(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_empty = new QLabel(QStringLiteral("Выберите вопрос в списке слева или добавьте новый (Ctrl+N)."), this);
    m_empty->setObjectName(QStringLiteral("emptyForm"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    outer->addWidget(m_empty);

    m_body = new QWidget(this);
    outer->addWidget(m_body, 1);
    auto* form = new QFormLayout(m_body);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    for (int i = 0; i < kRecordFields; ++i) {
        const auto field = RecordField(i);
        // Only the question and the hint get multi-line fields.
        const bool wraps = field == RecordField::Question || field == RecordField::Hint;
        auto* edit = new TextField(field, wraps, m_body);
        m_fields[std::size_t(i)] = edit;
        connect(edit, &TextField::edited, this,
                [this, field](const QString& text) { emit edited(field, text); });
        auto* label = new QLabel(Label(field), m_body);
        label->setBuddy(edit);
        // A picture's field sits in a row of its own, out of the label's reach for a screen reader.
        edit->setAccessibleName(TextAsShown(Label(field)).chopped(1));
        // pictureRow takes the edit through Field(field), so m_fields must already hold it, as the
        // assignment above ensures.
        if (field == RecordField::Picture)
            form->addRow(label, pictureRow(field, m_pictureThumbnail));
        else if (field == RecordField::NotesPicture)
            form->addRow(label, pictureRow(field, m_notesThumbnail));
        else
            form->addRow(label, edit);
    }

    auto* problemsLabel = new QLabel(QStringLiteral("Замечания:"), m_body);
    m_problems = new QListWidget(m_body);
    m_problems->setObjectName(QStringLiteral("problems"));
    m_problems->setWordWrap(true);
    m_problems->setMinimumHeight(60);
    m_problems->setAccessibleName(QStringLiteral("Замечания"));
    form->addRow(problemsLabel, m_problems);
    // Only problems tied to a field carry its index in UserRole. Other problems and the "no
    // remarks" line do nothing when activated.
    connect(m_problems, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QVariant field = item->data(Qt::UserRole);
        if (field.isValid())
            Field(RecordField(field.toInt()))->setFocus();
    });
    // A single click is routed to itemActivated, so it moves focus just as activation does.
    connect(m_problems, &QListWidget::itemClicked, m_problems, &QListWidget::itemActivated);
    m_body->hide();
}

// The choose and clear buttons go to m_pictureButtons at 0 and 1 for Picture, and at 2 and 3 for
// NotesPicture. dragEnterEvent and dropEvent rely on those slots. The thumbnail label is handed
// back through the reference.
QWidget* QuestionForm::pictureRow(RecordField field, QLabel*& thumbnail) {
    auto* row = new QWidget(m_body);
    auto* grid = new QVBoxLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(Field(field), 1);
    const std::size_t first = field == RecordField::Picture ? 0 : 2;
    auto* choose = new QPushButton(QStringLiteral("Выбрать…"), row);
    choose->setObjectName(field == RecordField::Picture ? QStringLiteral("choosePicture")
                                                        : QStringLiteral("chooseNotes"));
    auto* clear = new QPushButton(QStringLiteral("Убрать"), row);
    m_pictureButtons[first] = choose;
    m_pictureButtons[first + 1] = clear;
    line->addWidget(choose);
    line->addWidget(clear);
    connect(choose, &QPushButton::clicked, this, [this, field] { emit choosePicture(field); });
    // Clearing empties the field and reports the empty text through edited, the same signal typing
    // produces.
    connect(clear, &QPushButton::clicked, this, [this, field] {
        Field(field)->SetText(QString());
        emit edited(field, QString());
    });
    grid->addLayout(line);
    // Only the question's picture row gets the shrink button. It stays hidden until OfferShrink
    // shows it.
    if (field == RecordField::Picture) {
        m_shrink = new QPushButton(QStringLiteral("Уменьшить под окно игры"), row);
        m_shrink->setObjectName(QStringLiteral("shrinkPicture"));
        m_shrink->setToolTip(
            QStringLiteral("Рядом с файлами вопросов появится уменьшенная копия (PNG); сам файл "
                           "картинки не изменится"));
        m_shrink->hide();
        connect(m_shrink, &QPushButton::clicked, this, &QuestionForm::shrinkPicture);
        grid->addWidget(m_shrink, 0, Qt::AlignLeft);
    }
    thumbnail = new QLabel(row);
    thumbnail->setObjectName(field == RecordField::Picture ? QStringLiteral("pictureThumbnail")
                                                           : QStringLiteral("notesThumbnail"));
    thumbnail->setFixedSize(kThumbnail);
    thumbnail->setAlignment(Qt::AlignCenter);
    thumbnail->setFrameShape(QFrame::StyledPanel);
    thumbnail->setWordWrap(true);
    thumbnail->setToolTip(QStringLiteral("Перетащите сюда файл рисунка"));
    thumbnail->setAccessibleName(field == RecordField::Picture ? QStringLiteral("Картинка к вопросу")
                                                               : QStringLiteral("Картинка конспекта"));
    grid->addWidget(thumbnail, 0, Qt::AlignLeft);
    return row;
}

// m_shrink always exists, because the constructor always builds the Picture row.
void QuestionForm::OfferShrink(bool offer) {
    m_shrink->setVisible(offer);
}

QLabel* QuestionForm::Thumbnail(RecordField field) const {
    return field == RecordField::NotesPicture ? m_notesThumbnail : m_pictureThumbnail;
}

// Each label keeps its own cache: slot 0 for the question's picture and slot 1 for the notes
// picture. It redraws only when the name, resolved path or modification time changes, so a file
// overwritten in place is read again. The checks run in order: no name, absolute name, missing
// file, then unloadable file.
void QuestionForm::showThumbnail(QLabel* label, const QString& folder, const QString& name) {
    Shown& shown = m_shown[label == m_pictureThumbnail ? 0 : 1];
    const QString path = PictureFile(folder, name);
    const QDateTime modified = path.isEmpty() ? QDateTime() : QFileInfo(path).lastModified();
    if (shown.Done && shown.Name == name && shown.Path == path && shown.Modified == modified)
        return;
    shown = {name, path, modified, true};
    label->clear();
    if (name.isEmpty()) {
        label->setText(QStringLiteral("нет картинки"));
        return;
    }
    if (IsAbsolutePictureName(name)) {
        label->setText(QStringLiteral("полный путь: игра такую картинку не откроет"));
        return;
    }
    if (!QFileInfo(path).isFile()) {
        label->setText(QStringLiteral("файла нет рядом с файлом вопросов"));
        return;
    }
    try {
        TPicture picture([] {});
        picture.LoadFromFile(path);
        // With kThumbnail at 143 × 136, the picture is scaled to fit 139 × 132, keeping its
        // proportions.
        label->setPixmap(QPixmap::fromImage(picture.Graphic().scaled(
            kThumbnail - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } catch (const Exception&) {
        label->setText(QStringLiteral("игра не сможет показать этот файл"));
    }
}

// A null record shows only the placeholder and returns before any field is touched. Otherwise
// every field gets its text, read-only state and own problems. The problem list is rebuilt only
// when its messages differ, so an unchanged list keeps its selection and scroll position.
void QuestionForm::Show(const QuestionRecord* record, const std::vector<Problem>& problems,
                        const QString& folder, bool editable) {
    // Ctrl+N is offered only where it works.
    m_empty->setText(editable ? QStringLiteral("Выберите вопрос в списке слева или добавьте новый (Ctrl+N).")
                              : QStringLiteral("Выберите вопрос в списке слева."));
    m_empty->setVisible(!record);
    m_body->setVisible(record);
    if (!record)
        return;
    for (int i = 0; i < kRecordFields; ++i) {
        TextField* field = m_fields[std::size_t(i)];
        field->SetText((*record)[RecordField(i)]);
        field->setReadOnly(!editable);
        QStringList own;
        for (const Problem& problem : problems)
            if (problem.Field == RecordField(i))
                own << problem.Message;
        field->SetProblems(own);
    }
    // All four picture buttons follow the editable flag. Button 0 also acts as the editable test
    // in dragEnterEvent.
    for (QPushButton* button : m_pictureButtons)
        button->setEnabled(editable);
    showThumbnail(m_pictureThumbnail, folder, record->Picture);
    showThumbnail(m_notesThumbnail, folder, record->NotesPicture);

    QStringList shown;
    for (int row = 0; row < m_problems->count(); ++row)
        shown << m_problems->item(row)->text();
    QStringList wanted;
    for (const Problem& problem : problems)
        wanted << problem.Message;
    // "No remarks" is added here so that comparing with the shown list still matches when that
    // line is displayed.
    if (wanted.isEmpty())
        wanted << QStringLiteral("Замечаний нет.");
    if (shown != wanted) {
        m_problems->clear();
        for (const Problem& problem : problems) {
            auto* item = new QListWidgetItem(problem.Message, m_problems);
            if (problem.Field)
                item->setData(Qt::UserRole, int(*problem.Field));
        }
        if (problems.empty())
            new QListWidgetItem(QStringLiteral("Замечаний нет."), m_problems);
    }
}

void QuestionForm::dragEnterEvent(QDragEnterEvent* event) {
    // A drop is accepted only with a local file, an editable record and a visible form body.
    // Otherwise the drag is refused and dropEvent is never reached.
    if (!DroppedFile(event->mimeData()).isEmpty() && m_pictureButtons[0]->isEnabled() && m_body->isVisible())
        event->acceptProposedAction();
}

// The drop point is checked against the notes field, the notes thumbnail and both notes buttons,
// each mapped into the form's coordinates. A point outside them all sets the question's picture.
void QuestionForm::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    // Onto the notes picture's field, buttons or thumbnail: the notes picture; anywhere else: the
    // question's picture.
    const QPoint at = event->position().toPoint();
    RecordField field = RecordField::Picture;
    for (QWidget* part :
         {static_cast<QWidget*>(Field(RecordField::NotesPicture)), static_cast<QWidget*>(m_notesThumbnail),
          static_cast<QWidget*>(m_pictureButtons[2]), static_cast<QWidget*>(m_pictureButtons[3])})
        if (QRect(part->mapTo(this, QPoint(0, 0)), part->size()).contains(at))
            field = RecordField::NotesPicture;
    event->acceptProposedAction();
    emit pictureDropped(field, path);
}

} // namespace bravikon::editor
