// ackfreq: no arguments; acknowledges TCP at once on the interfaces of the
// units' network. The exit code is always 0.
#include "AckFrequency.h"

#include "port/system_action.h"

#include <cstdio>

int main()
{
    port::loadActionCommandsFile();
    return ackfreq::RunAckFreq(ackfreq::DefaultStore(), [](const std::string &text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    });
}
