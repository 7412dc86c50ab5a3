// Splits the controller's byte stream into program message units, one byte
// at a time, the way a device driver's gets delivers them: a unit ends at
// LF (or CR LF), at ";" outside double quotes, or after the data of a
// definite-length block ("#" digit count, length digits, data), whose bytes
// go to the transfer block's Data. The terminator behind a block belongs to
// the block's unit: LF (or CR LF) ends the message, ";" lets it go on; when
// none has come, the unit ends after the last counted byte and the
// terminator is skipped when it comes. The caller owns the waiting for
// bytes; this class only decides and stores, keeps the transfer block's
// GetsLength at the count of bytes stored, and never writes past the
// buffer or the Data area.
#pragma once

#include "remote/RmtTransData.h"

#include <cstddef>
#include <cstdint>

namespace scpi
{

// Mode word bits of the drivers.
inline constexpr std::uint16_t kModeTerminator =
    0x0800;                                          // bit 11: output appends / input replaces the terminator
inline constexpr std::uint16_t kModeBinary = 0x0200; // bit 9: no terminator or separator parsing

class UnitSplitter
{
  public:
    enum class Step {
        More,      // feed the next byte
        Ended,     // the unit is complete in the buffer
        Full,      // the buffer is full without a terminator
        Truncated, // a block did not fit: its bytes were dropped, the unit ends without terminator
        Unread     // the unit ended before this byte, which was not taken: it starts the next unit
    };

    // Starts one unit into buffer[0..size) (size counts the closing NUL).
    // block may be null: then "#" starts no block. Clears BlockFlag and
    // BlockLength of the block, and counts GetsLength from 0.
    void begin(char *buffer, std::size_t size, RMTTRANSDATA *block, bool crlf, std::uint16_t mode);

    // Takes one byte. After anything but More the unit is over.
    Step feed(std::uint8_t byte);

    // Takes bytes from data[0..size) until the unit is over or they run out;
    // *step is the last step. Returns the bytes taken (an Unread byte is not
    // taken).
    std::size_t feed(const std::uint8_t *data, std::size_t size, Step *step);

    // True while the bytes being awaited are block data or the terminator
    // behind a block (the caller then waits with the block time-out).
    bool in_block_data() const { return block_left_ > 0 || after_block_ != 0; }
    // True when the block's data is complete and only the terminator behind
    // it is awaited: the unit may end without it (finish()).
    bool awaiting_block_end() const { return block_left_ == 0 && after_block_ != 0; }

    // How many more bytes the unit can take at most (block data, the rest
    // of a block header, or text up to the buffer's end); at least 1.
    std::size_t bytes_wanted() const;

    // The read ended before the unit did (time-out, peer gone, or no
    // terminator behind a complete block): a terminator still due behind a
    // block (LF, CR LF or ";") is skipped by the next unit.
    void finish();

    // True when no further text byte fits (check before taking a byte).
    bool full() const { return block_left_ == 0 && after_block_ == 0 && stored_ + 1 >= size_; }

    // Text bytes stored so far (without the closing NUL).
    std::size_t stored() const { return stored_; }

    // After a counted block read: the LF (or CR LF) behind it is skipped.
    void expect_block_end() { swallow_ = 1; }
    // Terminate, reset and a new client drop the pending skip.
    void reset_swallow() { swallow_ = 0; }
    int swallow_state() const { return swallow_; }

  private:
    Step take(std::uint8_t byte);
    Step block_end(std::uint8_t byte);
    Step store(std::uint8_t byte);
    void put_nul()
    {
        buffer_[stored_] = '\0';
        if (block_ != nullptr)
            block_->GetsLength = std::uint32_t(stored_);
    }

    char *buffer_ = nullptr;
    std::size_t size_ = 0;
    std::size_t stored_ = 0;
    RMTTRANSDATA *block_ = nullptr;
    bool crlf_ = false;
    std::uint16_t mode_ = 0;
    bool in_string_ = false;
    bool cr_seen_ = false;
    // Block header: 0 none, 1 "#" seen, 2 reading length digits.
    int header_ = 0;
    int digits_left_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t block_left_ = 0;
    bool dropping_ = false;
    // Behind a block's data: 0 no, 1 awaiting its terminator, 2 CR seen.
    int after_block_ = 0;
    std::size_t lf_at_ = 0; // the LF placed behind the header digits
    // Kept from unit to unit: 0 none, 1 skip an LF or CR (behind a counted
    // block read), 2 skip the LF after a CR, 3 skip an LF, CR or ";" (the
    // terminator of a block's unit that ended without it).
    int swallow_ = 0;
};

} // namespace scpi
