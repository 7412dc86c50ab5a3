// Feeds the numbers a controller may send (the 64-bit edges, negatives,
// numbers beyond 64 bits, any 64-bit value) as the arguments of every
// header of the channels' remote tables: an Ethernet channel (100GbE and
// 40GbE), an OTN channel holding a stopped capture of every type, and a
// no-frame channel, without a window and without the manager (its entry
// points are missing, so sends to the module fail, or the stand-ins below
// take them). Whatever the numbers, a line answers one of the tree's result
// codes, and a failed one has no reply; nothing reads or writes outside its
// memory (the sanitizers).
//
// Input: an application byte, a type byte (command or query, and the
// capture type), two bytes choosing the header, an argument count byte,
// then per argument a byte choosing a number of the edge table, or the raw
// 8 bytes that follow it as a 64-bit value. Bytes left after that which
// spell a header of the table (in its registered form) choose that header
// instead, so that a seed stays on its command when the tables grow.
//
// Run from the source root, the seeds in fuzz/corpus/remote_numbers are
// read first (never written: new inputs stay in the fuzzer's own corpus).
#include "FuzzSeeds.h"
#include "ethernet/app/MorveltMain.h"
#include "noframe/app/NoframeMain.h"
#include "otn/app/CaptureSeam.h"
#include "otn/app/OtnChannel.h"
#include "otn/app/OtnMain.h"
#include "otn/engine/CaptureData.h"

#include "AmIf.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/Channel.h"
#include "framework/ParamConv.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {

// The module takes every setting and every operation.
int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *)
{
    return 0;
}

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t, int32_t *state)
{
    *state = 0;
    return 0;
}

} // extern "C"

namespace
{

HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// A stopped capture of the type the input chose.
otn::TCaptureDataType g_captureType = otn::cdFrame;

class TStoppedCapture : public otn::ICaptureManager
{
  public:
    otn::TCaptureDataType CaptureType() const override { return g_captureType; }
    otn::TCaptureState State() const override { return otn::csStop; }
    bool Triggered() const override { return true; }
    void SaveCondition(otn::TCaptureDataType, const framework::TParamMgr &) override {}
    bool OnStart(otn::TCaptureDataType) override { return false; }
    bool OnStop() override { return false; }
    void NotifyStatus(bool, bool) override {}
    bool GetNextData(framework::TCommControl &) override { return false; }
    void Abort() override {}
    const otn::TCaptureManager &Manager() const override { return FEngine; }

  private:
    otn::TCaptureManager FEngine;
};

struct TApplication {
    int Kind; // 0 Ethernet, 1 OTN, 2 no-frame
    std::uint32_t Id;
    const char *Title;
    std::int32_t Mode;
    const char *Extension;
};

constexpr std::array<TApplication, 5> kApplications = {{
    {0, 0x400, "100GbE", 0, "E10"},
    {0, 0x401, "40GbE", 4, "E40"},
    {1, 0x602, "OTN", 1, "OT4"},
    {1, 0x602, "OTN", 13, "OT4_0"},
    {2, 0x603, "100GbE No Frame", 2, "N10"},
}};

// The channel of the application made last, with its headers.
struct TOpen {
    int Index = -1;
    framework::TChannel *Channel = nullptr;
    std::vector<std::string> Headers;
};
TOpen g_open;

void CollectHeaders(const std::vector<std::unique_ptr<framework::TRemoteTableNode>> &nodes,
                    const std::string &path, std::vector<std::string> &headers)
{
    for (const auto &node : nodes) {
        const std::string header = path + ":" + node->LongName;
        if (node->Entry.Handler != nullptr)
            headers.push_back(header);
        CollectHeaders(node->List, header, headers);
    }
}

// Two frames (the second valid for half its bytes), 512 OH frames and 300
// GMP records: every capture type has data to read past.
void FillCapture(otn::OtnChannel &channel)
{
    otn::TCaptureDataArea &area = channel.OtnData().CaptureData;
    area.Frame.Frames.resize(2);
    area.Frame.Frames[0].ValidCount = otn::kFrameCaptureBytes;
    area.Frame.Frames[1].ValidCount = otn::kFrameCaptureBytes / 2;
    area.Frame.Count = 2;
    area.Frame.Trigger = 1;
    area.OH.Count = otn::kOhCaptureFrames;
    area.OH.Trigger = 256;
    area.Gmp.Frames.resize(300);
    area.Gmp.Count = 300;
    area.Valid = otn::TCaptureDataTypes{otn::cdOH, otn::cdFrame, otn::cdGMP};
}

framework::TChannel &Open(int index)
{
    if (g_open.Index == index)
        return *g_open.Channel;
    delete framework::AppInstance;
    framework::AppInstance = nullptr;
    const TApplication &a = kApplications[static_cast<std::size_t>(index)];
    framework::SetNeedSwap(true);
    switch (a.Kind) {
    case 0:
        ethernet::CreateEthernetChannels(a.Id, a.Title, a.Mode, a.Extension);
        break;
    case 1:
        otn::SetCaptureManagerClass([](otn::TMeasDataOTN &) { return std::make_unique<TStoppedCapture>(); });
        otn::CreateOtnChannels(a.Id, a.Title, a.Mode, a.Extension);
        break;
    default:
        noframe::CreateNoframeChannels(a.Id, a.Title, a.Mode, a.Extension);
        break;
    }
    framework::AppInstance->AddChannel(nullptr, kChannel);
    g_open.Index = index;
    g_open.Channel = framework::AppInstance->FindChannel(kChannel);
    if (auto *otnChannel = dynamic_cast<otn::OtnChannel *>(g_open.Channel))
        FillCapture(*otnChannel);
    g_open.Headers.clear();
    CollectHeaders(g_open.Channel->RemoteTable().Root(), "", g_open.Headers);
    return *g_open.Channel;
}

// The numbers that meet the checks' edges: around 0, the 8-, 16-, 32- and
// 64-bit limits, the sizes of the capture and monitor data, and texts
// beyond 64 bits, in each of the forms a controller writes.
const std::array<const char *, 40> kEdges = {
    "0",
    "1",
    "-1",
    "2",
    "3",
    "4",
    "16",
    "17",
    "63",
    "64",
    "255",
    "256",
    "16319",
    "16320",
    "16321",
    "65535",
    "65536",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967295",
    "4294967296",
    "4294967297",
    "9223372036854775800",
    "9223372036854775807",
    "-9223372036854775807",
    "-9223372036854775808",
    "9223372036854775808",
    "-9223372036854775809",
    "18446744073709551616",
    "99999999999999999999999",
    "#H7FFFFFFFFFFFFFFF",
    "#HFFFFFFFFFFFFFFFF",
    "#H8000000000000000",
    "#H100000000",
    "#B1111111111111111111111111111111111111111111111111111111111111111",
    "1.5",
    "1E300",
    "-1E-300",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_seeds::AddSeeds(argc, argv, "Main/ModuleApp/100G/fuzz/corpus/remote_numbers");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const int app = next() % static_cast<int>(kApplications.size());
    const std::uint8_t type = next();
    const int headerChoice = next() << 8 | next();
    const int count = next() % 6;
    framework::TChannel &channel = Open(app);
    if (g_open.Headers.empty())
        return 0;
    g_captureType = static_cast<otn::TCaptureDataType>((type >> 1) % otn::kCaptureDataTypeCount);
    std::string arguments;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t choice = next();
        std::string number;
        if (choice < kEdges.size() * 6) {
            number = kEdges[choice % kEdges.size()];
        } else {
            std::uint64_t raw = 0;
            for (int b = 0; b < 8; ++b)
                raw = raw << 8 | next();
            number = std::to_string(static_cast<std::int64_t>(raw));
        }
        arguments += (i == 0 ? " " : ",") + number;
    }
    std::string line = g_open.Headers[static_cast<std::size_t>(headerChoice) % g_open.Headers.size()];
    const std::string named(reinterpret_cast<const char *>(data + at), size - at);
    for (const std::string &header : g_open.Headers)
        if (!named.empty() && framework::SameText(header, named))
            line = header;
    if ((type & 1) != 0)
        line += "?";
    line += arguments;

    std::string reply;
    const std::int32_t result = channel.RemoteTable().Execute(line, reply, {&channel, &channel.Parameters()});
    switch (result) {
    case 0:
    case -110:
    case -113:
    case -220:
    case -221:
    case -310:
        break;
    default:
        std::abort();
    }
    if (result != 0 && !reply.empty())
        std::abort();
    return 0;
}
