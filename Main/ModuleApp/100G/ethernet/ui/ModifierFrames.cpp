/*
 * Runs the frames that edit modifier settings. Callers put a setting in with ShowSettings, or with
 * SetField followed by SetModifierInfo, and take it back with SaveSettings or GetModifierInfo. The
 * edits are read-only: an event filter turns a click or Enter into EditClick, which opens a
 * keypad, stores the result and reports through OnChange. The MAC frame keeps its current values
 * in the widgets themselves, while the setting frame keeps them in FInfo and rewrites its edits
 * from it. The custom frame adds a type and a field choice around a setting frame and passes that
 * frame's changes on as its own.
 */
#include "ui/ModifierFrames.h"

#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"
#include "ui/DialogControls.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace ethernet
{

// The position of a name is the type number itself: EditType returns the list index as the type,
// so reordering the names changes what a choice means.
const std::array<const char *, 4> kModifierTypeNames{"Off", "Increment", "Random", "Decrement"};
// Indexed by TFrame_ModifierSetting::TValueFormat, so the order must stay that of the enum.
const std::array<const char *, 3> kValueFormatNames{"dec", "hex", "bin"};

namespace
{

using framework::ui::TQvPanelButton;

constexpr int kModifierFramesFrameWidth = 592;
constexpr int kModifierFramesEditHeight = 26;
// The alternative range lines shrink no further than this point size, even if their text is still
// too wide.
constexpr int kMinAltFontSize = 7;
constexpr int kFigureFontSize = 10;

// The range check gives an unknown type an empty caption instead of an index outside the array.
const char *TypeName(int type)
{
    return type >= 0 && type < static_cast<int>(kModifierTypeNames.size())
               ? kModifierTypeNames[static_cast<std::size_t>(type)]
               : "";
}

QString ModifierFramesText(const std::string &s)
{
    return QString::fromStdString(s);
}

// Limiting the exponent to 0-62 keeps the shift defined and the result positive in 64 signed bits:
// 16 gives 65536, and 64 gives the same as 62.
std::int64_t PowerOfTwo(int bits)
{
    return std::int64_t{1} << std::clamp(bits, 0, 62);
}

// An edit that only its pop-up editor changes.
QLineEdit *ModifierFramesNewEdit(QWidget *parent, const char *name, const QRect &geometry, QObject *filter)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    // Read-only stops typing only; setText still works, and that is how the frames write their
    // values.
    edit->setReadOnly(true);
    // The filter is the frame, even where the edit's parent is a group widget inside it, so one
    // eventFilter serves all edits of a frame.
    edit->installEventFilter(filter);
    return edit;
}

// A left click, or Enter without shift keys, on one of the edits: its
// index, else -1 (the event then goes on).
int EditTouched(QObject *watched, QEvent *event, std::initializer_list<QLineEdit *> edits)
{
    // The index counts the edits in list order and becomes the "which" argument of EditClick, so
    // the list and the cases there must have the same order.
    int index = 0;
    for (QLineEdit *edit : edits) {
        if (watched == edit)
            return dialog::OpensEditor(*edit, *event) ? index : -1;
        ++index;
    }
    return -1;
}

// The decimal value of an edit's text; 0 for none.
std::int64_t EditValue(const QLineEdit *edit)
{
    // Text that is no number, such as the "-" of a count that does not apply, reads as 0.
    bool ok = false;
    const qlonglong v = edit->text().toLongLong(&ok);
    return ok ? v : 0;
}

// Opens the cursor keypad on a temporary decimal integer; true and the value
// on OK.
bool EditDecimal(QWidget *owner, const std::string &title, std::int64_t min_value, std::int64_t max_value,
                 std::int64_t default_value, std::int64_t &value)
{
    // The parameter exists only for this call and carries the title and the limits to the keypad;
    // the caller stores the result.
    framework::TIntParameter param(0, title, default_value, min_value, max_value, framework::fpDecimal, 8, 0);
    return framework::ui::EditIntParameter(owner, param, value);
}

// Opens the select window on the four type names; true and the type on OK.
bool EditType(QWidget *owner, const std::string &title, int &type)
{
    framework::TListParameter param(0, title, {}, 0, 4, 0);
    for (const char *name : kModifierTypeNames)
        param.AddItem(name, -1);
    // A type outside the list starts the selection at the nearest end: 7 starts at 3, "Decrement".
    int index = std::clamp(type, 0, static_cast<int>(kModifierTypeNames.size()) - 1);
    if (!framework::ui::EditListParameter(owner, param, index, false, 0))
        return false;
    type = index;
    return true;
}

// The type number is kept on the button as the dynamic property "tag", and ShownType reads it from
// there. The caption is for the operator only, so a type must be set through here to keep the two
// together.
void ShowType(TQvPanelButton *button, int type)
{
    button->setText(QString::fromLatin1(TypeName(type)));
    button->setProperty("tag", type);
}

// A button that ShowType has not yet set has no such property and reads as 0.
int ShownType(const TQvPanelButton *button)
{
    return button->property("tag").toInt();
}

// A value of the setting frame in a value format, padded for hexadecimal
// and binary.
std::string FormatValue(std::int64_t value, int format, int length)
{
    switch (format) {
    case TFrame_ModifierSetting::vfHex:
        // Four bits make one digit, rounded up: a length of 12 gives 3 digits and 13 gives 4.
        return framework::IntToHex(value, (length + 3) / 4);
    case TFrame_ModifierSetting::vfBinary:
        return framework::IntToBin(value, length);
    default:
        return std::to_string(value);
    }
}

// Lets the keypad work in the same format as the range edits.
framework::TIntParamFormat ParamFormat(int format)
{
    return format == TFrame_ModifierSetting::vfHex      ? framework::fpHex
           : format == TFrame_ModifierSetting::vfBinary ? framework::fpBin
                                                        : framework::fpDecimal;
}

} // namespace

// False means that the action threw. An action that returns early, for example because the
// operator cancelled an editor, still gives true.
bool RunModifierAction(const framework::TForm_App *main_form, const std::function<void()> &action)
{
    auto show = [main_form](const std::string &text) {
        // Without an application object the text is dropped, but the exception still ends here.
        if (framework::AppInstance != nullptr)
            framework::AppInstance->ShowErrorMessage(framework::ChannelOf(main_form), text);
    };
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        show(e.what());
    } catch (...) {
        show("Unknown error");
    }
    return false;
}

// ---------------------------------------------------------------- MAC modifier frame

TFrame_ModifierMac::TFrame_ModifierMac(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame_ModifierMac"));
    resize(kModifierFramesFrameWidth, 98);
    FLblName = dialog::NewLabel(this, "LblName", QStringLiteral("Field 1"), {0, 4, 70, 20});
    FTxtField = dialog::NewLabel(this, "TxtField", QString(), {74, 4, 400, 20});
    FBtnType = dialog::NewButton(this, "BtnType", QString(), {0, 28, 110, 35});
    FBtnType->SetStyle(framework::ui::btSelect);
    // Offset, length and count sit in a widget of their own so that type "Off" can hide them
    // together.
    FGrpSettings = new QWidget(this);
    FGrpSettings->setObjectName(QStringLiteral("GrpSettings"));
    FGrpSettings->setGeometry(116, 24, kModifierFramesFrameWidth - 116, 48);
    dialog::NewLabel(FGrpSettings, "LblOffset", QStringLiteral("Offset"), {0, 0, 64, 18});
    dialog::NewLabel(FGrpSettings, "LblLength", QStringLiteral("Length"), {70, 0, 64, 18});
    dialog::NewLabel(FGrpSettings, "LblCount", QStringLiteral("Count"), {140, 0, 64, 18});
    FEditOffset =
        ModifierFramesNewEdit(FGrpSettings, "EditOffset", {0, 20, 60, kModifierFramesEditHeight}, this);
    FEditLength =
        ModifierFramesNewEdit(FGrpSettings, "EditLength", {70, 20, 60, kModifierFramesEditHeight}, this);
    FEditCount =
        ModifierFramesNewEdit(FGrpSettings, "EditCount", {140, 20, 180, kModifierFramesEditHeight}, this);
    FTxtRange = dialog::NewLabel(this, "TxtRange", QString(), {0, 76, kModifierFramesFrameWidth, 20});
    // Hidden explicitly, because ShowSettings asks isHidden to decide whether the range text is
    // needed.
    FTxtRange->hide();
    connect(FBtnType, &TQvPanelButton::OnClick, this, [this] { BtnTypeClick(); });
    // Gives the type button its tag and the edits their texts before a caller sets anything. It
    // must follow the creation of all widgets, since ShowSettings uses each of the edits and the
    // range label.
    ShowSettings(FShown);
    UpdateFieldText();
}

// The widgets are children of this frame or of its group, so Qt deletes them with it.
TFrame_ModifierMac::~TFrame_ModifierMac() = default;

void TFrame_ModifierMac::SetPartName(const std::string &name)
{
    FPartName = name;
    // Only "SA" is numbered 2; any other name gets "Field 1".
    FLblName->setText(name == "SA" ? QStringLiteral("Field 2") : QStringLiteral("Field 1"));
    UpdateFieldText();
}

void TFrame_ModifierMac::SetHeaderName(const std::string &name)
{
    FHeaderName = name;
    UpdateFieldText();
}

void TFrame_ModifierMac::UpdateFieldText()
{
    // An empty header name is shown as "Ethernet", giving for example "(Ethernet DA)".
    const std::string header = FHeaderName.empty() ? "Ethernet" : FHeaderName;
    FTxtField->setText(ModifierFramesText("(" + header + " " + FPartName + ")"));
}

// The text comes from FShown, the setting last given to ShowSettings, and not from the edits. A
// value just edited therefore appears here only after the next ShowSettings.
void TFrame_ModifierMac::SetRangeVisible(bool visible)
{
    FTxtRange->setVisible(visible);
    FTxtRange->setText(visible ? ModifierFramesText(MacSettingText(FShown, " ")) : QString());
}

void TFrame_ModifierMac::ShowSettings(const TMacSetting &mac)
{
    // This copy serves the range text only; SaveSettings reads the widgets.
    FShown = mac;
    ShowType(FBtnType, mac.SetType);
    FGrpSettings->setVisible(mac.SetType != ctFixed);
    FEditOffset->setText(QString::number(mac.Offset));
    FEditLength->setText(QString::number(mac.Length));
    // A count is shown for up to 4 counted bytes. For 5 or 6 the edit shows "-" and is disabled,
    // and SaveSettings then leaves the count alone.
    const bool counted = mac.Length <= 4;
    FEditCount->setText(counted ? QString::number(mac.Count) : QStringLiteral("-"));
    framework::ui::EnableEdit(*FEditCount, counted);
    // isHidden looks at the label's own state. isVisible would also be false while the dialog is
    // not yet on the screen, and the text would stay old.
    if (!FTxtRange->isHidden())
        FTxtRange->setText(ModifierFramesText(MacSettingText(mac, " ")));
}

// Writes into an existing setting: whatever is not assigned here keeps the caller's value, so pass
// the current setting and not an empty one.
void TFrame_ModifierMac::SaveSettings(TMacSetting &mac) const
{
    mac.SetType = ShownType(FBtnType);
    mac.Offset = static_cast<int>(EditValue(FEditOffset));
    mac.Length = static_cast<int>(EditValue(FEditLength));
    // Enabled is judged only up to the group, so a disabled window or frame around it does not
    // make the count get lost.
    if (FEditCount->isEnabledTo(FGrpSettings))
        mac.Count = EditValue(FEditCount);
}

// Changes the button only. Showing or hiding the group for the new type is done by ShowSettings,
// so the change handler has to save the setting and show it again for that.
void TFrame_ModifierMac::BtnTypeClick()
{
    RunModifierAction(FMainForm, [this] {
        const std::string header = FHeaderName.empty() ? "Ethernet" : FHeaderName;
        int type = ShownType(FBtnType);
        if (!EditType(this, header + " " + FPartName + " Type", type))
            return;
        ShowType(FBtnType, type);
        DoChange();
    });
}

// The new value goes into the edit's text, where SaveSettings finds it; a number outside 0-2 does
// nothing.
void TFrame_ModifierMac::EditClick(int which)
{
    RunModifierAction(FMainForm, [this, which] {
        static const char *const names[] = {"Offset", "Length", "Count"};
        QLineEdit *const edits[] = {FEditOffset, FEditLength, FEditCount};
        if (which < 0 || which > 2)
            return;
        std::int64_t min_value = 1;
        std::int64_t max_value = 1;
        if (which == 0) {
            min_value = 0;
            max_value = 5;
        } else if (which == 1) {
            // Offset and length together must stay within the 6 bytes of the address: offset 2
            // allows up to 4 bytes, offset 5 just one.
            max_value = std::max<std::int64_t>(1, 6 - EditValue(FEditOffset));
        } else {
            // As many values as the counted bytes can hold: length 1 allows 256, length 2 allows
            // 65536 and length 4 allows 4294967296.
            max_value = PowerOfTwo(8 * static_cast<int>(EditValue(FEditLength)));
        }
        const std::string header = FHeaderName.empty() ? "Ethernet" : FHeaderName;
        QLineEdit *edit = edits[which];
        // The limits follow from the other edits, so the value shown can lie outside them. With
        // length 6 and the offset since set to 4, the length keypad starts from 2.
        std::int64_t value = std::clamp(EditValue(edit), min_value, max_value);
        if (!EditDecimal(this, header + " " + FPartName + " " + names[which], min_value, max_value, value,
                         value))
            return;
        edit->setText(QString::number(std::clamp(value, min_value, max_value)));
        DoChange();
    });
}

bool TFrame_ModifierMac::eventFilter(QObject *watched, QEvent *event)
{
    const int which = EditTouched(watched, event, {FEditOffset, FEditLength, FEditCount});
    if (which >= 0) {
        EditClick(which);
        // True ends the event here, so the edit itself does not also handle the click or key that
        // opened the keypad.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Called inside RunModifierAction and after the widgets have the new value. The handler may
// therefore call SaveSettings at once, and an exception it throws is shown as an error while the
// new value stays in place.
void TFrame_ModifierMac::DoChange()
{
    if (FOnChange)
        FOnChange();
}

// ---------------------------------------------------------------- bit figure

TModifierBitFigure::TModifierBitFigure(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PicField"));
    QFont f = font();
    f.setPointSize(kFigureFontSize);
    setFont(f);
}

void TModifierBitFigure::SetRange(int field_size, int offset, int length)
{
    // CellWidth divides by the size, so a size of 0 becomes one cell.
    FFieldSize = std::max(field_size, 1);
    // The offset counts from the leftmost cell, which is the highest bit, and not from bit 0.
    FOffset = offset;
    FLength = length;
    update();
}

int TModifierBitFigure::TextHeight() const
{
    return QFontMetrics(font()).height();
}

// Cells are 4 to 16 pixels wide. At a width of 592, a field of 16 bits gets the limit of 16, one
// of 48 bits gets 12 and one of 128 bits gets 4.
int TModifierBitFigure::CellWidth() const
{
    return std::clamp(width() / FFieldSize, 4, 16);
}

int TModifierBitFigure::CellHeight() const
{
    // The cells take the height left under the line of bit numbers, within 4 to 32 pixels.
    return std::clamp(height() - TextHeight(), 4, 32);
}

QRect TModifierBitFigure::CellRect(int i) const
{
    // Neighbours share their border line: a cell spans one pixel more than
    // its step.
    const int w = CellWidth();
    return {i * w, TextHeight(), w + 1, CellHeight()};
}

// Numbers the first cell and the lowest bit of every byte: a 16-bit field gets 15, 8 and 0.
// paintEvent draws the labels in the rectangles worked out here.
std::vector<TModifierBitFigure::TBitLabel> TModifierBitFigure::Labels() const
{
    std::vector<TBitLabel> labels;
    const int w = CellWidth();
    const int h = TextHeight();
    const QFontMetrics metrics(font());
    for (int i = 0; i < FFieldSize; ++i) {
        const int bit = FFieldSize - 1 - i;
        if (i != 0 && bit % 8 != 0)
            continue;
        TBitLabel label;
        label.Text = QString::number(bit);
        const int text_width = metrics.horizontalAdvance(label.Text);
        // Tested before the last cell, so that a field of one bit gets a single label aligned to
        // the left.
        if (i == 0) {
            label.Alignment = Qt::AlignLeft;
            label.Rect = QRect(0, 0, text_width, h);
        } else if (i == FFieldSize - 1) {
            label.Alignment = Qt::AlignRight;
            // Ends at the right edge of the last cell; a centred number could reach beyond the
            // figure.
            label.Rect = QRect((i + 1) * w - text_width, 0, text_width, h);
        } else {
            label.Alignment = Qt::AlignHCenter;
            // The number may be wider than its cell and then spreads evenly to both sides: 12
            // pixels of text over a 4-pixel cell start 4 pixels to its left.
            label.Rect = QRect(i * w + (w - text_width) / 2, 0, text_width, h);
        }
        labels.push_back(label);
    }
    return labels;
}

void TModifierBitFigure::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QColor shadow = framework::ui::SysColor::BtnShadow;
    const QColor face = framework::ui::SysColor::BtnFace;
    const QColor highlight = palette().color(QPalette::Highlight);
    for (int i = 0; i < FFieldSize; ++i) {
        QRect cell = CellRect(i);
        const int bit = FFieldSize - 1 - i;
        // At a byte boundary the right border moves one pixel left, so that
        // the next cell's left border makes a double line.
        if (bit % 8 == 0 && i != FFieldSize - 1)
            cell.setWidth(cell.width() - 1);
        // Offset 4 and length 8 in a 16-bit field fill cells 4 to 11, which are bits 11 to 4.
        const bool counted = i >= FOffset && i < FOffset + FLength;
        painter.fillRect(cell, counted ? highlight : face);
        painter.setPen(shadow);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so the rectangle is made smaller to keep the border inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    for (const TBitLabel &label : Labels())
        painter.drawText(label.Rect, label.Alignment | Qt::AlignVCenter, label.Text);
}

// ---------------------------------------------------------------- setting frame

TFrame_ModifierSetting::TFrame_ModifierSetting(QWidget *parent, bool show_figure)
    : QFrame(parent), FShowFigure(show_figure)
{
    setObjectName(QStringLiteral("Frame_ModifierSetting"));
    // The extra height is the room for the bit figure under the range group.
    resize(kModifierFramesFrameWidth, show_figure ? 190 : 134);
    dialog::NewLabel(this, "LblOffset", QStringLiteral("Offset"), {0, 4, 52, 20});
    FEditOffset = ModifierFramesNewEdit(this, "EditOffset", {54, 0, 60, kModifierFramesEditHeight}, this);
    dialog::NewLabel(this, "LblLength", QStringLiteral("Length"), {126, 4, 64, 20});
    FEditLength = ModifierFramesNewEdit(this, "EditLength", {194, 0, 60, kModifierFramesEditHeight}, this);
    // Groups everything that type "Off" hides; offset and length stay outside it.
    FGrpRange = new QWidget(this);
    FGrpRange->setObjectName(QStringLiteral("GrpRange"));
    FGrpRange->setGeometry(0, 32, kModifierFramesFrameWidth, 100);
    FEditRangeFrom =
        ModifierFramesNewEdit(FGrpRange, "EditRangeFrom", {0, 0, 230, kModifierFramesEditHeight}, this);
    dialog::NewLabel(FGrpRange, "LblRangeTo", QStringLiteral("to"), {236, 4, 20, 20});
    FEditRangeTo =
        ModifierFramesNewEdit(FGrpRange, "EditRangeTo", {260, 0, 230, kModifierFramesEditHeight}, this);
    FLblRangeBase = dialog::NewLabel(FGrpRange, "LblRangeBase", QString(), {496, 4, 40, 20});
    FLblRangeStep = dialog::NewLabel(FGrpRange, "LblRangeStep", QStringLiteral("Step"), {0, 34, 40, 20});
    FEditRangeStep =
        ModifierFramesNewEdit(FGrpRange, "EditRangeStep", {42, 30, 120, kModifierFramesEditHeight}, this);
    // Only the vertical position and the height of the two alternative lines last; DisplayValues
    // sets their left edge and width to suit the text.
    FTxtRangeAlt1 = dialog::NewLabel(FGrpRange, "TxtRangeAlt1", QString(), {496, 60, 40, 20});
    FTxtRangeAlt2 = dialog::NewLabel(FGrpRange, "TxtRangeAlt2", QString(), {496, 80, 40, 20});
    // Created even when it is not to be shown, because DisplayValues passes the range to it
    // without a check.
    FPicField = new TModifierBitFigure(this);
    FPicField->setGeometry(0, 136, kModifierFramesFrameWidth, 52);
    FPicField->setVisible(false);
    FInfo.SetField(nullptr);
    DisplayValues();
}

TFrame_ModifierSetting::~TFrame_ModifierSetting() = default;

void TFrame_ModifierSetting::SetField(TFrameData *frame_data, const std::string &field_id, int header_size,
                                      bool fix_values)
{
    // No frame data, an empty id and an id that is not found all lead to the same case: the
    // modifier counts in the bits of the whole header.
    TFieldData *field =
        frame_data != nullptr && !field_id.empty() ? frame_data->FindField(field_id) : nullptr;
    if (field != nullptr) {
        // With fix_values the whole of FInfo is handed the new field, as after the operator's
        // choice. Without it only the field's id, size and offset are taken, and the caller
        // follows with SetModifierInfo to supply the stored offset, length and range.
        if (fix_values) {
            FInfo.SetField(field);
        } else {
            FInfo.FieldID = field->Def->ID;
            FInfo.FieldSize = field->Def->Bits;
            FInfo.FieldOffset = field->Offset;
        }
        // The range is edited in the field's own style; every style other than decimal and binary
        // is shown in hexadecimal.
        FValueFormat = field->Def->Style == fsDec ? vfDecimal : field->Def->Style == fsBin ? vfBinary : vfHex;
        FPicField->setVisible(FShowFigure);
    } else {
        FInfo.FieldID.clear();
        // The size is in bytes and the modifier counts bits: a header of 14 bytes gives 112.
        FInfo.FieldSize = header_size * 8;
        FInfo.FieldOffset = 0;
        FValueFormat = vfHex;
        FPicField->setVisible(false);
    }
    FLblRangeBase->setText(QString::fromLatin1(kValueFormatNames[static_cast<std::size_t>(FValueFormat)]));
    DisplayValues();
}

// Takes the values as they are, without FixValues. The field's id, size and offset are not copied,
// so SetField must have set them for the same modifier.
void TFrame_ModifierSetting::SetModifierInfo(const TFieldModifier &src)
{
    FGrpRange->setVisible(src.SetType != ctFixed);
    // The step applies to "Increment" and "Decrement" only; "Random" shows just the two range
    // limits.
    const bool stepped = src.SetType == ctIncrement || src.SetType == ctDecrement;
    FLblRangeStep->setVisible(stepped);
    FEditRangeStep->setVisible(stepped);
    FInfo.SetType = src.SetType;
    FInfo.Offset = src.Offset;
    FInfo.Length = src.Length;
    FInfo.MinValue = src.MinValue;
    FInfo.MaxValue = src.MaxValue;
    FInfo.StepValue = src.StepValue;
    DisplayValues();
}

// The type and the field are left as they are in dest, since the owner of this frame sets them.
void TFrame_ModifierSetting::GetModifierInfo(TFieldModifier &dest) const
{
    dest.Offset = FInfo.Offset;
    dest.Length = FInfo.Length;
    dest.MinValue = FInfo.MinValue;
    dest.MaxValue = FInfo.MaxValue;
    dest.StepValue = FInfo.StepValue;
}

void TFrame_ModifierSetting::DisplayValues()
{
    FEditOffset->setText(QString::number(FInfo.Offset));
    FEditLength->setText(QString::number(FInfo.Length));
    FEditRangeFrom->setText(ModifierFramesText(FormatValue(FInfo.MinValue, FValueFormat, FInfo.Length)));
    FEditRangeTo->setText(ModifierFramesText(FormatValue(FInfo.MaxValue, FValueFormat, FInfo.Length)));
    FEditRangeStep->setText(QString::number(FInfo.StepValue));

    // The range in the two other formats, in the base label's size or
    // smaller until it fits the group.
    QLabel *const alt[] = {FTxtRangeAlt1, FTxtRangeAlt2};
    // One of the three formats is the current one and is skipped, so exactly two labels are filled
    // and the index stays inside the array.
    int n = 0;
    for (int format = vfDecimal; format <= vfBinary; ++format) {
        if (format == FValueFormat)
            continue;
        QLabel *label = alt[n++];
        const QString text =
            ModifierFramesText(std::string(kValueFormatNames[static_cast<std::size_t>(format)]) + " " +
                               FormatValue(FInfo.MinValue, format, FInfo.Length) + " to " +
                               FormatValue(FInfo.MaxValue, format, FInfo.Length));
        QFont f = FLblRangeBase->font();
        const int parent_width = label->parentWidget()->width();
        // A font set in pixels reports no point size; QFontInfo then gives the size really used.
        int size = f.pointSize() > 0 ? f.pointSize() : QFontInfo(f).pointSize();
        int text_width = 0;
        for (;;) {
            f.setPointSize(size);
            text_width = QFontMetrics(f).horizontalAdvance(text);
            if (text_width <= parent_width || size <= kMinAltFontSize)
                break;
            --size;
        }
        label->setFont(f);
        label->setText(text);
        // Lines up with the base label where the text fits, else moves left until it does. In a
        // group 592 wide, a text of 200 starts at 392 instead of 496, and one wider than the group
        // starts at 0.
        const int left = std::max(0, std::min(FLblRangeBase->x(), parent_width - text_width));
        label->setGeometry(left, label->y(), text_width, label->height());
    }
    FPicField->SetRange(FInfo.FieldSize, FInfo.Offset, FInfo.Length);
}

// The first switch takes title, limits and current value from FInfo, the second stores the result
// there. Both must list the same numbers; one that is unknown has already returned in the first.
void TFrame_ModifierSetting::EditClick(int which)
{
    RunModifierAction(FMainForm, [this, which] {
        std::string title;
        std::int64_t min_value = 0;
        std::int64_t max_value = 0;
        std::int64_t value = 0;
        framework::TIntParamFormat format = framework::fpDecimal;
        switch (which) {
        case 0:
            title = "Offset";
            min_value = FInfo.OffsetMin();
            max_value = FInfo.OffsetMax();
            value = FInfo.Offset;
            break;
        case 1:
            title = "Length";
            min_value = FInfo.LengthMin();
            max_value = FInfo.LengthMax();
            value = FInfo.Length;
            break;
        case 2:
        case 3:
            title = which == 2 ? "Value from" : "Value to";
            min_value = FInfo.RangeValueMin();
            max_value = FInfo.RangeValueMax();
            value = which == 2 ? FInfo.MinValue : FInfo.MaxValue;
            // Only the range limits use the field's format; offset, length and step are always
            // decimal.
            format = ParamFormat(FValueFormat);
            break;
        case 4:
            title = "Step";
            min_value = FInfo.RangeStepMin();
            max_value = FInfo.RangeStepMax();
            value = FInfo.StepValue;
            break;
        default:
            return;
        }
        // Nothing can be chosen from an empty range, and std::clamp below requires limits in
        // order.
        if (max_value < min_value)
            return;
        framework::TIntParameter param(0, title, min_value, min_value, max_value, format, 8, 0);
        value = std::clamp(value, min_value, max_value);
        if (!framework::ui::EditIntParameter(this, param, value))
            return;
        switch (which) {
        case 0:
            FInfo.Offset = static_cast<int>(value);
            break;
        case 1:
            FInfo.Length = static_cast<int>(value);
            break;
        case 2:
            FInfo.MinValue = value;
            break;
        case 3:
            FInfo.MaxValue = value;
            break;
        default:
            FInfo.StepValue = value;
            break;
        }
        // This order matters: FixValues works on FInfo after the new value is in, the edits are
        // then written from its result, and the handler runs last so that GetModifierInfo gives it
        // the same values.
        FInfo.FixValues();
        DisplayValues();
        DoChange();
    });
}

bool TFrame_ModifierSetting::eventFilter(QObject *watched, QEvent *event)
{
    // The order of the edits is that of the numbers EditClick takes, 0 for the offset to 4 for the
    // step.
    const int which =
        EditTouched(watched, event, {FEditOffset, FEditLength, FEditRangeFrom, FEditRangeTo, FEditRangeStep});
    if (which >= 0) {
        EditClick(which);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TFrame_ModifierSetting::DoChange()
{
    if (FOnChange)
        FOnChange();
}

// ---------------------------------------------------------------- custom modifier frame

TFrame_ModifierCustom::TFrame_ModifierCustom(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame_ModifierCustom"));
    resize(kModifierFramesFrameWidth, 206);
    FLblName = dialog::NewLabel(this, "LblName", QString(), {0, 4, 80, 20});
    FBtnType = dialog::NewButton(this, "BtnType", QString(), {0, 28, 110, 35});
    FBtnType->SetStyle(framework::ui::btSelect);
    FBtnField = dialog::NewButton(this, "BtnField", QString(), {116, 28, 400, 35});
    FGrpSettings = new TFrame_ModifierSetting(this, false);
    FGrpSettings->setObjectName(QStringLiteral("GrpSettings"));
    FGrpSettings->move(0, 70);
    // A handler set on this frame thus hears of changes to offset, length and range as well as of
    // type and field.
    FGrpSettings->SetOnChange([this] { DoChange(); });
    connect(FBtnType, &TQvPanelButton::OnClick, this, [this] { BtnTypeClick(); });
    connect(FBtnField, &TQvPanelButton::OnClick, this, [this] { BtnFieldClick(); });
    SetPartNo(0);
    ShowType(FBtnType, ctFixed);
    FBtnField->hide();
    FGrpSettings->hide();
}

TFrame_ModifierCustom::~TFrame_ModifierCustom() = default;

void TFrame_ModifierCustom::SetPartNo(int part_no)
{
    FPartNo = part_no;
    // The numbers start at 3 because "Field 1" and "Field 2" are the two MAC address frames.
    FLblName->setText(QStringLiteral("Field ") + QString::number(part_no + 3));
}

void TFrame_ModifierCustom::SetMainForm(framework::TForm_App *main_form)
{
    FMainForm = main_form;
    // The inner frame reports its own errors and needs the same channel window for that.
    FGrpSettings->SetMainForm(main_form);
}

// Keeps the frame data pointer, the field id and the header size for later field clicks and saves.
// The frame data is not owned here and must stay valid until the next call replaces it.
void TFrame_ModifierCustom::ShowSettings(const TFieldModifier &info, TFrameData *frame_data, int header_size)
{
    FFrameData = frame_data;
    FFieldID = info.FieldID;
    FHeaderSize = header_size;
    // What is shown now is what the caller has, so no field choice waits to be saved.
    FFieldChanged = false;
    ShowType(FBtnType, info.SetType);
    FBtnField->setVisible(info.IsActive());
    FGrpSettings->setVisible(info.IsActive());
    if (frame_data != nullptr && !FFieldID.empty()) {
        // Qt takes a single "&" in a button's text as a shortcut mark, so each one in the field's
        // name is doubled.
        FBtnField->setText(ModifierFramesText(frame_data->FieldName(FFieldID, false, " - ") + " (" +
                                              std::to_string(info.FieldSize) + " bits)")
                               .replace(QLatin1Char('&'), QStringLiteral("&&")));
        FBtnField->setEnabled(true);
    } else {
        // Without a field the offset counts from the start of the frame, and the disabled button
        // offers no field to choose.
        FBtnField->setText(QStringLiteral("Top of Frame"));
        FBtnField->setEnabled(false);
    }
    // SetField has to come first: it sets the field's size and the number format, and
    // SetModifierInfo then fills in the stored values and shows them.
    FGrpSettings->SetField(frame_data, FFieldID, header_size, false);
    FGrpSettings->SetModifierInfo(info);
}

void TFrame_ModifierCustom::SaveSettings(TFieldModifier &info)
{
    info.SetType = ShownType(FBtnType);
    // The field is written only if the operator chose another one; otherwise info keeps the field
    // it came with.
    if (!FBtnField->isHidden() && FFieldChanged) {
        // Done before GetModifierInfo, so that the offset, length and range shown in the frame are
        // the last values written.
        info.SetField(FFrameData != nullptr && !FFieldID.empty() ? FFrameData->FindField(FFieldID) : nullptr);
        // The choice is now in info, so a second save does not set the field again.
        FFieldChanged = false;
    }
    FGrpSettings->GetModifierInfo(info);
}

// Like the MAC frame's button, this changes the shown type only; ShowSettings brings the field
// button and the settings in line with it.
void TFrame_ModifierCustom::BtnTypeClick()
{
    RunModifierAction(FMainForm, [this] {
        int type = ShownType(FBtnType);
        if (!EditType(this, FLblName->text().toStdString() + " Type", type))
            return;
        ShowType(FBtnType, type);
        DoChange();
    });
}

void TFrame_ModifierCustom::BtnFieldClick()
{
    RunModifierAction(FMainForm, [this] {
        if (!FOnFieldClick)
            return;
        // The handler works on a copy. An id that comes back unchanged counts as no choice, and
        // nothing is reported.
        std::string field_id = FFieldID;
        FOnFieldClick(*this, FPartNo, field_id);
        if (field_id == FFieldID)
            return;
        FFieldID = field_id;
        // Passes true because the values of the former field need not suit the new one. The
        // button's caption is not changed here but by the next ShowSettings.
        FGrpSettings->SetField(FFrameData, FFieldID, FHeaderSize, true);
        // Set before DoChange, because a handler that calls SaveSettings would otherwise miss the
        // new field.
        FFieldChanged = true;
        DoChange();
    });
}

void TFrame_ModifierCustom::DoChange()
{
    if (FOnChange)
        FOnChange();
}

} // namespace ethernet
