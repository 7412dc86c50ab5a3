// The "Stream" setting dialog: the settings common to the 16 streams of a
// channel through parameter links, the streams in a grid, and the actions on
// the set as a whole (enable, FCS error insertion, copy, move, test frame,
// MAC resolve, save and load). Everything edits a working copy of the set,
// which reaches the channel's parameters only when the dialog stores its
// values (OK or Apply).
#pragma once

#include "engine/Calc100G.h"
#include "engine/StreamData.h"
#include "framework/ui/AppSettingDialog.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;

namespace ethernet
{

class TArpData;
class TForm_100GMain;
class TStreamParams;

// "Total: " + the set's total rate in the control unit: grouped digits and
// the unit's decimals, trailing zeros cut down to one ("100.0", "12.340"),
// then " " and the unit.
std::string FormatTotalRate(double rate, TGapUnit unit);
// "Total " + the time (stepped from s to ms, us, ns while below 1, three
// decimals, the unit right after) + ", " + the frames ("1 frame",
// "1,000 frames").
std::string FormatTotalDuration(double seconds, double frames);

class TForm_StreamSetting : public framework::TForm_DialogBase
{
  public:
    static constexpr int kStreamCount = kStreamEntryCount;
    static constexpr int kFixedRows = 1;
    static constexpr int kColumnCount = 7;

    // Owned by the Ethernet window: the sets are built over its channel's
    // frame definition and the resolve works on its channel's ARP data.
    explicit TForm_StreamSetting(TForm_100GMain &owner);
    ~TForm_StreamSetting() override;

    // The working copy and the state of the last open or Apply.
    TStreamData &Data() { return *FData; }
    TStreamData &Backup() { return *FBackup; }
    TArpData *ArpResolveData() const { return FArpResolveData; }
    bool IsCmdOK() const { return FIs_CmdOK; }

    // --- Operations -----------------------------------------------------------------
    void UpdateDisplay();
    void UpdateList();
    void FetchInput();
    void SyncToData();
    void DataChanged();
    int SelectedStreamNo() const;
    void SelectStream(int stream_no);
    // Background and text colour of a cell as the grid paints it.
    void GridStreamGetCellColor(int row, int col, QColor &background, QColor &text) const;
    // Text colour of a data cell before the selection is applied.
    QColor CellTextColor(int stream_no, int col) const;

    bool ApplySettings() override;

    // --- Handlers -------------------------------------------------------------------
    void CmdOKClick();
    void CmdApplyClick();
    void BtnTestFrameClick();
    void BtnEditEntryClick();
    void BtnEnableClick();
    void BtnErrorInsClick();
    void BtnSelectionClick(int tag);
    void BtnCopyClick();
    void BtnMoveClick();
    void BtnSaveClick();
    void BtnLoadClick();
    void BtnArpResolveClick();

    // --- Controls -------------------------------------------------------------------
    framework::ui::TQvPanelButton *BtnGapUnit() const { return FBtnGapUnit; }
    framework::ui::TQvPanelButton *BtnStreamType() const { return FBtnStreamType; }
    framework::ui::TQvPanelButton *BtnDurationType() const { return FBtnDurationType; }
    framework::ui::TQvPanelButton *BtnTestPattern() const { return FBtnTestPattern; }
    QLineEdit *EditDurationCount() const { return FEditDurationCount; }
    QLineEdit *EditDurationTime() const { return FEditDurationTime; }
    QLineEdit *EditWord16() const { return FEditWord16; }
    QLabel *TxtTotalRate() const { return FTxtTotalRate; }
    QLabel *TxtTotalDuration() const { return FTxtTotalDuration; }
    QLabel *LblDurationUnit() const { return FLblDurationUnit; }
    QTableWidget *GridStream() const { return FGridStream; }
    framework::ui::TQvPanelButton *Button(const char *name) const;

    // The colours of the grid's cells.
    static QColor GrayTextColor() { return QColor(109, 109, 109); }
    static QColor ErrorTextColor() { return QColor(255, 0, 0); }
    QColor WindowTextColor() const;
    QColor HighlightColor() const;
    QColor HighlightTextColor() const;
    QColor GridColor() const;

  protected:
    void InitControls() override;
    bool StoreValues() override;
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void FormCreate(int mode, const TFrameFormatDef *def);
    void FormClose();
    // The working copy becomes the backup (after an apply).
    void TakeBackup();
    void LinkChanged(framework::ui::TParamLink &link);
    // Whether the operator lets the control settings be modified (asked only
    // when a rate unit meets several enabled streams).
    bool ConfirmControlChange() const;
    void PaintGrid();
    void ShowError(const std::string &text) const;
    bool Ask(const std::string &text) const;
    // Runs a handler; an exception becomes the application's error box.
    void Guarded(const std::function<void()> &action);
    std::unique_ptr<TStreamParams> MakeParams() const;
    // The set into the parameters, then setting group 52 to the module.
    bool ExportAndSend52(TStreamData &data);
    // The ARP resolve result of one stream cleared with restart.
    void ClearResolve(int stream_no);

    std::unique_ptr<TStreamData> FData;
    std::unique_ptr<TStreamData> FBackup;
    TArpData *FArpResolveData = nullptr;
    bool FIs_CmdOK = false;
    bool FClosed = false;
    int FSelectedRow = kFixedRows;

    framework::ui::TQvPanelButton *FBtnGapUnit = nullptr;
    framework::ui::TQvPanelButton *FBtnStreamType = nullptr;
    framework::ui::TQvPanelButton *FBtnDurationType = nullptr;
    framework::ui::TQvPanelButton *FBtnTestPattern = nullptr;
    QLineEdit *FEditDurationCount = nullptr;
    QLineEdit *FEditDurationTime = nullptr;
    QLineEdit *FEditWord16 = nullptr;
    QLabel *FTxtTotalRate = nullptr;
    QLabel *FTxtTotalDuration = nullptr;
    QLabel *FLblDurationUnit = nullptr;
    QTableWidget *FGridStream = nullptr;
    QMenu *FGridMenu = nullptr;
};

// The "Stream" button's dialog of a channel window (none without a Qt
// application, as a process without widgets opens no dialog).
std::unique_ptr<framework::IFormDialog> StreamSettingDialog(TForm_100GMain &owner);

} // namespace ethernet
