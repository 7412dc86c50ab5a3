/*
 * Edits which slots the main TP occupies on the transmit and receive sides, and how the receiver
 * finds them. FormCreate builds the named controls once, and InitControls copies the stored
 * assignment into FTxData and FRxData and links the controls to parameters. ParamChange carries an
 * edit into that working data and redraws the affected side through SideRefresh. StoreValues saves
 * the links and then writes the working data back. TP and slot numbers count from 0 in the working
 * data and from 1 in the controls.
 */
#include "otn/ui/DlgChSetting.h"

#include "otn/app/OtnParams.h"
#include "otn/ui/DlgChTsSelect.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/ResultBase.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <numeric>
#include <random>

namespace otn
{

namespace dialog = framework::ui::dialog;
using framework::TResultGrid;
using framework::ui::TParamLink;
using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{

constexpr int kDlgChSettingClientWidth = 1159;
constexpr int kDlgChSettingClientHeight = 527;
constexpr int kTxWidth = 550;
constexpr int kRowHeight = 35;
constexpr int kCellWidth = 44;
constexpr int kCellHeight = 30;

// The dialog's own parameters.
constexpr std::uint16_t ID_TX_MAIN_TS_EDIT = 4608;
constexpr std::uint16_t ID_RX_MAIN_TS_EDIT = 4609;
constexpr std::uint16_t ID_RX_MODE_EDIT = 4610;
constexpr std::uint16_t ID_RX_DETECT_EDIT = 4611;
constexpr std::uint16_t ID_DETECT_NO_EDIT = 4612;

// The dialog splits the one stored mode into two lists, mode and detect. Stored 0 shows as Auto
// with TP, 1 as Auto with TS, and 2 as Manual; StoreValues joins them again.
constexpr int kRxAuto = 0;
constexpr int kRxManual = 1;
constexpr int kDetectTp = 0;
constexpr int kDetectTs = 1;
// 1643.
constexpr int kModeAutoTp = 0;
constexpr int kModeAutoTs = 1;
constexpr int kModeManual = 2;
constexpr int kDummyPrbs = 1;

const QColor kMainColour(0xC0, 0xF0, 0xF0);

// The 11 x 9 slot map: "TS", "+1".."+10" over the rows 0, 10, .., 70.
TResultGrid *NewSlotMap(QWidget *parent, const char *name, QPoint at)
{
    auto *grid = new TResultGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    framework::SetupResultGrid(grid, Qt::white);
    grid->SetColCount(11);
    // Without the header row and column 8 * 10 = 80 cells are left, so kTsSlotCount must not
    // exceed 80 unless the map grows too.
    grid->SetRowCount(9);
    for (int c = 0; c < 11; ++c)
        grid->SetColWidth(c, kCellWidth);
    for (int r = 0; r < 9; ++r)
        grid->SetRowHeight(r, kCellHeight);
    framework::AddGridHeader(QStringLiteral("TS"), grid, 0, 0, 1, 1, Qt::AlignCenter, true);
    for (int c = 1; c <= 10; ++c)
        framework::AddGridHeader(QStringLiteral("+%1").arg(c), grid, c, 0, 1, 1, Qt::AlignCenter, true);
    for (int r = 1; r <= 8; ++r)
        framework::AddGridHeader(QString::number((r - 1) * 10), grid, 0, r, 1, 1, Qt::AlignCenter, true);
    grid->move(at);
    grid->setFixedSize(11 * kCellWidth + 2, 9 * kCellHeight + 2);
    return grid;
}

// "Main TP" on light cyan and "Dummy TP" on white under a map.
void Legend(QWidget *parent, const char *prefix, QPoint at)
{
    // Both names are kept in locals so that the constData pointers stay valid through the NewLabel
    // calls.
    const QByteArray main = QByteArray(prefix) + "LegendMain";
    const QByteArray dummy = QByteArray(prefix) + "LegendDummy";
    QLabel *m = dialog::NewLabel(parent, main.constData(), QStringLiteral("Main TP"), {at, QSize(100, 26)});
    // A label does not paint its own background by default, so the palette colour shows only with
    // auto fill on.
    m->setAutoFillBackground(true);
    QPalette p = m->palette();
    p.setColor(QPalette::Window, kMainColour);
    m->setPalette(p);
    m->setAlignment(Qt::AlignCenter);
    QLabel *d = dialog::NewLabel(parent, dummy.constData(), QStringLiteral("Dummy TP"),
                                 {at + QPoint(110, 0), QSize(100, 26)});
    d->setAutoFillBackground(true);
    p.setColor(QPalette::Window, Qt::white);
    d->setPalette(p);
    d->setAlignment(Qt::AlignCenter);
}

// Joins the first count slots as the user counts them: 0, 1 and 4 become "1, 2, 5".
QString SlotsText(const TTsNoArray &ts, int count)
{
    QStringList parts;
    for (int j = 0; j < count; ++j)
        parts << QString::number(ts[static_cast<std::size_t>(j)] + 1);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Shuffles all slot numbers and takes the first ts_count of them in ascending order. Swapping
// keeps each number in the array exactly once, so no slot is picked twice. The seed decides the
// pick, and entries past the count stay 0.
TTsNoArray RandomMainTs(unsigned seed, int ts_count)
{
    std::mt19937 rng(seed);
    std::array<int, kTsSlotCount> order{};
    std::iota(order.begin(), order.end(), 0);
    std::uniform_int_distribution<int> any(0, kTsSlotCount - 1);
    for (int i = 0; i < kTsSlotCount; ++i)
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(any(rng))]);
    TTsNoArray ts{};
    const int n = std::clamp(ts_count, 0, kTsListSize);
    std::copy_n(order.begin(), n, ts.begin());
    std::sort(ts.begin(), ts.begin() + n);
    return ts;
}

// Puts the detected slot first and fills the rest with the lowest other slots, since the list has
// to hold ts_count different entries. For ts = 2 and a count of 4 the result is 2, 0, 1, 3. A
// count of 0 gives a list of zeros.
TTsNoArray AutoDetectTsList(int ts, int ts_count)
{
    TTsNoArray list{};
    const int n = std::clamp(ts_count, 0, kTsListSize);
    if (n == 0)
        return list;
    list[0] = ts;
    int next = 0;
    for (int j = 1; j < n; ++j, ++next) {
        // Steps over the slot already at the head of the list; next only grows, so this happens at
        // most once.
        if (next == ts)
            ++next;
        list[static_cast<std::size_t>(j)] = next;
    }
    return list;
}

TForm_ChSetting::TForm_ChSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_ChSetting::~TForm_ChSetting()
{
    // The links leave the owned parameters before they go.
    ParamLinks().Clear();
}

// Builds the controls without values. The refresh methods look them up by the object names given
// here, so renaming a control means changing the matching Control() calls as well.
void TForm_ChSetting::FormCreate()
{
    using dialog::NewLabel;
    using framework::ui::btSelect;
    using framework::ui::btToggle;
    setObjectName(QStringLiteral("Form_ChSetting"));
    setWindowTitle(QStringLiteral("TP/TS"));
    setFixedSize(kDlgChSettingClientWidth, kDlgChSettingClientHeight);
    // The buttons start at x = 1159 - 102 = 1057, just past the receive panel, which ends at 550 +
    // 506 = 1056.
    for (TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->move(kDlgChSettingClientWidth - 102, b->y());

    QWidget *tx = dialog::NewPanel(this, "GrpTx", {0, 0, kTxWidth, kDlgChSettingClientHeight});
    NewLabel(tx, "LblCombination", QStringLiteral("Combination"), {16, 16, 120, kRowHeight});
    dialog::NewStyledButton(tx, "BtnCombination", QString(), {140, 16, 100, kRowHeight}, btToggle);
    NewLabel(tx, "LblTx", QStringLiteral("Tx"), {16, 60, 200, kRowHeight});
    NewLabel(tx, "LblTxMainTp", QStringLiteral("Main TP"), {16, 100, 80, kRowHeight});
    dialog::NewReadOnlyEdit(tx, "EditTxMainTp", {100, 100, 80, kRowHeight});
    NewLabel(tx, "LblTxMainTs", QStringLiteral("TS"), {200, 100, 40, kRowHeight});
    auto *txTs = dialog::NewStyledButton(tx, "BtnTxMainTs", QString(), {240, 100, 300, kRowHeight}, btSelect);
    connect(txTs, &TQvButtonBase::OnClick, this, [this] { BtnTxMainTsClick(); });
    // Shares its place with BtnTxMainTs; InitControls shows one of the two, depending on the slot
    // count.
    dialog::NewReadOnlyEdit(tx, "EditTxMainTs", {240, 100, 80, kRowHeight});
    FGridTx = NewSlotMap(tx, "GridTx", {16, 144});
    Legend(tx, "Tx", {16, 144 + 9 * kCellHeight + 8});
    NewLabel(tx, "LblPreset", QStringLiteral("Preset"), {16, 460, 70, kRowHeight});
    auto *random = dialog::NewButton(tx, "BtnTxRandom", QStringLiteral("Random"), {90, 460, 110, kRowHeight});
    connect(random, &TQvButtonBase::OnClick, this, [this] { BtnTxRandomClick(); });
    NewLabel(tx, "LblDummy", QStringLiteral("Dummy"), {220, 460, 70, kRowHeight});
    dialog::NewStyledButton(tx, "BtnDummyMode", QString(), {290, 460, 110, kRowHeight}, btSelect);
    NewLabel(tx, "TxtDummyPRBS", QStringLiteral("PRBS11 Invert: On"), {406, 460, 150, kRowHeight});

    // Clear of the OK, Apply and Cancel column.
    QWidget *rx = dialog::NewPanel(this, "GrpRx", {kTxWidth, 0, 506, kDlgChSettingClientHeight});
    NewLabel(rx, "LblRx", QStringLiteral("Rx"), {16, 60, 200, kRowHeight});
    NewLabel(rx, "LblRxMode", QStringLiteral("Mode"), {16, 100, 70, kRowHeight});
    dialog::NewStyledButton(rx, "BtnRxMode", QString(), {90, 100, 120, kRowHeight}, btSelect);
    QWidget *autoPanel = dialog::NewPanel(rx, "GrpRxAuto", {220, 100, 270, 40});
    NewLabel(autoPanel, "LblRxDetect", QStringLiteral("Detect"), {0, 0, 60, kRowHeight});
    dialog::NewStyledButton(autoPanel, "BtnRxDetect", QString(), {64, 0, 80, kRowHeight}, btSelect);
    dialog::NewReadOnlyEdit(autoPanel, "EditRxDetect", {150, 0, 80, kRowHeight});
    QWidget *manual = dialog::NewPanel(rx, "GrpRxManual", {0, 140, 506, kDlgChSettingClientHeight - 140});
    auto *toRx =
        dialog::NewButton(manual, "BtnCopyTxToRx", QStringLiteral("Copy->"), {16, 0, 90, kRowHeight});
    connect(toRx, &TQvButtonBase::OnClick, this, [this] { BtnCopyTxToRxClick(); });
    auto *toTx =
        dialog::NewButton(manual, "BtnCopyRxToTx", QStringLiteral("<-Copy"), {112, 0, 90, kRowHeight});
    connect(toTx, &TQvButtonBase::OnClick, this, [this] { BtnCopyRxToTxClick(); });
    NewLabel(manual, "LblRxMainTs", QStringLiteral("TS"), {210, 0, 36, kRowHeight});
    auto *rxTs =
        dialog::NewStyledButton(manual, "BtnRxMainTs", QString(), {246, 0, 240, kRowHeight}, btSelect);
    connect(rxTs, &TQvButtonBase::OnClick, this, [this] { BtnRxMainTsClick(); });
    dialog::NewReadOnlyEdit(manual, "EditRxMainTs", {246, 0, 80, kRowHeight});
    FGridRx = NewSlotMap(manual, "GridRx", {16, 44});
    Legend(manual, "Rx", {16, 44 + 9 * kCellHeight + 8});
}

// Reads the value through its link, so the refresh methods follow the controls before anything is
// saved. An id without a link gives 0, which is the case for Combination and Dummy when the
// parameter set lacks them; Combination then counts as off.
std::int64_t TForm_ChSetting::Edited(std::uint16_t id) const
{
    return ParamLinks().FindFromID(id) != nullptr ? ParamLinks().GetIntValue(id) : 0;
}

bool TForm_ChSetting::TxShown() const
{
    return !FTxHidden;
}

void TForm_ChSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // The links refer to the owned parameters that are replaced below, so they have to go while
    // the old parameters still exist.
    links.Clear();
    const int tps = std::max(1, GetTpCount());
    const int tss = std::max(1, GetTsCount());
    // Clearing first keeps values of an earlier run from surviving wherever the read functions set
    // nothing.
    FTxData = {};
    FRxData = {};
    ReadTxTsAssignment(params, FTxData);
    ReadRxTsAssignment(params, FRxData);

    using framework::TIntParameter;
    using framework::TListParameter;
    // This parameter is a private copy although it carries the id of the stored one. The edit
    // reaches the stored assignment through FTxData in StoreValues.
    FTxMainTpParam = std::make_unique<TIntParameter>(ID_TX_MAIN_TP, "Tx Main TP", FTxData.MainTp + 1, 1, tps,
                                                     framework::fpDecimal, 4, 0);
    FTxMainTsParam = std::make_unique<TIntParameter>(ID_TX_MAIN_TS_EDIT, "Tx Main TS", FTxData.MainTs[0] + 1,
                                                     1, kTsSlotCount, framework::fpDecimal, 4, 0);
    FRxMainTsParam = std::make_unique<TIntParameter>(ID_RX_MAIN_TS_EDIT, "Rx Main TS", FRxData.MainTs[0] + 1,
                                                     1, kTsSlotCount, framework::fpDecimal, 4, 0);
    // A missing mode parameter counts as manual.
    const std::int64_t mode = params.GetIntValue(ID_RX_MODE, kModeManual);
    FRxModeParam = std::make_unique<TListParameter>(ID_RX_MODE_EDIT, "Rx Mode",
                                                    std::vector<std::string>{"Auto", "Manual"},
                                                    mode == kModeManual ? kRxManual : kRxAuto, 4, 0);
    FRxDetectParam = std::make_unique<TListParameter>(ID_RX_DETECT_EDIT, "Auto Detect",
                                                      std::vector<std::string>{"TP", "TS"},
                                                      mode == kModeAutoTs ? kDetectTs : kDetectTp, 4, 0);
    // The detect number starts from the first slot in TS mode and from the main TP otherwise. The
    // limit here is the wider slot range; DetectRangeRefresh narrows it when a TP is detected.
    const int number = mode == kModeAutoTs ? FRxData.MainTs[0] + 1 : FRxData.MainTp + 1;
    FDetectNoParam = std::make_unique<TIntParameter>(ID_DETECT_NO_EDIT, "Auto Detect No.",
                                                     std::clamp(number, 1, kTsSlotCount), 1, kTsSlotCount,
                                                     framework::fpDecimal, 4, 0);

    if (framework::TParameter *combination = params.FindFromID(ID_COMBINATION))
        links.AddLink(*combination, *Control("BtnCombination"));
    links.AddLink(*FTxMainTpParam, *Control("EditTxMainTp"));
    links.AddLink(*FTxMainTsParam, *Control("EditTxMainTs"));
    links.AddLink(*FRxMainTsParam, *Control("EditRxMainTs"));
    if (framework::TParameter *dummy = params.FindFromID(ID_TS_DUMMY))
        links.AddLink(*dummy, *Control("BtnDummyMode"));

    // Through the port only the receive side is set.
    FTxHidden = GetThroughCondition(params) != tcNormal;
    // Without the transmit side the copy buttons have no partner, so they are hidden with the
    // panel.
    Control("GrpTx")->setVisible(!FTxHidden);
    Control("BtnCopyTxToRx")->setVisible(!FTxHidden);
    Control("BtnCopyRxToTx")->setVisible(!FTxHidden);
    // With the panel hidden the form shrinks to 1159 - 550 = 609. The receive panel moves to 0 and
    // ends at 506, and the buttons move to 507, so they still sit side by side.
    const int width = FTxHidden ? kDlgChSettingClientWidth - kTxWidth : kDlgChSettingClientWidth;
    Control("GrpRx")->move(FTxHidden ? 0 : kTxWidth, 0);
    setFixedWidth(width);
    for (TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->move(width - 102, b->y());

    links.AddLink(*FRxModeParam, *Control("BtnRxMode"));
    links.AddLink(*FRxDetectParam, *Control("BtnRxDetect"));
    links.AddLink(*FDetectNoParam, *Control("EditRxDetect"));
    links.ShowValues();
    // ShowValues has already filled the controls by now, and the refresh calls at the end bring
    // the dependent controls in line without relying on this callback.
    links.SetOnChange([this](TParamLink &link) { ParamChange(link); });

    // A single slot is typed into a number field, while several are chosen in the picker behind
    // the button, which shows the list as its text.
    const bool several = tss > 1;
    for (const char *name : {"BtnTxMainTs", "BtnRxMainTs"})
        Control(name)->setVisible(several);
    for (const char *name : {"EditTxMainTs", "EditRxMainTs"})
        Control(name)->setVisible(!several);

    // FTxHidden and the links have to be in place before these calls, because the refresh methods
    // read both.
    CombinationRefresh();
    DummyRefresh();
    RxModeRefresh();
    DetectRangeRefresh();
    TxRefresh();
    RxRefresh();
}

// Number edits are turned back to counting from 0 before they enter the working data. The detect
// number has no case here, since StoreValues reads it straight from its parameter.
void TForm_ChSetting::ParamChange(TParamLink &link)
{
    switch (link.ID()) {
    case ID_TS_DUMMY:
        DummyRefresh();
        break;
    case ID_TX_MAIN_TP:
        FTxData.MainTp = static_cast<int>(link.IntValue()) - 1;
        TxRefresh();
        break;
    case ID_COMBINATION:
        CombinationRefresh();
        break;
    case ID_TX_MAIN_TS_EDIT:
        FTxData.MainTs[0] = static_cast<int>(link.IntValue()) - 1;
        TxRefresh();
        break;
    case ID_RX_MAIN_TS_EDIT:
        FRxData.MainTs[0] = static_cast<int>(link.IntValue()) - 1;
        RxRefresh();
        break;
    case ID_RX_MODE_EDIT:
        RxModeRefresh();
        // A list stored by TS detection begins with the detected slot and may be out of order, so
        // it goes through SortTsList before the manual panel shows it.
        if (link.IntValue() == kRxManual && GetTsCount() > 1) {
            SortTsList(FRxData.MainTs);
            RxRefresh();
        }
        break;
    case ID_RX_DETECT_EDIT:
        DetectRangeRefresh();
        break;
    default:
        break;
    }
}

// While combined, one set of controls serves both directions and the receive panel is hidden.
// FRxData is kept, so switching Combination off again brings the receive settings back. A hidden
// transmit side rules the combined state out.
void TForm_ChSetting::CombinationRefresh()
{
    const bool combined = TxShown() && Edited(ID_COMBINATION) != 0;
    Control("GrpRx")->setVisible(!combined);
    Control<QLabel>("LblTx")->setText(combined ? QStringLiteral("Tx & Rx") : QStringLiteral("Tx"));
}

void TForm_ChSetting::DummyRefresh()
{
    Control("TxtDummyPRBS")->setVisible(Edited(ID_TS_DUMMY) == kDummyPrbs);
}

void TForm_ChSetting::RxModeRefresh()
{
    const bool manual = Edited(ID_RX_MODE_EDIT) == kRxManual;
    Control("GrpRxAuto")->setVisible(!manual);
    Control("GrpRxManual")->setVisible(manual);
}

// The number means a TP or a slot depending on the detect list, so its upper limit changes with
// that choice: the TP count, at least 1, or kTsSlotCount.
void TForm_ChSetting::DetectRangeRefresh()
{
    const int max = Edited(ID_RX_DETECT_EDIT) == kDetectTp ? std::max(1, GetTpCount()) : kTsSlotCount;
    if (auto *l = dynamic_cast<framework::ui::TParamLink_Int *>(ParamLinks().FindFromID(ID_DETECT_NO_EDIT)))
        l->AdjustRange(1, max);
}

// Brings one side's controls and slot map in line with its working data. Code that changes FTxData
// or FRxData has to call it afterwards, or the screen keeps the old assignment.
void TForm_ChSetting::SideRefresh(TChAssignInfo &data, bool tx)
{
    const int tss = std::max(1, GetTsCount());
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Only the transmit side shows its main TP. It needs refreshing here because a copy from the
    // receive side replaces that number too.
    if (tx)
        if (auto *l = dynamic_cast<framework::ui::TParamLink_Int *>(links.FindFromID(ID_TX_MAIN_TP))) {
            l->SetCurrentValue(data.MainTp + 1);
            l->Update();
        }
    if (tss == 1) {
        if (auto *l = dynamic_cast<framework::ui::TParamLink_Int *>(
                links.FindFromID(tx ? ID_TX_MAIN_TS_EDIT : ID_RX_MAIN_TS_EDIT))) {
            l->SetCurrentValue(data.MainTs[0] + 1);
            l->Update();
        }
    } else {
        Control<TQvPanelButton>(tx ? "BtnTxMainTs" : "BtnRxMainTs")->setText(SlotsText(data.MainTs, tss));
    }
    // The map is refilled before the cells are drawn, because the loop below takes the cell texts
    // from it.
    FillTsMap(data.MainTp, std::span<const int>(data.MainTs.data(), static_cast<std::size_t>(tss)),
              data.ChNoMap);
    TResultGrid *grid = tx ? FGridTx : FGridRx;
    const TTsSet mine = TsListToSet(data.MainTs, tss);
    for (int i = 0; i < kTsSlotCount; ++i) {
        // Row and column 0 are headers. Index 23 goes to column 4 and row 3, under "+4" and beside
        // "20", which reads as slot 24.
        QTableWidgetItem *cell = grid->Cell(i % 10 + 1, i / 10 + 1);
        const std::uint8_t tp = data.ChNoMap[static_cast<std::size_t>(i)];
        // The receive map shows "--" in each cell and marks its own slots by colour alone. On the
        // transmit map a slot without a TP stays blank.
        cell->setText(!tx ? QStringLiteral("--") : tp == kNoTp ? QString() : QString::number(tp + 1));
        cell->setTextAlignment(Qt::AlignCenter);
        cell->setBackground(mine[static_cast<std::size_t>(i)] ? kMainColour : QColor(Qt::white));
    }
    grid->viewport()->update();
}

void TForm_ChSetting::TxRefresh()
{
    SideRefresh(FTxData, true);
}

void TForm_ChSetting::RxRefresh()
{
    SideRefresh(FRxData, false);
}

// The picker works on its own copy of the list, so leaving it with anything but OK changes
// nothing.
void TForm_ChSetting::PickSlots(TChAssignInfo &data, bool tx)
{
    TForm_ChTsSelect picker(this);
    picker.TsCount = std::max(1, GetTsCount());
    picker.TsValues = data.MainTs;
    if (picker.ShowModal() != framework::kModalOk)
        return;
    data.MainTs = picker.TsValues;
    SideRefresh(data, tx);
}

void TForm_ChSetting::BtnTxMainTsClick()
{
    PickSlots(FTxData, true);
}

void TForm_ChSetting::BtnRxMainTsClick()
{
    PickSlots(FRxData, false);
}

// Replaces only the slots and keeps the main TP. A fresh random_device value seeds each click, so
// repeated clicks give new picks.
void TForm_ChSetting::BtnTxRandomClick()
{
    FTxData.MainTs = RandomMainTs(std::random_device{}(), std::max(1, GetTsCount()));
    TxRefresh();
}

// Copies the whole assignment, main TP included, and not just the slots. The two sides stay
// independent afterwards.
void TForm_ChSetting::BtnCopyTxToRxClick()
{
    FRxData = FTxData;
    RxRefresh();
}

void TForm_ChSetting::BtnCopyRxToTxClick()
{
    FTxData = FRxData;
    TxRefresh();
}

bool TForm_ChSetting::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    // Comes first because the code below reads the parameters and not the links, so unsaved edits
    // would be missed.
    ParamLinks().SaveValues();
    const bool combined = TxShown() && params.GetIntValue(ID_COMBINATION, 0) != 0;
    int rxMode = static_cast<int>(FRxModeParam->SelectedIndex());
    // The receive controls are hidden while combined, so a leftover Auto choice must not take
    // effect; the transmit assignment is written for both sides as manual.
    if (combined)
        rxMode = kRxManual;
    WriteTxTsAssignment(params, FTxData);
    WriteRxTsAssignment(params, combined ? FTxData : FRxData);
    int mode = kModeManual;
    if (rxMode == kRxAuto) {
        // Back to counting from 0: a shown 5 is stored as 4.
        const int number = static_cast<int>(FDetectNoParam->Value()) - 1;
        if (FRxDetectParam->SelectedIndex() == kDetectTp) {
            params.SetIntValue(ID_RX_AUTO_TP, number);
            mode = kModeAutoTp;
        } else {
            const int tss = std::max(1, GetTsCount());
            // For number 4 and three slots this stores 4, 0, 1. The writes follow
            // WriteRxTsAssignment, so they have the last word on any parameter both set.
            const TTsNoArray list = AutoDetectTsList(number, tss);
            for (int k = 0; k < tss; ++k)
                if (params.FindFromID(static_cast<std::uint16_t>(ID_RX_TS + k)) != nullptr)
                    params.SetIntValue(static_cast<std::uint16_t>(ID_RX_TS + k),
                                       list[static_cast<std::size_t>(k)]);
            mode = kModeAutoTs;
        }
    }
    params.SetIntValue(ID_RX_MODE, mode);
    return true;
}

} // namespace otn
