// The entry points as the manager calls them: unbound, bound on no channel
// and on several, the script folder chosen before and after start-up, the
// calls posted from another thread, the window and state records.
#include "FormApp.h"
#include "ManagerStandIn.h"

#include "QvApIf.h"

#include "port/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

extern "C" {
// These have C linkage, so their symbols carry no parameter types. A declaration that differs from
// the definition would still link and then pass wrong arguments, so keep the two in step.
int32_t ApIfExit(void);
int32_t ApIfBindModule(HWND parent, int32_t count, HQVCHANNEL *channels);
QVWINDOWINFO *ApIfGetWindowInfo(HQVCHANNEL);
QVAPPINFO *ApIfApplicationInfo(void);
QVMODULESTATE *ApIfGetModuleState(HQVCHANNEL);
int32_t ApIfIsUsableFunction(HQVCHANNEL, uint32_t code);
int32_t ApIfIsEnableFunction(HQVCHANNEL, uint32_t code);
int32_t ApIfUseFunction(HQVCHANNEL, uint32_t code, void *param, uint32_t);
int32_t ApIfRemoteControl(HQVCHANNEL, const char *, char *, int32_t *);
int32_t ApIfPreTranslateMessage(MSG *message);
void ApIfNotifyStartupFinished(HQVCHANNEL);
}

namespace
{

using corbane::AddOnForm;
using corbane_test::Manager;
using corbane_test::ScriptRoot;
using corbane_test::WriteFile;

// Makes a channel handle out of a plain number. The tests just pass such handles on and compare
// them.
HQVCHANNEL Ch(uintptr_t n)
{
    return reinterpret_cast<HQVCHANNEL>(n);
}

// Each test starts with no window, an empty log and an empty script folder. AddOnForm is the one
// global that tells whether a window exists.
class CorbaneExports : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        Manager().Reset();
        corbane_test::ResetScriptRoot();
    }
    void TearDown() override
    {
        // Also closes the window of a test that stopped at a failed assertion, so the next one
        // starts unbound.
        while (AddOnForm != nullptr)
            ApIfExit();
        // A test's hook captures its local variables by reference, so it must not outlive the
        // test.
        port::SetPreTranslateHook(port::HookScope::Thread, {});
    }
    // Chooses a script folder the way the manager does. The text is copied because the entry takes
    // a pointer to writable memory.
    static int32_t Choose(const std::string &folder)
    {
        std::string text = folder;
        return ApIfUseFunction(Ch(0x101), 30064, text.data(), 1);
    }
};

TEST_F(CorbaneExports, UnboundAndEmptyBindsAnswerAsNoWindow)
{
    HQVCHANNEL none[1] = {Ch(0x101)};
    // -1 stands for no bind at all, 0 for a bind with no channels. The second succeeds but opens
    // no window, so both must give the same answers.
    for (int bind : {-1, 0}) {
        SCOPED_TRACE(bind);
        if (bind == 0) {
            EXPECT_EQ(ApIfBindModule(nullptr, 0, none), 0);
        }
        EXPECT_EQ(AddOnForm, nullptr);
        EXPECT_EQ(ApIfUseFunction(Ch(0x101), 30008, nullptr, 0), 2);
        EXPECT_EQ(Choose("Demo"), 2);
        EXPECT_EQ(ApIfGetWindowInfo(Ch(0x101)), nullptr);
        EXPECT_EQ(ApIfApplicationInfo(), nullptr);
        EXPECT_EQ(ApIfGetModuleState(Ch(0x101)), nullptr);
        MSG msg{};
        EXPECT_EQ(ApIfPreTranslateMessage(&msg), 0);
        ApIfNotifyStartupFinished(Ch(0x101));
        // With nothing bound, exit answers 5, while closing a real window answers 0.
        EXPECT_EQ(ApIfExit(), 5);
    }
}

TEST_F(CorbaneExports, FunctionCodesAndRemoteCommands)
{
    struct Row {
        uint32_t code;
        int32_t usable;
    };
    // The codes are judged without a window, since nothing is bound yet at this point.
    for (const Row &r : {Row{30008, -1}, Row{30064, -1}, Row{30013, 0}, Row{0, 0}}) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(ApIfIsUsableFunction(Ch(0x101), r.code), r.usable);
        EXPECT_EQ(ApIfIsEnableFunction(Ch(0x101), r.code), r.usable);
    }
    HQVCHANNEL channels[1] = {Ch(0x101)};
    ASSERT_EQ(ApIfBindModule(nullptr, 1, channels), 0);
    // A code that is not usable gives 2 even with a window, the same answer as without one.
    EXPECT_EQ(ApIfUseFunction(Ch(0x101), 30013, nullptr, 0), 2);
    char reply[16] = {};
    int32_t length = sizeof reply;
    EXPECT_EQ(ApIfRemoteControl(Ch(0x101), ":SYST:ERR?", reply, &length), -113);
}

TEST_F(CorbaneExports, OneWindowOnTheFirstOfSeveralChannels)
{
    HQVCHANNEL channels[3] = {Ch(0x201), Ch(0x202), Ch(0x203)};
    ASSERT_EQ(ApIfBindModule(nullptr, 3, channels), 0);
    ASSERT_NE(AddOnForm, nullptr);
    EXPECT_EQ(AddOnForm->Channel(), Ch(0x201));
    EXPECT_EQ(AddOnForm->Title(), "Add-on");
    EXPECT_FALSE(AddOnForm->isEnabled());
    // Asked for the third channel, though the window belongs to the first: all bound channels
    // share it.
    const QVWINDOWINFO *info = ApIfGetWindowInfo(Ch(0x203));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hWindow, AddOnForm->Handle());
    EXPECT_NE(info->hWindow, nullptr);
    EXPECT_EQ(info->lWindowSize, 1u);
    EXPECT_STREQ(info->lpszTitle, "Add-on");
    EXPECT_EQ(info->crTitleColor, 0xF0F0F0u);
    const QVMODULESTATE *state = ApIfGetModuleState(Ch(0x201));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->wChannelCond, 0);
    ASSERT_NE(ApIfApplicationInfo(), nullptr);
    EXPECT_STREQ(ApIfApplicationInfo()->lpszApplicationName, "Add-on");
    // One exit closes the window for all three channels, so the next finds nothing bound.
    EXPECT_EQ(ApIfExit(), 0);
    EXPECT_EQ(AddOnForm, nullptr);
    EXPECT_EQ(ApIfExit(), 5);
}

TEST_F(CorbaneExports, AFolderChosenBeforeStartUpIsLoadedWhenItEnds)
{
    // The script sends a remote command and sets its state, so the log and the channel condition
    // show whether it has run.
    WriteFile(ScriptRoot() / "Demo" / "Main.lua", "remote.command('LOADED')\ngui.state = 'running'\n");
    WriteFile(ScriptRoot() / "Demo" / "Main.property", "[Title]\nName=Demo Add-on\n");
    HQVCHANNEL channels[1] = {Ch(0x101)};
    ASSERT_EQ(ApIfBindModule(nullptr, 1, channels), 0);
    EXPECT_EQ(Choose("Demo"), 0);
    EXPECT_EQ(AddOnForm->Title(), "Demo Add-on");
    EXPECT_EQ(AddOnForm->ScriptPath(), (ScriptRoot() / "Demo" / "Main.lua").string());
    // The title already comes from the property file, but the script has not run: the log is empty
    // and the condition is still 0.
    EXPECT_TRUE(Manager().log.empty());
    EXPECT_EQ(ApIfGetModuleState(Ch(0x101))->wChannelCond, 0);
    // The lock poll does not enable the window before start-up ends.
    corbane_test::PumpFor(250);
    EXPECT_FALSE(AddOnForm->isEnabled());

    ApIfNotifyStartupFinished(Ch(0x101));
    EXPECT_TRUE(AddOnForm->Initialized());
    EXPECT_TRUE(AddOnForm->isEnabled());
    EXPECT_EQ(Manager().log, std::vector<std::string>{"Remote LOADED"});
    EXPECT_EQ(ApIfGetModuleState(Ch(0x101))->wChannelCond, 0x40);

    // Once running, every choice loads at once; a folder without files is
    // accepted and its failure shown.
    Manager().log.clear();
    EXPECT_EQ(Choose("Missing"), 0);
    EXPECT_EQ(AddOnForm->Title(), "Missing");
    ASSERT_EQ(Manager().log.size(), 2u);
    EXPECT_EQ(Manager().log[0], "SetLocal");
    // Tests for the start of the entry, because the rest of the message depends on where the
    // script folder lies.
    EXPECT_EQ(Manager().log[1].rfind("Box Missing|Error on loading script: cannot open ", 0), 0u)
        << Manager().log[1];
}

TEST_F(CorbaneExports, CallsFromAnotherThreadArePostedToTheWindow)
{
    HQVCHANNEL channels[1] = {Ch(0x101)};
    ASSERT_EQ(ApIfBindModule(nullptr, 1, channels), 0);
    std::vector<UINT> seen;
    const HWND window = AddOnForm->Handle();
    // Records the messages to the add-on's window and returns false so that they are still
    // delivered.
    port::SetPreTranslateHook(port::HookScope::Thread, [&](MSG *msg) {
        if (msg->hwnd == window)
            seen.push_back(msg->message);
        return false;
    });
    int32_t result = -1;
    // The join comes before result is read, so the two threads do not touch it at the same time.
    std::thread([&] {
        result = ApIfUseFunction(Ch(0x101), 30008, nullptr, 0);
        ApIfNotifyStartupFinished(Ch(0x101));
    }).join();
    EXPECT_EQ(result, 0);
    // Both calls have returned, but their messages wait until this thread serves its queue.
    EXPECT_FALSE(AddOnForm->Initialized());
    corbane_test::PumpFor(500, [] { return AddOnForm->Initialized(); });
    EXPECT_TRUE(AddOnForm->Initialized());
    // The folder call's message comes before the start-up one, in the order of the calls.
    EXPECT_EQ(seen, (std::vector<UINT>{0x901, 0x902}));
}

TEST_F(CorbaneExports, ALongTitleIsCutTo63Characters)
{
    const std::string name(70, 'T');
    WriteFile(ScriptRoot() / "Long" / "Main.lua", "gui.state = 'error'\n");
    // This property file is named after its folder, whereas the Demo folder has a Main.property;
    // both give the title.
    WriteFile(ScriptRoot() / "Long" / "Long.property", "[Title]\nName=" + name + "\n");
    HQVCHANNEL channels[1] = {Ch(0x101)};
    ASSERT_EQ(ApIfBindModule(nullptr, 1, channels), 0);
    ApIfNotifyStartupFinished(Ch(0x101));
    ASSERT_EQ(Choose("Long"), 0);
    EXPECT_EQ(std::string(ApIfGetWindowInfo(Ch(0x101))->lpszTitle), name.substr(0, 63));
    EXPECT_EQ(ApIfGetModuleState(Ch(0x101))->wChannelCond, 0xC0);
    // The caption of a message box is cut to the same 63 characters.
    AddOnForm->ShowMessage("hello", 64);
    EXPECT_EQ(Manager().log.back(), "Box " + name.substr(0, 63) + "|hello|64");
}

} // namespace
