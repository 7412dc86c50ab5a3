/*
 * Drains the message queue in a loop that ends when it is empty or a quit message turns up.
 */
#include "GlbThrowMessage.h"

#include "port/message.h"

namespace
{

constexpr UINT kLButtonDblClk = 0x0203;
constexpr UINT kRButtonDown = 0x0204;
constexpr UINT kRButtonDblClk = 0x0206;

bool IsInput(UINT message)
{
    switch (message) {
    case port::WM_KEYDOWN:
    case port::WM_KEYUP:
    case port::WM_LBUTTONDOWN:
    case port::WM_LBUTTONUP:
    case kLButtonDblClk:
    case kRButtonDown:
    case port::WM_RBUTTONUP:
    case kRButtonDblClk:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" void GlbThrowMessage(HWND hwnd)
{
    try {
        MSG msg{};
        while (port::PeekMessage(&msg, hwnd, 0, 0, port::PM_REMOVE)) {
            if (msg.message == port::WM_QUIT) {
                // Put back for the caller's own loop, with its exit code.
                port::PostQuitMessage(static_cast<int>(msg.wParam));
                // Going on would fetch the quit message just put back again and again.
                return;
            }
            // Dropped before TranslateMessage, so these key presses produce no character messages
            // either.
            if (IsInput(msg.message))
                continue;
            port::TranslateMessage(&msg);
            port::DispatchMessage(&msg);
        }
    } catch (...) {
    }
}
