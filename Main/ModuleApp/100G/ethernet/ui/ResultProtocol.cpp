/*
 * Hosts the ARP/ICMP and Ping sub-sheets in a tab control and relays the channel window's calls to
 * them. OnShow builds the tabs through AddResultProtocolSheet, which appends one FSheets entry per
 * tab, so a tab's index and its index in FSheets are the same number; UpdateResult and
 * GetActiveSheet rely on that. UpdateResult passes each measurement update on and turns the LED
 * number a sub-sheet reports into its tab icon by way of ImageList1. The protocol_page functions
 * keep no state: the window and the stream set come in as arguments.
 */
#include "ui/ResultProtocol.h"

#include "app/EthernetParams.h"
#include "engine/StreamParams.h"
#include "framework/MeasControl.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/PanelFonts.h"
#include "ui/FrmMain.h"
#include "ui/ResultArp.h"
#include "ui/ResultPing.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ethernet
{
namespace ui
{

using namespace framework;

namespace
{

// Ids kept as the tab page's "Tag" property and in TSubSheet::Id. Neither may be 0, which SheetTag
// returns for an index without a sheet.
constexpr std::uint32_t kSheetArp = 8212;
constexpr std::uint32_t kSheetPing = 8213;

// A 16 x 16 lamp: green while a function runs, grey while none does.
QPixmap ProtocolLamp(const QColor &color)
{
    QPixmap pm(kLedImageSize, kLedImageSize);
    // A new pixmap has undefined contents, so it is cleared before drawing. At 16 pixels the
    // outline runs from 1.5 to 14.5, which puts the one-pixel pen exactly on whole pixels.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(170), 1));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1.5, 1.5, kLedImageSize - 3, kLedImageSize - 3), 3, 3);
    return pm;
}

} // namespace

namespace protocol_page
{

framework::ui::TQvPanelButton *MakeButton(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new framework::ui::TQvPanelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    return b;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const char *caption)
{
    auto *l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    // Keeps a caption with markup characters from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

TStreamData *ImportStreams(TForm_100GMain *window, std::unique_ptr<TStreamData> &streams)
{
    if (window == nullptr)
        return nullptr;
    TStreamParams params(window->Ethernet().Parameters(), StreamParamID, StreamModifierParamID);
    if (streams) {
        // An existing set is updated in place, so pointers handed out earlier stay valid.
        streams->ImportParams(params);
    } else {
        if (window->Ethernet().FrameDef() == nullptr)
            return nullptr;
        streams = std::make_unique<TStreamData>(window->Ethernet().StartupMode(),
                                                window->Ethernet().FrameDef(), &params);
    }
    return streams.get();
}

bool StatusActive(TForm_100GMain *window, TStatusIndex status)
{
    // dynamic_cast of null gives null, so no window, no data and data of another type all count as
    // not active.
    auto *data = window != nullptr ? dynamic_cast<TMeasData100G *>(window->Ethernet().MeasData()) : nullptr;
    return data != nullptr && IsStatusActive(data->GetStatusValue(status, 0, 0, false));
}

} // namespace protocol_page

TFrame_ResultProtocol::TFrame_ResultProtocol(TForm_100GMain &owner) : TFrame_ResultBase(owner), FWindow(owner)
{
    setObjectName("Frame_ResultProtocol");
    if (PaneGeneral != nullptr)
        PaneGeneral->hide();
    // The lamps have to land at 4 and 5, the values of kProtocolLedRunning and kProtocolLedIdle,
    // so LedImages must supply four images before them.
    ImageList1 = LedImages();
    ImageList1.push_back(ProtocolLamp(QColor(0, 200, 0)));
    ImageList1.push_back(ProtocolLamp(QColor(160, 160, 160)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ProResultPages = new QTabWidget(this);
    ProResultPages->setObjectName("ProResultPages");
    ProResultPages->setFont(framework::ui::PageCaptionFont());
    layout->addWidget(ProResultPages);
}

void TFrame_ResultProtocol::OnShow()
{
    // Set before the sub-sheets are made, so that MainOwner() already answers while they are
    // constructed and shown.
    FMainOwner = &FWindow;
    AddResultProtocolSheet(kSheetArp, QStringLiteral("ARP/ICMP"),
                           [](TFrame_ResultProtocol &o) { return new TFrame_ResultARP(o); });
    AddResultProtocolSheet(kSheetPing, QStringLiteral("Ping"),
                           [](TFrame_ResultProtocol &o) { return new TFrame_ResultPing(o); });
    FArpSheet = FindResultSheet<TFrame_ResultARP>();
    FPingSheet = FindResultSheet<TFrame_ResultPing>();
    ActivateResultSheet<TFrame_ResultARP>();
}

TFrame_ResultBase *TFrame_ResultProtocol::AddResultProtocolSheet(std::uint32_t id, const QString &caption,
                                                                 const TProtocolSheetClass &sheetClass)
{
    auto *page = new QWidget;
    page->setProperty("Tag", id);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    ProResultPages->addTab(page, caption);
    TFrame_ResultBase *sheet = sheetClass(*this);
    sheet->setParent(page);
    sheet->setFont(font());
    layout->addWidget(sheet);
    // Added in step with addTab to keep both indices equal; -1 means no icon yet. The module link
    // and the native window come before OnShow.
    FSheets.push_back(TSubSheet{id, sheet, -1});
    sheet->SetCommControl(CommControl());
    sheet->winId();
    sheet->OnShow();
    return sheet;
}

TFrame_ResultBase *TFrame_ResultProtocol::GetResultSheet(int index) const
{
    if (index < 0 || index >= GetResultSheetCount())
        return nullptr;
    return FSheets[static_cast<std::size_t>(index)].Sheet;
}

TFrame_ResultBase *TFrame_ResultProtocol::GetActiveSheet() const
{
    return GetResultSheet(ProResultPages->currentIndex());
}

std::uint32_t TFrame_ResultProtocol::SheetTag(int index) const
{
    const TFrame_ResultBase *sheet = GetResultSheet(index);
    return sheet == nullptr ? 0 : FSheets[static_cast<std::size_t>(index)].Id;
}

int TFrame_ResultProtocol::SheetImageIndex(int index) const
{
    return GetResultSheet(index) == nullptr ? -1 : FSheets[static_cast<std::size_t>(index)].ImageIndex;
}

void TFrame_ResultProtocol::ActivateIndex(int index)
{
    ProResultPages->setCurrentIndex(index);
}

void TFrame_ResultProtocol::UpdateResult(TMeasDataProvider *data, TMeasControl &ctrl)
{
    SetTabLed(ctrl.IsStarted(mfGARP) || ctrl.IsStarted(mfPing) ? kProtocolLedRunning : kProtocolLedIdle);
    for (std::size_t i = 0; i < FSheets.size(); ++i) {
        TSubSheet &s = FSheets[i];
        // Cleared before the update, so that the LED read below comes from this pass.
        s.Sheet->ClearTabLed();
        s.Sheet->UpdateResult(data, ctrl);
        if (!s.Sheet->HasTabLed())
            continue;
        const int image = s.Sheet->TabLed();
        // The icon is replaced only when the number changes; a number outside ImageList1 is
        // remembered too, but shows no icon.
        if (image == s.ImageIndex)
            continue;
        s.ImageIndex = image;
        const bool known = image >= 0 && image < static_cast<int>(ImageList1.size());
        ProResultPages->setTabIcon(static_cast<int>(i),
                                   known ? QIcon(ImageList1[static_cast<std::size_t>(image)]) : QIcon());
    }
}

void TFrame_ResultProtocol::OnInitialize()
{
    for (TSubSheet &s : FSheets)
        s.Sheet->OnInitialize();
}

} // namespace ui
} // namespace ethernet
