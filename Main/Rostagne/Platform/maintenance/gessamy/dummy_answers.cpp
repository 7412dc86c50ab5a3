/*
 * Plays back prepared reports from an ini file. Loading fills one list per section; each request
 * then maps its command to a section and takes the entry at that section's cursor. Unlisted
 * commands and encoder events share one section, and so one cursor.
 */
#include "dummy_answers.h"

#include "QvText.h"
#include "port/profile.h"

#include <cstdio>

namespace gessamy
{

namespace
{

constexpr uint8_t kListed[] = {0x00, 0x01, 0x05, 0x10, 0x11, 0x13, 0x14, 0x30, 0x60, 0x70};

using qvtext::HexDigit;

} // namespace

std::string DummyAnswers::sectionFor(uint8_t command)
{
    for (uint8_t c : kListed) {
        if (c == command) {
            char name[8];
            std::snprintf(name, sizeof name, "Rx0x%02X", command);
            return name;
        }
    }
    return "Rx0x5X";
}

Report DummyAnswers::parse(std::string_view text)
{
    Report r{};
    if (text.size() > 63)
        text = text.substr(0, 63);
    // The cut to 63 characters leaves 31 whole pairs; an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < text.size() && i / 2 < kReportSize; i += 2) {
        int hi = HexDigit(text[i]);
        int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        r[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return r;
}

DummyAnswers DummyAnswers::load(std::string_view iniPath)
{
    DummyAnswers d;
    std::vector<std::string> sections;
    for (uint8_t c : kListed)
        sections.push_back(sectionFor(c));
    sections.push_back("Rx0x5X");
    for (const std::string &s : sections) {
        for (int key = 1; key <= 1024; ++key) {
            std::optional<std::string> v = port::profileValue(iniPath, s, std::to_string(key));
            // The first missing key ends the list: with keys 1 and 3 present, only 1 is read.
            if (!v)
                break;
            d.add(s, parse(*v));
        }
    }
    return d;
}

Report DummyAnswers::take(const std::string &section)
{
    auto it = lists_.find(section);
    if (it == lists_.end() || it->second.empty())
        return Report{};
    std::size_t &at = cursor_[section];
    Report r = it->second[at];
    // The cursor stops on the last entry, so a list of A and B gives A, B, B and so on.
    if (at + 1 < it->second.size())
        ++at;
    return r;
}

Report DummyAnswers::next(uint8_t command)
{
    return take(sectionFor(command));
}

Report DummyAnswers::nextEvent()
{
    return take("Rx0x5X");
}

} // namespace gessamy
