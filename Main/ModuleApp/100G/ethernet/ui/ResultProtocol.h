// The "Protocol" sheet of the Ethernet channel window: a page control of its
// own with the "ARP/ICMP" sheet (which streams answer ARP/NDP and ping and
// send gratuitous ARP or NDP NS, with the start and stop of GARP sending) and
// the "Ping" sheet (the ping test: its settings, totals and reply history).
// The sub-sheets are result sheets like any other; the Protocol sheet hands
// them the module link and runs their update in tab order, showing each
// one's tab LED on its sub-tab.
#pragma once

#include "engine/MeasData100G.h"
#include "engine/StreamData.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTabWidget;

namespace ethernet
{

class TForm_100GMain;

namespace ui
{

// What the ARP/ICMP and Ping pages share.
namespace protocol_page
{
framework::ui::TQvPanelButton *MakeButton(QWidget *parent, const char *name, const char *caption);
QLabel *MakeLabel(QWidget *parent, const char *name, const char *caption);
// A page's stream set brought up to date from the window's parameters, or
// made from them over the window's frame definition; null (and nothing
// made) while there is no window or no frame definition.
TStreamData *ImportStreams(TForm_100GMain *window, std::unique_ptr<TStreamData> &streams);
// The status in the window's newest data is valid and active.
bool StatusActive(TForm_100GMain *window, TStatusIndex status);
} // namespace protocol_page

class TFrame_ResultProtocol;

// Makes a sub-sheet of the Protocol sheet.
using TProtocolSheetClass = std::function<framework::TFrame_ResultBase *(TFrame_ResultProtocol &owner)>;

// The images of the sheet's tab LEDs: the four LED colours, then 4 a protocol
// function running and 5 none running.
constexpr int kProtocolLedRunning = 4;
constexpr int kProtocolLedIdle = 5;

class TFrame_ResultProtocol : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultProtocol(TForm_100GMain &owner);

    // The Ethernet window that owns the sheet (set by OnShow).
    TForm_100GMain *MainOwner() const { return FMainOwner; }
    framework::TFrame_ResultBase *ArpSheet() const { return FArpSheet; }
    framework::TFrame_ResultBase *PingSheet() const { return FPingSheet; }

    // The two sub-sheets, the ARP tab active.
    void OnShow() override;
    // Own LED 4 while GARP or ping runs, else 5; then every sub-sheet.
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;
    void OnInitialize() override;
    bool HasTabLed() const override { return true; }

    // A new tab with the caption (Tag `id`, no image) holding a new sub-sheet
    // that fills it; the sheet is given the module link and shown.
    framework::TFrame_ResultBase *AddResultProtocolSheet(std::uint32_t id, const QString &caption,
                                                         const TProtocolSheetClass &sheetClass);
    int GetResultSheetCount() const { return static_cast<int>(FSheets.size()); }
    // Null outside 0 .. count - 1.
    framework::TFrame_ResultBase *GetResultSheet(int index) const;
    template <typename T> T *FindResultSheet() const
    {
        for (const TSubSheet &s : FSheets)
            if (auto *t = dynamic_cast<T *>(s.Sheet))
                return t;
        return nullptr;
    }
    template <typename T> void ActivateResultSheet()
    {
        for (std::size_t i = 0; i < FSheets.size(); ++i)
            if (dynamic_cast<T *>(FSheets[i].Sheet) != nullptr) {
                ActivateIndex(static_cast<int>(i));
                return;
            }
    }
    framework::TFrame_ResultBase *GetActiveSheet() const;
    // The sub-tab's id and its image (-1 none).
    std::uint32_t SheetTag(int index) const;
    int SheetImageIndex(int index) const;

    QTabWidget *ProResultPages = nullptr;
    std::vector<QPixmap> ImageList1;

  private:
    struct TSubSheet {
        std::uint32_t Id = 0;
        framework::TFrame_ResultBase *Sheet = nullptr; // owned by its tab page
        int ImageIndex = -1;
    };
    void ActivateIndex(int index);

    TForm_100GMain &FWindow;
    TForm_100GMain *FMainOwner = nullptr;
    framework::TFrame_ResultBase *FArpSheet = nullptr;
    framework::TFrame_ResultBase *FPingSheet = nullptr;
    std::vector<TSubSheet> FSheets;
};

} // namespace ui
} // namespace ethernet
