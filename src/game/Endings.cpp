// Stopping a game and quitting the program; the wrong-answer and win endings are in CheckAnswer.

#include "game/GameSteps.h"

namespace bravikon {

using namespace game;

void TForm1::Label4Click(TObject*)
{
    TextbookState = 2;
    NotesState = 2;
    EndGame(*this, QuestionsLeft == 15 ? QStringLiteral("Вы ничего не заработали!!!")
                                       : QStringLiteral("Вы заработали оценку - ") + Grade(*this, 15 - QuestionsLeft));
}

void TForm1::Button2Click(TObject*)
{
    Application()->Terminate();
}

void TForm1::Label6Click(TObject*)
{
    Application()->Terminate();
}

} // namespace bravikon
