// The trail trace identifier editor: the 64 bytes of an SM, PM or TCM TTI
// as hex cells, with the country code and national segment of the source
// and destination access points. Data in; the edited bytes out after OK.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/ui/OhWidgets.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>

class QLabel;

namespace otn
{

class TForm_OhTTISetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_OhTTISetting(QWidget *owner);

    TOhTTI Data;

    int ShowModal() override;
    // Tag 0 SAPI, 1 DAPI.
    void BtnApiIsClick(int tag);
    void BtnApiNsClick(int tag);
    void BtnDefaultClick();

    THexGrid *GridTTI() const { return FGrid; }
    QLabel *Txt(int tag, bool ns) const { return FTexts[static_cast<std::size_t>(tag * 2 + (ns ? 1 : 0))]; }
    framework::ui::TQvPanelButton *BtnDefault() const { return FBtnDefault; }

  protected:
    bool StoreValues() override;

  private:
    TOhTTI_API &Api(int tag) { return tag == 0 ? Data.SAPI : Data.DAPI; }
    void ShowGrid();
    void ReadGrid();
    void ShowTexts();

    THexGrid *FGrid = nullptr;
    std::array<QLabel *, 4> FTexts{};
    framework::ui::TQvPanelButton *FBtnDefault = nullptr;
};

// The country-code picker over an access point's country code, and the
// text entry of its national segment; true (the bytes changed) after OK.
bool PickCountryCode(QWidget *owner, TOhTTI_API &api);
bool EditNationalSegment(QWidget *owner, TOhTTI_API &api);

// The 64 bytes of a trail trace, and back.
std::array<std::uint8_t, 64> TtiBytes(const TOhTTI &tti);
void SetTtiBytes(TOhTTI &tti, std::span<const std::uint8_t> bytes);
// The default trail trace: zeros, with "JPN" and the product code in both
// access points.
TOhTTI DefaultTti();

} // namespace otn
