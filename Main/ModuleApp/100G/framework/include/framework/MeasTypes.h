// Measurement functions and the operations on them.
#pragma once

#include <cstdint>

namespace framework
{

enum TMeasFunction : std::uint8_t {
    mfCounter,
    mfStream,
    mfErrAlarm,
    mfCapture,
    mfOptTx,
    mfDelay,
    mfAPS,
    mfREPLY,
    mfGARP,
    mfResolve,
    mfPing
};

enum TMeasOperation : std::uint8_t { moStart, moStop, moResetEvent };

} // namespace framework
