// A module application's channel window on the offscreen platform over
// stand-ins of the manager's exports that reach an emulated module: setting
// packets land in its item store, operation codes run its functions, the
// window's reads get its blocks; what reached it is journalled in order. The
// pop-ups are scripted: keypad values, select-window positions and message
// box answers, with the texts shown kept. The application comes as a
// description (TModuleWindowOf<App>): its window class, its create function,
// its module source, the build a test opens by default and how the unit
// emulator makes its module (ModuleOverEmulator.h: the Ethernet window).
// Include it in one source per test program: it defines the manager's entry
// points (AmIfWriteModuleData, AmIfInstructOperation, AmIfReadMeasureData,
// AmIfReadModuleDataEx, AmIfShowCursorKeypadWindow, AmIfShowSelectWindow,
// AmIfMessageBox); the program defines any other. A program of several such
// sources defines MODULETEST_ENTRY_POINTS_ELSEWHERE and takes them once from
// ModuleWindowEntryPoints.cpp.
#pragma once

#include "AmIf.h"
#include "QtTestSupport.h"
#include "emulator/module_personality.h"
#include "emulator/unitlink.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/MeasData.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"
#include "framework/ui/FormApp.h"
#include "port/numfmt.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace moduletest
{

inline HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);
// A second channel window of the same application (OpenSecondChannel).
inline HQVCHANNEL const kSecondChannel = reinterpret_cast<HQVCHANNEL>(0x1001);

// The emulated module behind the manager's calls, and what reached it in
// order: "set <group>" per setting packet it took, "op <code>" per
// operation; the bytes of every setting packet written, taken or not.
struct TModuleBase {
    explicit TModuleBase(const std::string &personalityName) : personality(personalityName) {}
    virtual ~TModuleBase() = default;
    virtual emulator::MeasureSource &Measure() = 0;

    emulator::ModuleApplication app; // big-endian; the widths from the window's parameters
    emulator::ModulePersonality personality;
    std::vector<std::string> journal;
    std::vector<std::vector<std::uint8_t>> packets;
    // With TOptions::EmulatedModule: the unit whose slot 1 holds the module.
    std::unique_ptr<emulator::UnitLinkUnit> unit;
};
// The module of an application whose source is `Source`.
template <class Source> struct TModuleOf : TModuleBase {
    explicit TModuleOf(const std::string &personalityName) : TModuleBase(personalityName) {}
    emulator::MeasureSource &Measure() override { return *source; }
    std::shared_ptr<Source> source = std::make_shared<Source>();
};
// The module of the open window; the entry points reach it.
inline TModuleBase *Current = nullptr;

// A cursor keypad as it was opened: title, bounds, value type, first value.
struct TKeypadShown {
    std::string title;
    std::int64_t min, max;
    std::uint32_t base;
    std::int64_t start;
    bool operator==(const TKeypadShown &) const = default;
};

// Scripted pop-ups: the next keypad values and select-window positions (an
// empty queue: the operator cancels), the message box answers; what was
// shown.
struct TPopups {
    std::vector<TKeypadShown> keypadShown;
    std::deque<std::int64_t> keypad;
    std::deque<std::int64_t> select;
    std::deque<std::int32_t> answers;
    std::vector<std::string> selectTitles;
    std::vector<std::vector<bool>> selectEnabled; // the enabled positions of each select window
    std::vector<std::string> boxes;
};
inline TPopups Popups;

// Where the tests differ.
struct TOptions {
    // The number format of the captions ("1,024", "0.01000"), put back after.
    bool NumberFormat = false;
    // Answers only to questions (styles 33 and 36); any other box gets OK.
    bool AnswerQuestionsOnly = false;
    std::int32_t DefaultAnswer = 1; // when the answers are used up
    // A setting packet the module does not take fails the test.
    bool PacketsMustDecode = false;
    // What a setting packet the module does not take returns.
    std::int32_t RefusedCode = -4;
    // Setting groups the module refuses (RefusedCode) whatever they hold.
    std::set<std::int64_t> RefusedGroups{};
    // SetUp opens the application's default build; without, the test calls Open.
    bool OpenWindow = true;
    // The module is the unit emulator's module of the application for the
    // window's startup mode (on slot 1): the application's setting layout,
    // its settings, and what it would not take refused. Without, the module
    // takes every item of the window's parameters' widths.
    bool EmulatedModule = false;
};
inline TOptions Options;

inline std::int64_t BigEndian(const std::vector<std::uint8_t> &bytes)
{
    std::int64_t v = 0;
    for (std::uint8_t b : bytes)
        v = v << 8 | b;
    return v;
}

// `App` describes the application:
//   App::Window                       the channel window class
//   App::Source                       the module's measurement source
//   App::kPersonality                 the module personality's name
//   App::Create(id, title, mode, ext) the plug-in's main block
//   App::Module()                     the module store (a std::unique_ptr<TModuleOf<Source>>)
//   App::AddEmulated(unit, slot, mode) the unit emulator's module; its application's name
//   App::ApplicationName(slot)
//   App::kDefault                     the build SetUp opens {id, title, mode, extension}
struct TBuild {
    std::uint32_t Id;
    const char *Title;
    std::int32_t Mode;
    const char *Extension;
};

template <class App> class TModuleWindowOf : public ::testing::Test
{
  protected:
    using Window = typename App::Window;

    explicit TModuleWindowOf(TOptions options = {}) : FOptions(options) {}

    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        Options = FOptions;
        if (Options.NumberFormat)
            port::setNumberFormat({'.', ","});
        Popups = TPopups();
        if (Options.OpenWindow)
            Open(App::kDefault.Id, App::kDefault.Title, App::kDefault.Mode, App::kDefault.Extension);
    }
    void TearDown() override
    {
        Close();
        if (Options.NumberFormat)
            port::setNumberFormat({});
    }

    void Open(const TBuild &build) { Open(build.Id, build.Title, build.Mode, build.Extension); }
    // A fresh module and the channel window of the build given over it.
    void Open(std::uint32_t id, const char *title, std::int32_t mode, const char *ext)
    {
        auto &module = App::Module();
        module = std::make_unique<TModuleOf<typename App::Source>>(App::kPersonality);
        Current = module.get();
        module->app.source = module->source;
        if (Options.EmulatedModule) {
            module->unit = std::make_unique<emulator::UnitLinkUnit>(true);
            module->source = App::AddEmulated(*module->unit, 1, mode);
            module->app = *module->unit->application(App::ApplicationName(1));
        }
        framework::SetNeedSwap(true);
        App::Create(id, title, mode, ext);
        framework::AppInstance->AddChannel(nullptr, kChannel);
        if (!Options.EmulatedModule)
            for (int i = 0; i < Params().Count(); ++i)
                module->app.itemWidths[Params()[i]->ID()] =
                    static_cast<std::uint16_t>(Params()[i]->BinarySize());
    }
    // A second channel window of the open application, over the same module.
    Window &OpenSecondChannel()
    {
        framework::AppInstance->AddChannel(nullptr, kSecondChannel);
        return Form(kSecondChannel);
    }
    // The window and its module gone.
    void Close()
    {
        port::PumpPending();
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
        App::Module().reset();
        Current = nullptr;
    }

    Window &Form(HQVCHANNEL channel = kChannel)
    {
        return dynamic_cast<Window &>(*framework::AppInstance->FindChannel(channel)->View());
    }
    framework::TParamMgr &Params() { return Form().Channel().Parameters(); }
    // The dialog the window's setting button at `index` opens.
    template <class Dialog> Dialog &OpenDialog(int index)
    {
        Form().SettingButtonClick(index);
        auto *dlg = dynamic_cast<Dialog *>(Form().GetActiveDialog());
        if (dlg == nullptr)
            throw std::runtime_error("the button opened no such dialog");
        return *dlg;
    }
    // One remote command line through the window's command tree.
    std::int32_t Remote(const std::string &line, std::string *reply = nullptr)
    {
        std::string r;
        framework::TChannel &channel = Form().Channel();
        const std::int32_t result = channel.RemoteTable().Execute(line, r, {&channel, &Params()});
        if (reply != nullptr)
            *reply = r;
        return result;
    }

    // The value the module holds for an item of a group; -1 when it has none.
    static std::int64_t ModuleValue(std::uint32_t group, std::uint16_t item)
    {
        const auto held = Current->personality.settingItem(group, item);
        return held ? BigEndian(held->value) : -1;
    }
    // The bytes of an item in whichever group holds it.
    static std::optional<std::vector<std::uint8_t>> ModuleBytes(std::uint16_t item)
    {
        for (std::uint32_t group = 0; group <= 60; ++group)
            if (const auto held = Current->personality.settingItem(group, item))
                return held->value;
        return std::nullopt;
    }
    // The same as a value; -1 when no group holds it.
    static std::int64_t ModuleItem(std::uint16_t item)
    {
        const auto bytes = ModuleBytes(item);
        return bytes ? BigEndian(*bytes) : -1;
    }
    // A parameter's value as a setting packet carries it (module byte order).
    static std::vector<std::uint8_t> PacketBytes(const framework::TParameter &p)
    {
        framework::TMemoryStream stream;
        p.WriteBinary(stream);
        return stream.Bytes();
    }
    static std::set<std::uint32_t> ModuleGroups()
    {
        const auto &g = Current->personality.packetGroups();
        return {g.begin(), g.end()};
    }
    // The setting groups of the journal, a group split into packets once.
    static std::vector<std::string> Sent()
    {
        std::vector<std::string> sets;
        for (const std::string &e : Current->journal)
            if (e.rfind("set ", 0) == 0 && (sets.empty() || sets.back() != e))
                sets.push_back(e);
        return sets;
    }
    // The operation codes of the journal.
    static std::vector<std::uint32_t> Ops()
    {
        std::vector<std::uint32_t> ops;
        for (const std::string &e : Current->journal)
            if (e.rfind("op ", 0) == 0)
                ops.push_back(static_cast<std::uint32_t>(std::stoul(e.substr(3))));
        return ops;
    }

  private:
    TOptions FOptions;
};

} // namespace moduletest

#ifndef MODULETEST_ENTRY_POINTS_ELSEWHERE
extern "C" {

int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    moduletest::TModuleBase *const Module = moduletest::Current;
    for (uint32_t i = 0; i < count; ++i) {
        const auto *p = static_cast<const std::uint8_t *>(items[i].lpData);
        Module->packets.emplace_back(p, p + items[i].dwSize);
        // The wire group folds some groups together (42 and 43 go as 6):
        // the packet's first item names the group it was sent for.
        const std::int64_t group =
            items[i].dwSize < 18 ? -1 : framework::FindSetID(static_cast<std::uint16_t>(p[16] << 8 | p[17]));
        if (moduletest::Options.RefusedGroups.count(group) != 0)
            return moduletest::Options.RefusedCode;
        if (!Module->personality.writeSettingPacket(Module->app, {p, items[i].dwSize})) {
            if (moduletest::Options.PacketsMustDecode)
                ADD_FAILURE() << "a setting packet the module did not take";
            return moduletest::Options.RefusedCode;
        }
        Module->journal.push_back("set " + std::to_string(group));
    }
    return 0;
}

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *state)
{
    moduletest::TModuleBase *const Module = moduletest::Current;
    Module->journal.push_back("op " + std::to_string(code));
    if (!Module->personality.operate(static_cast<std::uint32_t>(code), *state))
        return -4;
    Module->Measure().operated(static_cast<std::uint32_t>(code));
    return 0;
}

int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request, uint32_t *,
                            QVMEASURERESULT *result)
{
    std::vector<std::uint8_t> block;
    if (auto b = moduletest::Current->Measure().block(request->dwItemID, true))
        block = *b;
    else if (request->dwItemID == framework::kMeasBlockCommonStatus)
        block.assign(20, 0);
    if (block.empty())
        return 1005;
    std::memcpy(result->lpData, block.data(), std::min<std::size_t>(block.size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(block.size());
    return 0;
}

// Module data reads with parameter bytes (capture memory, MDIO registers)
// as the module answers them.
int32_t AmIfReadModuleDataEx(HQVCONNECTION, uint32_t, uint32_t, const QVDATAITEM *request, uint32_t *count,
                             QVDATAITEM *result)
{
    const auto *param = static_cast<const std::uint8_t *>(request->lpData);
    auto answer = moduletest::Current->Measure().moduleData(request->wDataID, {param, request->dwSize}, true);
    if (!answer)
        return 1005;
    std::memcpy(result->lpData, answer->bytes.data(),
                std::min<std::size_t>(answer->bytes.size(), result->dwSize));
    result->wDataID = answer->id;
    result->dwSize = static_cast<uint32_t>(answer->bytes.size());
    *count = 1;
    return 0;
}

int32_t AmIfShowCursorKeypadWindow(void *request)
{
    auto &keypad = moduletest::Popups.keypad;
    auto *info = static_cast<QVCURSORKEYPADINFO *>(request);
    moduletest::Popups.keypadShown.push_back(
        {info->lpszTitle, info->llMinimum, info->llMaximum, info->dwValueType, info->llValue});
    if (keypad.empty())
        return 0;
    QVCURSORKEYPADNOTICE notice{info->dwParamID, 0, keypad.front()};
    keypad.pop_front();
    return info->lpfnNotify(&notice, info->lpUserData) == 0 ? 1 : 0;
}

int32_t AmIfShowSelectWindow(void *request, void *result)
{
    moduletest::TPopups &popups = moduletest::Popups;
    auto *r = static_cast<QVSELECTWINDOWINFO *>(request);
    popups.selectTitles.emplace_back(r->lpszTitle);
    std::vector<bool> enabled;
    for (int i = 0; i < r->nItemCount; ++i)
        enabled.push_back((r->lpEnableBits[i / 8] >> (i % 8) & 1) != 0);
    popups.selectEnabled.push_back(enabled);
    if (popups.select.empty())
        return 0;
    auto *answer = static_cast<QVSELECTWINDOWRESULT *>(result);
    answer->dwParamID = r->dwParamID;
    answer->llSelectedIndex = popups.select.front();
    popups.select.pop_front();
    return 1;
}

int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t style)
{
    moduletest::TPopups &popups = moduletest::Popups;
    popups.boxes.emplace_back(text);
    if (moduletest::Options.AnswerQuestionsOnly && style != 36 && style != 33)
        return 1;
    if (popups.answers.empty())
        return moduletest::Options.DefaultAnswer;
    const std::int32_t answer = popups.answers.front();
    popups.answers.pop_front();
    return answer;
}

} // extern "C"
#endif
