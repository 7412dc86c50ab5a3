// Two streams as an operator would set them up, shared by the test plug-in
// that sends them and the test that checks what the module received: stream
// 0 VLAN + IPv4 + ICMP echo of 100 bytes at 45 % with an incrementing VLAN
// id, stream 1 a custom pattern of 64 bytes at 25 %, for one second.
#pragma once

#include "engine/StreamData.h"

#include <array>
#include <cstdint>

namespace streamtest
{

inline void MakeTwoStreams(ethernet::TStreamData &data)
{
    using namespace ethernet;
    data.Setting.GapUnit = gtPerc;
    data.Setting.DurationType = 1;
    data.Setting.DurationTime = 1.0;

    TStreamEntry &tagged = data.Entry(0);
    tagged.SetHeaderFormat("VLAN1,IPV4,ICMPV4_ECHO");
    tagged.FindField("ETH_DA")->Value.SetValue({0x00, 0x00, 0x5E, 0x00, 0x53, 0x01});
    tagged.FindField("ETH_SA")->Value.SetValue({0x00, 0x00, 0x5E, 0x00, 0x53, 0x02});
    tagged.FindField("VLAN1_VID")->Value.SetValue(std::int64_t{5});
    tagged.FrameSizeValue = 100;
    tagged.GapInputUnit = gtPerc;
    tagged.GapInputValue = 45;
    TFieldModifier &vid = tagged.Modifiers[0];
    vid.SetField(tagged.FindField("VLAN1_VID"));
    vid.SetType = ctIncrement;
    vid.MinValue = 1;
    vid.MaxValue = 100;
    vid.StepValue = 1;

    TStreamEntry &custom = data.Entry(1);
    custom.Enabled = true;
    const std::array<std::uint8_t, 20> bytes = {0x00, 0x00, 0x5E, 0x00, 0x53, 0x03, 0x00, 0x00, 0x5E, 0x00,
                                                0x53, 0x04, 0x88, 0xB5, 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02};
    custom.ImportPatternData(bytes, true);
    custom.GapInputUnit = gtPerc;
    custom.GapInputValue = 25;

    data.Update();
}

} // namespace streamtest
