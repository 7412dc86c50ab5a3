/*
 * Builds the VLAN filter dialog, keeps its rows consistent while they are edited, and writes the
 * result to the port dialog's parameters. A row's stack value is 1 or 2 for the number of tags, or
 * 3 for a row that is not in use. InitControls binds the parameter links, then ApplyFilterCount
 * switches rows on or off by the filter count, and UpdateRow adapts the TPIDs and edits of each
 * row. FStackValue holds the stack value each row last had, so UpdateRow can tell a real change,
 * which presets TPIDs, from a mere refresh. The stack pop-up and the stream import change the
 * links and then go through the same UpdateRow; StoreValues saves and sorts at the end.
 */
#include "ui/VlanSetting.h"

#include "app/EthernetParams.h"
#include "app/RemotePort.h"
#include "ui/DialogControls.h"
#include "ui/FrmMain.h"
#include "ui/PortSetting.h"

#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace ethernet
{

using framework::TListParameter;
using framework::ui::TParamLink;
using framework::ui::TParamLink_Int;
using framework::ui::TParamLink_List;
using framework::ui::TQvPanelButton;

// ------------------------------------------------------------------ rules

void PresetVlanTpids(int from, int to, std::string &vlan1, std::string &vlan2)
{
    // An unchanged stack must leave the texts alone, otherwise a refresh would replace TPIDs the
    // user already has.
    if (from == to)
        return;
    // A row that had no tags gets defaults: 8100 for one tag, 88A8 outside 8100 for two. A change
    // to 0 or 3 matches no branch and keeps both texts.
    if (from == 0 || from == 3) {
        if (to == 1) {
            vlan1 = "8100";
        } else if (to == 2) {
            vlan1 = "88A8";
            vlan2 = "8100";
        }
    } else if (from == 1 && to == 2) {
        // The existing tag becomes the inner one, so it has to be copied before vlan1 is
        // overwritten: 9100 becomes 88A8 / 9100.
        vlan2 = vlan1;
        vlan1 = "88A8";
    } else if (from == 2 && to == 1) {
        // Dropping to one tag keeps the inner TPID, the reverse of the step above: 88A8 / 9100
        // becomes 9100. The text in vlan2 stays as it was.
        vlan1 = vlan2;
    }
}

// Works in two passes: blank the repeats, then collect by tag count. With A and B for different
// one-tag streams and D for a two-tag one, A, D, A, B becomes D, A, B, none. For counts of 0 to 2
// the result is as long as the input.
std::vector<TVlanTags> ImportedVlanFilters(const std::vector<TVlanTags> &streams)
{
    std::vector<TVlanTags> unique;
    for (std::size_t n = 0; n < streams.size(); ++n) {
        TVlanTags t = streams[n];
        // Searches only the streams before n, so the first occurrence keeps its tags. The
        // comparison covers the count and both TPIDs, so equal TPIDs with a different count are no
        // repeat.
        if (std::find(streams.begin(), streams.begin() + static_cast<std::ptrdiff_t>(n), t) !=
            streams.begin() + static_cast<std::ptrdiff_t>(n))
            t = {};
        unique.push_back(t);
    }
    std::vector<TVlanTags> ordered;
    // One pass per count keeps the stream order within each group, and puts the untagged entries
    // last, which BtnImportClick relies on when it counts the filters in use.
    for (int count : {2, 1, 0})
        for (const TVlanTags &t : unique)
            if (t.Count == count)
                ordered.push_back(t);
    return ordered;
}

// ------------------------------------------------------------------ the dialog

namespace
{

constexpr int kVlanSettingCellWidth = 341;
constexpr int kVlanSettingCellHeight = 49;
// FormCreate divides kVlanFilterRows by this to get the number of columns, 16 / 8 = 2. The row
// count has to stay a multiple of it, or the headings and the inner width would not cover the last
// rows.
constexpr int kVlanSettingRowsPerColumn = 8;
constexpr int kHeadingWidth = 150;
constexpr int kVlanSettingGridTop = 16;
constexpr int kVlanSettingDialogWidth = 980;

// Gives the same form as the texts in PresetVlanTpids: four upper-case digits with leading zeros,
// from the low 16 bits only. 0x88a8 gives 88A8 and 0x1F gives 001F.
QString Hex4(std::int64_t v)
{
    return QStringLiteral("%1").arg(v & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QLineEdit *VlanSettingNewEdit(QWidget *parent, const QString &name, const QRect &geometry, bool read_only)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setReadOnly(read_only);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

} // namespace

// The stack button opens the dialog's own pop-up.
class TForm_VLANSetting::TStackLink : public TParamLink_List
{
  public:
    TStackLink(TListParameter &param, QAbstractButton &button, TForm_VLANSetting &form, int row)
        : TParamLink_List(param, button), FForm(form), FRow(row)
    {
    }
    // Replaces the link's own editor, because the pop-up must offer fewer items than the
    // parameter's list holds and UpdateRow has to follow the choice.
    void OpenEditor(QObject *) override { FForm.BtnStackClick(FRow); }

  private:
    TForm_VLANSetting &FForm;
    int FRow;
};

TForm_VLANSetting::TForm_VLANSetting(QWidget *owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_VLANSetting::~TForm_VLANSetting() = default;

void TForm_VLANSetting::FormCreate()
{
    using dialog::NewButton;
    using dialog::NewLabel;
    setObjectName(QStringLiteral("Form_VLANSetting"));
    setWindowTitle(QStringLiteral("Filter Setting (VLAN)"));
    CmdApply()->hide();
    ResetChangedGroups();

    NewLabel(this, "LblFilter", QStringLiteral("Number of Filter"), {16, 16, 160, 35});
    FEditFilter = VlanSettingNewEdit(this, QStringLiteral("EditFilter"), {180, 16, 80, 35}, true);
    FBtnImport = NewButton(this, "BtnImport", QStringLiteral("Import from Stream"), {290, 16, 200, 35});
    connect(FBtnImport, &TQvPanelButton::OnClick, this, [this] { BtnImportClick(); });

    FGrpFlowID = new QScrollArea(this);
    FGrpFlowID->setObjectName(QStringLiteral("GrpFlowID"));
    FGrpFlowID->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrpFlowID->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *inner = new QWidget;
    const int columns = kVlanFilterRows / kVlanSettingRowsPerColumn;
    const int heading_height = 35;
    static constexpr const char *kHeadings[] = {"VLAN Stack", "VLAN1 TPID(hex)", "VLAN2 TPID(hex)"};
    for (int c = 0; c < columns; ++c) {
        const int left = kHeadingWidth * 0 + c * (kVlanSettingCellWidth + 16) + 8;
        NewLabel(inner, "LblNo", QStringLiteral("No."), {left, kVlanSettingGridTop, 40, heading_height});
        for (int h = 0; h < 3; ++h)
            NewLabel(inner, "LblHeading", QString::fromLatin1(kHeadings[h]),
                     {left + 44 + h * 100, kVlanSettingGridTop, 98, heading_height});
    }
    for (int r = 0; r < kVlanFilterRows; ++r) {
        const int left = (r / kVlanSettingRowsPerColumn) * (kVlanSettingCellWidth + 16) + 8;
        const int top = kVlanSettingGridTop + heading_height + 6 +
                        (r % kVlanSettingRowsPerColumn) * kVlanSettingCellHeight;
        TRow &row = FButtons[static_cast<std::size_t>(r)];
        row.LblNo = NewLabel(inner, "LblNo", QString::number(r + 1), {left, top, 40, 35});
        // The first row's controls have no number in their object names and the second row's end
        // in 1, so the suffix is one less than the number shown in the label.
        const QString n = r == 0 ? QString() : QString::number(r);
        row.BtnStack =
            NewButton(inner, ("BtnStack" + n.toStdString()).c_str(), QString(), {left + 44, top, 92, 35});
        // Lies exactly over BtnStack's place. ApplyFilterCount shows one of the two, and this one
        // is disabled since an unused row has nothing to choose.
        row.BtnNone = NewButton(inner, ("BtnNone" + n.toStdString()).c_str(), QStringLiteral("----"),
                                {left + 44, top, 92, 35});
        row.BtnNone->setEnabled(false);
        row.EditVLAN1 =
            VlanSettingNewEdit(inner, QStringLiteral("EditVLAN1") + n, {left + 144, top, 92, 35}, true);
        row.EditVLAN2 =
            VlanSettingNewEdit(inner, QStringLiteral("EditVLAN2") + n, {left + 244, top, 92, 35}, true);
        row.EditNone1 =
            VlanSettingNewEdit(inner, QStringLiteral("EditNone1") + n, {left + 144, top, 92, 35}, true);
        row.EditNone2 =
            VlanSettingNewEdit(inner, QStringLiteral("EditNone2") + n, {left + 244, top, 92, 35}, true);
        // The placeholders share the place of the TPID edits and are lowered beneath them;
        // UpdateRow and ApplyFilterCount decide which of each pair is visible.
        for (QLineEdit *e : {row.EditNone1, row.EditNone2}) {
            e->setText(QStringLiteral("----"));
            e->setEnabled(false);
            e->lower();
        }
    }
    inner->resize(columns * (kVlanSettingCellWidth + 16) + 16,
                  kVlanSettingGridTop + heading_height + 6 +
                      kVlanSettingRowsPerColumn * kVlanSettingCellHeight);
    // The scroll area takes ownership of the inner widget. It was sized beforehand because its
    // height determines the height of the area and of the dialog below.
    FGrpFlowID->setWidget(inner);
    const int bar = FGrpFlowID->horizontalScrollBar()->sizeHint().height();
    FGrpFlowID->setGeometry(16, 64, kVlanSettingDialogWidth - 140, inner->height() + bar + 4);
    const int height = FGrpFlowID->geometry().bottom() + 16;
    setFixedSize(kVlanSettingDialogWidth, height);
    for (TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
        b->move(kVlanSettingDialogWidth - 102, b->y());
}

TParamLink_List *TForm_VLANSetting::StackLink(int r) const
{
    return dynamic_cast<TParamLink_List *>(ParamLinks().FindFromID(VlanFilterParamID(r, 0)));
}

TParamLink_Int *TForm_VLANSetting::TpidLink(int r, int tag) const
{
    return dynamic_cast<TParamLink_Int *>(ParamLinks().FindFromID(VlanFilterParamID(r, tag)));
}

// A row without a stack link counts as not in use (3).
int TForm_VLANSetting::StackOf(int r) const
{
    const TParamLink_List *link = StackLink(r);
    return link != nullptr ? static_cast<int>(const_cast<TParamLink_List *>(link)->IntValue()) : 3;
}

void TForm_VLANSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Drops links from an earlier call, so that a repeated initialisation does not bind the same
    // controls twice.
    links.Clear();
    links.AddLink(*params.FindFromID(ID_NUMBER_OF_FILTER), *FEditFilter);
    for (int r = 0; r < kVlanFilterRows; ++r) {
        TRow &row = FButtons[static_cast<std::size_t>(r)];
        auto *stack = dynamic_cast<TListParameter *>(params.FindFromID(VlanFilterParamID(r, 0)));
        links.Add(std::make_unique<TStackLink>(*stack, *row.BtnStack, *this, r));
        links.AddLink(*params.FindFromID(VlanFilterParamID(r, 1)), *row.EditVLAN1);
        links.AddLink(*params.FindFromID(VlanFilterParamID(r, 2)), *row.EditVLAN2);
    }
    // The first row's list serves as the source of the pop-up items for every row in
    // BtnStackClick.
    FVLANStackOriginalList = dynamic_cast<TListParameter *>(params.FindFromID(VlanFilterParamID(0, 0)));
    links.ShowValues();
    if (FMainForm != nullptr) {
        const TStreamParams sp(params, StreamParamID, StreamModifierParamID);
        FStreamData = std::make_unique<TStreamData>(FMainForm->Ethernet().StartupMode(),
                                                    FMainForm->Ethernet().FrameDef(), &sp);
    }
    // Has to come before ApplyFilterCount. With the loaded stack values recorded here, UpdateRow
    // sees no change and keeps the stored TPIDs; with the initial zeros it would preset 8100 or
    // 88A8 over them.
    for (int r = 0; r < kVlanFilterRows; ++r)
        FStackValue[static_cast<std::size_t>(r)] = StackOf(r);
    links.SetOnChange([this](TParamLink &link) { ParamChanged(link); });
    ApplyFilterCount();
}

void TForm_VLANSetting::ParamChanged(TParamLink &link)
{
    // Only the filter count affects other rows. A stack choice is followed up by BtnStackClick for
    // its own row.
    if (link.ID() == ID_NUMBER_OF_FILTER)
        ApplyFilterCount();
}

void TForm_VLANSetting::ApplyFilterCount()
{
    FFilterCount = static_cast<int>(ParamLinks().GetIntValue(ID_NUMBER_OF_FILTER));
    for (int r = 0; r < kVlanFilterRows; ++r) {
        TRow &row = FButtons[static_cast<std::size_t>(r)];
        TParamLink_List *stack = StackLink(r);
        auto &list = static_cast<TListParameter &>(stack->Parameter());
        const bool in_use = r < FFilterCount;
        row.BtnStack->setVisible(in_use);
        row.BtnStack->setEnabled(in_use);
        row.BtnNone->setVisible(!in_use);
        // Entry 3 means not in use, so it is available only in rows beyond the filter count.
        list.SetItemEnabled(3, !in_use);
        if (in_use) {
            // A row that has just come into use starts with one tag. Raising the count from 2 to 3
            // turns row index 2 from 3 to 1, and UpdateRow then presets its VLAN1 TPID to 8100.
            if (stack->IntValue() == 3)
                stack->SelectValue(1);
        } else {
            stack->SelectValue(3);
            // The edits are switched here because UpdateRow returns early for unused rows and does
            // not touch their controls.
            for (QLineEdit *e : {row.EditVLAN1, row.EditVLAN2}) {
                e->setEnabled(false);
                e->hide();
            }
            row.EditNone1->show();
            row.EditNone2->show();
        }
        stack->Update();
    }
    for (int r = 0; r < kVlanFilterRows; ++r)
        UpdateRow(r);
}

void TForm_VLANSetting::UpdateRow(int r)
{
    const auto i = static_cast<std::size_t>(r);
    TRow &row = FButtons[i];
    if (r >= FFilterCount) {
        // Remembering 3 makes the row count as new when it comes back into use, so that it gets
        // the default TPIDs again.
        FStackValue[i] = 3;
        return;
    }
    const int v = StackOf(r);
    const int o = FStackValue[i];
    TParamLink_Int *vlan1 = TpidLink(r, 1);
    TParamLink_Int *vlan2 = TpidLink(r, 2);
    // The TPIDs go through hex text because PresetVlanTpids works on text, and are parsed back in
    // base 16. Going from one tag 0x8100 to two gives 0x88A8 and 0x8100.
    if (v != o) {
        std::string t1 = Hex4(vlan1->CurrentValue()).toStdString();
        std::string t2 = Hex4(vlan2->CurrentValue()).toStdString();
        PresetVlanTpids(o, v, t1, t2);
        vlan1->SetCurrentValue(std::stoll(t1, nullptr, 16));
        vlan2->SetCurrentValue(std::stoll(t2, nullptr, 16));
        vlan1->Update();
        vlan2->Update();
    }
    const bool show1 = v == 1 || v == 2;
    const bool show2 = v == 2;
    row.EditVLAN1->setVisible(show1);
    row.EditVLAN1->setEnabled(show1);
    row.EditNone1->setVisible(!show1);
    row.EditVLAN2->setVisible(show2);
    row.EditVLAN2->setEnabled(show2);
    row.EditNone2->setVisible(!show2);
    // Recorded last, since the comparison above needs the previous value. A second call without a
    // new choice then changes no TPID.
    FStackValue[i] = v;
}

void TForm_VLANSetting::BtnStackClick(int row)
{
    if (FVLANStackOriginalList == nullptr)
        return;
    TParamLink_List *stack = StackLink(row);
    // Only one or two tags: the items from index 1 to count - 2.
    TListParameter popup(FVLANStackOriginalList->ID(), FVLANStackOriginalList->Title(),
                         std::vector<std::string>{}, 0, 0, 0);
    for (int i = 1; i <= FVLANStackOriginalList->ListCount() - 2; ++i)
        popup.AddItem(FVLANStackOriginalList->ListItem(i), FVLANStackOriginalList->ItemValue(i));
    // The pop-up starts at list item 1, so its positions are one below the stack value: two tags
    // open at position 1, and adding 1 restores the value. The clamp keeps a value of 0 at the
    // first item.
    int index = std::max(0, static_cast<int>(stack->IntValue()) - 1);
    if (!framework::ui::EditListParameter(this, popup, index, false, 0))
        return;
    stack->SelectValue(index + 1);
    stack->Update();
    UpdateRow(row);
}

void TForm_VLANSetting::BtnImportClick()
{
    if (FStreamData == nullptr || Parameters() == nullptr)
        return;
    const TStreamParams sp(*Parameters(), StreamParamID, StreamModifierParamID);
    std::vector<TVlanTags> streams;
    for (int n = 0; n < kStreamEntryCount; ++n) {
        TStreamEntry &entry = FStreamData->Entry(n);
        TVlanTags t;
        t.Count = entry.HeaderPattern.IsVlanValidStream(sp, n);
        const auto tpid = [&entry](const char *name) {
            // A stream without the field yields TPID 0 instead of failing.
            const TFieldData *f = entry.FindField(name);
            return f != nullptr ? static_cast<int>(f->Value.IntValue & 0xFFFF) : 0;
        };
        if (t.Count >= 1)
            t.Tpid1 = tpid("VLAN1_TPID");
        if (t.Count == 2)
            t.Tpid2 = tpid("VLAN2_TPID");
        streams.push_back(t);
    }
    const std::vector<TVlanTags> filters = ImportedVlanFilters(streams);
    // The filters with tags come first in the list, so their number is also the number of rows to
    // use. Streams with two, no and one tag give 2: row 0 has two tags, row 1 has one and row 2 is
    // unused.
    const auto in_use =
        std::count_if(filters.begin(), filters.end(), [](const TVlanTags &t) { return t.Count > 0; });
    if (auto *count = dynamic_cast<TParamLink_Int *>(ParamLinks().FindFromID(ID_NUMBER_OF_FILTER))) {
        count->SetCurrentValue(in_use);
        count->Update();
    }
    // The rows must be switched to the new count first, because UpdateRow skips those at or beyond
    // FFilterCount.
    ApplyFilterCount();
    for (int r = 0; r < kVlanFilterRows && r < static_cast<int>(filters.size()); ++r) {
        const TVlanTags &t = filters[static_cast<std::size_t>(r)];
        TParamLink_List *stack = StackLink(r);
        stack->SelectValue(t.Count == 0 ? 3 : t.Count);
        stack->Update();
        UpdateRow(r);
        // Written after UpdateRow, which may preset default TPIDs when the stack changes and would
        // otherwise replace the imported ones.
        TpidLink(r, 1)->SetCurrentValue(t.Tpid1);
        TpidLink(r, 2)->SetCurrentValue(t.Tpid2);
        TpidLink(r, 1)->Update();
        TpidLink(r, 2)->Update();
    }
    for (int r = 0; r < kVlanFilterRows; ++r)
        FStackValue[static_cast<std::size_t>(r)] = StackOf(r);
}

bool TForm_VLANSetting::StoreValues()
{
    // The link values have to be in the parameters before the sort, which works on the parameters
    // and not on the controls.
    ParamLinks().SaveValues();
    SortVlanFilters(nullptr, *Parameters());
    return true;
}

void ShowVlanSettingFromPort(TForm_PortSetting &port)
{
    if (port.Parameters() == nullptr)
        return;
    TForm_VLANSetting dlg(&port);
    // The main form has to be set before InitControls runs, since the stream set for the import is
    // created there and only when a main form is present.
    dlg.SetMainForm(&port.MainForm());
    dlg.SetParameters(*port.Parameters());
    dlg.ShowModal();
}

} // namespace ethernet
