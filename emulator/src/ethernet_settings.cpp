/*
 * Holds one module's settings as framework parameters for its startup mode, and decodes the raw
 * bytes sent for them. A value is tried on a clone before the real parameter takes it, and each
 * kept value raises the revision by which the live module notices a change. The stream view is
 * built afresh from the same parameters on request. Decoding and stream building share one mutex,
 * because the framework's byte order is process-wide.
 */
#include "emulator/ethernet_settings.h"

#include "app/EthernetParams.h"
#include "app/SettingLayout.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <exception>
#include <mutex>

namespace emulator
{
namespace
{

// The framework reads values in its process-wide module byte order; the
// module's own order holds while one of its values is read.
std::mutex &orderMutex()
{
    static std::mutex m;
    return m;
}

bool readValue(framework::TParameter &p, std::span<const uint8_t> value, bool bigEndian)
{
    // The length must match exactly, so a short or long value is refused before the parameter is
    // read.
    if (static_cast<std::size_t>(p.BinarySize()) != value.size())
        return false;
    std::lock_guard<std::mutex> g(orderMutex());
    const bool saved = framework::NeedSwap();
    if (saved != bigEndian)
        framework::SetNeedSwap(bigEndian);
    bool ok = true;
    try {
        framework::TMemoryStream in;
        in.WriteBuffer(value.data(), value.size());
        in.SetPosition(0);
        p.ReadBinary(in);
    } catch (const std::exception &) {
        // Only noted here, so that control still reaches the restore of the byte order below.
        ok = false;
    }
    if (saved != bigEndian)
        framework::SetNeedSwap(saved);
    return ok;
}

} // namespace

EthernetSettings::EthernetSettings(int startupMode, bool bigEndian)
    : mode_(startupMode), big_(bigEndian), params_(std::make_unique<framework::TParamMgr>(true))
{
    ethernet::RegisterModuleParameters(*params_, startupMode);
    // An id missing from this map is refused by takes, even if the parameter is registered.
    for (const ethernet::TSettingItem &item : ethernet::SettingItems(startupMode))
        widths_[item.ItemID] = item.Width;
}

EthernetSettings::~EthernetSettings() = default;

bool EthernetSettings::takes(uint16_t id, std::span<const uint8_t> value) const
{
    const framework::TParameter *p = params_->FindFromID(id);
    if (p == nullptr || widths_.count(id) == 0)
        return false;
    std::unique_ptr<framework::TParameter> scratch = p->Clone();
    return readValue(*scratch, value, big_);
}

bool EthernetSettings::keep(uint16_t id, std::span<const uint8_t> value)
{
    if (!takes(id, value))
        return false;
    readValue(*params_->FindFromID(id), value, big_);
    // Rises even when the new value equals the old one.
    ++revision_;
    return true;
}

std::unique_ptr<ethernet::TStreamData> EthernetSettings::streams() const
{
    // Built once and kept for the process, since stream data gets only a raw pointer to it.
    static const std::unique_ptr<ethernet::TFrameFormatDef> frameDef = ethernet::BuildFrameFormatDef();
    std::lock_guard<std::mutex> g(orderMutex());
    try {
        const ethernet::TStreamParams params(*params_, ethernet::StreamParamID,
                                             ethernet::StreamModifierParamID);
        auto streams = std::make_unique<ethernet::TStreamData>(mode_, frameDef.get(), &params);
        return streams;
    } catch (const std::exception &) {
        return nullptr;
    }
}

int64_t EthernetSettings::intValue(uint16_t id, int64_t fallback) const
{
    return params_->GetIntValue(id, fallback);
}

} // namespace emulator
