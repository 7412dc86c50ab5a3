// Answers of the dummy-response mode, taken from "USBDummyResponse.ini":
// one list per command (section "Rx0x10" and so on, "Rx0x5X" for the
// encoder events), keys "1", "2", ... each a hex text of the first bytes of
// a 64-byte report. A list is read in order and its last entry repeated.
#pragma once

#include "usb_report.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gessamy
{

class DummyAnswers
{
  public:
    // Reads the lists of the file; a missing file gives empty lists.
    static DummyAnswers load(std::string_view iniPath);

    void add(const std::string &section, const Report &r) { lists_[section].push_back(r); }
    // The next answer of the command's list; all zeros for an empty list.
    Report next(uint8_t command);
    Report nextEvent();

    static std::string sectionFor(uint8_t command);
    // Hex digit pairs from the start of `text` (at most 31 bytes, as the
    // values are read with a 64-character buffer); stops at a non-hex pair.
    static Report parse(std::string_view text);

  private:
    Report take(const std::string &section);
    std::map<std::string, std::vector<Report>> lists_;
    std::map<std::string, std::size_t> cursor_;
};

} // namespace gessamy
