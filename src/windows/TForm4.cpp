// Placeholder so the program links; the About window replaces it.
#include "windows/TForm1.h"
#include "windows/TForm4.h"

namespace bravikon {

TForm4::TForm4() : TForm("Form4"), Memo1(nullptr), Label1(nullptr), Label2(nullptr), Button1(nullptr) {}
void TForm4::Button1Click(TObject*) {}
void TForm1::Label10Click(TObject*) {}

} // namespace bravikon
