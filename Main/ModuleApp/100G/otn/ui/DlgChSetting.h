// The "TP/TS" setting dialog of the builds that multiplex low-order ODUs
// (group 37): the measured main tributary port and its slots on the
// transmit and the receive side, whether the receiver finds them itself,
// and what the other ports carry. Both sides are edited on working records
// and written on apply.
#pragma once

#include "otn/engine/CalcOTN.h"

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;

namespace framework
{
class TIntParameter;
class TListParameter;
class TResultGrid;
} // namespace framework

namespace otn
{

// The main port's slots "Random" chooses with the generator seeded by
// `seed`: the first `ts_count` of the 80 slots shuffled, ascending.
TTsNoArray RandomMainTs(unsigned seed, int ts_count);
// The receive slots of detection by slot: the slot found first, then the
// smallest other slots ascending, `ts_count` in all.
TTsNoArray AutoDetectTsList(int ts, int ts_count);

class TForm_ChSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ChSetting(framework::TForm_App &owner);
    ~TForm_ChSetting() override;

    const TChAssignInfo &TxData() const { return FTxData; }
    const TChAssignInfo &RxData() const { return FRxData; }
    framework::TResultGrid *GridTx() const { return FGridTx; }
    framework::TResultGrid *GridRx() const { return FGridRx; }
    // The controls by their form names (GrpTx, BtnTxMainTs, EditRxDetect, ...).
    template <class W = QWidget> W *Control(const char *name) const
    {
        return findChild<W *>(QString::fromLatin1(name));
    }

    void BtnTxMainTsClick();
    void BtnRxMainTsClick();
    void BtnTxRandomClick();
    void BtnCopyTxToRxClick();
    void BtnCopyRxToTxClick();

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void ParamChange(framework::ui::TParamLink &link);
    std::int64_t Edited(std::uint16_t id) const;
    bool TxShown() const;
    void CombinationRefresh();
    void DummyRefresh();
    void RxModeRefresh();
    void DetectRangeRefresh();
    void TxRefresh();
    void RxRefresh();
    void SideRefresh(TChAssignInfo &data, bool tx);
    void PickSlots(TChAssignInfo &data, bool tx);

    TChAssignInfo FTxData;
    TChAssignInfo FRxData;
    bool FTxHidden = false;
    std::unique_ptr<framework::TIntParameter> FTxMainTpParam;
    std::unique_ptr<framework::TIntParameter> FTxMainTsParam;
    std::unique_ptr<framework::TIntParameter> FRxMainTsParam;
    std::unique_ptr<framework::TListParameter> FRxModeParam;
    std::unique_ptr<framework::TListParameter> FRxDetectParam;
    std::unique_ptr<framework::TIntParameter> FDetectNoParam;
    framework::TResultGrid *FGridTx = nullptr;
    framework::TResultGrid *FGridRx = nullptr;
};

} // namespace otn
