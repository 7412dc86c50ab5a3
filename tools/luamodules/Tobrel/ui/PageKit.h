// What the pages of the CFP dialogs are made of: combo boxes and check boxes
// bound to entries of a record by tables, with item lists that map an item
// to a record value, and the lane tab bars. Control ids are object names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTabBar>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tobrel
{

// A combo box's items: item i stands for record value values[i].
struct Items {
    std::span<const char *const> texts;
    std::span<const int> values;
};

extern const Items kPrbsItems;
extern const Items kRateItems;
extern const Items kMclkItems;
extern const Items kRefClockPinItems;    // item index = pin bit value
extern const Items kRefClockRecordItems; // item 0 = value 1, item 1 = value 0
extern const Items kRxMclkLockItems;

struct ComboBinding {
    int id;
    const char *label;
    const Items *items;
    int entry;
};

struct CheckBinding {
    int id;
    const char *label;
    int entry;
};

// Selects the item of a value; a value with no item leaves the combo as it was.
void SelectValue(QComboBox &combo, const Items &items, int32_t value);
// The value of the selected item into `value`; no selection leaves it.
void TakeValue(const QComboBox &combo, const Items &items, int32_t &value);

// The decimal number at the start of a text (0 without digits), held to the
// 32-bit range.
int32_t LeadingNumber(const QString &text);

// The page width that the lane tabs share (90% of it).
constexpr int kPageWidth = 480;

// A lane tab bar: one tab per lane, labelled from "0", of a fixed width.
class LaneTabs : public QTabBar
{
  public:
    LaneTabs(int id, QWidget *parent);
    void SetLanes(int lanes);
    // The selected lane (0 without tabs).
    int Lane() const { return currentIndex() < 0 ? 0 : currentIndex(); }
};

// A page whose non-lane controls are bound to record entries by tables.
class BoundPage : public QWidget
{
  public:
    BoundPage(int id, QWidget *parent);

    QComboBox *AddCombo(QGridLayout &grid, int row, int column, const ComboBinding &binding);
    QCheckBox *AddCheck(QGridLayout &grid, int row, int column, const CheckBinding &binding);
    QLineEdit *AddNumberEdit(QGridLayout &grid, int row, int column, int id, const char *label);

    // Shows the entries in the bound controls.
    void Refresh(std::span<const int32_t> record);
    // Takes the bound controls into the entries.
    void Gather(std::span<int32_t> record) const;

  private:
    std::vector<std::pair<QComboBox *, ComboBinding>> combos_;
    std::vector<std::pair<QCheckBox *, CheckBinding>> checks_;
};

// A tabbed dialog that reopens on the tab selected when it was last closed;
// Cancel and the close box end it with 2.
class TabbedDialog : public QDialog
{
  public:
    void done(int result) override;
    void reject() override { done(2); }

  protected:
    QTabBar *tabs_ = nullptr;
    int selectedTab_ = 0;
};

// The frame of a tabbed dialog: its tab bar (tabs 30 high) over the stacked
// pages, and the buttons OK, Apply and Cancel below them.
struct TabbedFrame {
    QTabBar *tabs;
    QStackedWidget *stack;
    QPushButton *ok;
    QPushButton *apply;
    QPushButton *cancel;
};
struct TabbedFrameIds {
    int dialog;
    const char *title;
    int tabBar;
    int ok;
    int apply;
    int cancel;
};
TabbedFrame BuildTabbedFrame(QDialog &dialog, const TabbedFrameIds &ids);

} // namespace tobrel
