#include "port/message.h"
#include "port/termination.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{

// The signal becomes WM_CLOSE in the window's queue, served by its own
// thread's loop: the window procedure does not run inside the handler.
TEST(Termination, SignalBecomesPostedClose)
{
    std::vector<UINT> seen;
    HWND window = port::CreateMessageWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(message);
        return 0;
    });
    ASSERT_NE(window, nullptr);
    seen.clear(); // WM_CREATE
    port::PostOnTermination(window, port::WM_CLOSE);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(port::WaitMessageTimeout(5000));
    MSG msg{};
    ASSERT_TRUE(port::PeekMessage(&msg, nullptr, 0, 0, port::PM_REMOVE));
    EXPECT_EQ(msg.message, port::WM_CLOSE);
    EXPECT_EQ(msg.hwnd, window);
    port::DispatchMessage(&msg);
    EXPECT_EQ(seen, std::vector<UINT>{port::WM_CLOSE});
    port::DestroyWindow(window);
}

} // namespace
