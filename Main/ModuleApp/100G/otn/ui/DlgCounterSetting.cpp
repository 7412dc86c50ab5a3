/*
 * Edits the counter settings partly through parameter links and partly on working copies.
 * FormCreate builds the controls, InitControls loads the links and the copies, the click handlers
 * change the copies, and StoreValues writes both back. One grid serves every TIM detector:
 * FTimType says whose trace it shows, ReadGrid moves the grid into that detector's record and
 * TimRefresh moves the record into the grid. Handlers therefore call ReadGrid before they switch
 * detector or refresh, or typed bytes would be lost or land in the wrong record.
 */
#include "otn/ui/DlgCounterSetting.h"

#include "otn/app/OtnChannel.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"
#include "otn/ui/DlgOhTTI.h"
#include "otn/ui/DlgPsiSelect.h"
#include "otn/ui/OhFields.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>

namespace otn
{

namespace dialog = framework::ui::dialog;
using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{

constexpr int kDlgCounterSettingClientWidth = 957;
constexpr int kDlgCounterSettingClientHeight = 632;
constexpr int kDlgCounterSettingRowHeight = 35;
constexpr int kColumnWidth = 36;
constexpr int kDlgCounterSettingCellHeight = 36;
constexpr int kGridLeft = 120;
constexpr int kGridTop = 266;
constexpr int kChartColumns = 5;

// Indexed by detector type, like kTimCaptions, FTimButtons and FTimSetting, so the order must stay
// the same in all of them. The strings also become the object names that Control() searches for.
constexpr const char *kTimButtonNames[kTimDetectionTypeCount] = {"BtnTimSM",   "BtnTimPM",   "BtnTimTCM1",
                                                                 "BtnTimTCM2", "BtnTimTCM3", "BtnTimTCM4",
                                                                 "BtnTimTCM5", "BtnTimTCM6", "BtnTimLoODU"};
constexpr const char *kTimCaptions[kTimDetectionTypeCount] = {"SM",   "PM",   "TCM1", "TCM2",  "TCM3",
                                                              "TCM4", "TCM5", "TCM6", "PM (L)"};
// The PLM rows' layers and parameters.
constexpr TMappingLayer kPlmLayers[2] = {mlOtuH, mlOduL};
// Index 0 is the high-order row and index 1 the low-order row, in step with kPlmLayers,
// kPlmPattern and the tag of BtnPlmClick.
constexpr std::uint16_t kPlmDetection[2] = {ID_HO_PLM_DETECTION, ID_LO_PLM_DETECTION};
constexpr std::uint16_t kPlmPattern[2] = {ID_HO_PLM_PATTERN, ID_LO_PLM_PATTERN};
// The detection value with which PlmRefresh uses the user's own payload byte instead of the
// layer's default.
constexpr int kPlmManual = 1;

QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

QString HexByte(std::uint8_t value)
{
    // Pads to two digits, so 7 gives "07" and 171 gives "AB".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The item text of a list parameter's value; "" without the parameter.
std::string ItemText(const framework::TParameter *param, std::int64_t value)
{
    // The cast of a null pointer is null as well, so a missing parameter and one that is not a
    // list both end in the empty text.
    const auto *list = dynamic_cast<const framework::TListParameter *>(param);
    if (list == nullptr)
        return {};
    // A value that is not among the items gives a negative index and so an empty text too.
    const int index = list->IndexOfValue(static_cast<std::int32_t>(value));
    return index >= 0 ? list->ListItem(index) : std::string{};
}

} // namespace

// ------------------------------------------------------------------ chart item link

TParamLink_CategoryList::TParamLink_CategoryList(framework::TListParameter &param, QAbstractButton &button,
                                                 int columns)
    : ethernet::TParamLink_CategoryList(param, button, columns,
                                        [](auto &records) { TMeasDataOTN::EnumCounterInfo(records); })
{
}

// ------------------------------------------------------------------ the dialog

TForm_CounterSetting::TForm_CounterSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

// Creates and wires the controls without reading any parameter. Captions that depend on values
// stay empty until InitControls fills them.
void TForm_CounterSetting::FormCreate()
{
    using dialog::NewButton;
    using dialog::NewLabel;
    setObjectName(QStringLiteral("Form_CounterSetting"));
    setWindowTitle(QStringLiteral("Counter"));
    setFixedSize(kDlgCounterSettingClientWidth, kDlgCounterSettingClientHeight);
    for (TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->move(kDlgCounterSettingClientWidth - 102, b->y());

    NewLabel(this, "LblChart", QStringLiteral("Chart"), {16, 16, 200, kDlgCounterSettingRowHeight});
    NewLabel(this, "LblChartItem", QStringLiteral("Chart Item"), {16, 56, 120, kDlgCounterSettingRowHeight});
    FBtnChartItem =
        dialog::NewStyledButton(this, "BtnChartItem", QString(), {140, 56, 300, kDlgCounterSettingRowHeight},
                                framework::ui::btSelect);
    FBtnChartLane =
        dialog::NewStyledButton(this, "BtnChartLane", QStringLiteral("All Lanes"),
                                {450, 56, 150, kDlgCounterSettingRowHeight}, framework::ui::btSelect);

    FGrpClientEther = dialog::NewPanel(this, "GrpClientEther", {16, 100, 600, 44});
    NewLabel(FGrpClientEther, "LblUndersizeOversize", QStringLiteral("Undersize/Oversize"),
             {0, 0, 170, kDlgCounterSettingRowHeight});
    NewLabel(FGrpClientEther, "LblUndersize", QStringLiteral("Undersize"),
             {174, 0, 90, kDlgCounterSettingRowHeight});
    NewLabel(FGrpClientEther, "TxtUndersize", QStringLiteral("64"), {264, 0, 50, kDlgCounterSettingRowHeight})
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NewLabel(FGrpClientEther, "LblUndersizeUnit", QStringLiteral("byte"),
             {318, 0, 40, kDlgCounterSettingRowHeight});
    NewLabel(FGrpClientEther, "LblOversize", QStringLiteral("Oversize"),
             {370, 0, 80, kDlgCounterSettingRowHeight});
    FEditOversize =
        dialog::NewEdit(FGrpClientEther, "EditOversize", {450, 0, 90, kDlgCounterSettingRowHeight});
    // Blocks typing into the field; InitControls ties it to the oversize parameter through a link.
    FEditOversize->setReadOnly(true);
    NewLabel(FGrpClientEther, "LblOversizeUnit", QStringLiteral("byte"),
             {546, 0, 40, kDlgCounterSettingRowHeight});

    NewLabel(this, "LblTim", QStringLiteral("TIM Detection Pattern"),
             {16, 150, 300, kDlgCounterSettingRowHeight});
    for (int t = 0; t < kTimDetectionTypeCount; ++t) {
        TQvPanelButton *b = dialog::NewStyledButton(
            this, kTimButtonNames[t], QString::fromLatin1(kTimCaptions[t]),
            {16 + t * 96, 188, 90, kDlgCounterSettingRowHeight}, framework::ui::btToggle);
        b->setProperty("Tag", t);
        // The handler captures t by value, so each button keeps its own type after the loop has
        // ended.
        connect(b, &TQvButtonBase::OnClick, this, [this, t] { BtnTimPageClick(t); });
        FTimButtons[static_cast<std::size_t>(t)] = b;
    }
    // Stays hidden until InitControls finds the low-order layer.
    FTimButtons[tdLoPM]->hide();
    NewLabel(this, "LblTimMeas", QStringLiteral("Meas"), {16, 228, 100, kDlgCounterSettingRowHeight});
    FBtnTimMeas = dialog::NewStyledButton(
        this, "BtnTimMeas", QString(), {120, 228, 120, kDlgCounterSettingRowHeight}, framework::ui::btToggle);
    connect(FBtnTimMeas, &TQvButtonBase::OnClick, this, [this] { BtnTimMeasClick(); });
    NewLabel(this, "LblTimDetection", QStringLiteral("Detection"),
             {260, 228, 110, kDlgCounterSettingRowHeight});
    FBtnTimDetect =
        dialog::NewStyledButton(this, "BtnTimDetect", QString(), {370, 228, 200, kDlgCounterSettingRowHeight},
                                framework::ui::btSelect);
    connect(FBtnTimDetect, &TQvButtonBase::OnClick, this, [this] { BtnTimDetectClick(); });

    // Eight columns by four rows hold the 32 trace bytes: the upper two rows are the SAPI, the
    // lower two the DAPI.
    FGrid = new THexGrid(8, 4, this);
    FGrid->setObjectName(QStringLiteral("GridTTI"));
    FGrid->move(kGridLeft, kGridTop);
    FGrid->verticalHeader()->hide();
    // The edited bytes must reach the record first, because TimRefresh decodes the IS and NS texts
    // from the record and then rewrites the grid from it.
    FGrid->OnEditDone = [this](int) {
        ReadGrid();
        TimRefresh();
    };
    // One cell height is left for the heading row, so the first byte row starts at 266 + 36 = 302.
    const int top = kGridTop + kDlgCounterSettingCellHeight;
    PaintSideLabel(*NewSideLabel(this, "LblSapi", QStringLiteral("SAPI"),
                                 {16, top, 70, 2 * kDlgCounterSettingCellHeight}));
    PaintSideLabel(
        *NewSideLabel(this, "LblDapi", QStringLiteral("DAPI"),
                      {16, top + 2 * kDlgCounterSettingCellHeight, 70, 2 * kDlgCounterSettingCellHeight}));
    NewLabel(this, "LblSapiOffset", QStringLiteral("0"), {90, top, 28, kDlgCounterSettingCellHeight});
    NewLabel(this, "LblDapiOffset", QStringLiteral("16"),
             {90, top + 2 * kDlgCounterSettingCellHeight, 28, kDlgCounterSettingCellHeight});
    const int x = kGridLeft + 8 * kColumnWidth + 24;
    for (int tag = 0; tag < 2; ++tag) {
        // Each identifier takes two grid rows, which puts the SAPI buttons at y = 302 and the DAPI
        // buttons at y = 374. The IS button sits beside the first row and the NS button beside the
        // second.
        const int y = top + tag * 2 * kDlgCounterSettingCellHeight;
        TQvPanelButton *is =
            NewButton(this, tag == 0 ? "BtnSapiIs" : "BtnDapiIs", QStringLiteral("IS: CC"), {x, y, 150, 34});
        is->setProperty("Tag", tag);
        connect(is, &TQvButtonBase::OnClick, this, [this, tag] { BtnApiIsClick(tag); });
        // Qt takes a single ampersand in a button caption as a shortcut mark, so it is doubled to
        // be shown.
        TQvPanelButton *ns =
            NewButton(this, tag == 0 ? "BtnSapiNs" : "BtnDapiNs", QStringLiteral("NS: ICC&&UAPC"),
                      {x, y + kDlgCounterSettingCellHeight, 150, 34});
        ns->setProperty("Tag", tag);
        connect(ns, &TQvButtonBase::OnClick, this, [this, tag] { BtnApiNsClick(tag); });
        // FTexts is ordered SAPI IS, SAPI NS, DAPI IS, DAPI NS. TimRefresh uses the same tag * 2
        // and tag * 2 + 1 indexing.
        FTexts[static_cast<std::size_t>(tag * 2)] =
            NewSunkenText(this, tag == 0 ? "TxtSapiIs" : "TxtDapiIs", {x + 158, y, 80, 34});
        FTexts[static_cast<std::size_t>(tag * 2 + 1)] = NewSunkenText(
            this, tag == 0 ? "TxtSapiNs" : "TxtDapiNs", {x + 158, y + kDlgCounterSettingCellHeight, 200, 34});
    }

    NewLabel(this, "LblPlm", QStringLiteral("PLM Detection Pattern"),
             {16, 470, 300, kDlgCounterSettingRowHeight});
    static constexpr const char *kGroups[2] = {"GrpPlmHo", "GrpPlmLo"};
    static constexpr const char *kLabels[2] = {"LblPlmHo", "LblPlmLo"};
    static constexpr const char *kTypes[2] = {"BtnPlmHoType", "BtnPlmLoType"};
    static constexpr const char *kValues[2] = {"BtnPlmHoValue", "BtnPlmLoValue"};
    static constexpr const char *kTexts[2] = {"TxtPlmHo", "TxtPlmLo"};
    for (int k = 0; k < 2; ++k) {
        const auto r = static_cast<std::size_t>(k);
        // Both rows are panels of their own, so InitControls can hide one with everything in it.
        QWidget *grp = dialog::NewPanel(this, kGroups[k], {16, 510 + k * 48, 760, 44});
        FGrpPlm[r] = grp;
        FLblPlm[r] = NewLabel(grp, kLabels[k], QString(), {0, 0, 150, kDlgCounterSettingRowHeight});
        FBtnPlmType[r] = dialog::NewStyledButton(
            grp, kTypes[k], QString(), {160, 0, 130, kDlgCounterSettingRowHeight}, framework::ui::btSelect);
        TQvPanelButton *value =
            NewButton(grp, kValues[k], QString(), {300, 0, 80, kDlgCounterSettingRowHeight});
        value->setProperty("Tag", k);
        connect(value, &TQvButtonBase::OnClick, this, [this, k] { BtnPlmClick(k); });
        FPlmSetting[r].Value = value;
        FPlmSetting[r].Text = NewSunkenText(grp, kTexts[k], {390, 0, 360, kDlgCounterSettingRowHeight});
        FPlmSetting[r].Text->setWordWrap(true); // the longest payload types take two lines
    }
}

OtnChannel *TForm_CounterSetting::Channel() const
{
    // Gives null without an owner form or when its channel is of another kind, so callers must
    // test the result.
    framework::TForm_App *owner = OwnerForm();
    return owner != nullptr ? dynamic_cast<OtnChannel *>(&owner->Channel()) : nullptr;
}

void TForm_CounterSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Drops the links of an earlier call, which would otherwise remain beside the ones added
    // below.
    links.Clear();
    if (auto *item = dynamic_cast<framework::TListParameter *>(params.FindFromID(ID_CHART_ITEM)))
        links.Add(std::make_unique<TParamLink_CategoryList>(*item, *FBtnChartItem, kChartColumns));
    if (framework::TParameter *lane = params.FindFromID(ID_CHART_ITEM_LANE))
        links.AddLink(*lane, *FBtnChartLane);

    for (int t = 0; t < kTimDetectionTypeCount; ++t) {
        TTimSetting &record = FTimSetting[static_cast<std::size_t>(t)];
        // A detector's parameters follow each other: the measurement switch, the detection mode,
        // then the trace bytes. Type 2 starts at 1536 + 8 * 2 = 1552, so its mode is 1553 and its
        // bytes are at 1554. An absent switch or mode reads as 0.
        const std::uint16_t first = TimParamId(t);
        record.Meas = params.GetIntValue(first, 0);
        record.Detection = params.GetIntValue(static_cast<std::uint16_t>(first + 1), 0);
        std::array<std::uint8_t, 32> bytes{};
        ReadParamBytes(params, static_cast<std::uint16_t>(first + 2), bytes);
        // The first 16 bytes are the SAPI and the next 16 the DAPI; TimRefresh, ReadGrid and
        // StoreValues keep the same split.
        std::copy_n(bytes.begin(), 16, record.Sapi.Bytes.begin());
        std::copy_n(bytes.begin() + 16, 16, record.Dapi.Bytes.begin());
    }
    QStringList headings;
    for (int c = 0; c < 8; ++c)
        headings << QString::number(c);
    FGrid->setHorizontalHeaderLabels(headings);
    FGrid->SizeCells(kColumnWidth, kDlgCounterSettingCellHeight);
    FTimButtons[tdLoPM]->setVisible(IsLayerValid(mlOduL));

    for (int k = 0; k < 2; ++k) {
        const auto r = static_cast<std::size_t>(k);
        const auto layer = static_cast<std::uint8_t>(kPlmLayers[k]);
        framework::TParameter *type = params.FindFromID(kPlmDetection[k]);
        // The row needs both the layer and its detection parameter. PlmRefresh leaves a hidden row
        // alone.
        const bool shown = IsLayerValid(layer) && type != nullptr;
        FGrpPlm[r]->setVisible(shown);
        if (shown) {
            std::string name;
            GetLayerName(layer, name);
            FLblPlm[r]->setText(Q(name));
            links.AddLink(*type, *FBtnPlmType[r]);
        }
        // Loaded even when the row is hidden, because StoreValues writes the pattern back whenever
        // its parameter exists and would otherwise overwrite it with a stale byte.
        FPlmSetting[r].Pattern = static_cast<std::uint8_t>(params.GetIntValue(kPlmPattern[k], 0));
    }

    framework::TParameter *oversize = params.FindFromID(ID_OVERSIZE);
    const bool ether = IsEthernetClient() && oversize != nullptr;
    FGrpClientEther->setVisible(ether);
    if (ether)
        links.AddLink(*oversize, *FEditOversize);

    links.ShowValues();
    // These three links have dependent controls that must follow an edit at once. The first state
    // of those controls is set by the direct calls below.
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.ID() == ID_HO_PLM_DETECTION)
            PlmRefresh(0);
        else if (link.ID() == ID_LO_PLM_DETECTION)
            PlmRefresh(1);
        else if (link.ID() == ID_CHART_ITEM)
            ChartLaneRefresh();
    });
    ChartLaneRefresh();
    // The dialog starts on the SM detector at each initialisation. The type must be set before
    // TimRefresh, which picks the record by it.
    FTimType = tdSM;
    for (int t = 0; t < kTimDetectionTypeCount; ++t)
        FTimButtons[static_cast<std::size_t>(t)]->SetChecked(t == FTimType);
    // Must follow the loading of the records above, since this puts their bytes into the grid that
    // ReadGrid later copies back.
    TimRefresh();
    PlmRefresh(0);
    PlmRefresh(1);
}

void TForm_CounterSetting::ChartLaneRefresh()
{
    // The lane button appears only for a counter that has more than one value. It stays hidden
    // without an OTN channel, without a chart item link or when the item is unknown.
    bool shown = false;
    OtnChannel *channel = Channel();
    if (channel != nullptr && ParamLinks().FindFromID(ID_CHART_ITEM) != nullptr) {
        framework::TItemQueryInfo info;
        // Taken from the link, so the button follows the item chosen in the dialog before it is
        // applied.
        const auto id = static_cast<std::int32_t>(ParamLinks().GetIntValue(ID_CHART_ITEM));
        shown = channel->OtnData().QueryItemInfo(framework::mdCounter, id, info) && info.DataCount > 1;
    }
    FBtnChartLane->setVisible(shown);
}

TOhTTI_API &TForm_CounterSetting::Api(int tag)
{
    // The reference points into the record of the detector on show, so the pickers that receive it
    // change the working copy directly. It must be fetched again after FTimType changes.
    TTimSetting &record = FTimSetting[static_cast<std::size_t>(FTimType)];
    return tag == 0 ? record.Sapi : record.Dapi;
}

void TForm_CounterSetting::TimRefresh()
{
    // Shows the current record and overwrites the whole grid. Bytes typed since the last ReadGrid
    // are lost unless the caller has read them first.
    const TTimSetting &record = FTimSetting[static_cast<std::size_t>(FTimType)];
    const framework::TParamMgr &params = *Parameters();
    const std::uint16_t first = TimParamId(FTimType);
    FBtnTimMeas->SetChecked(record.Meas != 0);
    // Any nonzero switch counts as 1 for the lookup. If the list has no text for it, the caption
    // falls back to On or Off.
    std::string meas = ItemText(params.FindFromID(first), record.Meas != 0 ? 1 : 0);
    if (meas.empty())
        meas = record.Meas != 0 ? "On" : "Off";
    FBtnTimMeas->setText(Q(meas));
    // There is no fallback here: a mode missing from the list leaves the caption blank.
    FBtnTimDetect->setText(
        Q(ItemText(params.FindFromID(static_cast<std::uint16_t>(first + 1)), record.Detection)));
    std::array<std::uint8_t, 32> bytes{};
    std::copy(record.Sapi.Bytes.begin(), record.Sapi.Bytes.end(), bytes.begin());
    std::copy(record.Dapi.Bytes.begin(), record.Dapi.Bytes.end(), bytes.begin() + 16);
    FGrid->SetBytes(bytes);
    for (int tag = 0; tag < 2; ++tag) {
        FTexts[static_cast<std::size_t>(tag * 2)]->setText(Q(CharacterText(Api(tag).ISC())));
        FTexts[static_cast<std::size_t>(tag * 2 + 1)]->setText(Q(CharacterText(Api(tag).NS())));
    }
}

void TForm_CounterSetting::ReadGrid()
{
    std::array<std::uint8_t, 32> bytes{};
    FGrid->ReadBytes(bytes);
    // The bytes go to whichever detector FTimType names at this moment, so call this before
    // changing it.
    TTimSetting &record = FTimSetting[static_cast<std::size_t>(FTimType)];
    std::copy_n(bytes.begin(), 16, record.Sapi.Bytes.begin());
    std::copy_n(bytes.begin() + 16, 16, record.Dapi.Bytes.begin());
}

void TForm_CounterSetting::BtnTimPageClick(int type)
{
    if (type < 0 || type >= kTimDetectionTypeCount)
        return;
    // All buttons are set again because a click toggles the one pressed; clicking the current page
    // would otherwise leave none checked.
    for (int t = 0; t < kTimDetectionTypeCount; ++t)
        FTimButtons[static_cast<std::size_t>(t)]->SetChecked(t == type);
    // Must run before FTimType changes. On a switch from SM to PM, the grid still holds the SM
    // bytes, and the reverse order would store them as the PM trace.
    ReadGrid();
    FTimType = type;
    TimRefresh();
}

void TForm_CounterSetting::BtnTimMeasClick()
{
    ReadGrid();
    TTimSetting &record = FTimSetting[static_cast<std::size_t>(FTimType)];
    // The record decides, not the button's own toggle state; TimRefresh sets the button from it
    // afterwards.
    record.Meas = record.Meas != 0 ? 0 : 1;
    TimRefresh();
}

void TForm_CounterSetting::BtnTimDetectClick()
{
    const auto *list = dynamic_cast<const framework::TListParameter *>(
        Parameters()->FindFromID(static_cast<std::uint16_t>(TimParamId(FTimType) + 1)));
    if (list == nullptr)
        return;
    ReadGrid();
    TTimSetting &record = FTimSetting[static_cast<std::size_t>(FTimType)];
    // A stored mode that is not in the list gives a negative index, so the editor starts on the
    // first item instead.
    int index = std::max(0, list->IndexOfValue(static_cast<std::int32_t>(record.Detection)));
    // Cancelling leaves the mode as it was, while bytes typed in the grid are kept because
    // ReadGrid has already run.
    if (!framework::ui::EditListParameter(this, *list, index, false, 0))
        return;
    record.Detection = list->ItemValue(index);
    TimRefresh();
}

void TForm_CounterSetting::BtnApiIsClick(int tag)
{
    // The picker works on the record, so the record needs the typed bytes first; without this the
    // refresh would put the old ones back.
    ReadGrid();
    if (PickCountryCode(this, Api(tag)))
        TimRefresh();
}

void TForm_CounterSetting::BtnApiNsClick(int tag)
{
    // Needed for the same reason as in BtnApiIsClick: the segment is edited in the record, not in
    // the grid.
    ReadGrid();
    if (EditNationalSegment(this, Api(tag)))
        TimRefresh();
}

void TForm_CounterSetting::PlmRefresh(int row)
{
    const auto r = static_cast<std::size_t>(row);
    // isHidden reports only an explicit hide. isVisible would also be false while the dialog
    // itself is not yet on screen, and the calls from InitControls would then do nothing.
    if (FGrpPlm[r]->isHidden() || ParamLinks().FindFromID(kPlmDetection[row]) == nullptr)
        return;
    const bool manual = ParamLinks().GetIntValue(kPlmDetection[row]) == kPlmManual;
    TPlmSetting &plm = FPlmSetting[r];
    plm.Value->setEnabled(manual);
    // Outside manual mode the layer's default is displayed but not copied into Pattern, so
    // switching back to manual brings the user's byte back.
    const std::uint8_t code =
        manual ? plm.Pattern : GetDefaultPsi0Value(static_cast<std::uint8_t>(kPlmLayers[row]));
    plm.Value->setText(HexByte(code));
    std::string text;
    PayloadTypeText(code, true, text);
    plm.Text->setText(Q(text));
}

void TForm_CounterSetting::BtnPlmClick(int tag)
{
    if (tag < 0 || tag > 1)
        return;
    TPlmSetting &plm = FPlmSetting[static_cast<std::size_t>(tag)];
    TForm_PsiSelect picker(this);
    // The picker starts from the current byte and its result is taken only on OK, so cancelling
    // changes nothing.
    picker.PsiValue = plm.Pattern;
    if (picker.ShowModal() != framework::kModalOk)
        return;
    plm.Pattern = picker.PsiValue;
    PlmRefresh(tag);
}

bool TForm_CounterSetting::StoreValues()
{
    // Takes in the grid first, since it may hold bytes for the current detector that no handler
    // has read yet.
    ReadGrid();
    ParamLinks().SaveValues();
    // The detector records and payload bytes do not pass through the links, so their group is
    // reported here, whether or not anything in it was edited.
    AddChangedGroup(static_cast<std::uint16_t>(SETID_TIM_PLM), false);
    framework::TParamMgr &params = *Parameters();
    for (int t = 0; t < kTimDetectionTypeCount; ++t) {
        const TTimSetting &record = FTimSetting[static_cast<std::size_t>(t)];
        const std::uint16_t first = TimParamId(t);
        // The low-order detector exists only with its layer.
        if (params.FindFromID(first) == nullptr)
            continue;
        params.SetIntValue(first, record.Meas);
        // Checked separately from the switch, so a detector without a mode parameter still has its
        // switch and trace stored.
        if (params.FindFromID(static_cast<std::uint16_t>(first + 1)) != nullptr)
            params.SetIntValue(static_cast<std::uint16_t>(first + 1), record.Detection);
        std::array<std::uint8_t, 32> bytes{};
        std::copy(record.Sapi.Bytes.begin(), record.Sapi.Bytes.end(), bytes.begin());
        std::copy(record.Dapi.Bytes.begin(), record.Dapi.Bytes.end(), bytes.begin() + 16);
        WriteParamBytes(params, static_cast<std::uint16_t>(first + 2), bytes);
    }
    // The patterns are stored in automatic mode too, so the user's byte is still there when manual
    // detection is chosen later.
    for (int k = 0; k < 2; ++k)
        if (params.FindFromID(kPlmPattern[k]) != nullptr)
            params.SetIntValue(kPlmPattern[k], FPlmSetting[static_cast<std::size_t>(k)].Pattern);
    return true;
}

} // namespace otn
