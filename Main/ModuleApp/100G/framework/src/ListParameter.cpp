/*
 * Keeps a list of choices and the index of the selected one. Each entry has a text for display, a
 * mnemonic for remote control and an integer value for the binary image, and each form is turned
 * back into an index by searching its own column. Items, mnemonics and enabled flags live in
 * separate vectors that share an index, and AddItem keeps them in step. The enabled flags are only
 * stored here; selecting an item does not consult them. The on/off parameter is a two-entry list
 * with its own remote form.
 */
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

namespace framework
{

TListParameter::TListParameter(std::uint16_t id, std::string title, std::initializer_list<std::string> items,
                               int default_index, int size, TParamFlags flags)
    : TListParameter(id, std::move(title), std::vector<std::string>(items), default_index, size, flags)
{
}

// The default index is stored unchecked, so it has to fit the items passed in.
TListParameter::TListParameter(std::uint16_t id, std::string title, const std::vector<std::string> &items,
                               int default_index, int size, TParamFlags flags)
    : TParameter(id, std::move(title), flags), FIndex(default_index), FDefaultIndex(default_index),
      FBinSize(size)
{
    // The -1 makes AddItem use the position as the value, so the entries are numbered 0, 1, 2 and
    // so on.
    for (const auto &entry : items)
        AddItem(entry, -1);
}

void TListParameter::SetSelectedIndex(int index)
{
    if (index < 0 || index >= ListCount())
        throw EParamListError(OutOfRangeMessage(Title(), std::to_string(index)));
    FIndex = index;
}

const std::string &TListParameter::ListItem(int i) const
{
    if (i < 0 || i >= ListCount())
        ThrowListIndexError(i);
    return FItems[static_cast<std::size_t>(i)].text;
}

int TListParameter::ItemValue(int i) const
{
    if (i < 0 || i >= ListCount())
        ThrowListIndexError(i);
    return FItems[static_cast<std::size_t>(i)].value;
}

void TListParameter::SetItemValue(int i, int value)
{
    if (i < 0 || i >= ListCount())
        ThrowListIndexError(i);
    FItems[static_cast<std::size_t>(i)].value = value;
}

const std::string &TListParameter::ItemMnemonic(int i) const
{
    if (i < 0 || i >= static_cast<int>(FMnemonics.size()))
        ThrowListIndexError(i);
    return FMnemonics[static_cast<std::size_t>(i)];
}

void TListParameter::SetItemMnemonic(int i, const std::string &mnemonic)
{
    if (i < 0 || i >= static_cast<int>(FMnemonics.size()))
        ThrowListIndexError(i);
    FMnemonics[static_cast<std::size_t>(i)] = mnemonic;
}

// An index outside the flags counts as disabled and is no error, unlike in the other item getters.
bool TListParameter::ItemEnabled(int i) const
{
    return i >= 0 && i < static_cast<int>(FEnabled.size()) && FEnabled[static_cast<std::size_t>(i)];
}

void TListParameter::SetItemEnabled(int i, bool enabled)
{
    if (i < 0)
        ThrowListIndexError(i);
    // A flag may be set beyond the current list; the gap is filled with false. With 2 flags, index
    // 4 grows the vector to 5 and leaves 2 and 3 disabled.
    if (i >= static_cast<int>(FEnabled.size()))
        FEnabled.resize(static_cast<std::size_t>(i) + 1, false);
    FEnabled[static_cast<std::size_t>(i)] = enabled;
}

// Splits at the first bar: "On|1" gives text "On" and mnemonic "1". Without a bar, both become the
// whole string.
void TListParameter::SplitItem(const std::string &str, std::string &item, std::string &mnemonic)
{
    auto bar = str.find('|');
    if (bar == std::string::npos) {
        item = str;
        mnemonic = str;
    } else {
        item = str.substr(0, bar);
        mnemonic = str.substr(bar + 1);
    }
}

// A negative value stands for "use the index", so a negative item value can only be set afterwards
// through SetItemValue.
int TListParameter::AddItem(const std::string &entry, int value)
{
    std::string item, mnemonic;
    SplitItem(entry, item, mnemonic);
    const int index = ListCount();
    FItems.push_back({item, value < 0 ? index : value});
    FMnemonics.push_back(mnemonic);
    // Only ever grows, because the flags can already be longer than the list. The new item's own
    // flag is then set explicitly, overriding what was there.
    if (FEnabled.size() < FItems.size())
        FEnabled.resize(FItems.size(), false);
    FEnabled[static_cast<std::size_t>(index)] = true;
    return index;
}

// FIndex and the enabled flags stay as they are. If the list is refilled with fewer entries, a new
// selection is needed before the current item is read.
void TListParameter::ClearItems()
{
    FItems.clear();
    FMnemonics.clear();
}

// With duplicate values the first item wins, so a later one with the same value cannot be restored
// from the binary image.
int TListParameter::IndexOfValue(int value) const
{
    for (int i = 0; i < ListCount(); ++i)
        if (FItems[static_cast<std::size_t>(i)].value == value)
            return i;
    return -1;
}

// An unknown value silently keeps the current selection, whereas ReadBinary throws for one.
void TListParameter::SelectValue(int value)
{
    int i = IndexOfValue(value);
    if (i >= 0)
        FIndex = i;
}

int TListParameter::FindMnemonic(const std::string &mnemonic) const
{
    for (int i = 0; i < static_cast<int>(FMnemonics.size()); ++i)
        if (MatchMnemonic(FMnemonics[static_cast<std::size_t>(i)], mnemonic))
            return i;
    return -1;
}

std::string TListParameter::GetDisplayValue() const
{
    return ListItem(FIndex);
}

void TListParameter::SetDisplayValue(const std::string &val)
{
    for (int i = 0; i < ListCount(); ++i) {
        if (SameText(FItems[static_cast<std::size_t>(i)].text, val)) {
            FIndex = i;
            return;
        }
    }
    throw EParamListError(InvalidValueMessage(Title(), val));
}

std::string TListParameter::GetRemoteValue() const
{
    return UpperCase(ItemMnemonic(FIndex));
}

void TListParameter::SetRemoteValue(const std::string &val)
{
    int i = FindMnemonic(val);
    if (i < 0)
        throw EParamListError(InvalidValueMessage(Title(), val));
    FIndex = i;
}

void TListParameter::WriteBinary(TStream &stream) const
{
    // The 32-bit item value; bytes above the fourth are zero.
    WriteNetValue(stream, static_cast<std::uint32_t>(SelectedValue()), FBinSize);
}

void TListParameter::ReadBinary(TStream &stream)
{
    std::uint64_t u = ReadNetValue(stream, FBinSize);
    // Values above 32 bits are refused before narrowing, or 0x100000001 would pass for 1. The
    // signed cast restores negative values: 0xFFFFFFFF becomes -1.
    int i = u <= 0xFFFFFFFFu ? IndexOfValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(u))) : -1;
    if (i < 0)
        throw EParamListError(OutOfRangeMessage(Title(), std::to_string(u)));
    FIndex = i;
}

std::unique_ptr<TParameter> TListParameter::Clone() const
{
    return std::unique_ptr<TParameter>(new TListParameter(*this));
}

// "Off" comes first so that index and value are 0 for off and 1 for on.
TBoolParameter::TBoolParameter(std::uint16_t id, std::string title, int default_index, int size,
                               TParamFlags flags)
    : TListParameter(id, std::move(title), {"Off|0", "On|1"}, default_index, size, flags)
{
}

std::string TBoolParameter::GetRemoteValue() const
{
    return BoolToParamStr(BoolValue());
}

void TBoolParameter::SetRemoteValue(const std::string &val)
{
    SetBoolValue(StrToBoolParam(val));
}

// Needs its own override: the inherited one would copy only the list part and lose the boolean
// remote form.
std::unique_ptr<TParameter> TBoolParameter::Clone() const
{
    return std::unique_ptr<TParameter>(new TBoolParameter(*this));
}

} // namespace framework
