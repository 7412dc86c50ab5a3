// The country-code picker: one button per code of the table with its name,
// two a row in a scrolling list, and a letter index at the left that scrolls
// to the first code of a letter. Code in; the chosen code out after OK.
#pragma once

#include "framework/ui/DlgScrollBase.h"

#include <array>
#include <string>
#include <vector>

class QLabel;

namespace otn
{

class TForm_CcSelect : public framework::TForm_ScrollBase
{
  public:
    explicit TForm_CcSelect(QWidget *owner);

    std::string Code;

    int ShowModal() override;

    QWidget *PaneIndex() const { return FPaneIndex; }
    const std::vector<framework::ui::TQvPanelButton *> &CodeButtons() const { return FCodeButtons; }
    const std::vector<framework::ui::TQvPanelButton *> &IndexButtons() const { return FIndexButtons; }
    // The button of Code when the dialog opened; null when none.
    framework::ui::TQvPanelButton *FirstButton() const { return FFirstButton; }
    void IndexClick(char letter);

  protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void Build();
    void FormShow();

    QWidget *FPaneIndex = nullptr;
    std::vector<framework::ui::TQvPanelButton *> FCodeButtons;
    std::vector<QLabel *> FNameLabels;
    std::vector<framework::ui::TQvPanelButton *> FIndexButtons;
    std::array<framework::ui::TQvPanelButton *, 26> FTopButton{};
    framework::ui::TQvPanelButton *FFirstButton = nullptr;
    bool FBuilt = false;
    bool FShown = false;
};

} // namespace otn
