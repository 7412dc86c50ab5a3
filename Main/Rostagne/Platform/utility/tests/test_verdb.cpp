/*
 * Checks a version database loaded from a text file whose rows hold two keys and two texts. Each
 * test writes its files into a folder of its own, loads them and looks texts up by both keys and a
 * type number. A load returns 0 on success, 2 for a null path and 3 for a file it cannot read, and
 * drops the earlier rows in each of these cases. Most tests use local objects; the last one goes
 * through the C functions, which work on one shared instance.
 */
#include "CQvVerDB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

// A database of its own per test.
class TestVerDB : public CQvVerDB
{
  public:
    TestVerDB() = default;
};

class VerDBTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The test's name keeps the folders of different tests apart. Anything left by an
        // interrupted run is deleted first, so a test sees only the files it wrote.
        dir = fs::temp_directory_path() /
              ("verdb_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string &text, const char *name = "Ver.txt")
    {
        // Binary mode keeps "\r\n" and "\n" exactly as given. The unnamed stream closes at the end
        // of its statement, so the file is complete before its path is returned. Writing the same
        // name again replaces the file.
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path dir;
};

// Makes EXPECT_EQ compare characters rather than addresses, and keeps a missing entry ("<null>")
// apart from an entry whose text is empty.
std::string Str(const char *p)
{
    return p != nullptr ? std::string(p) : std::string("<null>");
}

// A row counts only with exactly four fields after quote-aware splitting: FIVE has five, and THREE
// has three because its quoted comma does not split. Rows with an empty key cannot be found, and a
// later row with the same keys wins. The last line has four fields but is skipped, since its first
// character after the blanks is ';'.
const char *const kRows = "; installed versions\n"
                          "\n"
                          "  \"100GbE\",\"INFO\",\"Morvelt.dll\",\"1.02\"  \r\n"
                          "\"PRODUCT\",ALLVERSION,\"Setup\",\"3.10.0\"\n"
                          "FPGA1,FPGA,\"x,y\",v2\n"
                          "FIVE,A,B,C,D\n"
                          "THREE,\"a,b\",c\n"
                          "SHORT,only\n"
                          "BLANK, \"B\",t1,t2\n"
                          "\"\",EMPTYKEY,t1,t2\n"
                          "NOSECOND,\"\",t1,t2\n"
                          "DUP,K,old1,old2\n"
                          "DUP,K,new1,new2\n"
                          "TRAIL,K,t1,\n"
                          "QUOTES,\"\"\"K\"\"\",\"\"t1\"\",t2\n"
                          "AB,OTHER,ab1,ab2\n"
                          "ABC,K,abc1,abc2\n"
                          "ABD,K,abd1,abd2\n"
                          "   ;indented comment,a,b,c\n";

TEST_F(VerDBTest, RowsAgainstLookups)
{
    TestVerDB db;
    ASSERT_EQ(db.LoadFile(Write(kRows).c_str()), 0u);
    struct Case {
        const char *first;
        const char *second;
        // 1 selects the third field of the row and 2 the fourth; any other number finds nothing.
        long type;
        const char *expected; // nullptr: no entry
    } const cases[] = {
        {"100GbE", "INFO", 1, "Morvelt.dll"},
        {"100GbE", "INFO", 2, "1.02"},
        {" 100GbE ", "INFO", 1, "Morvelt.dll"}, // first key trimmed
        {"100GbE", " INFO", 1, nullptr},        // second key as given
        {"100GbE", "INFO", 3, nullptr},
        {"100GbE", "INFO", 0, nullptr},
        {"100gbe", "INFO", 1, nullptr}, // case matters
        {"PRODUCT", "ALLVERSION", 2, "3.10.0"},
        {"FPGA1", "FPGA", 1, "x,y"}, // quoted comma does not split
        {"FIVE", "A", 1, nullptr},
        {"THREE", "a,b", 1, nullptr},
        {"SHORT", "only", 1, nullptr},
        {"BLANK", " \"B", 1, "t1"}, // the blank keeps the quote
        {"BLANK", "B", 1, nullptr},
        {"", "EMPTYKEY", 1, nullptr},
        {"NOSECOND", "", 1, nullptr},
        {"DUP", "K", 1, "new1"},
        {"DUP", "K", 2, "new2"},
        {"TRAIL", "K", 2, ""},
        {"QUOTES", "K", 1, "t1"}, // every leading and trailing quote goes
        {";indented comment", "a", 1, nullptr},
        {nullptr, "K", 1, nullptr},
        {"ABC", nullptr, 1, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Str(db.GetVerText(c.first, c.second, c.type)), Str(c.expected))
            << Str(c.first) << " / " << Str(c.second) << " / " << c.type;
}

TEST_F(VerDBTest, ForwardLookup)
{
    TestVerDB db;
    ASSERT_EQ(db.LoadFile(Write(kRows).c_str()), 0u);
    // AB exists but has no K, so the search goes on to the keys that begin with AB. The exact key
    // must be present for that: "A" below finds nothing although ABC and ABD begin with it.
    EXPECT_EQ(Str(db.GetVerTextMatchForward("AB", "K", 2)), "abc2"); // first of ABC, ABD
    EXPECT_EQ(Str(db.GetVerTextMatchForward("AB", "K", 1)), "abc1");
    EXPECT_EQ(Str(db.GetVerTextMatchForward("AB", "OTHER", 1)), "ab1");
    EXPECT_EQ(Str(db.GetVerTextMatchForward("AB", "K", 3)), "<null>");
    EXPECT_EQ(Str(db.GetVerTextMatchForward("AB", "NONE", 1)), "<null>");
    EXPECT_EQ(Str(db.GetVerTextMatchForward("A", "K", 1)), "<null>");   // "A" itself is no first key
    EXPECT_EQ(Str(db.GetVerTextMatchForward(" AB", "K", 1)), "<null>"); // no key begins with " AB"
    EXPECT_EQ(Str(db.GetVerTextMatchForward(nullptr, "K", 1)), "<null>");

    // Without a row for AB itself the lookup stops, even though ABC begins with AB and has K.
    ASSERT_EQ(db.LoadFile(Write("ABC,K,t1,t2\n", "only.txt").c_str()), 0u);
    EXPECT_EQ(Str(db.GetVerTextMatchForward("AB", "K", 2)), "<null>");
    EXPECT_EQ(Str(db.GetVerTextMatchForward("ABC", "K", 2)), "t2");
}

TEST_F(VerDBTest, LoadResultsAndReloadEmptiesFirst)
{
    TestVerDB db;
    const std::string good = Write("A,B,t1,t2\n");
    ASSERT_EQ(db.LoadFile(good.c_str()), 0u);
    ASSERT_NE(db.GetVerText("A", "B", 1), nullptr);

    // The good file is loaded again before the later failing calls too, so that a null lookup
    // afterwards proves the failing call itself emptied the database.
    EXPECT_EQ(db.LoadFile(nullptr), 2u);
    EXPECT_EQ(db.GetVerText("A", "B", 1), nullptr);

    ASSERT_EQ(db.LoadFile(good.c_str()), 0u);
    EXPECT_EQ(db.LoadFile((dir / "missing.txt").string().c_str()), 3u);
    EXPECT_EQ(db.GetVerText("A", "B", 1), nullptr);

    ASSERT_EQ(db.LoadFile(good.c_str()), 0u);
    EXPECT_EQ(db.LoadFile(dir.string().c_str()), 3u); // a folder is no readable file
    EXPECT_EQ(db.GetVerText("A", "B", 1), nullptr);

    // The system's path, matched without regard to case.
    EXPECT_EQ(db.LoadFile((dir.string() + "\\VER.TXT").c_str()), 0u);
    // The failed load before left no rows, so "t2" can only come from the file reached through
    // this path.
    EXPECT_EQ(Str(db.GetVerText("A", "B", 2)), "t2");

    ASSERT_EQ(db.LoadFile(good.c_str()), 0u);
    // A file without rows is a successful load, unlike a missing one, but it still clears the old
    // rows.
    EXPECT_EQ(db.LoadFile(Write("", "empty.txt").c_str()), 0u);
    EXPECT_EQ(db.GetVerText("A", "B", 1), nullptr);

    ASSERT_EQ(db.LoadFile(good.c_str()), 0u);
    // A second load replaces the rows and does not merge them: A/B is gone and only C/D remains.
    ASSERT_EQ(db.LoadFile(Write("C,D,t3,t4\n", "other.txt").c_str()), 0u);
    EXPECT_EQ(db.GetVerText("A", "B", 1), nullptr);
    EXPECT_EQ(Str(db.GetVerText("C", "D", 2)), "t4");
}

TEST_F(VerDBTest, CopiesAreDeep)
{
    TestVerDB db;
    ASSERT_EQ(db.LoadFile(Write("A,B,t1,t2\n").c_str()), 0u);
    CQvVerDB copy(db);
    // Emptying the source after copying shows that the copy owns its texts; shared storage would
    // lose "t2" here.
    db.LoadFile(nullptr);
    EXPECT_EQ(Str(copy.GetVerText("A", "B", 2)), "t2");
    TestVerDB other;
    // The assignment generated for TestVerDB takes only another TestVerDB, so the cast is needed
    // to reach the one of the base class.
    static_cast<CQvVerDB &>(other) = copy;
    copy.LoadFile(nullptr);
    EXPECT_EQ(Str(other.GetVerText("A", "B", 1)), "t1");
}

TEST_F(VerDBTest, CExportsUseTheSingleInstance)
{
    EXPECT_EQ(&CQvVerDB::GetInstance(), &CQvVerDB::m_mylnstance);
    // OTU4 has only an INFO row, so the forward lookup for FPGA has to move on to OTU4X and
    // returns "f".
    ASSERT_EQ(VDbLoadFile(Write("\"OTU4\",\"INFO\",\"Quillan.dll\",\"2.0\"\nOTU4X,FPGA,f,1\n").c_str()), 0u);
    EXPECT_EQ(Str(VDbGetVerText("OTU4", "INFO", 1)), "Quillan.dll");
    EXPECT_EQ(Str(CQvVerDB::m_mylnstance.GetVerText("OTU4", "INFO", 2)), "2.0");
    EXPECT_EQ(Str(VDbGetVerTextMatchForward("OTU4", "FPGA", 1)), "f");
    // The instance outlives the test, so this load also leaves it empty for whatever runs next in
    // the process.
    EXPECT_EQ(VDbLoadFile(nullptr), 2u);
    EXPECT_EQ(VDbGetVerText("OTU4", "INFO", 1), nullptr);
}

} // namespace
