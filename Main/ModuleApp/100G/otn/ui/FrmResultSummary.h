// "Summary": one LED per error, alarm or status item of the build, grouped
// by layer in small grids, each under a flat button that shows or hides it;
// the clock statuses, the frequency and the optical module's LOS of the
// common-status pane beside them. What grids and rows exist follows the
// build's layers and client.
#pragma once

#include "otn/ui/FrmResultCommonStatus.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace framework::ui
{
class TQvFlatButton;
}

namespace otn
{

constexpr std::int32_t kSheetIdSummary = 8201;

enum TItemType { tpCounter, tpStatus };

// One LED row that may combine two items.
class TOrItem
{
  public:
    TOrItem(bool pair, std::int32_t counter1, std::int32_t counter2, QString caption, TItemType tp,
            framework::TFrame_ResultBase *parent);
    // Either part in error: 2; else either in history: 3; else either
    // valid: 1; else 0.
    int GetLedStatus(TMeasDataOTN &data, framework::TMeasControl &ctrl) const;

    bool isPair;
    std::int32_t counter1;
    std::int32_t counter2;
    QString caption;
    TItemType tp;
    framework::TFrame_ResultBase *parent;
};

// One row of the client grid.
struct TSummaryItem {
    std::int32_t item;
    TItemType tp;
};

// The LED of a counter over its lanes (the data's lane count of the item).
int CounterLed(TMeasDataOTN &data, std::int32_t counter, bool counterRunning);

class TFrame_ResultSummary : public TFrame_ResultCommonStatus
{
    Q_OBJECT
  public:
    explicit TFrame_ResultSummary(framework::TForm_App &owner);
    explicit TFrame_ResultSummary(QWidget *parent = nullptr);
    ~TFrame_ResultSummary() override;

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *measData, framework::TMeasControl &measCtrl) override;
    int GetSubScreenNo() override { return 0; }

    void btnLLDClick();
    void btnOTU4Click();
    void btnODU4Click();
    void btnOPU4Click();
    void btnODU2eClick();
    void btnGMPHClick();
    void btnGMPLClick();
    void btnGFPTClick();
    void btnClientClick();
    void btnTestPatternClick();

    // --- Rows -------------------------------------------------------------------------
    std::vector<std::int32_t> opu4_order;
    std::vector<std::int32_t> opu4_status_order;
    std::vector<std::int32_t> odu2e_order;
    std::vector<TSummaryItem> client_order_v2;
    std::vector<std::unique_ptr<TOrItem>> ListGfpt;
    std::vector<std::unique_ptr<TOrItem>> ListGmpH;
    std::vector<std::unique_ptr<TOrItem>> ListGmpL;
    int OversizeIndex = -1;

    // --- The form ------------------------------------------------------------------
    framework::ui::TQvFlatButton *btnLLD = nullptr;
    framework::TResultGrid *GridLLD_L = nullptr;
    framework::TResultGrid *GridLLD_R = nullptr;
    framework::ui::TQvFlatButton *btnOTU4 = nullptr;
    framework::TResultGrid *GridOTU4_L = nullptr;
    framework::TResultGrid *GridOTU4_R = nullptr;
    framework::ui::TQvFlatButton *btnODU4 = nullptr;
    framework::TResultGrid *GridODU4 = nullptr;
    framework::TResultGrid *GridODU4TCM = nullptr;
    framework::ui::TQvFlatButton *btnOPU4 = nullptr;
    framework::TResultGrid *GridOPU4 = nullptr;
    framework::ui::TQvFlatButton *btnODU2e = nullptr;
    framework::TResultGrid *GridODU2e = nullptr;
    framework::TResultGrid *GridODU2eR = nullptr;
    framework::ui::TQvFlatButton *btnGMPH = nullptr;
    framework::TResultGrid *GridGMPH = nullptr;
    framework::ui::TQvFlatButton *btnGMPL = nullptr;
    framework::TResultGrid *GridGMPL = nullptr;
    framework::ui::TQvFlatButton *btnGFPT = nullptr;
    framework::TResultGrid *GridGFPT = nullptr;
    framework::ui::TQvFlatButton *btnClient = nullptr;
    framework::TResultGrid *GridClient = nullptr;
    framework::ui::TQvFlatButton *btnTestPattern = nullptr;
    framework::TResultGrid *GridTestPattern = nullptr;

  private:
    // One LED cell and what it shows.
    enum TRowKind { rkCounter, rkStatus, rkLaneStatus, rkPair };
    struct TLedRow {
        framework::TResultGrid *grid;
        int col, row;
        TRowKind kind;
        std::int32_t item;
        const TOrItem *pair;
    };
    struct TLayerRow {
        std::int32_t item;
        TItemType tp;
    };

    void Build();
    // A layer's rows in one grid or split over a left and a right one.
    void LayoutLayerGrid(framework::ui::TQvFlatButton *button, framework::TResultGrid *left,
                         framework::TResultGrid *right, const std::vector<TLayerRow> &rows, int split);
    void LayoutListGrid(framework::ui::TQvFlatButton *button, framework::TResultGrid *grid,
                        const std::vector<std::unique_ptr<TOrItem>> &list);
    void LayoutTcmGrids();
    void LayoutClientGrid();
    void SetupLedGrid(framework::TResultGrid *grid, int rows, int captionWidth);
    void AddLedRow(framework::TResultGrid *grid, int row, const QString &caption, TRowKind kind,
                   std::int32_t item, const TOrItem *pair);
    void Toggle(framework::TResultGrid *grid, framework::TResultGrid *other = nullptr);
    // Places the buttons column by column, top to bottom.
    void PlaceButtons();

    std::vector<TLedRow> FLedRows;
};

} // namespace otn
