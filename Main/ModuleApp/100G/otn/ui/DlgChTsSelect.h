// The "Tributary Slots" picker of the TP/TS dialog: 80 slot buttons, of
// which exactly TsCount are chosen; OK only then. TsCount and TsValues in;
// the chosen slots (ascending) out after OK.
#pragma once

#include "otn/engine/CalcOTN.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>

namespace framework
{
class TResultGrid;
} // namespace framework

namespace otn
{

class TForm_ChTsSelect : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ChTsSelect(QWidget *owner);

    int TsCount = 1;
    TTsNoArray TsValues{};

    int ShowModal() override;
    // Builds the buttons and the selection row as ShowModal does.
    void Arrange();
    void BtnAllOffClick();

    framework::ui::TQvPanelButton *Button(int ts) const { return FButtons[static_cast<std::size_t>(ts)]; }
    framework::TResultGrid *GridSelected() const { return FGridSelected; }
    int SelectedCount() const { return FSelectedCount; }

  private:
    void ButtonClick(int ts);
    void SelectionRefresh();

    std::array<framework::ui::TQvPanelButton *, kTsSlotCount> FButtons{};
    int FSelectedCount = 0;
    framework::TResultGrid *FGridSelected = nullptr;
    QWidget *FPlaceholder = nullptr;
};

} // namespace otn
