/*
 * Checks functions that render dates, format text, convert numbers and create temporary files by
 * the rules of the Windows C runtime. The date, format and number tests compare inputs with fixed
 * results. The file tests share the TempFile fixture, which gives a test an empty folder and
 * removes it afterwards.
 */
#include "port/crt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace
{

// "Log", one to four upper-case hexadecimal digits, ".tmp".
bool IsLogTempName(const std::string &name)
{
    // Eight to eleven characters are 3 of prefix, 1 to 4 digits and 4 of suffix. The length is
    // tested first, so that size() - 4 cannot wrap round for a short name.
    if (name.size() < 8 || name.size() > 11 || name.compare(0, 3, "Log") != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    for (size_t i = 3; i < name.size() - 4; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F')))
            return false;
    return true;
}

// Takes the calendar year and a month counted from 1, while std::tm counts years from 1900 and
// months from 0: 2010 and 6 become 110 and 5. The fixed weekday and day of the year fit 30 June
// 2010, not the other date used below.
std::tm make_tm(int year, int mon, int day, int hour, int min, int sec)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_wday = 3;
    t.tm_yday = 180;
    return t;
}

struct TimeCase {
    const char *pattern;
    const char *expected;
};

TEST(CrtStrftime, WindowsCLocaleRendering)
{
    const std::tm t = make_tm(2010, 6, 30, 14, 5, 9);
    // %c brings its own two-digit year, so "%Y/%c" shows the year twice: "2010/", then "06/30/10
    // 14:05:09". The # flag makes no difference to %c here, and a lone % at the end is dropped.
    const TimeCase cases[] = {
        {"%Y/%c", "2010/06/30/10 14:05:09"},
        {"%c", "06/30/10 14:05:09"},
        {"%#c", "06/30/10 14:05:09"},
        {"%x", "06/30/10"},
        {"%X", "14:05:09"},
        {"%Y%m%dT%H%M%S", "20100630T140509"},
        {"100%% %d", "100% 30"},
        {"plain", "plain"},
        {"", ""},
        {"tail %", "tail "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(port::crt_strftime(c.pattern, t), c.expected) << c.pattern;
    EXPECT_EQ(port::crt_strftime(nullptr, t), "");
}

TEST(CrtStrftime, SingleDigitFieldsArePadded)
{
    EXPECT_EQ(port::crt_strftime("%Y/%c", make_tm(2009, 1, 2, 3, 4, 5)), "2009/01/02/09 03:04:05");
}

TEST(CrtFormat, WindowsLengthModifiers)
{
    // The largest unsigned 64-bit value: read as signed it would print -1, and cut to 32 bits
    // 4294967295.
    const std::uint64_t big = 18446744073709551615ull;
    EXPECT_EQ(port::crt_format("%I64u", big), "18446744073709551615");
    EXPECT_EQ(port::crt_format("%I64d", static_cast<std::int64_t>(-5000000000ll)), "-5000000000");
    // The value has eight hexadecimal digits, so the width of 16 puts eight zeros before them.
    EXPECT_EQ(port::crt_format("%016I64X", static_cast<std::uint64_t>(0xABCDEF12ull)), "00000000ABCDEF12");
    EXPECT_EQ(port::crt_format("%I32d/%I32u", -7, 7u), "-7/7");
    EXPECT_EQ(port::crt_format("%Iu", static_cast<std::size_t>(42)), "42");
    EXPECT_EQ(port::crt_format("%06ld %s", 12l, "x"), "000012 x");
    EXPECT_EQ(port::crt_format("100%%"), "100%");
    const std::string longText(1000, 'a');
    EXPECT_EQ(port::crt_format("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(CrtAtoi, WindowsConversion)
{
    // Leading white space is skipped, reading stops at the first character that does not fit, and
    // text without digits gives 0. Values beyond 32 bits stop at the limit instead of wrapping:
    // 2147483648 gives INT32_MAX.
    struct Case {
        const char *text;
        std::int32_t value;
    } const cases[] = {
        {"42", 42},
        {"  -12abc", -12},
        {"+7", 7},
        {"1.9", 1},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"abc", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"\t\n 5", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(port::crt_atoi(c.text), c.value) << c.text;
    EXPECT_EQ(port::crt_atoi(nullptr), 0);
    EXPECT_EQ(port::crt_atol("-3"), -3);
}

class TempFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("crt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder name depends only on the test's name, so leftovers of an interrupted run are
        // cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(TempFile, NamesAreUniqueAndCreatedEmpty)
{
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string path = port::create_temp_file(dir.string() + "/", "Log");
        ASSERT_FALSE(path.empty());
        fs::path p(path);
        EXPECT_EQ(p.parent_path(), dir);
        EXPECT_TRUE(IsLogTempName(p.filename().string())) << path;
        EXPECT_TRUE(fs::exists(p));
        EXPECT_EQ(fs::file_size(p), 0u);
        names.insert(path);
    }
    // A set drops duplicates, so 20 entries mean that no name came twice.
    EXPECT_EQ(names.size(), 20u);
}

TEST_F(TempFile, PrefixIsCutAndSeparatorAdded)
{
    // The folder is passed without a closing slash. If none were added, the file name would run on
    // from the folder's name and the parent would be the folder above.
    std::string path = port::create_temp_file(dir.string(), "Longer");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), dir);
    EXPECT_EQ(fs::path(path).filename().string().substr(0, 3), "Lon");
}

TEST_F(TempFile, ExistingFileIsNeverReused)
{
    // Fill a file with content: any name handed out later must be a new one.
    std::string first = port::create_temp_file(dir.string(), "Log");
    ASSERT_FALSE(first.empty());
    std::ofstream(first) << "keep";
    for (int i = 0; i < 5; ++i) {
        std::string next = port::create_temp_file(dir.string(), "Log");
        ASSERT_FALSE(next.empty());
        EXPECT_NE(next, first);
    }
    // Reading the text back shows that the later calls did not truncate the first file either.
    std::ifstream in(first);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
}

TEST_F(TempFile, MissingFolderGivesNoName)
{
    EXPECT_EQ(port::create_temp_file((dir / "missing").string() + "/", "Log"), "");
}

TEST_F(TempFile, GivenNumberNamesWithoutCreating)
{
    // A number from the caller goes into the name in hexadecimal. No file is created, so the name
    // is not reserved.
    std::string path = port::create_temp_file(dir.string() + "/", "Log", 0x1A2B);
    EXPECT_EQ(path, dir.string() + "/Log1A2B.tmp");
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
