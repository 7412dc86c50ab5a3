// The overwrite-position dialog: the OTU overhead map with one button per
// byte, of which only the overwritable ones can be chosen; the through
// mode's "OH 1Byte" overwrites the chosen byte. Layer, Row and Column
// (1-based) in and out.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/ui/OhWidgets.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>

namespace otn
{

class TForm_OhOverwrite : public framework::TForm_DialogBase
{
  public:
    explicit TForm_OhOverwrite(QWidget *owner);

    TMappingLayer Layer = mlOtuH;
    int Column = 1;
    int Row = 1;

    int ShowModal() override;
    // The button of a cell (row, column 1-based); null before ShowModal.
    TOhButton *Button(int row, int col) const;
    void ButtonClick(TOhButton &button);

  private:
    std::array<TOhButton *, 64> FButtons{};
    bool FBuilt = false;
};

} // namespace otn
