// The composition dump text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CQvLog.h"
#include "composition/CmCompositionDump.h"
#include "composition_fakes.h"

namespace
{

// A line is stored only when its line feed arrives, so "a\n\nb\n" gives "a", "", "b" and blank
// lines keep their place in the index counts below. Text after the last feed never reaches the
// result, so the check at the end reports it instead.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    EXPECT_TRUE(line.empty()) << "text does not end with a line feed";
    return lines;
}

// Builds the text expected for a pointer field: at least eight upper-case hex digits, then the
// same value as signed decimal. Null gives "0x00000000 (0)". Eight is a minimum width, so a 64-bit
// address simply prints longer, and the longest result still fits the buffer.
std::string Hex(const void *p)
{
    char buffer[64];
    const auto v = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
    std::snprintf(buffer, sizeof buffer, "0x%08llX (%lld)", v, static_cast<long long>(v));
    return buffer;
}

// Index of `block` as consecutive lines in `lines`, or -1.
long Find(const std::vector<std::string> &lines, const std::vector<std::string> &block)
{
    // Adding the block size on the left avoids the unsigned wrap that lines.size() - block.size()
    // would give for a block longer than the text. The first match wins, which matters where the
    // same lines occur more than once.
    for (std::size_t i = 0; i + block.size() <= lines.size(); ++i)
        if (std::equal(block.begin(), block.end(), lines.begin() + static_cast<long>(i)))
            return static_cast<long>(i);
    return -1;
}

} // namespace

TEST(CompositionDump, NullRoot)
{
    EXPECT_EQ(CompositionDumpText(nullptr), "\n\n++++++ Composition Info ++++++\npComposition is NULL.\n");
}

TEST(CompositionDump, OnlyUnitOneWithOneSlot)
{
    // Value initialisation zeroes the whole record, so the three unit entries left unset are null
    // and must print as 0x00000000 (0).
    QVCOMPOSITEINFO root{};
    root.nUnitCount = 4;
    CQvCmUnit unit(nullptr, &root, 1);
    // The records are linked by hand here and below, without a composition build. A table entry
    // not filled in stays null and must show up as a zero or as an "is NULL" line.
    root.aUnitInfo[0] = &unit.m_info;
    FakeWorld world;
    FakeLink link(world, &unit.m_info, 1, {{127, 0, 0, 1}, 60030});
    unit.m_info.aSlotLogicInfo[0] = &link.LogicInfo();
    QVMODULEINFO m = Module(1, 0, 1, "AB-1234");
    std::memcpy(m.szSerialNumber, "0123456789X", 11); // no terminator: printed up to its size
    // The values from here on sit at different indexes and differ from each other, so a field
    // printed from the wrong element changes the text. They also pin the number format: the byte
    // 0xFE prints as 254, while the long -2 prints as 0xFFFFFFFE (-2).
    m.aHardwareVersion[2] = 0xFE;
    m.aFPGAInfo[1].nFPGANumber = 0x1234;
    m.aFPGAInfo[1].aFPGAVersion[1] = 9;
    m.aFPGAInfo[1].lCustomizeHistory = -2;
    m.aOptionInfo[9].nOptionNumber = 3;
    m.aOptionInfo[9].aFPGAInfo[3].nFPGANumber = 5;
    m.aDipSW[2] = 0xBEEF;
    // The top bit is set on purpose: 3232235846 - 4294967296 = -1062731450, the signed decimal
    // expected next to the hex value further down.
    m.ulIPAddress = 0xC0A80146;
    CQvCmSlot slot(1, &link.LogicInfo(), &m);
    unit.m_info.aSlotInfo[0] = &slot.m_info;
    link.LogicInfo().aSlotInfo[0] = &slot.m_info;
    link.LogicInfo().nSlotCount = 1;
    // No module record is passed for the channel, yet the dump must show &m as its lpModuleInfo,
    // so the channel shares the record of its slot.
    CQvCmChannel channel(1, &slot.m_info, nullptr);
    slot.m_info.aChannelInfo[0] = &channel.m_info;

    const std::string text = CompositionDumpText(&root);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // Here an empty line follows the banner, unlike in the null case.
    ASSERT_EQ(text.rfind("\n\n++++++ Composition Info ++++++\n\n", 0), 0u);
    const std::vector<std::string> lines = Lines(text);

    // The block must appear as consecutive lines, but its position is free: a result of 0 or more
    // only says it was found. The records are compared by address, so the dump has to print the
    // very objects linked above.
    EXPECT_GE(Find(lines, {"LPCQVCOMPOSITEINFO",
                           "    pCompositeInfo        : " + Hex(&root),
                           "",
                           "QVCOMPOSITEINFO",
                           "    nUnitCount            : 0x00000004 (4)",
                           "    aUnitInfo",
                           "        [0]               : " + Hex(&unit.m_info),
                           "        [1]               : 0x00000000 (0)",
                           "        [2]               : 0x00000000 (0)",
                           "        [3]               : 0x00000000 (0)",
                           "",
                           "QVUNITINF(aUnitInfo[0])",
                           "    dwUnitID              : 0x0001 (1)",
                           "    hUnit                 : " + Hex(&unit),
                           "    lpCompositInfo        : " + Hex(&root),
                           "    hMainFrameConnection  : 0x00000000 (0)",
                           "    aSubCPULogicInfo",
                           "        [0]               : 0x00000000 (0)",
                           "        [1]               : 0x00000000 (0)",
                           "    aLogicBoardLogicInfo"}),
              0);
    EXPECT_GE(Find(lines, {"    aSlotLogicInfo", "        [ 0]               : " + Hex(&link.LogicInfo()),
                           "        [ 1]               : 0x00000000 (0)"}),
              0);
    // The unit reports 16 slots although one is fitted: the count covers the whole table, whose
    // last index is 15. Indexes are padded to two characters here, unlike in the shorter tables.
    EXPECT_GE(Find(lines, {"        [15]               : 0x00000000 (0)",
                           "    nSlotCount            : 0x00000010 (16)", "    aSlotInfo",
                           "        [ 0]               : " + Hex(&slot.m_info)}),
              0);
    // An absent board takes one line, with its role after the index, and the slot records follow
    // directly.
    EXPECT_GE(Find(lines, {"QVLOGICINFO(aLogicBoardLogicInfo[0]:I/F Board) is NULL.",
                           "QVLOGICINFO(aSubCPULogicInfo[0]:Scope Board) is NULL.",
                           "QVSLOTINFO(aSlotInfo[0]:PPG/ED Ch1)", "    dwSlotID              : 0x0001 (1)",
                           "    hSlot                 : " + Hex(&slot)}),
              0);
    EXPECT_GE(Find(lines, {"    nChannelCount         : 0x00000001 (1)", "    aChannelInfo",
                           "        [0]               : " + Hex(&channel.m_info)}),
              0);
    // The channel record is nested under its slot, so it comes before the line for the next slot.
    // The four empty slots then take one line each, and the module section starts after them with
    // its own MOD numbering, where slot 1 is MOD-1.
    EXPECT_GE(
        Find(lines,
             {"", "QVCHANNELINFO(aSlotInfo[0]:PPG/ED Ch1->aChannelInfo[0])",
              "    dwChannelID           : 0x00000001 (1)", "    hChannel              : " + Hex(&channel),
              "    lpSlotInfo            : " + Hex(&slot.m_info), "    lpModuleInfo          : " + Hex(&m),
              "", "QVSLOTINFO(aSlotInfo[1]:PPG/ED Ch2) is NULL.", "QVSLOTINFO(aSlotInfo[2]:XFP/SFP) is NULL.",
              "QVSLOTINFO(aSlotInfo[3]:OE) is NULL.", "QVSLOTINFO(aSlotInfo[4]:WAVEFORM) is NULL.",
              "QVMODULEINFO(MOD-0:I/F Board) is NULL.", "QVMODULEINFO(MOD-1:PPG/ED Ch1)"}),
        0);

    // The module record: every field in record order.
    const long mod = Find(lines, {"QVMODULEINFO(MOD-1:PPG/ED Ch1)"});
    // This has to be fatal: the later checks compare against mod, and with -1 they would also
    // accept a block that was not found, while the line count at the end would be meaningless.
    ASSERT_GE(mod, 0);
    // Equality with mod ties the whole block to the heading found above, not just to a similar run
    // of lines elsewhere.
    EXPECT_EQ(Find(lines, {"QVMODULEINFO(MOD-1:PPG/ED Ch1)",
                           "    lSlotNumber           : 0x00000001 (1)",
                           "    lChannelNumber        : 0x00000000 (0)",
                           "    lChannelCount         : 0x00000001 (1)",
                           "    szModuleName          : AB-1234",
                           "    szSerialNumber        : 0123456789X",
                           "    aHardwareVersion",
                           "        [0]               : 0x00 (0)",
                           "        [1]               : 0x00 (0)",
                           "        [2]               : 0xFE (254)",
                           "    aFPGAInfo",
                           "        [0]",
                           "            nFPGANumber           : 0x0000 (0)",
                           "            aFPGAVersion",
                           "                [0]               : 0x00 (0)",
                           "                [1]               : 0x00 (0)",
                           "                [2]               : 0x00 (0)",
                           "            lCustomizeHistory     : 0x00000000 (0)",
                           "        [1]",
                           "            nFPGANumber           : 0x1234 (4660)",
                           "            aFPGAVersion",
                           "                [0]               : 0x00 (0)",
                           "                [1]               : 0x09 (9)",
                           "                [2]               : 0x00 (0)",
                           "            lCustomizeHistory     : 0xFFFFFFFE (-2)"}),
              mod);
    // From here the position only has to be at or after the module heading. As mod is not
    // negative, a missing block (-1) fails too.
    EXPECT_GE(Find(lines, {"    aPLDInfo", "        [0]", "            nFPGANumber           : 0x0000 (0)"}),
              mod);
    // Each nesting level indents by eight more columns, which tells an option's own FPGA entries
    // from those of the module.
    EXPECT_GE(Find(lines, {"        [9]", "            nOptionNumber         : 0x0003 (3)",
                           "            aHardwareVersion", "                [0]               : 0x00 (0)",
                           "                [1]               : 0x00 (0)",
                           "                [2]               : 0x00 (0)", "            aFPGAInfo",
                           "                [0]", "                    nFPGANumber           : 0x0000 (0)"}),
              mod);
    EXPECT_GE(Find(lines, {"                [3]", "                    nFPGANumber           : 0x0005 (5)",
                           "                    aFPGAVersion",
                           "                        [0]               : 0x00 (0)"}),
              mod);
    // Having aBootVersion right after index 2 proves that the DIP switch table prints exactly
    // three entries.
    EXPECT_GE(Find(lines, {"    aDipSW", "        [0]               : 0x0000 (0)",
                           "        [1]               : 0x0000 (0)",
                           "        [2]               : 0xBEEF (48879)", "    aBootVersion"}),
              mod);
    EXPECT_GE(Find(lines, {"    aMacAddress", "        [0]               : 0x00 (0)"}), mod);
    // An empty line closes the module record, and the five modules without a record follow as
    // single lines.
    EXPECT_GE(Find(lines, {"        [5]               : 0x00 (0)",
                           "    ulIPAddress           : 0xC0A80146 (-1062731450)", "",
                           "QVMODULEINFO(MOD-2:PPG/ED Ch2) is NULL.", "QVMODULEINFO(MOD-3:XFP/SFP) is NULL.",
                           "QVMODULEINFO(MOD-4:Scope Board) is NULL.", "QVMODULEINFO(MOD-5:OE) is NULL.",
                           "QVMODULEINFO(MOD-6:WAVEFORM) is NULL."}),
              mod);
    EXPECT_EQ(lines.back(), "QVMODULEINFO(MOD-6:WAVEFORM) is NULL.");
    // One module dump: 5 + 4 + 1 + 7 * 7 + 2 + 6 + 1 + 10 * 35 + 4 + 4 + 4 + 7 + 1 + 1 lines.
    EXPECT_EQ(lines.size() - static_cast<std::size_t>(mod) - 6,
              5u + 4 + 1 + 49 + 2 + 6 + 1 + 350 + 4 + 4 + 4 + 7 + 1 + 1);
}

TEST(CompositionDump, MissingUnitOne)
{
    QVCOMPOSITEINFO root{};
    root.nUnitCount = 4;
    const std::vector<std::string> lines = Lines(CompositionDumpText(&root));
    // The missing first unit ends the dump: no line follows for the other three units or for the
    // modules.
    EXPECT_EQ(lines.back(), "QVUNITINF(aUnitInfo[0]) is NULL.");
}

// Fixes the clock to a zeroed time, so the log does not depend on when the test runs, and makes
// CurrentFilePath public so that the test can find the file.
class DumpLog : public CQvLog
{
  public:
    DumpLog()
    {
        SetClock([] { return std::tm{}; });
    }
    using CQvLog::CurrentFilePath;
};

TEST(CompositionDump, WrittenAsOneOperationEntry)
{
    TempProgramDir dir;
    DumpLog log;
    log.SetOutputType(CQvLog::OUTPUT_OPERATION);
    log.SetOutputDir((dir.Path() + "/").c_str());
    ASSERT_EQ(log.Open(), 1);
    WriteCompositionDump(log, nullptr, "Main\\Rostagne\\Platform\\Communication\\CmIfAPI", 12);
    // The path is taken while the log is open, and the file is read only after Close, so that
    // buffered output has reached it.
    const std::string path = log.CurrentFilePath();
    log.Close();
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    // The dump must be a single quoted message with its line feeds kept: the closing quote follows
    // the dump's own last feed, and the entry then ends with another.
    EXPECT_NE(
        content.str().find("CmIfAPI-->12 \"\n\n++++++ Composition Info ++++++\npComposition is NULL.\n\"\n"),
        std::string::npos)
        << content.str();
    EXPECT_EQ(content.str().rfind("000001 Operation[", 0), 0u) << content.str();
}
