// A file host for the file sub-manager's tests: channels with their unit,
// slot and module records, plug-ins per channel, the panel and remote
// states, and a record of the boxes and operation-log lines.
#pragma once

#include "CQvApAppModuleMng.h"
#include "CQvFlFileMng.h"

#include "port/msgbox.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace filetest
{

// Makes a handle from a plain number; the host uses it only as a map key and never follows it.
inline HQVCHANNEL Channel(uintptr_t n)
{
    return reinterpret_cast<HQVCHANNEL>(n);
}

// The defaulted comparison lets a test compare whole lists of boxes, owner and style included.
struct Box {
    HWND owner;
    std::string text, caption;
    UINT style;
    bool operator==(const Box &) const = default;
};

// Channel records and plug-in bindings are kept apart: a channel given only to Bind has a plug-in
// but null channel info, and one given only to AddChannel the reverse.
class FakeFileHost : public IQvFlFileHost
{
  public:
    // A channel of unit `unit`, slot number `slot`, channel id `id`.
    void AddChannel(HQVCHANNEL handle, uint32_t unit, int32_t slot, uint32_t id)
    {
        // The records point at one another, so they live on the heap, where moving the owning
        // pointer into the map leaves their addresses unchanged.
        auto r = std::make_unique<Records>();
        r->module.lSlotNumber = slot;
        r->unit.dwUnitID = unit;
        r->slot.dwSlotID = static_cast<uint32_t>(slot);
        r->slot.lpUnitInfo = &r->unit;
        r->slot.lpModuleInfo = &r->module;
        r->info.dwChannelID = id;
        r->info.hChannel = handle;
        r->info.lpSlotInfo = &r->slot;
        r->info.lpModuleInfo = &r->module;
        // Adding a handle again destroys its earlier records, and with them the info pointers
        // already handed out.
        records[handle] = std::move(r);
    }
    // Binds a channel to a plug-in, in binding order.
    void Bind(HQVCHANNEL handle, CQvApIfAPIIF *app)
    {
        // A second Bind of the same handle lists it twice, while the map keeps only the latest
        // plug-in.
        bound.push_back(handle);
        apps[handle] = app;
    }

    const QVCOMPOSITEINFO *GetCompositionInfo() override { return nullptr; }
    const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel) override
    {
        auto it = records.find(channel);
        return it != records.end() ? &it->second->info : nullptr;
    }
    CQvApAppModuleMng *GetAppModules() override { return nullptr; }
    bool IsPanelLock() override { return panelLock; }
    bool IsRemote() override { return remote; }
    int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style) override
    {
        // Answers IDOK whatever buttons the style asks for, so paths that need another answer
        // cannot be reached through this host.
        boxes.push_back(Box{owner, text, caption, style});
        return IDOK;
    }
    HWND GetMainWindow() override { return nullptr; }
    void DebugLog(const std::string &) override {}
    void OperationLog(const std::string &) override {}
    void NotifyOpelogCommand(void *handle, const std::string &text) override
    {
        // Only whether the handle is null is kept: "0 text" for null, "h text" otherwise. Expected
        // lines thus do not depend on pointer values.
        opelog.push_back((handle == nullptr ? "0 " : "h ") + text);
    }
    void ForEachSubManager(const std::function<bool(CQvSubMng &)> &) override {}
    void ShowWaitCursor(bool) override {}
    void RepaintWindow(HWND) override {}
    void EnableWindow(HWND, bool) override {}
    void WaitRetry() override {}
    std::vector<HQVCHANNEL> GetBoundChannels() override { return bound; }
    CQvApIfAPIIF *GetChannelApp(HQVCHANNEL channel) override
    {
        auto it = apps.find(channel);
        return it != apps.end() ? it->second : nullptr;
    }

    bool panelLock = false;
    bool remote = false;
    std::vector<Box> boxes;
    std::vector<std::string> opelog;
    std::vector<HQVCHANNEL> bound;

  private:
    // One full set per channel. Two channels added with the same unit or slot number still have
    // separate unit and slot records, so they match by number and not by address.
    struct Records {
        QVMODULEINFO module{};
        QVUNITINF unit{};
        QVSLOTINFO slot{};
        QVCHANNELINFO info{};
    };
    std::map<HQVCHANNEL, std::unique_ptr<Records>> records;
    std::map<HQVCHANNEL, CQvApIfAPIIF *> apps;
};

} // namespace filetest
