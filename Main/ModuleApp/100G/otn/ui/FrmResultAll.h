// "Statistics": every OTN counter, monitor and status of the build on one
// page per layer (lane alignment, OTU, ODU, TCM, low-order ODU, GMP, GFP-T,
// client PCS lanes, Ethernet, test pattern). A row of toggle buttons
// chooses the page; each button's image is the LED of its page. Counter
// tables show current and accumulated values (one display type for all of
// them, switched by any table's button); lane tables show per lane the
// statuses, monitors and counters with their totals over all lanes.
#pragma once

#include "otn/ui/FrmResultCommonStatus.h"

#include <QLabel>
#include <QString>
#include <QTabWidget>

#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace framework::ui
{
class QvImageList;
class TQvPanelButton;
} // namespace framework::ui

namespace otn
{

constexpr std::int32_t kSheetIdStatistics = 8193;

// One row of a counter table: the counter of each column group; 255 when
// the group has none. A row with neither is a thin separator.
constexpr std::uint8_t kNoCounter = 255;
struct TCounterType {
    std::uint8_t index1;
    std::uint8_t index2;
};

// One column of a lane table.
struct TCounterColInfo {
    std::uint8_t CounterIndex; // a lane counter, 0..8
    framework::TCounterDataType DataType;
};

// A page with its button and grids.
struct TPanelSet {
    QWidget *panel = nullptr;
    framework::ui::TQvPanelButton *button = nullptr;
    std::vector<framework::TResultGrid *> grids;
    std::vector<int> row_count;
    bool autoLayout = true;
    int top_offset = 8;
};

class TFrame_ResultAll : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultAll(framework::TForm_App &owner);
    explicit TFrame_ResultAll(QWidget *parent = nullptr);
    ~TFrame_ResultAll() override;

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *measData, framework::TMeasControl &measCtrl) override;
    void OnInitialize() override;
    // The number of page buttons shown.
    int GetSubScreenNo() override;

    // The button's page becomes active, the button alone checked.
    void SelectPage(framework::ui::TQvPanelButton *button);
    // The HO (false) or the LO (true) GMP table.
    void ShowGmpGrid(bool lowOrder);
    framework::TCounterDisplayType DisplayType() const;
    // The caption a rotated header cell draws, if it has one.
    QString RotatedCaption(const framework::TResultGrid *grid, int col, int row) const;

    // --- State ------------------------------------------------------------------------
    std::vector<framework::TCounterDisplayButton *> CounterButtonList;
    bool FDisplayTypeChanged = true;
    std::vector<TPanelSet> PanelList;
    std::vector<TCounterType> ALARM_DISPLAY_ORDER_ODUH;
    std::vector<TCounterType> ERROR_DISPLAY_ORDER_ODUH;
    std::vector<TStatusIndex> STATUS_DISPLAY_ORDER_PCS;
    std::vector<TCounterType> ERROR_DISPLAY_ORDER_MAC;
    std::vector<TCounterType> ALARM_DISPLAY_ORDER_ODUL;
    int OversizeIndex = -1;
    struct TTotalInfo {
        QLabel *Value = nullptr;
        framework::TLedImage *Led = nullptr;
    };
    std::array<TTotalInfo, kLaneCounterCount> TotalInfo{};

    // --- The form ------------------------------------------------------------------
    QTabWidget *LayerPageControl = nullptr;
    QWidget *pageLLD = nullptr;
    QWidget *pageOTU = nullptr;
    QWidget *pageODU = nullptr;
    QWidget *pageTCM = nullptr;
    QWidget *pageODUL = nullptr;
    QWidget *pageGFPT = nullptr;
    QWidget *pageGMP = nullptr;
    QWidget *pagePCS = nullptr;
    QWidget *pageEthernet = nullptr;
    QWidget *pageTestPattern = nullptr;
    framework::ui::TQvPanelButton *btnLLD = nullptr;
    framework::ui::TQvPanelButton *btnOTUH = nullptr;
    framework::ui::TQvPanelButton *btnODUH = nullptr;
    framework::ui::TQvPanelButton *btnTCM = nullptr;
    framework::ui::TQvPanelButton *btnODUL = nullptr;
    framework::ui::TQvPanelButton *btnGMP = nullptr;
    framework::ui::TQvPanelButton *btnGFP = nullptr;
    framework::ui::TQvPanelButton *btnPCS = nullptr;
    framework::ui::TQvPanelButton *btnMac = nullptr;
    framework::ui::TQvPanelButton *btnTestPattern = nullptr;
    framework::ui::TQvPanelButton *btnGmpOtuH = nullptr;
    framework::ui::TQvPanelButton *btnGmpOduL = nullptr;
    QLabel *LblAlignment = nullptr;
    framework::TLedImage *ImgAlignment = nullptr;
    framework::TLedImage *ImgLol = nullptr;
    QWidget *PanelMsim = nullptr;
    QLabel *LblMsim = nullptr;
    framework::TLedImage *ImgMsim = nullptr;
    framework::TResultGrid *GridRx = nullptr;
    framework::TResultGrid *GridAlarmOTUH = nullptr;
    framework::TResultGrid *GridErrorOTUH = nullptr;
    framework::TResultGrid *GridAlarmODUH = nullptr;
    framework::TResultGrid *GridErrorODUH = nullptr;
    framework::TResultGrid *GridAlarmTCML = nullptr;
    framework::TResultGrid *GridAlarmTCMR = nullptr;
    framework::TResultGrid *GridErrorTCML = nullptr;
    framework::TResultGrid *GridErrorTCMR = nullptr;
    framework::TResultGrid *GridAlarmODUL = nullptr;
    framework::TResultGrid *GridErrorODUL = nullptr;
    framework::TResultGrid *GridGmpOtuH = nullptr;
    framework::TResultGrid *GridGmpOduL = nullptr;
    framework::TResultGrid *GridGmpAmp = nullptr;
    framework::TResultGrid *GridStatusGFPT = nullptr;
    framework::TResultGrid *GridAlarmGFPT = nullptr;
    framework::TResultGrid *GridErrorGFPT = nullptr;
    framework::TResultGrid *GridRxClient = nullptr;
    framework::TResultGrid *GridStatusPCS = nullptr;
    framework::TResultGrid *GridAll = nullptr;
    framework::TResultGrid *GridAlarmTestPattern = nullptr;
    framework::TResultGrid *GridErrorTestPattern = nullptr;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    // What a built table shows, for the update.
    struct TTable {
        framework::TResultGrid *grid;
        int page;
        std::vector<TCounterType> rows;
        int groups;   // column groups (1 or 2)
        int firstRow; // the first data row
        framework::TCounterDisplayButton *button;
    };
    struct TStatusTable {
        framework::TResultGrid *grid;
        int page;
        std::vector<TStatusIndex> rows;
    };
    struct TLaneTable {
        framework::TResultGrid *grid;
        int page;
        std::vector<TStatusIndex> statuses;
        std::vector<TMonitorIndex> monitors;
        std::vector<TCounterColInfo> columns;
        int firstCounterCol;
        framework::TCounterDisplayButton *button;
    };

    void Build();
    QWidget *AddPage(const char *name);
    framework::TResultGrid *AddGrid(QWidget *page, const char *name);
    framework::ui::TQvPanelButton *AddPageButton(const char *name, QWidget *page);
    void AddCounterTable(const QString &heading, framework::TResultGrid *grid, int page,
                         const std::vector<QString> &groups, const std::vector<QString> &removed,
                         const std::vector<TCounterType> &rows, int valueWidth, int captionWidth);
    void AddStatusTable(framework::TResultGrid *grid, int page, const std::vector<TStatusIndex> &rows);
    void BuildLaneGrid(framework::TResultGrid *grid, int page, const std::vector<TStatusIndex> &statuses,
                       const std::vector<TMonitorIndex> &monitors, const std::vector<TCounterIndex> &counters,
                       const std::vector<int> &widths);
    void AddRotatedHeader(framework::TResultGrid *grid, const QString &caption, int col);
    void DrawRotated(framework::TResultGrid *grid, QPainter &painter, int col, int row,
                     const QRect &rect) const;
    void LayoutPages();
    void PlaceTcmGrids();
    void ApplyDisplayType();
    void SetButtonLed(framework::ui::TQvPanelButton *button, int state);
    void DataTypeClicked(framework::TCounterDisplayButton &button);

    void ShowTable(TMeasDataOTN &data, const TTable &table, bool running, int &state);
    void ShowLaneTable(TMeasDataOTN &data, const TLaneTable &table, bool running, int &state);

    int FLanes = 0;
    bool FShown = false;
    framework::ui::QvImageList *FImages = nullptr;
    std::vector<TTable> FTables;
    std::vector<TStatusTable> FStatusTables;
    std::vector<TLaneTable> FLaneTables;
    std::set<std::pair<const framework::TResultGrid *, int>> FRotated; // header columns drawn turned
    std::vector<int> FPageState;
};

} // namespace otn
