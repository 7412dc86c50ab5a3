// The stand-in GPIB board's controller side: one text line per request and
// one per reply over TCP on 127.0.0.1. Bytes travel as hex pairs.
//
//   REMOTE 1|0            remote enable on/off (REM follows it)
//   LLO 1|0               local lockout on/off (LOK)
//   GTL                   go to local (REM off)
//   WRITE END|NOEND <hex> address the device to listen and send the bytes,
//                         END with the last one or not; "OK" once the device
//                         has taken them all ("ERR not taken" once it has
//                         taken none for 10 s)
//   READ <ms>             address the device to talk and read up to END (or
//                         until the device has sent nothing for <ms>):
//                         "DATA END|NOEND <hex>"
//   TALK, UNADDRESS       address to talk; unaddress talker and listener
//   SPOLL                 serial poll: "STB <n>" (the request bit 0x40 is
//                         reported once)
//   DCL, GET              device clear (it drops the bytes the device has
//                         not taken and ends a device read under way, ERR
//                         with DCAS), group execute trigger
//   FAILWRITE <n>         the next n device writes end with ERR
//   STATE                 "STATE REM=.. LOK=.. TACS=.. LACS=.. ONLINE=.. PAD=..
//                         EOS=.. EOT=.. TMO=.. IBLOC=.. IBWRT=.. RSV=.. FIND=.."
// Every other request ends with "OK", or "ERR <why>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gpib_board
{

// The port of the controller side (0: an ephemeral one) and the file that
// the board writes the port it listens on into.
inline constexpr const char *kPortVariable = "ORVELIN_GPIB_BOARD_PORT";
inline constexpr const char *kPortFileVariable = "ORVELIN_GPIB_BOARD_PORT_FILE";
// "1": no board is there (every ibfind fails).
inline constexpr const char *kAbsentVariable = "ORVELIN_GPIB_BOARD_ABSENT";

inline std::string to_hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// False on an odd length or a character that is not a hex digit.
inline bool from_hex(std::string_view hex, std::string *out)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return false;
    out->clear();
    out->reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        *out += char(hi * 16 + lo);
    }
    return true;
}

} // namespace gpib_board
