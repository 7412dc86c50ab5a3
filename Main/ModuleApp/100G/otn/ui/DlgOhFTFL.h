// The fault type and fault location editor: the forward and backward
// messages of 128 bytes, one shown at a time: the fault indication, the
// operator identifier (country code and national segment) and the 118
// operator-specific bytes. Data in; both halves out after OK.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/ui/OhWidgets.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>

class QLabel;

namespace otn
{

class TForm_OhFTFLSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_OhFTFLSetting(QWidget *owner);

    TohFTFL Data;

    int ShowModal() override;
    // Tag 0 forward, 1 backward.
    void BtnMessageClick(int tag);
    void BtnFifClick();
    void BtnOifCcClick();
    void BtnOifNscClick();
    void BtnDefaultClick();

    int CurrentSide() const { return FCurrentSide; }
    THexGrid *GridFIF() const { return FGridFif; }
    THexGrid *GridOIF() const { return FGridOif; }
    THexGrid *GridOSF() const { return FGridOsf; }
    QLabel *TxtFif() const { return FTxtFif; }
    QLabel *TxtOifCc() const { return FTxtOifCc; }
    QLabel *TxtOifNsc() const { return FTxtOifNsc; }
    framework::ui::TQvPanelButton *BtnForward() const { return FBtnForward; }
    framework::ui::TQvPanelButton *BtnBackward() const { return FBtnBackward; }
    framework::ui::TQvPanelButton *BtnDefault() const { return FBtnDefault; }
    // The offset labels: FIF, OIF, OSF first and last.
    QLabel *OffsetLabel(int i) const { return FOffsets[static_cast<std::size_t>(i)]; }

  protected:
    bool StoreValues() override;

  private:
    TohFtflMessage &Side() { return FCurrentSide == 0 ? Data.Forward : Data.Backward; }
    void ShowSide(int side);
    void ReadGrids();
    void ShowTexts();

    int FCurrentSide = 0;
    THexGrid *FGridFif = nullptr;
    THexGrid *FGridOif = nullptr;
    THexGrid *FGridOsf = nullptr;
    QLabel *FTxtFif = nullptr;
    QLabel *FTxtOifCc = nullptr;
    QLabel *FTxtOifNsc = nullptr;
    std::array<QLabel *, 4> FOffsets{};
    framework::ui::TQvPanelButton *FBtnForward = nullptr;
    framework::ui::TQvPanelButton *FBtnBackward = nullptr;
    framework::ui::TQvPanelButton *FBtnDefault = nullptr;
};

// One default message: zeros with "JPN" and the short product code.
TohFtflMessage DefaultFtflMessage();
// The FIF entry of the list pop-up: 8 binary digits in two groups, " - ",
// the fault text.
std::string FifEntryText(std::uint8_t value);

} // namespace otn
