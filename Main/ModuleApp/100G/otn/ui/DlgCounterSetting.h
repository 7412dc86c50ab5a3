// The "Counter" setting dialog (groups 9 and 35): the counter the chart
// sheet draws and its lane, the expected trail traces of the TIM detectors
// of every SM, PM and TCM field (and the low-order PM), the expected payload
// types of PLM detection and, with an Ethernet client, the oversize
// threshold. The detectors and the two payload bytes are edited on copies
// owned by the dialog and stored on apply.
#pragma once

#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/OhWidgets.h"

#include "ethernet/ui/CounterSetting.h"
#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QWidget;

namespace otn
{

class OtnChannel;

// The chart item: a counter list whose editor is the counter picker over the
// OTN counter catalogue, grouped by category, "None" first.
class TParamLink_CategoryList : public ethernet::TParamLink_CategoryList
{
  public:
    TParamLink_CategoryList(framework::TListParameter &param, QAbstractButton &button, int columns);
};

// The TIM detector types (TTimDetectionType) in parameter order; the first
// parameter of a type.
inline constexpr int kTimDetectionTypeCount = kTimDetectionCount;
constexpr std::uint16_t TimParamId(int type)
{
    return static_cast<std::uint16_t>(1536 + 8 * type);
}

class TForm_CounterSetting : public framework::TForm_DialogBase
{
  public:
    struct TTimSetting {
        std::int64_t Meas = 0;
        std::int64_t Detection = 0;
        TOhTTI_API Sapi;
        TOhTTI_API Dapi;
    };
    struct TPlmSetting {
        framework::ui::TQvPanelButton *Value = nullptr;
        std::uint8_t Pattern = 0;
        QLabel *Text = nullptr;
    };

    explicit TForm_CounterSetting(framework::TForm_App &owner);

    framework::ui::TQvPanelButton *TimButton(int type) const
    {
        return FTimButtons[static_cast<std::size_t>(type)];
    }
    int TimType() const { return FTimType; }
    const TTimSetting &TimSetting(int type) const { return FTimSetting[static_cast<std::size_t>(type)]; }
    const TPlmSetting &PlmSetting(int row) const { return FPlmSetting[static_cast<std::size_t>(row)]; }
    THexGrid *GridTTI() const { return FGrid; }
    // The controls by their form names (BtnChartLane, GrpPlmLo, TxtDapiNs, ...).
    template <class W = QWidget> W *Control(const char *name) const
    {
        return findChild<W *>(QString::fromLatin1(name));
    }

    void BtnTimPageClick(int type);
    void BtnTimMeasClick();
    void BtnTimDetectClick();
    // Tag 0 SAPI, 1 DAPI.
    void BtnApiIsClick(int tag);
    void BtnApiNsClick(int tag);
    // Tag 0 the high-order row, 1 the low-order row.
    void BtnPlmClick(int tag);

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    OtnChannel *Channel() const;
    void ChartLaneRefresh();
    void TimRefresh();
    void PlmRefresh(int row);
    void ReadGrid();
    TOhTTI_API &Api(int tag);

    std::array<framework::ui::TQvPanelButton *, kTimDetectionTypeCount> FTimButtons{};
    int FTimType = tdSM;
    std::array<TTimSetting, kTimDetectionTypeCount> FTimSetting{};
    std::array<TPlmSetting, 2> FPlmSetting{};
    THexGrid *FGrid = nullptr;
    std::array<QLabel *, 4> FTexts{};
    framework::ui::TQvPanelButton *FBtnChartItem = nullptr;
    framework::ui::TQvPanelButton *FBtnChartLane = nullptr;
    framework::ui::TQvPanelButton *FBtnTimMeas = nullptr;
    framework::ui::TQvPanelButton *FBtnTimDetect = nullptr;
    QWidget *FGrpClientEther = nullptr;
    QLineEdit *FEditOversize = nullptr;
    std::array<QWidget *, 2> FGrpPlm{};
    std::array<QLabel *, 2> FLblPlm{};
    std::array<framework::ui::TQvPanelButton *, 2> FBtnPlmType{};
};

} // namespace otn
