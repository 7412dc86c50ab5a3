// The payload structure identifier editor: 256 hex cells, PSI[0] with its
// payload-type text and picker. With the ODTU layer, PSI[2] to PSI[81] of
// the high-order overhead carry the multiplex structure and are read-only.
// Data and Layer in; the bytes out after OK.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/ui/OhWidgets.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>

class QLabel;

namespace otn
{

class TForm_OhPSISetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_OhPSISetting(QWidget *owner);

    std::array<std::uint8_t, 256> Data{};
    TMappingLayer Layer = mlOtuH;

    int ShowModal() override;
    void BtnPtSelectClick();
    void BtnDefaultClick();
    // Whether PSI[index] may be edited.
    bool CanEditCell(int index) const;

    THexGrid *GridPSI() const { return FGrid; }
    QLabel *TxtPsi0() const { return FTxtPsi0; }
    framework::ui::TQvPanelButton *BtnPtSelect() const { return FBtnPtSelect; }
    framework::ui::TQvPanelButton *BtnDefault() const { return FBtnDefault; }

  protected:
    bool StoreValues() override;

  private:
    void ShowText();

    THexGrid *FGrid = nullptr;
    QLabel *FTxtPsi0 = nullptr;
    framework::ui::TQvPanelButton *FBtnPtSelect = nullptr;
    framework::ui::TQvPanelButton *FBtnDefault = nullptr;
};

// The multiplex structure bytes: PSI[2 + i] = the tributary port of slot i
// with bit 7 set.
inline constexpr int kMsiFirst = 2;
inline constexpr int kMsiLast = 81;
bool HasMultiplexStructure(TMappingLayer layer);

} // namespace otn
