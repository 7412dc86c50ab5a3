/*
 * Checks how paths written in the system's style become native ones, how names are matched to the
 * disk without regard to case, and how a path is copied into a fixed buffer. Environment variables
 * choose the program folder, the drive root and the home folder. The tests change them within one
 * process, so the results hold only if they are looked up anew rather than remembered from an
 * earlier call.
 */
#include "port/paths.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

using port_test::ScopedEnv;
using port_test::ScratchDir;
using port_test::writeText;

namespace
{

struct ConversionCase {
    const char *system;
    const char *native;
};

// Program folder /prog, drive root not overridden.
const ConversionCase kConversions[] = {
    {"SysFile\\Orvelin.ini", "/prog/SysFile/Orvelin.ini"},
    {"SysFile/Orvelin.ini", "/prog/SysFile/Orvelin.ini"},
    {"Log\\", "/prog/Log/"},
    {".\\a\\.\\b\\..\\c", "/prog/a/c"},
    {"a\\\\b//c", "/prog/a/b/c"},
    {"..\\Other\\x.txt", "/Other/x.txt"},
    {"..\\..\\..\\x", "/x"},
    {"C:\\Serial.dat", "/prog/Drive_C/Serial.dat"},
    {"c:/Mixed\\Seps/x", "/prog/Drive_C/Mixed/Seps/x"},
    {"C:", "/prog/Drive_C"},
    {"C:\\", "/prog/Drive_C/"},
    {"\\Serial.dat", "/prog/Drive_C/Serial.dat"},
    {"C:\\..\\..\\etc\\passwd", "/prog/Drive_C/etc/passwd"},
    {"\\..\\x", "/prog/Drive_C/x"},
    {"C:foo\\bar", "/prog/Drive_C/foo/bar"},
    {"d:\\data", "/prog/Drive_D/data"},
    {"/usr/lib/../share/x", "/usr/share/x"},
    {"/../..", "/"},
    {"\\\\server\\share\\x", ""},
};

// The test framework prints a parameter through this operator. It has to be in the namespace of
// ConversionCase to be found; without it the struct's raw bytes, which are pointers, would be
// printed.
std::ostream &operator<<(std::ostream &os, const ConversionCase &c)
{
    // Test names: backslashes would upset the test runner's name list.
    for (const char *p = c.system; *p != '\0'; ++p)
        os << (*p == '\\' ? '~' : *p);
    return os;
}

class Conversion : public ::testing::TestWithParam<ConversionCase>
{
};

// A relative path may climb out of the program folder, but ".." on a drive stops at the drive's
// folder, so C:\..\..\etc\passwd stays below Drive_C. Dots are resolved in order: in .\a\.\b\..\c
// the ".." drops b, which leaves a/c. A trailing separator is kept, and a \\server path has no
// native form and gives an empty string.
TEST_P(Conversion, SystemPathToNative)
{
    ScopedEnv program("ORVELIN_PROGRAM_DIR", "/prog");
    ::unsetenv("ORVELIN_DRIVE_ROOT");
    EXPECT_EQ(port::toNative(GetParam().system), GetParam().native) << GetParam().system;
}

INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kConversions));

} // namespace

TEST(Paths, DriveRootAndBaseCanBeChosen)
{
    ScopedEnv program("ORVELIN_PROGRAM_DIR", "/prog/./bin/");
    EXPECT_EQ(port::programDir(), "/prog/bin");
    EXPECT_EQ(port::programFileName(), "port_tests") << "the override moves only the folder";
    // This override moves drive C only; D: below still lies in the program folder.
    ScopedEnv drive("ORVELIN_DRIVE_ROOT", "/roots/c/");
    EXPECT_EQ(port::driveRoot(), "/roots/c");
    EXPECT_EQ(port::toNative("C:\\a\\b.txt"), "/roots/c/a/b.txt");
    EXPECT_EQ(port::toNative("C:\\..\\b.txt"), "/roots/c/b.txt");
    EXPECT_EQ(port::toNative("D:\\a"), "/prog/bin/Drive_D/a");
    // The second argument replaces the program folder for relative paths. A path with a drive
    // letter ignores it.
    EXPECT_EQ(port::toNative("x\\y", "/base/dir"), "/base/dir/x/y");
    EXPECT_EQ(port::toNative("C:\\x", "/base/dir"), "/roots/c/x");
}

TEST(Paths, ProgramFolderIsTheExecutablesFolder)
{
    ::unsetenv("ORVELIN_PROGRAM_DIR");
    // Both sides are made canonical so that a symbolic link in either spelling does not matter.
    EXPECT_EQ(std::filesystem::canonical(port::programDir()),
              std::filesystem::canonical(ORVELIN_BUILD_TEST_DIR));
    // The lower-case letter still gives the upper-case folder name.
    EXPECT_EQ(port::driveRoot('c'), port::programDir() + "/Drive_C");
}

TEST(Paths, UserFoldersLieInTheHomeDocuments)
{
    ScratchDir home;
    ScopedEnv env("HOME", home.path());
    EXPECT_EQ(port::documentsDir(), home / "Documents");
    EXPECT_EQ(port::userDataDir(), home / "Documents/Velmora/Orvelin/UserData");
    EXPECT_EQ(port::documentsPath("Velmora\\Orvelin\\UserData\\Setting\\"),
              home / "Documents/Velmora/Orvelin/UserData/Setting/");
    // An existing folder of another case is found.
    std::filesystem::create_directories(home / "Documents/velmora/ORVELIN");
    // Parts that exist take their spelling from the disk (velmora/ORVELIN), and the missing rest
    // keeps the spelling asked for.
    EXPECT_EQ(port::documentsPath("Velmora\\Orvelin\\UserData\\Result\\"),
              home / "Documents/velmora/ORVELIN/UserData/Result/");
}

TEST(Paths, NamesMatchWithoutCase)
{
    ScratchDir dir;
    writeText(dir / "SysFile/Orvelin.ini", "x");
    ScopedEnv program("ORVELIN_PROGRAM_DIR", dir.path());

    EXPECT_EQ(port::programPath("sysfile\\orvelin.INI"), dir / "SysFile/Orvelin.ini");
    EXPECT_EQ(port::findExisting(dir / "SYSFILE/ORVELIN.ini"), dir / "SysFile/Orvelin.ini");
    // A file about to be made keeps its own name in the existing folder.
    EXPECT_EQ(port::programPath("SYSFILE\\New.ini"), dir / "SysFile/New.ini");
    // findExisting answers only for what is there, whereas programPath above gives a usable path
    // for a new file.
    EXPECT_FALSE(port::findExisting(dir / "sysfile/New.ini"));
    // Below a missing folder, nothing is matched.
    EXPECT_EQ(port::programPath("Missing\\sysfile\\x"), dir / "Missing/sysfile/x");
    // Non-ASCII bytes compare exactly.
    writeText(dir / "\xC3\x84rger.txt", "x");
    // The two names differ in an umlaut's case, bytes 84 and A4. Only ASCII letters are folded,
    // which is why RGER.TXT matches on the next line while the umlaut has to be the same.
    EXPECT_FALSE(port::findExisting(dir / "\xC3\xA4rger.txt"));
    EXPECT_TRUE(port::findExisting(dir / "\xC3\x84RGER.TXT"));
}

TEST(Paths, ExactCaseWinsOverOtherVariants)
{
    ScratchDir dir;
    // Needs a file system that tells case apart, since b.txt and B.txt have to be two files.
    writeText(dir / "b.txt", "lower");
    writeText(dir / "B.txt", "upper");
    writeText(dir / "c.TXT", "1");
    writeText(dir / "C.txt", "2");
    EXPECT_EQ(port::resolveCase(dir / "b.txt"), dir / "b.txt");
    EXPECT_EQ(port::resolveCase(dir / "B.txt"), dir / "B.txt");
    // No exact match: the lowest in byte order, the same every time.
    EXPECT_EQ(port::resolveCase(dir / "c.txt"), dir / "C.txt");
}

TEST(Paths, CopyPathNeverOverrunsAndKeepsTheLimit)
{
    // The size counts the terminating zero: 4 characters fit in 5 bytes but 5 do not. The limit of
    // 260 holds for larger buffers too, so 260 characters are refused even with 300 bytes.
    struct Case {
        std::size_t length;
        std::size_t size;
        bool fits;
    };
    const Case cases[] = {
        {0, 1, true},     {4, 5, true},      {5, 5, false},      {259, 260, true},
        {259, 300, true}, {260, 300, false}, {300, 1000, false}, {1, 1, false},
    };
    for (const Case &c : cases) {
        std::string path(c.length, 'p');
        // Eight extra bytes behind the stated size show any write past it.
        std::string buf(c.size + 8, '#');
        bool ok = port::copyPath(buf.data(), c.size, path);
        EXPECT_EQ(ok, c.fits) << c.length << " in " << c.size;
        // A path that does not fit leaves an empty string, not a shortened path that might name
        // another file.
        EXPECT_EQ(std::strlen(buf.c_str()), c.fits ? c.length : 0u);
        EXPECT_EQ(buf.substr(c.size), std::string(8, '#')) << "wrote beyond the buffer";
    }
    EXPECT_FALSE(port::copyPath(nullptr, 10, "x"));
    char one = '#';
    // With size 0 not even the terminating zero may be written.
    EXPECT_FALSE(port::copyPath(&one, 0, "x"));
    EXPECT_EQ(one, '#');
}
