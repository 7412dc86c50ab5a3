// The FAWS enable dialog: the module's fault, alarm, warning and status
// enable registers on three tabs, all on one record.
#pragma once

#include "PageKit.h"
#include "cfp/CfpModule.h"

#include <QDialog>

#include <array>

class QPushButton;
class QStackedWidget;

namespace tobrel
{

class FawsDialog : public QDialog
{
  public:
    FawsDialog();

    // Shows the dialog modally on the module: the write's status for OK, 2
    // for Cancel.
    int Run(cfp::CfpModule &module);

    void done(int result) override;
    void reject() override { done(2); }

  private:
    void showHostLane();
    void showNetworkLane();
    void storeNetworkLane();
    void setAllLanes(int first, int rows, int32_t value);
    void apply();

    cfp::CfpModule *module_ = nullptr;
    int selectedTab_ = 0;
    cfp::FawsEnableRecord record_{};

    QTabBar *tabs_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    std::array<BoundPage *, 3> pages_{};
    LaneTabs *hostLanes_ = nullptr;
    std::array<QCheckBox *, 2> hostChecks_{};
    LaneTabs *networkLanes_ = nullptr;
    std::array<QCheckBox *, 24> networkChecks_{};
    QPushButton *apply_ = nullptr;
};

} // namespace tobrel
