// The "Header" page of the stream entry editor: one tab per protocol header
// that a stream's frame format can hold. Each tab is driven by a THeaderTab:
// from the frame structure it decides whether it is shown, binds the fields
// of its header to its controls (TFieldBindings), marks the fields that a
// field modifier counts, and writes the edited values back on save. The
// editor that embeds the page reaches it through ShowEntry and SaveEntry and
// is reached through the callbacks.
#pragma once

#include "engine/FieldModifier.h"
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"
#include "ui/FieldBindings.h"

#include <QTabWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace framework
{
class TForm_App;
}

namespace ethernet
{

class THeaderPattern;
class TFrame_HeaderTabs;

// Which modifier a field's button stands for; filled by the editor's
// display step and passed to every tab in turn.
struct TModifierAssignment {
    struct TMacModifier {
        std::int32_t Number = 0;
        std::int32_t Type = ctFixed;
    };
    struct TCustomModifier {
        std::string FieldID; // cleared once a tab has shown it
        std::int32_t Type = ctFixed;
    };
    TMacModifier DA{0, ctFixed};
    TMacModifier SA{1, ctFixed};
    // The header whose MAC addresses DA and SA count ("MPLS-TP", "PBB",
    // "Ethernet"); empty until a header takes them.
    std::string MacHeader;
    std::array<TCustomModifier, kStreamModifierCount> Custom{};
    std::int32_t header_size = 0;
};

// What the page asks of the editor around it.
struct THeaderTabCallbacks {
    // The operator changed a bound value (the editor's change step).
    std::function<void()> Changed;
    // A modifier button: its number, the tab's header name, the field id.
    std::function<void(int modifier_no, const std::string &header_name, const std::string &field_id)>
        EditModifier;
    // The entry's header pattern (its automatic type fields); may be null.
    std::function<const THeaderPattern *()> Pattern;
    // The stream may be resolved in some address family.
    std::function<bool()> ResolveValid;
    // "MAC Resolve" on the Ethernet tab.
    std::function<void()> ArpResolve;
    // The window whose message boxes show binding errors.
    framework::TForm_App *MainForm = nullptr;
};

// One tab of the header page.
class THeaderTab
{
  public:
    THeaderTab(TFrame_HeaderTabs &owner, QWidget &tab);
    virtual ~THeaderTab();
    THeaderTab(const THeaderTab &) = delete;
    THeaderTab &operator=(const THeaderTab &) = delete;

    QWidget &Tab() const { return *FTab; }
    TFieldBindings &Bindings() { return *FBindings; }
    bool Visible() const;
    void SetVisible(bool visible);

    virtual void OnInitialize() {}
    virtual void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                            TModifierAssignment &mod_info)
    {
        (void)frame_data;
        (void)frame_structure;
        (void)mod_info;
    }
    virtual void OnSaveEntry(TFrameData &frame_data) { (void)frame_data; }
    // The tab's caption.
    virtual std::string HeaderName() const;

    // Binding errors pass on (EFieldDef).
    void ShowEntry(TFrameData &frame_data, const TFrameStructure &frame_structure,
                   TModifierAssignment &mod_info);
    void SaveEntry(TFrameData &frame_data);
    void ModifierButtonClick(int modifier_no, TFieldBinding &binding);

  protected:
    TFrame_HeaderTabs &Owner() const { return *FOwner; }
    // The control of the tab with that name, letter case ignored; null when
    // none (or not of type T).
    template <typename T = QWidget> T *Find(const std::string &name) const
    {
        return dynamic_cast<T *>(FindControl(name));
    }
    QWidget *FindControl(const std::string &name) const;
    // The field's modifier button: the control's name with "Btn" in place of
    // "Edit", "Grp" or "Btn" and "Mod" appended.
    QAbstractButton *ModButtonOf(const QWidget *ctrl) const;

    // EFieldDef "Field ID <id> is not found in the selected frame format"
    // for a field the frame data lacks, "Cannot bind a field for <id>" for
    // a writable field that no link fits.
    void BindField(TFrameData &frame_data, const std::string &field_id, int mod_type, int modifier_no,
                   QAbstractButton *modifier_button, QWidget *ctrl);
    // BindField on the named control and its modifier button, number -1.
    void BindNamed(TFrameData &frame_data, const std::string &field_id, const std::string &ctrl_name);
    // The DA and SA modifiers go to the outermost header with addresses.
    void AssignMacModifiers(TModifierAssignment &mod_info) const;
    // Visible rows one under the other from top.
    static int StackRows(const std::vector<QWidget *> &rows, int top);

  private:
    TFrame_HeaderTabs *FOwner;
    QWidget *FTab;
    std::unique_ptr<TFieldBindings> FBindings;
};

// A row of an MPLS-TP or MPLS label stack.
struct TLabelRow {
    QWidget *Panel = nullptr;
    QLineEdit *Label = nullptr;
    QLineEdit *Exp = nullptr;
    QLineEdit *Ttl = nullptr;
    QAbstractButton *LabelMod = nullptr;
    QAbstractButton *ExpMod = nullptr;
    QAbstractButton *TtlMod = nullptr;
};

class THeaderTab_MplsTp : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void OnInitialize() override;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;

    int FLabelCount = 0;
    bool FHasCW = false;
    std::array<TLabelRow, kMaxMplsTpLabels> FLabels{};

  private:
    int FRowTop = 0;
};

class THeaderTab_PBB : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void OnInitialize() override;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;

    struct TTagRow {
        QWidget *Panel = nullptr;
        QLineEdit *Pcp = nullptr;
        QLineEdit *Dei = nullptr;
        QLineEdit *Vid = nullptr;
        QLineEdit *Rsv = nullptr;
        QAbstractButton *TpidMod = nullptr;
        QAbstractButton *PcpMod = nullptr;
        QAbstractButton *DeiMod = nullptr;
        QAbstractButton *VidMod = nullptr;
        QAbstractButton *RsvMod = nullptr;
    };
    std::array<TTagRow, 2> FTags{}; // B, I

  private:
    int FRowTop = 0;
};

class THeaderTab_Ether : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void OnInitialize() override;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;
    void OnSaveEntry(TFrameData &frame_data) override;

    struct TVlanRow {
        QWidget *Panel = nullptr;
        QLabel *Label = nullptr;
        QLineEdit *Tpid = nullptr;
        QLineEdit *Pcp = nullptr;
        QLineEdit *Vid = nullptr;
        QAbstractButton *TpidMod = nullptr;
        QAbstractButton *PcpMod = nullptr;
        QAbstractButton *VidMod = nullptr;
    };
    int FVlanCount = 0;
    std::array<TVlanRow, 2> FVlan{};

  private:
    int FRowTop = 0;
    std::uint16_t FAutoEtherType = 0;
};

class THeaderTab_MplsIp : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void OnInitialize() override;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;

    int FLabelCount = 0;
    std::array<TLabelRow, kMaxMplsLabels> FLabels{};

  private:
    int FRowTop = 0;
};

class THeaderTab_IPv4 : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;
};

class THeaderTab_IPv6 : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;
};

class THeaderTab_ARP : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;
};

class THeaderTab_ICMPv4 : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;

    // The type field has no modifier button: never set.
    QAbstractButton *BtnTypeMod = nullptr;
};

class THeaderTab_ICMPv6 : public THeaderTab
{
  public:
    using THeaderTab::THeaderTab;
    void BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                    TModifierAssignment &mod_info) override;

    // The type, reserved and flag fields have no modifier buttons: never set.
    QAbstractButton *BtnTypeMod = nullptr;
    QAbstractButton *BtnResMod = nullptr;
    QAbstractButton *BtnRoutMod = nullptr;
    QAbstractButton *BtnSolicMod = nullptr;
    QAbstractButton *BtnOverMod = nullptr;
};

// The nine header tabs on one page control ("HeaderPages"), in the order
// MPLS-TP, PBB, Ethernet, MPLS, IPv4, IPv6, ARP, ICMPv4, ICMPv6. The editor
// may add pages of its own after them.
class TFrame_HeaderTabs : public QTabWidget
{
  public:
    explicit TFrame_HeaderTabs(QWidget *parent = nullptr);
    ~TFrame_HeaderTabs() override;

    THeaderTabCallbacks &Callbacks() { return FCallbacks; }
    void SetCallbacks(THeaderTabCallbacks callbacks) { FCallbacks = std::move(callbacks); }

    int HeaderTabCount() const { return static_cast<int>(FHeaderTabs.size()); }
    THeaderTab &HeaderTab(int index) const { return *FHeaderTabs.at(static_cast<std::size_t>(index)); }
    // A control of any tab by name, letter case ignored; null when none.
    QWidget *FindControl(const std::string &name) const;

    // Every tab in order shows the entry, or all are hidden without frame
    // data. A binding error is shown in a message box and ends the step:
    // false then.
    bool ShowEntry(TFrameData *frame_data, const TFrameStructure &frame_structure,
                   TModifierAssignment &mod_info);
    // The visible tabs write their values into the frame data; false (the
    // error shown) when a value is refused.
    bool SaveEntry(TFrameData &frame_data);

    // The editor's side, each guarded: an error is shown, never passed on.
    void DoChanged();
    void DoEditModifier(int modifier_no, const std::string &header_name, const std::string &field_id);
    void ShowError(const std::string &text) const;
    const THeaderPattern *Pattern() const;
    bool ResolveValid() const;

  private:
    template <typename Run> bool Guarded(Run &&run);

    THeaderTabCallbacks FCallbacks;
    std::vector<std::unique_ptr<THeaderTab>> FHeaderTabs;
};

} // namespace ethernet
