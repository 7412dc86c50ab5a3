// The payload-type picker (PSI[0]): a button per named payload type but the
// codes for proprietary use, and the keypad for any value 0 to 255.
// PsiValue in; the chosen value out after OK.
#pragma once

#include "framework/ui/SelectDialogs.h"

#include <cstdint>

namespace otn
{

class TForm_PsiSelect : public framework::TForm_ValueSelect
{
  public:
    explicit TForm_PsiSelect(QWidget *owner);

    std::uint8_t PsiValue = 0;

    int ShowModal() override;
};

} // namespace otn
