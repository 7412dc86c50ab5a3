// The "Test Pattern" dialog (button 10, group 10): the pattern sent and
// checked on every lane and its inversion on each side. "Square Wave" is
// offered only while at most 10 lanes are in use.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <memory>

namespace noframe
{

class TForm_TestPattern : public framework::TForm_DialogBase
{
  public:
    explicit TForm_TestPattern(framework::TForm_App &owner);

    framework::ui::TQvPanelButton *BtnTestPattern() const { return FBtnTestPattern; }
    framework::ui::TQvPanelButton *BtnInvertTx() const { return FBtnInvertTx; }
    framework::ui::TQvPanelButton *BtnInvertRx() const { return FBtnInvertRx; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();

    framework::ui::TQvPanelButton *FBtnTestPattern = nullptr;
    framework::ui::TQvPanelButton *FBtnInvertTx = nullptr;
    framework::ui::TQvPanelButton *FBtnInvertRx = nullptr;
};

std::unique_ptr<framework::IFormDialog> TestPatternDialog(framework::TForm_App &owner);

} // namespace noframe
