// Which lane marker each transmit lane carries: one cell a lane (its number
// and a button that picks the marker), presets, rotation and the overlap
// rule. The arithmetic is in free functions so that it tests as tables.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QWidget;

namespace framework
{
class TForm_App;
}

namespace framework::ui
{

class TQvPanelButton;

using TLaneMarkers = std::vector<std::uint8_t>;

// The presets, by the tag of their button.
enum TLanePreset : int { lpAscent = 0, lpDescent = 1, lpRandom = 2, lpOddEven = 3 };

// A uniform draw from 0 to n - 1.
using TLaneDraw = std::function<int(int n)>;

// The markers a preset gives for `lanes` lanes; always a permutation. Random
// exchanges each lane's marker in turn with that of a lane `draw` picks.
TLaneMarkers LanePreset(int preset, int lanes, const TLaneDraw &draw);
// Up (tag -1): lane i takes the marker of lane i + 1, the last lane lane 0's;
// down (tag 1): lane i takes the marker of lane i - 1, lane 0 the last one's.
TLaneMarkers RotateLanes(const TLaneMarkers &markers, int tag);
// Lane `lane` gets `marker`; without overlap the first lane that carried
// `marker` gets the lane's old marker.
TLaneMarkers ChooseLaneMarker(const TLaneMarkers &markers, int lane, std::uint8_t marker, bool allow_overlap);
// Whether two lanes carry the same marker.
bool HasOverlappingMarkers(const TLaneMarkers &markers);

class TForm_LaneMapping : public framework::TForm_DialogBase
{
  public:
    static constexpr int kCellWidth = 185; // `placeholder`, one lane's cell
    static constexpr int kCellHeight = 49;

    // The lanes and the column headings follow the startup mode of the
    // owner's channel.
    explicit TForm_LaneMapping(framework::TForm_App &owner);

    int LaneCount() const { return FLaneCount; }
    const TLaneMarkers &LaneMarkers() const { return FLaneMarker; }
    TQvPanelButton *LaneButton(int lane) const;
    QLabel *LaneLabel(int lane) const;
    TQvPanelButton *AllowOverlapButton() const { return FBtnAllowOverlap; }

    void BtnLaneMarkerClick(int lane);
    void BtnAllowOverlapClick();
    void BtnPresetClick(int tag);
    void BtnRotateClick(int tag);

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void ShowMarkers();

    int FLaneCount = 0;
    TLaneMarkers FLaneMarker;
    std::vector<TQvPanelButton *> FLaneButtons;
    std::vector<QLabel *> FLaneLabels;
    QWidget *FGrpLanes = nullptr;
    QWidget *FGrpControl = nullptr;
    QWidget *FPlaceholder = nullptr;
    QLabel *FLblMarkerLeft = nullptr;
    QLabel *FLblMarkerRight = nullptr;
    QLabel *FLblTxLane = nullptr;
    TQvPanelButton *FBtnLaneMarker = nullptr;
    TQvPanelButton *FBtnAllowOverlap = nullptr;
};

} // namespace framework::ui
