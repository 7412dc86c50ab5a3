/*
 * Builds the parts shared by tabbed dialogs and carries values between controls and record
 * entries. AddCombo and AddCheck make a control and remember its binding; Refresh later sets the
 * bound controls from their entries and Gather takes them back. Combo boxes go through item lists,
 * in which text and value share an index. Lane tabs and number edits are not bound, so their owner
 * must handle them.
 */
#include "PageKit.h"

#include "luamodule/Controls.h"
#include "luamodule/LuaNumber.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tobrel
{
namespace
{
constexpr const char *kPrbsTexts[] = {"Off", "PRBS7", "PRBS15", "PRBS23", "PRBS31"};
constexpr int kPrbsValues[] = {0, 1, 2, 3, 4};
constexpr const char *kRateTexts[] = {"Ethernet(10.31G)", "SDH(9.95G)", "OTU3(10.7G)", "OTU4(11.2G)"};
constexpr int kRateValues[] = {0, 1, 2, 3};
constexpr const char *kMclkTexts[] = {"Disabled",     "1/8 of Network",  "1/64 of Network",
                                      "1/64 of Host", "1/16 of Network", "1/16 of Host"};
// Values 1 and 3 have no item: record value 4 selects index 2, while 3 would leave the combo
// unchanged.
constexpr int kMclkValues[] = {0, 2, 4, 5, 6, 7};
constexpr const char *kRefClockTexts[] = {"REF CLK 1/64", "REF CLK 1/16"};
constexpr int kRefClockPinValues[] = {0, 1};
constexpr int kRefClockRecordValues[] = {1, 0};
constexpr const char *kRxMclkLockTexts[] = {"Normal", "Lock RX_MCLK to REFCLK"};
constexpr int kRxMclkLockValues[] = {0, 1};
} // namespace

// The spans point at the arrays above. Each text list must be as long as its value list, or an
// item would have no value to store.
const Items kPrbsItems{kPrbsTexts, kPrbsValues};
const Items kRateItems{kRateTexts, kRateValues};
const Items kMclkItems{kMclkTexts, kMclkValues};
const Items kRefClockPinItems{kRefClockTexts, kRefClockPinValues};
const Items kRefClockRecordItems{kRefClockTexts, kRefClockRecordValues};
const Items kRxMclkLockItems{kRxMclkLockTexts, kRxMclkLockValues};

void SelectValue(QComboBox &combo, const Items &items, int32_t value)
{
    for (size_t i = 0; i < items.values.size(); ++i) {
        if (items.values[i] == value) {
            combo.setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

void TakeValue(const QComboBox &combo, const Items &items, int32_t &value)
{
    const int index = combo.currentIndex();
    if (index >= 0 && static_cast<size_t>(index) < items.values.size())
        value = items.values[static_cast<size_t>(index)];
}

// Summing in a double lets a long run of digits grow past 32 bits before it is limited once at the
// end. isDigit also accepts digits of other scripts, which the test against 127 keeps out. "12a7"
// gives 12.
int32_t LeadingNumber(const QString &text)
{
    double value = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 127)
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return luamodule::SaturateToInt32(value);
}

LaneTabs::LaneTabs(int id, QWidget *parent) : QTabBar(parent)
{
    setObjectName(QString::number(id));
    setExpanding(false);
}

// Removing and adding tabs emits currentChanged, so a caller whose handler reads lane data should
// block signals around it.
void LaneTabs::SetLanes(int lanes)
{
    while (count() > 0)
        removeTab(0);
    for (int lane = 0; lane < lanes; ++lane)
        addTab(QString::number(lane));
    // Multiplying before dividing keeps the 90% in integers: 10 lanes give 432 / 10 = 43 pixels, 4
    // lanes give 108. Without lanes the full width avoids a division by zero.
    const int width = lanes > 0 ? kPageWidth * 9 / 10 / lanes : kPageWidth;
    setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; height: 30px; }").arg(width));
    setCurrentIndex(lanes > 0 ? 0 : -1);
}

BoundPage::BoundPage(int id, QWidget *parent) : QWidget(parent)
{
    setObjectName(QString::number(id));
    setMinimumWidth(kPageWidth);
}

QComboBox *BoundPage::AddCombo(QGridLayout &grid, int row, int column, const ComboBinding &binding)
{
    grid.addWidget(new QLabel(QString::fromUtf8(binding.label), this), row, column);
    auto *combo = new QComboBox(this);
    combo->setObjectName(QString::number(binding.id));
    // Items are added in list order, so the combo's index is also the index into values. The
    // binding keeps only a pointer to the list, which must outlive the page.
    for (const char *text : binding.items->texts)
        combo->addItem(QString::fromUtf8(text));
    grid.addWidget(combo, row, column + 1);
    combos_.emplace_back(combo, binding);
    return combo;
}

QCheckBox *BoundPage::AddCheck(QGridLayout &grid, int row, int column, const CheckBinding &binding)
{
    // "&" is shown as itself, not as a shortcut mark.
    auto *check = new QCheckBox(QString::fromUtf8(binding.label).replace(u'&', QStringLiteral("&&")), this);
    check->setObjectName(QString::number(binding.id));
    grid.addWidget(check, row, column);
    checks_.emplace_back(check, binding);
    return check;
}

// The validator accepts an empty text, which LeadingNumber reads as 0, and sets no limit on the
// length.
QLineEdit *BoundPage::AddNumberEdit(QGridLayout &grid, int row, int column, int id, const char *label)
{
    grid.addWidget(new QLabel(QString::fromUtf8(label), this), row, column);
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    grid.addWidget(edit, row, column + 1);
    return edit;
}

// The span must reach past the highest bound entry. A check box is on only for 1.
void BoundPage::Refresh(std::span<const int32_t> record)
{
    for (auto &[combo, binding] : combos_)
        SelectValue(*combo, *binding.items, record[static_cast<size_t>(binding.entry)]);
    for (auto &[check, binding] : checks_)
        check->setChecked(record[static_cast<size_t>(binding.entry)] == 1);
}

// Writes bound entries only, so lane entries in the same record survive. A combo with nothing
// selected leaves its entry alone.
void BoundPage::Gather(std::span<int32_t> record) const
{
    for (const auto &[combo, binding] : combos_)
        TakeValue(*combo, *binding.items, record[static_cast<size_t>(binding.entry)]);
    for (const auto &[check, binding] : checks_)
        record[static_cast<size_t>(binding.entry)] = check->isChecked() ? 1 : 0;
}

// Closing passes through here whichever button is used, so the tab is remembered each time. A
// missing bar or no current tab counts as tab 0.
void TabbedDialog::done(int result)
{
    selectedTab_ = tabs_ == nullptr || tabs_->currentIndex() < 0 ? 0 : tabs_->currentIndex();
    QDialog::done(result);
}

// Makes no pages and connects no buttons. The caller does both, and must also store the returned
// tab bar in tabs_ for done to remember the tab. The dialog owns the widgets as their parent.
TabbedFrame BuildTabbedFrame(QDialog &dialog, const TabbedFrameIds &ids)
{
    dialog.setObjectName(QString::number(ids.dialog));
    dialog.setWindowTitle(QString::fromUtf8(ids.title));
    auto *layout = new QVBoxLayout(&dialog);
    TabbedFrame frame{};
    frame.tabs = new QTabBar(&dialog);
    frame.tabs->setObjectName(QString::number(ids.tabBar));
    frame.tabs->setStyleSheet(QStringLiteral("QTabBar::tab { height: 30px; }"));
    frame.stack = new QStackedWidget(&dialog);
    layout->addWidget(frame.tabs);
    layout->addWidget(frame.stack);
    auto *buttons = new QHBoxLayout;
    frame.ok = luamodule::IdButton(ids.ok, "OK", &dialog);
    frame.apply = luamodule::IdButton(ids.apply, "Apply", &dialog);
    frame.cancel = luamodule::IdButton(ids.cancel, "Cancel", &dialog);
    buttons->addStretch(1);
    buttons->addWidget(frame.ok);
    buttons->addWidget(frame.apply);
    buttons->addWidget(frame.cancel);
    layout->addLayout(buttons);
    return frame;
}

} // namespace tobrel
