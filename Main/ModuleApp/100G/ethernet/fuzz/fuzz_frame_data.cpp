// Header bytes and header lists from outside: loading never reads past the
// input, a loaded frame saves back to the same bytes, and bad header lists
// end in EFieldDef only.
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace ethernet;
using framework::EStreamError;
using framework::TMemoryStream;

namespace
{

const char *const kLists[] = {
    "NONE",
    "VLAN2,IPV4,ICMPV4_ECHO",
    "MPLS_TP3,B_TAG,VLAN1,MPLS2,IPV6,ICMPV6_NA",
    "MPLS_TP1_NOCW,I_TAG,NONE,ARP",
    "NONE,MPLS3,IPV6,ICMPV6_NS",
    "VLAN1,IPV6,ICMPV6_ECHO",
};

const TFrameFormatDef &Catalogue()
{
    static const std::unique_ptr<TFrameFormatDef> def = BuildFrameFormatDef();
    return *def;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const TFrameFormatDef &def = Catalogue();

    // 1. Header bytes for one of the known stacks.
    {
        TFrameData frame;
        frame.SetFrameFormat(&def);
        frame.HeaderList().SetIDs(kLists[data[0] % std::size(kLists)]);
        TMemoryStream in(std::span<const std::uint8_t>(data + 1, size - 1));
        bool loaded = true;
        try {
            frame.LoadFromStream(in);
        } catch (const EStreamError &) {
            loaded = false;
        }
        if (loaded) {
            const auto total = static_cast<std::size_t>(frame.TotalSize());
            TMemoryStream out;
            frame.SaveToStream(out);
            if (out.Bytes().size() != total || std::memcmp(out.Bytes().data(), data + 1, total) != 0)
                __builtin_trap();
            UpdateLengthsAndChecksum(frame, static_cast<int>(size), true);
        }
    }

    // 2. The input as a header list.
    {
        const std::string text(reinterpret_cast<const char *>(data), size);
        TFrameData frame;
        frame.SetFrameFormat(&def);
        frame.HeaderList().SetIDs(text);
        const bool valid = frame.HeaderList().Validate(def);
        try {
            TFrameStructure s;
            s.Import(frame.HeaderList());
        } catch (const EFieldDef &) {
        }
        try {
            const int total = frame.TotalSize();
            TMemoryStream out;
            frame.SaveToStream(out);
            if (out.Size() != total)
                __builtin_trap();
        } catch (const EFieldDef &) {
            if (valid) // a valid list never has clashing field ids
                __builtin_trap();
        }
        frame.HeaderList().IDs();
    }
    return 0;
}
