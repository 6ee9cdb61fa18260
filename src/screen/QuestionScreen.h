// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The part of the game screen that shows a question: the artwork behind it, the question panel
// Memo1, the four answer bars SpeedButton1..4 and the question picture Image2. The main window
// lays these controls out with the functions below, and the question editor draws its preview
// with a QuestionScreen built from the same functions, so that the two cannot drift apart.

#include "toolkit/Toolkit.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <array>

namespace bravikon {

// The 800 x 600 artwork the game screen is painted on.
QImage LoadArtwork();

namespace screen {

inline constexpr QSize kArtworkSize{800, 600};
inline constexpr QRect kQuestionPanel{5, 390, 780, 77};
inline constexpr QRect kQuestionPicture{11, 96, 286, 272};
// Answer bars 1 to 4: upper left, lower left, upper right, lower right.
inline constexpr std::array<QRect, 4> kAnswerBars{QRect{6, 478, 387, 28}, QRect{6, 511, 387, 28},
                                                  QRect{400, 478, 387, 28}, QRect{400, 511, 387, 28}};

} // namespace screen

// Image1: the artwork, filling the window from its top-left corner.
void LayArtwork(TImage* image, const QRect& client);
// SpeedButtonN (n = 1..4): flat over its painted bar, yellow caption, disabled until a game starts.
void LayAnswerButton(TSpeedButton* button, int n);
// Image2: left of the portrait, the picture at its natural size, cut at the box's edges.
void LayQuestionPicture(TImage* image);
// Memo1: the black question panel, green text, centred and wrapped, read-only, no scroll bars.
void LayQuestionPanel(TMemo* memo);

// How much room a text takes in its place on the game screen.
struct AnswerFit {
    int Width = 0; // pixels the caption takes, as the answer bar draws it
    int Room = 0;  // the bar's width
    bool Fits() const { return Width <= Room; }
};
struct QuestionFit {
    int Lines = 0; // lines the question wraps into
    int Shown = 0; // of those, lines the panel shows whole
    bool Fits() const { return Lines <= Shown; }
};

// A window of its own, never shown on screen, laid out like the game's question area. It shows a
// question exactly as the game's handlers do, draws itself into an image, and measures texts with
// its own controls.
class QuestionScreen : public TForm {
public:
    QuestionScreen();

    TImage* Image1;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton4;
    TImage* Image2;
    TMemo* Memo1;

    TSpeedButton* AnswerButton(int n) const; // 1..4

    // The question and its answers in bars 1..4, the buttons enabled, as during a game.
    // picturePath empty: no picture (Image2 hidden). A picture that cannot be shown hides Image2
    // and returns the reason; an empty result means all went well.
    QString ShowQuestion(const QString& question, const std::array<QString, 4>& answers,
                         const QString& picturePath);

    // The 800 x 600 screen as the game would show it now.
    QImage Render();

    AnswerFit MeasureAnswer(const QString& answer) const;
    QuestionFit MeasureQuestion(const QString& question) const;
};

} // namespace bravikon
