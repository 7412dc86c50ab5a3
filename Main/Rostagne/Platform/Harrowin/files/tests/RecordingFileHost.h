// A host of the file sub-manager for tests: a composition of unit 1 built
// slot by slot, bound channels served by in-process plug-in records, and
// every box, log line and window step written to one ordered trace.
#pragma once

#include "CQvApAppModuleMng.h"
#include "CQvFlFileMng.h"

#include "port/msgbox.h"

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace files_test
{

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
    bool operator==(const Box &) const = default;
};

// Builds one linked composition in its own members: composition to unit to slots to channels, with
// pointers back up. AddSlot extends it and can be called repeatedly; the infos handed out stay
// owned by the host and must not be used after it is gone.
class RecordingFileHost : public IQvFlFileHost
{
  public:
    RecordingFileHost()
    {
        m_unit.dwUnitID = 1;
        m_unit.lpCompositInfo = &m_composite;
        // With the semicolon that AppendIndexHeader adds, this name gives kIndexModel.
        std::snprintf(m_mainFrame.szModuleName, sizeof m_mainFrame.szModuleName, "Orvelin");
        m_unit.lpModuleInfo = &m_mainFrame;
        m_composite.nUnitCount = 1;
        m_composite.aUnitInfo[0] = &m_unit;
    }
    // A copy would hold pointers into the records of the host it was copied from.
    RecordingFileHost(const RecordingFileHost &) = delete;
    RecordingFileHost &operator=(const RecordingFileHost &) = delete;

    // A slot holding a module with slot number `slotNumber` and `channels`
    // channels; returns the channel handles. Channels are bound to `app`
    // (null: not bound).
    std::vector<HQVCHANNEL> AddSlot(int32_t slotNumber, int channels, CQvApIfAPIIF *app)
    {
        QVMODULEINFO &module = m_modules.emplace_back();
        module.lSlotNumber = slotNumber;
        QVSLOTINFO &slot = m_slots.emplace_back();
        // The ID counts slots from 1 in the order they are added and is independent of the slot
        // number: a first AddSlot(3, ...) gives ID 1 with slot number 3. It must be taken before
        // nSlotCount grows below.
        slot.dwSlotID = static_cast<uint32_t>(m_unit.nSlotCount + 1);
        slot.lpUnitInfo = &m_unit;
        slot.lpModuleInfo = &module;
        m_unit.aSlotInfo[m_unit.nSlotCount++] = &slot;
        std::vector<HQVCHANNEL> handles;
        for (int i = 0; i < channels; ++i) {
            QVCHANNELINFO &channel = m_channels.emplace_back();
            channel.dwChannelID = static_cast<uint32_t>(i + 1);
            // Slot number 2 gives its channels the handles 0x201, 0x202 and so on. They stay
            // distinct while each slot number is used once and a slot has at most 256 channels;
            // the 257th would get the first handle of the next slot number.
            channel.hChannel =
                reinterpret_cast<HQVCHANNEL>(static_cast<uintptr_t>(0x100 * slotNumber + i + 1));
            channel.lpSlotInfo = &slot;
            channel.lpModuleInfo = &module;
            slot.aChannelInfo[slot.nChannelCount++] = &channel;
            m_info[channel.hChannel] = &channel;
            handles.push_back(channel.hChannel);
            // An unbound channel is still found by GetChannelInfo, but is missing from the bound
            // list and has no plug-in.
            if (app != nullptr) {
                bound.push_back(channel.hChannel);
                apps[channel.hChannel] = app;
            }
        }
        return handles;
    }

    const QVCOMPOSITEINFO *GetCompositionInfo() override { return &m_composite; }
    const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel) override
    {
        auto it = m_info.find(channel);
        return it != m_info.end() ? it->second : nullptr;
    }
    CQvApAppModuleMng *GetAppModules() override { return nullptr; }
    std::vector<HQVCHANNEL> GetBoundChannels() override { return bound; }
    CQvApIfAPIIF *GetChannelApp(HQVCHANNEL channel) override
    {
        auto it = apps.find(channel);
        return it != apps.end() ? it->second : nullptr;
    }
    bool IsPanelLock() override { return panelLock; }
    bool IsRemote() override { return remote; }
    int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style) override
    {
        boxes.push_back(Box{owner, text, caption, style});
        // Recorded before the answer is chosen, so the box stands in the trace ahead of whatever
        // its answer leads to.
        trace.push_back("box " + text);
        // With one scripted answer, the first box takes it and the second falls back to the
        // default for its style.
        if (answers.empty())
            return port::defaultAnswer(style);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    HWND GetMainWindow() override { return mainWindow; }
    // Kept out of the trace, so a debug line does not change the sequence a test compares.
    void DebugLog(const std::string &text) override { debugLines.push_back(text); }
    void OperationLog(const std::string &text) override { trace.push_back("oplog " + text); }
    void NotifyOpelogCommand(void *, const std::string &text) override { trace.push_back("opelog " + text); }
    // Visits nothing, so a flow that walks the sub-managers finds none here.
    void ForEachSubManager(const std::function<bool(CQvSubMng &)> &) override {}
    // A CQvFlWaitCursor on this host leaves a "wait" and "unwait" pair around the steps done
    // during its life.
    void ShowWaitCursor(bool on) override { trace.push_back(on ? "wait" : "unwait"); }
    void RepaintWindow(HWND window) override
    {
        trace.push_back(window == mainWindow ? "repaint main" : "repaint");
    }
    void EnableWindow(HWND window, bool enable) override
    {
        // Gives "enable main" or "disable main" for the main window, and the bare word for other
        // windows.
        trace.push_back(std::string(enable ? "enable" : "disable") + (window == mainWindow ? " main" : ""));
    }
    void WaitRetry() override { trace.push_back("wait retry"); }

    bool panelLock = false;
    bool remote = false;
    // A made-up value that only has to differ from null and from other handles; here it is just
    // compared.
    HWND mainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));
    // Filled by AddSlot in binding order, but public like the map below, so a test can also change
    // the bindings directly; both then need the same change.
    std::vector<HQVCHANNEL> bound;
    std::map<HQVCHANNEL, CQvApIfAPIIF *> apps;
    std::vector<Box> boxes;
    std::deque<int> answers; // box answers in order; then each box's default
    std::vector<std::string> debugLines;
    std::vector<std::string> trace;

  private:
    QVCOMPOSITEINFO m_composite{};
    QVMODULEINFO m_mainFrame{};
    QVUNITINF m_unit{};
    // Deques because adding at the end leaves existing elements where they are; a vector could
    // move them and break the pointers between the records.
    std::deque<QVMODULEINFO> m_modules;
    std::deque<QVSLOTINFO> m_slots;
    std::deque<QVCHANNELINFO> m_channels;
    // Points into m_channels and owns nothing.
    std::map<HQVCHANNEL, const QVCHANNELINFO *> m_info;
};

} // namespace files_test
