/*
 * Lets the user build a frame's header stack by clicking: palette buttons add headers, and buttons
 * in the stack panel remove them. One TFrameStructure holds the state, and two tables of small
 * functions say when a button applies and what its click changes. A click edits the structure and
 * then calls Rebuild, which brings the stack, the payload area and the palette's enabled states
 * into line with it. SetHeaderList and GetHeaderList convert between the structure and a header
 * list. LoadMru has to run before the recent formats appear, and SaveMru writes them back after OK
 * has updated them.
 */
#include "ui/DlgFrameFormat.h"

#include "app/EthernetParams.h"
#include "ui/DialogControls.h"

#include "framework/AppBase.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"

#include <QFont>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <exception>
#include <string_view>

namespace ethernet
{

using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{

// The stack panel's bevel and its buttons' height.
constexpr int kBevelWidth = 2;
constexpr int kStackButtonHeight = 28;

// Clears both ICMP fields together, because the stack shows them as two separate buttons: a type
// left without its data, or the reverse, would leave one button behind.
void RemoveIcmp(TFrameStructure &s)
{
    s.Icmp = icmpNone;
    s.IcmpData = idNone;
}

// Labels are kept as a count, so row i is present once the count reaches i: with MplsTp at 3, rows
// 1, 2 and 3 show and row 4 does not. The VLAN and MPLS tests work the same way.
bool MplsTpPresent(const TFrameStructure &s, int i)
{
    return s.MplsTp >= i;
}
// Ignores which row was clicked, since labels have no identity here: clicking row 1 of 3 lowers
// the count to 2, and row 3 is the one that disappears. Removing the last label also drops the
// control word, which the palette offers only with at least one label.
void MplsTpRemove(TFrameStructure &s, int)
{
    if (--s.MplsTp <= 0) {
        s.MplsTp = 0;
        s.MplsTpCW = false;
    }
}
bool VlanPresent(const TFrameStructure &s, int i)
{
    return s.Vlan >= i;
}
void VlanRemove(TFrameStructure &s, int)
{
    s.Vlan = std::max(0, s.Vlan - 1);
}
bool MplsPresent(const TFrameStructure &s, int i)
{
    return s.MplsIp >= i;
}
void MplsRemove(TFrameStructure &s, int)
{
    s.MplsIp = std::max(0, s.MplsIp - 1);
}
// ICMP goes with the IP header that carries it; otherwise its buttons would stay in the stack with
// no IP below them.
void IpRemove(TFrameStructure &s, int)
{
    s.IP = ipNone;
    RemoveIcmp(s);
}
// Shared by the type buttons and the Echo, NS and NA buttons, so removing either half of an ICMP
// header removes the whole of it.
void IcmpRemove(TFrameStructure &s, int)
{
    RemoveIcmp(s);
}

} // namespace

// Possible rows of the stack panel. The second number is passed to Present and Remove as the
// index; for counted headers it is the label or tag number, and it also replaces %d in the
// caption. Ethernet and Custom Header test opposite values of one flag, so exactly one of them is
// present, and their null Remove means a click does nothing. Removing the B-TAG steps down to
// I-TAG only, while removing the I-TAG takes out PBB altogether.
const std::array<TStackButtonDef, 23> kStackButtons{{
    {0, 1, "MPLS-TP (%d)", MplsTpPresent, MplsTpRemove},
    {0, 2, "MPLS-TP (%d)", MplsTpPresent, MplsTpRemove},
    {0, 3, "MPLS-TP (%d)", MplsTpPresent, MplsTpRemove},
    {0, 4, "MPLS-TP (%d)", MplsTpPresent, MplsTpRemove},
    {0, 5, "MPLS-TP (%d)", MplsTpPresent, MplsTpRemove},
    {0, 15, "Control Word", [](const TFrameStructure &s, int) { return s.MplsTp > 0 && s.MplsTpCW; },
     [](TFrameStructure &s, int) { s.MplsTpCW = false; }},
    {1, 0, "PBB (B-TAG)", [](const TFrameStructure &s, int) { return s.PBB == pbbBoth; },
     [](TFrameStructure &s, int) { s.PBB = pbbItagOnly; }},
    {1, 1, "PBB (I-TAG)", [](const TFrameStructure &s, int) { return s.PBB != pbbNone; },
     [](TFrameStructure &s, int) { s.PBB = pbbNone; }},
    {2, 0, "Ethernet", [](const TFrameStructure &s, int) { return s.Ethernet; }, nullptr},
    {2, 1, "Custom Header", [](const TFrameStructure &s, int) { return !s.Ethernet; }, nullptr},
    {3, 1, "VLAN (%d)", VlanPresent, VlanRemove},
    {3, 2, "VLAN (%d)", VlanPresent, VlanRemove},
    {4, 1, "MPLS (%d)", MplsPresent, MplsRemove},
    {4, 2, "MPLS (%d)", MplsPresent, MplsRemove},
    {4, 3, "MPLS (%d)", MplsPresent, MplsRemove},
    {5, 1, "IPv4", [](const TFrameStructure &s, int) { return s.IP == ipV4; }, IpRemove},
    {5, 2, "IPv6", [](const TFrameStructure &s, int) { return s.IP == ipV6; }, IpRemove},
    {5, 3, "ARP", [](const TFrameStructure &s, int) { return s.IP == ipArp; },
     [](TFrameStructure &s, int) { s.IP = ipNone; }},
    {6, 1, "ICMPv4", [](const TFrameStructure &s, int) { return s.Icmp == icmpV4; }, IcmpRemove},
    {6, 2, "ICMPv6", [](const TFrameStructure &s, int) { return s.Icmp == icmpV6; }, IcmpRemove},
    {6, 3, "Echo", [](const TFrameStructure &s, int) { return s.IcmpData == idEcho; }, IcmpRemove},
    {6, 4, "NS", [](const TFrameStructure &s, int) { return s.IcmpData == idNS; }, IcmpRemove},
    {6, 5, "NA", [](const TFrameStructure &s, int) { return s.IcmpData == idNA; }, IcmpRemove},
}};

// Each entry pairs a test with an edit. The test only drives the button's enabled state in
// Rebuild; the edit does not check it again, so limits such as two VLAN tags hold because the
// button is disabled at the limit. A limit must not exceed the matching rows in kStackButtons, or
// headers would be counted that have no button to remove them. Edits that can start from a custom
// header set Ethernet first, which replaces it.
const std::array<TPaletteButtonDef, 14> kPaletteButtons{{
    {"BtnMplsTp", "MPLS-TP", [](const TFrameStructure &s) { return s.MplsTp < kMaxMplsTpLabels; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         ++s.MplsTp;
     }},
    {"BtnMplsTpCw", "Control Word", [](const TFrameStructure &s) { return s.MplsTp >= 1 && !s.MplsTpCW; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         s.MplsTpCW = true;
     }},
    {"BtnPbbBtag", "PBB (B-TAG+I-TAG)", [](const TFrameStructure &s) { return s.PBB != pbbBoth; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         s.PBB = pbbBoth;
     }},
    {"BtnPbbItag", "PBB (I-TAG only)", [](const TFrameStructure &s) { return s.PBB == pbbNone; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         s.PBB = pbbItagOnly;
     }},
    {"BtnVlan", "VLAN", [](const TFrameStructure &s) { return s.Vlan < 2; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         ++s.Vlan;
     }},
    {"BtnMplsIP", "MPLS", [](const TFrameStructure &s) { return s.MplsIp < kMaxMplsLabels; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         ++s.MplsIp;
         // ARP is not offered while MPLS labels are present, so adding a label to an ARP frame has
         // to drop the ARP header to keep the same rule from the other side.
         if (s.IP == ipArp)
             s.IP = ipNone;
     }},
    {"BtnIPv4", "IPv4", [](const TFrameStructure &s) { return s.IP != ipV4; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         s.IP = ipV4;
         // Switching the IP version discards ICMP, since an ICMPv6 header left over from IPv6
         // would not match IPv4. The IPv6 and ARP entries do the same.
         RemoveIcmp(s);
     }},
    {"BtnIPv6", "IPv6", [](const TFrameStructure &s) { return s.IP != ipV6; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         s.IP = ipV6;
         RemoveIcmp(s);
     }},
    {"BtnARP", "ARP", [](const TFrameStructure &s) { return s.MplsIp == 0 && s.IP != ipArp; },
     [](TFrameStructure &s) {
         s.Ethernet = true;
         s.IP = ipArp;
         RemoveIcmp(s);
     }},
    {"BtnIcmpV4", "ICMPv4", [](const TFrameStructure &s) { return s.IP == ipV4 && s.Icmp != icmpV4; },
     [](TFrameStructure &s) {
         s.Icmp = icmpV4;
         // A new ICMP header starts as an echo, so type and data are set together. For ICMPv6, NS
         // or NA can then replace the echo.
         s.IcmpData = idEcho;
     }},
    {"BtnIcmpV6", "ICMPv6", [](const TFrameStructure &s) { return s.IP == ipV6 && s.Icmp != icmpV6; },
     [](TFrameStructure &s) {
         s.Icmp = icmpV6;
         s.IcmpData = idEcho;
     }},
    {"BtnIcmpEcho", "Echo",
     [](const TFrameStructure &s) { return s.Icmp != icmpNone && s.IcmpData != idEcho; },
     [](TFrameStructure &s) {
         // Takes the ICMP version from the IP header; with neither IPv4 nor IPv6, the type already
         // set is kept.
         if (s.IP == ipV4)
             s.Icmp = icmpV4;
         else if (s.IP == ipV6)
             s.Icmp = icmpV6;
         s.IcmpData = idEcho;
     }},
    {"BtnIcmpNS", "NS", [](const TFrameStructure &s) { return s.Icmp == icmpV6 && s.IcmpData != idNS; },
     [](TFrameStructure &s) {
         s.Icmp = icmpV6;
         s.IcmpData = idNS;
     }},
    {"BtnIcmpNA", "NA", [](const TFrameStructure &s) { return s.Icmp == icmpV6 && s.IcmpData != idNA; },
     [](TFrameStructure &s) {
         s.Icmp = icmpV6;
         s.IcmpData = idNA;
     }},
}};

namespace
{

// Puts the row's index in place of the two characters "%d", so "VLAN (%d)" with index 2 becomes
// "VLAN (2)". A caption without the mark is used as it is.
QString StackCaption(const TStackButtonDef &def)
{
    const std::string_view caption(def.Caption);
    const auto at = caption.find("%d");
    if (at == std::string_view::npos)
        return QString::fromUtf8(def.Caption);
    return QString::fromUtf8(caption.substr(0, at)) + QString::number(def.Index) +
           QString::fromUtf8(caption.substr(at + 2));
}

// Where the palette buttons sit: x, y, width.
struct TPalettePlace {
    int X, Y, W;
};
constexpr int kPaletteX = 248;
constexpr int kPaletteH = 35;
// Matched to kPaletteButtons by position alone, so an entry added or moved in one table needs the
// same change in the other. As an example, the eighth place puts IPv6 at x = 248 + 110 = 358.
constexpr std::array<TPalettePlace, 14> kPalettePlaces{{
    {kPaletteX, 16, 104},        // MPLS-TP
    {kPaletteX + 110, 16, 104},  // Control Word
    {kPaletteX, 59, 160},        // PBB B+I
    {kPaletteX + 166, 59, 160},  // PBB I only
    {kPaletteX, 102, 104},       // VLAN
    {kPaletteX, 145, 104},       // MPLS
    {kPaletteX, 188, 104},       // IPv4
    {kPaletteX + 110, 188, 104}, // IPv6
    {kPaletteX + 220, 188, 104}, // ARP
    {kPaletteX, 231, 104},       // ICMPv4
    {kPaletteX + 110, 231, 104}, // ICMPv6
    {kPaletteX, 274, 104},       // Echo
    {kPaletteX + 110, 274, 104}, // NS
    {kPaletteX + 220, 274, 104}, // NA
}};

} // namespace

TForm_DlgFrameFormat::TForm_DlgFrameFormat(QWidget *owner) : TForm_DialogBase(owner)
{
    Build();
}

TForm_DlgFrameFormat::~TForm_DlgFrameFormat() = default;

// Creates the fixed controls once. The stack's buttons are not made here but in Rebuild, so the
// panel holds only the payload label until the first Rebuild.
void TForm_DlgFrameFormat::Build()
{
    setObjectName(QStringLiteral("Form_DlgFrameFormat"));
    setWindowTitle(QStringLiteral("Frame Format"));
    setFixedSize(712, 700);
    CmdApply()->hide();
    // The dialog's own OK and Cancel: nothing is applied to a window.
    QObject::disconnect(CmdOK(), &TQvButtonBase::OnClick, this, nullptr);
    QObject::disconnect(CmdCancel(), &TQvButtonBase::OnClick, this, nullptr);
    // These connections must follow the disconnects above: a disconnect with a null slot drops
    // every connection from that signal to this dialog, and would take the new ones with it.
    connect(CmdOK(), &TQvButtonBase::OnClick, this, [this] { CmdOKClick(); });
    connect(CmdCancel(), &TQvButtonBase::OnClick, this, [this] { CmdCancelClick(); });

    auto *grp = new QFrame(this);
    grp->setObjectName(QStringLiteral("GrpFrameFormat"));
    grp->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grp->setLineWidth(kBevelWidth);
    grp->setGeometry(16, 16, 220, 520);
    FGrpFrameFormat = grp;
    // Gets no geometry here; PlaceStack gives it whatever height the header buttons leave free.
    FPicPayload = new QLabel(QStringLiteral("Test Pattern"), grp);
    FPicPayload->setObjectName(QStringLiteral("PicPayload"));
    FPicPayload->setAlignment(Qt::AlignCenter);
    FPicPayload->setFrameStyle(QFrame::Box | QFrame::Plain);

    for (std::size_t i = 0; i < kPaletteButtons.size(); ++i) {
        const TPaletteButtonDef &def = kPaletteButtons[i];
        const TPalettePlace &place = kPalettePlaces[i];
        auto *button = new TQvPanelButton(this);
        button->setObjectName(QString::fromLatin1(def.Name));
        button->setText(QString::fromUtf8(def.Caption));
        button->setGeometry(place.X, place.Y, place.W, kPaletteH);
        connect(button, &TQvButtonBase::OnClick, this, [this, apply = def.Apply] { ChangeStructure(apply); });
        // Pushed in table order, because Rebuild finds the button for kPaletteButtons[i] at
        // FPalette[i].
        FPalette.push_back(button);
    }
    dialog::NewLabel(this, "LblMplsTpInstruction", QString::asprintf("(Up to %d labels)", kMaxMplsTpLabels),
                     QRect(kPaletteX + 220, 16, 136, kPaletteH));
    dialog::NewLabel(this, "LblVlanInstruction", QString::asprintf("(Up to %d tags)", 2),
                     QRect(kPaletteX + 110, 102, 200, kPaletteH));
    dialog::NewLabel(this, "LblMplsInstruction", QString::asprintf("(Up to %d labels)", kMaxMplsLabels),
                     QRect(kPaletteX + 110, 145, 200, kPaletteH));

    FBtnCustomHeader = new TQvPanelButton(this);
    FBtnCustomHeader->setObjectName(QStringLiteral("BtnCustomHeader"));
    FBtnCustomHeader->setText(QStringLiteral("Custom Header"));
    FBtnCustomHeader->setGeometry(kPaletteX, 332, 160, kPaletteH);
    connect(FBtnCustomHeader, &TQvButtonBase::OnClick, this,
            [this] { ChangeStructure([](TFrameStructure &s) { s.Clear(false); }); });
    FLblCustomHeaderInstruction = dialog::NewLabel(this, "LblCustomHeaderInstruction",
                                                   QStringLiteral("(Cannot be combined with other headers)"),
                                                   QRect(kPaletteX, 370, 356, 20));
    FBtnRemoveAll = new TQvPanelButton(this);
    FBtnRemoveAll->setObjectName(QStringLiteral("BtnRemoveAll"));
    FBtnRemoveAll->setText(QStringLiteral("Remove All"));
    FBtnRemoveAll->setGeometry(kPaletteX, 420, 160, kPaletteH);
    connect(FBtnRemoveAll, &TQvButtonBase::OnClick, this,
            [this] { ChangeStructure([](TFrameStructure &s) { s.Clear(true); }); });

    FLblRecent = dialog::NewLabel(this, "LblRecent", QStringLiteral("Recent Used Frame Formats:"),
                                  QRect(16, 548, 400, 20));
    FLblRecent->hide();
    for (int i = 0; i < kRecentFormatCount; ++i) {
        auto *button = new TQvPanelButton(this);
        button->setObjectName(QStringLiteral("BtnRecent%1").arg(i + 1));
        button->setProperty("tag", i);
        // Rows are 42 apart and 35 high: the third starts at 570 + 84 = 654 and ends at 689,
        // inside the dialog's height of 700. They stay hidden until LoadMru finds an entry for
        // them.
        button->setGeometry(16, 570 + 42 * i, 680, kPaletteH);
        button->hide();
        connect(button, &TQvButtonBase::OnClick, this, [this, i] { RecentClick(i); });
        FBtnRecent[static_cast<std::size_t>(i)] = button;
    }
    FFrameStructure.Clear(true);
}

void TForm_DlgFrameFormat::SetUseCustomHeader(bool use)
{
    FUseCustomHeader = use;
    Rebuild();
}

// Imports straight into the live structure and catches nothing: an exception from Import passes to
// the caller and skips the Rebuild. RecentClick imports into a temporary instead.
void TForm_DlgFrameFormat::SetHeaderList(const THeaderList &header_list)
{
    FFrameStructure.Import(header_list);
    Rebuild();
}

void TForm_DlgFrameFormat::GetHeaderList(THeaderList &header_list) const
{
    FFrameStructure.Export(header_list);
}

// Common path for the palette, Custom Header and Remove All clicks: the edit is applied in place
// and the display follows. Being a template defined in this source file, it can take any callable
// used here.
template <class F> void TForm_DlgFrameFormat::ChangeStructure(F change)
{
    change(FFrameStructure);
    Rebuild();
}

void TForm_DlgFrameFormat::RecentClick(int index)
{
    // A stored entry may name headers this build does not know: the error
    // is shown, the stack stays as it was.
    try {
        THeaderList list;
        // The bounds-checked at() throws for a bad index, and the handler below catches that too.
        list.SetIDs(FMru.at(static_cast<std::size_t>(index)));
        TFrameStructure structure;
        structure.Import(list);
        // Reached only when the whole entry has been imported, so a failure part way leaves the
        // live structure untouched.
        FFrameStructure = structure;
    } catch (const std::exception &e) {
        if (framework::AppInstance != nullptr)
            framework::AppInstance->ShowErrorMessage(nullptr, e.what());
    }
    Rebuild();
}

// Compares each row of kStackButtons with the buttons now shown and creates or deletes only those
// that differ. Buttons for headers that stay are reused, and calling it again without a change to
// the structure creates and deletes nothing. It must run after every change to FFrameStructure,
// because the display is not updated in any other way.
void TForm_DlgFrameFormat::Rebuild()
{
    const int buttonWidth = FGrpFrameFormat->width() - 2 * kBevelWidth;
    for (const TStackButtonDef &def : kStackButtons) {
        const int tag = def.Tag();
        // The tag property is the key that links a button to its table row; null widgets never
        // enter FHeaderButtons.
        const auto it = std::find_if(FHeaderButtons.begin(), FHeaderButtons.end(),
                                     [tag](TQvPanelButton *b) { return b->property("tag").toInt() == tag; });
        const bool present = def.Present(FFrameStructure, def.Index);
        if (present && it == FHeaderButtons.end()) {
            auto *button = new TQvPanelButton(FGrpFrameFormat);
            button->setText(StackCaption(def));
            button->setProperty("tag", tag);
            button->resize(buttonWidth, kStackButtonHeight);
            if (def.Remove != nullptr)
                connect(button, &TQvButtonBase::OnClick, this,
                        [this, remove = def.Remove, index = def.Index] {
                            remove(FFrameStructure, index);
                            Rebuild();
                        });
            // Qt does not show a child added to an already visible parent until it is told to, and
            // this can run while the dialog is open.
            button->show();
            // Inserting before the first larger tag keeps FHeaderButtons in ascending tag order,
            // which PlaceStack relies on for the order from top to bottom. With no larger tag the
            // button goes to the end.
            const auto before =
                std::find_if(FHeaderButtons.begin(), FHeaderButtons.end(),
                             [tag](TQvPanelButton *b) { return b->property("tag").toInt() > tag; });
            FHeaderButtons.insert(before, button);
        } else if (!present && it != FHeaderButtons.end()) {
            // The pointer is copied first because erase invalidates the iterator.
            TQvPanelButton *button = *it;
            FHeaderButtons.erase(it);
            // The button may be the one whose click is running.
            button->hide();
            button->deleteLater();
        }
    }
    PlaceStack();
    for (std::size_t i = 0; i < kPaletteButtons.size(); ++i)
        FPalette[i]->setEnabled(kPaletteButtons[i].Enabled(FFrameStructure));
    FBtnCustomHeader->setVisible(FUseCustomHeader);
    FLblCustomHeaderInstruction->setVisible(FUseCustomHeader);
    // A bare Ethernet frame has one stack button and nothing to remove, so the button is disabled.
    // A custom header also has one button but can still be reset, which is why the flag is tested
    // as well.
    FBtnRemoveAll->setEnabled(FHeaderButtons.size() > 1 || !FFrameStructure.Ethernet);
}

// Stacks the buttons from the top in list order, overlapping neighbours by the border size so that
// their borders coincide, and adds a gap where the layer changes. Tags are grouped by sixteen:
// tags 16 to 31 all give layer 1.
void TForm_DlgFrameFormat::PlaceStack()
{
    int pos = kBevelWidth;
    int lastLayer = -1;
    QWidget *previous = nullptr;
    for (TQvPanelButton *button : FHeaderButtons) {
        const int layer = button->property("tag").toInt() / 16;
        // The start value of -1 keeps the gap from appearing above the first button.
        if (lastLayer >= 0 && layer != lastLayer)
            pos += dialog::kEdgeSize;
        button->move(kBevelWidth, pos);
        pos += button->height() - dialog::kBorderSize;
        // Chains the tab order again on each pass, since a button inserted in the middle would
        // otherwise come last when tabbing.
        if (previous != nullptr)
            QWidget::setTabOrder(previous, button);
        previous = button;
        lastLayer = layer;
    }
    // The payload fills what is left inside the bevel: with pos at 100, 520 - 2 - 100 = 418. A
    // stack taller than the panel would make this negative, so the height is then held at 0.
    const int rest = FGrpFrameFormat->height() - kBevelWidth - pos;
    FPicPayload->setGeometry(kBevelWidth, pos, FGrpFrameFormat->width() - 2 * kBevelWidth, std::max(0, rest));
}

// Reads the entries from parameters with consecutive IDs. A parameter that is absent or not a
// string counts as an empty entry and hides its button. Without FFrameDef the entries are still
// stored, but no button is shown, because the captions need it to name the headers.
void TForm_DlgFrameFormat::LoadMru(const framework::TParamMgr &params)
{
    bool any = false;
    for (int i = 0; i < kRecentFormatCount; ++i) {
        const auto *param = dynamic_cast<const framework::TStringParameter *>(
            params.FindFromID(static_cast<std::uint16_t>(ID_RECENT_FRAME_FORMAT + i)));
        std::string &entry = FMru[static_cast<std::size_t>(i)];
        entry = param != nullptr ? param->Value() : std::string();
        TQvPanelButton *button = FBtnRecent[static_cast<std::size_t>(i)];
        const bool visible = !entry.empty() && FFrameDef != nullptr;
        button->setVisible(visible);
        if (!visible)
            continue;
        any = true;
        THeaderList list;
        list.SetIDs(entry);
        const QString caption = QString::fromStdString(list.MakeName(*FFrameDef, " + "));
        button->setText(caption);
        QFont font = button->font();
        // Captions of 66 characters or more get the smaller font, as the button's width is fixed.
        font.setPointSize(caption.size() < 66 ? 12 : 11);
        button->setFont(font);
    }
    FLblRecent->setVisible(any);
}

// Writes only to string parameters that exist and skips the rest. UpdateMru changes just the copy
// in memory, so the new order reaches the parameters only through this call.
void TForm_DlgFrameFormat::SaveMru(framework::TParamMgr &params) const
{
    for (int i = 0; i < kRecentFormatCount; ++i)
        if (auto *param = dynamic_cast<framework::TStringParameter *>(
                params.FindFromID(static_cast<std::uint16_t>(ID_RECENT_FRAME_FORMAT + i))))
            param->SetValue(FMru[static_cast<std::size_t>(i)]);
}

// Moves the current format to the front of the recent list. Nothing is recorded without FFrameDef
// or when the structure yields no header IDs.
void TForm_DlgFrameFormat::UpdateMru()
{
    if (FFrameDef == nullptr)
        return;
    THeaderList list;
    GetHeaderList(list);
    const std::string ids = list.IDs();
    if (ids.empty())
        return;
    // Finds the slot to be overwritten: the format's old place, or the last of the three. From A,
    // B, C, choosing B gives B, A, C, while a new D gives D, A, B and drops C.
    const int cut = ids == FMru[0] ? 0 : ids == FMru[1] ? 1 : 2;
    // Runs downwards so that each entry is copied before it is overwritten; upwards, the first
    // entry would fill all the slots.
    for (int i = cut; i > 0; --i)
        FMru[static_cast<std::size_t>(i)] = FMru[static_cast<std::size_t>(i - 1)];
    FMru[0] = ids;
}

// Rebuilds first, so the stack and palette are right even if no setter was called after
// construction.
int TForm_DlgFrameFormat::ShowModal()
{
    Rebuild();
    return TForm_DialogBase::ShowModal();
}

// The recent list is updated before the dialog closes, so a caller that sees kModalOk can go on to
// SaveMru and GetHeaderList.
void TForm_DlgFrameFormat::CmdOKClick()
{
    UpdateMru();
    done(framework::kModalOk);
}

// Leaves the recent list alone. Edits stay in FFrameStructure, so the result code is what tells
// the caller not to take them over.
void TForm_DlgFrameFormat::CmdCancelClick()
{
    done(framework::kModalCancel);
}

} // namespace ethernet
