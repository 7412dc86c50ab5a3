// The CTRL dialog: the module's hardware pins and its host and network lane
// control registers, on four tabs (only "Hardware Pin" without a module).
#pragma once

#include "PageKit.h"
#include "cfp/CfpModule.h"

#include <array>

class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tobrel
{

class CtrlDialog : public TabbedDialog
{
  public:
    CtrlDialog();

    // Shows the dialog modally on the module: the writes' status for OK, 2
    // for Cancel.
    int Run(cfp::CfpModule &module);

  private:
    void showTab(int tab);
    void refreshHardware();
    void refreshLanePages();
    void showHostLane();
    void showRxLane();
    // The writes of Apply and OK, stopping at the first failure.
    int32_t write();
    void apply();

    cfp::CfpModule *module_ = nullptr;
    bool present_ = false;

    cfp::CtrlPinRecord pins_{};
    cfp::HostControlRecord host_{};
    cfp::NetworkTxControlRecord tx_{};
    cfp::NetworkRxControlRecord rx_{};

    QStackedWidget *stack_ = nullptr;
    std::array<BoundPage *, 4> pages_{};
    LaneTabs *hostLanes_ = nullptr;
    QLineEdit *emphasis_ = nullptr;
    QComboBox *hostTxPrbs_ = nullptr;
    QComboBox *hostRxPrbs_ = nullptr;
    QCheckBox *hostLoopback_ = nullptr;
    std::array<QCheckBox *, cfp::kMaxLanes> txLanes_{};
    LaneTabs *rxLanes_ = nullptr;
    QLineEdit *phase_ = nullptr;
    QLineEdit *amplitude_ = nullptr;
    QPushButton *apply_ = nullptr;
};

} // namespace tobrel
