// The command table of one sub-manager: information and state records built
// from a constant array of command records, icons loaded once per number,
// lookup by identifier, and enable/check changes with an optional event.
#pragma once

#include "QvCommand.h"
#include "QvEvents.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CQvUtCommandInfo
{
  public:
    CQvUtCommandInfo() = default;
    virtual ~CQvUtCommandInfo() = default;
    CQvUtCommandInfo(const CQvUtCommandInfo &) = delete;
    CQvUtCommandInfo &operator=(const CQvUtCommandInfo &) = delete;

    // Where SetCheck/SetEnable raise event 10010 (none: no event).
    void SetEventSink(IQvEventSink *sink) { m_sink = sink; }

    // Rebuilds the table from `count` records; the first record of an
    // identifier wins its lookups. Returns 1.
    int SetCommandTable(const QVCOMMANDDEF *records, std::size_t count);
    // The icon of a resource number, made on first use (0: null).
    HICON GetIcon(uint16_t resourceId);
    // 1 done or unchanged; 0 unknown identifier, or the icon of the new
    // check state is missing (the check value is changed all the same).
    int SetCheck(uint32_t commandId, int32_t check, int32_t notify);
    // 1 done or unchanged; 0 unknown identifier.
    int SetEnable(uint32_t commandId, int32_t enable, int32_t notify);
    // Forgets every loaded icon. Returns 1.
    int FreeIcons();

    std::size_t GetCount() const { return m_info.size(); }
    // Identifier of the index-th record; 0 past the end.
    uint32_t GetCommandID(std::size_t index) const;
    QVEXTENDCOMMANDINFO *GetCommandInfo(uint32_t commandId);
    QVEXTENDCOMMANDSTATE *GetCommandState(uint32_t commandId);
    std::size_t GetLoadedIconCount() const { return m_iconMap.size(); }

  private:
    struct IconSet {
        HICON icon = nullptr;
        HICON unchecked = nullptr;
        HICON checked = nullptr;
    };
    const std::size_t *Find(uint32_t commandId) const;
    void Notify(uint32_t commandId, int32_t value, int32_t notify);

    std::vector<QVEXTENDCOMMANDINFO> m_info;
    std::vector<QVEXTENDCOMMANDSTATE> m_state;
    std::unordered_map<uint32_t, std::size_t> m_idMap;
    std::vector<IconSet> m_icons;
    std::unordered_map<uint16_t, HICON> m_iconMap;
    IQvEventSink *m_sink = nullptr;
};
