// Item toggles grouped under a category heading: the frame the log and
// operation-log dialogs list the measurement items in, one per category, and
// that the counter pickers reuse. Items are laid out three to a row in the
// order they are added; "All On" and "All Off" appear once there are two.
#pragma once

#include "framework/MeasData.h"
#include "framework/ui/Buttons.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFrame;
class QLabel;

namespace framework
{

// A toggle that stands for one measurement item.
class TItemButton : public ui::TQvPanelButton
{
    Q_OBJECT
  public:
    explicit TItemButton(QWidget *owner = nullptr);

    TMeasDataType DataType = mdCounter;
    std::int32_t ItemID = 0;
};

// Called with the control the focus entered (or the frame itself after
// "All On"/"All Off").
using TCtrlEnterEvent = std::function<void(QWidget *sender)>;

class TFrame_LogSettingCategory : public QWidget
{
    Q_OBJECT
  public:
    explicit TFrame_LogSettingCategory(QWidget *owner = nullptr);
    ~TFrame_LogSettingCategory() override;

    // The heading.
    std::string Category() const;
    void SetCategory(const std::string &caption);

    // A toggle captioned `name` (shown literally, "&" included), checked
    // when `is_enabled`; the frame grows to hold it.
    TItemButton *AddItem(const std::string &name, TMeasDataType data_type, std::int32_t item_id,
                         bool is_enabled);
    int GetCount() const { return static_cast<int>(FButtons.size()); }
    // False (nothing written) for an index out of range.
    bool GetItem(int index, TMeasDataType &data_type, std::int32_t &item_id, bool &is_enabled) const;
    // The toggle at `index`, null out of range.
    TItemButton *Item(int index) const;
    // Every toggle checked or cleared; with `scroll` the frame is brought
    // into view and reported to OnCtrlEnter.
    void EnableAll(bool flag, bool scroll);

    const TCtrlEnterEvent &OnCtrlEnter() const { return FOnCtrlEnter; }
    void SetOnCtrlEnter(TCtrlEnterEvent event) { FOnCtrlEnter = std::move(event); }

    QLabel *LblCategory() const { return FLblCategory; }
    ui::TQvPanelButton *BtnEnableAll() const { return FBtnEnableAll; }
    ui::TQvPanelButton *BtnDisableAll() const { return FBtnDisableAll; }
    // The cell the item rows are laid out in (never shown).
    QWidget *Space1() const { return FSpace1; }

    void BtnEnableAllClick() { EnableAll(true, true); }
    void BtnDisableAllClick() { EnableAll(false, true); }

    // Where the toggle number `index` (from 0) goes in a cell of the given
    // place and size, for toggles `button_height` high: three to a row,
    // 16 pixels apart, the rows as far apart as the cell is higher than a
    // toggle.
    static QRect ItemGeometry(int index, const QRect &cell, int button_height);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void OnButtonEnter(QWidget *sender);

    QFrame *FHline = nullptr;
    QLabel *FLblCategory = nullptr;
    ui::TQvPanelButton *FBtnEnableAll = nullptr;
    ui::TQvPanelButton *FBtnDisableAll = nullptr;
    QWidget *FSpace1 = nullptr;
    // Children of the frame, which frees them.
    std::vector<TItemButton *> FButtons;
    TCtrlEnterEvent FOnCtrlEnter;
};

} // namespace framework
