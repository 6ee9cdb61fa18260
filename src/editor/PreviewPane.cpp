// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PreviewPane.h"

#include "checks/RecordChecker.h"
#include "questions/FileText.h"
#include "questions/Location.h"
#include "screen/QuestionScreen.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace bravikon::editor {

// The constructor builds the size checkbox, a scroll area around a label that holds the drawn
// screen, and a note line. The single-shot timer defers drawing. The final SetActualSize(false)
// sets the scroll bar policy; its present() does nothing yet because no image has been drawn.
PreviewPane::PreviewPane(QuestionScreen& screen, QWidget* parent) : QWidget(parent), m_screen(screen) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_actualBox = new QCheckBox(QStringLiteral("Точка в точку, как в игре (800 × 600)"), this);
    m_actualBox->setObjectName(QStringLiteral("actualSize"));
    m_actualBox->setChecked(false);
    m_actualBox->setToolTip(QStringLiteral("Без флажка экран игры уменьшен, чтобы поместиться целиком"));
    connect(m_actualBox, &QCheckBox::toggled, this, &PreviewPane::SetActualSize);
    layout->addWidget(m_actualBox);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("preview"));
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAccessibleName(QStringLiteral("Вопрос в игре"));
    m_picture = new QLabel;
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setAccessibleName(QStringLiteral("Вопрос, как его покажет игра"));
    m_picture->setAccessibleDescription(
        QStringLiteral("Рисунок экрана игры: его тексты — в полях вопроса слева"));
    m_scroll->setWidget(m_picture);
    // The label is not resized to the viewport; present() sets its size to the pixmap's, which is
    // what lets the scroll bars appear at actual size.
    m_scroll->setWidgetResizable(false);
    m_scroll->setMinimumSize(200, 150);
    layout->addWidget(m_scroll, 1);

    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setText(QStringLiteral("Игра перемешивает ответы; здесь верный ответ стоит в первой полосе."));
    layout->addWidget(m_note);

    // Each Show restarts this timer, so drawing waits until 120 ms pass with no new Show.
    m_timer.setSingleShot(true);
    m_timer.setInterval(120);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPane::RenderNow);
    SetActualSize(false);
}

QPixmap PreviewPane::Shown() const {
    return m_picture->pixmap();
}

// The record is copied, so later edits to the caller's record do not reach the pending drawing.
// m_hasRecord tells a null record apart from an empty one.
void PreviewPane::Show(const QuestionRecord* record, const QString& folder) {
    m_hasRecord = record;
    m_record = record ? *record : QuestionRecord{};
    m_folder = folder;
    m_timer.start();
}

// The timer is stopped so that a direct call does not leave a pending timeout to draw the same
// thing again.
void PreviewPane::RenderNow() {
    m_timer.stop();
    // The texts as the file will hold them, as the game will show them.
    auto shown = [](const QString& text) { return ToFileText(text).Text; };
    QString problem;
    if (m_hasRecord) {
        const QString picture = shown(m_record.Picture);
        problem = m_screen.ShowQuestion(shown(m_record.Question),
                                        {shown(m_record.RightAnswer), shown(m_record.WrongAnswers[0]),
                                         shown(m_record.WrongAnswers[1]), shown(m_record.WrongAnswers[2])},
                                        PictureFile(m_folder, picture));
        // An absolute picture name replaces whatever problem ShowQuestion reported, because the
        // game accepts only a name beside the question file.
        if (!picture.isEmpty() && IsAbsolutePictureName(picture))
            problem =
                QStringLiteral("имя «%1» задано полным путём, а годится только имя файла рядом с файлом "
                               "вопросов.")
                    .arg(picture);
    } else {
        // With no record, an empty screen is drawn, with no texts and no picture.
        m_screen.ShowQuestion({}, {}, {});
    }
    m_image = m_screen.Render();
    QString note = QStringLiteral("Игра перемешивает ответы; здесь верный ответ стоит в первой полосе.");
    if (!problem.isEmpty())
        note += QStringLiteral("\nКартинку игра не покажет: ") + problem;
    m_note->setText(note);
    present();
}

// When called from code, the checkbox is brought into line with the new state. The isChecked test
// keeps the toggled signal from being emitted a second time.
void PreviewPane::SetActualSize(bool actual) {
    m_actual = actual;
    if (m_actualBox->isChecked() != actual)
        m_actualBox->setChecked(actual);
    // Fitted, the whole screen is in view: nothing to scroll.
    const Qt::ScrollBarPolicy bars = actual ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_scroll->setHorizontalScrollBarPolicy(bars);
    m_scroll->setVerticalScrollBarPolicy(bars);
    present();
}

// At actual size the pixmap does not depend on the pane's size, so only the fitted view is
// redrawn.
void PreviewPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_actual)
        present();
}

// This does nothing before the first render, and a zero-sized viewport is skipped. Scaling only
// reduces the image: an 800 × 600 image in a 400 × 400 viewport becomes 400 × 300, while a 1000 ×
// 800 viewport shows it unscaled.
void PreviewPane::present() {
    if (m_image.isNull())
        return;
    QPixmap pixmap = QPixmap::fromImage(m_image);
    if (!m_actual) {
        // Smaller to fit, never larger than the game draws it.
        const QSize room = m_scroll->viewport()->size();
        if (room.width() > 0 && room.height() > 0 &&
            (room.width() < pixmap.width() || room.height() < pixmap.height()))
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_picture->setPixmap(pixmap);
    // The resize is needed because the scroll area does not resize the label itself.
    m_picture->resize(pixmap.size());
}

} // namespace bravikon::editor
