// The item picker of the error/alarm dialog ("Error/Alarm Type"): the alarm
// items (eight a row) and the error items (five a row) under the display
// name of their layer, only those the port's through condition offers; one
// click chooses, "Off" chooses no alarm and no error, Esc cancels.
#pragma once

#include "ethernet/ui/CounterPickers.h"

#include "framework/ui/AppSettingDialog.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QStackedWidget;

namespace framework
{
class TListParameter;
} // namespace framework

namespace otn
{

// Headed rows of select buttons, placed by ethernet::TCategoryGridLayout:
// the headings in a column of their own, the buttons of one width.
class TFrame_CategorySelection : public QWidget
{
  public:
    using TSelectButton = ethernet::TForm_CategorySelection::TSelectButton;
    static constexpr int kDefaultButtonWidth = 120;
    static constexpr int kButtonHeight = 40;

    explicit TFrame_CategorySelection(QWidget *owner);

    int ButtonsPerRow() const { return FButtonsPerRow; }
    // Before the first AddCategory or AddButton.
    void SetButtonsPerRow(int count);
    int SelectedValue() const { return FSelectedValue; }
    void SetSelectedValue(int value) { FSelectedValue = value; }
    std::function<void()> OnButtonClick;

    void AddCategory(const std::string &caption);
    void AddButton(const std::string &caption, int id);
    void EndUpdate();
    // The button whose tag is the selected value; null when none.
    TSelectButton *GetActiveButton() const;

    const std::vector<TSelectButton *> &Buttons() const { return FButtons; }
    const std::vector<QLabel *> &Headings() const { return FHeadings; }

  private:
    int FButtonsPerRow = 3;
    ethernet::TCategoryGridLayout FLayout{3, kButtonHeight};
    int FLabelWidth = 0;
    int FButtonWidth = kDefaultButtonWidth;
    int FSelectedValue = 0;
    std::vector<TSelectButton *> FButtons;
    std::vector<QLabel *> FHeadings;
};

class TForm_ErrorAlarmTypeSel : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ErrorAlarmTypeSel(QWidget *owner);

    void SetParameters(framework::TParamMgr &params) override;
    int ShowModal() override;

    // 0 alarm, 1 error, 2 "Off" (shown; read back as alarm).
    int Mode() const;
    void SetMode(int mode);
    // The chosen item; 0 after "Off", -1 without the type parameter.
    int AlarmType() const { return TypeOf(0); }
    void SetAlarmType(int value) { FFrame[0]->SetSelectedValue(value); }
    int ErrorType() const { return TypeOf(1); }
    void SetErrorType(int value) { FFrame[1]->SetSelectedValue(value); }

    TFrame_CategorySelection &Frame(int index) const { return *FFrame[static_cast<std::size_t>(index)]; }
    framework::ui::TQvPanelButton *ModeButton(int tag) const
    {
        return FModeButtons[static_cast<std::size_t>(tag)];
    }
    QStackedWidget *TypePages() const { return FTypePages; }

    void BtnModeClick(int tag);
    void BtnOffClick();

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    int TypeOf(int index) const;

    std::array<TFrame_CategorySelection *, 2> FFrame{};
    std::array<framework::TListParameter *, 2> FTypeParam{};
    std::array<framework::ui::TQvPanelButton *, 3> FModeButtons{};
    QStackedWidget *FTypePages = nullptr;
    bool FOffPushed = false;
};

} // namespace otn
