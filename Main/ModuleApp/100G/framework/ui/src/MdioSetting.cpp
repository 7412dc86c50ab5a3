/*
 * Shows a dialog that reads or writes one MDIO register through two fields and lists the module's
 * information block in a table. The text functions and MdioInformationRows turn raw bytes into
 * strings without touching a widget; FillInformation reads the block and puts their result into
 * the table. InitControls creates private parameters and links them to the fields built by
 * FormCreate. A write goes from the fields through the links into those parameters and on to the
 * comm control, while a read bypasses the parameters and works on the links' current values. The
 * links refer to the parameters, so they have to be cleared first.
 */
#include "framework/ui/MdioSetting.h"

#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/MdioBlock.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace framework::ui
{

namespace
{

using namespace mdio_block;
// One heading row plus the eight rows that MdioInformationRows returns.
constexpr int kGridRows = 9;

// A value in the module's byte order, converted as every module value.
std::uint32_t ModuleLong(std::span<const std::uint8_t> b, std::size_t at)
{
    std::uint32_t raw = 0;
    // Copied rather than read through a cast pointer, because values sit one byte behind a flag
    // and may be unaligned. The caller has to make sure that four bytes from this offset lie
    // inside the span.
    std::memcpy(&raw, b.data() + at, sizeof raw);
    return framework::NetToHostLong(raw);
}

std::uint16_t ModuleWord(std::span<const std::uint8_t> b, std::size_t at)
{
    std::uint16_t raw = 0;
    std::memcpy(&raw, b.data() + at, sizeof raw);
    return framework::NetToHostWord(raw);
}

// Prints a scaled whole number as a version: 12 with scale 10 and one digit gives "1.2", 105 with
// scale 100 and two digits gives "1.05". The digit count must match the zeros in the scale, or
// leading zeros of the fraction get lost.
std::string VersionText(std::uint32_t value, std::uint32_t scale, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%.*d", static_cast<int>(value / scale), digits,
                  static_cast<int>(value % scale));
    return text;
}

// MdioStateText indexes this table by bit number, 0 to 8, so the order is part of the decoding.
const char *const kNewStates[] = {"Initialize State", "Low-Power State",   "High-Power-up State",
                                  "TX-Off State",     "TX-Turn-on State",  "Ready State",
                                  "Fault State",      "Tx-Turn-off State", "High-Power-down State"};
// Indexed by the four-bit state code, 0 to 9; codes 10 to 15 have no entry and read as "Unknown".
const char *const kOldStates[] = {"Default value", "Initialize",     "Low-Power", "High-Power-up",
                                  "TX-Off",        "TX-Turn-on",     "Ready",     "Fault",
                                  "TX-Turn-off",   "High Power Down"};

} // namespace

std::string MdioTenthsText(std::uint32_t value)
{
    return VersionText(value, 10, 1);
}

std::string MdioHundredthsText(std::uint32_t value)
{
    return VersionText(value, 100, 2);
}

// The version is in tenths, so 12 stands for 1.2. From there on the state is one bit per state;
// below that, and also when the caller passes 0 for an unknown version, it is a code in the top
// four bits.
std::string MdioStateText(std::uint16_t state, std::uint32_t version)
{
    char text[64];
    if (version >= 12) {
        const char *name = "Unknown";
        // Searching from the top lets the highest set bit win: 0020h gives "Ready State", and
        // 0060h gives "Fault State" because bit 6 is met before bit 5. Bits above 8 are not looked
        // at, though the printed hex number includes them.
        for (int bit = 8; bit >= 0; --bit) {
            if ((state >> bit & 1) != 0) {
                name = kNewStates[bit];
                break;
            }
        }
        std::snprintf(text, sizeof text, "%04Xh: %s", static_cast<unsigned>(state), name);
        return text;
    }
    // The shift binds tighter than the mask, so 6000h yields code 6, "Ready".
    const unsigned code = state >> 12 & 0xF;
    const char *name = code < std::size(kOldStates) ? kOldStates[code] : "Unknown";
    return framework::IntToBin(code, 4) + "b: " + name;
}

// The text ends at the first zero byte, at kTextSize or at the end of the span, whichever comes
// first, so a field without a terminator is fine. Bytes outside printable ASCII become dots.
std::string MdioVendorText(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < kTextSize && bytes[i] != 0; ++i)
        text += bytes[i] < 32 || bytes[i] > 126 ? '.' : static_cast<char>(bytes[i]);
    return text;
}

// The same rows come back in the same order whatever was read; a value that cannot be shown is
// replaced by kMdioInvalidText, so the table keeps its shape after a failed read.
std::vector<std::pair<std::string, std::string>> MdioInformationRows(std::span<const std::uint8_t> block,
                                                                     bool read_ok)
{
    // A short answer is no record: nothing beyond what came is read.
    const bool whole = read_ok && block.size() >= mdio_block::kSize;
    // The length test has to come first, since it keeps the status word from being read out of a
    // short or empty block. Bit 0 of that word validates the whole record.
    const bool valid = whole && (ModuleWord(block, kStatusAt) & 1) != 0;
    // Each field starts with a flag byte whose bit 0 marks it as valid, and the data begins one
    // byte later. That is why the helpers below read from flagAt + 1.
    auto has = [&](std::size_t flagAt) { return valid && (block[flagAt] & 1) != 0; };
    auto value = [&](std::size_t flagAt) { return ModuleLong(block, flagAt + 1); };
    // Takes a function instead of a finished string, so that the field's bytes are not touched
    // unless its flag is set.
    auto shown = [&](std::size_t flagAt, auto text) {
        return has(flagAt) ? text() : std::string(kMdioInvalidText);
    };

    // An invalid version counts as 0, which makes the module state below decode as a four-bit
    // code.
    const std::uint32_t version = has(kMdioVersionAt) ? value(kMdioVersionAt) : 0;
    auto vendor = [&](std::size_t flagAt) {
        return shown(flagAt, [&] { return MdioVendorText(block.subspan(flagAt + 1, kTextSize)); });
    };
    return {
        {"MDIO Version", shown(kMdioVersionAt, [&] { return MdioTenthsText(value(kMdioVersionAt)); })},
        {"Vendor Name", vendor(kVendorNameAt)},
        {"Vendor Part Number", vendor(kVendorPartAt)},
        {"Vendor Serial Number", vendor(kVendorSerialAt)},
        {"Hardware Revision", shown(kHwRevisionAt, [&] { return MdioTenthsText(value(kHwRevisionAt)); })},
        {"Module Hardware Version",
         shown(kModuleHwAt, [&] { return MdioHundredthsText(value(kModuleHwAt)); })},
        {"Module Firmware Version",
         shown(kModuleFwAt, [&] { return MdioHundredthsText(value(kModuleFwAt)); })},
        {"Module State",
         shown(kModuleStateAt,
               [&] { return MdioStateText(static_cast<std::uint16_t>(value(kModuleStateAt)), version); })},
    };
}

std::unique_ptr<framework::IFormDialog> MdioSettingDialog(framework::TForm_App &owner)
{
    return dialog::OpenSettingDialog<TForm_MdioSetting>(owner);
}

TForm_MdioSetting::TForm_MdioSetting(framework::TForm_App &owner)
    : TForm_DialogBase(owner), FLocalParams(std::make_unique<framework::TParamMgr>(true))
{
    FormCreate();
}

// FLocalParams is destroyed as soon as this body ends, which makes this the last moment to drop
// the links in the right order.
TForm_MdioSetting::~TForm_MdioSetting()
{
    // The links go before the private parameters they point at.
    ParamLinks().Clear();
}

void TForm_MdioSetting::FormCreate()
{
    using dialog::NewLabel;
    setObjectName(QStringLiteral("Form_MdioSetting"));
    setWindowTitle(QStringLiteral("MDIO"));
    NewLabel(this, "LblAddress", QStringLiteral("Address"), {16, 16, 80, 30});
    FEditAddress = dialog::NewEdit(this, "EditAddress", {100, 16, 80, 30});
    NewLabel(this, "LblData", QStringLiteral("Hex"), {196, 16, 40, 30});
    FEditData = dialog::NewEdit(this, "EditData", {240, 16, 80, 30});
    FBtnWrite = dialog::NewButton(this, "BtnWrite", QStringLiteral("Write"), {340, 14, 91, 35});
    FBtnRead = dialog::NewButton(this, "BtnRead", QStringLiteral("Read"), {440, 14, 91, 35});
    QObject::connect(FBtnWrite, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnWriteClick(); });
    QObject::connect(FBtnRead, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnReadClick(); });
    NewLabel(this, "LblInformation", QStringLiteral("Information"), {16, 60, 200, 24});
    // Both header bars are hidden, so the headings take up row 0 as ordinary cells and the data
    // starts in row 1.
    FGridInformation = new QTableWidget(kGridRows, 2, this);
    FGridInformation->setObjectName(QStringLiteral("GridInformation"));
    FGridInformation->horizontalHeader()->hide();
    FGridInformation->verticalHeader()->hide();
    FGridInformation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGridInformation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGridInformation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGridInformation->horizontalHeader()->setDefaultSectionSize(140);
    FGridInformation->setColumnWidth(0, 220);
    FGridInformation->setColumnWidth(1, 220);
    QPalette pal = FGridInformation->palette();
    // The button colour as background makes the read-only table look like part of the dialog, not
    // like an input area.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    FGridInformation->setPalette(pal);
    FGridInformation->move(16, 86);
    // Sends the table's focus events through eventFilter, which switches the selection on and off.
    FGridInformation->installEventFilter(this);
    // Nothing here waits for a confirmation: the Write button sends at once, so closing is the one
    // common button left.
    CmdOK()->hide();
    CmdApply()->hide();
    CmdCancel()->setText(QStringLiteral("Close"));
}

void TForm_MdioSetting::InitControls()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Clearing the links before their parameters keeps them from pointing at deleted objects, and
    // clearing both lets this method run again without doubling entries.
    links.Clear();
    FLocalParams->Clear();
    framework::CreateMdioParameters(*FLocalParams);
    // Relies on CreateMdioParameters having made both IDs as integer parameters; another kind
    // would make the reference cast throw.
    auto &address =
        dynamic_cast<framework::TIntParameter &>(*FLocalParams->FindFromID(framework::ID_MDIO_ADDRESS));
    auto &value =
        dynamic_cast<framework::TIntParameter &>(*FLocalParams->FindFromID(framework::ID_MDIO_VALUE));
    // The link manager owns the link. The stored pointer is for BtnReadClick and goes stale when
    // the links are cleared.
    FParam_Address = &static_cast<framework::ui::TParamLink_Int &>(
        links.Add(std::make_unique<framework::ui::TParamLink_Int>(address, *FEditAddress)));
    FParam_Value = &static_cast<framework::ui::TParamLink_Int &>(
        links.Add(std::make_unique<framework::ui::TParamLink_Int>(value, *FEditData)));
    links.ShowValues();
    FillInformation();
}

void TForm_MdioSetting::FillInformation()
{
    std::array<std::uint8_t, mdio_block::kSize> block{};
    std::uint32_t size = 0;
    bool read = false;
    if (framework::TCommControl *comm = CommControl())
        read = comm->ReadMeasData(mdio_block::kItem, block.data(), static_cast<std::uint32_t>(block.size()),
                                  size);
    if (!read)
        qWarning("MDIO: the information block %u could not be read",
                 static_cast<unsigned>(mdio_block::kItem));
    else if (size < mdio_block::kSize)
        qWarning("MDIO: the information block came with %u of %u bytes", static_cast<unsigned>(size),
                 static_cast<unsigned>(mdio_block::kSize));
    // Limits the usable length to what really arrived and to the buffer, with 0 after a failed
    // read, so the zero filling is never taken for module data.
    const std::size_t got = read ? std::min<std::size_t>(size, block.size()) : 0;
    const auto rows = MdioInformationRows(std::span<const std::uint8_t>(block.data(), got), read);

    QTableWidget &grid = *FGridInformation;
    grid.setRowCount(std::max<int>(kGridRows, static_cast<int>(rows.size()) + 1));
    const char *const heads[] = {"Name", "Value"};
    for (int c = 0; c < 2; ++c) {
        // The table takes ownership of an item and deletes the one it replaces, so refilling does
        // not leak.
        auto *item = new QTableWidgetItem(QString::fromLatin1(heads[c]));
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        item->setTextAlignment(Qt::AlignCenter);
        grid.setItem(0, c, item);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        grid.setItem(row, 0, new QTableWidgetItem(QString::fromStdString(rows[r].first)));
        grid.setItem(row, 1, new QTableWidgetItem(QString::fromStdString(rows[r].second)));
    }
    // With the scroll bars off, the table must be exactly as large as its cells and frame, or rows
    // would be cut off.
    int gridWidth = 2 * grid.frameWidth();
    for (int c = 0; c < grid.columnCount(); ++c)
        gridWidth += grid.columnWidth(c);
    int gridHeight = 2 * grid.frameWidth();
    for (int r = 0; r < grid.rowCount(); ++r)
        gridHeight += grid.rowHeight(r);
    grid.setFixedSize(gridWidth, gridHeight);
    // The dialog grows with the table but keeps a minimum size. Two columns of 220 and a frame of
    // 1 make a table 442 wide; 16 + 442 + 120 is 578, so the width stays 712 and the Close button
    // goes to 611.
    setFixedSize(std::max(712, grid.x() + gridWidth + 120), std::max(213, grid.y() + gridHeight + 16));
    const int left = width() - 101;
    CmdCancel()->move(left, CmdCancel()->y());
    GridInformationExit();
}

void TForm_MdioSetting::BtnWriteClick()
{
    try {
        // Copies both fields into the private parameters. Text that cannot be converted throws
        // here, before anything is sent.
        ParamLinks().SaveValues();
        framework::TCommControl *comm = CommControl();
        if (comm == nullptr || !comm->SendParameters(framework::SETID_MDIO, *FLocalParams, nullptr))
            qWarning("MDIO: the register write was not sent");
    } catch (const framework::Exception &e) {
        qWarning("MDIO: the register write failed: %s", e.Message().c_str());
    }
}

// Reads the register named in the address field. On failure the data field keeps its old text and
// the log gets the address.
void TForm_MdioSetting::BtnReadClick()
{
    FParam_Address->FetchValue();
    const auto address = static_cast<std::uint32_t>(FParam_Address->CurrentValue());
    std::uint32_t reply = 0;
    framework::TCommControl *comm = CommControl();
    if (comm == nullptr || !comm->ReadDataEx32(mdio_block::kReadItem, address, reply)) {
        qWarning("MDIO: the register read of %04X failed", static_cast<unsigned>(address));
        return;
    }
    // Register values are 16 bits wide, so a reply of 0001A2B3h shows A2B3h. This sets the link's
    // value and its field; the parameter follows when BtnWriteClick saves.
    FParam_Value->SetCurrentValue(reply & 0xFFFF);
    FParam_Value->Update();
}

void TForm_MdioSetting::GridInformationEnter()
{
    FGridInformation->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Also called at the end of FillInformation, so the table starts without a selection; cells can be
// selected while it has the focus.
void TForm_MdioSetting::GridInformationExit()
{
    FGridInformation->clearSelection();
    FGridInformation->setSelectionMode(QAbstractItemView::NoSelection);
}

bool TForm_MdioSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGridInformation) {
        if (event->type() == QEvent::FocusIn)
            GridInformationEnter();
        else if (event->type() == QEvent::FocusOut)
            GridInformationExit();
    }
    // The event is passed on in every case, so the table still handles its own focus change.
    return TForm_DialogBase::eventFilter(watched, event);
}

} // namespace framework::ui
