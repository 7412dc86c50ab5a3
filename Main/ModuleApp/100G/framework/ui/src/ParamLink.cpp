/*
 * Ties parameters to the controls that show them. A link works with three copies of a value: the
 * parameter's own, the link's current value and the control's content; ShowValue moves it towards
 * the control and SaveValue back into the parameter. The edits are read-only, so input comes
 * through pop-up windows, which a click or Enter opens and which change the current value but not
 * the parameter. TParamLinkMgr owns the links, shows or saves them together and passes on their
 * change reports. The helpers at the end lock the owning form around each pop-up and convert
 * values to and from its request.
 */
#include "framework/ui/ParamLink.h"

#include "framework/ui/Buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../../src/ManagerCalls.h"
#include "framework/Exception.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

namespace framework::ui
{

// ---------------------------------------------------------------- TParamLink

TParamLink::~TParamLink() = default;

std::uint16_t TParamLink::ID() const
{
    return FParameter->ID();
}

// Reports a change made by the user to the manager. A link that was never added, or was removed,
// has no owner and stays silent.
void TParamLink::Changed()
{
    if (FOwner != nullptr)
        FOwner->DoChange(*this);
}

QWidget *TParamLink::OwnerWindow() const
{
    return FOwner != nullptr ? FOwner->OwnerWindow() : nullptr;
}

// ----------------------------------------------------------- TParamLink_Edit

class TParamLink_Edit::Filter : public QObject
{
  public:
    // The link owns its filter, so the reference stays valid for the filter's whole life.
    explicit Filter(TParamLink_Edit &link) : FLink(link) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // The release is not consumed, so the edit still finishes its own mouse handling.
            FLink.OpenEditor(watched);
            return false;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // Enter on the numeric pad carries Qt's keypad modifier, which is left out of this
            // test so that it works like the main Enter key.
            const bool shifted =
                (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
            if (FLink.EditKeyDown(watched, key->key(), shifted))
                return true;
            const QByteArray text = key->text().toLatin1();
            // Control characters and keys without text skip validation and go on to the edit. For
            // the others just zero or non-zero counts here: zero swallows the key.
            if (text.size() == 1 && static_cast<unsigned char>(text[0]) >= 32)
                return FLink.EditKeyPress(watched, text[0]) == 0;
            return false;
        }
        default:
            return false;
        }
    }

  private:
    TParamLink_Edit &FLink;
};

TParamLink_Edit::TParamLink_Edit(TParameter &param, QLineEdit &edit)
    : TParamLink(param), FEdit(&edit), FFilter(std::make_unique<Filter>(*this))
{
}

// The form may have deleted some edits already; the guarded pointers show that, and those edits
// are skipped.
TParamLink_Edit::~TParamLink_Edit()
{
    for (const auto &edit : FInstalledEvents)
        if (!edit.isNull())
            edit->removeEventFilter(FFilter.get());
}

// The order of calls sets the index that EditIndex and EditAt use, so links with several edits
// must install them in field order. Read-only stops typing but not setText, which the pop-ups and
// Update rely on.
void TParamLink_Edit::InstallEvents(QLineEdit &edit)
{
    edit.installEventFilter(FFilter.get());
    edit.setReadOnly(true);
    FInstalledEvents.emplace_back(&edit);
}

// Gives -1 for an object that was never installed, which the multi-edit links take as a reason to
// open nothing.
int TParamLink_Edit::EditIndex(QObject *sender) const
{
    for (std::size_t i = 0; i < FInstalledEvents.size(); ++i)
        if (FInstalledEvents[i].data() == sender)
            return static_cast<int>(i);
    return -1;
}

// An index out of range throws, while an edit that has been deleted gives null; Text and SetText
// accept that null.
QLineEdit *TParamLink_Edit::EditAt(int index) const
{
    return FInstalledEvents.at(static_cast<std::size_t>(index)).data();
}

bool TParamLink_Edit::GetEnabled() const
{
    return !FEdit.isNull() && FEdit->isEnabled();
}

void TParamLink_Edit::SetEnabled(bool enabled)
{
    if (!FEdit.isNull())
        EnableEdit(*FEdit, enabled);
}

char TParamLink_Edit::EditKeyPress(QObject *sender, char key)
{
    (void)sender;
    return static_cast<unsigned char>(key) >= 32 ? ValidateChar(key) : key;
}

// Returning true makes the filter consume the key, so the same Enter does not also press the
// dialog's default button.
bool TParamLink_Edit::EditKeyDown(QObject *sender, int key, bool shifted)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !shifted) {
        OpenEditor(sender);
        return true;
    }
    return false;
}

void EnableEdit(QLineEdit &edit, bool enabled)
{
    edit.setEnabled(enabled);
    // The window colour when enabled, the button face when not.
    QPalette palette = edit.palette();
    // The colours come from the application's palette and not from the edit's own, whose Base may
    // already have been replaced by an earlier call.
    const QPalette standard = QApplication::palette(&edit);
    palette.setColor(QPalette::Base, standard.color(enabled ? QPalette::Base : QPalette::Button));
    edit.setPalette(palette);
}

namespace
{

// Returns 0 for anything but a hex digit: 'c' becomes 'C', 'g' becomes 0.
char UpperHex(char key)
{
    if (key >= 'a' && key <= 'f')
        return static_cast<char>(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'F'))
        return key;
    return 0;
}

std::string Text(const QLineEdit *edit)
{
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

void SetText(QLineEdit *edit, const std::string &text)
{
    if (edit != nullptr)
        edit->setText(QString::fromStdString(text));
}

// "1A" with width 6 becomes "00001A"; text that is already long enough is returned unchanged,
// never cut.
std::string PadLeft(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// Opens the keypad on one edit of a multi-edit link through a private
// integer parameter; true when a value was taken.
bool EditPart(QWidget *owner, const std::string &title, TIntParamFormat format, std::int64_t max_value,
              QLineEdit &edit, int width)
{
    // A throwaway parameter carries the title, format and range 0 to max_value, so one part of an
    // address can use the same keypad path as a real integer parameter.
    TIntParameter part(0, title, 0, 0, max_value, format, 4, 0);
    std::int64_t value = 0;
    try {
        // Empty or unreadable text must not block the keypad, so editing then starts from 0.
        value = part.FromDisplayValue(edit.text().toStdString());
    } catch (const EParameterError &) {
        value = 0;
    } catch (const EConvertError &) {
        value = 0;
    }
    if (!EditIntParameter(owner, part, value))
        return false;
    char buf[32];
    // Hex parts keep their leading zeros, so 1Ah with width 6 is written as "00001A"; decimal
    // parts are written without padding.
    if (format == fpHex)
        std::snprintf(buf, sizeof buf, "%0*llX", width, static_cast<unsigned long long>(value));
    else
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    edit.setText(QString::fromLatin1(buf));
    edit.selectAll();
    return true;
}

} // namespace

// ------------------------------------------------------------ TParamLink_Int

TParamLink_Int::TParamLink_Int(TIntParameter &param, QLineEdit &edit)
    : TParamLink_Edit(param, edit), FIntParameter(&param)
{
    InstallEvents(edit);
    edit.setMaxLength(param.GetDigits(true));
}

// Throws when the text cannot be converted. The assignment comes last, so the previous current
// value survives the failure, and OpenEditor builds on that.
void TParamLink_Int::FetchValue()
{
    FCurrentValue = FIntParameter->FromDisplayValue(Text(Edit()));
}

void TParamLink_Int::ShowValue()
{
    FCurrentValue = FIntParameter->Value();
    Update();
}

void TParamLink_Int::Update()
{
    SetText(Edit(), FIntParameter->ToDisplayValue(FCurrentValue));
}

void TParamLink_Int::OpenEditor(QObject *sender)
{
    (void)sender;
    // A field that cannot be converted is no obstacle here: the keypad opens with the last good
    // value instead.
    try {
        FetchValue();
    } catch (const EParameterError &) {
    } catch (const EConvertError &) {
    }
    // A confirmed value goes to the link and the field only. The parameter keeps its old value
    // until SaveValue, so a dialog can still be cancelled.
    if (EditIntParameter(OwnerWindow(), *FIntParameter, FCurrentValue)) {
        Update();
        if (Edit() != nullptr)
            Edit()->selectAll();
        Changed();
    }
}

// Converting first means that bad text throws before the parameter is touched.
void TParamLink_Int::SaveValue()
{
    FetchValue();
    FIntParameter->SetValue(FCurrentValue);
}

std::int64_t TParamLink_Int::IntValue()
{
    FetchValue();
    return FCurrentValue;
}

char TParamLink_Int::ValidateChar(char key)
{
    if (!FIntParameter->IsValidChar(key))
        return 0;
    return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
}

// Returns true if the value had to be moved: a current value of 250 with a new range of 0 to 100
// becomes 100. The new range goes to the parameter at once, the clamped value stays in the link,
// and Changed is not called, so the caller has to act on the result. min_value must not exceed
// max_value, as std::clamp requires.
bool TParamLink_Int::AdjustRange(std::int64_t min_value, std::int64_t max_value)
{
    FIntParameter->SetRange(min_value, max_value);
    FetchValue();
    std::int64_t clamped = std::clamp(FCurrentValue, min_value, max_value);
    if (clamped == FCurrentValue)
        return false;
    FCurrentValue = clamped;
    Update();
    return true;
}

// ----------------------------------------------------------- TParamLink_Real

TParamLink_Real::TParamLink_Real(TRealParameter &param, QLineEdit &edit)
    : TParamLink_Edit(param, edit), FRealParameter(&param)
{
    InstallEvents(edit);
    edit.setMaxLength(param.GetDigits(true));
}

void TParamLink_Real::FetchValue()
{
    FCurrentValue = FRealParameter->FromDisplayValue(Text(Edit()));
}

void TParamLink_Real::ShowValue()
{
    FCurrentValue = FRealParameter->Value();
    Update();
}

void TParamLink_Real::Update()
{
    SetText(Edit(), FRealParameter->ToDisplayValue(FCurrentValue));
}

void TParamLink_Real::OpenEditor(QObject *sender)
{
    (void)sender;
    try {
        FetchValue();
    } catch (const EParameterError &) {
    } catch (const EConvertError &) {
    }
    if (EditRealParameter(OwnerWindow(), *FRealParameter, FCurrentValue)) {
        Update();
        Changed();
    }
}

void TParamLink_Real::SaveValue()
{
    FetchValue();
    FRealParameter->SetValue(FCurrentValue);
}

char TParamLink_Real::ValidateChar(char key)
{
    return FRealParameter->IsValidChar(key) ? key : 0;
}

// ------------------------------------------------------------ TParamLink_Str

TParamLink_Str::TParamLink_Str(TStringParameter &param, QLineEdit &edit)
    : TParamLink_Edit(param, edit), FStringParameter(&param)
{
    InstallEvents(edit);
    // Without a positive limit the edit keeps Qt's own default length.
    if (param.MaxLength() > 0)
        edit.setMaxLength(param.MaxLength());
}

void TParamLink_Str::FetchValue()
{
    FCurrentValue = Text(Edit());
}

void TParamLink_Str::ShowValue()
{
    FCurrentValue = FStringParameter->Value();
    Update();
}

void TParamLink_Str::Update()
{
    SetText(Edit(), FCurrentValue);
}

void TParamLink_Str::OpenEditor(QObject *sender)
{
    (void)sender;
    FetchValue();
    if (EditStringParameter(OwnerWindow(), *FStringParameter, FCurrentValue)) {
        Update();
        if (Edit() != nullptr)
            Edit()->selectAll();
        Changed();
    }
}

void TParamLink_Str::SaveValue()
{
    FetchValue();
    FStringParameter->SetValue(FCurrentValue);
}

// ----------------------------------------------------------- TParamLink_List

namespace
{

// A check box, a checkable button or a toggle panel button.
bool IsToggleButton(QAbstractButton &button)
{
    // The panel button is asked first because its style, not Qt's checkable flag, decides whether
    // it toggles.
    if (auto *panel = qobject_cast<TQvPanelButton *>(&button))
        return panel->Style() == btToggle;
    return qobject_cast<QCheckBox *>(&button) != nullptr || button.isCheckable();
}

bool ButtonChecked(const QAbstractButton &button)
{
    if (auto *panel = qobject_cast<const TQvPanelButton *>(&button))
        return panel->Checked();
    return button.isChecked();
}

void SetButtonChecked(QAbstractButton &button, bool checked)
{
    if (auto *panel = qobject_cast<TQvPanelButton *>(&button))
        panel->SetChecked(checked);
    else
        button.setChecked(checked);
}

} // namespace

TParamLink_List::TParamLink_List(TListParameter &param, QAbstractButton &button, int columns,
                                 bool hide_disabled_item)
    : TParamLink(param), FListParameter(&param), FButton(&button), FIsToggle(IsToggleButton(button)),
      FCurrentValue(param.SelectedIndex()), FListColumns(columns), FHideDisabledItem(hide_disabled_item)
{
    // Buttons of the own family report through OnClick, others through Qt's clicked. The lambda
    // captures this without a context object, so Qt cannot drop the connection when the link dies;
    // the stored handle lets the destructor do it.
    if (auto *own = qobject_cast<TQvButtonBase *>(&button))
        FClick = QObject::connect(own, &TQvButtonBase::OnClick, [this] { Click(); });
    else
        FClick = QObject::connect(&button, &QAbstractButton::clicked, [this] { Click(); });
}

TParamLink_List::~TParamLink_List()
{
    QObject::disconnect(FClick);
}

bool TParamLink_List::GetEnabled() const
{
    return !FButton.isNull() && FButton->isEnabled();
}

void TParamLink_List::SetEnabled(bool enabled)
{
    if (!FButton.isNull())
        FButton->setEnabled(enabled);
}

// A toggle stands for items 0 and 1 of the list. An ordinary button just shows a caption, so the
// current index is already the value and nothing is read back.
void TParamLink_List::FetchValue()
{
    if (FIsToggle && !FButton.isNull())
        FCurrentValue = ButtonChecked(*FButton) ? 1 : 0;
}

void TParamLink_List::ShowValue()
{
    FCurrentValue = FListParameter->SelectedIndex();
    Update();
}

void TParamLink_List::Update()
{
    if (FButton.isNull())
        return;
    // Qt reads a single '&' in a button text as a shortcut mark, so it is doubled: "A&B" is set as
    // "A&&B" and drawn as "A&B". An index outside the list leaves the caption empty.
    std::string caption;
    if (FCurrentValue >= 0 && FCurrentValue < FListParameter->ListCount())
        for (char c : FListParameter->ListItem(FCurrentValue)) {
            caption += c;
            if (c == '&')
                caption += '&';
        }
    FButton->setText(QString::fromStdString(caption));
    if (FIsToggle)
        SetButtonChecked(*FButton, FCurrentValue != 0);
}

void TParamLink_List::SaveValue()
{
    FetchValue();
    FListParameter->SetSelectedIndex(FCurrentValue);
}

std::int64_t TParamLink_List::IntValue()
{
    return FListParameter->ItemValue(FCurrentValue);
}

void TParamLink_List::Click()
{
    if (FIsToggle) {
        // The button has already changed its state by now. Update then exchanges the caption for
        // the item that matches it.
        FetchValue();
        Update();
        Changed();
    } else {
        OpenEditor(FButton.data());
    }
}

void TParamLink_List::OpenEditor(QObject *sender)
{
    (void)sender;
    if (EditListParameter(OwnerWindow(), *FListParameter, FCurrentValue, FHideDisabledItem, FListColumns)) {
        Update();
        Changed();
    }
}

// Moves the selection off a disabled item and returns true if it changed. The preferred item is
// the one for default_value, with a negative number meaning no preference; otherwise the search
// goes forward and wraps. With four items, just item 1 enabled and item 3 current, it steps 3, 0,
// 1. The caller has to report the change, since Changed is not called.
bool TParamLink_List::AdjustSelection(std::int64_t default_value)
{
    const int count = FListParameter->ListCount();
    if (count == 0 || FListParameter->ItemEnabled(FCurrentValue))
        return false;
    int next = FCurrentValue;
    if (default_value >= 0) {
        const int index = FListParameter->IndexOfValue(static_cast<int>(default_value));
        if (index >= 0 && FListParameter->ItemEnabled(index))
            next = index;
    }
    // Step on to the next enabled item; one full round finds none.
    for (int i = 0; i < count && !FListParameter->ItemEnabled(next); ++i)
        next = (next + 1) % count;
    if (next < 0 || next >= count || !FListParameter->ItemEnabled(next) || next == FCurrentValue)
        return false;
    FCurrentValue = next;
    Update();
    return true;
}

void TParamLink_List::SelectValue(std::int64_t value)
{
    const int index = FListParameter->IndexOfValue(static_cast<int>(value));
    // Comparing the full value again catches a number that lost bits in the cast: 4294967297
    // narrows to 1, but item value 1 does not equal it, so the selection stays.
    if (index >= 0 && FListParameter->ItemValue(index) == value) {
        FCurrentValue = index;
        Update();
    }
}

// ------------------------------------------------------------ TParamLink_Mac

TParamLink_Mac::TParamLink_Mac(TMacAddressParameter &param, QLineEdit &edit_hi, QLineEdit &edit_lo)
    : TParamLink_Edit(param, edit_hi), FMacParameter(&param)
{
    // The high half gets index 0 and the low half index 1; showing, saving and the pop-up title
    // depend on that.
    for (QLineEdit *edit : {&edit_hi, &edit_lo}) {
        InstallEvents(*edit);
        edit->setMaxLength(FDigits);
    }
}

void TParamLink_Mac::ShowValue()
{
    // Padding to 12 digits keeps the split in the right place: "1A2B3C4D5E" becomes "001A2B" and
    // "3C4D5E".
    const std::string text = PadLeft(FMacParameter->DisplayValue(), 12);
    SetText(EditAt(0), text.substr(0, 6));
    SetText(EditAt(1), text.substr(6, 6));
}

void TParamLink_Mac::SaveValue()
{
    // Each half is padded on its own, otherwise a short low half would shift the high one: "1" and
    // "2" give "000001000002".
    FMacParameter->SetDisplayValue(PadLeft(Text(EditAt(0)), 6) + PadLeft(Text(EditAt(1)), 6));
}

char TParamLink_Mac::ValidateChar(char key)
{
    return UpperHex(key);
}

void TParamLink_Mac::OpenEditor(QObject *sender)
{
    const int tag = EditIndex(sender);
    if (tag < 0)
        return;
    const std::string title = FMacParameter->Title() + " (" + (tag == 0 ? "High" : "Low") + ")";
    // 16777215 is FFFFFFh, the largest value of six hex digits, which is one half of the address.
    if (EditPart(OwnerWindow(), title, fpHex, 16777215, *EditAt(tag), FDigits))
        Changed();
}

// ----------------------------------------------------------- TParamLink_IPv4

TParamLink_IPv4::TParamLink_IPv4(TBinaryParameter &param, const std::vector<QLineEdit *> &edits)
    : TParamLink_Edit(param, *edits.at(0)), FBinaryParameter(&param)
{
    // The first four edits are used, in byte order. A shorter list throws from at() instead of
    // reading past its end.
    for (std::size_t i = 0; i < 4; ++i) {
        InstallEvents(*edits.at(i));
        edits[i]->setMaxLength(3);
    }
}

void TParamLink_IPv4::ShowValue()
{
    for (int i = 0; i < 4; ++i)
        SetText(EditAt(i), std::to_string(FBinaryParameter->Bytes(i)));
}

void TParamLink_IPv4::SaveValue()
{
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = QString::fromStdString(Text(EditAt(i))).toInt(&ok);
        // A field that is empty or not a number is stored as 0.
        FBinaryParameter->SetBytes(i, static_cast<std::uint8_t>(ok ? value & 0xFF : 0));
    }
}

char TParamLink_IPv4::ValidateChar(char key)
{
    return FBinaryParameter->IsValidChar(key) ? key : 0;
}

void TParamLink_IPv4::OpenEditor(QObject *sender)
{
    const int tag = EditIndex(sender);
    if (tag < 0)
        return;
    const std::string title = FBinaryParameter->Title() + " (" + std::to_string(tag) + ")";
    if (EditPart(OwnerWindow(), title, fpDecimal, 255, *EditAt(tag), 0))
        Changed();
}

// ----------------------------------------------------------- TParamLink_IPv6

TParamLink_IPv6::TParamLink_IPv6(TStringParameter &param, const std::vector<QLineEdit *> &edits)
    : TParamLink_Edit(param, *edits.at(0)), FStringParameter(&param)
{
    for (std::size_t i = 0; i < 8; ++i) {
        InstallEvents(*edits.at(i));
        edits[i]->setMaxLength(4);
    }
}

void TParamLink_IPv6::ShowValue()
{
    // The parameter holds the address as plain hex digits without colons, four to a field.
    // "20010DB8" fills the first two fields and leaves the other six empty; the length test
    // matters because substr throws for a start beyond the end.
    const std::string &value = FStringParameter->Value();
    for (std::size_t i = 0; i < 8; ++i)
        SetText(EditAt(static_cast<int>(i)), 4 * i < value.size() ? value.substr(4 * i, 4) : std::string());
}

void TParamLink_IPv6::SaveValue()
{
    std::string value;
    for (int i = 0; i < 8; ++i)
        value += PadLeft(Text(EditAt(i)), 4);
    FStringParameter->SetValue(value);
}

char TParamLink_IPv6::ValidateChar(char key)
{
    return UpperHex(key);
}

void TParamLink_IPv6::OpenEditor(QObject *sender)
{
    const int tag = EditIndex(sender);
    if (tag < 0)
        return;
    const std::string title = FStringParameter->Title() + " (" + std::to_string(tag) + ")";
    if (EditPart(OwnerWindow(), title, fpHex, 65535, *EditAt(tag), 4))
        Changed();
}

// ------------------------------------------------------------- TParamLinkMgr

TParamLinkMgr::TParamLinkMgr(QWidget *owner) : FOwner(owner) {}

TParamLinkMgr::~TParamLinkMgr()
{
    Clear();
}

TParamLink *TParamLinkMgr::Item(int index) const
{
    return FLinks.at(static_cast<std::size_t>(index)).get();
}

// Takes ownership and makes this manager the receiver of the link's changes. The returned
// reference stays valid while the list grows, since the vector moves the pointers and not the
// links. The link must not be null.
TParamLink &TParamLinkMgr::Add(std::unique_ptr<TParamLink> link)
{
    link->FOwner = this;
    FLinks.push_back(std::move(link));
    return *FLinks.back();
}

namespace
{

// Used for the error text of AddLink. The first matching test gives the name, so the order matters
// for a class that passes more than one.
const char *ParameterClassName(const TParameter &param)
{
    if (dynamic_cast<const TBoolParameter *>(&param) != nullptr)
        return "TBoolParameter";
    if (dynamic_cast<const TListParameter *>(&param) != nullptr)
        return "TListParameter";
    if (dynamic_cast<const TBinaryParameter *>(&param) != nullptr)
        return "TBinaryParameter";
    if (dynamic_cast<const TIntParameter *>(&param) != nullptr)
        return "TIntParameter";
    if (dynamic_cast<const TRealParameter *>(&param) != nullptr)
        return "TRealParameter";
    if (dynamic_cast<const TMacAddressParameter *>(&param) != nullptr)
        return "TMacAddressParameter";
    if (dynamic_cast<const TStringParameter *>(&param) != nullptr)
        return "TStringParameter";
    return "TParameter";
}

} // namespace

// Throws if CreateParamLink knows no link for this pair, and the list is then unchanged.
TParamLink &TParamLinkMgr::AddLink(TParameter &param, QWidget &ctrl)
{
    auto link = CreateParamLink(param, ctrl);
    if (link == nullptr)
        throw Exception(std::string("Cannot create a link with ") + ctrl.metaObject()->className() +
                        " and a " + ParameterClassName(param) + " parameter \"" + param.Title() + "\"");
    return Add(std::move(link));
}

// Hands the first link with this ID to the caller, or null. Moving it out before the erase keeps
// it alive, and without an owner it no longer reports to this manager.
std::unique_ptr<TParamLink> TParamLinkMgr::Remove(std::uint16_t ID)
{
    for (auto it = FLinks.begin(); it != FLinks.end(); ++it)
        if ((*it)->ID() == ID) {
            std::unique_ptr<TParamLink> link = std::move(*it);
            FLinks.erase(it);
            link->FOwner = nullptr;
            return link;
        }
    return nullptr;
}

// Destroys the links, which also unhooks them from their controls; references obtained from Add or
// FindFromID are invalid afterwards.
void TParamLinkMgr::Clear()
{
    FLinks.clear();
}

TParamLink *TParamLinkMgr::FindFromID(std::uint16_t ID) const
{
    for (const auto &link : FLinks)
        if (link->ID() == ID)
            return link.get();
    return nullptr;
}

// An unknown ID also gives 0, so a caller who must tell the two apart should use FindFromID.
std::int64_t TParamLinkMgr::GetIntValue(std::uint16_t ID) const
{
    TParamLink *link = FindFromID(ID);
    return link != nullptr ? link->IntValue() : 0;
}

// Links flagged lfNoAutoSave are left out here as well as in SaveValues, so their owner has to
// show and save them itself.
void TParamLinkMgr::ShowValues()
{
    for (const auto &link : FLinks)
        if ((link->Flags() & lfNoAutoSave) == 0)
            link->ShowValue();
}

// Saves in the order of adding. If one link throws, those before it have already written their
// parameters and those after it have not.
void TParamLinkMgr::SaveValues()
{
    for (const auto &link : FLinks)
        if ((link->Flags() & lfNoAutoSave) == 0)
            link->SaveValue();
}

void TParamLinkMgr::DoChange(TParamLink &link)
{
    if (FOnChange)
        FOnChange(link);
}

// Returns null for a pair without a matching link. Address links spread over several edits cannot
// be made from one control and have to be built directly.
std::unique_ptr<TParamLink> CreateParamLink(TParameter &param, QWidget &control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(&control)) {
        if (auto *p = dynamic_cast<TIntParameter *>(&param))
            return std::make_unique<TParamLink_Int>(*p, *edit);
        if (auto *p = dynamic_cast<TRealParameter *>(&param))
            return std::make_unique<TParamLink_Real>(*p, *edit);
        if (auto *p = dynamic_cast<TStringParameter *>(&param))
            return std::make_unique<TParamLink_Str>(*p, *edit);
    } else if (auto *button = qobject_cast<QAbstractButton *>(&control)) {
        if (auto *p = dynamic_cast<TListParameter *>(&param))
            return std::make_unique<TParamLink_List>(*p, *button, 0, false);
    }
    return nullptr;
}

// ----------------------------------------------------------- pop-up helpers

namespace
{

QWidget *ParentForm(QWidget *owner)
{
    return owner != nullptr ? owner->window() : nullptr;
}

HWND OwnerHandle(QWidget *owner)
{
    auto *host = dynamic_cast<IPopupEditHost *>(ParentForm(owner));
    return host != nullptr ? host->PopupOwnerHandle() : nullptr;
}

} // namespace

// Locks the form for a pop-up. A form that is an IPopupEditHost is marked busy and refuses a
// second pop-up with false; any other form is disabled; without a form there is nothing to lock.
// EndPopupEdit must follow after true and must not follow after false, as it would release the
// lock of the pop-up still open.
bool BeginPopupEdit(QWidget *owner)
{
    QWidget *form = ParentForm(owner);
    if (form == nullptr)
        return true;
    if (auto *host = dynamic_cast<IPopupEditHost *>(form)) {
        if (host->PopupBusy())
            return false;
        host->SetPopupBusy(true);
        return true;
    }
    form->setEnabled(false);
    return true;
}

void EndPopupEdit(QWidget *owner)
{
    QWidget *form = ParentForm(owner);
    if (form == nullptr)
        return;
    if (auto *host = dynamic_cast<IPopupEditHost *>(form))
        host->SetPopupBusy(false);
    else
        form->setEnabled(true);
    // Brings the form back to the front after the pop-up has closed.
    form->raise();
}

std::string PopupTitle(const std::string &title)
{
    return title;
}

// The keypad calls this with the entered value: 0 accepts it, 2 turns it down. An accepted value
// is stored in the context, where ShowCursorKeypad picks it up after the window has closed.
extern "C" int32_t ValidateKeypadValue(const QVCURSORKEYPADNOTICE *report, void *context)
{
    auto *ctx = static_cast<QVCURSORKEYPADCONTEXT *>(context);
    if (report == nullptr || ctx == nullptr || report->llValue < ctx->minValue ||
        report->llValue > ctx->maxValue)
        return 2;
    ctx->value = report->llValue;
    return 0;
}

bool ShowCursorKeypad(QWidget *owner, const TParameter &param, TKeypadFormat format, std::int64_t min_value,
                      std::int64_t max_value, std::int64_t default_value, std::int64_t &value, int precision,
                      int step)
{
    // Kept in a local variable because the request holds just a pointer to its characters, which
    // must live until the window closes.
    const std::string title = PopupTitle(param.Title());
    QVCURSORKEYPADCONTEXT context{value, min_value, max_value};
    QVCURSORKEYPADINFO request{};
    request.dwSignKind = min_value < 0 ? 1 : 2;
    request.dwParamID = param.ID();
    request.llMinimum = min_value;
    request.llMaximum = max_value;
    request.lpszTitle = title.c_str();
    request.dwValueType = format == kfHex      ? QVKEYPAD_HEX
                          : format == kfBinary ? QVKEYPAD_BINARY
                                               : QVKEYPAD_DECIMAL;
    request.dwPrecision = precision;
    request.dwStep = step;
    request.llDefault = default_value;
    request.llValue = value;
    request.lpfnNotify = &ValidateKeypadValue;
    request.lpUserData = &context;
    request.hOwner = OwnerHandle(owner);
    // The entry point is tested before the form is locked; the other way round, a missing keypad
    // would leave the form locked.
    if (AmIfShowCursorKeypadWindow == nullptr || !BeginPopupEdit(owner))
        return false;
    const int32_t shown = AmIfShowCursorKeypadWindow(&request);
    EndPopupEdit(owner);
    // On cancel the caller's value stays as it was.
    if (shown == 0)
        return false;
    value = context.value;
    return true;
}

bool EditIntParameter(QWidget *owner, const TIntParameter &param, std::int64_t &value)
{
    const TKeypadFormat format = param.Format() == fpHex   ? kfHex
                                 : param.Format() == fpBin ? kfBinary
                                                           : kfDecimal;
    std::int64_t result = value;
    if (!ShowCursorKeypad(owner, param, format, param.MinValue(), param.MaxValue(), param.DefaultValue(),
                          result, 0, static_cast<int>(param.StepValue())))
        return false;
    value = result;
    return true;
}

bool EditRealParameter(QWidget *owner, const TRealParameter &param, double &value)
{
    // The keypad works with whole numbers, so value, limits, default and step are all scaled
    // alike. With precision 2, 1.25 goes in as 125 and a result of 130 comes back as 1.3.
    const double scale = std::pow(10.0, param.Precision());
    // Half away from zero: negative values keep their magnitude.
    auto scaled = [scale](double x) { return static_cast<std::int64_t>(std::llround(x * scale)); };
    std::int64_t result = scaled(value);
    if (!ShowCursorKeypad(owner, param, kfDecimal, scaled(param.MinValue()), scaled(param.MaxValue()),
                          scaled(param.DefaultValue()), result, param.Precision(),
                          static_cast<int>(scaled(param.StepValue()))))
        return false;
    value = static_cast<double>(result) / scale;
    return true;
}

bool EditListParameter(QWidget *owner, const TListParameter &param, int &index, bool hide_disabled,
                       int columns)
{
    // Maps positions in the window to item numbers. With items 0 to 3 and item 1 hidden it holds
    // 0, 2, 3: item 2 is offered at position 1, and an answer of 2 means item 3.
    std::vector<int> shown;
    std::vector<const char *> texts;
    std::vector<std::uint8_t> enabled;
    int longest = 0;
    for (int i = 0; i < param.ListCount(); ++i) {
        const bool on = param.ItemEnabled(i);
        if (hide_disabled && !on)
            continue;
        const std::size_t pos = shown.size();
        shown.push_back(i);
        texts.push_back(param.ListItem(i).c_str());
        // One bit per shown position, eight to a byte, starting as enabled. A disabled item at
        // position 9 clears bit 1 of byte 1.
        if (enabled.size() <= pos / 8)
            enabled.push_back(0xFF);
        if (!on)
            enabled[pos / 8] = static_cast<std::uint8_t>(enabled[pos / 8] & ~(1u << (pos % 8)));
        // Measured on the QString, since the UTF-8 byte count would make labels with non-ASCII
        // characters look too long.
        longest = std::max(longest, static_cast<int>(QString::fromStdString(param.ListItem(i)).size()));
    }
    auto position = [&shown](int item) -> std::int64_t {
        auto it = std::find(shown.begin(), shown.end(), item);
        // An item that is not shown, such as a hidden default, gives -1.
        return it != shown.end() ? it - shown.begin() : -1;
    };
    const std::string title = PopupTitle(param.Title());
    QVSELECTWINDOWINFO request{};
    request.dwParamID = param.ID();
    request.lpszTitle = title.c_str();
    request.lplpszItems = texts.data();
    request.nItemCount = static_cast<int32_t>(shown.size());
    request.lpEnableBits = enabled.data();
    request.llDefaultIndex = position(param.DefaultIndex());
    // With 0 the number of columns is the item count divided by five, rounded up, so 12 items get
    // 3 columns.
    request.nColumns = columns != 0 ? columns : (request.nItemCount + 4) / 5;
    request.nMaxLabelLength = longest;
    request.llCurrentIndex = position(index);
    request.dwAlignment = QVSELECTWINDOW_ALIGNMENT;
    if (AmIfShowSelectWindow == nullptr || !BeginPopupEdit(owner))
        return false;
    QVSELECTWINDOWRESULT answer{};
    const int32_t chosen = AmIfShowSelectWindow(&request, &answer);
    EndPopupEdit(owner);
    // The answer is used as an index into shown, so anything outside the list counts as a cancel.
    if (chosen == 0 || answer.llSelectedIndex < 0 || answer.llSelectedIndex >= request.nItemCount)
        return false;
    index = shown[static_cast<std::size_t>(answer.llSelectedIndex)];
    return true;
}

namespace
{

// The length of the longest prefix of text of at most max bytes that ends
// after a whole UTF-8 character.
std::size_t WholeCharacters(const std::string &text, std::size_t max)
{
    const std::size_t n = std::min(text.size(), max);
    std::size_t lead = n;
    // Steps back over continuation bytes to the lead byte of the last character, whose value tells
    // how long that character should be.
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return 0;
    const auto c = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Keeps the last character if it fits completely, otherwise cuts in front of it. For the bytes
    // 61 C3 A9 and a limit of 2, the lead byte C3 needs two bytes and one is there, so the result
    // is 1; with a limit of 3 it is 3.
    return lead - 1 + length <= n ? n : lead - 1;
}

} // namespace

bool InputString(QWidget *owner, std::string &text, int max_length)
{
    const std::size_t size = static_cast<std::size_t>(std::max(max_length, 0));
    // The limit counts bytes, and the extra one is for the terminating zero that the zero filling
    // provides.
    std::vector<char> buffer(size + 1, '\0');
    std::memcpy(buffer.data(), text.data(), WholeCharacters(text, size));
    if (AmIfInputString == nullptr || !BeginPopupEdit(owner))
        return false;
    const int32_t confirmed =
        AmIfInputString(OwnerHandle(owner), buffer.data(), static_cast<uint32_t>(size + 1));
    EndPopupEdit(owner);
    // Ends the text even if the window filled the whole buffer, since the string below is built up
    // to the first zero.
    buffer[size] = '\0';
    const std::string entered(buffer.data());
    text = entered.substr(0, WholeCharacters(entered, size));
    return confirmed != 0;
}

bool EditStringParameter(QWidget *owner, const TStringParameter &param, std::string &text)
{
    return InputString(owner, text, param.MaxLength());
}

} // namespace framework::ui
