/*
 * Separates received telnet bytes into text and commands and looks up a fixed reply for each
 * finished command. Feed runs a four-state machine one byte at a time; at a command's last byte
 * Finish passes the collected bytes to TelnetAnswer, queues a reply if there is one and returns to
 * text. state_ and command_ outlive a Feed call, while the batch belongs to a single call.
 */
#include "TelnetConsole.h"

#include "QvText.h"

namespace delvoran
{

namespace
{

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kDo = 0xFD;
constexpr uint8_t kWill = 0xFB;
constexpr uint8_t kDont = 0xFE;
constexpr uint8_t kWont = 0xFC;
constexpr uint8_t kSub = 0xFA;
constexpr uint8_t kSubEnd = 0xF0;

struct AnswerRule {
    uint8_t verb;
    uint8_t option;
    const char *answer; // "" : won't and the option
};

// By the first three bytes of the command.
constexpr AnswerRule kAnswers[] = {
    {kDo, 0x20, ""},
    {kDo, 0x23, ""},
    {kDo, 0x27, ""},
    {kDo, 0x01, ""},
    {kDo, 0x21, ""},
    {kDo, 0x24, ""},
    {kDo, 0x00, "FFFD00"},
    {kWill, 0x05, "FFFE05"},
    {kDo, 0x1F, "FFFA1F00500018FFF0"},
    {kSub, 0x18, "FFFA1800787465726CFFF0"},
};

} // namespace

Bytes HexBytes(std::string_view hex)
{
    Bytes out;
    // A bad pair is skipped whole, so the later pairs stay aligned: "FFG018" gives FF 18.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = qvtext::HexDigit(hex[i]);
        const int low = qvtext::HexDigit(hex[i + 1]);
        if (high >= 0 && low >= 0)
            out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return out;
}

Bytes OpeningBytes()
{
    return HexBytes("FFFB18FFFD03FFFB03FFFD01FFFB1F");
}

Bytes TelnetAnswer(const Bytes &command)
{
    if (command.size() < 3 || command[0] != kIac)
        return {};
    // Bytes after the third are not compared, so FF FA 18 matches whatever its subnegotiation
    // carries.
    for (const AnswerRule &rule : kAnswers) {
        if (command[1] != rule.verb || command[2] != rule.option)
            continue;
        // For example, FF FD 01 is answered with FF FC 01.
        if (*rule.answer == '\0')
            return {kIac, kWont, rule.option};
        return HexBytes(rule.answer);
    }
    return {};
}

void TelnetReceiver::Finish(Batch &batch)
{
    Bytes answer = TelnetAnswer(command_);
    if (!answer.empty())
        batch.answers.push_back(std::move(answer));
    command_.clear();
    state_ = State::Text;
}

TelnetReceiver::Batch TelnetReceiver::Feed(const uint8_t *data, std::size_t size)
{
    Batch batch;
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        switch (state_) {
        case State::Text:
            if (b == kIac) {
                command_.assign(1, b);
                state_ = State::Command;
            } else if (b < 128) {
                batch.text.push_back(static_cast<char>(b));
            }
            break;
        case State::Command:
            command_.push_back(b);
            // These four verbs need an option byte. Any other byte except kSub ends a two-byte
            // command, which TelnetAnswer leaves unanswered for its length.
            if (b == kDo || b == kWill || b == kDont || b == kWont)
                state_ = State::Option;
            else if (b == kSub)
                state_ = State::Sub;
            else
                Finish(batch);
            break;
        case State::Option:
            command_.push_back(b);
            Finish(batch);
            break;
        case State::Sub:
            // The shortest complete one is FF FA FF F0. One cut off at 4097 bytes is still looked
            // up by its first three bytes.
            command_.push_back(b);
            // Up to IAC SE; a command that never ends is not kept without bound.
            if ((b == kSubEnd && command_.size() >= 4 && command_[command_.size() - 2] == kIac) ||
                command_.size() > 4096)
                Finish(batch);
            break;
        }
    }
    return batch;
}

} // namespace delvoran
