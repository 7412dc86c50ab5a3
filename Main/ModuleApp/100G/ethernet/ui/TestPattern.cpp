/*
 * Builds and runs a settings dialog that edits the first entry of a stream set it owns.
 * InitControls imports the parameters into that set and ties most controls to parameters through
 * links; the Ethernet type and the three gap values have no link and open a keypad from
 * eventFilter. Any change takes one path: StoreEntry reads the controls into the entry, Update
 * recalculates the set, and ShowEntry writes the unlinked controls back. The parameters receive
 * the set only in StoreValues, which reads the controls once more before it exports.
 */
#include "ui/TestPattern.h"

#include "app/EthernetParams.h"
#include "engine/Calc100G.h"
#include "engine/StreamParams.h"
#include "ui/DialogControls.h"
#include "ui/FrmMain.h"

#include "framework/AppBase.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <string>

namespace ethernet
{

namespace
{

using framework::ui::TQvPanelButton;

// Pixel layout shared by the rows: a label starts at 16 and is 200 wide, so it ends at 216 and
// leaves 4 pixels before the values at 220.
constexpr int kLabelLeft = 16;
constexpr int kTestPatternLabelWidth = 200;
constexpr int kValueLeft = 220;
constexpr int kTestPatternRowHeight = 30;
constexpr int kButtonHeight = 35;

// Item ids are always taken for stream 0, which matches Entry(0) that FEntry points to; the two
// have to change together.
std::uint16_t StreamId(int item)
{
    return StreamParamID(0, item);
}

QLabel *TestPatternCaption(QWidget *parent, const char *name, const char *text, int top)
{
    return dialog::NewCaption(parent, name, text, top);
}

QLineEdit *Edit(QWidget *parent, const char *name, const QRect &geometry)
{
    return dialog::NewReadOnlyEdit(parent, name, geometry);
}

// Fills the text with zeros on the left up to six digits, so "1A2B" becomes "001A2B" and an empty
// edit reads as "000000". Longer text comes back unchanged and is caught by the length check in
// ReadMac.
std::string PaddedHex(const QLineEdit &edit)
{
    std::string text = edit.text().toStdString();
    if (text.size() < 6)
        text.insert(0, 6 - text.size(), '0');
    return text;
}

// Joins the two halves into 12 hex digits, for example "1234" and "AB" into "0012340000AB", and
// parses them. The result goes through a local, so when the text is rejected and the exception
// thrown, the caller's address keeps its old value.
void ReadMac(const QLineEdit &hi, const QLineEdit &lo, const std::string &title,
             framework::TMacAddress &address)
{
    const std::string text = PaddedHex(hi) + PaddedHex(lo);
    framework::TMacAddress parsed{};
    if (text.size() != 12 || !framework::TMacAddressParameter::FromDisplayValue(text, parsed))
        throw framework::EParamConvertError(framework::InvalidValueMessage(title, text));
    address = parsed;
}

} // namespace

std::unique_ptr<framework::IFormDialog> TestPatternDialog(TForm_100GMain &owner)
{
    return dialog::OpenSettingDialog<TForm_TestPattern>(owner);
}

// The set has to exist before FEntry is taken, because FEntry points into it and owns nothing. The
// controls are only created here; their values arrive in InitControls.
TForm_TestPattern::TForm_TestPattern(TForm_100GMain &owner) : TForm_DialogBase(owner)
{
    FData = std::make_unique<TStreamData>(owner.Ethernet().StartupMode(), owner.Ethernet().FrameDef());
    FEntry = &FData->Entry(0);
    FormCreate();
}

TForm_TestPattern::~TForm_TestPattern() = default;

// Lays the form out from top to bottom with "top" as a running position: each row is placed at it
// and then moves it on, so a row inserted in between shifts all that follow. Controls that are
// hidden right after creation take no row of their own.
void TForm_TestPattern::FormCreate()
{
    using dialog::NewLabel;
    setObjectName(QStringLiteral("Form_TestPattern"));
    setWindowTitle(QStringLiteral("Stream"));

    // Frame settings.
    int top = 8;
    TestPatternCaption(this, "LblFrameSettings", "Frame Settings", top);
    top += 30;
    // Captures "top" by reference, so each call moves the layout on by one row of 36 pixels, and
    // takes the edit pointers by reference to fill the form's fields. The second edit ends at 220
    // + 106 + 90 = 416, in line with the right edge of the 196 wide error button below.
    const auto mac_row = [this, &top](const char *label_name, const char *text, const char *hi_name,
                                      const char *lo_name, QLineEdit *&hi, QLineEdit *&lo) {
        NewLabel(this, label_name, QString::fromLatin1(text),
                 {kLabelLeft, top, kTestPatternLabelWidth, kTestPatternRowHeight});
        hi = Edit(this, hi_name, {kValueLeft, top, 90, kTestPatternRowHeight});
        NewLabel(this, (std::string(label_name) + "Dash").c_str(), QStringLiteral("-"),
                 {kValueLeft + 94, top, 10, kTestPatternRowHeight});
        lo = Edit(this, lo_name, {kValueLeft + 106, top, 90, kTestPatternRowHeight});
        top += 36;
    };
    mac_row("LblMacDa", "Destination MAC Address", "EditMacDaHi", "EditMacDaLo", FEditMacDaHi, FEditMacDaLo);
    mac_row("LblMacSa", "Source MAC Address", "EditMacSaHi", "EditMacSaLo", FEditMacSaHi, FEditMacSaLo);
    NewLabel(this, "LblEtherType", QStringLiteral("Ethernet Type"),
             {kLabelLeft, top, kTestPatternLabelWidth, kTestPatternRowHeight});
    FEditEtherType = Edit(this, "EditEtherType", {kValueLeft, top, 90, kTestPatternRowHeight});
    // This edit has no parameter link, so the filter is what turns a click or Enter on it into the
    // keypad.
    FEditEtherType->installEventFilter(this);
    NewLabel(this, "LblDataField", QStringLiteral("Data Field"),
             {kValueLeft + 110, top, 90, kTestPatternRowHeight})
        ->hide();
    NewLabel(this, "TxtDataFieldFixed", QStringLiteral("PRBS31"),
             {kValueLeft + 200, top, 90, kTestPatternRowHeight})
        ->hide();
    top += 36;
    NewLabel(this, "LblErrorType", QStringLiteral("Error Insertion"),
             {kLabelLeft, top, kTestPatternLabelWidth, kTestPatternRowHeight});
    FBtnErrorType = dialog::NewStyledButton(this, "BtnErrorType", QStringLiteral("Error Insertion"),
                                            {kValueLeft, top, 196, kButtonHeight}, framework::ui::btSelect);
    top += 48;

    // Frame size.
    TestPatternCaption(this, "LblFrameSize", "Frame Size", top);
    top += 30;
    FBtnFrameSizeType = dialog::NewStyledButton(
        this, "BtnFrameSizeType", QString(), {kLabelLeft, top, 120, kButtonHeight}, framework::ui::btSelect);
    FEditFrameSizeFixed = Edit(this, "EditFrameSizeFixed", {150, top, 80, kTestPatternRowHeight});
    NewLabel(this, "LblFrameSizeFixedUnit", QStringLiteral("byte"), {234, top, 40, kTestPatternRowHeight});
    NewLabel(this, "LblFrameSizeBetween", QStringLiteral("between"), {274, top, 74, kTestPatternRowHeight});
    FEditFrameSizeMin = Edit(this, "EditFrameSizeMin", {350, top, 80, kTestPatternRowHeight});
    NewLabel(this, "LblFrameSizeAnd", QStringLiteral("and"), {434, top, 30, kTestPatternRowHeight});
    FEditFrameSizeMax = Edit(this, "EditFrameSizeMax", {466, top, 80, kTestPatternRowHeight});
    NewLabel(this, "LblFrameSizeUnit", QStringLiteral("byte"), {550, top, 40, kTestPatternRowHeight});
    Edit(this, "EditFrameSizeAve", {466, top, 80, kTestPatternRowHeight})->hide();
    top += 48;

    // Stream control: the gap.
    TestPatternCaption(this, "LblStreamControl", "Stream Control", top);
    top += 30;
    FBtnGapSizeUnit = dialog::NewStyledButton(this, "BtnGapSizeUnit", QString(),
                                              {kLabelLeft, top, 180, kButtonHeight}, framework::ui::btSelect);
    FBtnGapSizeType = dialog::NewStyledButton(this, "BtnGapSizeType", QString(),
                                              {206, top, 120, kButtonHeight}, framework::ui::btSelect);
    dialog::NewStyledButton(this, "BtnDurationType", QString(), {340, top, 120, kButtonHeight},
                            framework::ui::btSelect)
        ->hide();
    Edit(this, "EditDuration", {470, top, 100, kTestPatternRowHeight})->hide();
    top += 44;
    const char *const edit_names[3] = {"EditGapSizeFixed", "EditGapSizeMin", "EditGapSizeMax"};
    const char *const unit_names[3] = {"LblGapUnitFixed", "LblGapUnitMin", "LblGapUnitMax"};
    const int lefts[3] = {kLabelLeft, 292, 450};
    NewLabel(this, "LblGapSizeBetween", QStringLiteral("between"), {222, top, 68, kTestPatternRowHeight});
    NewLabel(this, "LblGapSizeAnd", QStringLiteral("and"),
             {222, top + kTestPatternRowHeight + 6, 68, kTestPatternRowHeight});
    // The index is also the TGapInput value the handlers cast it to: 0 for the fixed gap, 1 for
    // the minimum, 2 for the maximum. The order of the names and fields must therefore follow that
    // enumeration. The maximum sits 36 pixels below the minimum, at the same left position of 292.
    for (std::size_t i = 0; i < FEditGapSize.size(); ++i) {
        const int row_top = i == 2 ? top + kTestPatternRowHeight + 6 : top;
        const int left = i == 2 ? lefts[1] : lefts[i];
        QLineEdit *edit = Edit(this, edit_names[i], {left, row_top, 150, kTestPatternRowHeight});
        edit->setProperty("Tag", static_cast<int>(i));
        edit->installEventFilter(this);
        FEditGapSize[i] = edit;
        FLblGapUnit[i] =
            NewLabel(this, unit_names[i], QString(), {left + 154, row_top, 56, kTestPatternRowHeight});
    }
    Edit(this, "EditGapSizeAve",
         {lefts[1], top + 2 * (kTestPatternRowHeight + 6), 150, kTestPatternRowHeight})
        ->hide();
    top += 2 * (kTestPatternRowHeight + 6) + 8;
    // The steps above add up to 426: the gap edits start at 346, and two rows of 36 plus a margin
    // of 8 follow. That is above the floor of 213, so the height follows the layout.
    setFixedSize(712, std::max(top, 213));
}

// Works in a fixed order: import the parameters, update the set, bind the links, show their
// values, attach the change handler, then fill the unlinked controls. The links must be complete
// before ShowEntry, which looks some of them up to enable or disable their edits.
void TForm_TestPattern::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    const TStreamParams stream_params(params, StreamParamID, StreamModifierParamID);
    FData->ImportParams(stream_params);
    FData->Update();
    // Taken again after the import, so the pointer does not depend on the entries having stayed
    // where they were.
    FEntry = &FData->Entry(0);

    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Drops earlier links, so that running the initialisation again does not bind a control twice.
    links.Clear();
    // The MAC link needs the concrete parameter type. A parameter of another kind raises an
    // exception with its id here instead of being used through a wrong cast.
    const auto mac = [&params](int item) -> framework::TMacAddressParameter & {
        auto *p =
            dynamic_cast<framework::TMacAddressParameter *>(&dialog::RequireParam(params, StreamId(item)));
        if (p == nullptr)
            throw framework::EParameterError("Parameter " + std::to_string(StreamId(item)) +
                                             " is not a MAC address");
        return *p;
    };
    links.Add(
        std::make_unique<framework::ui::TParamLink_Mac>(mac(stream_item::kDA), *FEditMacDaHi, *FEditMacDaLo));
    links.Add(
        std::make_unique<framework::ui::TParamLink_Mac>(mac(stream_item::kSA), *FEditMacSaHi, *FEditMacSaLo));
    links.AddLink(dialog::RequireParam(params, StreamId(stream_item::kErrorInsertion)), *FBtnErrorType);
    links.AddLink(dialog::RequireParam(params, StreamId(stream_item::kFrameSizeType)), *FBtnFrameSizeType);
    links.AddLink(dialog::RequireParam(params, StreamId(stream_item::kFrameSizeValue)), *FEditFrameSizeFixed);
    links.AddLink(dialog::RequireParam(params, StreamId(stream_item::kFrameSizeMin)), *FEditFrameSizeMin);
    links.AddLink(dialog::RequireParam(params, StreamId(stream_item::kFrameSizeMax)), *FEditFrameSizeMax);
    links.AddLink(dialog::RequireParam(params, StreamId(stream_item::kGapSizeType)), *FBtnGapSizeType);
    // Unlike the items above, the unit is not a stream item: StoreEntry puts it into the set's
    // settings, not into the entry.
    links.AddLink(dialog::RequireParam(params, ID_CONTROL_UNIT), *FBtnGapSizeUnit);
    links.ShowValues();
    // Attached only after the values are shown. Otherwise a change raised while filling the
    // controls could run EntryChanged with the Ethernet type edit still empty, which StoreEntry
    // rejects.
    links.SetOnChange([this](framework::ui::TParamLink &) { Guarded([this] { EntryChanged(); }); });
    ShowEntry();
}

// Writes the controls that no link fills and enables the edits that suit the chosen gap and size
// types. It reads the entry alone, so it has to follow Update whenever the entry was changed.
void TForm_TestPattern::ShowEntry()
{
    const TStreamEntry &entry = *FEntry;
    FEditEtherType->setText(
        QString::asprintf("%04X", static_cast<unsigned>(entry.HeaderPattern.GetEtherType())));
    // The unit is the entry's input unit, not the control unit just picked, because the gap
    // numbers are held in it. StoreEntry relies on the shown texts being in this same unit.
    const QString unit = QString::fromLatin1(GapUnitInfo[entry.GapInputUnit].UnitName);
    const std::array<double, 3> gaps = {entry.GapInputValue, entry.GapInputMin, entry.GapInputMax};
    for (std::size_t i = 0; i < FEditGapSize.size(); ++i) {
        // StoreEntry parses with the precision from this same call, so display and reading must
        // keep using one source for the decimals.
        const int decimals = GapKeypadLimits(entry, static_cast<TGapInput>(i)).Precision;
        FEditGapSize[i]->setText(
            QString::fromStdString(framework::TRealParameter::ToDisplayValue(gaps[i], decimals)));
        FLblGapUnit[i]->setText(unit);
    }
    // Type 0 is the fixed gap: it enables the first edit and disables the minimum and maximum; any
    // other type does the reverse. The frame size below follows the same rule.
    const bool fixed_gap = entry.GapSizeType == 0;
    framework::ui::EnableEdit(*FEditGapSize[0], fixed_gap);
    framework::ui::EnableEdit(*FEditGapSize[1], !fixed_gap);
    framework::ui::EnableEdit(*FEditGapSize[2], !fixed_gap);
    const bool fixed_size = entry.FrameSizeType == 0;
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // These edits are switched through their links, and one without a link is left as it is.
    if (framework::ui::TParamLink *l = links.FindFromID(StreamId(stream_item::kFrameSizeValue)))
        l->SetEnabled(fixed_size);
    for (int item : {stream_item::kFrameSizeMin, stream_item::kFrameSizeMax})
        if (framework::ui::TParamLink *l = links.FindFromID(StreamId(item)))
            l->SetEnabled(!fixed_size);
}

// Reads every control into the entry and throws at the first text it can't convert. Fields before
// that point are already stored and later ones keep their values, so callers must not go on to
// Update or export after an exception.
void TForm_TestPattern::StoreEntry()
{
    TStreamEntry &entry = *FEntry;
    const framework::ui::TParamLinkMgr &links = ParamLinks();
    // Without a link for the id, the fallback returns the field's current value, so the assignment
    // changes nothing.
    const auto value = [&links](std::uint16_t id, std::int64_t fallback) {
        return links.FindFromID(id) != nullptr ? links.GetIntValue(id) : fallback;
    };
    ReadMac(*FEditMacDaHi, *FEditMacDaLo, "Destination MAC Address", entry.DA.Value);
    ReadMac(*FEditMacSaHi, *FEditMacSaLo, "Source MAC Address", entry.SA.Value);
    bool ok = false;
    const unsigned ether_type = FEditEtherType->text().toUInt(&ok, 16);
    // The range check comes before the cast to 16 bits, which would otherwise turn 10800 into 0800
    // unnoticed. Empty text fails the conversion and is rejected as well.
    if (!ok || ether_type > 0xFFFF)
        throw framework::EParamConvertError(
            framework::InvalidValueMessage("Ethernet Type", FEditEtherType->text().toStdString()));
    // The test frame is the addresses, this type and the test data: a custom
    // pattern of the type alone.
    entry.HeaderPattern.SetEtherType(static_cast<std::uint16_t>(ether_type));
    entry.ErrorInsertion =
        static_cast<int>(value(StreamId(stream_item::kErrorInsertion), entry.ErrorInsertion));
    entry.FrameSizeType = static_cast<int>(value(StreamId(stream_item::kFrameSizeType), entry.FrameSizeType));
    entry.FrameSizeValue =
        static_cast<int>(value(StreamId(stream_item::kFrameSizeValue), entry.FrameSizeValue));
    entry.FrameSizeMin = static_cast<int>(value(StreamId(stream_item::kFrameSizeMin), entry.FrameSizeMin));
    entry.FrameSizeMax = static_cast<int>(value(StreamId(stream_item::kFrameSizeMax), entry.FrameSizeMax));
    entry.GapSizeType = static_cast<int>(value(StreamId(stream_item::kGapSizeType), entry.GapSizeType));
    // Clamped before the cast, so a number outside the enumeration can't become a unit.
    FData->Setting.GapUnit = static_cast<TGapUnit>(
        std::clamp<std::int64_t>(value(ID_CONTROL_UNIT, FData->Setting.GapUnit), gtByte, gtSec));
    // The gap texts are in the unit they were shown in, the entry's input
    // unit; Update re-expresses them when the control unit changed.
    const std::array<double *, 3> gaps = {&entry.GapInputValue, &entry.GapInputMin, &entry.GapInputMax};
    const char *const what[3] = {"Value", "Min", "Max"};
    // All three texts are parsed whatever the gap type is, so a disabled edit must hold a valid
    // number too.
    for (std::size_t i = 0; i < FEditGapSize.size(); ++i) {
        const std::string text = FEditGapSize[i]->text().toStdString();
        const int decimals = GapKeypadLimits(entry, static_cast<TGapInput>(i)).Precision;
        try {
            *gaps[i] = framework::TRealParameter::FromDisplayValue(text, decimals);
        } catch (const framework::EConvertError &) {
            // Raised again with the unit's caption and "Value", "Min" or "Max", so the error box
            // tells which of the three edits is meant.
            throw framework::EParamConvertError(framework::InvalidValueMessage(
                std::string(GapUnitInfo[entry.GapInputUnit].Caption) + " " + what[i], text));
        }
    }
}

// The common end of every change. ShowEntry comes last because Update may have converted the gaps
// to a new unit, and the texts must match it before the next StoreEntry reads them. If StoreEntry
// throws, the other two steps are skipped and the typed text stays in view.
void TForm_TestPattern::EntryChanged()
{
    StoreEntry();
    FData->Update();
    ShowEntry();
}

// Stores the controls again instead of relying on the last EntryChanged, which may have ended in
// an error. An exception from StoreEntry leaves before the export, so the parameters stay
// untouched, and it passes to the caller because Guarded is not used here.
bool TForm_TestPattern::StoreValues()
{
    StoreEntry();
    FData->Update();
    TStreamParams stream_params(*Parameters(), StreamParamID, StreamModifierParamID);
    FData->ExportParams(stream_params);
    return true;
}

// Opens the keypad on the shown value, or on the entry's value when the text isn't valid hex.
// Cancelling leaves everything as it was. EntryChanged is called by hand, since no link reports
// the new text.
void TForm_TestPattern::EditEtherTypeClick()
{
    // A local parameter that serves only to give the keypad its title, hex format and limits.
    framework::TIntParameter param(0, "Ethernet Type", 0, 0, 0xFFFF, framework::fpHex, 2, 0);
    bool ok = false;
    std::int64_t value = FEditEtherType->text().toUInt(&ok, 16);
    if (!ok)
        value = FEntry->HeaderPattern.GetEtherType();
    param.SetValue(std::clamp<std::int64_t>(value, 0, 0xFFFF));
    if (!framework::ui::EditIntParameter(this, param, value))
        return;
    FEditEtherType->setText(
        QString::asprintf("%04X", static_cast<unsigned>(std::clamp<std::int64_t>(value, 0, 0xFFFF))));
    EntryChanged();
}

// Starts the keypad from the entry's number, not from the edit's text. The accepted value goes
// back as text with the precision StoreEntry will parse it with, and reaches the entry through
// EntryChanged.
void TForm_TestPattern::EditGapSizeClick(TGapInput input)
{
    QLineEdit *edit = EditGapSize(input);
    // Qt drops input for a disabled widget in the widget's own event handling, which comes after
    // event filters, so the filter has to be backed by this check.
    if (!edit->isEnabled())
        return;
    const TStreamEntry &entry = *FEntry;
    const std::array<double, 3> gaps = {entry.GapInputValue, entry.GapInputMin, entry.GapInputMax};
    double value = gaps[static_cast<std::size_t>(input)];
    if (!EditGapWithKeypad(this, entry, input, value))
        return;
    edit->setText(QString::fromStdString(
        framework::TRealParameter::ToDisplayValue(value, GapKeypadLimits(entry, input).Precision)));
    EntryChanged();
}

// Serves both the left click and Enter. It runs guarded because it is called from an event filter,
// and Qt does not support exceptions thrown through its event delivery.
void TForm_TestPattern::OnEditKeyDown(QObject *watched)
{
    Guarded([this, watched] {
        if (watched == FEditEtherType)
            EditEtherTypeClick();
        for (std::size_t i = 0; i < FEditGapSize.size(); ++i)
            if (watched == FEditGapSize[i])
                EditGapSizeClick(static_cast<TGapInput>(i));
    });
}

bool TForm_TestPattern::eventFilter(QObject *watched, QEvent *event)
{
    const bool ours = watched == FEditEtherType ||
                      std::find(FEditGapSize.begin(), FEditGapSize.end(), watched) != FEditGapSize.end();
    if (!ours)
        return TForm_DialogBase::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            OnEditKeyDown(watched);
        // The release is not consumed, so the edit still finishes its own mouse handling.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The mask leaves out the keypad modifier, so Enter on the numeric pad works like Return,
        // while Shift, Ctrl or Alt with either key does not open the keypad.
        if (enter && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
            OnEditKeyDown(watched);
            // Consumed, because an Enter passed on could reach the dialog and press its default
            // button.
            return true;
        }
    }
    return false;
}

// Turns a framework exception into the error box and lets any other type pass. The action ends at
// the throw, so its remaining steps do not run.
void TForm_TestPattern::Guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const framework::Exception &e) {
        ShowError(e.Message());
    }
}

// Without an application instance the text is dropped and nothing is shown.
void TForm_TestPattern::ShowError(const std::string &text) const
{
    if (framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(OwnerForm()), text);
}

} // namespace ethernet
