// The unit selection file, the text file, the CSV reader and the address.
#include "CsvFile.h"
#include "TextFile.h"

#include "composition/CmUnitSelection.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Binary mode keeps "\r\n" as two bytes, so the tests compare exactly what was written. A file
// that cannot be opened gives an empty string.
std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A count of zero or less gives an empty string. The unit tests use it to fill a list up to 16
// tokens, as in one name plus Repeat(" NONE", 15).
std::string Repeat(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

TEST(SelUnitFile, WrittenTable)
{
    struct Case {
        const char *name;
        int own;
        std::string list;
        std::string line;
    };
    // The expected line is the own unit followed by one flag per token, 0 for an exact "NONE" and
    // 1 for anything else. In the first case 3 written tokens and 13 repeats give 16 flags. The
    // leading blank adds a 17th token, so that line carries 17 flags: a 1 and then sixteen 0.
    const Case cases[] = {
        {"units 1 and 3", 3, "100GbE_Fr NONE OTU4_No" + Repeat(" NONE", 13), "3,1,0,1" + Repeat(",0", 13)},
        {"all NONE", 7, "NONE" + Repeat(" NONE", 15), "7" + Repeat(",0", 16)},
        {"two blanks are one separator", 1, "40GbE_Fr  NONE" + Repeat(" NONE", 14), "1,1" + Repeat(",0", 15)},
        {"a leading blank is an empty, chosen token", 2, " NONE" + Repeat(" NONE", 15),
         "2,1" + Repeat(",0", 16)},
        {"lower-case none counts as chosen", 1, "none" + Repeat(" NONE", 15), "1,1" + Repeat(",0", 15)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The folder has to exist before the write: WriteSelUnitFile does not create it, as the
        // bare folder in the next test shows.
        fs::create_directory(folder.File("SysFile"));
        // The old text is longer than any expected line, so leftover bytes would show in the exact
        // comparison. The temporary stream closes at the end of this statement, before the new
        // write starts.
        std::ofstream(folder.File("SysFile/SelUnit.txt")) << "an older, longer choice that must go\r\n\r\n";
        ASSERT_TRUE(WriteSelUnitFile(c.own, c.list, folder.Path()));
        EXPECT_EQ(ReadBytes(folder.File("SysFile/SelUnit.txt")), c.line + "\r\n");
    }
}

TEST(SelUnitFile, ReadBackByCommunicationAndNoFolder)
{
    TempFolder folder;
    fs::create_directory(folder.File("SysFile"));
    ASSERT_TRUE(WriteSelUnitFile(3, "100GbE_Fr NONE OTU4_No" + Repeat(" NONE", 13), folder.Path()));
    CmUnitSelection read;
    ASSERT_TRUE(ReadSelUnitFile(SelUnitFilePath(folder.Path()), read));
    EXPECT_EQ(read.ownUnit, 3);
    // The empty braces set all 16 flags to false, so only the first and third units are expected
    // as chosen.
    std::array<bool, 16> expected{};
    expected[0] = expected[2] = true;
    EXPECT_EQ(read.selected, expected);

    TempFolder bare;
    EXPECT_FALSE(WriteSelUnitFile(1, "40GbE_Fr" + Repeat(" NONE", 15), bare.Path()));
    // The failed write must not leave a newly made folder behind either.
    EXPECT_FALSE(fs::exists(bare.File("SysFile")));
}

TEST(TextFile, WriteLineOpenModes)
{
    TempFolder folder;
    const std::string path = folder.File("t.txt");
    CQvTextFile unopened;
    EXPECT_FALSE(unopened.WriteLine("x"));
    EXPECT_FALSE(fs::exists(path));

    std::ofstream(path, std::ios::binary) << "xyz123";
    {
        // The inner block ends this object's life before the bytes are read back below.
        CQvTextFile kept;
        ASSERT_TRUE(kept.OpenWrite(path, false));
        EXPECT_FALSE(kept.WriteLine(nullptr));
        EXPECT_TRUE(kept.WriteLine("ab"));
    }
    // With false the old content stays: "ab\r\n" covers the four bytes "xyz1" and leaves "23". The
    // refused null line added no bytes.
    EXPECT_EQ(ReadBytes(path), "ab\r\n23");
    {
        CQvTextFile emptied;
        ASSERT_TRUE(emptied.OpenWrite(path, true));
        EXPECT_TRUE(emptied.WriteLine(""));
    }
    EXPECT_EQ(ReadBytes(path), "\r\n");

    CQvTextFile reader;
    EXPECT_FALSE(reader.OpenRead(folder.File("missing.txt")));
    EXPECT_FALSE(reader.OpenWrite(folder.File("no/such/folder.txt"), true));
}

// Several blanks between tokens separate once, but a blank at the start yields an empty first
// token, which the written file then flags as chosen.
TEST(SelUnitFile, ApplicationListTokens)
{
    EXPECT_EQ(SplitApplicationList("a b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitApplicationList("a   b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitApplicationList(" a"), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(SplitApplicationList("a"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(SplitApplicationList(""), (std::vector<std::string>{""}));
}

TEST(CsvFile, ParseTable)
{
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char *name;
        std::string bytes;
        Rows rows;
    };
    // Some literals are split after a hex escape because the escape takes every hex digit that
    // follows: "\x01c" would be one character, while "\x01" "c" is two.
    const Case cases[] = {
        {"quoted comma, doubled quote, plain field", "\"a,b\",\"c\"\"d\",e\r\n", {{"a,b", "c\"d", "e"}}},
        {"a quoted line break is dropped", "\"x\r\ny\",z\r\nnext\r\n", {{"xy", "z"}, {"next"}}},
        {"no line end after the last line", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"two blank lines", "\r\n\r\n", {{""}, {""}}},
        {"LF CR and LF LF are one line end each", "a\n\rb\n\nc", {{"a"}, {"b"}, {"c"}}},
        {"a tab and other control bytes drop",
         "a\tb\x01"
         "c,\x7f"
         "d\r\n",
         {{"abc", "d"}}},
        {"UTF-8 sequences stay whole, stray bytes drop",
         "\xc3\xa9t\xc3\xa9,\xe2\x82\xac\x80"
         "1\r\n",
         {{"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac"
                                "1"}}},
        {"a cut sequence drops", "ab\xe2\x82", {{"ab"}}},
        {"a trailing comma gives an empty field", "a,\r\n", {{"a", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("Ver.txt");
        // Binary mode puts the line ends and control bytes into the file exactly as the case lists
        // them.
        std::ofstream(path, std::ios::binary) << c.bytes;
        CQvCsvFile csv;
        ASSERT_EQ(csv.ReadAll(path, 0, 0), 1);
        ASSERT_EQ(csv.GetRowCount(), c.rows.size());
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            for (std::size_t col = 0; col < c.rows[r].size(); ++col)
                EXPECT_EQ(csv.GetField(r, col), c.rows[r][col]) << "row " << r << " column " << col;
            // One column past the expected end must be empty, so a surplus field holding text
            // would fail here.
            EXPECT_EQ(csv.GetField(r, c.rows[r].size()), "") << "row " << r << " ends";
        }
        EXPECT_EQ(csv.GetFileName(), "Ver.txt");
    }
}

TEST(CsvFile, LimitsAppendClearAndFailures)
{
    TempFolder folder;
    const std::string path = folder.File("rows.csv");
    std::ofstream(path, std::ios::binary) << "a,b\r\nc\r\nd\r\n";

    CQvCsvFile csv;
    // The second argument limits the rows, here 2 of the 3 in the file; 0 sets no limit.
    ASSERT_EQ(csv.ReadAll(path, 2, 0), 1);
    EXPECT_EQ(csv.GetRowCount(), 2u);
    EXPECT_EQ(csv.GetField(0, 1), "b");
    EXPECT_EQ(csv.GetField(0, 2), "") << "past the row's end";
    EXPECT_EQ(csv.GetField(1, 0), "c");
    EXPECT_EQ(csv.GetField(5, 0), "") << "past the last row";

    // A second read appends; a small buffer parses only what it holds.
    ASSERT_EQ(csv.ReadAll(path, 0, 4), 1);
    // Four bytes hold "a,b\r", which is one row, so the two rows from the first read become three
    // and the new one has index 2.
    EXPECT_EQ(csv.GetRowCount(), 3u);
    EXPECT_EQ(csv.GetField(2, 0), "a");
    EXPECT_EQ(csv.GetField(2, 1), "b");

    csv.Clear();
    EXPECT_EQ(csv.GetRowCount(), 0u);
    EXPECT_EQ(csv.GetFileName(), "");

    EXPECT_EQ(csv.ReadAll("", 0, 0), 0);
    EXPECT_EQ(csv.ReadAll(folder.File("missing.csv"), 0, 0), 0);
    // The reads that returned 0 added no rows to the cleared object.
    EXPECT_EQ(csv.GetRowCount(), 0u);
}

TEST(IPAddress, Text)
{
    EXPECT_EQ(CQvIPAddress(169, 254, 0, 7).ToString(), "169.254.0.7");
    EXPECT_EQ(CQvIPAddress(255, 0, 10, 100).ToString(), "255.0.10.100");
}
