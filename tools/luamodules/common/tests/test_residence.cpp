// The modules stay mapped once a script has loaded them: Qt keeps pointers
// into a module whose dialogs it has shown (font family names, type
// records), so a module must outlive the Lua state whose loader would unload
// it when the state closes.
#include "LuaModuleTestSupport.h"
#include "QtTestSupport.h"
#include "port/library.h"
#include "port/msgbox.h"

#include <QDialog>
#include <QFontDatabase>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace
{

struct ResidenceCase {
    const char *module;
    bool fakeCfp;         // the script defines the fake CFP of the script tests
    const char *setup;    // run before the dialog
    const char *dialog;   // shows a modal dialog, which the test rejects
    const char *function; // a function of the module's table
};

const ResidenceCase kCases[] = {
    {"riravodu", true, "require 'riravodu' riravodu.Open()", "result = riravodu.ShowCtrl()", "Open"},
    {"Quessel", false, "require 'Quessel'", "result = Quessel.DlgOpen({})", "DlgOpen"},
};

void PrintTo(const ResidenceCase &c, std::ostream *os)
{
    *os << c.module;
}

void Reject(QWidget &dialog)
{
    auto *modal = qobject_cast<QDialog *>(&dialog);
    ASSERT_NE(modal, nullptr);
    modal->reject();
}

class ModuleResidence : public ::testing::TestWithParam<ResidenceCase>
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        previous_ = port::setMessageBoxService(boxes_);
    }
    void TearDown() override { port::setMessageBoxService(previous_); }

    static std::string Setup(const ResidenceCase &c)
    {
        const std::string fake = "dofile([[" + std::string(ORVELIN_SOURCE_DIR) +
                                 "/tools/luamodules/Tobrel/tests/lua/fake_cfp.lua]]) ";
        return (c.fakeCfp ? fake : std::string()) + c.setup;
    }

    std::shared_ptr<port::RecordingMessageBox> boxes_ = std::make_shared<port::RecordingMessageBox>();
    std::shared_ptr<port::MessageBoxService> previous_;
};

TEST_P(ModuleResidence, StaysMappedAfterItsLuaStateCloses)
{
    const ResidenceCase &c = GetParam();
    const std::string file = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/Script/Common/" + c.module + ".so";
    const void *code = nullptr;
    {
        lua_module_test::LuaState lua;
        ASSERT_EQ(lua.Run(Setup(c)), "");
        lua_module_test::WhenModal(Reject);
        ASSERT_EQ(lua.Run(c.dialog), "");
        EXPECT_EQ(lua.Number("result"), 2) << "rejected";
        lua_getglobal(lua.get(), c.module);
        lua_getfield(lua.get(), -1, c.function);
        code = reinterpret_cast<const void *>(lua_tocfunction(lua.get(), -1));
        lua_pop(lua.get(), 2);
        ASSERT_NE(code, nullptr);
        ASSERT_EQ(port::Library::fileHolding(code), file);
    }
    EXPECT_EQ(port::Library::fileHolding(code), file);
    // A font look-up after the state has closed, as the program makes one.
    EXPECT_FALSE(QFontDatabase::families().isEmpty());

    // Loaded again by a new state, the module works on.
    lua_module_test::LuaState again;
    ASSERT_EQ(again.Run(Setup(c)), "");
    lua_module_test::WhenModal(Reject);
    ASSERT_EQ(again.Run(c.dialog), "");
    EXPECT_EQ(again.Number("result"), 2);
}

INSTANTIATE_TEST_SUITE_P(LuaModules, ModuleResidence, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.module); });

} // namespace
