/*
 * Builds a tab widget with one page per protocol header and ties the controls on the pages to the
 * fields of a frame. Page builders and tab objects meet only through object names, so a name
 * changed in a builder must change in the lookups too. The constructor builds the pages, then the
 * tab objects, then lets them find their controls. ShowEntry drops the old bindings, lets each tab
 * hide itself or bind its fields, and fills in the values; SaveEntry writes back the tabs that are
 * visible. Changes and modifier clicks travel from the bindings through the owner to its
 * callbacks, with exceptions shown as error messages.
 */
#include "ui/HeaderTabs.h"

#include "engine/HeaderPattern.h"
#include "framework/AppBase.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/PanelFonts.h"
#include "ui/AddressFrames.h"
#include "ui/DialogControls.h"

#include "QvText.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <algorithm>
#include <exception>
#include <functional>
#include <span>

namespace ethernet
{

using framework::ui::TQvPanelButton;

namespace
{

// The row pitch leaves 6 pixels between controls of height 25. Inside a row panel the controls
// start at y 3, so they end at 28 and stay within the 31.
constexpr int kRowHeight = 31;
constexpr int kHeaderTabsEditHeight = 25;
constexpr int kLabelX = 8;
constexpr int kLabelWidth = 136;
// The label column ends at 8 + 136 = 144, which leaves the same 6 pixel gap before the controls.
constexpr int kCtrlX = 150;
constexpr int kModWidth = 84;
constexpr int kHeaderTabsGap = 6;
constexpr int kValueButtonWidth = 230;
constexpr int kPageWidth = 760;

// Case is ignored, so two controls whose names differ only in case are the same to a lookup.
bool SameName(const QString &a, const std::string &b)
{
    return qvtext::EqualNoCase(a.toStdString(), b);
}

// Searches children at any depth, but not the root itself, and returns the first match or null.
// The empty name is refused because many captions are created without a name and would otherwise
// match it.
QWidget *FindNamed(const QWidget &root, const std::string &name)
{
    if (name.empty())
        return nullptr;
    for (QWidget *w : root.findChildren<QWidget *>())
        if (SameName(w->objectName(), name))
            return w;
    return nullptr;
}

// Returns the pointer with its own type, so a widget can be created, named and used in one
// expression.
template <typename W> W *Named(W *w, const std::string &name)
{
    w->setObjectName(QString::fromStdString(name));
    return w;
}

QLabel *HeaderTabsMakeLabel(QWidget *parent, const std::string &name, const QString &text, int x, int y,
                            int width = kLabelWidth)
{
    // A caption wider than the label column ("Destination Address") is
    // drawn smaller, whole.
    QLabel *label = new framework::ui::TFitLabel(text, parent);
    label->setObjectName(QString::fromStdString(name));
    label->setGeometry(x, y, width, kHeaderTabsEditHeight);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return label;
}

// A text shown in place of a control (an automatic type, an option value).
QLabel *MakeText(QWidget *parent, const std::string &name, int x, int y, int width)
{
    QLabel *label = HeaderTabsMakeLabel(parent, name, QString(), x, y, width);
    // The sunken frame and centred text set the value apart from a plain caption.
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit *HeaderTabsMakeEdit(QWidget *parent, const std::string &name, int x, int y, int width)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setGeometry(x, y, width, kHeaderTabsEditHeight);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

TQvPanelButton *MakeButton(QWidget *parent, const std::string &name, const QString &text, int x, int y,
                           int width)
{
    return dialog::NewButton(parent, name.c_str(), text, QRect(x, y, width, kHeaderTabsEditHeight));
}

TQvPanelButton *MakeMod(QWidget *parent, const std::string &name, int x, int y)
{
    return MakeButton(parent, name, QStringLiteral("Fixed"), x, y, kModWidth);
}

QFrame *MakePanel(QWidget *parent, const std::string &name, int x, int y, int width, int height)
{
    auto *panel = Named(new QFrame(parent), name);
    panel->setGeometry(x, y, width, height);
    return panel;
}

template <typename F> F *MakeAddress(QWidget *parent, const std::string &name, int x, int y)
{
    auto *frame = Named(new F(parent), name);
    // Only the position is set. Line reads the frame's width to place the modifier button, so that
    // width has to be settled when the frame is constructed.
    frame->move(x, y);
    return frame;
}

// One line of a page: caption, the control at kCtrlX and, with a name,
// its modifier button beside it. Returns the control.
template <typename W> W *Line(QWidget *page, int y, const char *caption, W *ctrl, const std::string &mod = {})
{
    // The caption gets no name, so no lookup can find or change it.
    HeaderTabsMakeLabel(page, {}, QString::fromLatin1(caption), kLabelX, y);
    // The control is moved here, which is why callers create it at 0, 0. Its parent must be the
    // same page, since the coordinates are shared with the caption and the modifier button.
    ctrl->move(kCtrlX, y);
    // The button follows the control's current width, so the control must have its size already.
    // An edit 60 wide puts its button at 150 + 60 + 6 = 216.
    if (!mod.empty())
        MakeMod(page, mod, ctrl->x() + ctrl->width() + kHeaderTabsGap, y);
    return ctrl;
}

int LineY(int n)
{
    return 8 + n * kRowHeight;
}

// A label stack: headings, then rows "Grp<p><n>" of label, EXP and TTL
// edits with their modifier buttons.
void BuildLabelRows(QWidget *page, const std::string &stem, int count, int top)
{
    // The headings sit 22 pixels above the first row and belong to the page, not to a row, so they
    // stay in place when rows are hidden or stacked.
    HeaderTabsMakeLabel(page, {}, QStringLiteral("Label"), 80, top - 22, 80);
    HeaderTabsMakeLabel(page, {}, QStringLiteral("Exp"), 260, top - 22, 60);
    HeaderTabsMakeLabel(page, {}, QStringLiteral("TTL"), 420, top - 22, 60);
    for (int n = 1; n <= count; ++n) {
        const std::string no = std::to_string(n);
        // One panel per label lets BindFields hide a whole row and StackRows move it with a single
        // call.
        QFrame *row =
            MakePanel(page, "Grp" + stem + no, 0, top + (n - 1) * kRowHeight, kPageWidth, kRowHeight);
        HeaderTabsMakeLabel(row, "Lbl" + stem + no, QString::fromStdString("Tag " + no), kLabelX, 3, 64);
        const struct {
            const char *part;
            int x, width;
        } cols[] = {{"Label", 80, 80}, {"Exp", 260, 60}, {"Ttl", 420, 60}};
        // InitLabelRows rebuilds these names, so both places must agree. With the stem MplsIp, row
        // 1 gives EditMplsIp1Label and BtnMplsIp1LabelMod. The label edit spans 80 to 160 and its
        // button starts at 166.
        for (const auto &c : cols) {
            HeaderTabsMakeEdit(row, "Edit" + stem + no + c.part, c.x, 3, c.width);
            MakeMod(row, "Btn" + stem + no + c.part + "Mod", c.x + c.width + kHeaderTabsGap, 3);
        }
    }
}

QWidget *BuildMplsTpPage()
{
    auto *page = Named(new QWidget, "PageMplsTp");
    Line(page, LineY(0), "Destination Address", MakeAddress<TFrame_AdderssMac>(page, "GrpMplsTpDa", 0, 0),
         "BtnMplsTpDaMod");
    Line(page, LineY(1), "Source Address", MakeAddress<TFrame_AdderssMac>(page, "GrpMplsTpSa", 0, 0),
         "BtnMplsTpSaMod");
    Line(page, LineY(2), "Type", MakeButton(page, "BtnMplsTpType", {}, 0, 0, kValueButtonWidth),
         "BtnMplsTpTypeMod");
    BuildLabelRows(page, "MplsTp", kMaxMplsTpLabels, 130);

    // Placed below the full set of label rows. BindFields later moves the panel up to sit right
    // under the rows that are shown.
    QFrame *cw = MakePanel(page, "GrpMplsTpCw", 0, 130 + kMaxMplsTpLabels * kRowHeight, kPageWidth, 54);
    // The button names are written out in full because the one beside the Frg edit does not follow
    // the usual pattern; ModButtonOf knows that pair.
    const struct {
        const char *caption;
        const char *part;
        const char *mod;
    } cols[] = {{"First nibble", "Nib", "BtnMplsTpCwNibMod"},
                {"Flag", "Flag", "BtnMplsTpCwFlagMod"},
                {"FRG", "Frg", "BtnMplsTpCwErgMod"},
                {"Length", "Length", "BtnMplsTpCwLengthMod"},
                {"Sequence Number", "Seq", "BtnMplsTpCwSeqMod"}};
    int x = kLabelX;
    for (const auto &c : cols) {
        HeaderTabsMakeLabel(cw, {}, QString::fromLatin1(c.caption), x, 0, 140);
        HeaderTabsMakeEdit(cw, std::string("EditMplsTpCw") + c.part, x, 24, 56);
        MakeMod(cw, c.mod, x + 56 + kHeaderTabsGap, 24);
        // An edit, the gap and a button take 56 + 6 + 84 = 146, so a step of 150 keeps the columns
        // apart. The fifth column starts at 608 and ends at 754, inside the page width of 760.
        x += 150;
    }
    return page;
}

QWidget *BuildPbbPage()
{
    auto *page = Named(new QWidget, "PagePbb");
    Line(page, LineY(0), "Destination Address", MakeAddress<TFrame_AdderssMac>(page, "GrpPbbDa", 0, 0),
         "BtnPbbDaMod");
    Line(page, LineY(1), "Source Address", MakeAddress<TFrame_AdderssMac>(page, "GrpPbbSa", 0, 0),
         "BtnPbbSaMod");
    // The second address line ends at 39 + 25 = 64, and the headings start at 100 - 22 = 78.
    constexpr int top = 100;
    HeaderTabsMakeLabel(page, "LblPbbPcp", QStringLiteral("PCP"), 80, top - 22, 40);
    HeaderTabsMakeLabel(page, "LblPbbDei", QStringLiteral("DEI"), 250, top - 22, 40);
    HeaderTabsMakeLabel(page, "LblPbbVid", QStringLiteral("VID"), 350, top - 22, 90);
    HeaderTabsMakeLabel(page, "LblPbbRsv", QStringLiteral("Reserved"), 560, top - 22, 80);
    for (int i = 0; i < 2; ++i) {
        const std::string tag = i == 0 ? "Btag" : "Itag";
        QFrame *row = MakePanel(page, "GrpPbb" + tag, 0, top + i * kRowHeight, kPageWidth, kRowHeight);
        HeaderTabsMakeLabel(row, "LblPbb" + tag, i == 0 ? QStringLiteral("B-TAG") : QStringLiteral("I-TAG"),
                            kLabelX, 3, 64);
        HeaderTabsMakeEdit(row, "EditPbb" + tag + "Pcp", 80, 3, 40);
        // Placed by the same rule as elsewhere, written out: 80 + 40 + 6 = 126 here, and 350 + 110
        // + 6 = 466 for the VID button.
        MakeMod(row, "BtnPbb" + tag + "PcpMod", 126, 3);
        HeaderTabsMakeEdit(row, "EditPbb" + tag + "Dei", 250, 3, 40);
        // No modifier button is built for DEI, so the lookup in OnInitialize gives null and the
        // field is bound without one.
        HeaderTabsMakeEdit(row, "EditPbb" + tag + "Vid", 350, 3, 110);
        MakeMod(row, "BtnPbb" + tag + "VidMod", 466, 3);
        if (i == 0) {
            // The B-TAG row shows a dash in the reserved column; only the I-TAG row has an edit
            // there, and BindFields binds a reserved field for that row alone.
            QLabel *rsv = HeaderTabsMakeLabel(row, "LblPbbBtagRsv", QStringLiteral("-"), 560, 3, 40);
            rsv->setAlignment(Qt::AlignCenter);
        } else {
            HeaderTabsMakeEdit(row, "EditPbbItagRsv", 560, 3, 40);
            // When both rows are shown the shared heading reads VID, so the I-TAG row needs this
            // caption of its own. BindFields hides it when the heading itself reads SID.
            HeaderTabsMakeLabel(row, "LblPbbSid", QStringLiteral("SID"), 310, 3, 36)
                ->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        }
    }
    return page;
}

QWidget *BuildEthernetPage()
{
    auto *page = Named(new QWidget, "PageEthernet");
    Line(page, LineY(0), "Destination Address", MakeAddress<TFrame_AdderssMac>(page, "GrpMacDa", 0, 0),
         "BtnMacDaMod");
    MakeButton(page, "BtnArpResolveEther", QStringLiteral("MAC Resolve"), 560, LineY(0), 120);
    Line(page, LineY(1), "Source Address", MakeAddress<TFrame_AdderssMac>(page, "GrpMacSa", 0, 0),
         "BtnMacSaMod");
    Line(page, LineY(2), "Type", MakeButton(page, "BtnEtherType", {}, 0, 0, kValueButtonWidth),
         "BtnEtherTypeMod");
    // Lies exactly over the type button and starts hidden. BindFields shows one or the other,
    // depending on whether the header pattern dictates the type.
    MakeText(page, "TxtEtherType", kCtrlX, LineY(2), kValueButtonWidth)->hide();

    // The height is 22 for the headings plus two rows of 31, that is 84. The panel holds headings
    // and rows together, so untagged frames hide them in one step.
    QFrame *tags = MakePanel(page, "GrpVlanTags", 0, LineY(3) + 10, kPageWidth, 22 + 2 * kRowHeight);
    HeaderTabsMakeLabel(tags, {}, QStringLiteral("TPID"), kCtrlX, 0, 80);
    HeaderTabsMakeLabel(tags, {}, QStringLiteral("PCP"), 330, 0, 80);
    HeaderTabsMakeLabel(tags, {}, QStringLiteral("VID"), 510, 0, 80);
    for (int n = 1; n <= 2; ++n) {
        const std::string no = std::to_string(n);
        QFrame *row = MakePanel(tags, "GrpVlan" + no, 0, 22 + (n - 1) * kRowHeight, kPageWidth, kRowHeight);
        HeaderTabsMakeLabel(row, "LblVlan" + no, QString::fromStdString("VLAN " + no), kLabelX, 3);
        // Edit and button names are listed separately because VID and VidMod differ in case. The
        // lookups in OnInitialize use the same spellings.
        const struct {
            const char *edit;
            const char *mod;
            int x;
        } cols[] = {{"Tpid", "TpidMod", kCtrlX}, {"Pcp", "PcpMod", 330}, {"VID", "VidMod", 510}};
        for (const auto &c : cols) {
            HeaderTabsMakeEdit(row, "EditVlan" + no + c.edit, c.x, 3, 80);
            MakeMod(row, "BtnVlan" + no + c.mod, c.x + 80 + kHeaderTabsGap, 3);
        }
    }
    return page;
}

QWidget *BuildMplsIpPage()
{
    auto *page = Named(new QWidget, "PageMplsIP");
    // With the first row at 30 the headings land at 30 - 22 = 8, the same top margin as LineY(0).
    BuildLabelRows(page, "MplsIp", kMaxMplsLabels, 30);
    return page;
}

QWidget *BuildIPv4Page()
{
    auto *page = Named(new QWidget, "PageIPv4");
    Line(page, LineY(0), "ToS", HeaderTabsMakeEdit(page, "EditIpTos", 0, 0, 100), "BtnIpTosMod");
    Line(page, LineY(1), "TTL", HeaderTabsMakeEdit(page, "EditIpTtl", 0, 0, 60), "BtnIpTtlMod");
    Line(page, LineY(2), "Protocol", MakeButton(page, "BtnIpProtocol", {}, 0, 0, kValueButtonWidth),
         "BtnIpProtocolMod");
    // Takes the place of the protocol button when the pattern fixes the protocol, as on the
    // Ethernet page.
    MakeText(page, "TxtIPv4Type", kCtrlX, LineY(2), kValueButtonWidth)->hide();
    Line(page, LineY(3), "Source Address", MakeAddress<TFrame_AddressIPv4>(page, "GrpIpSa", 0, 0),
         "BtnIpSaMod");
    Line(page, LineY(4), "Destination Address", MakeAddress<TFrame_AddressIPv4>(page, "GrpIpDa", 0, 0),
         "BtnIpDaMod");
    return page;
}

QWidget *BuildIPv6Page()
{
    auto *page = Named(new QWidget, "PageIPv6");
    Line(page, LineY(0), "Traffic Class", HeaderTabsMakeEdit(page, "EditIPv6TClass", 0, 0, 100),
         "BtnIPv6TClassMod");
    Line(page, LineY(1), "Flow Label", HeaderTabsMakeEdit(page, "EditIPv6FLabel", 0, 0, 80),
         "BtnIPv6FLabelMod");
    Line(page, LineY(2), "Next Header", MakeButton(page, "BtnIPv6NextHeader", {}, 0, 0, kValueButtonWidth),
         "BtnIPv6NextHeaderMod");
    // The lower case first letter is repeated in the lookup of THeaderTab_IPv6, though the
    // comparison would accept either case.
    MakeText(page, "txtIPv6Type", kCtrlX, LineY(2), kValueButtonWidth)->hide();
    Line(page, LineY(3), "Hop Limit", HeaderTabsMakeEdit(page, "EditIPv6Hop", 0, 0, 60), "BtnIPv6HopMod");
    Line(page, LineY(4), "Source Address", MakeAddress<TFrame_AddressIPv6>(page, "GrpIPv6Sa", 0, 0),
         "BtnIPv6SaMod");
    Line(page, LineY(5), "Destination Address", MakeAddress<TFrame_AddressIPv6>(page, "GrpIPv6Da", 0, 0),
         "BtnIPv6DaMod");
    return page;
}

QWidget *BuildArpPage()
{
    auto *page = Named(new QWidget, "PageARP");
    // The button's name does not come from the control's name by the usual rule, so ModButtonOf
    // treats this pair as a special case.
    Line(page, LineY(0), "Operation", MakeButton(page, "BtnOperation", {}, 0, 0, kValueButtonWidth),
         "BtnOerationMod");
    Line(page, LineY(1), "Sender MAC Address", MakeAddress<TFrame_AdderssMac>(page, "GrpArpSmac", 0, 0),
         "BtnArpSmacMod");
    Line(page, LineY(2), "Sender IP Address", MakeAddress<TFrame_AddressIPv4>(page, "GrpArpSip", 0, 0),
         "BtnArpSipMod");
    Line(page, LineY(3), "Target MAC Address", MakeAddress<TFrame_AdderssMac>(page, "GrpArpTmac", 0, 0),
         "BtnArpTmacMod");
    Line(page, LineY(4), "Target IP Address", MakeAddress<TFrame_AddressIPv4>(page, "GrpArpTip", 0, 0),
         "BtnArpTipMod");
    return page;
}

QWidget *BuildIcmpv4Page()
{
    auto *page = Named(new QWidget, "PageICMPv4");
    // No modifier name is passed, so Line puts no button beside the ICMP type.
    Line(page, LineY(0), "Type", MakeButton(page, "BtnV4Type", {}, 0, 0, kValueButtonWidth));
    Line(page, LineY(1), "Code", HeaderTabsMakeEdit(page, "EditV4Code", 0, 0, 60), "BtnV4CodeMod");
    Line(page, LineY(2), "Identifier", HeaderTabsMakeEdit(page, "EditV4EcId", 0, 0, 80), "BtnV4EcIdMod");
    Line(page, LineY(3), "Sequence No", HeaderTabsMakeEdit(page, "EditV4EcSeq", 0, 0, 80), "BtnV4EcSeqMod");
    return page;
}

QWidget *BuildIcmpv6Page()
{
    auto *page = Named(new QWidget, "PageICMPv6");
    Line(page, LineY(0), "Type", MakeButton(page, "BtnV6Type", {}, 0, 0, kValueButtonWidth));
    Line(page, LineY(1), "Code", HeaderTabsMakeEdit(page, "EditV6Code", 0, 0, 60), "BtnV6CodeMod");

    // The echo, NS and NA panels below share this position, so at most one of them may be shown at
    // a time. BindFields picks it from the kind of ICMP data.
    const int top = LineY(2);
    QFrame *echo = MakePanel(page, "GrpV6Echo", 0, top, kPageWidth, 2 * kRowHeight);
    Line(echo, 0, "Identifier", HeaderTabsMakeEdit(echo, "EditV6EcId", 0, 0, 80), "BtnV6EcIdMod");
    Line(echo, kRowHeight, "Sequence No", HeaderTabsMakeEdit(echo, "EditV6EcSeq", 0, 0, 80), "BtnV6EcSeqMod");

    QFrame *ns = MakePanel(page, "GrpV6Ns", 0, top, kPageWidth, kRowHeight);
    Line(ns, 0, "Reserve", HeaderTabsMakeEdit(ns, "EditV6Res1", 0, 0, 100));

    QFrame *na = MakePanel(page, "GrpV6Na", 0, top, kPageWidth, 2 * kRowHeight);
    Line(na, 0, "Router", HeaderTabsMakeEdit(na, "EditV6Rout", 0, 0, 30));
    HeaderTabsMakeLabel(na, {}, QStringLiteral("Solicited"), 200, 0, 80);
    HeaderTabsMakeEdit(na, "EditV6Solic", 280, 0, 30);
    HeaderTabsMakeLabel(na, {}, QStringLiteral("Override"), 330, 0, 80);
    HeaderTabsMakeEdit(na, "EditV6Over", 410, 0, 30);
    Line(na, kRowHeight, "Reserve", HeaderTabsMakeEdit(na, "EditV6Res2", 0, 0, 100));

    // Starts below the tallest of the overlapping panels: 70 + 62 + 6 = 138. It holds what NS and
    // NA have in common and stays in the same place for both.
    QFrame *nsna = MakePanel(page, "GrpV6NsNa", 0, top + 2 * kRowHeight + 6, kPageWidth, 3 * kRowHeight);
    Line(nsna, 0, "Target Address", MakeAddress<TFrame_AddressIPv6>(nsna, "GrpV6Ta", 0, 0), "BtnV6TaMod");
    Line(nsna, kRowHeight, "Option Type", MakeText(nsna, "TxtV6OType", 0, 0, 40));
    HeaderTabsMakeLabel(nsna, "LblV6OLen", QStringLiteral("Option Length"), 250, kRowHeight, 110);
    MakeText(nsna, "TxtV6OLen", 360, kRowHeight, 40);
    Line(nsna, 2 * kRowHeight, "Link Address", MakeAddress<TFrame_AdderssMac>(nsna, "GrpV6Sla", 0, 0),
         "BtnV6SlaMod");
    return page;
}

// "value - name" of a type shown in place of its button.
QString TypeText(TFrameData &frame_data, const std::string &field_id, std::int64_t value)
{
    QString text = QString::number(value);
    // Without the field, without a list, or with a value the list does not hold, the plain number
    // is returned. If the list gives 17 the caption UDP, the result is "17 - UDP".
    if (const TFieldData *field = frame_data.FindField(field_id); field != nullptr && field->Def->List)
        for (const TFieldListItem &item : *field->Def->List)
            if (item.Value == value)
                return text + QStringLiteral(" - ") + QString::fromStdString(item.Caption);
    return text;
}

QString Hex(std::int64_t value, int digits)
{
    // Pads with zeros to the given width, so 0x800 with 4 digits reads 0800. The width is a
    // minimum: a larger value keeps its extra digits, and a negative one appears as 16 digits
    // because of the unsigned cast.
    return QStringLiteral("%1").arg(static_cast<qulonglong>(value), digits, 16, QLatin1Char('0')).toUpper();
}

// Accepts null so that callers can pass a lookup result directly, whether or not the control
// exists.
void SetShown(QWidget *w, bool shown)
{
    if (w != nullptr)
        w->setVisible(shown);
}

} // namespace

// ------------------------------------------------------------ THeaderTab

THeaderTab::THeaderTab(TFrame_HeaderTabs &owner, QWidget &tab)
    : FOwner(&owner), FTab(&tab), FBindings(std::make_unique<TFieldBindings>(&owner))
{
    // Both handlers hold this tab's address. The tab owns the bindings that store them, so it must
    // stay at one address for as long as the bindings live.
    FBindings->SetOnChange([this](framework::ui::TParamLink &) { FOwner->DoChanged(); });
    FBindings->SetOnModifierClick(
        [this](int no, TFieldBinding &binding) { ModifierButtonClick(no, binding); });
}

THeaderTab::~THeaderTab() = default;

bool THeaderTab::Visible() const
{
    // Visibility is kept in the tab widget alone. This is the flag set by SetVisible, not whether
    // the page is on screen, so a tab behind the current one still counts as visible.
    return FOwner->isTabVisible(FOwner->indexOf(FTab));
}

void THeaderTab::SetVisible(bool visible)
{
    FOwner->setTabVisible(FOwner->indexOf(FTab), visible);
}

std::string THeaderTab::HeaderName() const
{
    // The caption doubles as the header's identifier: it goes into MacHeader and to the
    // EditModifier callback. Renaming a tab therefore changes what those receive.
    return FOwner->tabText(FOwner->indexOf(FTab)).toStdString();
}

void THeaderTab::ShowEntry(TFrameData &frame_data, const TFrameStructure &frame_structure,
                           TModifierAssignment &mod_info)
{
    // The old links must go first, as the new frame may lack their fields. If the header is
    // absent, BindFields returns early and the rest of this method works on an empty set.
    FBindings->Clear();
    BindFields(frame_data, frame_structure, mod_info);
    for (std::size_t i = 0; i < mod_info.Custom.size(); ++i) {
        TModifierAssignment::TCustomModifier &custom = mod_info.Custom[i];
        if (custom.FieldID.empty())
            continue;
        // A custom modifier belongs to the first tab that has its field bound. Clearing the id
        // marks it as taken, so later tabs skip it, and ids still set after the last tab found no
        // control. The caller's mod_info is changed by this.
        if (TFieldBinding *binding = FBindings->Find(custom.FieldID)) {
            // Custom modifiers are numbered from 2, so the entry at index 0 becomes modifier 2 and
            // the one at index 3 becomes modifier 5.
            binding->SetModifier(static_cast<int>(i) + 2, custom.Type);
            custom.FieldID.clear();
        }
    }
    FBindings->ShowValues(frame_data);
}

void THeaderTab::SaveEntry(TFrameData &frame_data)
{
    // The bound controls are written first, so that OnSaveEntry can then set values that no
    // control holds, as the Ethernet tab does for an automatic type.
    FBindings->SaveValues(frame_data);
    OnSaveEntry(frame_data);
}

void THeaderTab::ModifierButtonClick(int modifier_no, TFieldBinding &binding)
{
    // A copy of the id, so it stays valid even if the callback shows the entry again and the
    // bindings are cleared meanwhile.
    const std::string field_id = binding.FieldID();
    FOwner->DoEditModifier(modifier_no, HeaderName(), field_id);
}

QWidget *THeaderTab::FindControl(const std::string &name) const
{
    // Searches this tab's page only, so names on other pages cannot interfere.
    return FindNamed(*FTab, name);
}

QAbstractButton *THeaderTab::ModButtonOf(const QWidget *ctrl) const
{
    if (ctrl == nullptr)
        return nullptr;
    const QString name = ctrl->objectName();
    // This name and BtnOperation have buttons that the general rule below would not find, so they
    // are matched before it.
    if (SameName(name, "EditMplsTpCwFrg"))
        return Find<QAbstractButton>("BtnMplsTpCwErgMod");
    if (SameName(name, "BtnOperation"))
        return Find<QAbstractButton>("BtnOerationMod");
    // The first matching prefix is replaced by Btn and Mod is appended: EditIpTtl gives
    // BtnIpTtlMod, GrpMacDa gives BtnMacDaMod. A name without such a prefix is used whole. The
    // result is null if the page has no such button.
    QString rest = name;
    for (const char *prefix : {"Edit", "Grp", "Btn"})
        if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
            rest = name.mid(static_cast<int>(std::char_traits<char>::length(prefix)));
            break;
        }
    return Find<QAbstractButton>("Btn" + rest.toStdString() + "Mod");
}

void THeaderTab::BindField(TFrameData &frame_data, const std::string &field_id, int mod_type, int modifier_no,
                           QAbstractButton *modifier_button, QWidget *ctrl)
{
    // A missing field means that the tab and the frame format disagree. The exception ends the
    // whole ShowEntry of the owner, where Guarded turns it into a message.
    TFieldData *field = frame_data.FindField(field_id);
    if (field == nullptr)
        throw EFieldDef("Field ID " + field_id + " is not found in the selected frame format");
    const TFieldDef &def = *field->Def;
    // The button is hidden and then dropped before AddLink, so a field that allows no modifier is
    // linked as if its page had no button.
    if (def.Flags.Contains(ffNoModifier)) {
        SetShown(modifier_button, false);
        modifier_button = nullptr;
    }
    TFieldBinding *binding = ctrl != nullptr ? FBindings->AddLink(*ctrl, def, modifier_button) : nullptr;
    if (binding != nullptr)
        binding->SetModifier(modifier_no, mod_type);
    else if (!def.Flags.Contains(ffRo))
        throw EFieldDef("Cannot bind a field for " + field_id);
}

void THeaderTab::BindNamed(TFrameData &frame_data, const std::string &field_id, const std::string &ctrl_name)
{
    QWidget *ctrl = FindControl(ctrl_name);
    // For fields that start as fixed, with -1 as the modifier number. A control that was not found
    // passes through as null, and BindField decides whether that is an error.
    BindField(frame_data, field_id, ctFixed, -1, ModButtonOf(ctrl), ctrl);
}

void THeaderTab::AssignMacModifiers(TModifierAssignment &mod_info) const
{
    // The first visible tab with MAC addresses claims the address modifiers. Resetting the numbers
    // to -1 keeps later tabs from binding the same ones, so a tab must bind its own DA and SA
    // before calling this. If a header is already recorded, nothing changes.
    if (!mod_info.MacHeader.empty())
        return;
    mod_info.MacHeader = HeaderName();
    mod_info.DA.Number = -1;
    mod_info.SA.Number = -1;
}

int THeaderTab::StackRows(const std::vector<QWidget *> &rows, int top)
{
    int y = top;
    for (QWidget *row : rows)
        if (row != nullptr && !row->isHidden()) {
            row->move(row->x(), y);
            y += row->height();
        }
    // The first free y below the stack. From top 30 with two shown rows of height 31, they go to
    // 30 and 61 and the result is 92; with no row shown it is top itself.
    return y;
}

// ------------------------------------------------------------ label stacks

namespace
{

void InitLabelRows(const std::function<QWidget *(const std::string &)> &find, const std::string &stem,
                   std::span<TLabelRow> rows)
{
    // Rows count from 0 but names from 1, so index 0 looks up names such as EditMplsIp1Label. A
    // control that is missing or of another class leaves its pointer null.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string no = std::to_string(i + 1);
        TLabelRow &row = rows[i];
        row.Panel = find("Grp" + stem + no);
        row.Label = dynamic_cast<QLineEdit *>(find("Edit" + stem + no + "Label"));
        row.Exp = dynamic_cast<QLineEdit *>(find("Edit" + stem + no + "Exp"));
        row.Ttl = dynamic_cast<QLineEdit *>(find("Edit" + stem + no + "Ttl"));
        row.LabelMod = dynamic_cast<QAbstractButton *>(find("Btn" + stem + no + "LabelMod"));
        row.ExpMod = dynamic_cast<QAbstractButton *>(find("Btn" + stem + no + "ExpMod"));
        row.TtlMod = dynamic_cast<QAbstractButton *>(find("Btn" + stem + no + "TtlMod"));
    }
}

// Null panels are kept in the list, as StackRows skips them.
std::vector<QWidget *> Panels(std::span<const TLabelRow> rows)
{
    std::vector<QWidget *> panels;
    for (const TLabelRow &row : rows)
        panels.push_back(row.Panel);
    return panels;
}

} // namespace

void THeaderTab_MplsTp::OnInitialize()
{
    InitLabelRows([this](const std::string &n) { return FindControl(n); }, "MplsTp", FLabels);
    // The top is read once, from the layout as built, because StackRows moves the panels later.
    FRowTop = FLabels[0].Panel != nullptr ? FLabels[0].Panel->y() : 0;
}

void THeaderTab_MplsTp::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                   TModifierAssignment &mod_info)
{
    // Must come before the check below, which reads the flag just set. A frame without this header
    // leaves the tab hidden and binds nothing, so its fields are not looked up.
    SetVisible(frame_structure.MplsTp > 0);
    if (!Visible())
        return;
    // The page has only kMaxMplsTpLabels rows, so labels beyond that get no controls.
    FLabelCount = std::min(frame_structure.MplsTp, kMaxMplsTpLabels);
    FHasCW = frame_structure.MplsTpCW;

    QWidget *da = FindControl("GrpMplsTpDa");
    QWidget *sa = FindControl("GrpMplsTpSa");
    BindField(frame_data, "MPLS_TP_DA", mod_info.DA.Type, mod_info.DA.Number, ModButtonOf(da), da);
    BindField(frame_data, "MPLS_TP_SA", mod_info.SA.Type, mod_info.SA.Number, ModButtonOf(sa), sa);
    // Comes after both address fields are bound, since it resets the numbers they were bound with.
    AssignMacModifiers(mod_info);
    BindNamed(frame_data, "MPLS_TP_TYPE", "BtnMplsTpType");

    for (int n = 1; n <= kMaxMplsTpLabels; ++n) {
        TLabelRow &row = FLabels[static_cast<std::size_t>(n - 1)];
        SetShown(row.Panel, n <= FLabelCount);
        // Rows beyond the count stay hidden and unbound. Looking up their fields would raise an
        // error if the frame format does not contain them.
        if (n > FLabelCount)
            continue;
        const std::string no = std::to_string(n);
        BindField(frame_data, "MPLS_TP_LABEL" + no, ctFixed, -1, row.LabelMod, row.Label);
        BindField(frame_data, "MPLS_TP_EXP" + no, ctFixed, -1, row.ExpMod, row.Exp);
        BindField(frame_data, "MPLS_TP_TTL" + no, ctFixed, -1, row.TtlMod, row.Ttl);
    }
    const int bottom = StackRows(Panels(FLabels), FRowTop);

    QWidget *cw = FindControl("GrpMplsTpCw");
    SetShown(cw, FHasCW);
    if (!FHasCW)
        return;
    // The control word follows the last visible label: with rows from 130 and two labels it moves
    // to 130 + 62 = 192.
    if (cw != nullptr)
        cw->move(cw->x(), bottom);
    const struct {
        const char *field;
        const char *edit;
    } words[] = {{"CW_NIB", "EditMplsTpCwNib"},
                 {"CW_FLAG", "EditMplsTpCwFlag"},
                 {"CW_FRG", "EditMplsTpCwFrg"},
                 {"CW_LENGTH", "EditMplsTpCwLength"},
                 {"CW_SEQ", "EditMplsTpCwSeq"}};
    for (const auto &w : words)
        BindNamed(frame_data, w.field, w.edit);
}

void THeaderTab_MplsIp::OnInitialize()
{
    InitLabelRows([this](const std::string &n) { return FindControl(n); }, "MplsIp", FLabels);
    FRowTop = FLabels[0].Panel != nullptr ? FLabels[0].Panel->y() : 0;
}

void THeaderTab_MplsIp::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                   TModifierAssignment &)
{
    // Works like the MPLS-TP tab, but has no MAC addresses or control word, so the modifier
    // assignment is not needed.
    SetVisible(frame_structure.MplsIp > 0);
    if (!Visible())
        return;
    FLabelCount = std::min(frame_structure.MplsIp, kMaxMplsLabels);
    for (int n = 1; n <= kMaxMplsLabels; ++n) {
        TLabelRow &row = FLabels[static_cast<std::size_t>(n - 1)];
        SetShown(row.Panel, n <= FLabelCount);
        if (n > FLabelCount)
            continue;
        const std::string no = std::to_string(n);
        BindField(frame_data, "MPLS_LABEL" + no, ctFixed, -1, row.LabelMod, row.Label);
        BindField(frame_data, "MPLS_EXP" + no, ctFixed, -1, row.ExpMod, row.Exp);
        BindField(frame_data, "MPLS_TTL" + no, ctFixed, -1, row.TtlMod, row.Ttl);
    }
    // The bottom edge is not used, because nothing on this page lies below the rows.
    StackRows(Panels(FLabels), FRowTop);
}

// ------------------------------------------------------------ PBB

void THeaderTab_PBB::OnInitialize()
{
    for (std::size_t i = 0; i < FTags.size(); ++i) {
        // Index 0 gives PbbBtag and index 1 gives PbbItag, matching the names made by
        // BuildPbbPage. BindFields relies on the same order.
        const std::string tag = std::string("Pbb") + (i == 0 ? "B" : "I") + "tag";
        TTagRow &row = FTags[i];
        row.Panel = FindControl("Grp" + tag);
        row.Pcp = Find<QLineEdit>("Edit" + tag + "Pcp");
        row.Dei = Find<QLineEdit>("Edit" + tag + "Dei");
        row.Vid = Find<QLineEdit>("Edit" + tag + "Vid");
        row.Rsv = Find<QLineEdit>("Edit" + tag + "Rsv");
        row.TpidMod = Find<QAbstractButton>("Btn" + tag + "TpidMod");
        row.PcpMod = Find<QAbstractButton>("Btn" + tag + "PcpMod");
        row.DeiMod = Find<QAbstractButton>("Btn" + tag + "DeiMod");
        row.VidMod = Find<QAbstractButton>("Btn" + tag + "VidMod");
        row.RsvMod = Find<QAbstractButton>("Btn" + tag + "RsvMod");
    }
    FRowTop = FTags[0].Panel != nullptr ? FTags[0].Panel->y() : 0;
}

void THeaderTab_PBB::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                TModifierAssignment &mod_info)
{
    SetVisible(frame_structure.PBB != pbbNone);
    if (!Visible())
        return;
    QWidget *da = FindControl("GrpPbbDa");
    QWidget *sa = FindControl("GrpPbbSa");
    BindField(frame_data, "PBB_DA", mod_info.DA.Type, mod_info.DA.Number, ModButtonOf(da), da);
    BindField(frame_data, "PBB_SA", mod_info.SA.Type, mod_info.SA.Number, ModButtonOf(sa), sa);
    AssignMacModifiers(mod_info);

    const bool both = frame_structure.PBB == pbbBoth;
    // The I-TAG row is shown for both kinds of PBB frame, the B-TAG row only when the frame has
    // both tags.
    SetShown(FTags[0].Panel, both);
    SetShown(FTags[1].Panel, true);
    if (both) {
        const TTagRow &b = FTags[0];
        BindField(frame_data, "PBB_B_PCP", ctFixed, -1, b.PcpMod, b.Pcp);
        BindField(frame_data, "PBB_B_DEI", ctFixed, -1, b.DeiMod, b.Dei);
        BindField(frame_data, "PBB_B_VID", ctFixed, -1, b.VidMod, b.Vid);
    }
    const TTagRow &i = FTags[1];
    BindField(frame_data, "PBB_I_PCP", ctFixed, -1, i.PcpMod, i.Pcp);
    BindField(frame_data, "PBB_I_DEI", ctFixed, -1, i.DeiMod, i.Dei);
    // The I-TAG row holds its SID in the edit and button stored as Vid, because the two ids share
    // one column.
    BindField(frame_data, "PBB_I_SID", ctFixed, -1, i.VidMod, i.Vid);
    BindField(frame_data, "PBB_I_RSV", ctFixed, -1, i.RsvMod, i.Rsv);

    // With the I-TAG alone, the shared heading names its SID. With both rows, the heading serves
    // the B-TAG and the I-TAG row shows its own caption instead.
    if (auto *vid = Find<QLabel>("LblPbbVid"))
        vid->setText(both ? QStringLiteral("VID") : QStringLiteral("SID"));
    SetShown(FindControl("LblPbbSid"), both);
    // Without the B-TAG row, the I-TAG row moves up from 131 to 100, so no gap is left under the
    // headings.
    StackRows({FTags[0].Panel, FTags[1].Panel}, FRowTop);
}

// ------------------------------------------------------------ Ethernet

void THeaderTab_Ether::OnInitialize()
{
    for (std::size_t i = 0; i < FVlan.size(); ++i) {
        const std::string no = std::to_string(i + 1);
        TVlanRow &row = FVlan[i];
        row.Panel = FindControl("Grp" + std::string("Vlan") + no);
        row.Label = Find<QLabel>("Lbl" + std::string("Vlan") + no);
        row.Tpid = Find<QLineEdit>("EditVlan" + no + "Tpid");
        row.Pcp = Find<QLineEdit>("EditVlan" + no + "Pcp");
        row.Vid = Find<QLineEdit>("EditVlan" + no + "VID");
        row.TpidMod = Find<QAbstractButton>("BtnVlan" + no + "TpidMod");
        row.PcpMod = Find<QAbstractButton>("BtnVlan" + no + "PcpMod");
        row.VidMod = Find<QAbstractButton>("BtnVlan" + no + "VidMod");
    }
    FRowTop = FVlan[0].Panel != nullptr ? FVlan[0].Panel->y() : 0;
    if (auto *resolve = Find<QAbstractButton>("BtnArpResolveEther")) {
        // The callback is looked up at the time of the click, so one set or replaced after
        // construction is used, and a click without one does nothing.
        auto run = [this] {
            if (Owner().Callbacks().ArpResolve)
                Owner().Callbacks().ArpResolve();
        };
        // The framework's buttons report clicks through their own OnClick signal; other buttons
        // fall back to Qt's clicked.
        if (auto *own = qobject_cast<framework::ui::TQvButtonBase *>(resolve))
            QObject::connect(own, &framework::ui::TQvButtonBase::OnClick, run);
        else
            QObject::connect(resolve, &QAbstractButton::clicked, run);
    }
}

void THeaderTab_Ether::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                  TModifierAssignment &mod_info)
{
    SetVisible(frame_structure.Ethernet);
    if (!Visible())
        return;
    QWidget *da = FindControl("GrpMacDa");
    QWidget *sa = FindControl("GrpMacSa");
    BindField(frame_data, "ETH_DA", mod_info.DA.Type, mod_info.DA.Number, ModButtonOf(da), da);
    BindField(frame_data, "ETH_SA", mod_info.SA.Type, mod_info.SA.Number, ModButtonOf(sa), sa);
    AssignMacModifiers(mod_info);

    const THeaderPattern *pattern = Owner().Pattern();
    // 0 stands for no automatic type and leaves the choice to the user. Another value comes from
    // the header pattern and is shown as text in place of the button.
    FAutoEtherType = pattern != nullptr ? pattern->AutoEtherType() : 0;
    QWidget *type = FindControl("BtnEtherType");
    SetShown(type, FAutoEtherType == 0);
    // Set before BindField, which may hide the button again if the field allows no modifier.
    SetShown(FindControl("BtnEtherTypeMod"), FAutoEtherType == 0);
    if (auto *text = Find<QLabel>("TxtEtherType")) {
        text->setText(Hex(FAutoEtherType, 4));
        text->setVisible(FAutoEtherType != 0);
    }
    // An automatic type is left unbound, so SaveValues does not write it; OnSaveEntry stores it
    // instead.
    if (FAutoEtherType == 0)
        BindField(frame_data, "ETH_TYPE", ctFixed, -1, ModButtonOf(type), type);

    if (auto *resolve = FindControl("BtnArpResolveEther"))
        resolve->setEnabled(Owner().ResolveValid());

    // The page has two VLAN rows, so a larger count is treated as 2 and a negative one as 0.
    FVlanCount = std::clamp(frame_structure.Vlan, 0, 2);
    SetShown(FindControl("GrpVlanTags"), FVlanCount > 0);
    for (int n = 1; n <= 2; ++n) {
        TVlanRow &row = FVlan[static_cast<std::size_t>(n - 1)];
        SetShown(row.Panel, n <= FVlanCount);
        if (n > FVlanCount)
            continue;
        const std::string prefix = "VLAN" + std::to_string(n) + "_";
        BindField(frame_data, prefix + "TPID", ctFixed, -1, row.TpidMod, row.Tpid);
        BindField(frame_data, prefix + "PCP", ctFixed, -1, row.PcpMod, row.Pcp);
        BindField(frame_data, prefix + "VID", ctFixed, -1, row.VidMod, row.Vid);
        // The last tag is the inner one. With two tags the rows read Outer and Inner; a single tag
        // reads Inner.
        if (row.Label != nullptr)
            row.Label->setText(n == FVlanCount ? QStringLiteral("VLAN (Inner)")
                                               : QStringLiteral("VLAN (Outer)"));
    }
    StackRows({FVlan[0].Panel, FVlan[1].Panel}, FRowTop);
}

void THeaderTab_Ether::OnSaveEntry(TFrameData &frame_data)
{
    const THeaderPattern *pattern = Owner().Pattern();
    // The pattern is asked again rather than relying on FAutoEtherType, so the value saved is the
    // one that holds at this moment.
    const std::uint16_t auto_type = pattern != nullptr ? pattern->AutoEtherType() : 0;
    if (auto_type == 0)
        return;
    // ETH_TYPE has no binding while the type is automatic, so its value is set here. A frame
    // without the field is left as it is.
    if (TFieldData *type = frame_data.FindField("ETH_TYPE"))
        type->Value.SetValue(static_cast<std::int64_t>(auto_type));
}

// ------------------------------------------------------------ IP and ICMP

void THeaderTab_IPv4::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                 TModifierAssignment &)
{
    SetVisible(frame_structure.IP == ipV4);
    if (!Visible())
        return;
    BindNamed(frame_data, "IPV4_TOS", "EditIpTos");
    BindNamed(frame_data, "IPV4_TTL", "EditIpTtl");
    const THeaderPattern *pattern = Owner().Pattern();
    const std::uint16_t auto_type = pattern != nullptr ? pattern->AutoIPv4Type() : 0;
    QWidget *protocol = FindControl("BtnIpProtocol");
    SetShown(protocol, auto_type == 0);
    if (auto *text = Find<QLabel>("TxtIPv4Type")) {
        // The text is filled in even for 0, but it is shown only when the pattern fixes the
        // protocol.
        text->setText(TypeText(frame_data, "IPV4_PROT", auto_type));
        text->setVisible(auto_type != 0);
    }
    // Done before BindNamed, because binding may hide the button again for a field without
    // modifiers. For an automatic protocol it stays hidden, as there is nothing to modify.
    if (QAbstractButton *mod = ModButtonOf(protocol))
        mod->setVisible(auto_type == 0);
    if (auto_type == 0)
        BindNamed(frame_data, "IPV4_PROT", "BtnIpProtocol");
    BindNamed(frame_data, "IPV4_SA", "GrpIpSa");
    BindNamed(frame_data, "IPV4_DA", "GrpIpDa");
}

void THeaderTab_IPv6::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                 TModifierAssignment &)
{
    SetVisible(frame_structure.IP == ipV6);
    if (!Visible())
        return;
    BindNamed(frame_data, "IPV6_TCLASS", "EditIPv6TClass");
    BindNamed(frame_data, "IPV6_FLABEL", "EditIPv6FLabel");
    const THeaderPattern *pattern = Owner().Pattern();
    // Handled as in the IPv4 tab: 0 leaves the next header to the button, another value replaces
    // the button with text and leaves the field unbound.
    const std::uint16_t auto_type = pattern != nullptr ? pattern->AutoIPv6Type() : 0;
    QWidget *next = FindControl("BtnIPv6NextHeader");
    SetShown(next, auto_type == 0);
    if (auto *text = Find<QLabel>("txtIPv6Type")) {
        text->setText(TypeText(frame_data, "IPV6_NEXT", auto_type));
        text->setVisible(auto_type != 0);
    }
    if (QAbstractButton *mod = ModButtonOf(next))
        mod->setVisible(auto_type == 0);
    if (auto_type == 0)
        BindNamed(frame_data, "IPV6_NEXT", "BtnIPv6NextHeader");
    BindNamed(frame_data, "IPV6_HOP", "EditIPv6Hop");
    BindNamed(frame_data, "IPV6_SA", "GrpIPv6Sa");
    BindNamed(frame_data, "IPV6_DA", "GrpIPv6Da");
}

void THeaderTab_ARP::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                TModifierAssignment &)
{
    SetVisible(frame_structure.IP == ipArp);
    if (!Visible())
        return;
    BindNamed(frame_data, "ARP_SMAC", "GrpArpSmac");
    BindNamed(frame_data, "ARP_SIP", "GrpArpSip");
    BindNamed(frame_data, "ARP_TMAC", "GrpArpTmac");
    BindNamed(frame_data, "ARP_TIP", "GrpArpTip");
    // ModButtonOf finds this control's modifier button through its special case, not by the
    // general naming rule.
    BindNamed(frame_data, "ARP_OPE", "BtnOperation");
}

void THeaderTab_ICMPv4::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                   TModifierAssignment &)
{
    SetVisible(frame_structure.Icmp == icmpV4);
    if (!Visible())
        return;
    // Passes the member BtnTypeMod instead of looking a button up by name, as the page builds none
    // for the type.
    BindField(frame_data, "ICMPV4_TYPE", ctFixed, -1, BtnTypeMod, FindControl("BtnV4Type"));
    BindNamed(frame_data, "ICMPV4_CODE", "EditV4Code");
    BindNamed(frame_data, "ICMPV4_EC_ID", "EditV4EcId");
    BindNamed(frame_data, "ICMPV4_EC_SEQ", "EditV4EcSeq");
}

void THeaderTab_ICMPv6::BindFields(TFrameData &frame_data, const TFrameStructure &frame_structure,
                                   TModifierAssignment &)
{
    SetVisible(frame_structure.Icmp == icmpV6);
    if (!Visible())
        return;
    const TIcmpDataIndex data = frame_structure.IcmpData;
    // Echo, NS and NA exclude one another, as their panels overlap. The lower panel accompanies
    // both NS and NA. For other data the four panels are hidden and only type and code are bound.
    SetShown(FindControl("GrpV6Echo"), data == idEcho);
    SetShown(FindControl("GrpV6Ns"), data == idNS);
    SetShown(FindControl("GrpV6Na"), data == idNA);
    SetShown(FindControl("GrpV6NsNa"), data == idNS || data == idNA);

    BindField(frame_data, "ICMPV6_TYPE", ctFixed, -1, BtnTypeMod, FindControl("BtnV6Type"));
    BindNamed(frame_data, "ICMPV6_CODE", "EditV6Code");
    if (data == idEcho) {
        BindNamed(frame_data, "ICMPV6_EC_ID", "EditV6EcId");
        BindNamed(frame_data, "ICMPV6_EC_SEQ", "EditV6EcSeq");
    }
    // NS and NA each have a reserve edit of their own, bound to different fields, so only the one
    // on the shown panel may be bound.
    if (data == idNS)
        BindField(frame_data, "ICMPV6_RES", ctFixed, -1, BtnResMod, FindControl("EditV6Res1"));
    if (data == idNA) {
        BindField(frame_data, "ICMPV6_ROUT", ctFixed, -1, BtnRoutMod, FindControl("EditV6Rout"));
        BindField(frame_data, "ICMPV6_SOLIC", ctFixed, -1, BtnSolicMod, FindControl("EditV6Solic"));
        BindField(frame_data, "ICMPV6_OVER", ctFixed, -1, BtnOverMod, FindControl("EditV6Over"));
        BindField(frame_data, "ICMPV6_RES_2", ctFixed, -1, BtnResMod, FindControl("EditV6Res2"));
    }
    if (data == idNS || data == idNA) {
        BindNamed(frame_data, "ICMPV6_NSNA_TADDR", "GrpV6Ta");
        BindNamed(frame_data, "ICMPV6_NSNA_SADDR", "GrpV6Sla");
    }
    // A field that the frame lacks reads as 0 here instead of raising an error, so the texts can
    // be filled in for the other kinds of ICMP data too.
    const auto value_of = [&frame_data](const char *id) {
        const TFieldData *field = frame_data.FindField(id);
        return field != nullptr ? field->Value.IntValue : 0;
    };
    // Type and length of the option are display only: they are not bound, so SaveEntry does not
    // write them. Two hex digits are used, so 1 reads 01.
    if (auto *text = Find<QLabel>("TxtV6OType"))
        text->setText(Hex(value_of("ICMPV6_OTYPE"), 2));
    if (auto *text = Find<QLabel>("TxtV6OLen"))
        text->setText(Hex(value_of("ICMPV6_OLEN"), 2));
}

// ------------------------------------------------------------ TFrame_HeaderTabs

TFrame_HeaderTabs::TFrame_HeaderTabs(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("HeaderPages"));
    // The order of this table fixes the order of the tabs and the indexes into sheets below, so a
    // page inserted here shifts the indexes after it.
    const struct {
        QWidget *(*build)();
        const char *caption;
    } pages[] = {{BuildMplsTpPage, "MPLS-TP"}, {BuildPbbPage, "PBB"},       {BuildEthernetPage, "Ethernet"},
                 {BuildMplsIpPage, "MPLS"},    {BuildIPv4Page, "IPv4"},     {BuildIPv6Page, "IPv6"},
                 {BuildArpPage, "ARP"},        {BuildIcmpv4Page, "ICMPv4"}, {BuildIcmpv6Page, "ICMPv6"}};
    std::vector<QWidget *> sheets;
    for (const auto &p : pages) {
        QWidget *sheet = p.build();
        // addTab makes the tab widget the parent of the page, which was built without one and is
        // deleted with the widget from then on.
        addTab(sheet, QString::fromLatin1(p.caption));
        sheets.push_back(sheet);
    }
    // ShowEntry goes through the tabs in this order, so MPLS-TP comes before PBB and PBB before
    // Ethernet when the MAC modifiers are claimed.
    FHeaderTabs.push_back(std::make_unique<THeaderTab_MplsTp>(*this, *sheets[0]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_PBB>(*this, *sheets[1]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_Ether>(*this, *sheets[2]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_MplsIp>(*this, *sheets[3]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_IPv4>(*this, *sheets[4]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_IPv6>(*this, *sheets[5]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_ARP>(*this, *sheets[6]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_ICMPv4>(*this, *sheets[7]));
    FHeaderTabs.push_back(std::make_unique<THeaderTab_ICMPv6>(*this, *sheets[8]));
    // The tabs find their controls once the object is whole.
    for (const auto &tab : FHeaderTabs)
        tab->OnInitialize();
    setFixedSize(kPageWidth + 20, 420);
}

TFrame_HeaderTabs::~TFrame_HeaderTabs()
{
    // The bindings let go of their controls before the pages go.
    FHeaderTabs.clear();
}

QWidget *TFrame_HeaderTabs::FindControl(const std::string &name) const
{
    // Searches all pages, including those of hidden tabs, and returns the first match.
    return FindNamed(*this, name);
}

// Runs the given code and reports whether it finished. An exception becomes an error message and
// false, so it does not escape into Qt's event handling; whatever was changed before the throw
// stays changed.
template <typename Run> bool TFrame_HeaderTabs::Guarded(Run &&run)
{
    try {
        run();
        return true;
    } catch (const std::exception &e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
    return false;
}

bool TFrame_HeaderTabs::ShowEntry(TFrameData *frame_data, const TFrameStructure &frame_structure,
                                  TModifierAssignment &mod_info)
{
    return Guarded([&] {
        for (const auto &tab : FHeaderTabs) {
            // Without a frame the tabs are only hidden; their bindings stay until the next
            // ShowEntry with a frame. One guard covers the whole loop, so an error in one tab
            // leaves the later ones untouched.
            if (frame_data == nullptr)
                tab->SetVisible(false);
            else
                tab->ShowEntry(*frame_data, frame_structure, mod_info);
        }
    });
}

bool TFrame_HeaderTabs::SaveEntry(TFrameData &frame_data)
{
    return Guarded([&] {
        // A hidden tab stands for a header the frame does not have, so it is not asked to save.
        for (const auto &tab : FHeaderTabs)
            if (tab->Visible())
                tab->SaveEntry(frame_data);
    });
}

void TFrame_HeaderTabs::DoChanged()
{
    // A copy is called, so the function stays alive even if it replaces the stored callbacks while
    // running.
    const auto changed = FCallbacks.Changed;
    if (changed)
        Guarded(changed);
}

void TFrame_HeaderTabs::DoEditModifier(int modifier_no, const std::string &header_name,
                                       const std::string &field_id)
{
    const auto edit = FCallbacks.EditModifier;
    if (edit)
        Guarded([&] { edit(modifier_no, header_name, field_id); });
}

void TFrame_HeaderTabs::ShowError(const std::string &text) const
{
    // Without an application instance the text is dropped. Otherwise it goes to the channel that
    // belongs to the callbacks' main form.
    if (framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(FCallbacks.MainForm), text);
}

const THeaderPattern *TFrame_HeaderTabs::Pattern() const
{
    // Null when no callback is set; the tabs then treat the types as not automatic.
    return FCallbacks.Pattern ? FCallbacks.Pattern() : nullptr;
}

bool TFrame_HeaderTabs::ResolveValid() const
{
    // Without a callback the answer is false, which keeps the MAC Resolve button disabled.
    return FCallbacks.ResolveValid ? FCallbacks.ResolveValid() : false;
}

} // namespace ethernet
