// "Capture Export": which files an export of the capture writes, the pcap
// file ("libpcap") and the three parts of the text file ("Table", "Selected
// bytes", "All bytes"). OK is enabled only while at least one is chosen;
// "Open Folder" shows the folder the exports go to. The dialog stores
// nothing itself: its owner reads FileTypes after OK.
#pragma once

#include "engine/CaptureExport.h"
#include "framework/ui/AppSettingDialog.h"

#include <QLabel>

namespace ethernet
{
namespace ui
{

class TForm_CaptureExport : public framework::TForm_DialogBase
{
  public:
    explicit TForm_CaptureExport(framework::TForm_App &owner);
    explicit TForm_CaptureExport(QWidget *owner);

    // Read from and written to the four toggles.
    TCaptureExportTypes FileTypes() const;
    void SetFileTypes(TCaptureExportTypes types);

    // Nothing to store or send: OK only closes.
    bool ApplySettings() override { return true; }

    void BtnToggleClick();
    void BtnFolderClick();

    QLabel *LblBinary = nullptr;
    QLabel *LblText = nullptr;
    framework::ui::TQvPanelButton *BtnLibpcap = nullptr;
    framework::ui::TQvPanelButton *BtnTable = nullptr;
    framework::ui::TQvPanelButton *BtnSelected = nullptr;
    framework::ui::TQvPanelButton *BtnAll = nullptr;
    framework::ui::TQvPanelButton *BtnFolder = nullptr;

  private:
    void FormCreate();
    // The toggles in the order of TCaptureExportType.
    framework::ui::TQvPanelButton *Toggle(int type) const;
};

} // namespace ui
} // namespace ethernet
