// The "Test Pattern" dialog of the builds with a PRBS client: the payload
// pattern, its inversion and the Word16 value (setting group 7).
#pragma once

#include "framework/ui/AppSettingDialog.h"

class QLabel;
class QLineEdit;

namespace framework::ui
{
class TQvPanelButton;
} // namespace framework::ui

namespace otn
{

class TForm_TestPattern : public framework::TForm_DialogBase
{
  public:
    explicit TForm_TestPattern(framework::TForm_App &owner);

    framework::ui::TQvPanelButton *BtnPayloadData() const { return FBtnPayloadData; }
    framework::ui::TQvPanelButton *BtnInvert() const { return FBtnInvert; }
    QLabel *LblInvert() const { return FLblInvert; }
    QLineEdit *EditWord16() const { return FEditWord16; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    // Invert for a PRBS payload, the Word16 value for "Word16".
    void UpdatePayload();

    framework::ui::TQvPanelButton *FBtnPayloadData = nullptr;
    framework::ui::TQvPanelButton *FBtnInvert = nullptr;
    QLabel *FLblInvert = nullptr;
    QLineEdit *FEditWord16 = nullptr;
};

} // namespace otn
