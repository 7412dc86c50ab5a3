/*
 * Checks the SCPI status registers, the status byte and the error queue, partly by direct calls on
 * a StatusModel and partly by command lines run through a Session on its own model. A condition
 * change passes the transition filters into an event register, and an enabled event sets a summary
 * bit in the parent, which is the status byte or another register. Reading an event clears it and
 * takes the summary back, so the order of the queries matters. A new model starts with the
 * power-on event set, and some tests read it away first.
 */
#include "scpi/status_model.h"
#include "scpi_session.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace scpi;
using testing_remote::Session;

TEST(StatusModel, PowerOnIsReportedOnce)
{
    Session s;
    EXPECT_EQ(s.run("*ESR?"), "128");
    EXPECT_EQ(s.run("*ESR?"), "0");
    s.model.reset();
    // The reset brings the power-on event back: 128 enabled by 128 sets the event summary, 32 in
    // the status byte.
    EXPECT_EQ(s.run("*ESE 128;*STB?"), "32");
    EXPECT_EQ(s.run("*CLS;*STB?;*ESR?"), "0;0");
}

TEST(StatusModel, EsrQueryClearsTheEventSummaryOnly)
{
    Session s;
    s.run("*ESE 255"); // power-on is pending: ESB
    s.model.set_mav();
    EXPECT_EQ(s.model.stb(), kStbEsb | kStbMav);
    EXPECT_EQ(s.run("*ESR?"), "128");
    EXPECT_EQ(s.model.stb(), kStbMav); // the queued response is still there
    s.model.set_esr_bits(kEsrExe);
    EXPECT_EQ(s.model.read_and_clear_esr(), kEsrExe);
    EXPECT_EQ(s.model.stb(), kStbMav);
}

TEST(StatusModel, ServiceRequestFollowsSreAndMav)
{
    Session s;
    std::vector<std::pair<int, bool>> told;
    s.model.set_listener([&](int stb, bool srq) { told.emplace_back(stb, srq); });
    s.run("*SRE 16");
    s.model.set_mav(); // a response is queued
    // 0x10 for the waiting response plus 0x40 for the service request, which SRE 16 lets through.
    EXPECT_EQ(s.model.stb(), 0x50);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(0x50, true));
    s.model.clear_mav(); // the response has been read
    EXPECT_EQ(s.model.stb(), 0);
    EXPECT_EQ(told.back(), std::make_pair(0, false));

    // Bit 0x40 of SRE is never kept; the export returns the old value.
    EXPECT_EQ(s.model.sre(0xFF), 16);
    // Passing -1 only reads. The 0xFF written before was kept as 0xFF without 0x40, which is 0xBF
    // or 191.
    EXPECT_EQ(s.model.sre(-1), 0xBF);
    EXPECT_EQ(s.run("*SRE?"), "191");
}

TEST(StatusModel, DeviceEventRegisters)
{
    StatusModel m;
    EXPECT_EQ(m.ese(0, 0x01), 0);
    EXPECT_EQ(m.esr(0, 0x01), 0);
    EXPECT_EQ(m.stb() & 0x01, 0x01);
    // With -1 the event register is read and cleared, so its summary bit leaves the status byte.
    EXPECT_EQ(m.esr(0, -1), 0x01);
    EXPECT_EQ(m.stb() & 0x01, 0);
    EXPECT_EQ(m.esr(4, 1), -1);
    EXPECT_EQ(m.ese(4, 1), -1);
    EXPECT_EQ(m.error(3), -1);
    EXPECT_EQ(m.error(1), 0);
    EXPECT_EQ(m.read_and_clear_esr(), kEsrPon | kEsrExe);
}

TEST(StatusModel, ConditionTransitionsReachTheStatusByte)
{
    Session s;
    s.run("STAT:OPER:ENAB 16");
    EXPECT_EQ(s.model.setcdbit(3, 0x10, true), 0);
    EXPECT_EQ(s.model.stb() & 0x80, 0x80);
    // The condition query changes nothing. The event query clears the event, and bit 0x80 goes
    // with it.
    EXPECT_EQ(s.run("STAT:OPER:COND?;:STAT:OPER?"), "16;16");
    EXPECT_EQ(s.model.stb() & 0x80, 0);
    // Already set: no transition.
    s.model.setcdbit(3, 0x10, true);
    EXPECT_EQ(s.run("STAT:OPER?"), "0");
    // Clearing counts only with NTRansition.
    s.model.setcdbit(3, 0x10, false);
    EXPECT_EQ(s.run("STAT:OPER?"), "0");
    // With these filters the rising edge is ignored and the falling one is recorded.
    s.run("STAT:OPER:NTR 16;PTR 0");
    s.model.setcdbit(3, 0x10, true);
    s.model.setcdbit(3, 0x10, false);
    EXPECT_EQ(s.model.stb() & 0x80, 0x80);
    EXPECT_EQ(s.run("STAT:OPER:EVENT?"), "16");
    EXPECT_EQ(s.model.setcdbit(9, 1, true), -1);
}

TEST(StatusModel, ChildRegistersPropagateThroughTheirParent)
{
    StatusModel m;
    auto regs = testing_remote::standard_registers();
    // Register 4 reports into bit 0x2000 of register 3, which in turn reports into 0x80 of the
    // status byte. Both enables below are needed for a change to get that far.
    regs.push_back({4, "INSTRUMENT", 3, 0x2000, 0xFFFF, 0xFFFF});
    m.regset(0, regs);
    ASSERT_TRUE(m.set_enable({"OPER"}, 0x2000));
    ASSERT_TRUE(m.set_enable({"OPERATION", "INST"}, 0x0001));
    EXPECT_FALSE(m.set_enable({"INST"}, 1)); // not a child of the status byte

    m.setcdbit(4, 0x0001, true);
    EXPECT_EQ(m.values(3)->condition, 0x2000);
    EXPECT_EQ(m.stb() & 0x80, 0x80);

    int v = 0;
    ASSERT_TRUE(m.event_query({"OPER", "INSTRUMENT"}, &v));
    EXPECT_EQ(v, 1);
    // Reading the child's event takes the summary out of the parent's condition.
    EXPECT_EQ(m.values(3)->condition, 0);
    // The parent's event stays recorded although its condition is already 0. Only this query
    // clears it, and 0x80 with it.
    ASSERT_TRUE(m.event_query({"OPER"}, &v));
    EXPECT_EQ(v, 0x2000);
    EXPECT_EQ(m.stb() & 0x80, 0);
}

TEST(StatusModel, PresetAndClear)
{
    Session s;
    s.run("STAT:OPER:ENAB 5;STAT:QUES:PTR 3");
    s.run("STAT:PRES");
    // The preset treats the registers differently: the OPER enable becomes 0, but the NONE enable
    // becomes 32767, so the bit set next reaches the status byte.
    EXPECT_EQ(s.run("STAT:OPER:ENAB?;PTR?;:STAT:QUES:PTR?;:STAT:NONE:ENAB?"), "0;32767;32767;32767");
    s.model.setcdbit(0, 0x4, true);
    EXPECT_EQ(s.model.stb() & 0x01, 0x01);
    s.model.qset(-220, std::nullopt);
    s.run("*CLS");
    EXPECT_EQ(s.model.stb(), 0);
    EXPECT_EQ(s.model.error_count(), 0u);
    // *CLS also changes the transition filter: 32767 after the preset, 65535 now.
    EXPECT_EQ(s.run("STAT:NONE?;:STAT:QUES:PTR?"), "0;65535");
}

TEST(ErrorQueue, OverflowKeepsTheFirst127AndEndsWith350)
{
    StatusModel m;
    m.read_and_clear_esr();
    // One -102 and 128 times -220. The first 127 stay, the last place holds -350, and qset returns
    // 0 even for an error that is dropped.
    for (int i = 0; i < 129; ++i)
        EXPECT_EQ(m.qset(i == 0 ? -102 : -220, std::nullopt), 0);
    EXPECT_EQ(m.error_count(), kQueueSize);
    EXPECT_EQ(m.stb() & kStbQueue, kStbQueue);
    EXPECT_EQ(m.read_and_clear_esr() & kEsrDde, kEsrDde);
    EXPECT_EQ(m.next_error(), "-102,\"Syntax error\"");
    for (int i = 1; i < 127; ++i)
        ASSERT_EQ(m.next_error(), "-220,\"Parameter error\"");
    EXPECT_EQ(m.next_error(), "-350,\"Queue overflow\"");
    EXPECT_EQ(m.stb() & kStbQueue, 0);
    EXPECT_EQ(m.next_error(), "0,\"No error\"");
}

TEST(ErrorQueue, TextsAndExtras)
{
    StatusModel m;
    m.read_and_clear_esr();
    // No text: not queued, but the status bits are set all the same.
    EXPECT_EQ(m.qset(-410, std::nullopt), -1);
    m.report_error(-410);
    EXPECT_EQ(m.error_count(), 0u);
    m.report_error(-222);
    EXPECT_EQ(m.error_count(), 0u);
    EXPECT_EQ(m.read_and_clear_esr(), kEsrExe);

    // Adds a text for -410 and replaces the built-in one for -220. Extra text follows after a
    // semicolon, inside the quotes.
    m.set_error_texts({{-410, "Query INTERRUPTED"}, {-220, "Bad value"}});
    EXPECT_EQ(m.qset(-410, std::nullopt), 0);
    EXPECT_EQ(m.qset(-220, std::string("range 0..255")), 0);
    EXPECT_EQ(m.next_error(), "-410,\"Query INTERRUPTED\"");
    EXPECT_EQ(m.next_error(), "-220,\"Bad value;range 0..255\"");
}

TEST(StatusModel, ShortForms)
{
    // Longer words are cut to four letters, or to three if the fourth is a vowel (POWER gives
    // POW). Words of up to four letters stay whole, and trailing digits are kept.
    const std::pair<const char *, const char *> cases[] = {
        {"QUESTIONABLE", "QUES"}, {"OPERATION", "OPER"}, {"NONE", "NONE"}, {"INSTRUMENT1", "INST1"},
        {"POWER", "POW"},         {"ISUMMARY", "ISUM"},  {"AB", "AB"},     {"MEASURE12", "MEAS12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(short_form(c.first), c.second) << c.first;
}

TEST(StatusModel, ConditionChangesFromTwoThreadsAreNotLost)
{
    StatusModel m;
    m.regset(0, testing_remote::standard_registers());
    ASSERT_TRUE(m.set_enable({"OPER"}, 0xFFFF));
    auto toggle = [&](int bit) {
        for (int i = 0; i < 20000; ++i)
            m.setcdbit(3, bit, (i & 1) == 0);
        // The loop's last pass has an odd i and clears the bit, so this call leaves it set. A lost
        // update would show as a missing bit in 0x0101.
        m.setcdbit(3, bit, true);
    };
    std::thread a(toggle, 0x0001);
    std::thread b(toggle, 0x0100);
    for (int i = 0; i < 2000; ++i) {
        int v;
        m.event_query({"OPER"}, &v);
    }
    a.join();
    b.join();
    EXPECT_EQ(m.values(3)->condition, 0x0101);
}

TEST(StatusModel, RegisterLevelsOf14CharactersAtMost)
{
    StatusModel m;
    m.regset(0, {{2, "ABCDEFGHIJKLMN", kParentStatusByte, 0x08, 0xFFFF, 0},
                 {3, "ABCDEFGHIJKLMNO", kParentStatusByte, 0x80, 0xFFFF, 0}});
    // Starts at -1 so that the 0 read from the fresh register is seen to have been written.
    int value = -1;
    EXPECT_TRUE(m.event_query({"ABCDEFGHIJKLMN"}, &value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(m.event_query({"ABCDEFGHIJKLMNO"}, &value));
}

TEST(ErrorQueue, PresetRangeTakesEverySixteenBitCode)
{
    StatusModel m;
    // Each code has a text, so a -1 from qset below comes from the range and not from a missing
    // text.
    m.set_error_texts({{-32769, "below"}, {-32768, "lowest"}, {32767, "highest"}, {32768, "above"}});
    const std::pair<int, int> rows[] = {{-32769, -1}, {-32768, 0}, {32767, 0}, {32768, -1}};
    for (const auto &[code, result] : rows)
        EXPECT_EQ(m.qset(code, std::nullopt), result) << code;
    EXPECT_EQ(m.next_error(), "-32768,\"lowest\"");
    EXPECT_EQ(m.next_error(), "32767,\"highest\"");
    EXPECT_EQ(m.next_error(), "0,\"No error\"");
}
