// Placeholder bodies so the program links; the game's handlers replace them.
#include "windows/TForm1.h"

namespace bravikon {

void TForm1::SpeedButton1Click(TObject*) {}
void TForm1::SpeedButton2Click(TObject*) {}
void TForm1::SpeedButton3Click(TObject*) {}
void TForm1::SpeedButton4Click(TObject*) {}
void TForm1::CheckAnswer() {}
void TForm1::Label4Click(TObject*) {}
void TForm1::Button1Click(TObject*) {}
void TForm1::Button2Click(TObject*) {}
void TForm1::Label6Click(TObject*) {}
void TForm1::Label7Click(TObject*) {}

} // namespace bravikon
