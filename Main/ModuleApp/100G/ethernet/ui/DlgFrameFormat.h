// The frame format dialog: builds the header stack of a frame format from a
// palette, shows the stack from the top of the frame down (a click on a
// header removes it) and offers the three formats used last.
#pragma once

#include "engine/FrameData.h"
#include "engine/FrameDef.h"
#include "engine/FrameDef100G.h"

#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/Buttons.h"

#include <array>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace framework
{
class TParamMgr;
}

namespace ethernet
{

// One header of the stack: its button's tag is Layer x 16 + Index.
struct TStackButtonDef {
    int Layer;
    int Index;
    const char *Caption; // "%d" takes Index
    bool (*Present)(const TFrameStructure &, int index);
    // Null: the button does nothing.
    void (*Remove)(TFrameStructure &, int index);

    constexpr int Tag() const { return Layer * 16 + Index; }
};

// One palette button.
struct TPaletteButtonDef {
    const char *Name;
    const char *Caption;
    bool (*Enabled)(const TFrameStructure &);
    void (*Apply)(TFrameStructure &);
};

extern const std::array<TStackButtonDef, 23> kStackButtons;
extern const std::array<TPaletteButtonDef, 14> kPaletteButtons;

// The recent formats (header id lists) held in ID_RECENT_FRAME_FORMAT + 0..2.
constexpr int kRecentFormatCount = 3;

class TForm_DlgFrameFormat : public framework::TForm_DialogBase
{
  public:
    explicit TForm_DlgFrameFormat(QWidget *owner);
    ~TForm_DlgFrameFormat() override;

    const TFrameFormatDef *FrameDef() const { return FFrameDef; }
    void SetFrameDef(const TFrameFormatDef *def) { FFrameDef = def; }
    bool UseCustomHeader() const { return FUseCustomHeader; }
    void SetUseCustomHeader(bool use);

    void SetHeaderList(const THeaderList &header_list);
    void GetHeaderList(THeaderList &header_list) const;
    const TFrameStructure &FrameStructure() const { return FFrameStructure; }

    void LoadMru(const framework::TParamMgr &params);
    void SaveMru(framework::TParamMgr &params) const;
    const std::string &Mru(int index) const { return FMru.at(index); }

    int ShowModal() override;
    void CmdOKClick();
    void CmdCancelClick();

    // The stack buttons in tag order.
    const std::vector<framework::ui::TQvPanelButton *> &HeaderButtons() const { return FHeaderButtons; }
    framework::ui::TQvPanelButton *RecentButton(int index) const { return FBtnRecent.at(index); }
    QWidget *GrpFrameFormat() const { return FGrpFrameFormat; }

    // Brings the stack buttons, the palette and the notes up to the structure.
    void Rebuild();

  private:
    void Build();
    template <class F> void ChangeStructure(F change);
    void PlaceStack();
    void RecentClick(int index);
    void UpdateMru();

    const TFrameFormatDef *FFrameDef = nullptr;
    bool FUseCustomHeader = true;
    TFrameStructure FFrameStructure;
    std::array<std::string, kRecentFormatCount> FMru;
    std::array<framework::ui::TQvPanelButton *, kRecentFormatCount> FBtnRecent{};
    std::vector<framework::ui::TQvPanelButton *> FHeaderButtons;
    std::vector<framework::ui::TQvPanelButton *> FPalette; // kPaletteButtons order
    QWidget *FGrpFrameFormat = nullptr;
    QLabel *FPicPayload = nullptr;
    QLabel *FLblRecent = nullptr;
    framework::ui::TQvPanelButton *FBtnCustomHeader = nullptr;
    QLabel *FLblCustomHeaderInstruction = nullptr;
    framework::ui::TQvPanelButton *FBtnRemoveAll = nullptr;
};

} // namespace ethernet
