/*
 * Posts messages to small recording windows, calls GlbThrowMessage and checks which messages
 * arrived and what is left in the queue. Input is thrown away, other messages are dispatched in
 * order, and a quit message survives the call.
 */
#include "GlbThrowMessage.h"

#include <gtest/gtest.h>

#include <vector>

#include "port/message.h"

namespace
{

// The window's handler holds a pointer to this object, so a Recorder must not be copied or moved
// while its window lives.
struct Recorder {
    std::vector<UINT> seen;
    HWND hwnd = nullptr;
    Recorder()
    {
        hwnd = port::CreateMessageWindow([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // Making and destroying the window sends these two itself; they would blur the record
            // of posted messages.
            if (m != port::WM_CREATE && m != port::WM_DESTROY)
                seen.push_back(m);
            return port::DefWindowProc(h, m, w, l);
        });
    }
    ~Recorder() { port::DestroyWindow(hwnd); }
};

constexpr UINT kWork1 = port::WM_USER + 1;
constexpr UINT kWork2 = port::WM_USER + 2;

TEST(GlbThrowMessage, DropsInputAndDispatchesTheRest)
{
    Recorder a;
    Recorder b;
    ASSERT_NE(a.hwnd, nullptr);
    const UINT input[] = {port::WM_KEYDOWN, port::WM_KEYUP, port::WM_LBUTTONDOWN, port::WM_LBUTTONUP,
                          0x0203,           0x0204,         port::WM_RBUTTONUP,   0x0206};
    port::PostMessage(a.hwnd, kWork1, 0, 0);
    for (UINT m : input)
        port::PostMessage(a.hwnd, m, 0, 0);
    port::PostMessage(a.hwnd, port::WM_CHAR, 0, 0);
    port::PostMessage(a.hwnd, kWork2, 0, 0);
    port::PostMessage(b.hwnd, kWork1, 0, 0);

    GlbThrowMessage(a.hwnd);
    EXPECT_EQ(a.seen, (std::vector<UINT>{kWork1, port::WM_CHAR, kWork2}));
    EXPECT_TRUE(b.seen.empty()); // another window's messages stay queued

    // A null handle takes in the messages of every window, so b's waiting message is now
    // delivered.
    GlbThrowMessage(nullptr);
    EXPECT_EQ(b.seen, (std::vector<UINT>{kWork1}));
    MSG msg{};
    // An empty queue shows that the input messages were removed, not merely passed over.
    EXPECT_FALSE(port::PeekMessage(&msg, nullptr, 0, 0, port::PM_REMOVE));
}

TEST(GlbThrowMessage, QuitIsPutBackAndEndsTheCall)
{
    Recorder a;
    port::PostMessage(a.hwnd, kWork1, 0, 0);
    port::PostQuitMessage(7);
    GlbThrowMessage(a.hwnd);
    EXPECT_EQ(a.seen, (std::vector<UINT>{kWork1}));
    MSG msg{};
    // The quit message must still be there with its exit code 7, so that an outer message loop can
    // end on it.
    ASSERT_TRUE(port::PeekMessage(&msg, nullptr, 0, 0, port::PM_REMOVE));
    EXPECT_EQ(msg.message, port::WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

} // namespace
