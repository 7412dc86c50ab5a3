// The bit-field editor of the third byte of an SM, PM or TCM overhead field
// (BEI, BDI and IAE/RES or STAT), opened from another dialog; the caller
// replaces the caption, sets Kind and Value and reads Value after OK.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/ui/OhFields.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>
#include <string>

class QLabel;

namespace otn
{

class TForm_Oh3rdByteSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_Oh3rdByteSetting(QWidget *owner);

    TOhLabelKind Kind = olSM;
    std::uint8_t Value = 0;

    int ShowModal() override;
    // Row 0 to 3: the list pop-up of that field's values.
    void ValueButtonClick(int row);

    // The rows' bit, name and value texts.
    QLabel *BitLabel(int row) const { return FBitLabels.at(static_cast<std::size_t>(row)); }
    QLabel *NameLabel(int row) const { return FNameLabels.at(static_cast<std::size_t>(row)); }
    framework::ui::TQvPanelButton *ValueButton(int row) const
    {
        return FValueButtons.at(static_cast<std::size_t>(row));
    }

    // The text of a field's value: binary digits, STAT with its status text.
    std::string FieldText(int row, std::uint8_t value) const;
    int FieldBits(int row) const;

  protected:
    // OK: Value becomes the encoded byte.
    bool StoreValues() override;

  private:
    void ShowFields();
    std::uint8_t &Field(int row);

    TThirdByte FValues;
    std::array<QWidget *, 4> FGroups{};
    std::array<QLabel *, 4> FBitLabels{};
    std::array<QLabel *, 4> FNameLabels{};
    std::array<framework::ui::TQvPanelButton *, 4> FValueButtons{};
};

} // namespace otn
