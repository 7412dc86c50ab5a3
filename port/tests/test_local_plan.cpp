/*
 * Checks how localPlanShift turns the first port in SysFile/LocalPlan.ini into a signed port
 * offset, which is 0 when the file or a usable value is absent.
 */
#include "port/local_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

class LocalPlanSetting : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("orvelin_local_plan_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "SysFile");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is on file before Shift
    // reads it; each call replaces the earlier text.
    void Write(const std::string &text) { std::ofstream(dir_ / "SysFile" / "LocalPlan.ini") << text; }
    int Shift() const { return port::localPlanShift(dir_.string()); }

    fs::path dir_;
};

TEST_F(LocalPlanSetting, WithoutTheFileThePortsStayThoseOfTheAddressPlan)
{
    EXPECT_EQ(Shift(), 0);
    Write("[Other]\nFirstPort=61030\n");
    EXPECT_EQ(Shift(), 0);
}

TEST_F(LocalPlanSetting, TheFirstPortMovesEveryPortByItsDistanceFromTheOwnUnits)
{
    // The shift is the value minus 60030. For 61761 that is 1731, which takes port 63804 to 65535;
    // 61762 would need 65536, so the shift falls back to 0.
    const struct {
        const char *value;
        int shift;
    } cases[] = {
        {"61030", 1000},  {"60030", 0},
        {"1", 1 - 60030}, {"61761", 61761 - 60030}, // the maintenance port lands on 65535
        {"61762", 0},                               // it would not fit
        {"0", 0},         {"-5", 0},
        {"port", 0},
    };
    for (const auto &c : cases) {
        Write(std::string("[localplan]\nfirstport = ") + c.value + "\n");
        EXPECT_EQ(Shift(), c.shift) << c.value;
    }
}

} // namespace
