/*
 * Builds the modal CTRL dialog and moves values between its pages and the module's pins and
 * control registers. The constructor makes four pages from tables that tie each control to an
 * entry of a record. Run has to come first in each use: it sets the module and whether it is
 * present, fits tabs and lanes, reads the records and blocks until the dialog ends. The records
 * hold what the next write sends; host and per-lane values enter them while the user edits, the
 * others are gathered from the pages just before writing.
 */
#include "CtrlDialog.h"

#include "luamodule/Controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tobrel
{
namespace
{

// Labels and page ids run in parallel, and the index is also the place in `pages_` and in the
// stack. The hardware page must stay first, as it is the only one offered without a module.
constexpr const char *kTabLabels[] = {"Hardware Pin", "Host Lane", "Network Lane (Tx)", "Network Lane (Rx)"};
constexpr int kPageIds[] = {145, 135, 132, 134};

constexpr ComboBinding kHardwareCombos[] = {{1010, "Reference Clock (Orvelin->CFP)", &kRefClockPinItems, 0}};
// The last number of a binding is the entry in the record, not a bit: Vcc is entry 4 of the pin
// record. Control ids need only be unique within one page; 1032 and 1044, for example, occur on
// both network pages.
constexpr CheckBinding kHardwareChecks[] = {
    {1006, "PRGCNT1", 1}, {1005, "PRGCNT2", 2},   {1004, "PRGCNT3", 3},  {1007, "Vcc", 4},
    {1008, "TX_DIS", 5},  {1009, "MOD_LOPWR", 6}, {1011, "MOD_RSTn", 7},
};

constexpr ComboBinding kTxCombos[] = {
    {1028, "TX PRBS Generator", &kPrbsItems, 0},
    {1027, "TX MCLK Control", &kMclkItems, 5},
    {1026, "TX Rate Select(10G Lane Rate)", &kRateItems, 6},
    {1025, "TX Ref CLK Rate", &kRefClockRecordItems, 7},
};
constexpr CheckBinding kTxChecks[] = {
    {1044, "TX Deskew Enable", 1},
    {1031, "TX FIFO Reset", 2},
    {1030, "TX FIFO Auto Reset", 3},
    {1029, "TX Reset", 4},
};
// Indexed by lane; the ids are not consecutive. Lane n is entry 8 + n of the Tx record, so lane 3
// is entry 11.
constexpr int kTxLaneIds[cfp::kMaxLanes] = {1021, 1022, 1023, 1024, 1032, 1033, 1034, 1035, 1036, 1037};
constexpr int kTxLaneFirstEntry = 8;

constexpr CheckBinding kRxChecks[] = {
    {1032, "Active Vth & Phase", 0}, {1033, "Network Lane Loop-back", 3}, {1050, "RX FIFO Auto Reset", 4},
    {1052, "RX Reset", 5},           {1051, "RX FIFO Reset", 7},
};
constexpr ComboBinding kRxCombos[] = {
    {1044, "RX PRBS Checker", &kPrbsItems, 1},      {1049, "RX MCLK Lock", &kRxMclkLockItems, 2},
    {1047, "RX MCLK Control", &kMclkItems, 6},      {1048, "RX Rate Select(10G Lane Rate)", &kRateItems, 8},
    {1045, "RX Ref CLK", &kRefClockRecordItems, 9},
};
// Entries 0 to 9 belong to the controls above; then come ten phases and ten amplitudes, one per
// lane. Lane 2 has its phase in entry 12 and its amplitude in entry 22.
constexpr int kRxPhaseEntry = 10;
constexpr int kRxAmplitudeEntry = 20;

constexpr ComboBinding kHostTxPrbs{1045, "TX PRBS Checker", &kPrbsItems, 0};
constexpr ComboBinding kHostRxPrbs{1055, "RX PRBS Generator", &kPrbsItems, 2};
// The loop-back entry lies between the two PRBS entries, and the emphasis values follow from 3 on,
// so lane 9 is entry 12.
constexpr int kHostLoopbackEntry = 1;
constexpr int kHostEmphasisEntry = 3;

} // namespace

CtrlDialog::CtrlDialog()
{
    const TabbedFrame frame = BuildTabbedFrame(*this, {143, "CTRL", 1064, 1066, 3, 1067});
    tabs_ = frame.tabs;
    stack_ = frame.stack;
    apply_ = frame.apply;
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i] = new BoundPage(kPageIds[i], stack_);
        stack_->addWidget(pages_[i]);
    }

    {
        auto *grid = new QGridLayout(pages_[0]);
        int row = 0;
        for (const ComboBinding &binding : kHardwareCombos)
            pages_[0]->AddCombo(*grid, row++, 0, binding);
        for (const CheckBinding &binding : kHardwareChecks)
            pages_[0]->AddCheck(*grid, row++, 0, binding);
        grid->setRowStretch(row, 1);
    }
    {
        BoundPage *page = pages_[1];
        auto *grid = new QGridLayout(page);
        // The host page is not gathered: its controls store their entries at once.
        grid->addWidget(new QLabel(QString::fromUtf8(kHostTxPrbs.label), page), 0, 0);
        hostTxPrbs_ = new QComboBox(page);
        hostRxPrbs_ = new QComboBox(page);
        for (auto [combo, binding] :
             {std::pair{hostTxPrbs_, &kHostTxPrbs}, std::pair{hostRxPrbs_, &kHostRxPrbs}}) {
            combo->setObjectName(QString::number(binding->id));
            for (const char *text : binding->items->texts)
                combo->addItem(QString::fromUtf8(text));
            // `activated` comes only from a choice by the user, so filling the combo from the
            // record does not write back into it. The lambda keeps a copy of the binding pointer,
            // which stays valid because the bindings are constants of this file.
            connect(combo, &QComboBox::activated, this, [this, combo, binding] {
                TakeValue(*combo, *binding->items, host_[static_cast<size_t>(binding->entry)]);
            });
        }
        grid->addWidget(hostTxPrbs_, 0, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(kHostRxPrbs.label), page), 1, 0);
        grid->addWidget(hostRxPrbs_, 1, 1);
        hostLoopback_ = new QCheckBox(QStringLiteral("Host Lane Loop-back"), page);
        hostLoopback_->setObjectName(QStringLiteral("1056"));
        // `clicked`, unlike `toggled`, is not sent by setChecked, so showHostLane can set the box
        // without storing anything.
        connect(hostLoopback_, &QCheckBox::clicked, this,
                [this](bool on) { host_[kHostLoopbackEntry] = on ? 1 : 0; });
        grid->addWidget(hostLoopback_, 2, 0, 1, 2);
        hostLanes_ = new LaneTabs(1054, page);
        grid->addWidget(hostLanes_, 3, 0, 1, 2);
        emphasis_ = page->AddNumberEdit(*grid, 4, 0, 1059, "Signal Pre/De-emphasis(0..15)");
        // One edit serves all host lanes, and the typed value goes to the lane whose tab is
        // selected at that moment. `textEdited` is not sent by setText, so switching lanes cannot
        // store one lane's value under another.
        connect(emphasis_, &QLineEdit::textEdited, this, [this](const QString &text) {
            host_[static_cast<size_t>(kHostEmphasisEntry + hostLanes_->Lane())] = LeadingNumber(text);
        });
        connect(hostLanes_, &QTabBar::currentChanged, this, [this] { showHostLane(); });
        grid->setRowStretch(5, 1);
    }
    {
        BoundPage *page = pages_[2];
        auto *grid = new QGridLayout(page);
        int row = 0;
        for (const ComboBinding &binding : kTxCombos)
            page->AddCombo(*grid, row++, 0, binding);
        for (const CheckBinding &binding : kTxChecks)
            page->AddCheck(*grid, row++, 0, binding);
        auto *group = new QGroupBox(QStringLiteral("Individual Network Lane TX_DIS Control"), page);
        auto *lanes = new QGridLayout(group);
        // Two rows of five: lane 7 lands in row 1, column 2.
        for (int lane = 0; lane < cfp::kMaxLanes; ++lane) {
            // Bound to the page so that it is refreshed and gathered with it.
            auto *check = page->AddCheck(*lanes, lane / 5, lane % 5,
                                         CheckBinding{kTxLaneIds[lane], nullptr, kTxLaneFirstEntry + lane});
            check->setText(QStringLiteral("Lane %1").arg(lane));
            txLanes_[static_cast<size_t>(lane)] = check;
        }
        grid->addWidget(group, row++, 0, 1, 2);
        grid->setRowStretch(row, 1);
    }
    {
        BoundPage *page = pages_[3];
        auto *grid = new QGridLayout(page);
        int row = 0;
        for (const CheckBinding &binding : kRxChecks)
            page->AddCheck(*grid, row++, 0, binding);
        for (const ComboBinding &binding : kRxCombos)
            page->AddCombo(*grid, row++, 0, binding);
        rxLanes_ = new LaneTabs(1065, page);
        grid->addWidget(rxLanes_, row++, 0, 1, 2);
        phase_ = page->AddNumberEdit(*grid, row++, 0, 1053, "Phase Adjustment(0...255)");
        amplitude_ = page->AddNumberEdit(*grid, row++, 0, 1055, "Amplitude Adjustment(0...255)");
        // Stored at once for the same reason as the host emphasis: the field shows one lane only,
        // and a later switch of lanes replaces its text.
        connect(phase_, &QLineEdit::textEdited, this, [this](const QString &text) {
            rx_[static_cast<size_t>(kRxPhaseEntry + rxLanes_->Lane())] = LeadingNumber(text);
        });
        connect(amplitude_, &QLineEdit::textEdited, this, [this](const QString &text) {
            rx_[static_cast<size_t>(kRxAmplitudeEntry + rxLanes_->Lane())] = LeadingNumber(text);
        });
        connect(rxLanes_, &QTabBar::currentChanged, this, [this] { showRxLane(); });
        grid->setRowStretch(row, 1);
    }

    QPushButton *ok = frame.ok;
    QPushButton *cancel = frame.cancel;
    // Ok closes the dialog even when a write fails; the failing status becomes the result, so the
    // caller has to look at it.
    connect(ok, &QPushButton::clicked, this, [this] { done(write()); });
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { showTab(tab); });
}

int CtrlDialog::Run(cfp::CfpModule &module)
{
    // The module is borrowed, not owned, and must outlive exec, since the button handlers use it.
    module_ = &module;
    cfp::AlarmPinRecord alarm{};
    // A failed read counts as no module, just like a set entry 5; either leaves only the hardware
    // page.
    present_ = module.ReadAlarmPins(alarm) == 0 && alarm[5] == 0;

    int network = cfp::kMaxLanes;
    int host = cfp::kMaxLanes;
    module.GetLaneCounts(network, host);
    hostLanes_->SetLanes(host);
    rxLanes_->SetLanes(network);
    for (int lane = 0; lane < cfp::kMaxLanes; ++lane)
        txLanes_[static_cast<size_t>(lane)]->setEnabled(lane < network);

    {
        // Removing and adding tabs would send currentChanged for states in between. As the signals
        // are blocked, the page has to be chosen by the direct call to showTab afterwards.
        const QSignalBlocker block(tabs_);
        while (tabs_->count() > 0)
            tabs_->removeTab(0);
        const int tabCount = present_ ? 4 : 1;
        for (int tab = 0; tab < tabCount; ++tab)
            tabs_->addTab(QString::fromUtf8(kTabLabels[tab]));
        if (selectedTab_ >= tabCount)
            selectedTab_ = 0;
        tabs_->setCurrentIndex(selectedTab_);
    }
    showTab(selectedTab_);

    refreshHardware();
    if (present_)
        refreshLanePages();
    apply_->setEnabled(true);
    return exec();
}

void CtrlDialog::showTab(int tab)
{
    // QTabBar reports -1 when no tab is left, which must not be used as an index.
    if (tab >= 0 && tab < static_cast<int>(pages_.size()))
        stack_->setCurrentWidget(pages_[static_cast<size_t>(tab)]);
}

void CtrlDialog::refreshHardware()
{
    // Read into a local first, so that a failed read leaves `pins_` and the page as they were.
    cfp::CtrlPinRecord read{};
    if (module_->ReadCtrlPins(read) == 0) {
        pins_ = read;
        pages_[0]->Refresh(pins_);
    }
}

void CtrlDialog::refreshLanePages()
{
    // Each read works on a copy that replaces the record only on status 0. The three groups are
    // independent: if the host read fails, the Tx and Rx pages are still refreshed.
    cfp::HostControlRecord host = host_;
    if (module_->ReadHostControl(host) == 0) {
        host_ = host;
        showHostLane();
    }
    cfp::NetworkTxControlRecord tx = tx_;
    if (module_->ReadNetworkTxControl(tx) == 0) {
        tx_ = tx;
        pages_[2]->Refresh(tx_);
    }
    cfp::NetworkRxControlRecord rx = rx_;
    if (module_->ReadNetworkRxControl(rx) == 0) {
        rx_ = rx;
        pages_[3]->Refresh(rx_);
        showRxLane();
    }
}

void CtrlDialog::showHostLane()
{
    SelectValue(*hostTxPrbs_, *kHostTxPrbs.items, host_[static_cast<size_t>(kHostTxPrbs.entry)]);
    SelectValue(*hostRxPrbs_, *kHostRxPrbs.items, host_[static_cast<size_t>(kHostRxPrbs.entry)]);
    hostLoopback_->setChecked(host_[kHostLoopbackEntry] == 1);
    emphasis_->setText(QString::number(host_[static_cast<size_t>(kHostEmphasisEntry + hostLanes_->Lane())]));
}

void CtrlDialog::showRxLane()
{
    phase_->setText(QString::number(rx_[static_cast<size_t>(kRxPhaseEntry + rxLanes_->Lane())]));
    amplitude_->setText(QString::number(rx_[static_cast<size_t>(kRxAmplitudeEntry + rxLanes_->Lane())]));
}

// Writes pins, host, Tx and Rx in that order and stops at the first nonzero status. If the host
// write returns 9, nothing is sent for Tx and Rx, and 9 is the result.
int32_t CtrlDialog::write()
{
    pages_[0]->Gather(pins_);
    int32_t status = module_->WriteCtrlPins(pins_);
    // Without a module only the pins can be written, so their status is final.
    if (status != 0 || !present_)
        return status;
    // No gathering here: the host controls have already stored their entries in `host_`.
    status = module_->WriteHostControl(host_);
    if (status != 0)
        return status;
    pages_[2]->Gather(tx_);
    status = module_->WriteNetworkTxControl(tx_);
    if (status != 0)
        return status;
    pages_[3]->Gather(rx_);
    return module_->WriteNetworkRxControl(rx_);
}

void CtrlDialog::apply()
{
    apply_->setEnabled(false);
    write();
    // Shows what the module now holds, which replaces the edits even if the write stopped early.
    // The status of the write is not passed on, and the pins are not read back.
    if (present_)
        refreshLanePages();
    apply_->setEnabled(true);
}

} // namespace tobrel
