// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The selected question as the game shows it: drawn off screen by the game's own controls, laid
// out by the same code as the game's window, at the game's 800 x 600.

#include "questions/QuestionRecord.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QCheckBox;

namespace bravikon {
class QuestionScreen;
}

namespace bravikon::editor {

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    PreviewPane(QuestionScreen& screen, QWidget* parent = nullptr);

    // Shown shortly after the last call, so typing stays quick. record nullptr: the empty screen.
    void Show(const QuestionRecord* record, const QString& folder);
    // Draws now what the last Show asked for.
    void RenderNow();
    // The last drawing, at the game's size.
    const QImage& Image() const { return m_image; }
    // At the game's own size (scrolling), or shrunk to the pane (at first).
    void SetActualSize(bool actual);
    // What the pane shows now.
    QPixmap Shown() const;
    bool ActualSize() const { return m_actual; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present();

    QuestionScreen& m_screen;
    QScrollArea* m_scroll;
    QLabel* m_picture;
    QLabel* m_note;
    QCheckBox* m_actualBox;
    QTimer m_timer;
    bool m_actual = false;
    bool m_hasRecord = false;
    QuestionRecord m_record;
    QString m_folder;
    QImage m_image;
};

} // namespace bravikon::editor
