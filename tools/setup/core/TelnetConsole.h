// The adjustment console's telnet side: the opening offers, the receive
// machine that answers the server's option negotiation from a fixed table,
// and the text it keeps (line feeds and other characters below 128; bytes
// from 128 to 254 are dropped). A command that arrives split over several
// reads is completed by the next read: the machine keeps its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace delvoran
{

using Bytes = std::vector<uint8_t>;

// Two hexadecimal digits a byte ("FFFB18" -> FF FB 18); a final odd digit
// and pairs that are not hexadecimal are left out.
Bytes HexBytes(std::string_view hex);

// Sent once the connection is made: will terminal type, do suppress
// go-ahead, will suppress go-ahead, do echo, will window size.
Bytes OpeningBytes();

// The answer to a received command (IAC and what follows it); empty when
// none is due.
Bytes TelnetAnswer(const Bytes &command);

class TelnetReceiver
{
  public:
    struct Batch {
        std::string text;           // for the output area
        std::vector<Bytes> answers; // to send, in order
    };
    // One batch of received bytes.
    Batch Feed(const uint8_t *data, std::size_t size);

  private:
    enum class State { Text, Command, Option, Sub };
    void Finish(Batch &batch);

    State state_ = State::Text;
    Bytes command_;
};

} // namespace delvoran
