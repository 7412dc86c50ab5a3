// The two pickers of the counter setting dialog: the category selection
// window ("Item Selection"), a grid of counter buttons under bold category
// headings where one click chooses, and the counter item window ("Counter
// Item"), toggles per counter of a result table that choose what it hides.
#pragma once

#include "ui/CounterSelInfo.h"

#include "framework/MeasData.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/DlgScrollBase.h"

#include <cstdint>
#include <string>
#include <vector>

class QLabel;

namespace framework
{
class TFrame_LogSettingCategory;
class TListParameter;
} // namespace framework

namespace ethernet
{

// --- Layout of the category selection window (no widgets) --------------------------

// Where the lines of the grid go: AddHeading and AddButton return the top of
// what they place; a heading sits left of its first line.
class TCategoryGridLayout
{
  public:
    static constexpr int kFirstTop = 16;

    TCategoryGridLayout(int buttons_per_row, int button_height)
        : FButtonsPerRow(buttons_per_row), FButtonHeight(button_height)
    {
    }
    int AddHeading();
    // The button's column goes to `column`.
    int AddButton(int &column);
    // The client height: a partly filled last line counted.
    int ContentHeight() const;
    int Column() const { return FCurrentColumn; }

  private:
    int FButtonsPerRow;
    int FButtonHeight;
    int FCurrentColumn = 0;
    int FYPosition = kFirstTop;
};

// --- Category selection window ------------------------------------------------------

class TForm_CategorySelection : public framework::TForm_ScrollBase
{
  public:
    // The window's own select button. A class of the window: the field
    // selection's select button (FieldSel.h) has the same name and another
    // layout, and two classes of one name in one namespace would share one
    // destructor.
    class TSelectButton : public framework::ui::TQvPanelButton
    {
      public:
        explicit TSelectButton(QWidget *owner) : TQvPanelButton(owner) {}
        int Column = 0;
        std::int32_t Id = 0;
    };

    static constexpr int kDefaultButtonWidth = 120;
    static constexpr int kButtonHeight = 40;

    explicit TForm_CategorySelection(QWidget *owner);

    int ButtonsPerRow() const { return FButtonsPerRow; }
    void SetButtonsPerRow(int count) { FButtonsPerRow = count; }
    std::int32_t SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(std::int32_t id) { FSelectedIndex = id; }

    void AddCategory(const std::string &caption);
    void AddButton(const std::string &caption, std::int32_t id);
    int ShowModal() override;
    // Places the buttons and sizes the window as ShowModal does.
    void Arrange();

    const std::vector<TSelectButton *> &Buttons() const { return FButtons; }
    const std::vector<QLabel *> &Headings() const { return FHeadings; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    // Escape without shift keys cancels; true when taken.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    int FButtonsPerRow = 3;
    std::int32_t FSelectedIndex = 0;
    TCategoryGridLayout FLayout{3, kButtonHeight};
    bool FLayoutStarted = false;
    int FLabelWidth = 0;
    int FButtonWidth = kDefaultButtonWidth;
    std::vector<TSelectButton *> FButtons;
    std::vector<QLabel *> FHeadings;
};

// The counter of a chart line: the records grouped by category (in the order
// of each category's first record; records flagged ciNoChart or without a
// category left out), "None" (-1) first when asked, `id` preselected. True,
// with `id` the chosen counter, on OK.
bool SelectCounterByCategory(QWidget *owner, const std::vector<framework::TItemQueryInfo> &records,
                             const framework::TListParameter &param, int buttons_per_row, bool with_none,
                             std::int32_t &id);

// --- Counter item window ------------------------------------------------------------

class TForm_CounterItemSel : public framework::TForm_ScrollBase
{
  public:
    explicit TForm_CounterItemSel(QWidget *owner);

    const std::string &DefaultCategoryName() const { return FDefaultCategoryName; }
    void SetDefaultCategoryName(std::string name) { FDefaultCategoryName = std::move(name); }

    void AddCategory(const std::string &caption);
    void AddItem(const std::string &caption, const std::string &id_str, bool selected);
    // The toggle state of the item with that id; false when there is none.
    bool ItemSelected(const std::string &id_str) const;
    int ShowModal() override;
    void Arrange();

    const std::vector<framework::TFrame_LogSettingCategory *> &Categories() const { return FCategories; }
    // The toggle of the item with that id; null when there is none.
    framework::ui::TQvPanelButton *ItemButton(const std::string &id_str) const;

  private:
    struct TItem {
        std::string Id;
        framework::TFrame_LogSettingCategory *Category;
        int Index; // within the category
    };
    framework::TFrame_LogSettingCategory *FCurrentCategory = nullptr;
    std::vector<framework::TFrame_LogSettingCategory *> FCategories;
    std::vector<TItem> FItems;
    std::string FDefaultCategoryName;
};

// --- Hidden counters as comma text --------------------------------------------------

std::vector<std::string> SplitCommaText(const std::string &text);
std::string JoinCommaText(const std::vector<std::string> &ids);

// The toggle state of every counter of table[0..high_index] (categories
// skipped): checked when its presence in the hidden list differs from
// `invert`.
std::vector<bool> HiddenCounterChecks(const TNameIdTable &table, int high_index,
                                      const std::string &comma_text, bool invert);
// The comma text of the counters whose state equals `invert` (with invert,
// the unchecked ones), in table order; `checks` as HiddenCounterChecks gives.
std::string HiddenCounterText(const TNameIdTable &table, int high_index, const std::vector<bool> &checks,
                              bool invert);

// The counter item window over table[0..high_index]: a pair with an empty id
// opens a category, a counter before any goes under `default_category`. On
// OK (true) `comma_text` becomes the ids of the counters left off; Cancel
// leaves it.
bool EditHiddenCounters(QWidget *owner, const TNameIdTable &table, int high_index,
                        const std::string &default_category, bool invert, std::string &comma_text);

} // namespace ethernet
