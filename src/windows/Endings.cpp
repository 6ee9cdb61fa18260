// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping a game and quitting the program; the wrong-answer and win endings are in CheckAnswer.

#include "windows/GameScreen.h"

namespace bravikon {

using namespace game;

void TForm1::Label4Click(TObject*) {
    if (const std::optional<GameEnd> end = Game.Stop())
        EndGame(*this, EarnedText(end->Grade));
}

void TForm1::Button2Click(TObject*) {
    Application()->Terminate();
}

void TForm1::Label6Click(TObject*) {
    // The exit works in every state; a game being played is left unfinished.
    Game.Abandon(EndCause::DoorIcon);
    Application()->Terminate();
}

} // namespace bravikon
