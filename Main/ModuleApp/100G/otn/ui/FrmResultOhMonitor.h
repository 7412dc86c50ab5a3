// The "Data Monitor" sheet of the OTN channel window: what the module
// receives now, refreshed every update tick from the data monitor part of
// the measurement data. Pages: the overhead bytes of one layer with the
// payload structure identifier, the trail trace identifiers of the section,
// path and six tandem-connection fields, the fault type and fault location
// messages of both directions, and 16 bytes of each frame row from a chosen
// column, the tributary-slot assignment of the low-order channels (builds
// with an ODTU layer) and the GMP stuff positions (builds with GMP). The
// operator chooses the page, the layer (where the build has a low-order
// one), HEX or ASCII, the stuff side (maximum or minimum) and can pause the
// display (the module's monitor runs on). The frame column and the stuff
// layer are module parameters the sheet sends itself; the stuff target is
// read by the window every tick (MonitorTarget).
#pragma once

#include "otn/engine/MeasDataOTN.h"

#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace otn
{

class TForm_OTNMain;

// The eight text rows of a trail trace field: HEX (8 bytes a row) or
// ASCII ("[0]=" and IS=, NS= of SAPI and DAPI, then the operator part);
// "--" in every row when the field is not valid.
std::array<std::string, 8> TtiRows(bool valid, const std::array<std::uint8_t, 64> &bytes, bool ascii);
// The 14 rows of a fault type and fault location message: FIF, OIF, then
// 12 rows of the operator part; "--" in every row when not valid.
std::array<std::string, 14> FtflRows(bool valid, const std::array<std::uint8_t, 128> &bytes, bool ascii);

// Where the stuff map's cells lie in its bitmap: a 40-pixel margin at the
// left and 16 pixels above.
inline constexpr int kStuffMapLeft = 40;
inline constexpr int kStuffMapTop = 16;

// The list index a click at (x, y) on the stuff map shows: the first listed
// position at or after the clicked cell, or the one before it when that is
// nearer (the earlier on equal distance), the last when all lie before;
// -1 for a click outside the map's cells or an empty list. `positions` is
// ascending.
int StuffPositionAt(const std::vector<int> &positions, const TStuffMapGeometry &geometry, int x, int y);
// Pages of `positions` listed `in_page` a page; at least 1.
int StuffPageCount(int positions, int in_page);

// The stuff map's image: drawn as it is whether enabled or not (it takes
// clicks only while enabled).
class TStuffMapImage : public QWidget
{
  public:
    using QWidget::QWidget;
    void SetImage(const QImage &image);
    const QImage &Image() const { return FImage; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QImage FImage;
};

class TFrame_ResultOhMonitor : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    enum TPage { pgOH, pgTTI, pgFTFL, pgFrame, pgStuff };

    explicit TFrame_ResultOhMonitor(TForm_OTNMain &owner);

    void OnShow() override;
    bool HasTabLed() const override { return false; }
    int GetSubScreenNo() override { return FPage; }
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;

    void ShowPage(int index);
    // With `send`, 322 goes to the module (the sheet's creation only sets
    // it: the link is not up yet, and the channel's settings follow anyway).
    void LayerChanged(int layer_index, bool send = true);
    void TargetChanged();
    void UpdatePauseControls();
    void ShowFrameHeaders(bool keep_row);
    // The operator's position entry 1..4 x the row width.
    void EnterFramePosition(int entry);
    // The map of the current layer from the data's stuff bits (an empty map
    // when not valid or without data); the set positions are listed.
    void DrawStuffMap(const TMeasDataOTN *data, bool valid);
    void UpdateStuffPages();
    void ShowStuffPage(int index);
    // A mouse press at (x, y) on the map image.
    void StuffMapClick(int x, int y);

    bool HasChMonitor() const { return FHasChMonitor; }
    bool HasStuffMonitor() const { return FHasStuffMonitor; }
    const std::vector<int> &StuffPositions() const { return FStuffPosition; }
    int StuffPage() const { return FStuffPage; }
    int StuffPageCount() const { return FStuffPageCount; }
    int StuffInPage() const { return FStuffInPage; }
    const QImage &StuffBitmap() const { return FStuffBitmap; }
    const TStuffMapGeometry &StuffGeometry() const { return FStuffGeometry; }

    int CurrentLayer() const { return FCurrentLayer; }
    TDataMonitorTarget MonitorTarget() const { return FCurrentTarget; }
    bool Paused() const { return CmdPause->Checked(); }
    void SetPaused(bool paused);
    std::int64_t FrameColumnNo() const;
    // Clamped to the column parameter's range, stored and sent to the module.
    void SetFrameColumnNo(std::int64_t value);
    // The column parameter and the row width of the current layer.
    std::uint16_t FrameColumnParam() const;
    int FrameRowWidth() const;

    // --- The form -------------------------------------------------------------------
    std::array<framework::ui::TQvPanelButton *, 5> FTabButtons{};
    framework::ui::TQvPanelButton *BtnLayerH = nullptr;
    framework::ui::TQvPanelButton *BtnLayerL = nullptr;
    framework::ui::TQvPanelButton *CmdPause = nullptr;
    QStackedWidget *Pages = nullptr;
    framework::TResultGrid *GridOH = nullptr;
    QLabel *TextPsiValue = nullptr;
    QLabel *TextPsiDescr = nullptr;
    std::array<framework::TResultGrid *, 2> FTtiGrid{};
    framework::ui::TQvPanelButton *BtnTtiHex = nullptr;
    framework::ui::TQvPanelButton *BtnTtiAscii = nullptr;
    std::array<framework::TResultGrid *, 2> FFtflGrid{};
    framework::ui::TQvPanelButton *BtnFtflHex = nullptr;
    framework::ui::TQvPanelButton *BtnFtflAscii = nullptr;
    framework::TResultGrid *GridFrame = nullptr;
    framework::ui::TQvPanelButton *CmdFrameFirst = nullptr;
    framework::ui::TQvPanelButton *CmdFramePrev = nullptr;
    framework::ui::TQvPanelButton *CmdFrameNext = nullptr;
    framework::ui::TQvPanelButton *CmdFrameLast = nullptr;
    QLineEdit *EditFramePosition = nullptr;
    // The channel monitor on the OH page (Tx, Rx).
    std::array<framework::TResultGrid *, 2> FChGrid{};
    std::array<QLabel *, 2> LblCh{};
    QLabel *LblMainTp = nullptr;
    QLabel *LblDummyTp = nullptr;
    // The Stuff page.
    TStuffMapImage *PicStuffMap = nullptr;
    framework::ui::TQvPanelButton *BtnStuffMax = nullptr;
    framework::ui::TQvPanelButton *BtnStuffMin = nullptr;
    QLabel *TxtCmValue = nullptr;
    framework::TResultGrid *GridStuffPosition = nullptr;
    framework::ui::TQvPanelButton *BtnStuffFirst = nullptr;
    framework::ui::TQvPanelButton *BtnStuffPrev = nullptr;
    framework::ui::TQvPanelButton *BtnStuffNext = nullptr;
    framework::ui::TQvPanelButton *BtnStuffLast = nullptr;
    QLineEdit *EditStuffPosition = nullptr;
    QLabel *TxtStuffPageCount = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    void BuildPages();
    framework::ui::TQvPanelButton *Toggle(QWidget *parent, const char *caption, int x, int y, int w);
    void LayerClick(int layer_index);
    void BuildChannelMonitor(QWidget *page, int top);
    void BuildStuffPage();
    void ShowChannels(const TMeasDataOTN &data);
    // The setting group of the parameter to the module; an error is shown.
    void SendGroupOf(std::uint16_t id);
    void ShowTti();
    void ShowFtfl();

    TForm_OTNMain &FMain;
    int FCurrentLayer = 0;
    TDataMonitorTarget FCurrentTarget = dmOther;
    int FPage = pgOH;
    bool FHasLowOrder = false;
    bool FHasChMonitor = false;
    bool FHasStuffMonitor = false;
    std::vector<int> FStuffPosition;
    int FStuffPageCount = 1;
    int FStuffPage = 0;
    QImage FStuffBitmap;
    int FStuffInPage = 0;
    TStuffMapGeometry FStuffGeometry{};
    std::array<TDataMonitor::TBytes64, 8> FTtiData{};
    std::array<TDataMonitor::TFtfl, 2> FFtflData{};
};

} // namespace otn
