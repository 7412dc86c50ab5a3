// Every text parser and binary reader of the parameter model: any input
// either gives a value or raises one of the model's own exceptions.
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace framework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Built from pointer and length, so zero bytes inside the input stay part of the text.
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Swallows only the model's Exception family. Anything else leaves the function and ends the
    // run as a finding.
    auto guard = [](auto &&f) {
        try {
            f();
        } catch (const Exception &) {
        }
    };
    guard([&] { StrToIntParam(text); });
    guard([&] { StrToRealParam(text); });
    guard([&] { StrToBoolParam(text); });
    guard([&] {
        // The last argument runs from 0 to 19, so values beyond the 16-byte buffer are tried too:
        // an input of 38 bytes gives 18.
        std::array<std::uint8_t, 16> buffer{};
        HexParamToBytes(text, buffer, size % 20);
    });
    std::array<std::uint8_t, 6> mac{};
    // These three calls stand outside the guard, so they must cope with any text without raising
    // at all.
    HexToBytes(text, mac, " ");
    UnquoteParamStr(text);
    MatchMnemonic(text, "SOURce");

    TIntParameter hex(1, "H", 0, 0, 0xFFFF, fpHex, 2, 0);
    TIntParameter bin(2, "B", 0, 0, 1023, fpBin, 2, 0);
    TIntParameter dec(3, "D", 0, -120, 120, fpDecimal, 1, 0);
    dec.SetOrigin(3);
    TRealParameter real(4, "R", 0, -10, 10, 3, 0);
    TListParameter list(5, "L", {"Internal|INTERNAL", "10 MHz Input|INPUT_10MHZ"}, 0, 4, 0);
    TMacAddressParameter addr(6, "M", "000000000000", 0);
    TStringParameter str(7, "S", "", 8, 0);
    TBitParameter bits(8, "Bits", 9, 0, size % 2 == 0, 0);
    bits.SetDigits(static_cast<int>(size % 40));
    bits.SetName(static_cast<int>(size % 12), text);
    TLaneNoParameter lanes(9, "Lanes", 20, 0);
    lanes.SetLaneType(static_cast<int>(size % 2));
    TBinaryParameter bytes(10, "Bytes", size % 3 == 0, 0);
    TParameter *params[] = {&hex, &bin, &dec, &real, &list, &addr, &str, &bits, &lanes, &bytes};
    // Each setter has its own guard, so a refused text does not keep the next one from running.
    // The getters have none: they must work in whatever state the setters left.
    for (TParameter *p : params) {
        guard([&] { p->SetDisplayValue(text); });
        guard([&] { p->SetSaveValue(text); });
        guard([&] { p->SetRemoteValue(text); });
        guard([&] {
            // A new stream for each parameter, so every read starts at the first input byte.
            TMemoryStream s(std::vector<std::uint8_t>(data, data + size));
            p->ReadBinary(s);
        });
        p->GetDisplayValue();
        p->GetSaveValue();
        p->GetRemoteValue();
    }
    // Walks both indexes past zero in opposite directions: the first round reads at 8 and writes
    // at -1, the last reads at -1 and writes at 8.
    for (int pos = -1; pos <= 8; ++pos)
        bytes.SetBytes(pos, bytes.Bytes(7 - pos));
    return 0;
}
