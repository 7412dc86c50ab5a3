// The setting dialogs behind the capture sheet's "Settings" button, one per
// capture type: "OH Capture Settings" (layer 1696, trigger position 1697,
// trigger type 1698), "Frame Capture Settings" (trigger position 1699,
// trigger type 1700 and the MFAS/OMFI value 1701) and "GMP Capture
// Settings" (layer 1702, trigger position 1703, trigger type 1704), all in
// setting group 40. The trigger types a layer cannot capture are disabled
// while that layer is chosen.
#pragma once

#include "framework/ParamKinds.h"
#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;

namespace framework::ui
{
class TQvPanelButton;
class TParamLink_List;
} // namespace framework::ui

namespace otn
{

// The value range of the frame capture's MFAS/OMFI setting for a trigger
// type: MFAS 0..255, OMFI 0..79 (0..31 on an OTU3 line); false for a type
// that takes no value.
bool FrameTriggerValueRange(int trigger, bool otu3, std::int64_t &min_value, std::int64_t &max_value);

// OH and GMP: a layer (a button, or a label when the build has one layer),
// the trigger type and the trigger position.
class TForm_CaptureSettingLayered : public framework::TForm_DialogBase
{
  public:
    framework::ui::TQvPanelButton *BtnLayer() const { return FBtnLayer; }
    QLabel *TxtLayer() const { return FTxtLayer; }
    framework::ui::TQvPanelButton *BtnTriggerType() const { return FBtnTriggerType; }
    framework::ui::TQvPanelButton *BtnTriggerPosition() const { return FBtnTriggerPosition; }
    framework::ui::TParamLink_List *TriggerLink() const { return FTriggerLink; }

  protected:
    TForm_CaptureSettingLayered(framework::TForm_App &owner, const char *name, const char *caption,
                                std::uint16_t layerId, std::uint16_t positionId, std::uint16_t triggerId);
    // Whether the trigger value may be chosen on the layer value.
    virtual bool TriggerValid(int layer, int trigger) const = 0;
    void InitControls() override;
    bool StoreValues() override;

  private:
    void LayerChanged();

    std::uint16_t FLayerId;
    std::uint16_t FPositionId;
    std::uint16_t FTriggerId;
    framework::ui::TQvPanelButton *FBtnLayer = nullptr;
    QLabel *FTxtLayer = nullptr;
    framework::ui::TQvPanelButton *FBtnTriggerType = nullptr;
    framework::ui::TQvPanelButton *FBtnTriggerPosition = nullptr;
    framework::ui::TParamLink_List *FLayerLink = nullptr;
    framework::ui::TParamLink_List *FTriggerLink = nullptr;
};

class TForm_CaptureSetting_OH : public TForm_CaptureSettingLayered
{
  public:
    explicit TForm_CaptureSetting_OH(framework::TForm_App &owner);

  protected:
    bool TriggerValid(int layer, int trigger) const override;
};

class TForm_CaptureSetting_GMP : public TForm_CaptureSettingLayered
{
  public:
    explicit TForm_CaptureSetting_GMP(framework::TForm_App &owner);

  protected:
    bool TriggerValid(int layer, int trigger) const override;
};

class TForm_CaptureSetting_Frame : public framework::TForm_DialogBase
{
  public:
    explicit TForm_CaptureSetting_Frame(framework::TForm_App &owner);

    QLabel *TxtLayer() const { return FTxtLayer; }
    framework::ui::TQvPanelButton *BtnTriggerType() const { return FBtnTriggerType; }
    framework::ui::TQvPanelButton *BtnTriggerPosition() const { return FBtnTriggerPosition; }
    QLineEdit *EditValue() const { return FEditValue; }
    QLabel *LblValue() const { return FLblValue; }
    // The value being edited (the copy of 1701).
    std::int64_t Value() const;

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void TriggerChanged();

    QLabel *FTxtLayer = nullptr;
    framework::ui::TQvPanelButton *FBtnTriggerType = nullptr;
    framework::ui::TQvPanelButton *FBtnTriggerPosition = nullptr;
    QLabel *FLblValue = nullptr;
    QLineEdit *FEditValue = nullptr;
    framework::ui::TParamLink_List *FTriggerLink = nullptr;
    // 1701 as it is edited: its range follows the trigger type.
    std::unique_ptr<framework::TIntParameter> FValueCopy;
};

} // namespace otn
