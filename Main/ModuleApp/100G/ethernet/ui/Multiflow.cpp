/*
 * Lets the user choose which bits of a received frame tell counted flows apart, and edit the value
 * and flow id expected for each flow. TForm_MultiflowField holds the working state, FFieldInfo for
 * the bits and FFlowSettings for the table, loads it in InitControls and writes it to the channel
 * parameters in StoreValues. It opens TForm_CounterFieldSel to pick a field and
 * TForm_MultiflowSelect to edit the table, and takes their results over only when they are
 * accepted. A change of field, offset or length resets the table, so the bits have to be settled
 * before the values are entered.
 */
#include "ui/Multiflow.h"

#include "app/EthernetParams.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"
#include "ui/DialogControls.h"
#include "ui/DlgFrameFormat.h"
#include "ui/FrmMain.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace ethernet
{

using namespace framework;

namespace
{

// The 16 flows fall into two blocks side by side. Arrange sizes the dialog for exactly two blocks,
// so a smaller number here would push rows outside it.
constexpr int kRowsPerColumn = 8;
// Height of the band that holds the frame format button: 6 above, 35 for the button and 6 below.
constexpr int kFrameFormatBand = 47;
// The custom area "Top of Frame" stands for, in bytes.
constexpr int kTopOfFrameBytes = 255;
constexpr const char *kDuplicateQuestion =
    "The identification of the flow is duplicated. Check the Selection of flow configuration";

QString MultiflowQ(const std::string &s)
{
    return QString::fromStdString(s);
}

// Whatever is not 1 counts as decimal, the same rule that SetValueFormat applies.
TIntParamFormat FormatOf(int value_format)
{
    return value_format == 1 ? fpHex : fpDecimal;
}

// Largest unsigned number that fits in the given bits: length 4 gives 15, length 32 gives
// 4294967295. From 63 bits on the shift would no longer fit a signed 64-bit integer, so the type's
// own maximum is returned.
std::int64_t FieldMaximum(int length)
{
    return length >= 63 ? INT64_MAX : (std::int64_t{1} << length) - 1;
}

} // namespace

// Collects the bits one at a time, the first one ending up most significant. For the bytes 0x12
// 0x34, offset 4 and length 8 the result is 0x23. On failure the output is left untouched, which
// ImportStreams relies on to keep a row's old value.
bool PatternBits(const std::vector<std::uint8_t> &pattern, int offset, int length, std::int64_t &value)
{
    // The sum is formed in 64 bits so that a huge offset cannot overflow and slip past the length
    // check.
    if (offset < 0 || length <= 0 || length > 32 ||
        static_cast<std::int64_t>(pattern.size()) * 8 < static_cast<std::int64_t>(offset) + length)
        return false;
    std::int64_t v = 0;
    // Bit 0 is the top bit of byte 0, hence the shift by 7 minus the position inside the byte: bit
    // 10 lies in byte 1 and is shifted down by 5.
    for (int b = offset; b < offset + length; ++b)
        v = (v << 1) | ((pattern[static_cast<std::size_t>(b / 8)] >> (7 - b % 8)) & 1);
    value = v;
    return true;
}

// Row 0 is the seed and stays as it is, as do the rows from the count on. With 14 in row 0, a
// count of 4 and a maximum of 15 the column becomes 14, 15, 0, 1.
void PresetSequential(std::array<std::int64_t, kMultiflowCount> &column, int count, std::int64_t maximum)
{
    for (int r = 1; r < std::min(count, kMultiflowCount); ++r) {
        const std::int64_t prev = column[static_cast<std::size_t>(r - 1)];
        // Testing for at least the maximum also brings a row above that lies beyond the range back
        // to 0.
        column[static_cast<std::size_t>(r)] = prev >= maximum ? 0 : prev + 1;
    }
}

// ---------------------------------------------------------------- field selection

TForm_CounterFieldSel::TForm_CounterFieldSel(QWidget *owner) : TForm_FieldSel(owner)
{
    setObjectName(QStringLiteral("Form_CounterFieldSel"));
    setWindowTitle(QStringLiteral("User Defined Field"));
    // The frame format button sits in a band above the field list.
    SetPaneLayout(PaneClient()->width(), kFrameFormatBand);
    BtnFrameFormat =
        dialog::NewButton(PaneClient(), "BtnFrameFormat", QString(), {8, 6, PaneClient()->width() - 16, 35});
    QObject::connect(BtnFrameFormat, &framework::ui::TQvPanelButton::OnClick, this,
                     [this] { BtnFrameFormatClick(); });
}

// The frame definition is kept by address, not copied, so it must outlive this dialog. The headers
// are set before ShowFields, which builds the field list from them.
void TForm_CounterFieldSel::SetData(const TFrameFormatDef &frame_def, const std::string &headers,
                                    const std::string &field_id, TParamMgr *params)
{
    FFrameDef = &frame_def;
    FParams = params;
    FHeaderList.SetIDs(headers);
    SetSelectedField(field_id);
    ShowFields();
}

// Does nothing until SetData has supplied a frame definition. Leaving the format dialog other than
// by OK returns before the recent formats are saved and before the header list and field list are
// touched.
void TForm_CounterFieldSel::BtnFrameFormatClick()
{
    if (FFrameDef == nullptr)
        return;
    RunModifierAction(nullptr, [this] {
        TForm_DlgFrameFormat dialog(this);
        dialog.SetFrameDef(FFrameDef);
        dialog.SetUseCustomHeader(true);
        dialog.SetHeaderList(FHeaderList);
        if (FParams != nullptr)
            dialog.LoadMru(*FParams);
        if (dialog.ShowModal() != kModalOk)
            return;
        if (FParams != nullptr)
            dialog.SaveMru(*FParams);
        dialog.GetHeaderList(FHeaderList);
        ShowFields();
    });
}

void TForm_CounterFieldSel::GetData(std::string &headers, std::string &field_id) const
{
    headers = FHeaderList.IDs();
    field_id = SelectedField();
}

// Rebuilds the list in one of two forms. With headers it offers their fields, leaving out those
// without any bits; without headers the only button added here is the one with the empty field id,
// which the other dialogs read as counting from the start of the frame.
void TForm_CounterFieldSel::ShowFields()
{
    if (FFrameDef == nullptr)
        return;
    if (FHeaderList.Count() > 0) {
        const std::string name = FHeaderList.MakeName(*FFrameDef, " + ");
        BtnFrameFormat->setText(MultiflowQ(name));
        QFont f = BtnFrameFormat->font();
        // Long header names get slightly smaller type so that more of the text fits on the button.
        f.setPointSize(name.size() < 66 ? 12 : 11);
        BtnFrameFormat->setFont(f);
        SetFrameFormat(*FFrameDef, FHeaderList, [](const TFieldDef &field) { return field.Bits > 0; });
    } else {
        BtnFrameFormat->setText(QStringLiteral("Custom Header Pattern"));
        QFont f = BtnFrameFormat->font();
        f.setPointSize(12);
        BtnFrameFormat->setFont(f);
        // The custom area from the frame start: its field id is empty.
        SetFrameFormat(*FFrameDef, FHeaderList, {});
        // This button is added after SetFrameFormat has filled the list, so Arrange has to run
        // again to place it.
        AddButton(TFieldDef("", "Top of Frame"));
        Arrange();
    }
}

// ---------------------------------------------------------------- flow selection

TForm_MultiflowSelect::TForm_MultiflowSelect(QWidget *owner) : TForm_DialogBase(owner)
{
    // Creates every edit before SetFlowCount and ShowCells run, since both walk through the whole
    // edit table. The edits are read-only: their text changes through the keypad opened by
    // eventFilter or through ShowCells.
    setObjectName(QStringLiteral("Form_MultiflowSelect"));
    setWindowTitle(QStringLiteral("Flow to Count"));
    CmdApply()->hide();
    dialog::NewLabel(this, "LblFlowCount", QStringLiteral("Number of Flows"), {8, 12, 140, 24});
    EditFlowCount = new QLineEdit(this);
    EditFlowCount->setObjectName(QStringLiteral("EditFlowCount"));
    EditFlowCount->setReadOnly(true);
    EditFlowCount->setGeometry(150, 8, 60, 30);
    EditFlowCount->installEventFilter(this);
    BtnFormat = dialog::NewButton(this, "BtnFormat", QStringLiteral("Decimal"), {220, 6, 130, 35});
    BtnFormat->SetStyle(framework::ui::btSelect);
    QObject::connect(BtnFormat, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnFormatClick(); });
    LblValueCol = dialog::NewLabel(this, "LblValueCol", QStringLiteral("Value"), {48, 48, 130, 24});
    LblFlowIDCol =
        dialog::NewLabel(this, "LblFlowIDCol", QStringLiteral("Test Frame Flow ID"), {180, 48, 160, 24});
    // Column 0 holds the values and column 1 the flow ids, matching the order of TEditItem, so the
    // same index serves FEdits and FValues. The tag property carries the row number that
    // eventFilter later hands to EditCellClick.
    for (int col = 0; col < 2; ++col)
        for (int r = 0; r < kMultiflowCount; ++r) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("%1%2").arg(col == 0 ? "EditValue" : "EditFlowID").arg(r));
            e->setReadOnly(true);
            e->setAlignment(Qt::AlignRight);
            e->setProperty("tag", r);
            e->installEventFilter(this);
            FEdits[static_cast<std::size_t>(col)][static_cast<std::size_t>(r)] = e;
        }
    BtnPresetSequential = dialog::NewButton(this, "BtnPresetSequential",
                                            QStringLiteral("Increment from No. 1"), {0, 0, 180, 35});
    QObject::connect(BtnPresetSequential, &framework::ui::TQvPanelButton::OnClick, this,
                     [this] { BtnPresetSequentialClick(); });
    BtnImport = dialog::NewButton(this, "BtnImport", QStringLiteral("Import from Stream"), {0, 0, 180, 35});
    QObject::connect(BtnImport, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnImportClick(); });
    // Until SetData arrives, both columns count up from 0, which gives every flow a different
    // value and id.
    for (int r = 0; r < kMultiflowCount; ++r) {
        FValues[eiFlowID][static_cast<std::size_t>(r)] = r;
        FValues[eiUValue][static_cast<std::size_t>(r)] = r;
    }
    SetFlowCount(kMultiflowCount);
    ShowCells();
}

TForm_MultiflowSelect::~TForm_MultiflowSelect() = default;

// Flow ids are limited to 16 bits whatever the field is; values are limited by the length of the
// counted bits, so SetField has to come before any edit that should respect it.
std::int64_t TForm_MultiflowSelect::MaxOf(TEditItem item) const
{
    return item == eiFlowID ? 0xFFFF : FieldMaximum(FLength);
}

// Forces the count into the table's range, so 0 becomes 1. Rows beyond the count are only
// disabled: their numbers stay in FValues and return when the count is raised again.
void TForm_MultiflowSelect::SetFlowCount(int count)
{
    FFlowCount = std::clamp(count, 1, kMultiflowCount);
    EditFlowCount->setText(QString::number(FFlowCount));
    for (auto &column : FEdits)
        for (int r = 0; r < kMultiflowCount; ++r)
            column[static_cast<std::size_t>(r)]->setEnabled(r < FFlowCount);
}

// A short field cannot tell 16 flows apart, so the limit is also the number of different values it
// can hold: 3 bits allow 8 flows, 4 bits or more allow all 16. The current count is clamped to
// that limit before the keypad opens.
void TForm_MultiflowSelect::EditFlowCountClick()
{
    RunModifierAction(FMainForm, [this] {
        const std::int64_t most = std::min<std::int64_t>(kMultiflowCount, FieldMaximum(FLength) + 1);
        TIntParameter param(0, "Number of Flows", 1, 1, most, fpDecimal, 8, 0);
        std::int64_t value = std::clamp<std::int64_t>(FFlowCount, 1, most);
        if (framework::ui::EditIntParameter(this, param, value))
            SetFlowCount(static_cast<int>(value));
    });
}

// Builds a temporary parameter that gives the keypad its name, range and number format. An
// accepted number goes through SetValue, which clamps it and redraws the cells; otherwise the cell
// keeps its value.
void TForm_MultiflowSelect::EditCellClick(int row, TEditItem item)
{
    if (row < 0 || row >= kMultiflowCount)
        return;
    RunModifierAction(FMainForm, [this, row, item] {
        TIntParameter param(0, item == eiFlowID ? "Flow ID" : "Field Value", 0, 0, MaxOf(item),
                            FormatOf(FValueFormat), 8, 0);
        std::int64_t value = GetValue(row, item);
        if (framework::ui::EditIntParameter(this, param, value))
            SetValue(row, item, value);
    });
}

void TForm_MultiflowSelect::EditValueClick(int row)
{
    EditCellClick(row, eiUValue);
}

void TForm_MultiflowSelect::EditFlowIDClick(int row)
{
    EditCellClick(row, eiFlowID);
}

// Finds out which edit was hit by looking it up in the two columns, then takes the row from its
// tag. Returning true consumes the event; whatever opens no editor here goes on to the dialog
// base.
bool TForm_MultiflowSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *edit = qobject_cast<QLineEdit *>(watched);
        edit != nullptr && dialog::OpensEditor(*edit, *event)) {
        if (edit == EditFlowCount) {
            EditFlowCountClick();
            return true;
        }
        for (int col = 0; col < 2; ++col) {
            const auto &column = FEdits[static_cast<std::size_t>(col)];
            if (std::find(column.begin(), column.end(), edit) != column.end()) {
                EditCellClick(edit->property("tag").toInt(), col == 0 ? eiUValue : eiFlowID);
                return true;
            }
        }
    }
    return TForm_DialogBase::eventFilter(watched, event);
}

// Changes only how the numbers are shown; FValues keeps the same integers and ShowCells writes
// them out again.
void TForm_MultiflowSelect::SetValueFormat(int format)
{
    FValueFormat = format == 1 ? 1 : 0;
    BtnFormat->setText(FValueFormat == 1 ? QStringLiteral("Hexadecimal") : QStringLiteral("Decimal"));
    ShowCells();
}

void TForm_MultiflowSelect::BtnFormatClick()
{
    // Every cell is read back in the old format and written in the new one.
    for (int col = 0; col < 2; ++col)
        for (int r = 0; r < kMultiflowCount; ++r)
            FValues[static_cast<std::size_t>(col)][static_cast<std::size_t>(r)] =
                TIntParameter::FromDisplayValue(
                    FEdits[static_cast<std::size_t>(col)][static_cast<std::size_t>(r)]->text().toStdString(),
                    FormatOf(FValueFormat));
    // The switch must follow the read-back. The text 255 read after the change to hexadecimal
    // would turn into 597.
    SetValueFormat(FValueFormat == 1 ? 0 : 1);
}

// The length is held to 1 to 32 bits, the most PatternBits accepts. Numbers already in the table
// are not clamped again, and the name shows up only when Arrange next sets the column title.
void TForm_MultiflowSelect::SetField(const std::string &field_name, int length)
{
    FFieldName = field_name;
    FLength = std::clamp(length, 1, 32);
}

void TForm_MultiflowSelect::SetFieldBits(const std::string &field_id, int offset)
{
    FFieldID = field_id;
    FOffset = std::max(0, offset);
}

// Writes straight into FValues and redraws once at the end. The type set by SetData decides which
// columns are filled, so SetData has to run first, and the field length and offset must be set as
// well.
void TForm_MultiflowSelect::ImportStreams(TStreamData &streams)
{
    const bool ids = MultiflowTypeHasFlowID(FSelType);
    const bool values = MultiflowTypeHasFieldValue(FSelType);
    for (int i = 0; i < kMultiflowCount && i < kStreamEntryCount; ++i) {
        TStreamEntry &entry = streams.Entry(i);
        // The flow id is stored before the pattern is looked at, so a row can receive a new id and
        // still keep its old value when one of the checks below skips it.
        if (ids)
            FValues[eiFlowID][static_cast<std::size_t>(i)] = entry.FlowID & 0xFFFF;
        if (!values)
            continue;
        std::vector<std::uint8_t> bytes(kMaxPatternBytes, 0);
        const int count = entry.ExportPatternData(bytes);
        if (count <= 0)
            continue;
        // Cutting the buffer down to the exported bytes lets PatternBits refuse bits past the real
        // end of the pattern instead of reading the zero padding.
        bytes.resize(static_cast<std::size_t>(count));
        // The offset counts from the field when there is one, otherwise from the start of the
        // frame. A field at bit 96 with offset 4 and length 8 reads bits 100 to 107 of the
        // pattern.
        int at = FOffset;
        if (!FFieldID.empty()) {
            const TFieldData *field = entry.FindField(FFieldID);
            if (field == nullptr)
                continue;
            at += field->Offset;
        }
        std::int64_t v = 0;
        if (PatternBits(bytes, at, FLength, v))
            FValues[eiUValue][static_cast<std::size_t>(i)] = v;
    }
    ShowCells();
}

// Needs both the Ethernet window and its frame definition; without either the table stays as it
// is.
void TForm_MultiflowSelect::BtnImportClick()
{
    if (FWindow == nullptr || FWindow->Ethernet().FrameDef() == nullptr)
        return;
    try {
        // The stream data is given the address of these parameters, so they are declared first and
        // are destroyed last.
        const TStreamParams sp(FWindow->Ethernet().Parameters(), StreamParamID, StreamModifierParamID);
        TStreamData streams(FWindow->Ethernet().StartupMode(), FWindow->Ethernet().FrameDef(), &sp);
        ImportStreams(streams);
    } catch (...) {
    }
}

// Takes over the numbers unchanged; only the flow count is clamped, by SetFlowCount. The type is
// stored here but the columns are shown or hidden later, in Arrange.
void TForm_MultiflowSelect::SetData(const TMultiflowSetting &data)
{
    FSelType = data.SetType;
    for (int r = 0; r < kMultiflowCount; ++r) {
        FValues[eiUValue][static_cast<std::size_t>(r)] = data.FieldValues[static_cast<std::size_t>(r)];
        FValues[eiFlowID][static_cast<std::size_t>(r)] = data.FlowIDs[static_cast<std::size_t>(r)];
    }
    SetFlowCount(data.FlowCount);
    ShowCells();
}

// Copies all rows, including the disabled ones beyond the count, and leaves the type in the
// caller's setting alone.
void TForm_MultiflowSelect::GetData(TMultiflowSetting &data) const
{
    data.FlowCount = FFlowCount;
    for (int r = 0; r < kMultiflowCount; ++r) {
        data.FieldValues[static_cast<std::size_t>(r)] = FValues[eiUValue][static_cast<std::size_t>(r)];
        data.FlowIDs[static_cast<std::size_t>(r)] =
            static_cast<int>(FValues[eiFlowID][static_cast<std::size_t>(r)]);
    }
}

// The checked access throws std::out_of_range for a row outside the table; a negative row becomes
// a huge index and is caught the same way.
std::int64_t TForm_MultiflowSelect::GetValue(int flow_no, TEditItem item) const
{
    return FValues.at(static_cast<std::size_t>(item)).at(static_cast<std::size_t>(flow_no));
}

// Clamps to the column's range: 70000 as a flow id is stored as 65535, and a negative number as 0.
void TForm_MultiflowSelect::SetValue(int flow_no, TEditItem item, std::int64_t val)
{
    FValues.at(static_cast<std::size_t>(item)).at(static_cast<std::size_t>(flow_no)) =
        std::clamp<std::int64_t>(val, 0, MaxOf(item));
    ShowCells();
}

void TForm_MultiflowSelect::ShowCells()
{
    for (int col = 0; col < 2; ++col)
        for (int r = 0; r < kMultiflowCount; ++r)
            FEdits[static_cast<std::size_t>(col)][static_cast<std::size_t>(r)]->setText(
                MultiflowQ(TIntParameter::ToDisplayValue(
                    FValues[static_cast<std::size_t>(col)][static_cast<std::size_t>(r)],
                    FormatOf(FValueFormat), 0)));
}

// Each column continues from its own first row and wraps at its own maximum, also when the type
// hides one of the columns.
void TForm_MultiflowSelect::BtnPresetSequentialClick()
{
    PresetSequential(FValues[eiUValue], FFlowCount, MaxOf(eiUValue));
    PresetSequential(FValues[eiFlowID], FFlowCount, MaxOf(eiFlowID));
    ShowCells();
}

// Places everything from the type, so a hidden column takes no room. With both columns a block is
// 300 wide, and row 9 lands in the second block at x 356, y 108, its flow id at x 486.
void TForm_MultiflowSelect::Arrange()
{
    const bool values = MultiflowTypeHasFieldValue(FSelType);
    const bool ids = MultiflowTypeHasFlowID(FSelType);
    LblValueCol->setText(FFieldName.empty() ? QStringLiteral("Value")
                                            : QStringLiteral("Value (%1)").arg(MultiflowQ(FFieldName)));
    constexpr int kNumberWidth = 40;
    constexpr int kCellWidth = 130;
    constexpr int kTop = 76;
    constexpr int kLine = 32;
    const int blockWidth = kNumberWidth + (values ? kCellWidth : 0) + (ids ? kCellWidth : 0);
    LblValueCol->setVisible(values);
    LblFlowIDCol->setVisible(ids);
    LblValueCol->move(8 + kNumberWidth, kTop - 28);
    LblFlowIDCol->move(8 + kNumberWidth + (values ? kCellWidth : 0), kTop - 28);
    for (int r = 0; r < kMultiflowCount; ++r) {
        const int x = 8 + (r / kRowsPerColumn) * (blockWidth + 8) + kNumberWidth;
        const int y = kTop + (r % kRowsPerColumn) * kLine;
        QLineEdit *v = FEdits[eiUValue][static_cast<std::size_t>(r)];
        QLineEdit *f = FEdits[eiFlowID][static_cast<std::size_t>(r)];
        v->setVisible(values);
        f->setVisible(ids);
        v->setGeometry(x, y, kCellWidth - 4, kLine - 4);
        f->setGeometry(x + (values ? kCellWidth : 0), y, kCellWidth - 4, kLine - 4);
    }
    const int panelBottom = kTop + kRowsPerColumn * kLine + 20;
    // Aligns the two buttons to the right edge of the blocks. With a single column the sum turns
    // negative (356 - 360 - 8), and the lower limit of 8 keeps the button inside the dialog.
    BtnPresetSequential->move(std::max(8, 2 * (blockWidth + 8) - 2 * BtnPresetSequential->width() - 8),
                              panelBottom);
    BtnImport->move(BtnPresetSequential->x() + BtnPresetSequential->width() + 8, panelBottom);
    // The dialog base fixes its size: the panel's size is fixed anew.
    setFixedSize(std::max(width(), 2 * (blockWidth + 8) + 16), panelBottom + 90);
}

// The layout waits until now because the setters may be called in any order before the dialog is
// shown, and both the type and the field name affect it.
int TForm_MultiflowSelect::ShowModal()
{
    Arrange();
    return TForm_DialogBase::ShowModal();
}

// ---------------------------------------------------------------- multiflow

TForm_MultiflowField::TForm_MultiflowField(TForm_App &owner, TForm_100GMain *window)
    : TForm_DialogBase(owner), FWindow(window)
{
    Build();
}

// Leaves FWindow null, so no frame definition is at hand: the field shows as the top of the frame
// and BtnFieldClick does nothing.
TForm_MultiflowField::TForm_MultiflowField(QWidget *owner) : TForm_DialogBase(owner)
{
    Build();
}

// The links tie a parameter to BtnType, and their change handler from Build captures this dialog,
// so they are dropped while this part of the object still exists.
TForm_MultiflowField::~TForm_MultiflowField()
{
    ParamLinks().Clear();
}

// Shared by both constructors. It creates the controls and connects their handlers; the parameters
// are not touched before InitControls.
void TForm_MultiflowField::Build()
{
    setObjectName(QStringLiteral("Form_MultiflowField"));
    setWindowTitle(QStringLiteral("Multiflow"));
    dialog::NewLabel(this, "LblType", QStringLiteral("Type"), {8, 14, 60, 24});
    BtnType = dialog::NewButton(this, "BtnType", QString(), {80, 8, 240, 35});
    BtnType->SetStyle(framework::ui::btSelect);
    BtnSelect =
        dialog::NewButton(this, "BtnSelect", QStringLiteral("Select Flow Numbers"), {340, 8, 200, 35});
    QObject::connect(BtnSelect, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnSelectClick(); });
    GrpField = new QWidget(this);
    GrpField->setObjectName(QStringLiteral("GrpField"));
    dialog::NewLabel(GrpField, "LblField", QStringLiteral("Field"), {0, 6, 60, 24});
    BtnField = dialog::NewButton(GrpField, "BtnField", QString(), {72, 0, 400, 35});
    BtnField->SetStyle(framework::ui::btSelect);
    QObject::connect(BtnField, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnFieldClick(); });
    // Only offset and length are edited here: the range panel stays hidden
    // (a fixed modifier hides it) and the bit figure takes its place.
    GrpModifierSetting = new TFrame_ModifierSetting(GrpField, true);
    GrpModifierSetting->setObjectName(QStringLiteral("GrpModifierSetting"));
    GrpModifierSetting->move(0, 44);
    GrpModifierSetting->PicField()->move(0, GrpModifierSetting->GrpRange()->y());
    GrpModifierSetting->resize(GrpModifierSetting->width(), GrpModifierSetting->PicField()->y() +
                                                                GrpModifierSetting->PicField()->height());
    GrpModifierSetting->SetOnChange([this] { ModifierChanged(); });
    GrpField->setGeometry(8, 52, GrpModifierSetting->width(),
                          GrpModifierSetting->y() + GrpModifierSetting->height());
    FFieldInfo.SetField(nullptr);
    // Only the type link matters here, because the type decides whether the field group is
    // visible.
    ParamLinks().SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.Parameter().ID() == ID_FLOW_COUNT_TYPE)
            TypeChanged();
    });
}

// Reads the type through the link rather than from the parameters, so a choice that has not been
// stored yet already counts.
int TForm_MultiflowField::EditedType() const
{
    return static_cast<int>(ParamLinks().GetIntValue(ID_FLOW_COUNT_TYPE));
}

void TForm_MultiflowField::TypeChanged()
{
    GrpField->setVisible(MultiflowTypeHasFieldValue(EditedType()));
}

// Loads the dialog from the parameters. The flow table is imported directly rather than through
// SetField or SetFieldBits, as both would reset it and lose the stored values.
void TForm_MultiflowField::InitControls()
{
    TParamMgr &params = *Parameters();
    // Dropping the old links first keeps a repeated call from linking BtnType twice.
    ParamLinks().Clear();
    if (TParameter *type = params.FindFromID(ID_FLOW_COUNT_TYPE))
        ParamLinks().AddLink(*type, *BtnType);
    ParamLinks().ShowValues();
    FFrameFormat = params.FindFromID(ID_FLOW_FIELD_FORMAT)
                       ? params.FindFromID(ID_FLOW_FIELD_FORMAT)->GetDisplayValue()
                       : std::string();
    FFieldID = params.FindFromID(ID_FLOW_FIELD_NAME)
                   ? params.FindFromID(ID_FLOW_FIELD_NAME)->GetDisplayValue()
                   : std::string();
    GrpModifierSetting->SetMainForm(OwnerForm());
    // Binds the field before the offset is worked out, because the next step needs the field's
    // position in the frame.
    ShowField();
    FFieldInfo.SetType = ctFixed;
    // The parameter counts from the start of the frame, FFieldInfo from the start of the field. A
    // stored 100 with the field at bit 96 gives an offset of 4; StoreValues goes the other way
    // with StartBit.
    FFieldInfo.Offset =
        static_cast<int>(params.GetIntValue(ID_FLOW_FIELD_OFFSET, 96)) - FFieldInfo.FieldOffset;
    FFieldInfo.Length = static_cast<int>(params.GetIntValue(ID_FLOW_FIELD_LENGTH, 16));
    GrpModifierSetting->SetModifierInfo(FFieldInfo);
    FFlowSettings.ImportParams(params);
    FValueFormat = static_cast<int>(params.GetIntValue(ID_FLOW_VALUE_FORMAT, 0));
    TypeChanged();
}

// Looks the field up in a frame built from the chosen headers. An empty field id, an id not found
// in those headers or the lack of a frame definition all end up as the top of the frame.
void TForm_MultiflowField::ShowField()
{
    TFrameData frame;
    TFieldData *field = nullptr;
    if (FWindow != nullptr && FWindow->Ethernet().FrameDef()) {
        frame.SetFrameFormat(FWindow->Ethernet().FrameDef());
        frame.HeaderList().SetIDs(FFrameFormat);
        field = FFieldID.empty() ? nullptr : frame.FindField(FFieldID);
    }
    FFieldInfo.SetField(field);
    if (field != nullptr) {
        // Qt takes a single ampersand in a button text as a shortcut mark, so each one in the
        // field name is doubled to be displayed.
        BtnField->setText(QStringLiteral("%1 (%2 bits)")
                              .arg(MultiflowQ(frame.FieldName(FFieldID, false, " - ")))
                              .arg(FFieldInfo.FieldSize)
                              .replace(QLatin1Char('&'), QStringLiteral("&&")));
    } else {
        BtnField->setText(QStringLiteral("Top of Frame"));
    }
    GrpModifierSetting->SetField(field != nullptr ? &frame : nullptr, FFieldID, kTopOfFrameBytes, false);
    GrpModifierSetting->SetModifierInfo(FFieldInfo);
}

// ShowField binds the whole field first, then SetFieldBits cuts the length to 32: a 48-bit field
// is counted by 32 of its bits. The flow table is reset even if the same field is chosen again.
void TForm_MultiflowField::SetField(const std::string &frame_format, const std::string &field_id)
{
    FFrameFormat = frame_format;
    FFieldID = field_id;
    ShowField();
    SetFieldBits(FFieldInfo.Offset, FFieldInfo.Length);
}

// The reset uses the clamped length, so it has to follow the clamp. Changing just the offset also
// discards the values entered so far.
void TForm_MultiflowField::SetFieldBits(int offset, int length)
{
    FFieldInfo.Offset = offset;
    FFieldInfo.Length = std::clamp(length, 1, 32);
    GrpModifierSetting->SetModifierInfo(FFieldInfo);
    FFlowSettings.Reset(EditedType(), FFieldInfo.Length, false);
}

// Fetches the edited bits from the modifier frame, then sends them through SetFieldBits, so a
// change on screen gets the same clamp and table reset as one made in code.
void TForm_MultiflowField::ModifierChanged()
{
    GrpModifierSetting->GetModifierInfo(FFieldInfo);
    SetFieldBits(FFieldInfo.Offset, FFieldInfo.Length);
}

void TForm_MultiflowField::BtnFieldClick()
{
    // The selection's ShowModal makes this dialog busy while it is open.
    if (FWindow == nullptr || FWindow->Ethernet().FrameDef() == nullptr || Busy())
        return;
    // Cancelling the selection leaves the field, the counted bits and the flow table as they were.
    RunModifierAction(OwnerForm(), [this] {
        TForm_CounterFieldSel dlg(this);
        dlg.SetData(*FWindow->Ethernet().FrameDef(), FFrameFormat, FFieldID, Parameters());
        if (dlg.ShowModal() == QDialog::Accepted) {
            std::string headers, field;
            dlg.GetData(headers, field);
            SetField(headers, field);
        }
    });
}

// Hands the selection dialog all it needs before it opens: number format, field name and length
// for the limits, field id and offset for the import, and the table itself.
void TForm_MultiflowField::BtnSelectClick()
{
    if (Busy())
        return;
    RunModifierAction(OwnerForm(), [this] {
        TForm_MultiflowSelect dlg(this);
        dlg.SetValueFormat(FValueFormat);
        std::string name;
        if (FWindow != nullptr && FWindow->Ethernet().FrameDef()) {
            TFrameData frame;
            frame.SetFrameFormat(FWindow->Ethernet().FrameDef());
            frame.HeaderList().SetIDs(FFrameFormat);
            // The name stays empty when the field is not found, and the value column is then
            // titled without one.
            if (frame.FindField(FFieldID) != nullptr)
                name = frame.FieldName(FFieldID, true, " - ");
        }
        dlg.SetField(name, FFieldInfo.Length);
        dlg.SetFieldBits(FFieldID, FFieldInfo.Offset);
        dlg.SetMainForm(OwnerForm());
        dlg.SetWindow(FWindow);
        // The table must carry the type now on screen, as SetData passes it on and it decides
        // which columns are shown and imported.
        FFlowSettings.SetType = EditedType();
        dlg.SetData(FFlowSettings);
        const int result = RunSelect ? RunSelect(dlg) : dlg.ShowModal();
        // Rows, count and number format come back only on acceptance; after a cancel only the type
        // set above has changed.
        if (result == QDialog::Accepted) {
            dlg.GetData(FFlowSettings);
            FValueFormat = dlg.ValueFormat();
        }
    });
}

// Duplicate flows block the apply. If the user agrees to the question the flow selection opens,
// but the result is false even when the table has been corrected there, so the settings have to be
// applied again.
bool TForm_MultiflowField::ApplySettings()
{
    FFlowSettings.SetType = EditedType();
    if (FFlowSettings.Duplicated()) {
        if (AppInstance != nullptr &&
            AppInstance->ShowQuestion(framework::ChannelOf(OwnerForm()), kDuplicateQuestion))
            BtnSelectClick();
        return false;
    }
    return TForm_DialogBase::ApplySettings();
}

// Writes the dialog's state back in the reverse direction of InitControls.
bool TForm_MultiflowField::StoreValues()
{
    TParamMgr &params = *Parameters();
    // The links are saved first because the type is read back from the parameters further down,
    // for the table export.
    ParamLinks().SaveValues();
    if (TParameter *p = params.FindFromID(ID_FLOW_FIELD_FORMAT))
        p->SetDisplayValue(FFrameFormat);
    if (TParameter *p = params.FindFromID(ID_FLOW_FIELD_NAME))
        p->SetDisplayValue(FFieldID);
    // Picks up the offset and length shown in the modifier frame before they are written out.
    GrpModifierSetting->GetModifierInfo(FFieldInfo);
    params.FindFromID(ID_FLOW_FIELD_OFFSET)->SetDisplayValue(std::to_string(FFieldInfo.StartBit()));
    params.FindFromID(ID_FLOW_FIELD_ABS_OFFSET)->SetDisplayValue(std::to_string(FFieldInfo.FieldOffset));
    params.FindFromID(ID_FLOW_FIELD_LENGTH)->SetDisplayValue(std::to_string(FFieldInfo.Length));
    FFlowSettings.SetType = static_cast<int>(params.GetIntValue(ID_FLOW_COUNT_TYPE, 0));
    FFlowSettings.ExportParams(params);
    if (auto *format = dynamic_cast<TListParameter *>(params.FindFromID(ID_FLOW_VALUE_FORMAT)))
        format->SetSelectedIndex(FValueFormat);
    return true;
}

// The dialog lives on the stack, which works because the call is modal and returns after it
// closes. Channel parameters are attached before it is shown, since InitControls reads them.
void ShowMultiflowDialog(TForm_App &owner, TForm_100GMain *window)
{
    TForm_MultiflowField dlg(owner, window);
    dlg.SetButtonID(SETID_FLOW);
    dlg.SetCommControl(&owner.Channel().CommControl());
    dlg.SetParameters(owner.Channel().Parameters());
    owner.ShowModalDialog(dlg);
}

} // namespace ethernet
