// The stream rate dialog ("Stream Rate"): changes the transmit rate of one
// stream while traffic runs, with a track bar and a numeric entry, in
// percent of the line rate. Every confirmed change goes to the module at
// once as the streams' fast settings (setting group 17); a drag of the
// track bar sends only when it ends.
#pragma once

#include "engine/StreamData.h"

#include "framework/ui/AppSettingDialog.h"

#include <memory>

class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

namespace framework
{
class TCommControl;
class TParamMgr;
} // namespace framework

namespace framework::ui
{
class TQvPanelButton;
}

namespace ethernet
{

class TForm_100GMain;

// The track bar's scale: position p stands for p / 9900 x 110 percent.
inline constexpr int kRatePositionMin = 1;
inline constexpr int kRatePositionMax = 9900;
inline constexpr double kRateFullScale = 110.0;

double RateOfPosition(int position);
// trunc(rate / 110 x 9900).
int PositionOfRate(double rate);
// The rate limited to the scale's range, 110 / 9900 to 110 percent.
double LimitRate(double rate);

class TForm_StreamRate : public framework::TForm_DialogBase
{
  public:
    // Owned by the Ethernet window; the streams are built over its channel's
    // frame definition.
    explicit TForm_StreamRate(TForm_100GMain &owner);
    ~TForm_StreamRate() override;

    // Prepares the streams (the control unit "Rate (%)", the controlled
    // stream's gap fixed, after the question); false when the dialog must
    // not be shown.
    bool SetParams(framework::TParamMgr &params, framework::TCommControl &comm);

    // The stream controlled: 3844 less one with Frame BERT off, else 0.
    int StreamIndex() const;
    double CurrentRate() const { return FCurrentRate; }
    TStreamData &Data() const { return *FData; }

    void BtnStreamClick();
    void EditRateClick();
    // The track bar moved (by a key, a click or a drag).
    void TbRateChange(int position);
    // The end of a drag.
    void TbRateReleased();

    framework::ui::TQvPanelButton *BtnStream() const { return FBtnStream; }
    framework::ui::TQvPanelButton *BtnClose() const { return FBtnClose; }
    QSlider *TbRate() const { return FTbRate; }
    QLineEdit *EditRate() const { return FEditRate; }

  protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    enum class TSource { Stream, TrackBar, Entry };

    void UpdateControls();
    void ShowRate(double rate, TSource source);
    void ApplyRate(bool send);
    // Exports the streams into the channel's parameters and sends `group`;
    // a refusal is shown.
    void ExportAndSend(std::uint16_t group, framework::TParamMgr *set);
    void ShowError(const std::string &text) const;
    bool Ask(const std::string &text) const;

    std::unique_ptr<TStreamData> FData;
    double FCurrentRate = 0;
    framework::TParamMgr *FParams = nullptr;
    framework::TCommControl *FComm = nullptr;
    bool FMovingBar = false;

    framework::ui::TQvPanelButton *FBtnStream = nullptr;
    framework::ui::TQvPanelButton *FBtnClose = nullptr;
    QSlider *FTbRate = nullptr;
    QWidget *FGrpRate = nullptr;
    QLineEdit *FEditRate = nullptr;
};

// The All Lanes sheet's Tx Rate button: the dialog owned by the channel
// window, shown modally when SetParams allows it; true when it was shown.
bool OpenStreamRateDialog(TForm_100GMain &owner);

} // namespace ethernet
