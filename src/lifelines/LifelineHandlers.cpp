// Placeholder bodies so the program links; the lifelines replace them.
#include "lifelines/TForm2.h"
#include "windows/TForm1.h"

namespace bravikon {

void TForm1::Label1Click(TObject*) {}
void TForm1::Label2Click(TObject*) {}
void TForm1::UseFiftyFifty() {}
void TForm1::Label3Click(TObject*) {}

TForm2::TForm2() : TForm("Form2"), Image1(nullptr), Gauge1(nullptr), Timer1(nullptr) {}
void TForm2::FormShow(TObject*) {}
void TForm2::Timer1Timer(TObject*) {}
void TForm2::FormClose(TObject*, TCloseAction&) {}

} // namespace bravikon
