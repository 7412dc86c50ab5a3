// No exception crosses a library border: every export of the remote
// libraries runs its body through guarded(), which turns one into the
// export's failure value.
#pragma once

namespace remote
{

template <typename F> auto guarded(F f, decltype(f()) on_error) noexcept -> decltype(f())
{
    try {
        return f();
    } catch (...) {
        return on_error;
    }
}

} // namespace remote
