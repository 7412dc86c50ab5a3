/*
 * Checks the INI file functions of port from two sides: the Win32-shaped calls, which fill a
 * caller's buffer and take null to mean list or delete, and the string interface beside them. Many
 * tests write the same sample text, kFile, into a scratch folder of their own, act on it, and
 * compare the values read back or the whole file byte for byte. The table of read cases shares one
 * file across its suite, since reads leave it unchanged. The later tests look at what a write does
 * to the file itself: creation, refusal, replacement by rename, links, line ends and concurrent
 * writers.
 */
#include "port/profile.h"

#include "NamedPipes.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::literals;
using port_test::readText;
using port_test::ScopedEnv;
using port_test::ScratchDir;
using port_test::writeText;

namespace
{

// The oddities here are inputs of the cases below, and the write tests search for exact pieces of
// this text, so an edit must be matched in kReads and in the expected files. The second [system]
// differs from [System] only in case; a read stops at the first, so Later is not found. The final
// letter of Name is written as \x65 because a plain e after \x9F would be taken as one more hex
// digit.
const std::string kFile = "; settings of the test\r\n"
                          "[Log]\r\n"
                          "MaxLog = 2000 \r\n"
                          "EnableDebugLog=2\r\n"
                          "  DebugProfile  =  true  \r\n"
                          "Empty=\r\n"
                          "NoValueLine\r\n"
                          ";Hidden=1\r\n"
                          "\r\n"
                          "[System]\r\n"
                          "OneBox=\"TRUE\"\r\n"
                          "Quoted='single'\r\n"
                          "Half=\"open\r\n"
                          "Mixed=\"a'\r\n"
                          "Inner=a \"b\" c\r\n"
                          "Eq=a=b\r\n"
                          "Comment=x ; not a comment\r\n"
                          "Number=12abc\r\n"
                          "Negative=-42\r\n"
                          "Plus=+7\r\n"
                          "Text=abc\r\n"
                          "Long=0123456789\r\n"
                          "[system]\r\n"
                          "OneBox=second\r\n"
                          "Later=only here\r\n"
                          "[Empty Section]\r\n"
                          "[Utf8]\r\n"
                          "Name=Gr\xC3\xBC\xC3\x9F\x65\r\n";

// One call and its outcome. A null section asks for the list of section names, a null key for the
// list of keys in the section.
struct ReadCase {
    const char *section;
    const char *key;
    const char *defaultValue;
    DWORD size;
    std::string_view expect; // the buffer's first bytes, NULs included
    // For a value the closing NUL is not counted. For a list the NUL after each name counts, but
    // not the extra one that ends the list: Log, System, Empty Section and Utf8 give 4 + 7 + 14 +
    // 5 = 30.
    DWORD result;
};

// gtest prints the parameter of a failed case with this. Null pointers are replaced by text
// because streaming a null char pointer is undefined.
std::ostream &operator<<(std::ostream &os, const ReadCase &c)
{
    return os << "[" << (c.section ? c.section : "NULL") << "] " << (c.key ? c.key : "NULL") << " default "
              << (c.defaultValue ? c.defaultValue : "NULL") << " size " << c.size;
}

// The sv suffix keeps the embedded NULs, at which a plain char pointer would end. A short buffer
// leaves room for one NUL after a value and two after a list: Long with size 5 gives 0123 and
// returns 4, the section list with size 8 gives Log, NUL, Sy and returns 6. An empty value is
// returned as empty, not as the default, while a line without an equals sign takes the default and
// still appears among the keys. Only a matching pair of quotes around the whole value is removed.
const ReadCase kReads[] = {
    {"Log", "MaxLog", "", 64, "2000\0"sv, 4},
    {"log", "maxlog", "", 64, "2000\0"sv, 4},
    {"LOG", "debugprofile", "", 64, "true\0"sv, 4},
    {"Log", "Empty", "dflt", 64, "\0"sv, 0},
    {"Log", "NoValueLine", "dflt", 64, "dflt\0"sv, 4},
    {"Log", "Hidden", "dflt", 64, "dflt\0"sv, 4},
    {"Log", ";Hidden", "dflt", 64, "dflt\0"sv, 4},
    {"Log", "Missing", "dflt  \t", 64, "dflt\0"sv, 4},
    {"Log", "Missing", nullptr, 64, "\0"sv, 0},
    {"Nowhere", "Key", "x", 64, "x\0"sv, 1},
    {"Log", "OneBox", "x", 64, "x\0"sv, 1},
    {"System", "OneBox", "", 64, "TRUE\0"sv, 4},
    {"System", "Later", "none", 64, "none\0"sv, 4},
    {"System", "Quoted", "", 64, "single\0"sv, 6},
    {"System", "Half", "", 64, "\"open\0"sv, 5},
    {"System", "Mixed", "", 64, "\"a'\0"sv, 3},
    {"System", "Inner", "", 64, "a \"b\" c\0"sv, 7},
    {"System", "Eq", "", 64, "a=b\0"sv, 3},
    {"System", "Comment", "", 64, "x ; not a comment\0"sv, 17},
    {"System", "Long", "", 11, "0123456789\0"sv, 10},
    {"System", "Long", "", 5, "0123\0"sv, 4},
    {"System", "Long", "", 1, "\0"sv, 0},
    {"System", "OneBox", "", 3, "TR\0"sv, 2},
    {"Log", "Missing", "longdefault", 5, "long\0"sv, 4},
    {"Utf8", "name", "", 64, "Gr\xC3\xBC\xC3\x9F\x65\0"sv, 7},
    {nullptr, nullptr, "", 200, "Log\0System\0Empty Section\0Utf8\0\0"sv, 30},
    {nullptr, nullptr, "", 8, "Log\0Sy\0\0"sv, 6},
    {nullptr, nullptr, "", 2, "\0\0"sv, 0},
    {"log", nullptr, "", 200, "MaxLog\0EnableDebugLog\0DebugProfile\0Empty\0NoValueLine\0\0"sv, 53},
    {"Log", nullptr, "", 10, "MaxLog\0E\0\0"sv, 8},
    {"Empty Section", nullptr, "", 10, "\0\0"sv, 0},
    {"Nowhere", nullptr, "", 10, "\0\0"sv, 0},
};

class ProfileRead : public ::testing::TestWithParam<ReadCase>
{
  protected:
    // gtest makes a new fixture object for each case but calls this once before the first, so the
    // folder has to be static to outlive a single case.
    static void SetUpTestSuite()
    {
        dir_ = new ScratchDir;
        writeText(*dir_ / "Orvelin.ini", kFile);
    }
    static void TearDownTestSuite() { delete dir_; }
    static ScratchDir *dir_;
};
ScratchDir *ProfileRead::dir_ = nullptr;

TEST_P(ProfileRead, WindowsSemantics)
{
    const ReadCase &c = GetParam();
    // The call is told c.size, so the 16 extra bytes behind it must keep their '#'. With size 5
    // the string is 21 bytes long and bytes 5 to 20 are the guard.
    std::string buf(c.size + 16, '#');
    std::string path = *dir_ / "Orvelin.ini";
    DWORD n =
        port::GetPrivateProfileStringA(c.section, c.key, c.defaultValue, buf.data(), c.size, path.c_str());
    EXPECT_EQ(n, c.result);
    // Compared by length, so the NULs are checked too. What lies between the expected bytes and
    // c.size is left open.
    EXPECT_EQ(buf.substr(0, c.expect.size()), c.expect);
    EXPECT_EQ(buf.substr(c.size), std::string(16, '#')) << "wrote beyond the buffer";
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileRead, ::testing::ValuesIn(kReads));

} // namespace

TEST(Profile, IntegersTakeTheLeadingNumber)
{
    ScratchDir dir;
    std::string path = dir / "Orvelin.ini";
    writeText(path, kFile);
    struct Case {
        const char *section;
        const char *key;
        int defaultValue;
        int expect;
    };
    // Digits are taken up to the first other character, so 12abc gives 12, and a leading zero does
    // not mean octal. Text that starts with no number gives 0; the default is used only where the
    // value is empty, has no equals sign or is not there.
    const Case cases[] = {
        {"Log", "MaxLog", 1000, 2000},  {"Log", "EnableDebugLog", 0, 2},  {"System", "Number", 5, 12},
        {"System", "Negative", 5, -42}, {"System", "Plus", 5, 7},         {"System", "Text", 5, 0},
        {"System", "OneBox", 5, 0},     {"System", "Long", 5, 123456789}, {"Log", "Empty", 5, 5},
        {"Log", "NoValueLine", 5, 5},   {"Log", "Missing", -1, -1},       {"Nowhere", "MaxLog", 1000, 1000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(port::profileInt(path, c.section, c.key, c.defaultValue), c.expect)
            << c.section << " " << c.key;
        // The Win32-shaped call returns an unsigned number, so a negative value comes back
        // wrapped: -42 is compared as 4294967254.
        EXPECT_EQ(port::GetPrivateProfileIntA(c.section, c.key, c.defaultValue, path.c_str()),
                  static_cast<UINT>(c.expect))
            << c.section << " " << c.key;
    }
    // A missing file reads like a missing key.
    EXPECT_EQ(port::profileInt(dir / "missing.ini", "Log", "MaxLog", 1000), 1000);
}

TEST(Profile, StringInterfaceAndLists)
{
    ScratchDir dir;
    std::string path = dir / "Orvelin.ini";
    writeText(path, kFile);
    EXPECT_EQ(port::profileValue(path, "SYSTEM", "onebox"), "TRUE");
    // The result tells an empty value from an absent one: Empty= holds empty text, while the next
    // line, without an equals sign, holds nothing.
    EXPECT_EQ(port::profileValue(path, "Log", "Empty"), "");
    EXPECT_FALSE(port::profileValue(path, "Log", "NoValueLine"));
    EXPECT_FALSE(port::profileValue(dir / "missing.ini", "Log", "MaxLog"));
    EXPECT_EQ(port::profileString(path, "Log", "Missing", "d"), "d");
    // [system] repeats [System] in another case and is therefore listed once, in the spelling that
    // comes first.
    EXPECT_EQ(port::profileSections(path),
              (std::vector<std::string>{"Log", "System", "Empty Section", "Utf8"}));
    EXPECT_EQ(port::profileKeys(path, "utf8"), std::vector<std::string>{"Name"});
    EXPECT_TRUE(port::profileKeys(path, "Nowhere").empty());
}

// A pipe or a folder of the file's name is a file that cannot be read,
// found so at once: reads give the defaults, writes are refused and leave it
// in place. Nothing waits for a writer of the pipe.
TEST(Profile, PipesAndFoldersReadAsUnreadableAtOnce)
{
    ScratchDir dir;
    const std::string pipe = dir / "Pipe.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir / "Folder.ini";
    std::filesystem::create_directory(folder);
    for (const std::string &path : {pipe, folder}) {
        SCOPED_TRACE(path);
        // Opening a pipe for reading normally blocks until a writer comes, so a single careless
        // open in any of these calls would use up the 2 seconds and show as inTime being false.
        const auto run = test_pipes::RunReleasing({pipe}, std::chrono::milliseconds(2000), [&path] {
            // Starts as "x" so that the expected "1d" proves the call wrote the default over it:
            // the count 1, then the buffer.
            char buffer[16] = "x";
            return std::vector<std::string>{
                port::profileString(path, "Title", "Name", "default"),
                std::to_string(port::profileInt(path, "Title", "Count", 7)),
                std::to_string(port::GetPrivateProfileStringA("Title", "Name", "d", buffer, sizeof buffer,
                                                              path.c_str())) +
                    buffer,
                port::profileSections(path).empty() ? "no sections" : "sections",
                port::writeProfileString(path, "Title", "Name", "v") ? "written" : "refused"};
        });
        EXPECT_TRUE(run.inTime) << "waited on the pipe for " << run.took.count() << " ms";
        EXPECT_EQ(run.value, (std::vector<std::string>{"default", "7", "1d", "no sections", "refused"}));
    }
    // A write that renamed a new file over the path would have turned the pipe into a plain file.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(Profile, WriteMakesFileSectionAndKey)
{
    ScratchDir dir;
    std::string path = dir / "New.ini";
    EXPECT_TRUE(port::WritePrivateProfileStringA("Log", "MaxLog", "5", path.c_str()));
    EXPECT_TRUE(port::writeProfileString(path, "Log", "EnableDebugLog", "1"));
    EXPECT_TRUE(port::writeProfileString(path, "Exit", "Status", "AmIfExit() running..."));
    // Section and key are matched without regard to case, so this replaces the line above it, and
    // the spelling already in the file stays.
    EXPECT_TRUE(port::writeProfileString(path, "exit", "status", "finished."));
    // A file made from nothing gets plain \n line ends.
    EXPECT_EQ(readText(path), "[Log]\nMaxLog=5\nEnableDebugLog=1\n[Exit]\nStatus=finished.\n");
    EXPECT_EQ(port::profileInt(path, "LOG", "maxlog", 0), 5);
}

TEST(Profile, WriteKeepsTheRestOfTheFile)
{
    ScratchDir dir;
    std::string path = dir / "Orvelin.ini";
    writeText(path, kFile);

    EXPECT_TRUE(port::writeProfileString(path, "log", "MAXLOG", "3000"));
    // The key is new to an existing section, unlike MAXLOG before it, which replaces a line in
    // place.
    EXPECT_TRUE(port::writeProfileString(path, "Log", "EnableOperationLog", "1"));
    EXPECT_TRUE(port::writeProfileString(path, "Empty Section", "K", "v"));
    EXPECT_TRUE(port::writeProfileString(path, "USERCUSTOM_DLG", "ViewNum", "0"));

    std::string expect = kFile;
    // Edits the expected text step by step. A failed ASSERT leaves only this lambda, so the test
    // runs on to the final comparison.
    auto replace = [&](const std::string &from, const std::string &to) {
        std::size_t at = expect.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expect.replace(at, from.size(), to);
    };
    // The changed line is written afresh: the key keeps its spelling, but the blanks around the
    // equals sign and after the value go.
    replace("MaxLog = 2000 \r\n", "MaxLog=3000\r\n");
    // A new key goes after the last line of the section that is not blank, so the empty line
    // before [System] still separates the two.
    replace(";Hidden=1\r\n\r\n", ";Hidden=1\r\nEnableOperationLog=1\r\n\r\n");
    replace("[Empty Section]\r\n", "[Empty Section]\r\nK=v\r\n");
    // An unknown section is added at the end, with the \r\n the file already uses.
    expect += "[USERCUSTOM_DLG]\r\nViewNum=0\r\n";
    EXPECT_EQ(readText(path), expect);
}

TEST(Profile, DeleteKeyAndSection)
{
    ScratchDir dir;
    std::string path = dir / "Orvelin.ini";
    writeText(path, kFile);

    // A null value deletes the key; a null key, as further down, deletes the whole section.
    EXPECT_TRUE(port::WritePrivateProfileStringA("log", "maxlog", nullptr, path.c_str()));
    EXPECT_FALSE(port::profileValue(path, "Log", "MaxLog"));
    EXPECT_EQ(port::profileValue(path, "Log", "EnableDebugLog"), "2");

    EXPECT_TRUE(port::WritePrivateProfileStringA("SYSTEM", nullptr, nullptr, path.c_str()));
    EXPECT_FALSE(port::profileValue(path, "System", "OneBox"));
    EXPECT_FALSE(port::profileValue(path, "System", "Later"));
    EXPECT_EQ(port::profileSections(path), (std::vector<std::string>{"Log", "Empty Section", "Utf8"}));

    std::string expect = kFile;
    expect.erase(expect.find("MaxLog = 2000 \r\n"), "MaxLog = 2000 \r\n"s.size());
    // Cuts from [System] up to [Empty Section], which takes the second [system] block along:
    // deleting a section removes each block of that name, or Later would become readable.
    expect.erase(expect.find("[System]"), expect.find("[Empty Section]") - expect.find("[System]"));
    EXPECT_EQ(readText(path), expect);

    // Deleting what is not there changes nothing and makes no file.
    EXPECT_TRUE(port::deleteProfileKey(path, "Nowhere", "Key"));
    EXPECT_TRUE(port::deleteProfileSection(dir / "none.ini", "Log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
    EXPECT_EQ(readText(path), expect);
}

TEST(Profile, RefusesWhatCannotBeStoredFaithfully)
{
    ScratchDir dir;
    std::string path = dir / "Orvelin.ini";
    writeText(path, kFile);
    // Stored as it is, this value would end its line and open a section of its own, so a line
    // break is refused in a value, and below in a section name.
    EXPECT_FALSE(port::writeProfileString(path, "Log", "MaxLog", "1\r\n[System]\r\nNoBackup=TRUE"));
    EXPECT_FALSE(port::writeProfileString(path, "Log\n[System]", "NoBackup", "TRUE"));
    // Would be read back as key a with the value b=1. In the same way a key starting with a
    // semicolon would turn into a comment.
    EXPECT_FALSE(port::writeProfileString(path, "Log", "a=b", "1"));
    EXPECT_FALSE(port::writeProfileString(path, "Log", ";x", "1"));
    EXPECT_FALSE(port::writeProfileString(path, "Log", "", "1"));
    EXPECT_FALSE(port::WritePrivateProfileStringA(nullptr, "k", "v", path.c_str()));
    EXPECT_FALSE(port::WritePrivateProfileStringA("Log", "k", "v", nullptr));
    // The refusals must come before the file is touched, so it is compared byte for byte.
    EXPECT_EQ(readText(path), kFile);
    // The folder is not made.
    EXPECT_FALSE(port::writeProfileString(dir / "NoFolder/x.ini", "Log", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(dir / "NoFolder"));
}

TEST(Profile, WritesReplaceTheFileWhole)
{
    ScratchDir dir;
    std::string path = dir / "Orvelin.ini";
    writeText(path, kFile);
    // Sets the mode explicitly, so that the value expected after the rewrite does not depend on
    // the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The word struct is needed because stat is also the name of the function.
    struct stat before {
    };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // The same value again: the file is left alone.
    EXPECT_TRUE(port::writeProfileString(path, "Log", "EnableDebugLog", "2"));
    struct stat same {
    };
    ASSERT_EQ(::stat(path.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);

    // A change is a new file renamed into place, with the old permissions.
    EXPECT_TRUE(port::writeProfileString(path, "Log", "EnableDebugLog", "0"));
    struct stat after {
    };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The inode tells the two ways of writing apart: writing in place would keep it, a new file
    // renamed over the old one has another.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Orvelin.ini"}) << "a temporary file was left behind";
}

TEST(Profile, LinkStaysALink)
{
    ScratchDir dir;
    writeText(dir / "real/Orvelin.ini", "[Log]\nMaxLog=1\n");
    std::filesystem::create_symlink(dir / "real/Orvelin.ini", dir / "link.ini");
    EXPECT_TRUE(port::writeProfileString(dir / "link.ini", "Log", "MaxLog", "2"));
    // Renaming onto the link itself would replace it with a plain file and leave the target at
    // MaxLog=1, so the write has to follow the link first.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(readText(dir / "real/Orvelin.ini"), "[Log]\nMaxLog=2\n");
}

TEST(Profile, LineEndsAndByteOrderMarkSurvive)
{
    ScratchDir dir;
    std::string path = dir / "Tool.ini";
    // The byte order mark stands directly before [A], so it must be skipped for the section to be
    // found. The last line has no line end, and the first write must add one before j=2 can
    // follow.
    writeText(path, "\xEF\xBB\xBF[A]\nk=1");
    EXPECT_EQ(port::profileInt(path, "a", "K", 0), 1);
    EXPECT_TRUE(port::writeProfileString(path, "A", "j", "2"));
    EXPECT_TRUE(port::writeProfileString(path, "B", "x", "3"));
    EXPECT_EQ(readText(path), "\xEF\xBB\xBF[A]\nk=1\nj=2\n[B]\nx=3\n");
}

TEST(Profile, SystemPathsFindTheFileWithoutCase)
{
    ScratchDir dir;
    writeText(dir / "SysFile/Orvelin.ini", "[Log]\nMaxLog=7\n");
    ScopedEnv program("ORVELIN_PROGRAM_DIR", dir.path());
    // A relative path with backslashes is looked up below the program folder, and each part may
    // differ in case from the name on disk.
    EXPECT_EQ(port::GetPrivateProfileIntA("Log", "MaxLog", 1000, "sysfile\\ORVELIN.INI"), 7u);
    EXPECT_TRUE(port::WritePrivateProfileStringA("Log", "MaxLog", "8", "SYSFILE\\orvelin.ini"));
    EXPECT_EQ(readText(dir / "SysFile/Orvelin.ini"), "[Log]\nMaxLog=8\n");
    // Still one file: a write that missed the existing spelling would have made a second one
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "SysFile"), {}), 1);
    ScopedEnv drive("ORVELIN_DRIVE_ROOT", dir / "c");
    // The folder must exist before the write, because a write makes the file but not its folder.
    std::filesystem::create_directories(dir / "c");
    EXPECT_TRUE(port::WritePrivateProfileStringA("S", "k", "v", "C:\\Tool.ini"));
    EXPECT_EQ(readText(dir / "c/Tool.ini"), "[S]\nk=v\n");
}

TEST(Profile, ConcurrentWritersLoseNothing)
{
    ScratchDir dir;
    std::string path = dir / "Shared.ini";
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    // Threads 0 and 2 share S0, 1 and 3 share S1, so writers collide within a section as well as
    // on the file. The thread number in the key keeps the keys apart: thread 2 writes K2_7=7 into
    // S0.
    auto sectionOf = [](int t) { return "S" + std::to_string(t % 2); };
    auto keyOf = [](int t, int k) { return "K" + std::to_string(t) + "_" + std::to_string(k); };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k)
                port::writeProfileString(path, sectionOf(t), keyOf(t, k), std::to_string(k));
        });
    for (auto &th : threads)
        th.join();
    // Each write rewrites the whole file, so two overlapping ones could drop a key. All 100 are
    // read back, and a lost one shows as -1, which no thread writes.
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(port::profileInt(path, sectionOf(t), keyOf(t, k), -1), k);
}
