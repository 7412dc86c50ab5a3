/*
 * Converts between the unit's raw data and the text of the forms, and reads and changes the
 * transceiver table image in place. The box functions trim the text and check its form before
 * converting it, then check the range; a rejected box comes back as nullopt. The image functions
 * take their block offsets from kTransceiverConfigs. No state is kept between calls.
 */
#include "UnitData.h"

#include "Keypad.h"

#include "QvText.h"

#include <cstdio>
#include <cstring>

namespace delvoran
{

namespace
{

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::string SerialText(const std::array<char, kSerialLength> &serial)
{
    std::size_t n = 0;
    // A full ten-character serial has no NUL, so the array size must end the scan too.
    while (n < serial.size() && serial[n] != '\0')
        ++n;
    return std::string(serial.data(), n);
}

std::string MacByteText(uint8_t byte)
{
    char text[4];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(byte));
    return text;
}

std::string WithLeadingZero(std::string text)
{
    return text.size() == 1 ? "0" + text : text;
}

std::optional<std::array<char, kSerialLength>> SerialFromBox(std::string_view text)
{
    const std::string digits = qvtext::TrimBlanks(text);
    // Checked before std::stoull, which would throw on text without digits; ten digits fit in 64
    // bits.
    if (digits.size() != kSerialLength || !AllDigits(digits))
        return std::nullopt;
    const uint64_t value = std::stoull(digits);
    if (value < kSerialMinimum || value > kSerialMaximum)
        return std::nullopt;
    std::array<char, kSerialLength> serial{};
    std::memcpy(serial.data(), digits.data(), kSerialLength);
    return serial;
}

std::optional<uint32_t> HardwareVersionFromBox(std::string_view text)
{
    const std::string digits = qvtext::TrimBlanks(text);
    // The length limit counts leading zeros: "099" is taken as 99, "0100" is refused.
    if (!AllDigits(digits) || digits.size() > 3)
        return std::nullopt;
    const unsigned long value = std::stoul(digits);
    if (value > static_cast<unsigned long>(kHardwareVersionMaximum))
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint8_t> MacByteFromBox(std::string_view text)
{
    const std::string upper = qvtext::UpperCase(qvtext::TrimBlanks(text));
    if (upper.empty() || upper.size() > 4 || upper.find(' ') != std::string::npos || !IsHexText(upper))
        return std::nullopt;
    const uint64_t value = HexValue(upper);
    if (value > 0xFF)
        return std::nullopt;
    return static_cast<uint8_t>(value);
}

std::string RunningTimeText(uint32_t count)
{
    // For example, 125 ticks are 20 hours 50 minutes.
    return std::to_string(count / 6) + " hours " + std::to_string((count % 6) * 10) + " minutes";
}

namespace
{

std::size_t ValueOffset(int config, bool factory, TransceiverParameter parameter, int lane)
{
    // at() throws on a configuration outside the table, a negative one included. Parameter and
    // lane are not checked: lane 10 would land on lane 0 of the next parameter.
    const TransceiverConfig &c = kTransceiverConfigs.at(static_cast<std::size_t>(config));
    // Configuration 1, factory block, PreTap, lane 3: 3468 + 2 * 40 + 3 * 4 = 3560.
    return (factory ? c.factory : c.current) + static_cast<std::size_t>(parameter) * kLanes * 4 +
           static_cast<std::size_t>(lane) * 4;
}

} // namespace

int32_t TransceiverValue(const TransceiverImage &image, int config, bool factory,
                         TransceiverParameter parameter, int lane)
{
    const std::size_t at = ValueOffset(config, factory, parameter, lane);
    // Built byte by byte, so the result does not depend on the host's byte order.
    const uint32_t v = static_cast<uint32_t>(image.at(at)) | static_cast<uint32_t>(image.at(at + 1)) << 8 |
                       static_cast<uint32_t>(image.at(at + 2)) << 16 |
                       static_cast<uint32_t>(image.at(at + 3)) << 24;
    return static_cast<int32_t>(v);
}

void MarkTransceiverLoaded(TransceiverImage &image)
{
    image[0] = 1;
    image[1] = image[2] = image[3] = 0;
}

void InitializeTransceiver(TransceiverImage &image, int config)
{
    const TransceiverConfig &c = kTransceiverConfigs.at(static_cast<std::size_t>(config));
    // Copies 6 * 10 * 4 = 240 bytes; for configuration 0, bytes 2936 to 3175 go to 3176 onwards.
    std::memmove(image.data() + c.current, image.data() + c.factory, kBlockSize);
}

} // namespace delvoran
