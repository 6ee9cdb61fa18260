// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/QuestionScreen.h"

#include "system/Problem.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

namespace bravikon {

void LayArtwork(TImage* image, const QRect& client) {
    image->SetBounds(client.left(), client.top(), client.width(), client.height());
    image->Align = alClient;
    image->Picture.Assign(LoadArtwork());
}

void LayAnswerButton(TSpeedButton* button, int n) {
    const QRect& bar = screen::kAnswerBars[n - 1];
    button->SetBounds(bar.left(), bar.top(), bar.width(), bar.height());
    button->Font.Size = 9;
    button->Font.Color = clYellow;
    button->Enabled = false;
}

void LayQuestionPicture(TImage* image) {
    const QRect& box = screen::kQuestionPicture;
    image->SetBounds(box.left(), box.top(), box.width(), box.height());
}

void LayQuestionPanel(TMemo* memo) {
    const QRect& panel = screen::kQuestionPanel;
    memo->SetBounds(panel.left(), panel.top(), panel.width(), panel.height());
    memo->BorderStyle = bsNone;
    memo->Color = clWindowText;
    memo->Font.Size = 12;
    memo->Font.Color = clLime;
    memo->Alignment = taCenter;
    memo->WordWrap = true;
    memo->ReadOnly = true;
    memo->ScrollBars = ssNone;
}

QuestionScreen::QuestionScreen() : TForm(QStringLiteral("QuestionScreen")) {
    BorderStyle = bsNone;
    ClientWidth = screen::kArtworkSize.width();
    ClientHeight = screen::kArtworkSize.height();
    // Drawn off screen only: never mapped, never in a task bar, and never what keeps a program
    // running once its last real window closed.
    Widget()->setAttribute(Qt::WA_DontShowOnScreen);
    Widget()->setAttribute(Qt::WA_QuitOnClose, false);

    // The game's creation order: artwork, answer bars, picture, then the windowed panel on top.
    Image1 = new TImage(this, QStringLiteral("Image1"));
    LayArtwork(Image1, QRect(QPoint(0, 0), screen::kArtworkSize));
    TSpeedButton** buttons[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    for (int n = 1; n <= 4; ++n) {
        *buttons[n - 1] = new TSpeedButton(this, QStringLiteral("SpeedButton%1").arg(n));
        LayAnswerButton(*buttons[n - 1], n);
    }
    Image2 = new TImage(this, QStringLiteral("Image2"));
    LayQuestionPicture(Image2);
    Memo1 = new TMemo(this, QStringLiteral("Memo1"));
    LayQuestionPanel(Memo1);
}

TSpeedButton* QuestionScreen::AnswerButton(int n) const {
    const std::array<TSpeedButton*, 4> buttons{SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4};
    return buttons[n - 1];
}

QString QuestionScreen::ShowQuestion(const QString& question, const std::array<QString, 4>& answers,
                                     const QString& picturePath) {
    // The same steps as the game's when it shows a question.
    Memo1->Clear();
    Memo1->Lines.Add(question);
    for (int n = 1; n <= 4; ++n) {
        TSpeedButton* button = AnswerButton(n);
        button->Caption = answers[n - 1];
        button->Enabled = true;
        button->Visible = true;
    }
    if (picturePath.isEmpty()) {
        Image2->Visible = false;
        return {};
    }
    Image2->Visible = true;
    try {
        Image2->Picture.LoadFromFile(picturePath);
    } catch (const Exception& error) {
        Image2->Visible = false;
        return error.Message;
    }
    return {};
}

QImage QuestionScreen::Render() {
    QWidget* widget = Widget();
    if (!widget->isVisible())
        widget->show(); // not on screen (WA_DontShowOnScreen), but laid out and polished
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

AnswerFit QuestionScreen::MeasureAnswer(const QString& answer) const {
    // One line, with "&" marking an accelerator, exactly as the bar draws its caption.
    const QWidget* bar = SpeedButton1->Widget();
    const QFontMetrics metrics(bar->font());
    return {metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, answer).width(), bar->width()};
}

QuestionFit QuestionScreen::MeasureQuestion(const QString& question) const {
    const auto* edit = static_cast<const QTextEdit*>(Memo1->Widget());
    const QTextDocument* shown = edit->document();
    const QRect room = edit->contentsRect();

    // Most questions are one line with room to spare, which a plain measure tells without laying
    // out a document (the checker measures every question of a bank); the margin leaves any text
    // near the edge to the layout below.
    const bool breaks = std::any_of(question.begin(), question.end(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator || c == QChar::Tabulation;
    });
    if (!breaks && question.size() < 400) {
        const qreal line = room.width() - 2 * shown->documentMargin() - 16;
        const QFontMetricsF metrics(edit->font());
        if (metrics.horizontalAdvance(question) <= line &&
            metrics.height() + 2 * shown->documentMargin() <= room.height())
            return {1, 1};
    }

    // A copy of the panel's own document settings, laid out at the panel's width.
    QTextDocument document;
    document.setDefaultFont(edit->font());
    document.setDocumentMargin(shown->documentMargin());
    document.setDefaultTextOption(shown->defaultTextOption());
    document.setPlainText(question);
    document.setTextWidth(room.width());

    QuestionFit fit;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qreal top = layout->blockBoundingRect(block).top();
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            ++fit.Lines;
            if (top + line.y() + line.height() <= room.height())
                ++fit.Shown;
        }
    }
    return fit;
}

} // namespace bravikon
