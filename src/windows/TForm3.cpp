// Placeholder so the program links; the settings window replaces it.
#include "windows/TForm1.h"
#include "windows/TForm3.h"

namespace bravikon {

TForm3::TForm3() : TForm("Form3"), RadioButton1(nullptr), RadioButton2(nullptr) {}
void TForm1::Label8Click(TObject*) {}

} // namespace bravikon
