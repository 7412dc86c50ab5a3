/*
 * Lets the user edit a pair of 128-byte messages through one set of three hex grids. Data holds
 * both halves, and FCurrentSide decides which one Side() returns, so the grids are a view of one
 * half at a time. ShowSide carries that half into the grids and texts, and ReadGrids carries the
 * cells back. Handlers that build on the present bytes therefore call ReadGrids first, then change
 * Data, then call ShowSide. The caller fills Data before ShowModal, and StoreValues makes the
 * final read.
 */
#include "otn/ui/DlgOhFTFL.h"

#include "otn/ui/DlgCcSelect.h"
#include "otn/ui/OhFields.h"

#include "framework/ParamKinds.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>

namespace otn
{

namespace
{

constexpr int kDlgOhFTFLClientWidth = 823;
// The operator-specific grid (a heading row and 12 rows of 36) ends 16
// above the bottom.
constexpr int kDlgOhFTFLClientHeight = 702;
// The side labels, as wide as "Operator" (their text wraps).
constexpr int kSideLeft = 4;
constexpr int kSideWidth = 76;
constexpr int kDlgOhFTFLCellWidth = 36;
constexpr int kDlgOhFTFLCellHeight = 36;
constexpr int kDlgOhFTFLGridLeft = 120;
// 128 bytes less 1 for FIF and 9 for OIF. The 10 by 12 grid has 120 cells, so indexes 118 and 119
// have no byte behind them.
constexpr int kOsfCells = 118;

QString DlgOhFTFLQ(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

TohFtflMessage DefaultFtflMessage()
{
    // The 9 OIF bytes split into 3 for the country code and 6 for the national segment; the other
    // handlers here cut the field at the same place.
    TohFtflMessage m;
    WriteCharacters(m.OIF().subspan(0, 3), kDefaultCountryCode);
    WriteCharacters(m.OIF().subspan(3), kDefaultFtflNationalSegment);
    return m;
}

std::string FifEntryText(std::uint8_t value)
{
    // For 0x12 the digits come out as "0001 0010", followed by the separator and the fault text.
    std::string bits, text;
    BinaryText(value, 8, 4, bits, ' ');
    FtflFaultText(value, true, text);
    return bits + " - " + text;
}

TForm_OhFTFLSetting::TForm_OhFTFLSetting(QWidget *owner) : TForm_DialogBase(owner)
{
    namespace dialog = framework::ui::dialog;
    setObjectName("Form_OhFTFLSetting");
    setWindowTitle(QStringLiteral("OH Preset - FTFL"));
    setFixedSize(kDlgOhFTFLClientWidth, kDlgOhFTFLClientHeight);
    PlaceEditorButtons(*this, kDlgOhFTFLClientWidth);

    FBtnForward = dialog::NewStyledButton(this, "BtnForward", QStringLiteral("Forward"),
                                          QRect(16, 16, 120, 35), framework::ui::btSelect);
    FBtnBackward = dialog::NewStyledButton(this, "BtnBackward", QStringLiteral("Backward"),
                                           QRect(144, 16, 120, 35), framework::ui::btSelect);
    FBtnForward->setProperty("Tag", 0);
    FBtnBackward->setProperty("Tag", 1);
    FBtnForward->SetChecked(true);
    connect(FBtnForward, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnMessageClick(0); });
    connect(FBtnBackward, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnMessageClick(1); });

    // Runs after an edit in any of the three grids and ignores the cell index: all cells go into
    // Data first, because ShowTexts reads Data and not the grids.
    const auto done = [this](int) {
        ReadGrids();
        ShowTexts();
    };
    // FIF.
    NewSideLabel(this, "LblFif", QStringLiteral("FIF"),
                 QRect(kSideLeft, 72, kSideWidth, kDlgOhFTFLCellHeight));
    FGridFif = new THexGrid(1, 1, this);
    FGridFif->setObjectName("GridFIF");
    FGridFif->move(kDlgOhFTFLGridLeft, 72);
    FGridFif->horizontalHeader()->hide();
    FGridFif->verticalHeader()->hide();
    FGridFif->OnEditDone = done;
    auto *fif =
        dialog::NewButton(this, "BtnFif", QStringLiteral("FIF"), QRect(kDlgOhFTFLGridLeft + 48, 72, 92, 35));
    connect(fif, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnFifClick(); });
    FTxtFif = NewSunkenText(this, "TxtFif", QRect(kDlgOhFTFLGridLeft + 148, 72, 200, 35));
    // OIF.
    NewSideLabel(this, "LblOif", QStringLiteral("OIF"),
                 QRect(kSideLeft, 124, kSideWidth, kDlgOhFTFLCellHeight));
    FGridOif = new THexGrid(9, 1, this);
    FGridOif->setObjectName("GridOIF");
    FGridOif->move(kDlgOhFTFLGridLeft, 124);
    FGridOif->horizontalHeader()->hide();
    FGridOif->verticalHeader()->hide();
    FGridOif->OnEditDone = done;
    auto *cc =
        dialog::NewButton(this, "BtnOifCc", QStringLiteral("CC"), QRect(kDlgOhFTFLGridLeft, 168, 92, 35));
    connect(cc, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnOifCcClick(); });
    FTxtOifCc = NewSunkenText(this, "TxtOifCc", QRect(kDlgOhFTFLGridLeft + 100, 168, 80, 35));
    auto *nsc = dialog::NewButton(this, "BtnOifNsc", QStringLiteral("NSC"),
                                  QRect(kDlgOhFTFLGridLeft + 196, 168, 92, 35));
    connect(nsc, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnOifNscClick(); });
    FTxtOifNsc = NewSunkenText(this, "TxtOifNsc", QRect(kDlgOhFTFLGridLeft + 296, 168, 120, 35));
    // OSF: 10 columns, 12 rows; the last two cells stay read-only.
    NewSideLabel(this, "LblOsf", QStringLiteral("Operator Specific"),
                 QRect(kSideLeft, 216, kSideWidth, 12 * kDlgOhFTFLCellHeight));
    FGridOsf = new THexGrid(10, 12, this);
    FGridOsf->setObjectName("GridOSF");
    FGridOsf->move(kDlgOhFTFLGridLeft, 216);
    FGridOsf->verticalHeader()->hide();
    FGridOsf->CanEditCell = [](int index) { return index < kOsfCells; };
    FGridOsf->OnEditDone = done;
    // Tops of the offset labels: the FIF row, the OIF row, then the first and last operator rows.
    // The heading takes one cell height, so the first row starts at 216 + 36 = 252 and the twelfth
    // at 216 + 12 * 36 = 648.
    const int offsetTops[] = {72, 124, 216 + kDlgOhFTFLCellHeight, 216 + 12 * kDlgOhFTFLCellHeight};
    for (int i = 0; i < 4; ++i)
        FOffsets[static_cast<std::size_t>(i)] = dialog::NewLabel(
            this, "LblOffset", QString(), QRect(80, offsetTops[i], 36, kDlgOhFTFLCellHeight));

    FBtnDefault = dialog::NewButton(this, "BtnDefault", QStringLiteral("Default"),
                                    QRect(kDlgOhFTFLClientWidth - 107, kDlgOhFTFLClientHeight - 51, 91, 35));
    connect(FBtnDefault, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnDefaultClick(); });
}

int TForm_OhFTFLSetting::ShowModal()
{
    // The side labels are found by the start of their object names, so a renamed label would stay
    // unpainted. "LblOffset" matches none of the three.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->objectName().startsWith("LblFif") || l->objectName().startsWith("LblOif") ||
            l->objectName().startsWith("LblOsf"))
            PaintSideLabel(*l);
    QStringList headings;
    for (int c = 0; c < 10; ++c)
        headings << QString::number(c);
    FGridOsf->setHorizontalHeaderLabels(headings);
    FGridFif->SizeCells(kDlgOhFTFLCellWidth, kDlgOhFTFLCellHeight);
    // The frame takes its width on both sides, so it is added twice to leave the full cell
    // visible.
    FGridFif->resize(kDlgOhFTFLCellWidth + 2 * FGridFif->frameWidth(),
                     kDlgOhFTFLCellHeight + 2 * FGridFif->frameWidth());
    FGridOif->SizeCells(kDlgOhFTFLCellWidth, kDlgOhFTFLCellHeight);
    FGridOif->resize(9 * kDlgOhFTFLCellWidth + 2 * FGridOif->frameWidth(),
                     kDlgOhFTFLCellHeight + 2 * FGridOif->frameWidth());
    FGridOsf->SizeCells(kDlgOhFTFLCellWidth, kDlgOhFTFLCellHeight);
    ShowSide(0);
    return TForm_DialogBase::ShowModal();
}

void TForm_OhFTFLSetting::ShowSide(int side)
{
    // Any value but 1 selects the forward half, which keeps the index 0 or 1.
    FCurrentSide = side == 1 ? 1 : 0;
    const int base = 128 * FCurrentSide;
    // The offsets count through both halves: the forward one shows 0, 1, 10 and 127, the backward
    // one 128, 129, 138 and 255.
    const int offsets[] = {base, base + 1, base + 10, base + 127};
    for (int i = 0; i < 4; ++i)
        FOffsets[static_cast<std::size_t>(i)]->setText(QString::number(offsets[i]));
    TohFtflMessage &m = Side();
    FGridFif->SetBytes(std::span<const std::uint8_t>(&m.FIF(), 1));
    FGridOif->SetBytes(m.OIF());
    FGridOsf->SetBytes(m.OSF());
    ShowTexts();
}

// Derives the three texts from Data, so cells changed in the grids must have gone through
// ReadGrids before.
void TForm_OhFTFLSetting::ShowTexts()
{
    TohFtflMessage &m = Side();
    std::string text;
    FtflFaultText(m.FIF(), true, text);
    FTxtFif->setText(DlgOhFTFLQ(text));
    FTxtOifCc->setText(DlgOhFTFLQ(CharacterText(m.OIF().subspan(0, 3))));
    FTxtOifNsc->setText(DlgOhFTFLQ(CharacterText(m.OIF().subspan(3))));
}

// Writes into the half FCurrentSide names at this moment, so it must run before that index
// changes.
void TForm_OhFTFLSetting::ReadGrids()
{
    TohFtflMessage &m = Side();
    FGridFif->ReadBytes(std::span<std::uint8_t>(&m.FIF(), 1));
    FGridOif->ReadBytes(m.OIF());
    FGridOsf->ReadBytes(m.OSF());
}

void TForm_OhFTFLSetting::BtnMessageClick(int tag)
{
    // Has to come before ShowSide: once the side has switched, the cells of the old half would be
    // read into the new one, or be overwritten unread.
    ReadGrids();
    FBtnForward->SetChecked(tag == 0);
    FBtnBackward->SetChecked(tag == 1);
    ShowSide(tag);
}

void TForm_OhFTFLSetting::BtnFifClick()
{
    ReadGrids();
    framework::TListParameter list(0, "FIF", std::vector<std::string>{}, 0, 0, 0);
    int index = 0;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int v = 0; v <= 255; ++v) {
        std::string text;
        FtflFaultText(static_cast<std::uint8_t>(v), true, text);
        // Leaving out reserved codes makes list positions differ from byte values, which is why
        // each entry carries its value v. The test relies on the exact word FtflFaultText returns.
        if (text == "Reserved")
            continue;
        // The count before AddItem is the position this entry is about to get. If the present FIF
        // is a reserved code, no entry matches and the list opens at index 0.
        if (v == Side().FIF())
            index = list.ListCount();
        list.AddItem(FifEntryText(static_cast<std::uint8_t>(v)), v);
    }
    // A cancelled pop-up or an index outside the list leaves the byte as it was.
    if (!framework::ui::EditListParameter(this, list, index, false, 0) || index < 0 ||
        index >= list.ListCount())
        return;
    Side().FIF() = static_cast<std::uint8_t>(list.ItemValue(index));
    ShowSide(FCurrentSide);
}

void TForm_OhFTFLSetting::BtnOifCcClick()
{
    ReadGrids();
    TForm_CcSelect picker(this);
    picker.Code = CharacterText(Side().OIF().subspan(0, 3));
    if (picker.ShowModal() != framework::kModalOk)
        return;
    // Reached only after OK; the six national bytes behind the code are not touched.
    WriteCharacters(Side().OIF().subspan(0, 3), picker.Code);
    ShowSide(FCurrentSide);
}

void TForm_OhFTFLSetting::BtnOifNscClick()
{
    ReadGrids();
    std::string text = CharacterText(Side().OIF().subspan(3));
    // The limit of 6 characters is what remains of the 9 OIF bytes after the country code.
    if (!framework::ui::InputString(this, text, 6))
        return;
    WriteCharacters(Side().OIF().subspan(3), text);
    ShowSide(FCurrentSide);
}

void TForm_OhFTFLSetting::BtnDefaultClick()
{
    // Replaces the shown half only. No ReadGrids is needed, since every byte of this half is
    // overwritten, and ShowSide then refills the grids.
    Side() = DefaultFtflMessage();
    ShowSide(FCurrentSide);
}

// Takes the last cell contents of the shown half; the hidden half was already read when the user
// switched away from it.
bool TForm_OhFTFLSetting::StoreValues()
{
    ReadGrids();
    return true;
}

} // namespace otn
