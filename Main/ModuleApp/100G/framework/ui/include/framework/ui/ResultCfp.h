// The "Opt" sheet: the optical transceiver of the measurement port, its
// alarm statuses, the received optical power per network lane and whether
// the optical output is on, with buttons that switch the output. The status
// list follows the kind of module inserted (CFP or QSFP+); without a usable
// module a notice replaces everything. The sheet also keeps the channel
// window's "Optical Output Off" title-bar indicator.
#pragma once

#include "framework/MeasData.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <QPixmap>
#include <QString>

#include <array>
#include <vector>

class QLabel;

namespace framework::ui
{

// The module kinds the sheet tells apart.
enum class TOptModuleKind { None, Cfp, Qsfp };

// The kind of module from the module-kind statuses: CFP, else QSFP+, else
// none (a QSFP+ adapter without a module counts as none).
TOptModuleKind OptModuleKind(const framework::TStatusValue &cfp, const framework::TStatusValue &qsfp);
// The five status rows of a kind (the CFP rows for none).
std::array<framework::TStatusIndex_Common, 5> OptStatusRows(TOptModuleKind kind);

class TFrame_ResultCfp : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    // The power rows follow the startup mode of the owner's channel.
    explicit TFrame_ResultCfp(framework::TForm_App &owner);
    // Without a channel window: `startupMode` gives the lane count.
    explicit TFrame_ResultCfp(int startupMode, QWidget *parent = nullptr);

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;

    // Switches the optical output: on for the "On" button (Tag 1).
    void BtnOptTxClick(TQvPanelButton *sender);

    int FMaxWaveCount = 0;
    int FOptIndicator = -1;
    // The indicator's text as last set (also without a channel window).
    QString IndicatorText;

    QLabel *PaneAbsent = nullptr;
    QWidget *PanePresent = nullptr;
    QLabel *LblCfpStatus = nullptr;
    framework::TResultGrid *GridCfpStatus = nullptr;
    QLabel *LblRxPower = nullptr;
    framework::TResultGrid *GridRxPower = nullptr;
    QLabel *LblTxOutput = nullptr;
    framework::TLedImage *PicTxOutput = nullptr;
    TQvPanelButton *BtnOptTxOn = nullptr;
    TQvPanelButton *BtnOptTxOff = nullptr;
    // 0 grey (output off), 1 green (output on).
    std::vector<QPixmap> OptImages;

  private:
    void Build(int startupMode);
    std::array<framework::TStatusIndex_Common, 5> FRows{};
};

} // namespace framework::ui
