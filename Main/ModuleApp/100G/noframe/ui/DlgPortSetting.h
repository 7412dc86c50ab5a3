// The "Port" dialog (button 5, group 5): loopback and, on the 20-lane
// modules, the lane selection. A changed lane selection resets what
// depends on it; their groups go with group 5 in the same apply.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <memory>

class QLabel;

namespace noframe
{

class TForm_PortSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_PortSetting(framework::TForm_App &owner);

    framework::ui::TQvPanelButton *BtnMode() const { return FBtnMode; }
    framework::ui::TQvPanelButton *BtnLaneSelect() const { return FBtnLaneSelect; }
    QLabel *LblMode() const { return FLblMode; }
    QLabel *LblLaneSelect() const { return FLblLaneSelect; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    bool LaneSelectShown() const;

    std::int64_t FCurrentLaneSelect = 0;
    QLabel *FLblMode = nullptr;
    QLabel *FLblLaneSelect = nullptr;
    framework::ui::TQvPanelButton *FBtnMode = nullptr;
    framework::ui::TQvPanelButton *FBtnLaneSelect = nullptr;
};

std::unique_ptr<framework::IFormDialog> PortSettingDialog(framework::TForm_App &owner);

} // namespace noframe
