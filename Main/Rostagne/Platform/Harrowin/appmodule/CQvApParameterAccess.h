// Parameter sources of the manager's controls and pop-up editors: reading
// and writing the parameters a plug-in owns, either straight through the
// plug-in or staged per channel and handed over as change lists.
#pragma once

#include "QvApIf.h"
#include "QvCmRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CQvApAppModuleMng;

// Results of the parameter relay; the plug-ins' own codes pass through.
enum : int32_t {
    QVPARAM_OK = 0,
    QVPARAM_NOT_SUPPORTED = 1, // also: the parameter ids differ
    QVPARAM_NO_INFO = 3,       // count 0, or the description could not be read
    QVPARAM_NO_PLUGIN = 4,     // exports: no plug-in serves the channel
    QVPARAM_NOT_BEGUN = 5,
    QVPARAM_MIXED_CHANNELS = 6,
    QVPARAM_NO_DLL = 7, // access objects: no plug-in serves the channel
    QVPARAM_NO_ENTRY = 8,
    QVPARAM_BAD_ARGUMENT = 9,
    QVPARAM_ZERO_SIZE = 10,
};

// Copies the flagged fields of a change back into a description; nothing
// for a change that carries only a value.
void QvApApplyParameterChanges(QVPARAMINFO &info, const QVPARAMCHANGE &change);

// The changes collected per channel and per parameter. Records are found by
// (channel, id, index), index -1 matching any; the store owns the values
// and offered-entry masks the records point to.
class CQvApParameterChangeStore
{
  public:
    QVPARAMCHANGE *Find(HQVCHANNEL channel, uint32_t id, int32_t index);
    // Appends a zeroed record when none is found.
    QVPARAMCHANGE &FindOrAdd(HQVCHANNEL channel, uint32_t id, int32_t index);
    // 9 without value or size, 10 for a first value of size 0; else 0.
    int32_t StageValue(HQVCHANNEL channel, uint32_t id, int32_t index, const void *value,
                       const uint32_t *size);
    // Stages the tracked fields in which `next` differs from `current`;
    // 1 (nothing staged) when their ids differ, else 0.
    int32_t StageInfo(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO &next, const QVPARAMINFO &current);
    // The channels in the order of their first change.
    const std::vector<HQVCHANNEL> &Channels() const { return m_order; }
    // The change list of a channel (valid until the next change); null when
    // the channel has none.
    QVPARAMCHANGELIST *ChangeList(HQVCHANNEL channel);

  private:
    struct Channel {
        std::vector<QVPARAMCHANGE> records;
        // Per record: its value and its mask, null until staged.
        std::vector<std::unique_ptr<std::vector<uint8_t>>> values;
        std::vector<std::unique_ptr<std::vector<uint8_t>>> masks;
        QVPARAMCHANGELIST list{};
    };
    std::size_t Locate(Channel &channel, HQVCHANNEL handle, uint32_t id, int32_t index);

    std::map<HQVCHANNEL, Channel> m_channels;
    std::vector<HQVCHANNEL> m_order;
};

class CQvApParameterAccess
{
  public:
    virtual ~CQvApParameterAccess();
    virtual int32_t ChangeParameterList(QVPARAMCHANGELIST *changes);
    virtual int32_t UpdateParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *value,
                                         uint32_t size);
    virtual int32_t UpdateParameterValueList(const QVPARAMVALUE *entries, int32_t count) = 0;
    virtual int32_t Reserved1();
    virtual int32_t Reserved2(uintptr_t unused);
    virtual int32_t SetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *value,
                                      uint32_t size);
    virtual int32_t SetParameterValueList(const QVPARAMVALUE *entries, int32_t count) = 0;
    virtual int32_t GetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *destination,
                                      uint32_t *size) = 0;
    virtual int32_t ChangeParameter(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info) = 0;
    virtual int32_t StageParameterInfo(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info) = 0;
    virtual int32_t GetParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *destination) = 0;
};

// Straight to the plug-in serving the channel, its entries looked up by name
// at each call.
class CQvApParameterDirect : public CQvApParameterAccess
{
  public:
    explicit CQvApParameterDirect(const CQvApAppModuleMng &modules) : m_modules(modules) {}
    int32_t ChangeParameterList(QVPARAMCHANGELIST *changes) override;
    int32_t UpdateParameterValueList(const QVPARAMVALUE *entries, int32_t count) override;
    int32_t SetParameterValueList(const QVPARAMVALUE *entries, int32_t count) override;
    int32_t GetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *destination,
                              uint32_t *size) override;
    int32_t ChangeParameter(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info) override;
    int32_t StageParameterInfo(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info) override;
    int32_t GetParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *destination) override;

  private:
    template <typename F> int32_t Entry(HQVCHANNEL channel, const char *name, F &entry) const;
    // A value list of one channel to the named entry.
    template <typename F>
    int32_t CallList(const char *name, const QVPARAMVALUE *entries, int32_t count) const;
    const CQvApAppModuleMng &m_modules;
};

// Collects changes between Begin and End; reads go to the plug-in unless
// the value was staged.
class CQvApParameterStaged : public CQvApParameterAccess
{
  public:
    explicit CQvApParameterStaged(const CQvApAppModuleMng &modules) : m_modules(modules) {}
    ~CQvApParameterStaged() override;
    void Begin();
    void End();

    int32_t ChangeParameterList(QVPARAMCHANGELIST *changes) override;
    int32_t UpdateParameterValueList(const QVPARAMVALUE *entries, int32_t count) override;
    int32_t SetParameterValueList(const QVPARAMVALUE *entries, int32_t count) override;
    int32_t GetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *destination,
                              uint32_t *size) override;
    int32_t ChangeParameter(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info) override;
    int32_t StageParameterInfo(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info) override;
    int32_t GetParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *destination) override;

    int32_t StageParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, const void *value,
                                const uint32_t *size);
    // The changed channels in the order of their first change; null when
    // not begun or none.
    const HQVCHANNEL *GetChangedChannels(int32_t *count) const;
    QVPARAMCHANGELIST *GetChangeList(HQVCHANNEL channel);

  private:
    const CQvApAppModuleMng &m_modules;
    std::unique_ptr<CQvApParameterChangeStore> m_store;
    std::unique_ptr<CQvApParameterDirect> m_direct;
};

// Stages the entries and hands every changed channel its change list, in
// the order of their first change; 1 on success, 0 at the first failure
// (earlier channels stay changed). `channelInfo` names a channel's unit,
// slot and channel in the failure log (may be empty).
int32_t QvApUpdateParameter(const CQvApAppModuleMng &modules, const QVPARAMVALUE *entries, int32_t count,
                            const std::function<const QVCHANNELINFO *(HQVCHANNEL)> &channelInfo);

// The text of a value unit code (base unit in the low 16 bits, a scale flag
// above); null for a code that is not in the table.
const char *FindValueUnit(uint32_t code);
