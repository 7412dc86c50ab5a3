// The clock dialog (button 6): frequency offset, clock source, Tx reference
// clock output and 10 MHz output. A new clock source stops every
// measurement and resends the whole channel setting, clock source first.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;

namespace framework
{
class TForm_App;
} // namespace framework

namespace ethernet
{

// What a new clock source asks of a clock dialog's apply: the clock group
// first, every setting group 0 to `last_group` after the dialog's own, and
// the owning channel's functions stopped and reset as at start-up.
void ResendAllForNewClockSource(framework::TForm_DialogBase &dialog, std::uint16_t last_group);

class TForm_ClockSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ClockSetting(framework::TForm_App &owner);
    ~TForm_ClockSetting() override;

    std::int64_t CurrentClockSource() const { return FCurrentClockSource; }
    std::int64_t CurrentClock10MH() const { return FCurrentClock10MH; }

    QLineEdit *EditOffset() const { return FEditOffset; }
    framework::ui::TQvPanelButton *BtnClockSource() const { return FBtnClockSource; }
    framework::ui::TQvPanelButton *BtnRefOutput() const { return FBtnRefOutput; }
    framework::ui::TQvPanelButton *Btn10MOutput() const { return FBtn10MOutput; }
    QLabel *TxtClockSource() const { return FTxtClockSource; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void UpdateOffsetEnabled();

    std::int64_t FCurrentClockSource = 0;
    std::int64_t FCurrentClock10MH = 0;
    QLineEdit *FEditOffset = nullptr;
    framework::ui::TQvPanelButton *FBtnClockSource = nullptr;
    framework::ui::TQvPanelButton *FBtnRefOutput = nullptr;
    framework::ui::TQvPanelButton *FBtn10MOutput = nullptr;
    QLabel *FTxtClockSource = nullptr;
};

std::unique_ptr<framework::IFormDialog> ClockSettingDialog(framework::TForm_App &owner);

} // namespace ethernet
