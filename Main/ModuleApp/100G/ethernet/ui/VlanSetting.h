// The VLAN receive filter dialog ("Filter Setting (VLAN)"): up to 16
// combinations of one or two VLAN tags, opened from the port dialog's
// "VLAN" button. OK stores the filters in order (two tags first) without
// sending: they reach the module with the port dialog's group.
#pragma once

#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/ParamLink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace framework
{
class TListParameter;
} // namespace framework

namespace ethernet
{

class TStreamData;
class TForm_100GMain;
class TForm_PortSetting;

inline constexpr int kVlanFilterRows = 16;

// --- Rules (no widgets) -------------------------------------------------------------

// The TPID texts of a row whose stack changes from `from` to `to` tags
// (3: not in use).
void PresetVlanTpids(int from, int to, std::string &vlan1, std::string &vlan2);

// The tags of one stream: count (0, 1 or 2) and the TPIDs it carries.
struct TVlanTags {
    int Count = 0;
    int Tpid1 = 0;
    int Tpid2 = 0;
    friend bool operator==(const TVlanTags &, const TVlanTags &) = default;
};
// The streams as filters: a repeat of an earlier stream's tags counts as
// untagged; then two tags, one tag, none, each in stream order.
std::vector<TVlanTags> ImportedVlanFilters(const std::vector<TVlanTags> &streams);

// --- The dialog --------------------------------------------------------------------

class TForm_VLANSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_VLANSetting(QWidget *owner);
    ~TForm_VLANSetting() override;

    // The Ethernet window whose frame definition the stream import builds
    // on (none: Import does nothing).
    TForm_100GMain *MainForm() const { return FMainForm; }
    void SetMainForm(TForm_100GMain *form) { FMainForm = form; }

    struct TRow {
        framework::ui::TQvPanelButton *BtnStack = nullptr;
        QLineEdit *EditVLAN1 = nullptr;
        QLineEdit *EditVLAN2 = nullptr;
        QLineEdit *EditNone1 = nullptr;
        QLineEdit *EditNone2 = nullptr;
        framework::ui::TQvPanelButton *BtnNone = nullptr;
        QLabel *LblNo = nullptr;
    };
    const TRow &Row(int r) const { return FButtons[static_cast<std::size_t>(r)]; }
    QLineEdit *EditFilter() const { return FEditFilter; }
    framework::ui::TQvPanelButton *BtnImport() const { return FBtnImport; }
    QScrollArea *GrpFlowID() const { return FGrpFlowID; }
    int FilterCount() const { return FFilterCount; }

    void BtnImportClick();
    void BtnStackClick(int row);

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    class TStackLink;
    void FormCreate();
    void ApplyFilterCount();
    void UpdateRow(int r);
    int StackOf(int r) const;
    framework::ui::TParamLink_Int *TpidLink(int r, int tag) const;
    framework::ui::TParamLink_List *StackLink(int r) const;
    void ParamChanged(framework::ui::TParamLink &link);

    std::array<TRow, kVlanFilterRows> FButtons{};
    int FFilterCount = 0;
    std::array<int, kVlanFilterRows> FStackValue{};
    TForm_100GMain *FMainForm = nullptr;
    std::unique_ptr<TStreamData> FStreamData;
    framework::TListParameter *FVLANStackOriginalList = nullptr;

    QLineEdit *FEditFilter = nullptr;
    framework::ui::TQvPanelButton *FBtnImport = nullptr;
    QScrollArea *FGrpFlowID = nullptr;
};

// The port dialog's VLAN button: the filter dialog over the port dialog's
// parameters, shown modally.
void ShowVlanSettingFromPort(TForm_PortSetting &port);

} // namespace ethernet
