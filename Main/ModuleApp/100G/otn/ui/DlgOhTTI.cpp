/*
 * Edits a 64-byte trail trace as an 8 x 8 hex grid, with text views of its two access points at
 * the side. Data is the master copy: ShowGrid pushes it into the cells and texts, and ReadGrid
 * pulls the cells back. The country code and segment handlers therefore read the grid first,
 * change Data, and redraw only after OK. The caller fills Data before ShowModal, and StoreValues
 * takes the cells over a last time. The free functions define the byte layout and the default
 * trace that the dialog works with.
 */
#include "otn/ui/DlgOhTTI.h"

#include "otn/ui/DlgCcSelect.h"
#include "otn/ui/OhFields.h"

#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>

namespace otn
{

namespace
{

constexpr int kDlgOhTTIClientWidth = 900;
constexpr int kDlgOhTTIClientHeight = 384;
constexpr int kDlgOhTTIColumnWidth = 36;
// The side labels and buttons are placed in multiples of this height too, so they stay level with
// the grid rows only while SizeCells gets the same value.
constexpr int kDlgOhTTIRowHeight = 40;
constexpr int kDlgOhTTIGridLeft = 120;
constexpr int kDlgOhTTIGridTop = 8;

QString DlgOhTTIQ(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

// SAPI lies at offset 0, DAPI at 16 and the operator bytes at 32. SetTtiBytes cuts at the same
// offsets, so the two must change together.
std::array<std::uint8_t, 64> TtiBytes(const TOhTTI &tti)
{
    std::array<std::uint8_t, 64> b{};
    std::copy(tti.SAPI.Bytes.begin(), tti.SAPI.Bytes.end(), b.begin());
    std::copy(tti.DAPI.Bytes.begin(), tti.DAPI.Bytes.end(), b.begin() + 16);
    std::copy(tti.Ope.begin(), tti.Ope.end(), b.begin() + 32);
    return b;
}

void SetTtiBytes(TOhTTI &tti, std::span<const std::uint8_t> bytes)
{
    // Short input is padded with zeros and bytes past the 64th are ignored: 20 bytes fill SAPI,
    // put four into DAPI and clear the rest.
    std::array<std::uint8_t, 64> b{};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 64), b.begin());
    std::copy_n(b.begin(), 16, tti.SAPI.Bytes.begin());
    std::copy_n(b.begin() + 16, 16, tti.DAPI.Bytes.begin());
    std::copy_n(b.begin() + 32, 32, tti.Ope.begin());
}

// The picker works on its own Code text, so a cancel leaves the access point untouched; the
// callers redraw only on true.
bool PickCountryCode(QWidget *owner, TOhTTI_API &api)
{
    TForm_CcSelect picker(owner);
    picker.Code = CharacterText(api.ISC());
    if (picker.ShowModal() != framework::kModalOk)
        return false;
    WriteCharacters(api.ISC(), picker.Code);
    return true;
}

bool EditNationalSegment(QWidget *owner, TOhTTI_API &api)
{
    std::string text = CharacterText(api.NS());
    if (!framework::ui::InputString(owner, text, static_cast<int>(api.NS().size())))
        return false;
    WriteCharacters(api.NS(), text);
    return true;
}

TOhTTI DefaultTti()
{
    TOhTTI tti;
    // The list holds pointers so that the loop writes into tti itself and not into copies.
    for (TOhTTI_API *api : {&tti.SAPI, &tti.DAPI}) {
        WriteCharacters(api->ISC(), kDefaultCountryCode);
        WriteCharacters(api->NS(), kDefaultTtiNationalSegment);
    }
    return tti;
}

TForm_OhTTISetting::TForm_OhTTISetting(QWidget *owner) : TForm_DialogBase(owner)
{
    setObjectName("Form_OhTTISetting");
    setWindowTitle(QStringLiteral("OH Preset - TTI"));
    setFixedSize(kDlgOhTTIClientWidth, kDlgOhTTIClientHeight);
    PlaceEditorButtons(*this, kDlgOhTTIClientWidth);
    namespace dialog = framework::ui::dialog;

    FGrid = new THexGrid(8, 8, this);
    FGrid->setObjectName("GridTTI");
    FGrid->move(kDlgOhTTIGridLeft, kDlgOhTTIGridTop);
    FGrid->verticalHeader()->hide();
    // After a hand edit only the texts are redrawn; the cells already show what was typed.
    FGrid->OnEditDone = [this](int) {
        ReadGrid();
        ShowTexts();
    };
    // Skips the heading row: the SAPI rows start at 8 + 40 = 48, DAPI at 128 and the operator
    // bytes at 208.
    const int top = kDlgOhTTIGridTop + kDlgOhTTIRowHeight;
    PaintSideLabel(
        *NewSideLabel(this, "LblSapi", QStringLiteral("SAPI"), QRect(8, top, 70, 2 * kDlgOhTTIRowHeight)));
    PaintSideLabel(*NewSideLabel(this, "LblDapi", QStringLiteral("DAPI"),
                                 QRect(8, top + 2 * kDlgOhTTIRowHeight, 70, 2 * kDlgOhTTIRowHeight)));
    PaintSideLabel(*NewSideLabel(this, "LblOpe", QStringLiteral("Operator Specific"),
                                 QRect(8, top + 4 * kDlgOhTTIRowHeight, 70, 4 * kDlgOhTTIRowHeight)));
    dialog::NewLabel(this, "LblSapiOffset", QStringLiteral("0"), QRect(82, top, 34, kDlgOhTTIRowHeight));
    dialog::NewLabel(this, "LblDapiOffset", QStringLiteral("16"),
                     QRect(82, top + 2 * kDlgOhTTIRowHeight, 34, kDlgOhTTIRowHeight));
    dialog::NewLabel(this, "LblOpeOffset", QStringLiteral("32"),
                     QRect(82, top + 4 * kDlgOhTTIRowHeight, 34, kDlgOhTTIRowHeight));
    dialog::NewLabel(this, "LblOpeEnd", QStringLiteral("63"),
                     QRect(82, top + 7 * kDlgOhTTIRowHeight, 34, kDlgOhTTIRowHeight));

    const int x = kDlgOhTTIGridLeft + 8 * kDlgOhTTIColumnWidth + 24;
    for (int tag = 0; tag < 2; ++tag) {
        // An access point spans two grid rows, so tag 1 starts 80 pixels lower.
        const int y = top + tag * 2 * kDlgOhTTIRowHeight;
        auto *is = dialog::NewButton(this, tag == 0 ? "BtnSapiIs" : "BtnDapiIs", QStringLiteral("IS: CC"),
                                     QRect(x, y, 150, 35));
        is->setProperty("Tag", tag);
        connect(is, &framework::ui::TQvPanelButton::OnClick, this, [this, tag] { BtnApiIsClick(tag); });
        auto *ns =
            dialog::NewButton(this, tag == 0 ? "BtnSapiNs" : "BtnDapiNs", QStringLiteral("NS: ICC&&UAPC"),
                              QRect(x, y + kDlgOhTTIRowHeight, 150, 35));
        ns->setProperty("Tag", tag);
        connect(ns, &framework::ui::TQvPanelButton::OnClick, this, [this, tag] { BtnApiNsClick(tag); });
        // The slot order must match Txt(): the country code at tag * 2, the segment one after it,
        // so DAPI uses slots 2 and 3.
        FTexts[static_cast<std::size_t>(tag * 2)] =
            NewSunkenText(this, tag == 0 ? "TxtSapiIs" : "TxtDapiIs", QRect(x + 158, y, 80, 35));
        FTexts[static_cast<std::size_t>(tag * 2 + 1)] = NewSunkenText(
            this, tag == 0 ? "TxtSapiNs" : "TxtDapiNs", QRect(x + 158, y + kDlgOhTTIRowHeight, 200, 35));
    }
    FBtnDefault = dialog::NewButton(this, "BtnDefault", QStringLiteral("Default"),
                                    QRect(kDlgOhTTIClientWidth - 107, kDlgOhTTIClientHeight - 51, 91, 35));
    connect(FBtnDefault, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnDefaultClick(); });
}

// The grid is filled here and not in the constructor, because the caller assigns Data between the
// two.
int TForm_OhTTISetting::ShowModal()
{
    QStringList headings;
    for (int c = 0; c < 8; ++c)
        headings << QString::number(c);
    FGrid->setHorizontalHeaderLabels(headings);
    FGrid->SizeCells(kDlgOhTTIColumnWidth, kDlgOhTTIRowHeight);
    ShowGrid();
    return TForm_DialogBase::ShowModal();
}

void TForm_OhTTISetting::ShowGrid()
{
    FGrid->SetBytes(TtiBytes(Data));
    ShowTexts();
}

void TForm_OhTTISetting::ReadGrid()
{
    std::array<std::uint8_t, 64> b{};
    FGrid->ReadBytes(b);
    SetTtiBytes(Data, b);
}

void TForm_OhTTISetting::ShowTexts()
{
    for (int tag = 0; tag < 2; ++tag) {
        Txt(tag, false)->setText(DlgOhTTIQ(CharacterText(Api(tag).ISC())));
        Txt(tag, true)->setText(DlgOhTTIQ(CharacterText(Api(tag).NS())));
    }
}

void TForm_OhTTISetting::BtnApiIsClick(int tag)
{
    // Without this, an edit that OnEditDone has not carried over yet would be overwritten when
    // ShowGrid redraws from Data.
    ReadGrid();
    if (PickCountryCode(this, Api(tag)))
        ShowGrid();
}

void TForm_OhTTISetting::BtnApiNsClick(int tag)
{
    ReadGrid();
    if (EditNationalSegment(this, Api(tag)))
        ShowGrid();
}

// The grid is not read first, since the default replaces the whole trace.
void TForm_OhTTISetting::BtnDefaultClick()
{
    Data = DefaultTti();
    ShowGrid();
}

bool TForm_OhTTISetting::StoreValues()
{
    ReadGrid();
    return true;
}

} // namespace otn
