/*
 * Runs the modal editor for one stream's control settings and frame header. EditStreamEntry gives
 * the form its stream set, main form and callbacks, then calls SetParameters and SetEntry; from
 * there the form edits the live TStreamEntry in the set, while FBackup holds a copy for a dialog
 * that is not accepted. A change in a control reaches EntryChanged, which stores the controls into
 * the entry, updates the set and lets DisplayEntry fill the controls again; FDisplaying keeps that
 * refill from counting as a new change. Button handlers run inside Guarded, which turns exceptions
 * into error messages.
 */
#include "ui/StreamEntry.h"

#include "app/EthernetParams.h"
#include "engine/ArpData.h"
#include "engine/Calc100G.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamFiles.h"
#include "framework/AppBase.h"
#include "framework/Exception.h"
#include "framework/FolderUtil.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SelectDialogs.h"
#include "ui/ArpResolve.h"
#include "ui/DialogControls.h"
#include "ui/DlgFrameFormat.h"
#include "ui/FieldSel.h"
#include "ui/HeaderTabs.h"
#include "ui/ModifierDialogs.h"
#include "ui/ModifierFrames.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace ethernet
{

namespace
{

using framework::ui::TQvPanelButton;

constexpr int kStreamEntryClientWidth = 1000;
constexpr int kStreamEntryClientHeight = 600;
// The buttons of the right column are 91 wide and end at 987, inside the 1000 wide client area.
// The setting pages run from 8 to 888, so they stop short of this column.
constexpr int kRightColumn = 896;

// The nine links of the "Control" page: items of stream 1.
constexpr std::array<int, 9> kControlItems = {
    stream_item::kAutoName,     stream_item::kFrameSizeType, stream_item::kFrameSizeValue,
    stream_item::kFrameSizeMin, stream_item::kFrameSizeMax,  stream_item::kGapSizeType,
    stream_item::kBurst,        stream_item::kFrameCount,    stream_item::kBurstSize};

const char *const kMsgTooShort = "Data is too short";
const char *const kMsgTooLong = "Data is too long";
const char *const kMsgReadError = "Error on reading data";
const char *const kMsgWriteError = "Error on writing file";
const char *const kMsgOverwrite = "Overwrite existing files?";
const char *const kMsgPingRunning = "Cannot execute \"MAC Resolve\", during \"Protocol Ping\" executing";

QLineEdit *StreamEntryNewEdit(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    // Nothing is typed into these edits. The name and the gaps change through the dialogs opened
    // by a click or Enter, the frame size, frame count and burst size through their parameter
    // links.
    edit->setReadOnly(true);
    return edit;
}

// Marks first to last, both included, clipped to the pattern. With first = -2 and last = 1 only
// bytes 0 and 1 are marked; a last below first, as a field of length 0 gives, marks nothing.
void MarkBytes(std::vector<bool> &varied, int first, int last)
{
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(varied.size()); ++i)
        varied[static_cast<std::size_t>(i)] = true;
}

// Tries to open the file for reading and takes success as the answer. A file that exists but
// cannot be opened therefore counts as not there, and BtnExportClick goes on to the write without
// asking.
bool PatternFileExists(const std::string &file_name)
{
    try {
        framework::TFileStream probe(file_name, framework::TFileStream::TMode::fmOpenRead);
        return true;
    } catch (const framework::Exception &) {
        return false;
    }
}

} // namespace

// Writes the exported pattern as hex, with "XX" for bytes that have no fixed value. The varied
// bytes are collected first, from the two MAC settings, the active modifiers and the ICMP
// checksum, and the text is then made in one pass over the exported count.
std::string HeaderPatternText(TStreamEntry &entry)
{
    std::array<std::uint8_t, kMaxPatternBytes> buffer{};
    const int count = entry.ExportPatternData(buffer);
    std::vector<bool> varied(static_cast<std::size_t>(count), false);
    if (entry.DA.SetType != ctFixed)
        MarkBytes(varied, entry.DA.Offset, entry.DA.Offset + entry.DA.Length - 1);
    // The source address follows the 6 bytes of the destination address, so its offset counts from
    // byte 6: offset 3 with length 3 marks bytes 9 to 11.
    if (entry.SA.SetType != ctFixed)
        MarkBytes(varied, 6 + entry.SA.Offset, 6 + entry.SA.Offset + entry.SA.Length - 1);
    // Modifier positions are in bits and the end bit is included. Bits 100 to 115 mark bytes 12 to
    // 14, so a byte that is only partly covered is shown as "XX" as a whole.
    for (const TFieldModifier &modifier : entry.Modifiers)
        if (modifier.IsActive())
            MarkBytes(varied, modifier.StartBit() / 8, modifier.EndBit() / 8);
    // An ICMP checksum also covers the data behind the header, so the header pattern alone does
    // not fix it. Its two bytes are marked whether or not a modifier is active; a bit offset of
    // 288 gives bytes 36 and 37. The ICMPv6 field is looked up only when there is no ICMPv4 one.
    if (!entry.HeaderPattern.IsImported() && entry.HeaderPattern.FrameData() != nullptr) {
        TFieldData *checksum = entry.FindField("ICMPV4_CHKSUM");
        if (checksum == nullptr)
            checksum = entry.FindField("ICMPV6_CHKSUM");
        if (checksum != nullptr)
            MarkBytes(varied, checksum->Offset / 8, checksum->Offset / 8 + 1);
    }
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The separator goes before the byte: a line break before bytes 16, 32 and so on, two
        // spaces before the ninth byte of a line, one space elsewhere, and none before byte 0.
        if (i > 0)
            text += i % 16 == 0 ? "\r\n" : i % 16 == 8 ? "  " : " ";
        if (varied[static_cast<std::size_t>(i)]) {
            text += "XX";
        } else {
            // Two hex digits and the terminating zero.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", buffer[static_cast<std::size_t>(i)]);
            text += hex;
        }
    }
    return text;
}

// Until SetEntry the backup is of no stream (-1): it is never restored and
// computes nothing, so its startup mode does not matter.
TForm_StreamEntry::TForm_StreamEntry(QWidget *owner)
    : framework::TForm_DialogBase(owner), FBackup(std::make_unique<TStreamEntry>(0, -1))
{
    Build();
}

TForm_StreamEntry::~TForm_StreamEntry() = default;

// Creates the controls without values: SetParameters links them to the parameters and DisplayEntry
// fills them. The order of the tabs matters only at the start, since PlaceHeaderPages finds its
// two pages by widget and not by number.
void TForm_StreamEntry::Build()
{
    setObjectName(QStringLiteral("Form_StreamEntry"));
    setWindowTitle(QStringLiteral("Stream Control/Header"));
    setFixedSize(kStreamEntryClientWidth, kStreamEntryClientHeight);
    CmdApply()->hide();
    // OK and Cancel are the editor's own: OK only validates.
    QObject::disconnect(CmdOK(), &TQvPanelButton::OnClick, this, nullptr);
    QObject::disconnect(CmdCancel(), &TQvPanelButton::OnClick, this, nullptr);
    // Connected after the disconnects above, which remove whatever ties these signals to the form
    // and would take these connections with them.
    connect(CmdOK(), &TQvPanelButton::OnClick, this, [this] { Guarded([this] { CmdOKClick(); }); });
    connect(CmdCancel(), &TQvPanelButton::OnClick, this, [this] { Guarded([this] { CmdCancelClick(); }); });
    CmdOK()->setGeometry(kRightColumn, 16, 91, 35);
    CmdCancel()->setGeometry(kRightColumn, 64, 91, 35);

    FLblStreamNo =
        dialog::NewLabel(this, "LblStreamNo", QStringLiteral("Stream 1"), QRect(kRightColumn, 130, 91, 24));
    FBtnPrev = dialog::NewButton(this, "BtnPrev", QStringLiteral("Prev"), QRect(kRightColumn, 160, 91, 35));
    FBtnPrev->setProperty("Tag", -1);
    FBtnNext = dialog::NewButton(this, "BtnNext", QStringLiteral("Next"), QRect(kRightColumn, 208, 91, 35));
    FBtnNext->setProperty("Tag", 1);
    connect(FBtnPrev, &TQvPanelButton::OnClick, this, [this] { Guarded([this] { BtnMoveClick(-1); }); });
    connect(FBtnNext, &TQvPanelButton::OnClick, this, [this] { Guarded([this] { BtnMoveClick(1); }); });

    FSettingPages = new QTabWidget(this);
    FSettingPages->setObjectName(QStringLiteral("SettingPages"));
    FSettingPages->setGeometry(8, 8, kRightColumn - 16, kStreamEntryClientHeight - 16);

    // --- "Control" ----------------------------------------------------------------------
    FPageControl = new QWidget;
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    FSettingPages->addTab(FPageControl, QStringLiteral("Control"));
    QWidget *p = FPageControl;
    constexpr int kLabelX = 16;
    constexpr int kCtrlX = 200;
    constexpr int kRow = 48;
    int y = 16;
    dialog::NewLabel(p, "LblName", QStringLiteral("Stream Name"), QRect(kLabelX, y, 170, 30));
    FBtnAutoName =
        dialog::NewButton(p, "BtnAutoName", QStringLiteral("Auto Name"), QRect(kCtrlX, y, 120, 35));
    FBtnAutoName->SetStyle(framework::ui::btToggle);
    FEditName = StreamEntryNewEdit(p, "EditName", QRect(kCtrlX + 130, y, 400, 30));
    FCmdEditName = dialog::NewButton(p, "CmdEditName", QStringLiteral("..."), QRect(kCtrlX + 540, y, 40, 35));
    connect(FCmdEditName, &TQvPanelButton::OnClick, this,
            [this] { Guarded([this] { CmdEditNameClick(); }); });
    y += kRow;
    dialog::NewLabel(p, "LblFrameSize", QStringLiteral("Frame Size"), QRect(kLabelX, y, 170, 30));
    FBtnFrameSizeType = dialog::NewButton(p, "BtnFrameSizeType", QString(), QRect(kCtrlX, y, 120, 35));
    FEditFrameSize = StreamEntryNewEdit(p, "EditFrameSize", QRect(kCtrlX + 130, y, 140, 30));
    // Lies exactly over EditFrameSize. DisplayEntry shows one of the two, depending on whether the
    // size is a single value or a range.
    FEditFrameSizeFrom = StreamEntryNewEdit(p, "EditFrameSizeFrom", QRect(kCtrlX + 130, y, 140, 30));
    dialog::NewLabel(p, "LblFrameSizeTo", QStringLiteral("to"), QRect(kCtrlX + 280, y, 30, 30));
    FEditFrameSizeTo = StreamEntryNewEdit(p, "EditFrameSizeTo", QRect(kCtrlX + 320, y, 140, 30));
    dialog::NewLabel(p, "LblFrameSizeUnit", QStringLiteral("byte"), QRect(kCtrlX + 470, y, 60, 30));
    y += kRow;
    FLblGap = dialog::NewLabel(p, "LblGap", QStringLiteral("Gap Size"), QRect(kLabelX, y, 170, 30));
    FBtnGapType = dialog::NewButton(p, "BtnGapType", QString(), QRect(kCtrlX, y, 120, 35));
    const std::array<const char *, 3> gap_names = {"EditGap", "EditGapFrom", "EditGapTo"};
    // The first two edits share x = 330, as only one of them is visible at a time. At 150 wide
    // they end at 480; the "to" label takes 482 to 512, the third edit 520 to 700, and the unit
    // starts at 710.
    const std::array<int, 3> gap_x = {kCtrlX + 130, kCtrlX + 130, kCtrlX + 320};
    for (std::size_t i = 0; i < FEditGap.size(); ++i) {
        // The first two end before the "to" between them and the third.
        FEditGap[i] = StreamEntryNewEdit(p, gap_names[i], QRect(gap_x[i], y, i < 2 ? 150 : 180, 30));
        FEditGap[i]->setProperty("Tag", static_cast<int>(i));
        // The edit is read-only, so eventFilter has to catch the click or Enter that opens the
        // keypad. The burst gap and the name get the same filter below.
        FEditGap[i]->installEventFilter(this);
    }
    dialog::NewLabel(p, "LblGapTo", QStringLiteral("to"), QRect(kCtrlX + 312 - 30, y, 30, 30));
    FLblGapUnit = dialog::NewLabel(p, "LblGapUnit", QStringLiteral("byte"), QRect(kCtrlX + 510, y, 80, 30));
    y += kRow;
    dialog::NewLabel(p, "LblBurst", QStringLiteral("Burst"), QRect(kLabelX, y, 170, 30));
    FBtnBurst = dialog::NewButton(p, "BtnBurst", QString(), QRect(kCtrlX, y, 120, 35));
    FBtnBurst->SetStyle(framework::ui::btToggle);
    y += kRow;
    FLblFrameCount =
        dialog::NewLabel(p, "LblFrameCount", QStringLiteral("Number of Frames"), QRect(kLabelX, y, 170, 30));
    FEditFrameCount = StreamEntryNewEdit(p, "EditFrameCount", QRect(kCtrlX, y, 260, 30));
    FLblFrameCountUnit =
        dialog::NewLabel(p, "LblFrameCountUnit", QStringLiteral("frame"), QRect(kCtrlX + 270, y, 80, 30));
    y += kRow;
    dialog::NewLabel(p, "LblBurstSize", QStringLiteral("Burst Size"), QRect(kLabelX, y, 170, 30));
    FEditBurstSize = StreamEntryNewEdit(p, "EditBurstSize", QRect(kCtrlX, y, 260, 30));
    dialog::NewLabel(p, "LblBurstSizeUnit", QStringLiteral("frame"), QRect(kCtrlX + 270, y, 80, 30));
    y += kRow;
    dialog::NewLabel(p, "LblBurstGap", QStringLiteral("Burst Gap"), QRect(kLabelX, y, 170, 30));
    FEditBurstGap = StreamEntryNewEdit(p, "EditBurstGap", QRect(kCtrlX, y, 260, 30));
    FEditBurstGap->installEventFilter(this);
    dialog::NewLabel(p, "LblBurstGapUnit", QStringLiteral("byte"), QRect(kCtrlX + 270, y, 80, 30));
    FEditName->installEventFilter(this);

    // --- "Header" -----------------------------------------------------------------------
    FPageHeader = new QWidget;
    FPageHeader->setObjectName(QStringLiteral("PageHeader"));
    FSettingPages->addTab(FPageHeader, QStringLiteral("Header"));
    FBtnFrameFormat = dialog::NewButton(FPageHeader, "BtnFrameFormat", QString(), QRect(8, 8, 860, 35));
    connect(FBtnFrameFormat, &TQvPanelButton::OnClick, this,
            [this] { Guarded([this] { BtnFrameFormatClick(); }); });
    FLblArpResolve = dialog::NewLabel(FPageHeader, "LblArpResolve", QStringLiteral("*MAC Resolved"),
                                      QRect(700, 48, 160, 24));
    FLblArpResolve->hide();
    FHeaderPages = new TFrame_HeaderTabs(FPageHeader);
    FHeaderPages->setGeometry(4, 72, kRightColumn - 28, kStreamEntryClientHeight - 130);

    FPageHeaderPattern = new QWidget;
    FPageHeaderPattern->setObjectName(QStringLiteral("PageHeaderPattern"));
    FHeaderPages->addTab(FPageHeaderPattern, QStringLiteral("Header Pattern"));
    FTxtHeaderPattern = new QPlainTextEdit(FPageHeaderPattern);
    FTxtHeaderPattern->setObjectName(QStringLiteral("TxtHeaderPattern"));
    FTxtHeaderPattern->setReadOnly(true);
    FTxtHeaderPattern->setGeometry(8, 8, 560, 400);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    FTxtHeaderPattern->setFont(mono);
    FBtnExport =
        dialog::NewButton(FPageHeaderPattern, "BtnExport", QStringLiteral("Export"), QRect(600, 8, 120, 35));
    FBtnImport =
        dialog::NewButton(FPageHeaderPattern, "BtnImport", QStringLiteral("Import"), QRect(600, 56, 120, 35));
    FBtnOpenFolder = dialog::NewButton(FPageHeaderPattern, "BtnOpenFolder", QStringLiteral("Open Folder"),
                                       QRect(600, 104, 120, 35));
    connect(FBtnExport, &TQvPanelButton::OnClick, this, [this] { Guarded([this] { BtnExportClick(); }); });
    connect(FBtnImport, &TQvPanelButton::OnClick, this, [this] { Guarded([this] { BtnImportClick(); }); });
    connect(FBtnOpenFolder, &TQvPanelButton::OnClick, this,
            [this] { Guarded([this] { BtnOpenFolderClick(); }); });

    FPageModifiers = new QWidget;
    FPageModifiers->setObjectName(QStringLiteral("PageModifiers"));
    FHeaderPages->addTab(FPageModifiers, QStringLiteral("Modifiers"));
    for (std::size_t i = 0; i < FGrpModifierMac.size(); ++i) {
        auto *frame = new TFrame_ModifierMac(FPageModifiers);
        frame->setObjectName(QStringLiteral("GrpModifier%1").arg(i + 1));
        frame->setGeometry(8, 8 + static_cast<int>(i) * 70, 840, 64);
        frame->SetRangeVisible(false);
        FGrpModifierMac[i] = frame;
    }
    // The numbering goes on at 3 after the two MAC frames, and y = 148 is 8 + 2 * 70, the first
    // position below them.
    for (std::size_t i = 0; i < FModifierGroups.size(); ++i) {
        auto *frame = new TFrame_ModifierCustom(FPageModifiers);
        frame->setObjectName(QStringLiteral("GrpModifier%1").arg(i + 3));
        frame->setGeometry(8, 148 + static_cast<int>(i) * 100, 840, 96);
        FModifierGroups[i] = frame;
    }

    FSettingPages->setCurrentIndex(0);
    FHeaderPages->setCurrentIndex(0);
}

// Runs a handler and reports what it throws. Qt does not support exceptions that leave a slot or
// an event handler, so new connections should go through here as well.
template <typename Run> void TForm_StreamEntry::Guarded(Run &&run)
{
    try {
        run();
    } catch (const std::exception &e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
}

// Without an application object the message is dropped silently.
void TForm_StreamEntry::ShowError(const std::string &text) const
{
    if (framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(FMainForm), text);
}

// No application object counts as "No": an existing file is then not overwritten, and an entry
// that validates only with a question is not accepted.
bool TForm_StreamEntry::Ask(const std::string &text) const
{
    return framework::AppInstance != nullptr &&
           framework::AppInstance->ShowQuestion(framework::ChannelOf(FMainForm), text);
}

// Binds the controls to the parameters and gives the header pages and modifier frames their
// callbacks. FMainForm must be set before, because its value is handed on here. The callbacks read
// FEntry when they run, so they follow a later SetEntry without being set again.
void TForm_StreamEntry::SetParameters(framework::TParamMgr &params)
{
    framework::TForm_DialogBase::SetParameters(params);
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Old links go first, so that a second call does not link the same controls twice.
    links.Clear();
    links.SetOnChange([this](framework::ui::TParamLink &) { Guarded([this] { EntryChanged(0); }); });
    // Runs parallel to kControlItems: the control at an index shows the item at that index, for
    // instance 5 for the gap type in both. A change to one list needs the same change to the
    // other.
    const std::array<QWidget *, 9> controls = {FBtnAutoName,       FBtnFrameSizeType, FEditFrameSize,
                                               FEditFrameSizeFrom, FEditFrameSizeTo,  FBtnGapType,
                                               FBtnBurst,          FEditFrameCount,   FEditBurstSize};
    for (std::size_t i = 0; i < kControlItems.size(); ++i) {
        // The links are made to the parameters of stream 1 whichever stream is being edited.
        // ShowLink puts the edited entry's value into the control and StoreEntry reads it back
        // into that entry. A parameter that is not found leaves its control without a link.
        framework::TParameter *param = params.FindFromID(StreamParamID(0, kControlItems[i]));
        if (param != nullptr)
            links.AddLink(*param, *controls[i]);
    }

    THeaderTabCallbacks callbacks;
    callbacks.Changed = [this] { EntryChanged(0); };
    callbacks.EditModifier = [this](int no, const std::string &header, const std::string &field) {
        EditModifier(no, header, field);
    };
    // Null while no entry is set, so the user of this callback has to test the result.
    callbacks.Pattern = [this]() -> const THeaderPattern * {
        return FEntry != nullptr ? &FEntry->HeaderPattern : nullptr;
    };
    // Resolving is possible when the stream qualifies for either IPv4 or IPv6.
    callbacks.ResolveValid = [this] {
        return FEntry != nullptr && (FEntry->HeaderPattern.IsArpValidStreamPre(true, FStreamNo, asIPv4) ||
                                     FEntry->HeaderPattern.IsArpValidStreamPre(true, FStreamNo, asIPv6));
    };
    callbacks.ArpResolve = [this] { Guarded([this] { BtnArpResolveClick(); }); };
    callbacks.MainForm = FMainForm;
    FHeaderPages->SetCallbacks(std::move(callbacks));

    const std::array<const char *, 2> mac_parts = {"DA", "SA"};
    for (std::size_t i = 0; i < FGrpModifierMac.size(); ++i) {
        FGrpModifierMac[i]->SetPartName(mac_parts[i]);
        FGrpModifierMac[i]->SetMainForm(FMainForm);
        FGrpModifierMac[i]->SetOnChange([this] { Guarded([this] { EntryChanged(0); }); });
    }
    for (std::size_t i = 0; i < FModifierGroups.size(); ++i) {
        // The part number is the frame's index in FModifierGroups and in the entry's Modifiers;
        // SelectModifierField uses it to tell a frame's own field from those of the others.
        FModifierGroups[i]->SetPartNo(static_cast<int>(i));
        FModifierGroups[i]->SetMainForm(FMainForm);
        FModifierGroups[i]->SetOnChange([this] { Guarded([this] { EntryChanged(0); }); });
        FModifierGroups[i]->SetOnFieldClick(
            [this](TFrame_ModifierCustom &, int part_no, std::string &field_id) {
                // If the selection throws, the assignment does not take place and the frame keeps
                // its field.
                Guarded([&] { field_id = SelectModifierField(part_no, field_id); });
            });
    }
}

framework::ui::TParamLink *TForm_StreamEntry::Link(int item) const
{
    return ParamLinks().FindFromID(StreamParamID(0, item));
}

// Puts a value into the control linked to an item of stream 1. A list link selects the value and
// an integer link takes it as a number; for another kind only the enabled state changes. An item
// without a link is ignored.
void TForm_StreamEntry::ShowLink(int item, std::int64_t value, bool enabled)
{
    framework::ui::TParamLink *link = Link(item);
    if (link == nullptr)
        return;
    if (auto *list = dynamic_cast<framework::ui::TParamLink_List *>(link))
        list->SelectValue(value);
    else if (auto *number = dynamic_cast<framework::ui::TParamLink_Int *>(link))
        number->SetCurrentValue(value);
    link->SetEnabled(enabled);
    link->Update();
}

// Makes a stream the edited one. The entry is kept by pointer and has to outlive its use here. The
// backup is taken before anything is edited and replaces the one before it, so a cancelled dialog
// gives back only the stream shown last; changes to streams left by Prev or Next stay.
void TForm_StreamEntry::SetEntry(int stream_no, TStreamEntry &entry)
{
    FStreamNo = stream_no;
    FEntry = &entry;
    FBackup = std::make_unique<TStreamEntry>(entry.StartupMode(), stream_no);
    FBackup->Copy(entry);
    DisplayEntry();
}

// Copies the backup over the entry it was taken from, found by its number in the set. Before the
// first SetEntry that number is -1 and nothing happens.
void TForm_StreamEntry::RestoreBackup()
{
    if (FStreamData != nullptr && FBackup->Number() >= 0)
        FStreamData->Entry(FBackup->Number()).Copy(*FBackup);
}

// Fills the controls from the entry, in numbered steps whose order matters: the label colours come
// before the blue of the resolve mark, and the header pages are filled before one of them is
// chosen. A call made while a display is under way returns at once.
void TForm_StreamEntry::DisplayEntry()
{
    if (FEntry == nullptr || FDisplaying)
        return;
    FDisplaying = true;
    // Clears the flag on each way out, including the early return after ShowEntry and an
    // exception. If it stayed set, EntryChanged would ignore later edits.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FDisplaying};
    TStreamEntry &entry = *FEntry;

    // 1. Number, Prev/Next, the labels' colour.
    FLblStreamNo->setText(QStringLiteral("Stream %1").arg(FStreamNo + 1));
    FBtnPrev->setEnabled(FStreamNo > 0);
    FBtnNext->setEnabled(FStreamNo < kStreamEntryCount - 1);
    // A stream that is not enabled gets grey captions, but its controls stay usable.
    const QColor text_colour = palette().color(entry.Enabled ? QPalette::Active : QPalette::Disabled,
                                               entry.Enabled ? QPalette::ButtonText : QPalette::WindowText);
    // findChildren looks through all levels, so labels on the header pages are coloured too.
    // FLblArpResolve is among them, which is why its blue is set again in step 10.
    for (QLabel *label : FSettingPages->findChildren<QLabel *>()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, text_colour);
        label->setPalette(pal);
    }
    FSettingPages->tabBar()->setTabTextColor(0, text_colour);
    FSettingPages->tabBar()->setTabTextColor(1, text_colour);

    // 2. The control page.
    const bool sync = FStreamData != nullptr && FStreamData->SyncRate;
    // Type 0 is a single value; another type is shown as a range from minimum to maximum. The same
    // holds for the gap.
    const bool random_size = entry.FrameSizeType != 0;
    const bool random_gap = entry.GapSizeType != 0;
    ShowLink(stream_item::kAutoName, entry.AutoName ? 1 : 0, true);
    FEditName->setText(QString::fromStdString(entry.Name()));
    FEditName->setFocusPolicy(entry.AutoName ? Qt::NoFocus : Qt::StrongFocus);
    {
        QPalette pal = FEditName->palette();
        pal.setColor(QPalette::Base, palette().color(entry.AutoName ? QPalette::Button : QPalette::Base));
        FEditName->setPalette(pal);
    }
    ShowLink(stream_item::kFrameSizeType, entry.FrameSizeType, true);
    ShowLink(stream_item::kFrameSizeValue, entry.FrameSizeValue, true);
    ShowLink(stream_item::kFrameSizeMin, entry.FrameSizeMin, true);
    // The maximum stays visible with a single size and is disabled instead. The minimum can stay
    // enabled, because its edit is hidden then.
    ShowLink(stream_item::kFrameSizeMax, entry.FrameSizeMax, random_size);
    FEditFrameSize->setVisible(!random_size);
    FEditFrameSizeFrom->setVisible(random_size);
    // While the set has SyncRate on, neither the gap type nor the frame count can be changed here.
    ShowLink(stream_item::kGapSizeType, entry.GapSizeType, !sync);
    const TGapUnitInfo &unit = GapUnitInfo[entry.GapInputUnit];
    FLblGap->setText(QString::fromLatin1(unit.Caption));
    FLblGapUnit->setText(QString::fromLatin1(unit.UnitName));
    const std::array<double, 3> gaps = {entry.GapInputValue, entry.GapInputMin, entry.GapInputMax};
    for (std::size_t i = 0; i < FEditGap.size(); ++i) {
        // StoreEntry asks for the precision in the same way to turn this text back into a number.
        // The two have to agree, or a refresh alone would change the gap.
        const int decimals = GapKeypadLimits(entry, static_cast<TGapInput>(i)).Precision;
        FEditGap[i]->setText(
            QString::fromStdString(framework::TRealParameter::ToDisplayValue(gaps[i], decimals)));
    }
    FEditGap[0]->setVisible(!random_gap);
    FEditGap[1]->setVisible(random_gap);
    framework::ui::EnableEdit(*FEditGap[2], random_gap);
    ShowLink(stream_item::kBurst, entry.Burst ? 1 : 0, true);
    ShowLink(stream_item::kFrameCount, entry.FrameCount, !sync);
    FLblFrameCount->setText(entry.Burst ? QStringLiteral("Number of Bursts")
                                        : QStringLiteral("Number of Frames"));
    FLblFrameCountUnit->setText(entry.Burst ? QStringLiteral("burst") : QStringLiteral("frame"));
    ShowLink(stream_item::kBurstSize, entry.BurstSize, entry.Burst);
    FEditBurstGap->setText(QString::number(entry.BurstGap));
    framework::ui::EnableEdit(*FEditBurstGap, entry.Burst);

    // 3.-7. The header page.
    FBtnFrameFormat->setText(QString::fromStdString(entry.HeaderPattern.FrameFormatStr()));
    // An imported pattern is treated as having no frame data: the structure stays empty and the
    // header pattern page comes before the modifiers.
    TFrameData *frame_data = entry.HeaderPattern.IsImported() ? nullptr : entry.HeaderPattern.FrameData();
    TFrameStructure structure;
    if (frame_data != nullptr)
        structure.Import(frame_data->HeaderList());
    TModifierAssignment assignment;
    // 0 and 1 are the modifier numbers of the destination and source address, the same that
    // EditModifier takes.
    assignment.DA = {0, entry.DA.SetType};
    assignment.SA = {1, entry.SA.SetType};
    for (std::size_t i = 0; i < assignment.Custom.size(); ++i) {
        const TFieldModifier &modifier = entry.Modifiers[i];
        // An inactive modifier passes an empty field id, so a field it named earlier does not
        // count as assigned.
        assignment.Custom[i].FieldID = modifier.IsActive() ? modifier.FieldID : std::string();
        assignment.Custom[i].Type = modifier.SetType;
    }
    assignment.header_size = entry.GetHeaderSize();
    // Hiding the shown tab lets the page control pick another: the rule
    // below starts from the page shown before.
    QWidget *const shown = FHeaderPages->currentWidget();
    // A field that cannot be bound has been reported: the step ends there.
    if (!FHeaderPages->ShowEntry(frame_data, structure, assignment))
        return;

    for (TFrame_ModifierMac *frame : FGrpModifierMac)
        frame->SetHeaderName(assignment.MacHeader);
    FGrpModifierMac[0]->ShowSettings(entry.DA);
    FGrpModifierMac[1]->ShowSettings(entry.SA);
    for (std::size_t i = 0; i < FModifierGroups.size(); ++i)
        FModifierGroups[i]->ShowSettings(entry.Modifiers[i], frame_data, assignment.header_size);

    // 8.-9. Page order, the pattern, import.
    PlaceHeaderPages(frame_data != nullptr);
    ShowHeaderPattern();
    FBtnImport->setVisible(entry.HeaderPattern.IsImported());
    // Goes back to the page shown before, looked up by widget since PlaceHeaderPages may have
    // moved it. If it is hidden now, the next visible tab is taken, wrapping round: with 8 tabs
    // and tab 6 hidden, 7 is tried, then 0, 1 and so on. With no page before, current is -1 and
    // the search starts at 0.
    const int current = shown != nullptr ? FHeaderPages->indexOf(shown) : -1;
    if (current >= 0 && FHeaderPages->isTabVisible(current)) {
        FHeaderPages->setCurrentIndex(current);
    } else {
        const int count = FHeaderPages->count();
        for (int k = 1; k <= count; ++k) {
            const int index = (current + k + count) % count;
            if (FHeaderPages->isTabVisible(index)) {
                FHeaderPages->setCurrentIndex(index);
                break;
            }
        }
    }

    // 10. A newly resolved destination address.
    bool resolved = false;
    // The address counts as newly resolved while the result is valid and IsMacUpdate is set. OK,
    // Cancel and a move to another stream call ClearArpResolveUpdateFlag, and an edit drops the
    // result by ClearResolve.
    if (FArpResolveData != nullptr) {
        const TArpData::TResult &result = FArpResolveData->Result.at(static_cast<std::size_t>(FStreamNo));
        resolved = result.Valid && result.IsMacUpdate;
    }
    FLblArpResolve->setVisible(resolved);
    {
        QPalette pal = FLblArpResolve->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        FLblArpResolve->setPalette(pal);
    }
    // The colour is set in both cases, so that blue from an earlier display is taken back. Where
    // the address group or one of its edits is not found, the step is skipped.
    for (const char *name : {"EditHi", "EditLo"}) {
        QWidget *da = FHeaderPages->FindControl("GrpMacDa");
        auto *edit = da != nullptr ? da->findChild<QLineEdit *>(QString::fromLatin1(name)) : nullptr;
        if (edit == nullptr)
            continue;
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, resolved ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
        edit->setPalette(pal);
    }
}

// Puts the modifiers before the pattern when there is frame data, else the pattern first. The pair
// is put back at the lower of its two positions, so the tabs before it do not move: with the
// pattern at 6 and the modifiers at 7, frame data makes it modifiers 6 and pattern 7.
void TForm_StreamEntry::PlaceHeaderPages(bool has_frame_data)
{
    const int pattern = FHeaderPages->indexOf(FPageHeaderPattern);
    const int modifiers = FHeaderPages->indexOf(FPageModifiers);
    const int first = std::min(pattern, modifiers);
    QWidget *const lead = has_frame_data ? FPageModifiers : FPageHeaderPattern;
    if (FHeaderPages->indexOf(lead) == first)
        return;
    QWidget *const other = lead == FPageModifiers ? FPageHeaderPattern : FPageModifiers;
    // Removing a tab can change the current page, so the shown one is remembered and chosen again
    // at the end.
    QWidget *const shown = FHeaderPages->currentWidget();
    const QString lead_text =
        lead == FPageModifiers ? QStringLiteral("Modifiers") : QStringLiteral("Header Pattern");
    const QString other_text =
        lead == FPageModifiers ? QStringLiteral("Header Pattern") : QStringLiteral("Modifiers");
    // removeTab takes the page out without deleting it, but the caption is lost and has to be
    // given again.
    FHeaderPages->removeTab(FHeaderPages->indexOf(lead));
    FHeaderPages->removeTab(FHeaderPages->indexOf(other));
    FHeaderPages->insertTab(first, lead, lead_text);
    FHeaderPages->insertTab(first + 1, other, other_text);
    if (shown != nullptr && FHeaderPages->indexOf(shown) >= 0)
        FHeaderPages->setCurrentWidget(shown);
}

// Uses FEntry without a test; DisplayEntry, its caller, has already returned if there is no entry.
void TForm_StreamEntry::ShowHeaderPattern()
{
    QString text = QString::fromStdString(HeaderPatternText(*FEntry));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FTxtHeaderPattern->setPlainText(text);
}

// Copies the controls into the entry, the reverse of DisplayEntry. FEntry must be set. The header
// fields are stored only when the pattern has frame data and is not imported, and the modifiers
// only when the flags do not say that they are stored already.
void TForm_StreamEntry::StoreEntry(int flags)
{
    TStreamEntry &entry = *FEntry;
    const framework::ui::TParamLinkMgr &links = ParamLinks();
    // An item without a link keeps the value the entry already has.
    const auto value = [&links](int item, std::int64_t fallback) {
        return links.FindFromID(StreamParamID(0, item)) != nullptr ? links.GetIntValue(StreamParamID(0, item))
                                                                   : fallback;
    };
    entry.AutoName = value(stream_item::kAutoName, entry.AutoName ? 1 : 0) != 0;
    entry.FrameSizeType = static_cast<int>(value(stream_item::kFrameSizeType, entry.FrameSizeType));
    entry.FrameSizeValue = static_cast<int>(value(stream_item::kFrameSizeValue, entry.FrameSizeValue));
    entry.FrameSizeMin = static_cast<int>(value(stream_item::kFrameSizeMin, entry.FrameSizeMin));
    entry.FrameSizeMax = static_cast<int>(value(stream_item::kFrameSizeMax, entry.FrameSizeMax));
    entry.GapSizeType = static_cast<int>(value(stream_item::kGapSizeType, entry.GapSizeType));
    // All three gaps are read, the hidden ones too, so that switching between a single value and a
    // range brings back what was set before.
    const std::array<double *, 3> gaps = {&entry.GapInputValue, &entry.GapInputMin, &entry.GapInputMax};
    for (std::size_t i = 0; i < FEditGap.size(); ++i) {
        const int decimals = GapKeypadLimits(entry, static_cast<TGapInput>(i)).Precision;
        *gaps[i] = framework::TRealParameter::FromDisplayValue(FEditGap[i]->text().toStdString(), decimals);
    }
    entry.Burst = value(stream_item::kBurst, entry.Burst ? 1 : 0) != 0;
    entry.FrameCount = value(stream_item::kFrameCount, entry.FrameCount);
    entry.BurstSize = value(stream_item::kBurstSize, entry.BurstSize);
    entry.BurstGap =
        framework::TIntParameter::FromDisplayValue(FEditBurstGap->text().toStdString(), framework::fpDecimal);
    TFrameData *frame_data = entry.HeaderPattern.IsImported() ? nullptr : entry.HeaderPattern.FrameData();
    if (frame_data != nullptr)
        FHeaderPages->SaveEntry(*frame_data);
    // EditModifier has already written the modifier into the entry, while the frames still show
    // the old one. Saving them here would undo the change.
    if ((flags & kEntryModifiersStored) != 0)
        return;
    FGrpModifierMac[0]->SaveSettings(entry.DA);
    FGrpModifierMac[1]->SaveSettings(entry.SA);
    for (std::size_t i = 0; i < FModifierGroups.size(); ++i)
        FModifierGroups[i]->SaveSettings(entry.Modifiers[i]);
}

// A resolved address belongs to the settings it was resolved for, so an edit of the stream drops
// the result.
void TForm_StreamEntry::ClearResolve()
{
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveData(true, FStreamNo);
}

// The set is updated first, so that both the owner's display and this form read the entry after
// the change has been worked in.
void TForm_StreamEntry::RefreshSet()
{
    if (FStreamData != nullptr)
        FStreamData->Update();
    if (FEntryOwner.UpdateDisplay)
        FEntryOwner.UpdateDisplay();
    DisplayEntry();
}

// The way back from a change to the display. Without flags, or with kEntryModifiersStored, the
// controls are stored into the entry. After a format change they are not, because they still
// belong to the old header list; the frame data is brought up to date instead. With kEntryNoStore
// the entry already holds newer values than the controls, and the resolve result is kept as well.
// Changes raised while DisplayEntry fills the controls are ignored.
void TForm_StreamEntry::EntryChanged(int flags)
{
    if (FEntry == nullptr || FDisplaying)
        return;
    if ((flags & kEntryFormatChanged) != 0) {
        if (TFrameData *frame_data = FEntry->HeaderPattern.FrameData())
            frame_data->EnsureUpdated(true);
        FEntry->FormatChanged();
        ClearResolve();
    } else if ((flags & kEntryNoStore) == 0) {
        ClearResolve();
        StoreEntry(flags);
    }
    RefreshSet();
}

// Validate returns a negative number for an error, which is shown and refuses the entry, a
// positive one for a doubt that the operator may accept, and 0 when there is nothing to report.
bool TForm_StreamEntry::CheckEntry()
{
    std::string message;
    const int result = FEntry->Validate(message);
    if (result < 0) {
        ShowError(message);
        return false;
    }
    if (result > 0)
        return Ask(message);
    return true;
}

// The edits are already in the set, so OK only checks the entry and closes. When the check
// refuses, the dialog stays open and the resolve mark is kept.
void TForm_StreamEntry::CmdOKClick()
{
    if (FEntry == nullptr || !CheckEntry())
        return;
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveUpdateFlag(FStreamNo);
    done(framework::kModalOk);
}

// Restores nothing itself: EditStreamEntry does that after the dialog has closed, for a result
// other than OK.
void TForm_StreamEntry::CmdCancelClick()
{
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveUpdateFlag(FStreamNo);
    done(framework::kModalCancel);
}

void TForm_StreamEntry::BtnMoveClick(int step)
{
    GoToStream(FStreamNo + step);
}

// Moves the editor to another stream of the set. The present entry has to pass CheckEntry first,
// since SetEntry then replaces its backup. A number outside the set, as Prev on the first stream
// would give, does nothing.
void TForm_StreamEntry::GoToStream(int stream_no)
{
    if (FStreamData == nullptr || FEntry == nullptr || stream_no == FStreamNo || stream_no < 0 ||
        stream_no >= kStreamEntryCount)
        return;
    if (!CheckEntry())
        return;
    if (FArpResolveData != nullptr)
        FArpResolveData->ClearArpResolveUpdateFlag(FStreamNo);
    SetEntry(stream_no, FStreamData->Entry(stream_no));
}

void TForm_StreamEntry::EditGapClick(TGapInput input)
{
    if (FEntry == nullptr || !EditGap(input)->isEnabled())
        return;
    const TStreamEntry &entry = *FEntry;
    const std::array<double, 3> gaps = {entry.GapInputValue, entry.GapInputMin, entry.GapInputMax};
    // The keypad works on this copy; when it is left without a value, neither the edit nor the
    // entry has changed.
    double value = gaps[static_cast<std::size_t>(input)];
    if (!EditGapWithKeypad(this, entry, input, value))
        return;
    // The text has to be written before EntryChanged, because StoreEntry takes the gap from the
    // edit.
    EditGap(input)->setText(QString::fromStdString(
        framework::TRealParameter::ToDisplayValue(value, GapKeypadLimits(entry, input).Precision)));
    EntryChanged(0);
}

void TForm_StreamEntry::EditBurstGapClick()
{
    if (FEntry == nullptr || Parameters() == nullptr || !FEditBurstGap->isEnabled())
        return;
    // Unlike the links, this uses the parameter of the edited stream itself.
    auto *source = dynamic_cast<framework::TIntParameter *>(
        Parameters()->FindFromID(StreamParamID(FStreamNo, stream_item::kBurstGap)));
    if (source == nullptr)
        return;
    // The lower limit depends on this entry, so it is set on a clone; setting it on the parameter
    // would change the range for other users of it.
    std::unique_ptr<framework::TParameter> copy = source->Clone();
    auto &param = dynamic_cast<framework::TIntParameter &>(*copy);
    param.SetRange(FEntry->MinGapBytes(), param.MaxValue());
    std::int64_t value =
        framework::TIntParameter::FromDisplayValue(FEditBurstGap->text().toStdString(), framework::fpDecimal);
    if (!framework::ui::EditIntParameter(this, param, value))
        return;
    FEditBurstGap->setText(QString::number(value));
    EntryChanged(0);
}

// Asks for a name and, once it is accepted, turns automatic naming off. The "..." button opens
// this in both modes, a click on the name itself only while automatic naming is off.
void TForm_StreamEntry::CmdEditNameClick()
{
    if (FEntry == nullptr || Parameters() == nullptr)
        return;
    auto *param = dynamic_cast<framework::TStringParameter *>(
        Parameters()->FindFromID(StreamParamID(FStreamNo, stream_item::kUserName)));
    if (param == nullptr)
        return;
    std::string name = FEntry->UserName;
    if (!framework::ui::EditStringParameter(this, *param, name))
        return;
    // No control feeds UserName in StoreEntry, so it is written to the entry here.
    FEntry->UserName = name;
    FEntry->AutoName = false;
    // StoreEntry reads AutoName back from this link. If the link still said 1, the EntryChanged
    // below would switch automatic naming on again.
    ShowLink(stream_item::kAutoName, 0, true);
    EntryChanged(0);
}

void TForm_StreamEntry::EditNameClick()
{
    if (FEntry != nullptr && !FEntry->AutoName && FCmdEditName->isEnabled())
        CmdEditNameClick();
}

// Lets the read-only edits act like buttons: a left click or Enter opens the dialog that belongs
// to the edit. Other events, and other widgets, go to the base dialog.
bool TForm_StreamEntry::eventFilter(QObject *watched, QEvent *event)
{
    const auto run = [this, watched] {
        Guarded([this, watched] {
            if (watched == FEditName)
                EditNameClick();
            else if (watched == FEditBurstGap)
                EditBurstGapClick();
            else
                for (std::size_t i = 0; i < FEditGap.size(); ++i)
                    if (watched == FEditGap[i])
                        EditGapClick(static_cast<TGapInput>(i));
        });
    };
    const bool ours = watched == FEditName || watched == FEditBurstGap ||
                      std::find(FEditGap.begin(), FEditGap.end(), watched) != FEditGap.end();
    if (ours && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            run();
        // The release is not consumed, so the edit still finishes its own mouse handling.
        return false;
    }
    if (ours && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only Shift, Ctrl and Alt rule the key out. Enter on the number pad carries the keypad
        // modifier and must still count.
        if (enter && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
            run();
            // Consumed, so that Enter does not travel on to the dialog, where it could press a
            // default button.
            return true;
        }
    }
    return framework::TForm_DialogBase::eventFilter(watched, event);
}

void TForm_StreamEntry::BtnFrameFormatClick()
{
    if (FEntry == nullptr || FEntry->HeaderPattern.FrameData() == nullptr || FStreamData == nullptr)
        return;
    TForm_DlgFrameFormat dialog(this);
    dialog.SetFrameDef(FStreamData->FrameDef());
    dialog.SetHeaderList(FEntry->HeaderPattern.FrameData()->HeaderList());
    if (Parameters() != nullptr)
        dialog.LoadMru(*Parameters());
    if (dialog.ShowModal() != framework::kModalOk)
        return;
    // The list of recently used formats is saved only when a format was accepted.
    if (Parameters() != nullptr)
        dialog.SaveMru(*Parameters());
    // Saves the controls while they still match the old header list; the EntryChanged at the end
    // does not store them, as it is told of a format change.
    StoreEntry(kEntryFormatChanged);
    // An imported pattern is initialized before the chosen headers are put in, and FrameData() is
    // asked for again afterwards instead of being kept from above.
    if (FEntry->HeaderPattern.IsImported())
        FEntry->HeaderPattern.Initialize();
    dialog.GetHeaderList(FEntry->HeaderPattern.FrameData()->HeaderList());
    EntryChanged(kEntryFormatChanged);
}

// Writes the pattern bytes to a file named after the stream number. The file gets the values
// themselves, not the "XX" marks of the displayed text. If the operator declines to overwrite,
// nothing is written.
void TForm_StreamEntry::BtnExportClick()
{
    if (FEntry == nullptr)
        return;
    const std::string file_name = StreamPatternFileName(FStreamNo);
    if (PatternFileExists(file_name) && !Ask(kMsgOverwrite))
        return;
    std::array<std::uint8_t, kMaxPatternBytes> buffer{};
    const int count = FEntry->ExportPatternData(buffer);
    try {
        WriteHexPatternFile(file_name,
                            std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
    } catch (const framework::Exception &) {
        ShowError(kMsgWriteError);
    }
}

void TForm_StreamEntry::BtnImportClick()
{
    const std::string file_name = framework::SelectFile(this, "Import", StreamFolder(), {".txt"});
    // An empty name means that no file was chosen.
    if (!file_name.empty())
        ImportPatternFile(file_name);
}

// Replaces the stream's header by the bytes of a hex file. A file that cannot be read, or whose
// length does not fit, is reported before the entry is touched. True is returned only after the
// import and the refresh.
bool TForm_StreamEntry::ImportPatternFile(const std::string &file_name)
{
    if (FEntry == nullptr)
        return false;
    std::array<std::uint8_t, kMaxPatternBytes> buffer{};
    int count = 0;
    try {
        count = ReadHexPatternFile(file_name, buffer);
    } catch (const framework::Exception &) {
        ShowError(kMsgReadError);
        return false;
    }
    // An Ethernet header takes 6 + 6 + 2 bytes for the two addresses and the type field, so 13
    // bytes are refused and 14 accepted.
    if (count < 14) {
        ShowError(kMsgTooShort);
        return false;
    }
    // Has to stay ahead of the import: a count above kMaxPatternBytes would make the span below
    // reach past the buffer.
    if (count > kMaxPatternBytes) {
        ShowError(kMsgTooLong);
        return false;
    }
    if (!FEntry->ImportPatternData(
            std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)), true)) {
        ShowError(kMsgReadError);
        return false;
    }
    // EntryChanged(0) would store the header controls, which still show the old header, so its
    // other steps are called directly.
    ClearResolve();
    RefreshSet();
    return true;
}

void TForm_StreamEntry::BtnOpenFolderClick()
{
    framework::OpenFolder(StreamFolder());
}

// Resolves the destination address of the edited stream. The controls are stored and the set is
// sent, then the resolve data is filled for this one stream, the resolve dialog runs and its
// outcome goes back into the set. A running ping test refuses it, and so does a failed send.
void TForm_StreamEntry::BtnArpResolveClick()
{
    if (FEntry == nullptr || FStreamData == nullptr || FMainForm == nullptr || FArpResolveData == nullptr ||
        Parameters() == nullptr)
        return;
    if (FMainForm->Channel().MeasControl().IsStarted(framework::mfPing)) {
        ShowError(kMsgPingRunning);
        return;
    }
    StoreEntry(0);
    FStreamData->Update();
    // The module resolves what it was sent: the owner writes the set into
    // the parameters and sends its group.
    if (FEntryOwner.SendStreamSettings && !FEntryOwner.SendStreamSettings())
        return;
    // Made after the send, so that it is built on the parameters the owner has just written.
    TStreamParams streams(*Parameters(), StreamParamID, StreamModifierParamID);
    // Cleared before the import, so that results of an earlier run do not mix with this stream's.
    FArpResolveData->ClearStream();
    FArpResolveData->ImportStream(*FStreamData, streams, FStreamNo);
    ShowArpResolve(this, *FMainForm, *FArpResolveData, *Parameters(), false, FStreamNo);
    FArpResolveData->ExportStream(*FStreamData, streams, FStreamNo, false);
    // The controls still show the address from before the resolve. Storing them would overwrite
    // the new one, and dropping the result would take its mark away.
    EntryChanged(kEntryNoStore);
}

// Opens the dialog for one modifier: 0 and 1 are the destination and source address, other numbers
// the custom modifiers. The entry is written only after OK.
void TForm_StreamEntry::EditModifier(int modifier_no, const std::string &header_name,
                                     const std::string &field_id)
{
    if (FEntry == nullptr)
        return;
    TStreamEntry &entry = *FEntry;
    if (modifier_no == 0 || modifier_no == 1) {
        TMacSetting &mac = modifier_no == 0 ? entry.DA : entry.SA;
        TForm_StreamModifierMac dialog(this, FMainForm);
        dialog.SetField(modifier_no, header_name);
        dialog.SetData(mac);
        if (dialog.ShowModal() != framework::kModalOk)
            return;
        dialog.GetData(mac);
    } else {
        TForm_StreamModifierCustom dialog(this, FMainForm);
        dialog.SetField(modifier_no, field_id, entry.HeaderPattern.FrameData());
        // The dialog gets the settings of every slot, because the one it reports at the end need
        // not be the one it was opened for.
        for (int i = 0; i < kStreamModifierCount; ++i)
            dialog.SetData(i, entry.Modifiers[static_cast<std::size_t>(i)]);
        if (dialog.ShowModal() != framework::kModalOk)
            return;
        // Only the slot the dialog names is written; a number outside the slots leaves the entry
        // as it was.
        const int slot = dialog.GetNewNumber();
        if (slot < 0 || slot >= kStreamModifierCount)
            return;
        dialog.GetData(entry.Modifiers[static_cast<std::size_t>(slot)]);
    }
    EntryChanged(kEntryModifiersStored);
}

// Lets the operator pick the field a custom modifier works on. The old field id comes back when
// the dialog is cancelled or when there are no fields to choose from, as with an imported pattern.
std::string TForm_StreamEntry::SelectModifierField(int part_no, const std::string &field_id)
{
    TFrameData *frame_data = FEntry != nullptr ? FEntry->HeaderPattern.FrameData() : nullptr;
    if (frame_data == nullptr || FEntry->HeaderPattern.IsImported())
        return field_id;
    TForm_StreamFieldSel dialog(this);
    dialog.SetFrameData(*frame_data);
    dialog.SetSelectedField(field_id);
    for (int i = 0; i < kStreamModifierCount; ++i) {
        const TFieldModifier &other = FEntry->Modifiers[static_cast<std::size_t>(i)];
        // Fields taken by other active modifiers are disabled, so that two do not work on the same
        // field. The slot's own field stays selectable: for part 1, slot 0 is looked at and slot 1
        // is skipped.
        if (i != part_no && other.IsActive() && !other.FieldID.empty())
            dialog.EnableField(other.FieldID, false);
    }
    if (dialog.ShowModal() != framework::kModalOk)
        return field_id;
    return dialog.SelectedField();
}

// Edits one stream of the set and returns the modal result. The setters come before SetParameters,
// which hands the main form on, and SetEntry comes last, because it displays the entry through the
// links and the set. The entry changes while the dialog is open, so a result other than OK has to
// copy the backup back.
int EditStreamEntry(QWidget *parent, framework::TForm_App *main_form, framework::TParamMgr &params,
                    TStreamData &data, TArpData *arp_data, int stream_no, TStreamEntryOwner owner)
{
    TForm_StreamEntry form(parent);
    form.SetMainForm(main_form);
    form.SetStreamData(&data);
    form.SetArpResolveData(arp_data);
    form.SetEntryOwner(std::move(owner));
    form.SetParameters(params);
    form.SetEntry(stream_no, data.Entry(stream_no));
    const int result = form.ShowModal();
    if (result != framework::kModalOk)
        form.RestoreBackup();
    return result;
}

} // namespace ethernet
