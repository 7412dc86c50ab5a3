/*
 * Converts two kinds of parameter, a MAC address and a bounded UTF-8 string, between the stored
 * value and its text and binary forms. The address has separate display, save and remote spellings
 * that differ in separator and prefix, and its setters parse into a local first, so that bad text
 * throws and leaves the stored address as it was. Strings pass through CutUtf8 when they are set
 * and when they are written, which keeps them within a byte limit.
 */
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

#include <algorithm>
#include <vector>

namespace framework
{

TMacAddressParameter::TMacAddressParameter(std::uint16_t id, std::string title, std::string default_address,
                                           TParamFlags flags)
    : TParameter(id, std::move(title), flags), FDefaultAddress(std::move(default_address))
{
    Reset();
}

std::string TMacAddressParameter::ToDisplayValue(const TMacAddress &address)
{
    return BytesToHex(address, "");
}

bool TMacAddressParameter::FromDisplayValue(const std::string &str, TMacAddress &address)
{
    return HexToBytes(str, address, "");
}

bool TMacAddressParameter::IsValidChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string TMacAddressParameter::GetDisplayValue() const
{
    return ToDisplayValue(FAddress);
}

void TMacAddressParameter::SetDisplayValue(const std::string &val)
{
    TMacAddress address;
    if (!HexToBytes(val, address, ""))
        throw EParamConvertError(InvalidValueMessage(Title(), val));
    FAddress = address;
}

std::string TMacAddressParameter::GetSaveValue() const
{
    return BytesToHex(FAddress, " ");
}

void TMacAddressParameter::SetSaveValue(const std::string &val)
{
    TMacAddress address;
    if (!HexToBytes(val, address, " "))
        throw EParamConvertError(InvalidValueMessage(Title(), val));
    FAddress = address;
}

std::string TMacAddressParameter::GetRemoteValue() const
{
    return "#H" + ToDisplayValue(FAddress);
}

void TMacAddressParameter::SetRemoteValue(const std::string &val)
{
    TMacAddress address;
    // The size test must come first: it guards val[0] and val[1], and since a failed prefix test
    // ends the condition below, substr(2) never gets a text shorter than two bytes.
    bool prefixed = val.size() >= 2 && val[0] == '#' && (val[1] == 'H' || val[1] == 'h');
    if (!prefixed || !HexToBytes(std::string_view(val).substr(2), address, ""))
        throw EParamConvertError(InvalidValueMessage(Title(), val));
    FAddress = address;
}

void TMacAddressParameter::Reset()
{
    HexToBytes(FDefaultAddress, FAddress, "");
}

void TMacAddressParameter::WriteBinary(TStream &stream) const
{
    // Two zero bytes, then the address in address order, whatever the link.
    std::uint8_t bytes[8] = {};
    std::copy(FAddress.begin(), FAddress.end(), bytes + 2);
    stream.WriteBuffer(bytes, sizeof bytes);
}

void TMacAddressParameter::ReadBinary(TStream &stream)
{
    // The first two bytes are padding, read only to move the stream on by the eight bytes that
    // WriteBinary writes.
    std::uint8_t bytes[8];
    stream.ReadBuffer(bytes, sizeof bytes);
    std::copy(bytes + 2, bytes + 8, FAddress.begin());
}

std::unique_ptr<TParameter> TMacAddressParameter::Clone() const
{
    return std::unique_ptr<TParameter>(new TMacAddressParameter(*this));
}

std::string CutUtf8(const std::string &text, int max_bytes)
{
    if (max_bytes <= 0)
        return {};
    auto n = static_cast<std::size_t>(max_bytes);
    if (text.size() <= n)
        return text;
    // text[n] is the first byte left out; while it continues a character,
    // that character would be cut, so leave it out whole (a broken sequence
    // of more than three continuation bytes is cut where it stands).
    std::size_t cut = n;
    // With the bytes 61 C3 A9 and a limit of 2, text[2] is the continuation byte A9, so cut steps
    // back to 1, where C3 starts the character, and only 61 is kept.
    for (int steps = 0; steps < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
         ++steps)
        --cut;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut = n;
    return text.substr(0, cut);
}

TStringParameter::TStringParameter(std::uint16_t id, std::string title, std::string default_value,
                                   int max_length, TParamFlags flags)
    : TParameter(id, std::move(title), flags), FValue(default_value), FDefaultValue(std::move(default_value)),
      FMaxLength(max_length)
{
}

void TStringParameter::SetValue(const std::string &value)
{
    FValue = CutUtf8(value, FMaxLength);
}

void TStringParameter::SetMaxLength(int max_length)
{
    FMaxLength = max_length;
    // A lower limit shortens the present value at once; a higher one does not bring back bytes cut
    // before.
    FValue = CutUtf8(FValue, max_length);
}

std::string TStringParameter::GetRemoteValue() const
{
    return QuoteParamStr(FValue);
}

void TStringParameter::WriteBinary(TStream &stream) const
{
    // The field has a fixed size, and zeros fill what the text leaves free. A text that fills it
    // is written without a closing zero, which ReadBinary allows for by also stopping at the end
    // of the field.
    const int size = GetBinarySize();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    std::string text = CutUtf8(FValue, size);
    std::copy(text.begin(), text.end(), bytes.begin());
    stream.WriteBuffer(bytes.data(), bytes.size());
}

void TStringParameter::ReadBinary(TStream &stream)
{
    std::vector<char> bytes(static_cast<std::size_t>(GetBinarySize()));
    stream.ReadBuffer(bytes.data(), bytes.size());
    std::size_t len = 0;
    while (len < bytes.size() && bytes[len] != '\0')
        ++len;
    SetValue(std::string(bytes.data(), len));
}

std::unique_ptr<TParameter> TStringParameter::Clone() const
{
    return std::unique_ptr<TParameter>(new TStringParameter(*this));
}

} // namespace framework
