#pragma once

#include "toolkit/Toolkit.h"

namespace bravikon {

// The settings window: network or local variant, for this run only.
class TForm3 : public TForm {
public:
    TForm3();
    TRadioButton* RadioButton1; // "Сетевой вариант"
    TRadioButton* RadioButton2; // "Локальный вариант"
};

} // namespace bravikon
