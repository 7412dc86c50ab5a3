/*
 * Reads and writes plug-in parameters along two routes behind one interface. The direct route
 * looks up a plug-in function by name at each call and forwards to it. The staged route collects
 * changes in a store and answers reads from the plug-in with the staged changes laid over them; it
 * needs Begin first, and its reads and writes return QVPARAM_NOT_BEGUN otherwise. The store keeps
 * records per channel whose pointers lead into buffers it owns, so change lists taken from it live
 * no longer than the store. QvApUpdateParameter runs the whole path: stage all entries, then pass
 * each changed channel its list.
 */
#include "CQvApParameterAccess.h"

#include "CQvApAppModuleMng.h"
#include "CQvLog.h"

#include <cstdio>
#include <cstring>

namespace
{

const char *const kTextStageFailed = "一時パラメータの追加に失敗しました"; // 61
const char *const kFormatChangeFailed =
    "Fail in changing parameter. CH:0x%08x ParamCount:%02d USC:U%dS%dC%d"; // 62

// One bit per entry, rounded up to whole bytes: 8 entries take 1 byte, 9 take (9 + 7) / 8 = 2, and
// zero or a negative count takes none.
std::size_t MaskBytes(int32_t entries)
{
    return entries > 0 ? (static_cast<std::size_t>(entries) + 7u) / 8u : 0u;
}

// The wildcard works one way only. Asking for -1 matches a record of any index, but a record
// stored with -1 is not found when asking for index 2.
bool Matches(const QVPARAMCHANGE &record, HQVCHANNEL channel, uint32_t id, int32_t index)
{
    return record.hChannel == channel && record.dwParameterID == id &&
           (index == -1 || record.nIndex == index);
}

} // namespace

void QvApApplyParameterChanges(QVPARAMINFO &info, const QVPARAMCHANGE &change)
{
    // Tests for the value flag alone. A change that carries a value and other fields goes on, and
    // its value is simply not part of the description.
    if (change.dwFlags == QVPARAM_CHANGE_VALUE)
        return;
    const uint32_t f = change.dwFlags;
    if (f & QVPARAM_CHANGE_PAIR_A)
        std::memcpy(info.adwPairA, change.adwPairA, sizeof info.adwPairA);
    if (f & QVPARAM_CHANGE_PAIR_B)
        std::memcpy(info.adwPairB, change.adwPairB, sizeof info.adwPairB);
    if (f & QVPARAM_CHANGE_ENABLE)
        info.bEnable = change.bEnable;
    if (f & QVPARAM_CHANGE_VISIBLE)
        info.bVisible = change.bVisible;
    if (f & QVPARAM_CHANGE_WORD_C)
        info.dwWordC = change.dwWordC;
    if (f & QVPARAM_CHANGE_WORD_D)
        info.dwWordD = change.dwWordD;
    // Only the pointer is taken over, so info shares the change's mask memory and must not be used
    // after that memory is released or refilled.
    if (f & QVPARAM_CHANGE_MASK)
        info.lpOfferedMask = change.lpOfferedMask;
    if (f & QVPARAM_CHANGE_WORD_E)
        info.dwWordE = change.dwWordE;
}

// --- change store ------------------------------------------------------------

std::size_t CQvApParameterChangeStore::Locate(Channel &channel, HQVCHANNEL handle, uint32_t id, int32_t index)
{
    // The first match wins. With index -1 that is the oldest record of the id, whatever its own
    // index.
    for (std::size_t i = 0; i < channel.records.size(); ++i)
        if (Matches(channel.records[i], handle, id, index))
            return i;
    QVPARAMCHANGE record{};
    record.hChannel = handle;
    record.dwParameterID = id;
    record.nIndex = index;
    // The three vectors grow together, so one position names the same parameter in each. Growing
    // can move the records and end references to them, but the byte buffers sit behind unique_ptr
    // and stay put, which keeps the lpValue and lpOfferedMask pointers valid.
    channel.records.push_back(record);
    channel.values.emplace_back();
    channel.masks.emplace_back();
    return channel.records.size() - 1;
}

// Looks up without adding. The pointer holds only until a record is next added to the channel, and
// the record may carry no value, so callers check dwFlags.
QVPARAMCHANGE *CQvApParameterChangeStore::Find(HQVCHANNEL channel, uint32_t id, int32_t index)
{
    const auto it = m_channels.find(channel);
    if (it == m_channels.end())
        return nullptr;
    for (QVPARAMCHANGE &record : it->second.records)
        if (Matches(record, channel, id, index))
            return &record;
    return nullptr;
}

QVPARAMCHANGE &CQvApParameterChangeStore::FindOrAdd(HQVCHANNEL channel, uint32_t id, int32_t index)
{
    // The map sorts by handle, so the order of first change is kept apart in m_order. Adding the
    // handle only on insertion keeps duplicates out.
    auto [it, added] = m_channels.try_emplace(channel);
    if (added)
        m_order.push_back(channel);
    return it->second.records[Locate(it->second, channel, id, index)];
}

int32_t CQvApParameterChangeStore::StageValue(HQVCHANNEL channel, uint32_t id, int32_t index,
                                              const void *value, const uint32_t *size)
{
    if (value == nullptr || size == nullptr)
        return QVPARAM_BAD_ARGUMENT;
    // A first value of size 0 is refused before anything is added.
    if (*size == 0) {
        // Searches as Locate does, first match included, but without adding. The value slot
        // decides, because a record made by StageInfo has none yet. Size 0 is thus accepted only
        // to empty a value staged earlier.
        bool hasValue = false;
        if (const auto it = m_channels.find(channel); it != m_channels.end())
            for (std::size_t i = 0; i < it->second.records.size(); ++i)
                if (Matches(it->second.records[i], channel, id, index)) {
                    hasValue = it->second.values[i] != nullptr;
                    break;
                }
        if (!hasValue)
            return QVPARAM_ZERO_SIZE;
    }
    // Called to make sure channel and record exist, so the find below cannot fail. The position is
    // then needed, not the reference, because it also leads to the value buffer.
    FindOrAdd(channel, id, index);
    Channel &entry = m_channels.find(channel)->second;
    const std::size_t at = Locate(entry, channel, id, index);
    auto &buffer = entry.values[at];
    if (!buffer)
        buffer = std::make_unique<std::vector<uint8_t>>(*size);
    if (buffer->size() != *size)
        buffer->resize(*size);
    // The bytes are copied, so the caller's buffer may go away after this call.
    if (*size != 0)
        std::memcpy(buffer->data(), value, *size);
    QVPARAMCHANGE &record = entry.records[at];
    // The flag is added to those already there, so one record can carry a value and description
    // changes together. lpValue is set again each time because a resize, say from 4 to 8 bytes,
    // can move the buffer.
    record.dwFlags |= QVPARAM_CHANGE_VALUE;
    record.lpValue = buffer->data();
    record.dwSize = *size;
    return QVPARAM_OK;
}

int32_t CQvApParameterChangeStore::StageInfo(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO &next,
                                             const QVPARAMINFO &current)
{
    // Refused before anything is added, so a mismatch leaves the store as it was.
    if (next.dwParameterID != current.dwParameterID)
        return QVPARAM_NOT_SUPPORTED;
    // Index -1 joins the first record of this id, for example a value staged for index 2, and
    // makes a new record with index -1 only if there is none. The record exists even when no field
    // differs, and its flags may then be 0.
    FindOrAdd(channel, id, -1);
    Channel &entry = m_channels.find(channel)->second;
    const std::size_t at = Locate(entry, channel, id, -1);
    QVPARAMCHANGE &record = entry.records[at];
    if (std::memcmp(next.adwPairA, current.adwPairA, sizeof next.adwPairA) != 0) {
        std::memcpy(record.adwPairA, next.adwPairA, sizeof record.adwPairA);
        record.dwFlags |= QVPARAM_CHANGE_PAIR_A;
    }
    if (std::memcmp(next.adwPairB, current.adwPairB, sizeof next.adwPairB) != 0) {
        std::memcpy(record.adwPairB, next.adwPairB, sizeof record.adwPairB);
        record.dwFlags |= QVPARAM_CHANGE_PAIR_B;
    }
    if (next.bEnable != current.bEnable) {
        record.bEnable = next.bEnable;
        record.dwFlags |= QVPARAM_CHANGE_ENABLE;
    }
    if (next.bVisible != current.bVisible) {
        record.bVisible = next.bVisible;
        record.dwFlags |= QVPARAM_CHANGE_VISIBLE;
    }
    if (next.dwWordC != current.dwWordC) {
        record.dwWordC = next.dwWordC;
        record.dwFlags |= QVPARAM_CHANGE_WORD_C;
    }
    if (next.dwWordD != current.dwWordD) {
        record.dwWordD = next.dwWordD;
        record.dwFlags |= QVPARAM_CHANGE_WORD_D;
    }
    // A null mask in next is not staged, so this path cannot take a mask away. Equal pointers
    // count as unchanged without comparing the bytes.
    if (next.lpOfferedMask != current.lpOfferedMask && next.lpOfferedMask != nullptr) {
        const std::size_t bytes = MaskBytes(next.nEntryCount);
        const bool same = current.lpOfferedMask != nullptr &&
                          std::memcmp(next.lpOfferedMask, current.lpOfferedMask, bytes) == 0;
        if (!same) {
            auto &mask = entry.masks[at];
            if (!mask)
                mask = std::make_unique<std::vector<uint8_t>>();
            // Sized to this mask: a later one with more entries must fit.
            mask->assign(next.lpOfferedMask, next.lpOfferedMask + bytes);
            // Set after the assign, which can move the buffer. The record points to the store's
            // copy, not to the caller's mask.
            record.lpOfferedMask = mask->data();
            record.dwFlags |= QVPARAM_CHANGE_MASK;
        }
    }
    if (next.dwWordE != current.dwWordE) {
        record.dwWordE = next.dwWordE;
        record.dwFlags |= QVPARAM_CHANGE_WORD_E;
    }
    return QVPARAM_OK;
}

QVPARAMCHANGELIST *CQvApParameterChangeStore::ChangeList(HQVCHANNEL channel)
{
    const auto it = m_channels.find(channel);
    if (it == m_channels.end())
        return nullptr;
    Channel &entry = it->second;
    // Filled in anew at each call because records may have been added or moved since the last one.
    // The count is at least 1, since a channel enters the map together with its first record.
    entry.list.nCount = static_cast<int32_t>(entry.records.size());
    entry.list.lpChanges = entry.records.data();
    return &entry.list;
}

// --- access base ---------------------------------------------------------------

CQvApParameterAccess::~CQvApParameterAccess() = default;

// Works in two passes through the virtual methods, so the derived class decides whether things are
// staged or sent. The first failure ends it, and steps already done are not undone.
int32_t CQvApParameterAccess::ChangeParameterList(QVPARAMCHANGELIST *changes)
{
    if (changes == nullptr || changes->nCount <= 0 || changes->lpChanges == nullptr)
        return QVPARAM_BAD_ARGUMENT;
    const std::size_t count = static_cast<std::size_t>(changes->nCount);
    // The values first, one list per channel in the order they appear.
    std::vector<HQVCHANNEL> order;
    std::map<HQVCHANNEL, std::vector<QVPARAMVALUE>> values;
    for (std::size_t i = 0; i < count; ++i) {
        const QVPARAMCHANGE &c = changes->lpChanges[i];
        if ((c.dwFlags & QVPARAM_CHANGE_VALUE) == 0)
            continue;
        // Changes for channels A, B, A become a list of two for A and then a list of one for B.
        auto [it, added] = values.try_emplace(c.hChannel);
        if (added)
            order.push_back(c.hChannel);
        it->second.push_back(QVPARAMVALUE{c.hChannel, c.dwParameterID, c.nIndex, c.lpValue, c.dwSize});
    }
    for (HQVCHANNEL channel : order) {
        auto &list = values[channel];
        if (const int32_t result = SetParameterValueList(list.data(), static_cast<int32_t>(list.size()));
            result != QVPARAM_OK)
            return result;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const QVPARAMCHANGE &c = changes->lpChanges[i];
        QVPARAMINFO info{};
        // Checked before the value-only test, so even a change that carries just a value needs a
        // readable description. The source's own code is replaced by QVPARAM_NO_INFO.
        if (GetParameterInfo(c.hChannel, c.dwParameterID, &info) != QVPARAM_OK)
            return QVPARAM_NO_INFO;
        if (c.dwFlags == QVPARAM_CHANGE_VALUE)
            continue;
        // The flagged fields are laid over the current description, because StageParameterInfo
        // takes a complete one.
        QvApApplyParameterChanges(info, c);
        if (const int32_t result = StageParameterInfo(c.hChannel, c.dwParameterID, &info);
            result != QVPARAM_OK)
            return result;
    }
    return QVPARAM_OK;
}

int32_t CQvApParameterAccess::UpdateParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index,
                                                   void *value, uint32_t size)
{
    // A single value travels as a list of one, so derived classes implement only the list form.
    const QVPARAMVALUE entry{channel, id, index, value, size};
    return UpdateParameterValueList(&entry, 1);
}

int32_t CQvApParameterAccess::Reserved1()
{
    return 0;
}

int32_t CQvApParameterAccess::Reserved2(uintptr_t)
{
    return 0;
}

int32_t CQvApParameterAccess::SetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *value,
                                                uint32_t size)
{
    const QVPARAMVALUE entry{channel, id, index, value, size};
    return SetParameterValueList(&entry, 1);
}

// --- direct --------------------------------------------------------------------

template <typename F>
int32_t CQvApParameterDirect::Entry(HQVCHANNEL channel, const char *name, F &entry) const
{
    // A missing plug-in and one without the wanted function give different results, 7 and 8.
    // Nothing is cached between calls.
    const CQvApIfAPIIF *dll = m_modules.GetAppModuleIF(channel);
    if (dll == nullptr || dll->m_hModule == nullptr || !dll->m_library)
        return QVPARAM_NO_DLL;
    entry = dll->m_library->function<F>(name);
    return entry != nullptr ? QVPARAM_OK : QVPARAM_NO_ENTRY;
}

namespace
{

// The one channel of a value list; 9 for an empty list, 6 when it mixes.
int32_t ListChannel(const QVPARAMVALUE *entries, int32_t count, HQVCHANNEL &channel)
{
    if (entries == nullptr || count <= 0)
        return QVPARAM_BAD_ARGUMENT;
    channel = entries[0].hChannel;
    for (int32_t i = 1; i < count; ++i)
        if (entries[i].hChannel != channel)
            return QVPARAM_MIXED_CHANNELS;
    return QVPARAM_OK;
}

} // namespace

// Replaces the two passes of the base class: the plug-in gets the whole list in one call. One
// function serves one channel, so a mixed list is refused before any lookup.
int32_t CQvApParameterDirect::ChangeParameterList(QVPARAMCHANGELIST *changes)
{
    if (changes == nullptr || changes->nCount <= 0 || changes->lpChanges == nullptr)
        return QVPARAM_BAD_ARGUMENT;
    const HQVCHANNEL channel = changes->lpChanges[0].hChannel;
    for (int32_t i = 1; i < changes->nCount; ++i)
        if (changes->lpChanges[i].hChannel != channel)
            return QVPARAM_MIXED_CHANNELS;
    PFNAPIFCHANGEPARAMETER change = nullptr;
    if (const int32_t result = Entry(channel, "ApIfChangeParameter", change); result != QVPARAM_OK)
        return result;
    return change(channel, changes);
}

template <typename F>
int32_t CQvApParameterDirect::CallList(const char *name, const QVPARAMVALUE *entries, int32_t count) const
{
    HQVCHANNEL channel = nullptr;
    // The list is checked before the plug-in is looked up, so a mixed list gives 6 even if its
    // first channel has no plug-in.
    if (const int32_t result = ListChannel(entries, count, channel); result != QVPARAM_OK)
        return result;
    F call = nullptr;
    if (const int32_t result = Entry(channel, name, call); result != QVPARAM_OK)
        return result;
    return call(entries, count);
}

int32_t CQvApParameterDirect::UpdateParameterValueList(const QVPARAMVALUE *entries, int32_t count)
{
    return CallList<PFNAPIFUPDATEPARAMETERVALUELIST>("ApIfUpdateParameterValueList", entries, count);
}

int32_t CQvApParameterDirect::SetParameterValueList(const QVPARAMVALUE *entries, int32_t count)
{
    return CallList<PFNAPIFSETPARAMETERVALUELIST>("ApIfSetParameterValueList", entries, count);
}

int32_t CQvApParameterDirect::GetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index,
                                                void *destination, uint32_t *size)
{
    PFNAPIFGETPARAMETERVALUE get = nullptr;
    if (const int32_t result = Entry(channel, "ApIfGetParameterValue", get); result != QVPARAM_OK)
        return result;
    return get(channel, id, index, destination, size);
}

int32_t CQvApParameterDirect::GetParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *destination)
{
    PFNAPIFGETPARAMETERINFO get = nullptr;
    if (const int32_t result = Entry(channel, "ApIfGetParameterInfo", get); result != QVPARAM_OK)
        return result;
    return get(channel, id, destination);
}

int32_t CQvApParameterDirect::StageParameterInfo(HQVCHANNEL, uint32_t, const QVPARAMINFO *)
{
    // There is no store here to stage into, so the call is refused whatever its arguments.
    return QVPARAM_NOT_SUPPORTED;
}

int32_t CQvApParameterDirect::ChangeParameter(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info)
{
    PFNAPIFCHANGEPARAMETER change = nullptr;
    // The lookup comes before the null check, so a null info on a channel without a plug-in
    // reports QVPARAM_NO_DLL.
    if (const int32_t result = Entry(channel, "ApIfChangeParameter", change); result != QVPARAM_OK)
        return result;
    if (info == nullptr)
        return QVPARAM_BAD_ARGUMENT;
    QVPARAMINFO current{};
    if (GetParameterInfo(channel, id, &current) != QVPARAM_OK)
        return QVPARAM_NO_INFO;
    // A temporary store turns the full description into a record of only the fields that differ
    // from the plug-in's current ones. It dies on return, and the list's pointers with it.
    CQvApParameterChangeStore store;
    if (const int32_t result = store.StageInfo(channel, id, *info, current); result != QVPARAM_OK)
        return result;
    // The list cannot be null here, as StageInfo has just registered the channel.
    return change(channel, store.ChangeList(channel));
}

// --- staged --------------------------------------------------------------------

CQvApParameterStaged::~CQvApParameterStaged() = default;

// Both objects are made and dropped together, so the other methods test m_store alone before using
// m_direct. A second Begin discards what was staged before.
void CQvApParameterStaged::Begin()
{
    m_store = std::make_unique<CQvApParameterChangeStore>();
    m_direct = std::make_unique<CQvApParameterDirect>(m_modules);
}

// Discards the changes without sending them. Pointers from GetChangedChannels and GetChangeList
// are dead afterwards.
void CQvApParameterStaged::End()
{
    m_store.reset();
    m_direct.reset();
}

int32_t CQvApParameterStaged::ChangeParameterList(QVPARAMCHANGELIST *changes)
{
    if (!m_store)
        return QVPARAM_NOT_BEGUN;
    return CQvApParameterAccess::ChangeParameterList(changes);
}

int32_t CQvApParameterStaged::UpdateParameterValueList(const QVPARAMVALUE *, int32_t)
{
    // Immediate changes have no place in a staged session; they are refused in either state, and
    // only the code differs.
    return m_store ? QVPARAM_NOT_SUPPORTED : QVPARAM_NOT_BEGUN;
}

int32_t CQvApParameterStaged::ChangeParameter(HQVCHANNEL, uint32_t, const QVPARAMINFO *)
{
    return m_store ? QVPARAM_NOT_SUPPORTED : QVPARAM_NOT_BEGUN;
}

int32_t CQvApParameterStaged::SetParameterValueList(const QVPARAMVALUE *entries, int32_t count)
{
    if (!m_store)
        return QVPARAM_NOT_BEGUN;
    if (entries == nullptr && count > 0)
        return QVPARAM_BAD_ARGUMENT;
    // A count of zero or less stages nothing and succeeds, unlike the direct route, which returns
    // 9. If an entry fails, those before it stay staged.
    for (int32_t i = 0; i < count; ++i) {
        const QVPARAMVALUE &e = entries[i];
        if (const int32_t result =
                m_store->StageValue(e.hChannel, e.dwParameterID, e.nIndex, e.lpValue, &e.dwSize);
            result != QVPARAM_OK)
            return result;
    }
    return QVPARAM_OK;
}

int32_t CQvApParameterStaged::GetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index,
                                                void *destination, uint32_t *size)
{
    if (!m_store)
        return QVPARAM_NOT_BEGUN;
    const QVPARAMCHANGE *record = m_store->Find(channel, id, index);
    // A record that holds only description changes has no value to give, so the plug-in is asked.
    if (record == nullptr || (record->dwFlags & QVPARAM_CHANGE_VALUE) == 0)
        return m_direct->GetParameterValue(channel, id, index, destination, size);
    // *size is the room on entry and the length on return: with 4 bytes staged and room for 8, 4
    // are copied and *size becomes 4. A buffer that is too small is refused and *size is left
    // alone.
    if (destination == nullptr || size == nullptr || *size < record->dwSize)
        return QVPARAM_BAD_ARGUMENT;
    if (record->dwSize != 0)
        std::memcpy(destination, record->lpValue, record->dwSize);
    *size = record->dwSize;
    return QVPARAM_OK;
}

int32_t CQvApParameterStaged::StageParameterInfo(HQVCHANNEL channel, uint32_t id, const QVPARAMINFO *info)
{
    if (!m_store)
        return QVPARAM_NOT_BEGUN;
    if (info == nullptr)
        return QVPARAM_BAD_ARGUMENT;
    QVPARAMINFO current{};
    // Compared with the plug-in's own description, not the staged one, so the flags mark
    // differences from what the plug-in holds.
    if (m_direct->GetParameterInfo(channel, id, &current) != QVPARAM_OK)
        return QVPARAM_NO_INFO;
    return m_store->StageInfo(channel, id, *info, current);
}

int32_t CQvApParameterStaged::GetParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *destination)
{
    if (!m_store)
        return QVPARAM_NOT_BEGUN;
    if (destination == nullptr)
        return QVPARAM_BAD_ARGUMENT;
    if (const int32_t result = m_direct->GetParameterInfo(channel, id, destination); result != QVPARAM_OK)
        return result;
    // Records of this id are applied whatever their index, in the order they were added, so a
    // later one wins where two set the same field.
    if (const QVPARAMCHANGELIST *list = m_store->ChangeList(channel))
        for (int32_t i = 0; i < list->nCount; ++i)
            if (list->lpChanges[i].dwParameterID == id)
                QvApApplyParameterChanges(*destination, list->lpChanges[i]);
    return QVPARAM_OK;
}

int32_t CQvApParameterStaged::StageParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index,
                                                  const void *value, const uint32_t *size)
{
    if (!m_store)
        return QVPARAM_NOT_BEGUN;
    return m_store->StageValue(channel, id, index, value, size);
}

const HQVCHANNEL *CQvApParameterStaged::GetChangedChannels(int32_t *count) const
{
    const std::size_t n = m_store ? m_store->Channels().size() : 0;
    if (count != nullptr)
        *count = static_cast<int32_t>(n);
    // Points into the store; staging a change for a further channel can move the array.
    return n != 0 ? m_store->Channels().data() : nullptr;
}

QVPARAMCHANGELIST *CQvApParameterStaged::GetChangeList(HQVCHANNEL channel)
{
    return m_store ? m_store->ChangeList(channel) : nullptr;
}

// --- update --------------------------------------------------------------------

int32_t QvApUpdateParameter(const CQvApAppModuleMng &modules, const QVPARAMVALUE *entries, int32_t count,
                            const std::function<const QVCHANNELINFO *(HQVCHANNEL)> &channelInfo)
{
    // Returns 1 or 0, not the QVPARAM codes used elsewhere.
    if (entries == nullptr && count > 0)
        return 0;
    CQvApParameterStaged staged(modules);
    staged.Begin();
    for (int32_t i = 0; i < count; ++i) {
        const QVPARAMVALUE &e = entries[i];
        // All entries are staged before any plug-in is called, so a bad entry stops the update
        // with nothing changed.
        if (staged.StageParameterValue(e.hChannel, e.dwParameterID, e.nIndex, e.lpValue, &e.dwSize) != 0) {
            CQvLog::GetInstance()->DebugLog(kTextStageFailed, __FILE__, __LINE__);
            return 0;
        }
    }
    int32_t channels = 0;
    const HQVCHANNEL *order = staged.GetChangedChannels(&channels);
    // A copy: the store may grow no more, but the order stays the caller's.
    const std::vector<HQVCHANNEL> changed(order, order + channels);
    for (HQVCHANNEL channel : changed) {
        QVPARAMCHANGELIST *list = staged.GetChangeList(channel);
        const CQvApIfAPIIF *dll = modules.GetAppModuleIF(channel);
        // Ends the update without a log line, unlike a change the plug-in rejects.
        if (dll == nullptr || dll->ApIfChangeParameter == nullptr)
            return 0;
        if (dll->ApIfChangeParameter(channel, list) != 0) {
            // Each step of the chain may be missing, and its number is then logged as 0. A list of
            // three on unit 1, slot 2, channel 4 ends in "ParamCount:03 USC:U1S2C4".
            const QVCHANNELINFO *info = channelInfo ? channelInfo(channel) : nullptr;
            const QVSLOTINFO *slot = info != nullptr ? info->lpSlotInfo : nullptr;
            const QVUNITINF *unit = slot != nullptr ? slot->lpUnitInfo : nullptr;
            char text[160];
            // The handle is cut to unsigned to fit the %08x, and snprintf keeps the text within
            // the buffer.
            std::snprintf(text, sizeof text, kFormatChangeFailed,
                          static_cast<unsigned>(reinterpret_cast<uintptr_t>(channel)), list->nCount,
                          unit != nullptr ? static_cast<int>(unit->dwUnitID) : 0,
                          slot != nullptr ? static_cast<int>(slot->dwSlotID) : 0,
                          info != nullptr ? static_cast<int>(info->dwChannelID) : 0);
            CQvLog::GetInstance()->DebugLog(text, __FILE__, __LINE__);
            return 0;
        }
    }
    return 1;
}
