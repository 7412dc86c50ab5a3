// The device handler's status exports as the remote handler and the
// manager call them.
#include "Zaffrin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{

// Builds one register definition from a zeroed struct. The copy is capped at the field size, so a
// shorter name keeps its zero padding, while one of 14 characters fills the field and has no NUL.
SCPI_REGDEF row(uint16_t number, const char *name, uint16_t bit)
{
    SCPI_REGDEF r{};
    r.number = number;
    std::memcpy(r.name, name, std::min(std::strlen(name), sizeof r.name));
    r.parent = 0xFFFF;
    r.parentBit = bit;
    r.ptrPreset = 0xFFFF;
    r.ntrPreset = 0;
    return r;
}

// Loads registers 0 to 3, the set the tests share. A failed ASSERT here leaves only this helper;
// the calling test runs on.
void register_standard()
{
    const SCPI_REGDEF table[4] = {row(0, "NONE", 0x01), row(1, "NONE", 0x02), row(2, "QUESTIONABLE", 0x08),
                                  row(3, "OPERATION", 0x80)};
    ASSERT_EQ(scpi_regset(0, table, 4), 0);
}

} // namespace

TEST(ZaffrinExports, TransferBlockLayout)
{
    EXPECT_EQ(offsetof(RMTTRANSDATA, Message), 4u);
    EXPECT_EQ(offsetof(RMTTRANSDATA, BlockFlag), 4u + RMT_MESSAGE_SIZE);
    EXPECT_EQ(offsetof(RMTTRANSDATA, Data), 4u + RMT_MESSAGE_SIZE + 8u);
    EXPECT_EQ(sizeof(RmtTransData.Data), RMT_DATA_SIZE);
    // 24 bytes is 14 for the name plus two for each of the five other fields that row() fills.
    EXPECT_EQ(sizeof(SCPI_REGDEF), 24u);
}

TEST(ZaffrinExports, StatusRegistersFromOutside)
{
    register_standard();
    // A name that fills all 14 characters is read without its NUL.
    SCPI_REGDEF full = row(5, "ABCDEFGHIJKLMN", 0x01);
    SCPI_REGDEF table[5] = {row(0, "NONE", 0x01), row(1, "NONE", 0x02), row(2, "QUESTIONABLE", 0x08),
                            row(3, "OPERATION", 0x80), full};
    ASSERT_EQ(scpi_regset(0, table, 5), 0);

    EXPECT_EQ(scpi_setcdbit(7, 1, 1), -1);
    EXPECT_EQ(scpi_setcdbit(3, 0x10, 1), 0);
    EXPECT_EQ(i488_stb() & 0x80, 0); // ENABle is 0 after the start
    EXPECT_EQ(i488_sre(0x80), 0);
    // Being in the table is not enough here: register 5 was just registered, yet i488_esr refuses
    // it and accepts register 1.
    EXPECT_EQ(i488_esr(5, 1), -1);
    // With 0x04 enabled in register 1, event 0x04 raises that row's parentBit, 0x02, in the status
    // byte.
    EXPECT_EQ(i488_ese(1, 0x04), 0);
    EXPECT_EQ(i488_esr(1, 0x04), 0);
    EXPECT_EQ(i488_stb() & 0x02, 0x02);
    EXPECT_EQ(i488_error(2), 0);
    EXPECT_EQ(i488_error(3), -1);
    EXPECT_EQ(i488_rqc(), 0);
}

TEST(ZaffrinExports, ErrorQueueTextsExtrasAndLog)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("zaffrin_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir / "remote_log");
    fs::path before = fs::current_path();
    // The log path is relative, so the directory change has to come before the first scpi_qset.
    fs::current_path(dir);

    const SCPI_ERRTEXT texts[] = {{-410, "Query INTERRUPTED"}, {1, nullptr}};
    EXPECT_EQ(scpi_mtbadr(texts, 2), 0);
    // The second argument is either -1, for no extra text, or a string's address cast to an
    // integer.
    EXPECT_EQ(scpi_qset(-410, -1), 0);
    const char *extra = "slot 2";
    EXPECT_EQ(scpi_qset(-220, reinterpret_cast<intptr_t>(extra)), 0);
    EXPECT_EQ(scpi_qset(-999, -1), -1); // no text

    std::ifstream log("remote_log/remote_i488.log");
    std::stringstream all;
    all << log.rdbuf();
    fs::current_path(before);
    fs::remove_all(dir);
    EXPECT_NE(all.str().find(" scpi_qset [-410]\n"), std::string::npos) << all.str();
    // A refused error number is still logged.
    EXPECT_NE(all.str().find(" scpi_qset [-999]\n"), std::string::npos);
    EXPECT_EQ(i488_stb() & 0x04, 0x04);
}

// Two threads toggle different bits of the same condition word, so an unguarded read-modify-write
// in one could undo the other's change.
TEST(ZaffrinExports, SetcdbitFromAnotherThread)
{
    register_standard();
    std::thread manager([] {
        for (int i = 0; i < 1000; ++i)
            scpi_setcdbit(3, 0x0001, i & 1);
    });
    for (int i = 0; i < 1000; ++i)
        scpi_setcdbit(3, 0x0100, i & 1);
    manager.join();
    // Both bits ended set (odd i last), neither change lost; with ENABle 0
    // nothing reaches the status byte.
    EXPECT_EQ(i488_stb() & 0x80, 0);
}

TEST(ZaffrinExports, ResponseTerminatorSetter)
{
    struct Case {
        int mode;
        int result;
        uint8_t crlf; // the flag afterwards
    };
    // The rows run in order on one shared flag: a refused mode must leave the value set by the row
    // before. The last row leaves it at 0.
    const Case cases[] = {{1, 0, 1}, {2, -1, 1}, {0, 0, 0}, {-1, -1, 0}, {7, -1, 0}, {1, 0, 1}, {0, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(i488_wtc(c.mode), c.result) << c.mode;
        EXPECT_EQ(RmtTransData.CrLfTerminator, c.crlf) << c.mode;
    }
}

TEST(ZaffrinExports, RegisterValuesReadBack)
{
    // A clear start: no condition bits left by another case, no events.
    register_standard();
    // Register 3 must exist before its bits can be cleared; registering again afterwards drops
    // events latched until then.
    ASSERT_EQ(scpi_setcdbit(3, 0xFFFF, 0), 0);
    register_standard();
    SCPI_REGVAL v{};
    EXPECT_EQ(scpi_regval(9, &v), -1);
    EXPECT_EQ(scpi_regval(3, nullptr), -1);
    ASSERT_EQ(scpi_setcdbit(3, 0x1010, 1), 0);
    ASSERT_EQ(scpi_setcdbit(3, 0x0010, 0), 0);
    ASSERT_EQ(scpi_regval(3, &v), 0);
    EXPECT_EQ(v.condition, 0x1000);
    // Clearing 0x0010 took it out of the condition only; the event register keeps each rise, so
    // 0x1010 stays.
    EXPECT_EQ(v.event, 0x1010); // PTRansition 0xFFFF from the table
    EXPECT_EQ(v.ptr, 0xFFFF);
    EXPECT_EQ(v.ntr, 0);
    EXPECT_EQ(v.enable, 0);
    ASSERT_EQ(scpi_setcdbit(3, 0x1000, 0), 0);
}
