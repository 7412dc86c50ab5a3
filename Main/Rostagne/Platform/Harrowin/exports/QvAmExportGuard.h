// Entry points of the library never let an exception out: a failing call
// answers its fallback value instead.
#pragma once

#define HARROWIN_EXPORT extern "C" __attribute__((visibility("default")))

template <typename R, typename F> R QvAmGuard(R fallback, F &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <typename F> void QvAmGuardVoid(F &&body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}
