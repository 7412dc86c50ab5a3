// The filer over a stand-in drive of the test's own program folder: the
// filter table, hidden names, the case-blind order, drives and attributes.
#include "CQvFlFiler.h"

#include "port/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Fixture that builds C:\filer below the directory port::driveRoot gives for C: five visible
// files, three visible folders, and one file and one folder whose leading dot makes them hidden.
class Filer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const fs::path program(port::programDir());
        // Clears what an earlier run may have left for every letter, since the drive test expects
        // exactly C and F. This has to come before the C folder is made again below.
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            fs::remove_all(program / (std::string("Drive_") + letter));
        root = fs::path(port::driveRoot('C')) / "filer";
        fs::create_directories(root);
        // Created out of order, so a listing in creation order would fail the sorted expectations.
        for (const char *name : {"e", "c.XCND", "b.cnd", "d.CND1", "a.CND", ".hidden.CND"})
            std::ofstream(root / name) << "x";
        for (const char *name : {"sub", "Zeta", "alpha", ".secret"})
            fs::create_directories(root / name);
    }
    void TearDown() override
    {
        std::error_code error;
        // The attribute test leaves a.CND without its write bit, so it is given back before the
        // tree is removed. Both calls take an error code and so report a failure there instead of
        // throwing out of the teardown.
        fs::permissions(root / "a.CND", fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(root, error);
    }

    static std::vector<std::string> FileNames(const std::vector<std::string> &filters)
    {
        std::vector<std::string> names;
        for (const QvFlFileEntry &file : CQvFlFiler::GetFiles("C:\\filer\\", filters))
            names.push_back(file.name);
        return names;
    }

    fs::path root;
};

TEST_F(Filer, FilterListPassesFilesWhoseExtensionEndsWithAnEntry)
{
    struct Case {
        std::vector<std::string> filters;
        std::vector<std::string> names;
    };
    // An entry is compared with the end of the extension, ignoring case: "CND" takes "XCND" but
    // not "CND1", and "ACND" is longer than "CND" and takes nothing. "*" passes names without an
    // extension too, while an empty list passes no file at all.
    const Case cases[] = {
        {{"CND"}, {"a.CND", "b.cnd", "c.XCND"}},
        {{"cnd"}, {"a.CND", "b.cnd", "c.XCND"}},
        {{"*"}, {"a.CND", "b.cnd", "c.XCND", "d.CND1", "e"}},
        {{}, {}},
        {{"CND1"}, {"d.CND1"}},
        {{"xcnd", "CND1"}, {"c.XCND", "d.CND1"}},
        {{"ND"}, {"a.CND", "b.cnd", "c.XCND"}},
        {{"ACND"}, {}},
        {{"txt", "*"}, {"a.CND", "b.cnd", "c.XCND", "d.CND1", "e"}},
    };
    for (const Case &c : cases) {
        // front() on an empty vector is undefined, so the empty list gets a label of its own.
        SCOPED_TRACE(c.filters.empty() ? std::string("(empty)") : c.filters.front());
        EXPECT_EQ(FileNames(c.filters), c.names);
    }
}

TEST_F(Filer, FileEntriesCarryExtensionAndPath)
{
    // The folder is given without its closing separator here and with it in FileNames; the paths
    // must come out with exactly one.
    const std::vector<QvFlFileEntry> files = CQvFlFiler::GetFiles("C:\\filer", {"*"});
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[0].extension, "CND");
    EXPECT_EQ(files[0].path, "C:\\filer\\a.CND");
    EXPECT_EQ(files[3].extension, "CND1");
    EXPECT_EQ(files[4].name, "e");
    EXPECT_EQ(files[4].extension, "");
    EXPECT_EQ(files[4].path, "C:\\filer\\e");
}

TEST_F(Filer, FoldersAreVisibleOnesSortedIgnoringCase)
{
    std::vector<std::string> names, paths;
    for (const QvFlFolderEntry &folder : CQvFlFiler::GetFolders("C:\\filer\\")) {
        names.push_back(folder.name);
        paths.push_back(folder.path);
    }
    // Plain byte order would put "Zeta" first, as 'Z' sorts before 'a'.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "sub", "Zeta"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\filer\\alpha", "C:\\filer\\sub", "C:\\filer\\Zeta"}));
    // An empty folder and a missing one both give an empty list, not an exception.
    EXPECT_TRUE(CQvFlFiler::GetFolders("C:\\filer\\sub").empty());
    EXPECT_TRUE(CQvFlFiler::GetFolders("C:\\no such folder").empty());
    EXPECT_TRUE(CQvFlFiler::GetFiles("C:\\no such folder", {"*"}).empty());
}

TEST_F(Filer, DrivesAreTheLettersWhoseStandInExists)
{
    // The gap between C and F shows that letters without a directory are skipped.
    fs::create_directories(fs::path(port::driveRoot('F')));
    const std::vector<QvFlDriveEntry> drives = CQvFlFiler::GetDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].path, "C:\\");
    EXPECT_EQ(drives[0].name, "C:");
    EXPECT_EQ(drives[1].path, "F:\\");
    EXPECT_EQ(drives[1].name, "F:");
    // This folder lies outside root, so TearDown does not remove it. If an assertion above ends
    // the test early, the next SetUp clears it.
    fs::remove_all(fs::path(port::driveRoot('F')));
}

TEST_F(Filer, AttributesAndIsFile)
{
    fs::permissions(root / "a.CND", fs::perms::owner_write, fs::perm_options::remove);
    struct Case {
        const char *path;
        uint32_t attributes;
        bool isFile;
    };
    // NORMAL is expected only for a file with no other attribute, and a folder may combine
    // DIRECTORY with HIDDEN. The third row reaches b.cnd through a path in another case; a missing
    // path gives 0 and is no file.
    const Case cases[] = {
        {"C:\\filer\\a.CND", CQvFlFiler::ATTRIBUTE_READONLY, true},
        {"C:\\filer\\b.cnd", CQvFlFiler::ATTRIBUTE_NORMAL, true},
        {"c:\\FILER\\B.CND", CQvFlFiler::ATTRIBUTE_NORMAL, true},
        {"C:\\filer\\.hidden.CND", CQvFlFiler::ATTRIBUTE_HIDDEN, true},
        {"C:\\filer\\sub", CQvFlFiler::ATTRIBUTE_DIRECTORY, false},
        {"C:\\filer\\.secret", CQvFlFiler::ATTRIBUTE_DIRECTORY | CQvFlFiler::ATTRIBUTE_HIDDEN, false},
        {"C:\\filer\\missing", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CQvFlFiler::GetFileAttributes(c.path), c.attributes);
        EXPECT_EQ(CQvFlFiler::IsFile(c.path), c.isFile);
    }
}

} // namespace
