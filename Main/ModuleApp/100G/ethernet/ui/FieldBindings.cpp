/*
 * Ties the fields of a frame to the controls that edit them. For each field a parameter is made to
 * suit its style, a link joins the parameter to a widget, and a TFieldBinding copies between the
 * parameter and the field of that ID in the frame data. Showing runs from frame data to parameters
 * to controls, and saving runs the opposite way. Bindings point to links and links to parameters,
 * so TFieldBindings takes them down in that order.
 */
#include "ui/FieldBindings.h"

#include "engine/FieldModifier.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/SelectDialogs.h"
#include "ui/AddressFrames.h"

#include "QvText.h"

#include <QAbstractButton>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <span>

namespace ethernet
{

using framework::TBinaryParameter;
using framework::TBoolParameter;
using framework::TIntParameter;
using framework::TListParameter;
using framework::TMacAddressParameter;
using framework::TParameter;
using framework::TStringParameter;
using framework::ui::TParamLink;

// Indexed by the modifier type from ctFixed to ctDecrement, so the order must follow those
// constants.
const char *const kModifierCaptions[4] = {"Fixed", "Increment", "Random", "Decrement"};

namespace
{

// Own buttons report their click as OnClick (accelerators and dialog keys
// included); any other button as clicked.
template <typename Slot> QMetaObject::Connection ConnectClick(QAbstractButton &button, Slot slot)
{
    // The connection is returned because the slots capture their owner, which has to disconnect it
    // in its destructor.
    if (auto *own = qobject_cast<framework::ui::TQvButtonBase *>(&button))
        return QObject::connect(own, &framework::ui::TQvButtonBase::OnClick, slot);
    return QObject::connect(&button, &QAbstractButton::clicked, slot);
}

// The bytes an address field shows: (bits + 7) div 8, at most the 16 an
// address value holds.
int AddressBytes(const TFieldDef &def)
{
    // A width of 48 bits gives 6 bytes, and 20 bits round up to 3. The clamp keeps the loops over
    // the address inside its array.
    return std::clamp((def.Bits + 7) / 8, 0, static_cast<int>(TAddressValue().size()));
}

// CreateFieldParameter calls this for fsDec, fsHex and fsBin only; the default branch serves
// fsDec.
framework::TIntParamFormat IntFormat(TFieldStyle style)
{
    switch (style) {
    case fsHex:
        return framework::fpHex;
    case fsBin:
        return framework::fpBin;
    default:
        return framework::fpDecimal;
    }
}

} // namespace

// ------------------------------------------------------------ parameters, links

std::unique_ptr<TParameter> CreateFieldParameter(std::uint16_t id, const TFieldDef &field)
{
    // A strict list wins over the style: the field becomes a choice among its items whatever its
    // number format. An item with value 6 and caption "TCP" reads "6 - TCP".
    if (field.StrictList) {
        auto list = std::make_unique<TListParameter>(id, field.Name, std::vector<std::string>{}, 0, 4, 0);
        if (field.List)
            for (const TFieldListItem &item : *field.List)
                list->AddItem(qvtext::Format("%lld - ", static_cast<long long>(item.Value)) + item.Caption,
                              static_cast<int>(item.Value));
        const int index = list->IndexOfValue(static_cast<int>(field.DefaultValue.IntValue));
        // A default value that is not among the items leaves the indices as the list was created.
        if (index >= 0) {
            list->SetDefaultIndex(index);
            list->SetSelectedIndex(index);
        }
        return list;
    }
    switch (field.Style) {
    case fsDec:
    case fsHex:
    case fsBin:
        return std::make_unique<TIntParameter>(id, field.Name, field.DefaultValue.IntValue,
                                               field.MinValue.IntValue, field.MaxValue.IntValue,
                                               IntFormat(field.Style), 8, 0);
    case fsBool:
        return std::make_unique<TBoolParameter>(id, field.Name, field.DefaultValue.IntValue != 0 ? 1 : 0, 4,
                                                0);
    case fsMac: {
        // Six bytes become twelve hex digits without separators, so 02, 00, 5E and so on give
        // "02005E...".
        std::string address;
        for (std::size_t i = 0; i < 6; ++i)
            address += qvtext::Format("%02X", field.DefaultValue.AddressValue[i]);
        return std::make_unique<TMacAddressParameter>(id, field.Name, address, 0);
    }
    case fsIPv4:
        // The field's default is not passed on for IPv4 or IPv6; these parameters get their bytes
        // when ShowValue reads the frame.
        return std::make_unique<TBinaryParameter>(id, field.Name, false, 0);
    case fsIPv6:
        return std::make_unique<TStringParameter>(id, field.Name, std::string(), 32, 0);
    case fsLabel:
        // A label has nothing to edit. The null result makes AddLink return null, so such a field
        // gets no binding.
        break;
    }
    return nullptr;
}

// The general factory is asked first, and the pairs below are tried only when it has no link for
// the combination. The result is null if parameter and control do not fit each other; the
// parameter stays with the caller in that case.
std::unique_ptr<TParamLink> CreateFieldLink(TParameter &param, QWidget &ctrl, const TFieldDef &field)
{
    if (auto link = framework::ui::CreateParamLink(param, ctrl))
        return link;
    auto *button = qobject_cast<QAbstractButton *>(&ctrl);
    // The link keeps a pointer to the field's item list, so the field definition must outlive the
    // link.
    if (auto *p = dynamic_cast<TIntParameter *>(&param); p != nullptr && button != nullptr)
        return std::make_unique<TParamLink_IntList>(*p, field.List ? &*field.List : nullptr, *button);
    if (auto *p = dynamic_cast<TMacAddressParameter *>(&param))
        if (auto *frame = dynamic_cast<TFrame_AdderssMac *>(&ctrl))
            return std::make_unique<framework::ui::TParamLink_Mac>(*p, *frame->EditHi(), *frame->EditLo());
    if (auto *p = dynamic_cast<TBinaryParameter *>(&param))
        if (auto *frame = dynamic_cast<TFrame_AddressIPv4 *>(&ctrl))
            return std::make_unique<framework::ui::TParamLink_IPv4>(*p, frame->Edits());
    if (auto *p = dynamic_cast<TStringParameter *>(&param))
        if (auto *frame = dynamic_cast<TFrame_AddressIPv6 *>(&ctrl))
            return std::make_unique<framework::ui::TParamLink_IPv6>(*p, frame->Edits());
    if (auto *p = dynamic_cast<TListParameter *>(&param); p != nullptr && button != nullptr)
        return std::make_unique<framework::ui::TParamLink_List>(*p, *button, 0, false);
    return nullptr;
}

// ------------------------------------------------------------ TParamLink_IntList

TParamLink_IntList::TParamLink_IntList(TIntParameter &param, const std::vector<TFieldListItem> *value_list,
                                       QAbstractButton &button)
    : TParamLink(param), FIntParameter(&param), FButton(&button), FCurrentValue(param.Value()),
      FValueList(value_list)
{
    // FCurrentValue starts as a copy of the parameter's value. Edits change only this copy until
    // SaveValue runs.
    FClick = ConnectClick(button, [this] { OpenEditor(FButton.data()); });
}

TParamLink_IntList::~TParamLink_IntList()
{
    // The slot captures this and was connected without a receiver object, so Qt would not drop it
    // when the link goes. A later click on the button would then reach a destroyed link.
    QObject::disconnect(FClick);
}

bool TParamLink_IntList::GetEnabled() const
{
    return FButton != nullptr && FButton->isEnabled();
}

void TParamLink_IntList::SetEnabled(bool enabled)
{
    if (FButton != nullptr)
        FButton->setEnabled(enabled);
}

void TParamLink_IntList::ShowValue()
{
    // Reads the parameter again, which discards a choice that was not saved.
    FCurrentValue = FIntParameter->Value();
    Update();
}

void TParamLink_IntList::Update()
{
    std::string caption = FIntParameter->ToDisplayValue(FCurrentValue);
    // A known value gets its caption added, such as "6 - TCP". If several items have the same
    // value, the first one counts.
    if (FValueList != nullptr)
        for (const TFieldListItem &item : *FValueList)
            if (item.Value == FCurrentValue) {
                caption += " - " + item.Caption;
                break;
            }
    // Qt takes a single & in a button text as the mark of a shortcut key, so "A & B" must be set
    // as "A && B" to show as written.
    std::string doubled;
    for (char c : caption) {
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    if (FButton != nullptr)
        FButton->setText(QString::fromStdString(doubled));
}

void TParamLink_IntList::OpenEditor(QObject *)
{
    framework::TForm_ValueSelect form(OwnerWindow());
    form.setWindowTitle(QString::fromStdString(FIntParameter->Title()));
    form.ItemName = FIntParameter->Title();
    // Starts from the working copy and not the parameter, so opening the editor again shows the
    // last choice even before it is saved.
    form.Value = FCurrentValue;
    form.MinValue = FIntParameter->MinValue();
    form.MaxValue = FIntParameter->MaxValue();
    form.ValueFormat = FIntParameter->Format();
    form.ValueDigits = FIntParameter->GetDigits(false);
    if (FValueList != nullptr)
        for (const TFieldListItem &item : *FValueList)
            form.AddValue(item.Value, item.Caption);
    // Any other result leaves the value and the caption as they were.
    if (form.ShowModal() != framework::kModalOk)
        return;
    // The value and the caption are updated before Changed, so whoever is notified finds the new
    // state.
    FCurrentValue = static_cast<std::int32_t>(form.Value);
    Update();
    Changed();
}

void TParamLink_IntList::SaveValue()
{
    FetchValue();
    // Only here does the chosen value reach the parameter.
    FIntParameter->SetValue(FCurrentValue);
}

// ------------------------------------------------------------ TFieldBinding

TFieldBinding::TFieldBinding(TParamLink &link, std::string field_id, QAbstractButton *modifier_button)
    : FLink(&link), FFieldID(std::move(field_id)), FModButton(modifier_button)
{
    if (modifier_button != nullptr)
        FClick = ConnectClick(*modifier_button, [this] {
            // The handler may free this binding (a header tab shows its
            // entry again): it runs from a copy.
            const TModifierButtonEvent event = FModButtonEvent;
            // ModifierNo() is evaluated before the handler starts, while the binding still exists.
            // Nothing after this call may use a member.
            if (event)
                event(ModifierNo(), *this);
        });
}

TFieldBinding::~TFieldBinding()
{
    // Needed for the same reason as in the link: the slot captures this, and the modifier button
    // can outlive the binding.
    QObject::disconnect(FClick);
}

int TFieldBinding::ModifierNo() const
{
    // -1 means there is no modifier button, while 0 is the answer for a button that has not been
    // given a number yet.
    if (FModButton == nullptr)
        return -1;
    const QVariant tag = FModButton->property("Tag");
    return tag.isValid() ? tag.toInt() : 0;
}

// A negative number or an unknown type is shown as Fixed, which also keeps the index inside
// kModifierCaptions. SetModifier(-1, ctRandom) shows "Fixed" unchecked, and ModifierNo() then
// returns -1.
void TFieldBinding::SetModifier(int modifier_no, int mod_type)
{
    if (FModButton == nullptr)
        return;
    FModButton->setProperty("Tag", modifier_no);
    if (modifier_no < 0 || mod_type < ctFixed || mod_type > ctDecrement)
        mod_type = ctFixed;
    FModButton->setText(kModifierCaptions[mod_type]);
    const bool checked = mod_type != ctFixed;
    if (auto *panel = qobject_cast<framework::ui::TQvPanelButton *>(FModButton.data()))
        panel->SetChecked(checked);
    else if (FModButton->isCheckable())
        FModButton->setChecked(checked);
}

// Fills the parameter only; the control follows when TFieldBindings::ShowValues refreshes the
// links. A field the frame does not have leaves the parameter unchanged.
void TFieldBinding::ShowValue(TFrameData &frame_data)
{
    TFieldData *data = frame_data.FindField(FFieldID);
    if (data == nullptr)
        return;
    TParameter &param = FLink->Parameter();
    const TFieldDef &def = *data->Def;
    // An integer field has a list parameter when it was made from a strict list, and the value
    // then selects the matching item.
    if (IsIntegerStyle(def.Style)) {
        if (auto *p = dynamic_cast<TIntParameter *>(&param))
            p->SetValue(data->Value.IntValue);
        else if (auto *list = dynamic_cast<TListParameter *>(&param))
            list->SelectValue(static_cast<std::int32_t>(data->Value.IntValue));
        return;
    }
    if (!IsAddressStyle(def.Style))
        return;
    const int n = AddressBytes(def);
    const TAddressValue &address = data->Value.AddressValue;
    if (auto *p = dynamic_cast<TBinaryParameter *>(&param)) {
        for (int i = 0; i < n; ++i)
            p->SetBytes(i, address[static_cast<std::size_t>(i)]);
    } else if (auto *mac = dynamic_cast<TMacAddressParameter *>(&param)) {
        framework::TMacAddress value{};
        std::copy_n(address.begin(), value.size(), value.begin());
        mac->SetValue(value);
    } else if (auto *text = dynamic_cast<TStringParameter *>(&param)) {
        // IPv6 is held as plain hex text, two digits per byte, so 16 bytes give 32 digits.
        // SaveValue reads the same form.
        std::string hex;
        for (int i = 0; i < n; ++i)
            hex += qvtext::Format("%02X", address[static_cast<std::size_t>(i)]);
        text->SetValue(hex);
    }
}

// The reverse of ShowValue. It reads the parameter, so the link must have saved the control's
// value before.
void TFieldBinding::SaveValue(TFrameData &frame_data)
{
    TFieldData *data = frame_data.FindField(FFieldID);
    if (data == nullptr)
        return;
    TParameter &param = FLink->Parameter();
    const TFieldDef &def = *data->Def;
    if (IsIntegerStyle(def.Style)) {
        if (auto *p = dynamic_cast<TIntParameter *>(&param))
            data->Value.SetValue(p->Value());
        else if (auto *list = dynamic_cast<TListParameter *>(&param))
            data->Value.SetValue(static_cast<std::int64_t>(list->SelectedValue()));
        return;
    }
    if (!IsAddressStyle(def.Style))
        return;
    const int n = AddressBytes(def);
    // Starts from the present address so that bytes the field does not use keep their values: with
    // n = 4, bytes 4 to 15 stay as they are.
    TAddressValue address = data->Value.AddressValue;
    if (auto *p = dynamic_cast<TBinaryParameter *>(&param)) {
        for (int i = 0; i < n; ++i)
            address[static_cast<std::size_t>(i)] = p->Bytes(i);
    } else if (auto *mac = dynamic_cast<TMacAddressParameter *>(&param)) {
        framework::TMacAddress value{};
        mac->GetValue(value);
        std::copy(value.begin(), value.end(), address.begin());
    } else if (auto *text = dynamic_cast<TStringParameter *>(&param)) {
        const std::string &hex = text->Value();
        // A byte needs two valid digits, else it becomes 0. The text "2001d" gives 20 and 01, then
        // 00 because the d has no partner, and 00 for the rest.
        for (int i = 0; i < n; ++i) {
            const std::size_t at = 2 * static_cast<std::size_t>(i);
            const int hi = at < hex.size() ? qvtext::HexDigit(hex[at]) : -1;
            const int lo = at + 1 < hex.size() ? qvtext::HexDigit(hex[at + 1]) : -1;
            address[static_cast<std::size_t>(i)] =
                hi < 0 || lo < 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(hi * 16 + lo);
        }
    } else {
        // An unexpected kind of parameter leaves the field untouched.
        return;
    }
    data->Value.SetValue(std::span<const std::uint8_t>(address.data(), address.size()));
}

// ------------------------------------------------------------ TFieldBindings

TFieldBindings::TFieldBindings(QWidget *owner_window)
    : FOwner(owner_window), FParameters(true), FParamLinks(owner_window)
{
}

TFieldBindings::~TFieldBindings()
{
    // The bindings go first as they point to links, then the links as they point to parameters;
    // FParameters is destroyed after this body.
    FBindings.clear();
    FParamLinks.Clear();
}

TFieldBinding &TFieldBindings::AddLink(std::unique_ptr<TParamLink> link, const TFieldDef &field,
                                       QAbstractButton *modifier_button)
{
    // The parameter is registered before the link is moved away, because link is empty after the
    // std::move below.
    FParameters.Add(&link->Parameter());
    TParamLink &added = FParamLinks.Add(std::move(link));
    auto binding = std::make_unique<TFieldBinding>(added, field.ID, modifier_button);
    binding->SetOnModifierClick(FModButtonEvent);
    FBindings.push_back(std::move(binding));
    return *FBindings.back();
}

TFieldBinding *TFieldBindings::AddLink(std::unique_ptr<TParameter> param, QWidget &ctrl,
                                       const TFieldDef &field, QAbstractButton *modifier_button)
{
    if (param == nullptr)
        return nullptr;
    // Until a link exists, param still owns the parameter, so leaving with null frees it.
    std::unique_ptr<TParamLink> link = CreateFieldLink(*param, ctrl, field);
    if (link == nullptr)
        return nullptr;
    // FParameters takes the parameter over with the link.
    param.release();
    return &AddLink(std::move(link), field, modifier_button);
}

TFieldBinding *TFieldBindings::AddLink(QWidget &ctrl, const TFieldDef &field,
                                       QAbstractButton *modifier_button)
{
    std::unique_ptr<TParameter> param = CreateFieldParameter(FNextID, field);
    // The ID moves on even when no parameter or link comes of it, so a label field uses one up.
    // Numbers start again only in Clear.
    ++FNextID;
    return AddLink(std::move(param), ctrl, field, modifier_button);
}

// Compares without regard to case; with duplicate IDs the binding added first is found.
TFieldBinding *TFieldBindings::Find(const std::string &field_id) const
{
    for (const auto &binding : FBindings)
        if (qvtext::EqualNoCase(binding->FieldID(), field_id))
            return binding.get();
    return nullptr;
}

// Keeps the same order as the destructor and then restarts the IDs, so a new set of fields can be
// added.
void TFieldBindings::Clear()
{
    FBindings.clear();
    FParamLinks.Clear();
    FParameters.Clear();
    FNextID = ID_FIRST_FIELD_BINDING;
}

// All parameters are filled before the controls are refreshed; the other way round the controls
// would show the previous values.
void TFieldBindings::ShowValues(TFrameData &frame_data)
{
    for (const auto &binding : FBindings)
        binding->ShowValue(frame_data);
    FParamLinks.ShowValues();
}

void TFieldBindings::SaveValues(TFrameData &frame_data)
{
    // The controls must be saved into the parameters first, or the bindings would copy old values
    // into the frame.
    FParamLinks.SaveValues();
    for (const auto &binding : FBindings)
        binding->SaveValue(frame_data);
}

} // namespace ethernet
