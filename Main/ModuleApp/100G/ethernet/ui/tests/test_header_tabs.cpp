// The header page of the stream entry editor on the offscreen platform,
// over frame data of the protocol header catalogue: which tabs and rows a
// frame format shows, the modifier buttons, the automatic type texts, the
// values carried into the frame data, and the binding errors shown in the
// manager's message box (defined here as a recorder).
#include "QtTestSupport.h"
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"
#include "engine/HeaderPattern.h"
#include "framework/AppBase.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/SelectDialogs.h"
#include "ui/AddressFrames.h"
#include "ui/HeaderTabs.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Boxes;
} // namespace

extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    Boxes.emplace_back(text);
    return 1;
}

namespace
{

using namespace ethernet;
using Ids = std::vector<std::string>;
using Texts = std::vector<std::string>;

class HeaderTabsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        Boxes.clear();
        framework::AppInstance = new framework::TAppBase(0x400, "100GbE", 0);
        def = BuildFrameFormatDef();
        pattern = std::make_unique<THeaderPattern>(def.get(), nullptr, nullptr);
        tabs = std::make_unique<TFrame_HeaderTabs>();
        tabs->Callbacks().Pattern = [this] { return pattern.get(); };
        tabs->Callbacks().ResolveValid = [this] { return resolvable; };
        tabs->Callbacks().EditModifier = [this](int no, const std::string &header, const std::string &field) {
            modifiers.push_back(std::to_string(no) + " " + header + " " + field);
        };
        tabs->Callbacks().Changed = [this] { ++changes; };
    }
    void TearDown() override
    {
        tabs.reset();
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }

    TFrameData &Frame() { return *pattern->FrameData(); }

    // The display step of the editor for a header stack.
    bool Show(const Ids &ids)
    {
        Frame().HeaderList().Assign(ids);
        Frame().Update(false);
        structure.Import(Frame().HeaderList());
        return tabs->ShowEntry(&Frame(), structure, mod);
    }

    template <typename T = QWidget> T *Ctrl(const std::string &name)
    {
        auto *w = dynamic_cast<T *>(tabs->FindControl(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::string VisibleTabs() const
    {
        std::string out;
        for (int i = 0; i < tabs->HeaderTabCount(); ++i)
            if (tabs->HeaderTab(i).Visible())
                out += (out.empty() ? "" : ",") + tabs->HeaderTab(i).HeaderName();
        return out;
    }

    // The shown rows of the visible tabs, each with its top.
    std::string Rows()
    {
        static const char *const panels[] = {
            "GrpMplsTp1", "GrpMplsTp2", "GrpMplsTp3",  "GrpMplsTp4", "GrpMplsTp5", "GrpMplsTpCw",
            "GrpPbbBtag", "GrpPbbItag", "GrpVlanTags", "GrpVlan1",   "GrpVlan2",   "GrpMplsIp1",
            "GrpMplsIp2", "GrpMplsIp3", "GrpV6Echo",   "GrpV6Ns",    "GrpV6Na",    "GrpV6NsNa"};
        std::string out;
        for (int i = 0; i < tabs->HeaderTabCount(); ++i) {
            THeaderTab &tab = tabs->HeaderTab(i);
            if (!tab.Visible())
                continue;
            for (const char *name : panels)
                for (QWidget *w : tab.Tab().findChildren<QWidget *>(QString::fromLatin1(name)))
                    if (w->isVisibleTo(&tab.Tab()))
                        out += (out.empty() ? "" : " ") + std::string(name) + "@" + std::to_string(w->y());
        }
        return out;
    }

    std::unique_ptr<TFrameFormatDef> def;
    std::unique_ptr<THeaderPattern> pattern;
    std::unique_ptr<TFrame_HeaderTabs> tabs;
    TFrameStructure structure;
    TModifierAssignment mod;
    bool resolvable = false;
    std::vector<std::string> modifiers;
    int changes = 0;
};

const std::string kIcmpv4 = kIcmpv4HeaderID;

// Per frame format: the tabs shown and their rows, stacked from the first
// row's place.
TEST_F(HeaderTabsTest, FrameFormatDecidesTabsAndStackedRows)
{
    const struct {
        Ids ids;
        const char *tabs;
        const char *rows;
    } cases[] = {
        {{EthernetHeaderID(0)}, "Ethernet", ""},
        {{MplsTpHeaderID(3, true), EthernetHeaderID(2), "IPV4"},
         "MPLS-TP,Ethernet,IPv4",
         "GrpMplsTp1@130 GrpMplsTp2@161 GrpMplsTp3@192 GrpMplsTpCw@223 GrpVlanTags@111 GrpVlan1@22 "
         "GrpVlan2@53"},
        {{MplsTpHeaderID(5, false)},
         "MPLS-TP",
         "GrpMplsTp1@130 GrpMplsTp2@161 GrpMplsTp3@192 GrpMplsTp4@223 GrpMplsTp5@254"},
        {{MplsTpHeaderID(1, true)}, "MPLS-TP", "GrpMplsTp1@130 GrpMplsTpCw@161"},
        {{PbbHeaderID(true), EthernetHeaderID(1), "IPV6", Icmpv6HeaderID(idNS)},
         "PBB,Ethernet,IPv6,ICMPv6",
         "GrpPbbBtag@100 GrpPbbItag@131 GrpVlanTags@111 GrpVlan1@22 GrpV6Ns@70 GrpV6NsNa@138"},
        {{PbbHeaderID(false), EthernetHeaderID(0), MplsHeaderID(2), "IPV4", kIcmpv4},
         "PBB,Ethernet,MPLS,IPv4,ICMPv4",
         "GrpPbbItag@100 GrpMplsIp1@30 GrpMplsIp2@61"},
        {{EthernetHeaderID(0), "ARP"}, "Ethernet,ARP", ""},
        {{EthernetHeaderID(1), "IPV6", Icmpv6HeaderID(idNA)},
         "Ethernet,IPv6,ICMPv6",
         "GrpVlanTags@111 GrpVlan1@22 GrpV6Na@70 GrpV6NsNa@138"},
        {{EthernetHeaderID(0), "IPV6", Icmpv6HeaderID(idEcho)}, "Ethernet,IPv6,ICMPv6", "GrpV6Echo@70"},
    };
    // Each case after a deeper one, so that hidden rows must come back.
    for (int round = 0; round < 2; ++round)
        for (const auto &c : cases) {
            SCOPED_TRACE(c.tabs);
            mod = TModifierAssignment{};
            ASSERT_TRUE(Show(c.ids));
            EXPECT_EQ(VisibleTabs(), c.tabs);
            EXPECT_EQ(Rows(), c.rows);
        }
    EXPECT_EQ(Boxes, Texts{});

    // PBB: with the I-TAG alone its third column is the SID.
    ASSERT_TRUE(Show({PbbHeaderID(false)}));
    EXPECT_EQ(Ctrl<QLabel>("LblPbbVid")->text().toStdString(), "SID");
    EXPECT_FALSE(Ctrl("LblPbbSid")->isVisibleTo(Ctrl("PagePbb")));
    ASSERT_TRUE(Show({PbbHeaderID(true)}));
    EXPECT_EQ(Ctrl<QLabel>("LblPbbVid")->text().toStdString(), "VID");
    EXPECT_TRUE(Ctrl("LblPbbSid")->isVisibleTo(Ctrl("PagePbb")));
    EXPECT_EQ(Ctrl<QLabel>("LblPbbBtagRsv")->text().toStdString(), "-");
    EXPECT_EQ(tabs->HeaderTab(1).Bindings().Find("PBB_B_RSV"), nullptr);

    // Without frame data (a custom pattern) every tab is hidden.
    ASSERT_TRUE(tabs->ShowEntry(nullptr, structure, mod));
    EXPECT_EQ(VisibleTabs(), "");
}

TEST_F(HeaderTabsTest, VlanRowsAreNamedOuterAndInner)
{
    ASSERT_TRUE(Show({EthernetHeaderID(1)}));
    EXPECT_EQ(Ctrl<QLabel>("LblVlan1")->text().toStdString(), "VLAN (Inner)");
    ASSERT_TRUE(Show({EthernetHeaderID(2)}));
    EXPECT_EQ(Ctrl<QLabel>("LblVlan1")->text().toStdString(), "VLAN (Outer)");
    EXPECT_EQ(Ctrl<QLabel>("lblvlan2")->text().toStdString(), "VLAN (Inner)");
    // TPIDs have no modifier.
    EXPECT_TRUE(Ctrl("BtnVlan1TpidMod")->isHidden());
    EXPECT_FALSE(Ctrl("BtnVlan1VidMod")->isHidden());
}

std::string ModText(QWidget *button)
{
    auto *b = dynamic_cast<QAbstractButton *>(button);
    if (b == nullptr)
        return "none";
    const QVariant tag = b->property("Tag");
    return b->text().toStdString() + "/" + (tag.isValid() ? std::to_string(tag.toInt()) : "-") +
           (b->isHidden() ? "/hidden" : "");
}

// The DA and SA modifiers belong to the outermost header with addresses;
// the inner headers' addresses show "Fixed" with number -1.
TEST_F(HeaderTabsTest, MacModifiersGoToTheOutermostHeader)
{
    const struct {
        Ids ids;
        const char *owner;
        Texts buttons; // MPLS-TP DA, SA; PBB DA, SA; Ethernet DA, SA
    } cases[] = {
        {{MplsTpHeaderID(1, false), EthernetHeaderID(0)},
         "MPLS-TP",
         {"Increment/0", "Random/1", "Fixed/-", "Fixed/-", "Fixed/-1", "Fixed/-1"}},
        {{PbbHeaderID(true), EthernetHeaderID(0)},
         "PBB",
         {"Fixed/-", "Fixed/-", "Increment/0", "Random/1", "Fixed/-1", "Fixed/-1"}},
        {{EthernetHeaderID(1)},
         "Ethernet",
         {"Fixed/-", "Fixed/-", "Fixed/-", "Fixed/-", "Increment/0", "Random/1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.owner);
        // A fresh page for each, so that buttons of hidden tabs show nothing
        // left over.
        tabs = std::make_unique<TFrame_HeaderTabs>();
        tabs->Callbacks().Pattern = [this] { return pattern.get(); };
        mod = TModifierAssignment{};
        mod.DA.Type = ctIncrement;
        mod.SA.Type = ctRandom;
        ASSERT_TRUE(Show(c.ids));
        EXPECT_EQ(mod.MacHeader, c.owner);
        EXPECT_EQ(mod.DA.Number, -1);
        EXPECT_EQ(mod.SA.Number, -1);
        Texts seen;
        for (const char *name :
             {"BtnMplsTpDaMod", "BtnMplsTpSaMod", "BtnPbbDaMod", "BtnPbbSaMod", "BtnMacDaMod", "BtnMacSaMod"})
            seen.push_back(ModText(Ctrl(name)));
        EXPECT_EQ(seen, c.buttons);
    }
}

// A custom modifier marks the first binding of its field and is used up.
TEST_F(HeaderTabsTest, CustomModifiersMarkOnlyTheFirstTabShowingTheField)
{
    mod.Custom[0] = {"IPV4_TTL", ctIncrement};
    mod.Custom[1] = {"vlan1_vid", ctDecrement};
    mod.Custom[2] = {"IPV6_HOP", ctRandom}; // not in this format
    ASSERT_TRUE(Show({EthernetHeaderID(1), "IPV4"}));
    EXPECT_EQ(ModText(Ctrl("BtnIpTtlMod")), "Increment/2");
    EXPECT_EQ(ModText(Ctrl("BtnVlan1VidMod")), "Decrement/3");
    EXPECT_EQ(ModText(Ctrl("BtnIpTosMod")), "Fixed/-1");
    EXPECT_EQ(mod.Custom[0].FieldID, "");
    EXPECT_EQ(mod.Custom[1].FieldID, "");
    EXPECT_EQ(mod.Custom[2].FieldID, "IPV6_HOP");

    // The same assignment handed on: the field was taken already.
    THeaderTab &ipv4 = tabs->HeaderTab(4);
    ipv4.ShowEntry(Frame(), structure, mod);
    EXPECT_EQ(ModText(Ctrl("BtnIpTtlMod")), "Fixed/-1");
}

// Automatic type fields: the button and its modifier hidden, the value as
// text; the Ether type is written back on save.
TEST_F(HeaderTabsTest, AutomaticTypesShowAsTexts)
{
    const struct {
        Ids ids;
        const char *etherType; // TxtEtherType, or "button"
        const char *ipv4Type;  // TxtIPv4Type, or "button", or "" when the tab is hidden
        const char *ipv6Type;
    } cases[] = {
        {{EthernetHeaderID(0)}, "button", "", ""},
        {{EthernetHeaderID(0), "IPV4"}, "0800", "button", ""},
        {{EthernetHeaderID(1), "IPV4", kIcmpv4}, "0800", "1 - ICMP", ""},
        {{EthernetHeaderID(0), "IPV6"}, "86DD", "", "button"},
        {{EthernetHeaderID(0), "IPV6", Icmpv6HeaderID(idEcho)}, "86DD", "", "58 - ICMPv6"},
        {{EthernetHeaderID(0), "ARP"}, "0806", "", ""},
        {{EthernetHeaderID(0), MplsHeaderID(1), "IPV4"}, "button", "button", ""},
    };
    const auto state = [this](const char *button, const char *mod, const char *text, bool tab_shown) {
        if (!tab_shown)
            return std::string();
        QWidget *b = Ctrl(button);
        QWidget *m = Ctrl(mod);
        auto *t = Ctrl<QLabel>(text);
        if (!b->isHidden() && !m->isHidden() && t->isHidden())
            return std::string("button");
        if (b->isHidden() && m->isHidden() && !t->isHidden())
            return t->text().toStdString();
        return std::string("mixed");
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.etherType + std::string(" ") + c.ipv4Type + " " + c.ipv6Type);
        ASSERT_TRUE(Show(c.ids));
        EXPECT_EQ(state("BtnEtherType", "BtnEtherTypeMod", "TxtEtherType", true), c.etherType);
        EXPECT_EQ(state("BtnIpProtocol", "BtnIpProtocolMod", "TxtIPv4Type", tabs->HeaderTab(4).Visible()),
                  c.ipv4Type);
        // The next header has no modifier: only the button and the text.
        if (tabs->HeaderTab(5).Visible()) {
            const bool button = !Ctrl("BtnIPv6NextHeader")->isHidden();
            EXPECT_EQ(button ? std::string("button") : Ctrl<QLabel>("txtIPv6Type")->text().toStdString(),
                      c.ipv6Type);
            EXPECT_EQ(Ctrl("txtIPv6Type")->isHidden(), button);
            EXPECT_TRUE(Ctrl("BtnIPv6NextHeaderMod")->isHidden());
        } else {
            EXPECT_EQ(std::string(), c.ipv6Type);
        }
    }

    // Save writes the automatic Ether type over whatever the field held.
    ASSERT_TRUE(Show({EthernetHeaderID(0), "IPV6"}));
    Frame().FindField("ETH_TYPE")->Value.SetValue(std::int64_t{0x1234});
    ASSERT_TRUE(tabs->SaveEntry(Frame()));
    EXPECT_EQ(Frame().FindField("ETH_TYPE")->Value.IntValue, 0x86DD);
}

// Values go from the frame data into the controls and, edited, back.
TEST_F(HeaderTabsTest, EditedValuesLandInTheFrameData)
{
    ASSERT_TRUE(Show({EthernetHeaderID(1), "IPV4"}));
    Frame().FindField("IPV4_SA")->Value.SetValue({10, 0, 0, 1});
    Frame().FindField("VLAN1_VID")->Value.SetValue(std::int64_t{7});
    Frame().FindField("ETH_DA")->Value.SetValue({0x00, 0x80, 0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(tabs->ShowEntry(&Frame(), structure, mod));

    auto *sa = Ctrl<TFrame_AddressIPv4>("GrpIpSa");
    auto *da = Ctrl<TFrame_AdderssMac>("GrpMacDa");
    EXPECT_EQ(sa->Edits()[0]->text().toStdString(), "10");
    EXPECT_EQ(sa->Edits()[3]->text().toStdString(), "1");
    EXPECT_EQ(Ctrl<QLineEdit>("EditVlan1VID")->text().toStdString(), "7");
    EXPECT_EQ(da->EditHi()->text().toStdString() + da->EditLo()->text().toStdString(), "008011223344");
    EXPECT_TRUE(Ctrl<QLineEdit>("EditIpTtl")->isReadOnly());

    sa->Edits()[3]->setText("9");
    Ctrl<QLineEdit>("EditVlan1VID")->setText("100");
    da->EditLo()->setText("ABCDEF");
    ASSERT_TRUE(tabs->SaveEntry(Frame()));
    const TAddressValue &ip = Frame().FindField("IPV4_SA")->Value.AddressValue;
    EXPECT_EQ(std::vector<int>(ip.begin(), ip.begin() + 4), (std::vector<int>{10, 0, 0, 9}));
    EXPECT_EQ(Frame().FindField("VLAN1_VID")->Value.IntValue, 100);
    const TAddressValue &mac = Frame().FindField("ETH_DA")->Value.AddressValue;
    EXPECT_EQ(std::vector<int>(mac.begin(), mac.begin() + 6),
              (std::vector<int>{0x00, 0x80, 0x11, 0xAB, 0xCD, 0xEF}));

    // A value picked in the value dialog reports a change.
    QTimer::singleShot(0, [] {
        if (auto *form = dynamic_cast<framework::TForm_ValueSelect *>(QApplication::activeModalWidget()))
            form->ValueButtons().front()->Click();
    });
    dynamic_cast<framework::ui::TQvPanelButton &>(*Ctrl("BtnIpProtocol")).Click();
    EXPECT_EQ(changes, 1);
    const TFieldListItem &first = Frame().FindField("IPV4_PROT")->Def->List->front();
    EXPECT_EQ(Ctrl("BtnIpProtocol")->property("text").toString().toStdString(),
              std::to_string(first.Value) + " - " + first.Caption);
    ASSERT_TRUE(tabs->SaveEntry(Frame()));
    EXPECT_EQ(Frame().FindField("IPV4_PROT")->Value.IntValue, first.Value);
}

// A modifier button tells the editor its number, the tab and the field.
// The editor may show the entry again from there; its errors are shown,
// not passed on.
TEST_F(HeaderTabsTest, ModifierClicksReachTheEditor)
{
    mod.DA.Type = ctIncrement;
    mod.Custom[0] = {"IPV4_TTL", ctRandom};
    ASSERT_TRUE(Show({EthernetHeaderID(0), "IPV4"}));
    auto click = [this](const char *name) {
        dynamic_cast<framework::ui::TQvPanelButton &>(*Ctrl(name)).Click();
    };
    click("BtnMacDaMod");
    click("BtnIpTtlMod");
    click("BtnIpDaMod");
    EXPECT_EQ(modifiers, (Texts{"0 Ethernet ETH_DA", "2 IPv4 IPV4_TTL", "-1 IPv4 IPV4_DA"}));

    tabs->Callbacks().EditModifier = [this](int, const std::string &, const std::string &) {
        mod = TModifierAssignment{};
        Show({EthernetHeaderID(0), "IPV4"});
        throw std::runtime_error("Modifier refused");
    };
    click("BtnMacSaMod");
    EXPECT_EQ(Boxes, Texts{"Modifier refused"});
    EXPECT_EQ(ModText(Ctrl("BtnMacSaMod")), "Fixed/1");
    EXPECT_TRUE(tabs->HeaderTab(4).Visible());
}

// "MAC Resolve" is enabled when the stream can be resolved and runs the
// editor's resolve.
TEST_F(HeaderTabsTest, ResolveButtonFollowsTheStream)
{
    int resolves = 0;
    tabs->Callbacks().ArpResolve = [&resolves] { ++resolves; };
    auto *resolve = Ctrl<framework::ui::TQvPanelButton>("BtnArpResolveEther");
    ASSERT_TRUE(Show({EthernetHeaderID(0), "IPV4"}));
    EXPECT_FALSE(resolve->isEnabled());
    resolvable = true;
    ASSERT_TRUE(Show({EthernetHeaderID(0), "IPV4"}));
    EXPECT_TRUE(resolve->isEnabled());
    resolve->Click();
    EXPECT_EQ(resolves, 1);
}

// A format that the tabs do not match: the message box shows why, and the
// step reports failure.
TEST_F(HeaderTabsTest, BindingErrorsAreShown)
{
    Frame().HeaderList().Assign({EthernetHeaderID(0)});
    TFrameStructure mismatch;
    mismatch.MplsTp = 1;
    mismatch.Ethernet = true;
    EXPECT_FALSE(tabs->ShowEntry(&Frame(), mismatch, mod));

    delete tabs->FindControl("EditIpTtl");
    EXPECT_FALSE(Show({EthernetHeaderID(0), "IPV4"}));
    EXPECT_EQ(Boxes, (Texts{"Field ID MPLS_TP_DA is not found in the selected frame format",
                            "Cannot bind a field for IPV4_TTL"}));
}

// Screen copies of the page for an IPv4 and an IPv6 stream (kept in the
// test program folder): the page's size, and something drawn where the
// controls are.
TEST_F(HeaderTabsTest, ScreenCopiesShowThePage)
{
    const std::filesystem::path dir = std::getenv("ORVELIN_BUILD_TEST_DIR") != nullptr
                                          ? std::filesystem::path(std::getenv("ORVELIN_BUILD_TEST_DIR"))
                                          : std::filesystem::current_path();
    const struct {
        Ids ids;
        const char *page;
        const char *file;
    } shots[] = {
        {{EthernetHeaderID(2), "IPV4", kIcmpv4}, "PageEthernet", "header_tabs_ethernet_2vlan.png"},
        {{EthernetHeaderID(2), "IPV4", kIcmpv4}, "PageIPv4", "header_tabs_ipv4.png"},
        {{MplsTpHeaderID(5, true), PbbHeaderID(true), EthernetHeaderID(1), "IPV6", Icmpv6HeaderID(idNS)},
         "PageIPv6",
         "header_tabs_ipv6.png"},
        {{MplsTpHeaderID(5, true), EthernetHeaderID(0)}, "PageMplsTp", "header_tabs_mplstp.png"},
    };
    for (const auto &s : shots) {
        SCOPED_TRACE(s.file);
        ASSERT_TRUE(Show(s.ids));
        tabs->setCurrentWidget(Ctrl(s.page));
        tabs->show();
        QApplication::processEvents();
        const QImage image = tabs->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(image.save(QString::fromStdString((dir / s.file).string())));
        EXPECT_EQ(image.size(), QSize(780, 420));
        // The top band holds the tab captions; the page below holds the
        // labels, edits and buttons: both carry many colours.
        const auto colours = [&image](int top, int bottom) {
            std::set<QRgb> seen;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    seen.insert(image.pixel(x, y));
            return seen.size();
        };
        EXPECT_GT(colours(0, 30), 8u);
        EXPECT_GT(colours(40, 200), 16u);
        tabs->hide();
    }
}

} // namespace

// The application lives on the stack, so that it is torn down (with the
// font cache it holds) before the leak check runs.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
