#include "engine/ArpData.h"

#include "framework/ParamKinds.h"

namespace ethernet
{

bool DecodeArpBlock(std::span<const std::uint8_t> bytes, TArpBlock &block)
{
    block = TArpBlock{};
    return bytes.size() == arp_block::kSize && false;
}

TArpData::TArpData() = default;
TArpData::~TArpData() = default;

void TArpData::Clear(bool) {}
void TArpData::ImportArpResolveCondition(const framework::TParamMgr &) {}
void TArpData::ClearStream() {}
void TArpData::ImportStream(TStreamData &, const TStreamParams &, int) {}
void TArpData::ExportStream(TStreamData &, TStreamParams &, int, bool) {}
bool TArpData::ReadArpResolveData(framework::TCommControl &)
{
    return false;
}
void TArpData::ApplyArpResolveData(const TArpBlock &) {}
void TArpData::ClearArpResolveData(bool, int) {}
void TArpData::ClearArpResolveDataAll(bool, bool) {}
void TArpData::ClearArpResolveUpdateFlag(int) {}
void TArpData::ClearArpResolveUpdateFlagAll() {}
std::string TArpData::GetRemoteStatus(bool) const
{
    return "0";
}
std::string TArpData::GetRemoteResult(bool) const
{
    return {};
}
bool TArpData::IsVliadAll(TArpStreamType) const
{
    return false;
}
bool TArpData::Executes(int) const
{
    return false;
}
void TArpData::ResolveStep(TResult &, const TArpRecord &) {}
void TArpData::PingStep(TResult &, const TArpRecord &, bool) {}

TArpManager::TArpManager(framework::TForm_App *owner) : Owner(owner), FData(std::make_unique<TArpData>()) {}
bool TArpManager::OnStart()
{
    return true;
}
bool TArpManager::OnStop()
{
    return false;
}
void TArpManager::NotifyStatus(bool) {}
bool TArpManager::GetData(framework::TCommControl &)
{
    return false;
}

} // namespace ethernet
