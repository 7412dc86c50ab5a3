// Script folders and properties: the main script, the properties file and
// the title of a folder name or an absolute folder; the folder values and
// module search paths a script sees; the preload script; the test-mode
// marker.
#include "FormApp.h"
#include "ManagerStandIn.h"
#include "ScriptInfo.h"

#include <lua.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

namespace
{

using corbane_test::Manager;
using corbane_test::ScriptRoot;
using corbane_test::WriteFile;

class ScriptFolders : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        Manager().Reset();
        corbane_test::ResetScriptRoot();
        root = ScriptRoot().string();
    }
    std::string Global(lua_State *L, const char *table, const char *field)
    {
        lua_getglobal(L, table);
        lua_getfield(L, -1, field);
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
        lua_pop(L, 2);
        return value;
    }
    std::string root;
};

TEST_F(ScriptFolders, ReadScriptInfoAsATable)
{
    // This folder lies outside the script root, so the last row shows that an absolute folder is
    // taken as it is.
    const std::string other = (corbane_test::ProgramFolder() / "Elsewhere" / "Mine").string();
    struct Row {
        const char *name;
        std::string folder;
        std::vector<std::pair<std::string, std::string>> files; // relative to the script root
        std::string path, title, author, luaVer;
    };
    // Main.property wins over <folder>.property when both exist. Without a Name the title is the
    // last part of the folder, and without a LuaVer the version is 5.2. For "Demo/" that last part
    // is empty: the properties file is then ".property", the title is empty and the path keeps its
    // double slash.
    const std::vector<Row> rows = {
        {"Main.property",
         "Demo",
         {{"Demo/Main.property", "[Title]\nName=Shown\nAuthor=Ann\nLuaVer=5.1\n"},
          {"Demo/Demo.property", "[Title]\nName=Not this\n"}},
         root + "/Demo/Main.lua",
         "Shown",
         "Ann",
         "5.1"},
        {"<folder>.property",
         "Demo",
         {{"Demo/Demo.property", "[Title]\nName=Second\n"}},
         root + "/Demo/Main.lua",
         "Second",
         "",
         "5.2"},
        {"no Name",
         "Demo",
         {{"Demo/Main.property", "[Title]\nAuthor=Bo\n"}},
         root + "/Demo/Main.lua",
         "Demo",
         "Bo",
         "5.2"},
        {"no properties", "Demo", {}, root + "/Demo/Main.lua", "Demo", "", "5.2"},
        {"trailing delimiter",
         "Demo/",
         {{"Demo/.property", "[Title]\nAuthor=Dot\n"}},
         root + "/Demo//Main.lua",
         "",
         "Dot",
         "5.2"},
        {"absolute folder", other, {}, other + "/Main.lua", "Mine", "", "5.2"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Starts each row with a fresh root, since a Main.property left by the row before would
        // win over the files of this one.
        corbane_test::ResetScriptRoot();
        for (const auto &[file, text] : r.files)
            WriteFile(ScriptRoot() / file, text);
        corbane::TScriptInfo info;
        // No row writes a Main.lua, so the call succeeds without the script, and also without any
        // properties file.
        EXPECT_TRUE(corbane::ReadScriptInfo(r.folder, info));
        EXPECT_EQ(info.Path, r.path);
        EXPECT_EQ(info.Title, r.title);
        EXPECT_EQ(info.Author, r.author);
        EXPECT_EQ(info.LuaVer, r.luaVer);
    }
}

TEST_F(ScriptFolders, AScriptSeesItsFoldersAndSearchPaths)
{
    // `shared` exists in both the add-on folder and Common, `onlycommon` just in Common. The two
    // names therefore show the search order as well as the fallback.
    WriteFile(ScriptRoot() / "Demo" / "Main.lua", "order = (order or '') .. 'main'\n"
                                                  "which = require('shared').name\n"
                                                  "common = require('onlycommon').name\n");
    WriteFile(ScriptRoot() / "Demo" / "shared.lua", "return {name = 'add-on'}\n");
    WriteFile(ScriptRoot() / "Common" / "shared.lua", "return {name = 'common'}\n");
    WriteFile(ScriptRoot() / "Common" / "onlycommon.lua", "return {name = 'common'}\n");
    // The preload script runs first and in the same Lua state, so Main.lua appends to its global
    // and `order` ends as "init,main".
    WriteFile(ScriptRoot() / "init.lua", "order = 'init,'\n");
    corbane::TForm_App form(nullptr, nullptr);
    form.OnStartupFinished();
    ASSERT_TRUE(form.ChooseScript("Demo"));
    EXPECT_TRUE(Manager().Boxes().empty()) << Manager().Boxes().front();
    lua_State *L = form.Script().Lua();
    ASSERT_NE(L, nullptr);
    const std::string program = corbane_test::ProgramFolder().string();
    EXPECT_EQ(Global(L, "gui", "script_dir"), root + "/Demo");
    EXPECT_EQ(Global(L, "gui", "application_dir"), program);
    // The documents folder must already end in a delimiter, as the rest is appended directly.
    EXPECT_EQ(Global(L, "gui", "user_data_dir"), corbane::GetDocumentsFolder() + "Velmora/Orvelin/UserData");
    EXPECT_EQ(Global(L, "gui", "application_type"), "Orvelin_Ext");
    EXPECT_EQ(Global(L, "gui", "state"), "idle");
    // The Lua search path is replaced, not extended: it holds these two entries alone, the
    // add-on's folder first.
    EXPECT_EQ(Global(L, "package", "path"), root + "/Demo/?.lua;" + root + "/Common/?.lua");
    // The standard native path stays in front.
    lua_State *fresh = luaL_newstate();
    // The default cpath depends on the Lua build and the environment, so the expected value is
    // read from a new state instead of being written out here.
    luaL_openlibs(fresh);
    const std::string standard = Global(fresh, "package", "cpath");
    lua_close(fresh);
    EXPECT_EQ(Global(L, "package", "cpath"), standard + ";" + root + "/Demo/?.so;" + root + "/Common/?.so");
    lua_getglobal(L, "order");
    EXPECT_STREQ(lua_tostring(L, -1), "init,main");
    lua_getglobal(L, "which");
    EXPECT_STREQ(lua_tostring(L, -1), "add-on");
    lua_getglobal(L, "common");
    EXPECT_STREQ(lua_tostring(L, -1), "common");
    lua_settop(L, 0);
}

TEST_F(ScriptFolders, AFailingPreloadStopsTheLoad)
{
    WriteFile(ScriptRoot() / "init.lua", "error('no preload')\n");
    // Had the main script run, its command would add a "Remote MAIN" entry to the log, and the
    // exact match below would fail.
    WriteFile(ScriptRoot() / "Demo" / "Main.lua", "remote.command('MAIN')\n");
    corbane::TForm_App form(nullptr, nullptr);
    form.OnStartupFinished();
    form.ChooseScript("Demo");
    // Only the two ends of the message are compared, because the path between them depends on the
    // machine and Lua may shorten it.
    EXPECT_THAT(Manager().log,
                testing::ElementsAre("SetLocal",
                                     testing::AllOf(testing::StartsWith("Box Demo|Error on loading script: "),
                                                    testing::EndsWith("/Script/init.lua:1: no preload|48"))));
}

TEST_F(ScriptFolders, TestIniShowsOpenAtTheNextWindow)
{
    corbane::TForm_App before(nullptr, nullptr);
    EXPECT_TRUE(before.CmdOpen()->isHidden());
    WriteFile(ScriptRoot() / "Test.ini", "");
    // The marker is looked up when a window is built: this window, made before the file existed,
    // keeps the button hidden. In the same way `during` keeps it visible after the file is
    // removed. An empty file is enough.
    EXPECT_TRUE(before.CmdOpen()->isHidden());
    auto during = std::make_unique<corbane::TForm_App>(nullptr, nullptr);
    EXPECT_FALSE(during->CmdOpen()->isHidden());
    std::filesystem::remove(ScriptRoot() / "Test.ini");
    EXPECT_FALSE(during->CmdOpen()->isHidden());
    during.reset();
    corbane::TForm_App after(nullptr, nullptr);
    EXPECT_TRUE(after.CmdOpen()->isHidden());
}

TEST_F(ScriptFolders, OpenGoesThroughTheManagerForAMainScriptOnly)
{
    WriteFile(ScriptRoot() / "Demo" / "other.lua", "remote.command('OTHER')\n");
    corbane::TForm_App form(nullptr, nullptr);
    form.OnStartupFinished();
    // A title set by hand shows whether opening a file changes it.
    form.SetTitle("Kept");
    // The name is compared without regard to case. Each of the three goes to the manager as a
    // request for the folder, without the file name.
    for (const char *name : {"Main.lua", "MAIN.LUA", "main.Lua"})
        form.OpenChosenFile(root + "/Demo/" + name);
    // Any other file is run directly, so its command appears in the log with no "Use" entry before
    // it.
    form.OpenChosenFile(root + "/Demo/other.lua");
    const std::string use = "Use 30064 " + root + "/Demo";
    EXPECT_EQ(Manager().log, (std::vector<std::string>{use, use, use, "Remote OTHER"}));
    EXPECT_EQ(form.Title(), "Kept");
    EXPECT_EQ(form.ScriptPath(), "");
}

} // namespace
