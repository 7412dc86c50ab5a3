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

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace framework
{
class TForm_App;
class TParamMgr;
} // namespace framework

namespace ethernet
{

class TArpData;

// What the editor asks of the dialog that owns it.
struct TStreamEntryOwner {
    // The working set changed: refresh the stream list.
    std::function<void()> UpdateDisplay;
    // Write the working set into the parameters and send setting group 52
    // to the module (before a MAC resolve of the stream); false when the
    // module refused it.
    std::function<bool()> SendStreamSettings;
    // The widget that owns the modifier dialogs (the stream setting dialog).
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

    void CmdOKClick();
    void CmdCancelClick();

  private:
    framework::TForm_App *FMainForm = nullptr;
    TStreamData *FStreamData = nullptr;
    TArpData *FArpResolveData = nullptr;
    TStreamEntryOwner FEntryOwner;
    int FStreamNo = 0;
    TStreamEntry *FEntry = nullptr;
    std::unique_ptr<TStreamEntry> FBackup;
};

// Edits stream `stream_no` of the working set `data` modally, starting
// there (Prev and Next may move on); every change reaches `owner`. On any
// close but OK the stream shown last is restored. The dialog's result
// (QDialog::Accepted on OK).
int EditStreamEntry(QWidget *parent, framework::TForm_App *main_form, framework::TParamMgr &params,
                    TStreamData &data, TArpData *arp_data, int stream_no, TStreamEntryOwner owner);

} // namespace ethernet
