// The FAWS enable dialog: the module's fault, alarm, warning and status
// enable registers on three tabs, all on one record.
#pragma once

#include "PageKit.h"
#include "cfp/CfpModule.h"

#include <array>

class QGridLayout;
class QPushButton;
class QStackedWidget;

namespace tobrel
{

class FawsDialog : public TabbedDialog
{
  public:
    FawsDialog();

    // Shows the dialog modally on the module: the write's status for OK, 2
    // for Cancel.
    int Run(cfp::CfpModule &module);

  private:
    void showHostLane();
    void showNetworkLane();
    void storeNetworkLane();
    // "All On" and "All Off" of a lane page: ids of the two, its first entry
    // and its rows of ten lanes.
    void addLaneSwitches(QGridLayout &grid, int row, std::array<int, 2> ids, int first, int rows);
    void setAllLanes(int first, int rows, int32_t value);
    void apply();

    cfp::CfpModule *module_ = nullptr;
    cfp::FawsEnableRecord record_{};

    QStackedWidget *stack_ = nullptr;
    std::array<BoundPage *, 3> pages_{};
    LaneTabs *hostLanes_ = nullptr;
    std::array<QCheckBox *, 2> hostChecks_{};
    LaneTabs *networkLanes_ = nullptr;
    std::array<QCheckBox *, 24> networkChecks_{};
    QPushButton *apply_ = nullptr;
};

} // namespace tobrel
