#include "port/library.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

using port_test::ScopedEnv;
using port_test::ScratchDir;

namespace
{

const std::string kFixtures = std::string(ORVELIN_BUILD_TEST_DIR) + "/fixtures";

// A program folder holding the test library as a plug-in.
class LibraryTest : public ::testing::Test
{
  protected:
    LibraryTest() : program_("ORVELIN_PROGRAM_DIR", dir_.path())
    {
        std::filesystem::create_directories(dir_ / "ModuleAppDll");
        for (const char *n : {"PortTestLib.so", "PortTestBroken.so"})
            std::filesystem::copy_file(kFixtures + "/" + n, dir_ / (std::string("ModuleAppDll/") + n));
    }
    ScratchDir dir_;
    ScopedEnv program_;
};

} // namespace

TEST_F(LibraryTest, SystemNamesMapToTheBuiltFiles)
{
    ScopedEnv drive("ORVELIN_DRIVE_ROOT", dir_ / "c");
    struct Case {
        const char *name;
        std::string file;
    };
    const Case cases[] = {
        {"ModuleAppDll\\PortTestLib.dll", dir_ / "ModuleAppDll/PortTestLib.so"},
        {"moduleappdll\\PORTTESTLIB.DLL", dir_ / "ModuleAppDll/PortTestLib.so"},
        {"ModuleAppDll/PortTestLib", dir_ / "ModuleAppDll/PortTestLib.so"},
        {"ModuleAppDll\\Teskar.dll", dir_ / "ModuleAppDll/Teskar.so"},
        {"C:\\Tools\\Key.Dll", dir_ / "c/Tools/Key.so"},
        {"/opt/x/Driver.dll", "/opt/x/Driver.so"},
        {"libm.so.6", "libm.so.6"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(port::Library::fileFor(c.name), c.file) << c.name;
    // A bare name found in the program folder is taken from there.
    std::filesystem::copy_file(kFixtures + "/PortTestLib.so", dir_ / "Fanworth.so");
    EXPECT_EQ(port::Library::fileFor("fanworth.dll"), dir_ / "Fanworth.so");
}

TEST_F(LibraryTest, BindsFunctionsAndUnloads)
{
    std::string error;
    auto lib = port::Library::open("moduleappdll\\porttestlib.DLL", &error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(lib->file(), dir_ / "ModuleAppDll/PortTestLib.so");

    auto add = lib->function<int (*)(int, int)>("PortTestAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "PortTestAdd"), nullptr) << "symbols must stay local";

    EXPECT_EQ(lib->symbol("PortTestMissing", &error), nullptr);
    EXPECT_NE(error.find("PortTestMissing"), std::string::npos) << error;

    auto count = lib->function<int (*)()>("PortTestCount");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 2);
    // Moving keeps the library loaded exactly once.
    port::Library moved = std::move(*lib);
    lib.reset();
    EXPECT_EQ(moved.function<int (*)()>("PortTestCount")(), 3);
    moved.close();
    EXPECT_EQ(moved.symbol("PortTestCount"), nullptr);

    // Loaded afresh, its state starts again: the first copy was really unloaded.
    auto again = port::Library::open("ModuleAppDll\\PortTestLib.dll");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->function<int (*)()>("PortTestCount")(), 1);
}

// Opened to stay until the process ends, a library is not unmapped by its
// close: its code and data stay where they were (pointers into it that
// outlive the handle still read it), and the next open finds the state as it
// was left.
TEST_F(LibraryTest, ResidentLibraryOutlivesItsClose)
{
    std::string error;
    auto lib =
        port::Library::open("ModuleAppDll\\PortTestLib.dll", &error, port::Library::Residence::UntilExit);
    ASSERT_TRUE(lib) << error;
    auto count = lib->function<int (*)()>("PortTestCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    lib->close();
    EXPECT_EQ(lib->symbol("PortTestCount"), nullptr) << "the handle is gone";
    EXPECT_EQ(count(), 2) << "the code stays mapped";

    auto again = port::Library::open("ModuleAppDll\\PortTestLib.dll", &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->function<int (*)()>("PortTestCount"), count);
    EXPECT_EQ(again->function<int (*)()>("PortTestCount")(), 3);
}

// A library opened to be unloaded can be kept to the process's end from
// inside, by an address of its own: its closes then unmap it no longer.
// Without that, the library holding the address is gone with its last close.
TEST_F(LibraryTest, KeptByAnAddressOfItsOwnALibraryOutlivesItsClose)
{
    const std::string file = dir_ / "ModuleAppDll/PortTestLib.so";
    std::string error;
    auto lib = port::Library::open("ModuleAppDll\\PortTestLib.dll", &error);
    ASSERT_TRUE(lib) << error;
    const void *address = lib->symbol("PortTestCount");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(port::Library::fileHolding(address), file);
    lib->close();
    EXPECT_EQ(port::Library::fileHolding(address), "") << "unloaded by its last close";

    lib = port::Library::open("ModuleAppDll\\PortTestLib.dll", &error);
    ASSERT_TRUE(lib) << error;
    auto count = lib->function<int (*)()>("PortTestCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(port::Library::keepUntilExit(reinterpret_cast<const void *>(count), &error)) << error;
    lib->close();
    EXPECT_EQ(port::Library::fileHolding(reinterpret_cast<const void *>(count)), file);
    EXPECT_EQ(count(), 2) << "code and data stay mapped";

    // Nothing to keep: no address, or one that no library holds.
    const int onTheStack = 0;
    for (const void *nowhere : {static_cast<const void *>(nullptr), static_cast<const void *>(&onTheStack)}) {
        error.clear();
        EXPECT_FALSE(port::Library::keepUntilExit(nowhere, &error));
        EXPECT_EQ(error, "no loaded library holds the address");
        EXPECT_EQ(port::Library::fileHolding(nowhere), "");
    }
}

TEST_F(LibraryTest, FailuresSayWhy)
{
    std::string error;
    EXPECT_FALSE(port::Library::open("ModuleAppDll\\PortTestBroken.dll", &error));
    EXPECT_NE(error.find("PortTestNowhere"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(port::Library::open("ModuleAppDll\\Nothing.dll", &error));
    EXPECT_NE(error.find("Nothing.so"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(port::Library::open("", &error));
    EXPECT_FALSE(error.empty());
}
