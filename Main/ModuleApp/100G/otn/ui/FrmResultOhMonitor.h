// The "Data Monitor" sheet of the OTN channel window: what the module
// receives now, refreshed every update tick from the data monitor part of
// the measurement data. Pages: the overhead bytes of one layer with the
// payload structure identifier, the trail trace identifiers of the section,
// path and six tandem-connection fields, the fault type and fault location
// messages of both directions, and 16 bytes of each frame row from a chosen
// column. The operator chooses the page, the layer (where the build has a
// low-order one), HEX or ASCII and can pause the display (the module's
// monitor runs on). The frame column is a module parameter the sheet sends
// itself.
#pragma once

#include "otn/engine/MeasDataOTN.h"

#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <array>
#include <cstdint>
#include <string>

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
    void LayerChanged(int layer_index);
    void TargetChanged();
    void UpdatePauseControls();
    void ShowFrameHeaders(bool keep_row);
    // The operator's position entry 1..4 x the row width.
    void EnterFramePosition(int entry);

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

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    void BuildPages();
    framework::ui::TQvPanelButton *Toggle(QWidget *parent, const char *caption, int x, int y, int w);
    void LayerClick(int layer_index);
    void ShowTti();
    void ShowFtfl();

    TForm_OTNMain &FMain;
    int FCurrentLayer = 0;
    TDataMonitorTarget FCurrentTarget = dmOther;
    int FPage = pgOH;
    bool FHasLowOrder = false;
    std::array<TDataMonitor::TBytes64, 8> FTtiData{};
    std::array<TDataMonitor::TFtfl, 2> FFtflData{};
};

} // namespace otn
