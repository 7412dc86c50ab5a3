/*
 * Edits one overhead byte as separate bit fields. ShowModal decodes Value into FValues,
 * ValueButtonClick changes one field there through a list, and StoreValues encodes the fields back
 * into Value. Kind sets the widths, names and number of the fields, so it must be set together
 * with Value before ShowModal and stay the same until the dialog closes.
 */
#include "otn/ui/DlgOh3rdByte.h"

#include "otn/ui/OhWidgets.h"

#include "framework/ParamKinds.h"
#include "framework/ui/ParamLink.h"

#include <QLabel>

namespace otn
{

namespace
{

constexpr int kDlgOh3rdByteClientWidth = 531;
constexpr int kDlgOh3rdByteClientHeight = 288;
constexpr int kDlgOh3rdByteRowHeight = 52;

QString DlgOh3rdByteQ(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

TForm_Oh3rdByteSetting::TForm_Oh3rdByteSetting(QWidget *owner) : TForm_DialogBase(owner)
{
    setObjectName("Form_Oh3rdByteSetting");
    setFixedSize(kDlgOh3rdByteClientWidth, kDlgOh3rdByteClientHeight);
    PlaceEditorButtons(*this, kDlgOh3rdByteClientWidth);
    for (int row = 0; row < 4; ++row) {
        auto *group = new QWidget(this);
        group->setObjectName(QStringLiteral("GrpField%1").arg(row + 1));
        // The rows are 52 apart, so row 3 starts at 16 + 156 = 172. The row number is also the
        // index in the arrays and in Field.
        group->setGeometry(16, 16 + row * kDlgOh3rdByteRowHeight, 400, kDlgOh3rdByteRowHeight - 6);
        FGroups[static_cast<std::size_t>(row)] = group;
        auto *bits = new QLabel(group);
        bits->setGeometry(0, 6, 48, 35);
        FBitLabels[static_cast<std::size_t>(row)] = bits;
        auto *name = new QLabel(group);
        name->setGeometry(56, 6, 96, 35);
        FNameLabels[static_cast<std::size_t>(row)] = name;
        auto *button = new framework::ui::TQvPanelButton(group);
        button->setObjectName(QStringLiteral("ValueButton%1").arg(row + 1));
        button->setGeometry(160, 6, 236, 35);
        FValueButtons[static_cast<std::size_t>(row)] = button;
        connect(button, &framework::ui::TQvPanelButton::OnClick, this,
                [this, row] { ValueButtonClick(row); });
    }
}

int TForm_Oh3rdByteSetting::FieldBits(int row) const
{
    // The widths must add up to a whole byte: 4 + 1 + 1 + 2 for olSM, 4 + 1 + 3 for the other
    // kinds. There the last row has 0 bits, which marks it as unused.
    switch (row) {
    case 0:
        return 4;
    case 1:
        return 1;
    case 2:
        return Kind == olSM ? 1 : 3;
    default:
        return Kind == olSM ? 2 : 0;
    }
}

std::string TForm_Oh3rdByteSetting::FieldText(int row, std::uint8_t value) const
{
    std::string text;
    BinaryText(value, FieldBits(row), 0, text, ' ');
    // Row 2 is a three-bit status for kinds other than olSM, and the wording of its values depends
    // on the kind.
    if (row == 2 && Kind != olSM) {
        std::string status;
        if (Kind == olTCM)
            TcmStatText(value, true, status);
        else
            OduStatText(value, true, status);
        text += " - " + status;
    }
    return text;
}

std::uint8_t &TForm_Oh3rdByteSetting::Field(int row)
{
    // Returns a reference, so the same lookup serves for showing a field and for writing the
    // chosen value.
    switch (row) {
    case 0:
        return FValues.Bei;
    case 1:
        return FValues.Bdi;
    case 2:
        return FValues.Field3;
    default:
        return FValues.Field4;
    }
}

int TForm_Oh3rdByteSetting::ShowModal()
{
    FValues = DecodeThirdByte(Kind, Value);
    const bool sm = Kind == olSM;
    // These ranges count from 1 and must agree with FieldBits: "6-8" stands for three bits, "6"
    // for one.
    const char *bits[] = {"1-4", "5", sm ? "6" : "6-8", "7-8"};
    const char *names[] = {Kind == olPM ? "BEI" : "BEI/BIAE", "BDI", sm ? "IAE" : "STAT", "RES"};
    for (int row = 0; row < 4; ++row) {
        FBitLabels[static_cast<std::size_t>(row)]->setText(QString::fromLatin1(bits[row]));
        FNameLabels[static_cast<std::size_t>(row)]->setText(QString::fromLatin1(names[row]));
    }
    FGroups[3]->setVisible(sm);
    ShowFields();
    return TForm_DialogBase::ShowModal();
}

void TForm_Oh3rdByteSetting::ShowFields()
{
    for (int row = 0; row < 4; ++row)
        FValueButtons[static_cast<std::size_t>(row)]->setText(DlgOh3rdByteQ(FieldText(row, Field(row))));
}

void TForm_Oh3rdByteSetting::ValueButtonClick(int row)
{
    const int bits = FieldBits(row);
    // A field without bits has no values to list.
    if (bits == 0)
        return;
    framework::TListParameter list(0, NameLabel(row)->text().toStdString(), std::vector<std::string>{}, 0, 0,
                                   0);
    // Values are added from 0 upwards without gaps, so a list index equals the field value. Three
    // bits give the entries 0 to 7.
    for (int v = 0; v < (1 << bits); ++v)
        list.AddItem(FieldText(row, static_cast<std::uint8_t>(v)), v);
    int index = Field(row);
    // An index outside the list is dropped like a cancel, which keeps the field within its bits.
    if (!framework::ui::EditListParameter(this, list, index, false, 0) || index < 0 || index >= (1 << bits))
        return;
    Field(row) = static_cast<std::uint8_t>(index);
    ShowFields();
}

bool TForm_Oh3rdByteSetting::StoreValues()
{
    // Value changes only here, so without OK the caller still finds the byte it passed in.
    Value = EncodeThirdByte(Kind, FValues);
    return true;
}

} // namespace otn
