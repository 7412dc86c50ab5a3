// The stream entry editor ("Stream Control/Header"): edits one entry of the
// stream setting dialog's working set. Its "Control" page holds the name,
// frame size, gap or rate, burst and frame count; its "Header" page the
// header tabs, the bytes the module sends and the five field modifiers.
// Every change is written into the entry at once, the whole set is
// recomputed and the owner's stream list refreshed; OK only validates.
// Prev and Next move between the 16 streams without closing; Cancel
// restores only the stream shown.
#pragma once

#include "engine/StreamData.h"

#include "framework/ui/AppSettingDialog.h"

#include "ui/GapRange.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace framework::ui
{
class TQvPanelButton;
class TParamLink;
} // namespace framework::ui

namespace framework
{
class TForm_App;
class TParamMgr;
} // namespace framework

namespace ethernet
{

class TArpData;
class TFrame_HeaderTabs;
class TFrame_ModifierCustom;
class TFrame_ModifierMac;

// Flags of the change step.
inline constexpr int kEntryFormatChanged = 1;   // the frame format changed
inline constexpr int kEntryModifiersStored = 2; // a dialog wrote the modifiers
inline constexpr int kEntryNoStore = 4;         // the entry is up to date

// The header bytes of the entry as the editor shows them: two upper-case
// hex digits a byte, 16 to a line (CR LF between lines), one blank between
// bytes and two after the eighth of a line; the bytes that change from
// frame to frame (counted address bytes, active field modifiers, the ICMP
// checksum) read "XX".
std::string HeaderPatternText(TStreamEntry &entry);

// What the editor asks of the dialog that owns it.
struct TStreamEntryOwner {
    // The working set changed: refresh the stream list.
    std::function<void()> UpdateDisplay;
    // Write the working set into the parameters and send setting group 52
    // to the module (before a MAC resolve of the stream); false when the
    // module refused it.
    std::function<bool()> SendStreamSettings;
    // The dialog the editor was opened from. The editor's own pop-ups (the
    // modifier, field, frame format and resolve windows) are pop-ups of the
    // editor: the owner stays busy while the editor is open.
    QWidget *DialogOwner = nullptr;
};

class TForm_StreamEntry : public framework::TForm_DialogBase
{
  public:
    explicit TForm_StreamEntry(QWidget *owner);
    ~TForm_StreamEntry() override;

    framework::TForm_App *MainForm() const { return FMainForm; }
    void SetMainForm(framework::TForm_App *form) { FMainForm = form; }
    TStreamData *StreamData() const { return FStreamData; }
    void SetStreamData(TStreamData *data) { FStreamData = data; }
    TArpData *ArpResolveData() const { return FArpResolveData; }
    void SetArpResolveData(TArpData *data) { FArpResolveData = data; }
    const TStreamEntryOwner &EntryOwner() const { return FEntryOwner; }
    void SetEntryOwner(TStreamEntryOwner owner) { FEntryOwner = std::move(owner); }

    // Binds the links and builds the header tabs and modifier frames; once.
    void SetParameters(framework::TParamMgr &params) override;
    // Shows stream `stream_no` of the set; its backup is taken.
    void SetEntry(int stream_no, TStreamEntry &entry);
    // The backup back onto the entry of the set whose number it holds.
    void RestoreBackup();

    int StreamNo() const { return FStreamNo; }
    TStreamEntry *Entry() const { return FEntry; }

    // The handlers of the buttons and edits.
    void CmdOKClick();
    void CmdCancelClick();
    void BtnMoveClick(int step);
    void BtnFrameFormatClick();
    void BtnExportClick();
    void BtnImportClick();
    void BtnOpenFolderClick();
    void EditGapClick(TGapInput input);
    void EditBurstGapClick();
    void CmdEditNameClick();
    void EditNameClick();
    void BtnArpResolveClick();
    // A header tab's modifier button: 0 and 1 the address counters, 2-4 a
    // custom modifier, -1 a field without one.
    void EditModifier(int modifier_no, const std::string &header_name, const std::string &field_id);
    // A custom modifier frame's field button: the field chosen, or the
    // current one on Cancel.
    std::string SelectModifierField(int part_no, const std::string &field_id);

    // The pattern file's bytes become the stream's header; the messages of
    // a refused file are shown. True when taken.
    bool ImportPatternFile(const std::string &file_name);
    // The change step: store, recompute the set, refresh the owner's list
    // and show the entry again.
    void EntryChanged(int flags);
    // TStreamEntry::Validate: an error is shown and refuses, a warning asks.
    bool CheckEntry();
    // Shows another stream (Prev, Next) after its check.
    void GoToStream(int stream_no);

    // The controls, by their names.
    QTabWidget *SettingPages() const { return FSettingPages; }
    TFrame_HeaderTabs *HeaderPages() const { return FHeaderPages; }
    QWidget *PageHeaderPattern() const { return FPageHeaderPattern; }
    QWidget *PageModifiers() const { return FPageModifiers; }
    QPlainTextEdit *TxtHeaderPattern() const { return FTxtHeaderPattern; }
    QLabel *LblStreamNo() const { return FLblStreamNo; }
    QLabel *LblGap() const { return FLblGap; }
    QLabel *LblGapUnit() const { return FLblGapUnit; }
    QLabel *LblFrameCount() const { return FLblFrameCount; }
    QLabel *LblFrameCountUnit() const { return FLblFrameCountUnit; }
    QLabel *LblArpResolve() const { return FLblArpResolve; }
    QLineEdit *EditName() const { return FEditName; }
    QLineEdit *EditGap(TGapInput input) const { return FEditGap.at(static_cast<std::size_t>(input)); }
    QLineEdit *EditBurstGap() const { return FEditBurstGap; }
    QLineEdit *EditFrameSize() const { return FEditFrameSize; }
    framework::ui::TQvPanelButton *BtnPrev() const { return FBtnPrev; }
    framework::ui::TQvPanelButton *BtnNext() const { return FBtnNext; }
    framework::ui::TQvPanelButton *BtnFrameFormat() const { return FBtnFrameFormat; }
    framework::ui::TQvPanelButton *BtnImport() const { return FBtnImport; }
    framework::ui::TQvPanelButton *BtnExport() const { return FBtnExport; }
    framework::ui::TQvPanelButton *BtnGapType() const { return FBtnGapType; }
    TFrame_ModifierMac *GrpModifierMac(int index) const
    {
        return FGrpModifierMac.at(static_cast<std::size_t>(index));
    }
    TFrame_ModifierCustom *GrpModifierCustom(int index) const
    {
        return FModifierGroups.at(static_cast<std::size_t>(index));
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    void DisplayEntry();
    void ShowHeaderPattern();
    void PlaceHeaderPages(bool has_frame_data);
    void StoreEntry(int flags);
    void RefreshSet();
    void ClearResolve();
    framework::ui::TParamLink *Link(int item) const;
    void ShowLink(int item, std::int64_t value, bool enabled);
    void ShowError(const std::string &text) const;
    bool Ask(const std::string &text) const;
    // Runs a handler; an error is shown, never passed to Qt's event loop.
    template <typename Run> void Guarded(Run &&run);

    framework::TForm_App *FMainForm = nullptr;
    TStreamData *FStreamData = nullptr;
    TArpData *FArpResolveData = nullptr;
    TStreamEntryOwner FEntryOwner;
    int FStreamNo = 0;
    TStreamEntry *FEntry = nullptr;
    std::unique_ptr<TStreamEntry> FBackup;
    bool FDisplaying = false;

    QTabWidget *FSettingPages = nullptr;
    QWidget *FPageControl = nullptr;
    QWidget *FPageHeader = nullptr;
    TFrame_HeaderTabs *FHeaderPages = nullptr;
    QWidget *FPageHeaderPattern = nullptr;
    QWidget *FPageModifiers = nullptr;
    QPlainTextEdit *FTxtHeaderPattern = nullptr;
    QLabel *FLblStreamNo = nullptr;
    QLabel *FLblGap = nullptr;
    QLabel *FLblGapUnit = nullptr;
    QLabel *FLblFrameCount = nullptr;
    QLabel *FLblFrameCountUnit = nullptr;
    QLabel *FLblArpResolve = nullptr;
    QLineEdit *FEditName = nullptr;
    QLineEdit *FEditFrameSize = nullptr;
    QLineEdit *FEditFrameSizeFrom = nullptr;
    QLineEdit *FEditFrameSizeTo = nullptr;
    std::array<QLineEdit *, 3> FEditGap{};
    QLineEdit *FEditFrameCount = nullptr;
    QLineEdit *FEditBurstSize = nullptr;
    QLineEdit *FEditBurstGap = nullptr;
    framework::ui::TQvPanelButton *FBtnAutoName = nullptr;
    framework::ui::TQvPanelButton *FCmdEditName = nullptr;
    framework::ui::TQvPanelButton *FBtnFrameSizeType = nullptr;
    framework::ui::TQvPanelButton *FBtnGapType = nullptr;
    framework::ui::TQvPanelButton *FBtnBurst = nullptr;
    framework::ui::TQvPanelButton *FBtnPrev = nullptr;
    framework::ui::TQvPanelButton *FBtnNext = nullptr;
    framework::ui::TQvPanelButton *FBtnFrameFormat = nullptr;
    framework::ui::TQvPanelButton *FBtnExport = nullptr;
    framework::ui::TQvPanelButton *FBtnImport = nullptr;
    framework::ui::TQvPanelButton *FBtnOpenFolder = nullptr;
    std::array<TFrame_ModifierMac *, 2> FGrpModifierMac{};                       // GrpModifier1, 2
    std::array<TFrame_ModifierCustom *, kStreamModifierCount> FModifierGroups{}; // GrpModifier3-5
};

// Edits stream `stream_no` of the working set `data` modally, starting
// there (Prev and Next may move on); every change reaches `owner`. On any
// close but OK the stream shown last is restored. The dialog's result
// (QDialog::Accepted on OK).
int EditStreamEntry(QWidget *parent, framework::TForm_App *main_form, framework::TParamMgr &params,
                    TStreamData &data, TArpData *arp_data, int stream_no, TStreamEntryOwner owner);

} // namespace ethernet
