// The GPIB driver's exports over the one driver object of the process.
#include "Kelbrin.h"

#include "remote/guarded.h"
#include "src/gpib_driver.h"

namespace
{

// Built on first use and destroyed at process exit, where the destructor closes a session still
// open.
kelbrin::GpibDriver &driver()
{
    static kelbrin::GpibDriver d;
    return d;
}

using remote::guarded;

} // namespace

extern "C" {

short Kelbrin_GpibEoi = 0;
short Kelbrin_GpibIfName = 0;

int gpib_open(void)
{
    return guarded(
        [] {
            // Both values must be in place before open() starts the worker, which reads them once
            // to pick the board and the end-of-string setting. An index outside 0-3 falls back to
            // 0, so 5 opens GPIB0.
            driver().board_index = Kelbrin_GpibIfName;
            driver().read_mode = Kelbrin_GpibEoi;
            return driver().open();
        },
        -10);
}
int gpib_close(void)
{
    return guarded([] { return driver().close(); }, 0);
}
int gpib_ter(int mode)
{
    // The driver ignores the mode. Blocked calls return -2, the ring is emptied and the session
    // stays open.
    return guarded([mode] { return driver().ter(mode); }, 0);
}
int gpib_timer(int)
{
    return 0;
}
int gpib_dac(void)
{
    return 0;
}
int gpib_rterm(short *mode)
{
    if (mode != nullptr)
        *mode = driver().term_mode();
    return 0;
}
int gpib_wterm(int mode)
{
    driver().set_term_mode(mode);
    return 0;
}
int gpib_rom(char *mode)
{
    if (mode != nullptr)
        *mode = driver().output_mode();
    return 0;
}
int gpib_wom(int mode)
{
    driver().set_output_mode(mode);
    return 0;
}
int gpib_rad(short *address)
{
    if (address != nullptr)
        *address = short(driver().address());
    return 0;
}
int gpib_wad(int address)
{
    // Accepts 0 to 31, otherwise -10. The worker hands the address to the board only as it starts,
    // so a later change waits for the next open.
    return driver().set_address(address);
}
int gpib_sta(short *status)
{
    if (status != nullptr)
        *status = driver().status();
    return 0;
}
int gpib_rds(char *byte)
{
    if (byte != nullptr)
        *byte = driver().serial_poll_byte();
    return 0;
}
int gpib_wds(int byte)
{
    driver().set_serial_poll_byte(byte);
    return 0;
}
int gpib_srq(int on)
{
    return guarded([on] { return driver().srq(on); }, 0);
}
int gpib_rtl(void)
{
    driver().request_local();
    return 0;
}
int gpib_rmk(short *mask)
{
    if (mask != nullptr)
        *mask = driver().mask();
    return 0;
}
int gpib_wmk(int mask)
{
    // Bit k lets notice kind k through: 0x20 passes only kind 5 (BI). Opening resets the mask to
    // 0, so set it afterwards.
    driver().set_mask(mask);
    return 0;
}
int gpib_wai(HWND window, UINT message, int kind)
{
    return guarded(
        [&] {
            // All kinds share one window, the last one given; a kind outside 0-6 is ignored, still
            // with 0.
            driver().wai(window, message, kind);
            return 0;
        },
        0);
}
int gpib_appli(GPIB_APPLI callback)
{
    driver().set_appli(callback);
    return 0;
}
int gpib_write_accept_flag(int flag)
{
    return guarded(
        [flag] {
            // Each message end sets the flag to 0, and input resumes only once 1 is written here.
            driver().set_accept(flag);
            return 0;
        },
        0);
}
int gpib_read_accept_flag(short *flag)
{
    if (flag != nullptr)
        *flag = driver().accept();
    return 0;
}
int gpib_write_local_flag(int flag)
{
    driver().set_local(flag);
    return 0;
}
int gpib_read_local_flag(short *flag)
{
    if (flag != nullptr)
        *flag = driver().local();
    return 0;
}
int gpib_read_llo_status(void)
{
    // Nonzero means 0x40 here, not 1.
    return driver().status() & GPIB_STATUS_LOK;
}
intptr_t gpib_gets(char *buffer, int size, RMTTRANSDATA *block)
{
    return guarded([&] { return driver().gets(buffer, size, block); }, intptr_t(-2));
}
intptr_t gpib_puts(const char *text, int length)
{
    return guarded([&] { return driver().puts(text, length); }, intptr_t(-2));
}
intptr_t gpib_read(char *, int, int)
{
    // The arguments go unused because the worker has already put the block into the transfer
    // block's Data; a timed-out wait gives 0.
    return guarded([] { return driver().read(); }, intptr_t(-2));
}
intptr_t gpib_write(const void *data, int count, int size)
{
    return guarded([&] { return driver().write(data, count, size); }, intptr_t(-2));
}
int BinModeOn(void)
{
    return guarded([] { return driver().bin_mode_on(); }, 0);
}

} // extern "C"
