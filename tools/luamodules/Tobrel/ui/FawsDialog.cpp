/*
 * Builds the dialog for the module's enable flags and moves them between check boxes and one flat
 * record. Run reads the record from the module and shows it. The lane pages show one lane at a
 * time, and a click there goes straight into the record, so changing lanes loses nothing. The
 * general page's boxes reach the record only through Gather, which OK and Apply call before
 * writing. OK closes with the write's status, while Apply stays open and shows what the module
 * reads back.
 */
#include "FawsDialog.h"

#include "luamodule/Controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tobrel
{
namespace
{

// Tab, page id and stacked page share one index. The host tab comes before the network tab, though
// the host entries come last in the record.
constexpr const char *kFawsTabLabels[] = {"General FAWS", "Host Lane FAWS", "Network Lane FAWS"};
constexpr int kFawsPageIds[] = {144, 142, 140};
// The three areas abut and fill the record's 302 entries: general 0-41, network 42-281 (24 rows of
// 10 lanes), host 282-301. A row added to one area shifts those after it, and the row counts must
// match the check box arrays in the class.
constexpr int kGeneralEntries = 42;
constexpr int kNetworkFirstEntry = 42;
constexpr int kNetworkRows = 24;
constexpr int kHostFirstEntry = 282;
constexpr int kHostRows = 2;

// The general page: entry, check box id and label, by group.
constexpr CheckBinding kGeneralStatus[] = {
    {1071, "GLB Alarm Master", 0},  {1072, "HW_Interlock", 1}, {1073, "Loss of RefClk Input", 2},
    {1074, "TX Jitter PLL LOL", 3}, {1075, "TX_CMU_LOL", 4},   {1076, "TX_LOSF", 5},
    {1077, "TX_HOST_LOL", 6},       {1078, "RX_LOS", 7},       {1079, "RX Network LOL", 8},
    {1080, "Out of Alignment", 9},
};
// Rows follow the entries, not the ids. Ids repeat between pages (1105 is also TX_LOSF on the
// network page), so a lookup by object name has to start from a page.
constexpr CheckBinding kStateEnable[] = {
    {1084, "High-Power-Down", 10}, {1105, "TX-Turn-Off", 11}, {1063, "Fault", 12},
    {1064, "Ready", 13},           {1065, "TX-Turn-On", 14},  {1066, "TX-Off", 15},
    {1067, "High-Power-Up", 16},   {1068, "Low-Power", 17},   {1069, "Initialize", 18},
};
constexpr CheckBinding kFaultStatus[] = {
    {1081, "PLD/Flash Init Fault", 19},
    {1082, "Power Supply Fault", 20},
    {1083, "CFP Checksum Fault", 21},
};
// Alarm and Warning columns, row by row: entry 22 + 2r is the alarm, 23 + 2r the warning.
constexpr const char *kAlarmRows[] = {"Temp High",    "Temp Low",  "Vcc High", "Vcc Low",   "SOA Bias High",
                                      "SOA Bias Low", "Aux1 High", "Aux1 Low", "Aux2 High", "Aux2 Low"};
// Ids run down each column while entries run across the rows. Row 3, Vcc Low, has alarm id 1110
// with entry 28 and warning id 1120 with entry 29.
constexpr int kAlarmColumnFirstId = 1107;
constexpr int kWarningColumnFirstId = 1117;
constexpr int kAlarmFirstEntry = 22;

// The network lane page: row k of lane n is entry 42 + 10k + n.
struct LaneCheck {
    int id;
    const char *label;
};
// The order is the record's layout, so moving a line ties its label to other entries. The first 16
// lines must stay alarm and warning pairs for the two-column grid.
constexpr LaneCheck kNetworkLaneChecks[kNetworkRows] = {
    {1085, "Bias High Alarm"},
    {1086, "Bias High Warning"},
    {1087, "Bias Low Alarm"},
    {1088, "Bias Low Warning"},
    {1089, "TX Power High Alarm"},
    {1090, "TX Power High Warning"},
    {1091, "TX Power Low Alarm"},
    {1092, "TX Power Low Warning"},
    {1093, "Laser Temp High Alarm"},
    {1094, "Laser Temp High Warning"},
    {1095, "Laser Temp Low Alarm"},
    {1096, "Laser Temp Low Warning"},
    {1097, "RX Power High Alarm"},
    {1098, "RX Power High Warning"},
    {1099, "RX Power Low Alarm"},
    {1100, "RX Power Low Warning"},
    {1101, "TEC Fault"},
    {1102, "Wave Length Unlock Fault"},
    {1103, "APD Power Supply Fault"},
    {1105, "TX_LOSF"},
    {1104, "TX_LOL"},
    {1106, "RX LOS"},
    {1107, "RX LOL"},
    {1108, "RX FIFO Status"},
};
// The host lane page: row k of lane n is entry 282 + 10k + n.
constexpr LaneCheck kHostLaneChecks[kHostRows] = {{1061, "TX FIFO Error"}, {1062, "TX_HOST_LOL"}};

// The box is not added to the page's bindings, so Refresh and Gather pass it by and the lane
// methods handle it.
QCheckBox *Check(const LaneCheck &check, QWidget *parent)
{
    auto *box = new QCheckBox(QString::fromUtf8(check.label), parent);
    box->setObjectName(QString::number(check.id));
    return box;
}

} // namespace

FawsDialog::FawsDialog()
{
    const TabbedFrame frame = BuildTabbedFrame(*this, {137, "FAWS Enable Registers", 1068, 1069, 1070, 1071});
    tabs_ = frame.tabs;
    stack_ = frame.stack;
    apply_ = frame.apply;
    for (const char *label : kFawsTabLabels)
        tabs_->addTab(QString::fromUtf8(label));
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i] = new BoundPage(kFawsPageIds[i], stack_);
        stack_->addWidget(pages_[i]);
    }

    {
        BoundPage *page = pages_[0];
        auto *grid = new QGridLayout(page);
        auto group = [&](const char *title, std::span<const CheckBinding> checks, int row, int column) {
            auto *box = new QGroupBox(QString::fromUtf8(title), page);
            auto *inner = new QGridLayout(box);
            int at = 0;
            for (const CheckBinding &binding : checks)
                page->AddCheck(*inner, at++, 0, binding);
            grid->addWidget(box, row, column);
        };
        group("Module General Status", kGeneralStatus, 0, 0);
        group("Module State Enable", kStateEnable, 0, 1);
        group("Module Fault Status", kFaultStatus, 1, 0);
        auto *alarms = new QGroupBox(QStringLiteral("Module Alarms and Warning"), page);
        auto *inner = new QGridLayout(alarms);
        inner->addWidget(new QLabel(QStringLiteral("Alarm"), alarms), 0, 1);
        inner->addWidget(new QLabel(QStringLiteral("Warning"), alarms), 0, 2);
        for (int r = 0; r < 10; ++r) {
            inner->addWidget(new QLabel(QString::fromUtf8(kAlarmRows[r]), alarms), r + 1, 0);
            page->AddCheck(*inner, r + 1, 1,
                           CheckBinding{kAlarmColumnFirstId + r, "", kAlarmFirstEntry + 2 * r});
            page->AddCheck(*inner, r + 1, 2,
                           CheckBinding{kWarningColumnFirstId + r, "", kAlarmFirstEntry + 2 * r + 1});
        }
        grid->addWidget(alarms, 1, 1);
        auto *allOn = luamodule::IdButton(1070, "All On", page);
        auto *allOff = luamodule::IdButton(1085, "All Off", page);
        grid->addWidget(allOn, 2, 0);
        grid->addWidget(allOff, 2, 1);
        // The boxes sit inside the group boxes, where findChildren still reaches them because it
        // searches recursively. setChecked changes only the boxes; the record follows at OK or
        // Apply.
        for (auto [button, on] : {std::pair{allOn, true}, std::pair{allOff, false}}) {
            connect(button, &QPushButton::clicked, this, [this, on] {
                for (QCheckBox *check : pages_[0]->findChildren<QCheckBox *>())
                    check->setChecked(on);
            });
        }
    }
    {
        BoundPage *page = pages_[1];
        auto *grid = new QGridLayout(page);
        hostLanes_ = new LaneTabs(1063, page);
        grid->addWidget(hostLanes_, 0, 0, 1, 2);
        for (int k = 0; k < kHostRows; ++k) {
            QCheckBox *check = Check(kHostLaneChecks[k], page);
            hostChecks_[static_cast<size_t>(k)] = check;
            grid->addWidget(check, k + 1, 0, 1, 2);
            // clicked comes from the user and not from setChecked, so showing a lane does not
            // write to the record. The lane is read at the moment of the click.
            connect(check, &QCheckBox::clicked, this, [this, k](bool on) {
                record_[static_cast<size_t>(kHostFirstEntry + 10 * k + hostLanes_->Lane())] = on ? 1 : 0;
            });
        }
        addLaneSwitches(*grid, 3, {1128, 1129}, kHostFirstEntry, kHostRows);
        connect(hostLanes_, &QTabBar::currentChanged, this, [this] { showHostLane(); });
        grid->setRowStretch(4, 1);
    }
    {
        BoundPage *page = pages_[2];
        auto *grid = new QGridLayout(page);
        networkLanes_ = new LaneTabs(1054, page);
        grid->addWidget(networkLanes_, 0, 0, 1, 2);
        for (int k = 0; k < kNetworkRows; ++k) {
            QCheckBox *check = Check(kNetworkLaneChecks[k], page);
            networkChecks_[static_cast<size_t>(k)] = check;
            // Alarm and warning side by side for the monitor rows.
            const int row = k < 16 ? k / 2 : 8 + (k - 16);
            // k = 5 gives row 2, column 1. From k = 16 on there is one box per row; k = 23 lands
            // on grid row 16, just above the switches on 17.
            const int column = k < 16 ? k % 2 : 0;
            grid->addWidget(check, row + 1, column);
            connect(check, &QCheckBox::clicked, this, [this] { storeNetworkLane(); });
        }
        addLaneSwitches(*grid, 17, {1130, 1131}, kNetworkFirstEntry, kNetworkRows);
        connect(networkLanes_, &QTabBar::currentChanged, this, [this] { showNetworkLane(); });
    }

    QPushButton *ok = frame.ok;
    QPushButton *cancel = frame.cancel;
    // Only the general page needs gathering, since the lane pages have kept the record current.
    // Run returns the status passed to done.
    connect(ok, &QPushButton::clicked, this, [this] {
        pages_[0]->Gather(std::span<int32_t>(record_).first(kGeneralEntries));
        done(module_->WriteFawsEnables(record_));
    });
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0)
            stack_->setCurrentIndex(tab);
    });
}

int FawsDialog::Run(cfp::CfpModule &module)
{
    module_ = &module;
    int network = cfp::kMaxLanes;
    int host = cfp::kMaxLanes;
    module.GetLaneCounts(network, host);
    {
        // Rebuilding the tabs changes the current one, and the handlers would redraw from the
        // record before it has been read anew.
        const QSignalBlocker hostBlock(hostLanes_);
        const QSignalBlocker networkBlock(networkLanes_);
        hostLanes_->SetLanes(host);
        networkLanes_->SetLanes(network);
    }
    // The stack is set as well, because the tab bar signals only a change of index and may already
    // be on this tab.
    tabs_->setCurrentIndex(selectedTab_);
    stack_->setCurrentIndex(selectedTab_);
    if (module.ReadFawsEnables(record_) == 0) {
        pages_[0]->Refresh(std::span<const int32_t>(record_).first(kGeneralEntries));
        showHostLane();
        showNetworkLane();
    }
    apply_->setEnabled(true);
    return exec();
}

// Only 1 counts as on. For lane 3, row 1 is entry 282 + 10 + 3 = 295.
void FawsDialog::showHostLane()
{
    for (int k = 0; k < kHostRows; ++k)
        hostChecks_[static_cast<size_t>(k)]->setChecked(
            record_[static_cast<size_t>(kHostFirstEntry + 10 * k + hostLanes_->Lane())] == 1);
}

void FawsDialog::showNetworkLane()
{
    for (int k = 0; k < kNetworkRows; ++k)
        networkChecks_[static_cast<size_t>(k)]->setChecked(
            record_[static_cast<size_t>(kNetworkFirstEntry + 10 * k + networkLanes_->Lane())] == 1);
}

// Rewrites all 24 rows of the selected lane from the boxes, so these must already show that lane
// when it runs.
void FawsDialog::storeNetworkLane()
{
    for (int k = 0; k < kNetworkRows; ++k)
        record_[static_cast<size_t>(kNetworkFirstEntry + 10 * k + networkLanes_->Lane())] =
            networkChecks_[static_cast<size_t>(k)]->isChecked() ? 1 : 0;
}

// The grid must already be a page's layout, because the buttons take their parent from it. The
// lambda copies its values, as the parameters are gone by the time of a click.
void FawsDialog::addLaneSwitches(QGridLayout &grid, int row, std::array<int, 2> ids, int first, int rows)
{
    QWidget *page = grid.parentWidget();
    for (int value : {1, 0}) {
        auto *button = luamodule::IdButton(ids[value == 1 ? 0 : 1], value == 1 ? "All On" : "All Off", page);
        grid.addWidget(button, row, value == 1 ? 0 : 1);
        connect(button, &QPushButton::clicked, this,
                [this, first, rows, value] { setAllLanes(first, rows, value); });
    }
}

// Covers ten lanes per row even when fewer tabs are shown: the host switches fill entries 282-301.
// Both pages are redrawn because the arguments do not say which one is served; the other merely
// shows its entries again.
void FawsDialog::setAllLanes(int first, int rows, int32_t value)
{
    for (int k = 0; k < rows; ++k)
        for (int lane = 0; lane < cfp::kMaxLanes; ++lane)
            record_[static_cast<size_t>(first + 10 * k + lane)] = value;
    showHostLane();
    showNetworkLane();
}

// The general boxes must be gathered before the write, or their edits would be missing from it.
// Reading back then refills the record, so the boxes show the module's own state; if that read
// fails, they stay as the user left them.
void FawsDialog::apply()
{
    apply_->setEnabled(false);
    pages_[0]->Gather(std::span<int32_t>(record_).first(kGeneralEntries));
    module_->WriteFawsEnables(record_);
    if (module_->ReadFawsEnables(record_) == 0) {
        pages_[0]->Refresh(std::span<const int32_t>(record_).first(kGeneralEntries));
        showHostLane();
        showNetworkLane();
    }
    apply_->setEnabled(true);
}

} // namespace tobrel
