#include "scpi/unit_splitter.h"

#include <algorithm>
#include <cstring>

namespace scpi
{

namespace
{
constexpr std::uint8_t LF = '\n';
constexpr std::uint8_t CR = '\r';
} // namespace

void UnitSplitter::begin(char *buffer, std::size_t size, RMTTRANSDATA *block, bool crlf, std::uint16_t mode)
{
    buffer_ = buffer;
    size_ = size;
    stored_ = 0;
    block_ = block;
    crlf_ = crlf;
    mode_ = mode;
    in_string_ = false;
    cr_seen_ = false;
    header_ = 0;
    digits_left_ = 0;
    length_ = 0;
    block_left_ = 0;
    dropping_ = false;
    after_block_ = 0;
    lf_at_ = 0;
    if (block_) {
        block_->BlockFlag = 0;
        block_->BlockLength = 0;
        block_->GetsLength = 0;
    }
    if (size_ > 0)
        put_nul();
}

UnitSplitter::Step UnitSplitter::feed(std::uint8_t byte)
{
    if (full())
        return Step::Full;
    if (swallow_ == 1 || swallow_ == 3) {
        if (byte == LF || (swallow_ == 3 && byte == ';')) {
            swallow_ = 0;
            return Step::More;
        }
        if (byte == CR) {
            swallow_ = 2;
            return Step::More;
        }
    } else if (swallow_ == 2 && byte == LF) {
        swallow_ = 0;
        return Step::More;
    }

    if (block_left_ > 0) {
        if (!dropping_)
            block_->Data[block_->BlockLength++] = byte;
        if (--block_left_ > 0)
            return Step::More;
        if (dropping_)
            return Step::Truncated;
        after_block_ = 1;
        return Step::More;
    }
    if (after_block_ != 0)
        return block_end(byte);
    swallow_ = 0;
    return take(byte);
}

std::size_t UnitSplitter::feed(const std::uint8_t *data, std::size_t size, Step *step)
{
    Step s = Step::More;
    std::size_t i = 0;
    while (i < size) {
        if (block_left_ > 0) {
            // Block data in one piece: no byte of it is looked at.
            std::size_t n = std::size_t(std::min<std::uint64_t>(block_left_, size - i));
            if (!dropping_) {
                std::memcpy(block_->Data + block_->BlockLength, data + i, n);
                block_->BlockLength += std::uint32_t(n);
            }
            block_left_ -= n;
            i += n;
            if (block_left_ == 0) {
                if (dropping_) {
                    s = Step::Truncated;
                    break;
                }
                after_block_ = 1;
            }
            continue;
        }
        if (full()) {
            s = Step::Full;
            break;
        }
        s = feed(data[i]);
        if (s == Step::Unread)
            break;
        ++i;
        if (s != Step::More)
            break;
    }
    *step = s;
    return i;
}

std::size_t UnitSplitter::bytes_wanted() const
{
    if (block_left_ > 0)
        return std::size_t(block_left_);
    if (after_block_ != 0 || stored_ + 1 >= size_)
        return 1;
    // Inside a block header its next bytes decide whether data follows:
    // the unit may end after that data without a terminator.
    if (header_ == 1)
        return 1;
    if (header_ == 2)
        return std::min<std::size_t>(std::size_t(digits_left_), size_ - 1 - stored_);
    return size_ - 1 - stored_;
}

void UnitSplitter::finish()
{
    if (after_block_ != 0)
        swallow_ = after_block_ == 2 ? 2 : 3;
    after_block_ = 0;
}

// The byte behind a block's data. The unit already ends in the LF placed
// behind the header digits; a ";" takes that LF's place so that the
// program message goes on with the next unit.
UnitSplitter::Step UnitSplitter::block_end(std::uint8_t byte)
{
    int state = after_block_;
    after_block_ = 0;
    if (byte == LF)
        return Step::Ended;
    if (state == 1 && byte == CR) {
        after_block_ = 2;
        return Step::More;
    }
    if (state == 1 && byte == ';') {
        buffer_[lf_at_] = ';';
        return Step::Ended;
    }
    return Step::Unread;
}

UnitSplitter::Step UnitSplitter::take(std::uint8_t byte)
{
    if (mode_ & kModeBinary)
        return store(byte);

    if (header_ == 1) {
        if (byte >= '1' && byte <= '9') {
            header_ = 2;
            digits_left_ = byte - '0';
            length_ = 0;
            return store(byte);
        }
        header_ = 0; // "#0" (indefinite length) and "#x" are plain text
    } else if (header_ == 2) {
        if (byte >= '0' && byte <= '9') {
            length_ = length_ * 10 + (byte - '0');
            Step s = store(byte);
            if (--digits_left_ > 0)
                return s;
            header_ = 0;
            if (length_ == 0)
                return s;
            // A complete header with data to follow: LF and NUL behind the
            // digits, then the data. A block that cannot be held (no room
            // for LF and NUL, or more bytes than Data) is read and dropped,
            // and the unit ends without a terminator so that the reader
            // rejects the whole unit.
            bool room = stored_ + 1 < size_;
            if (room && length_ <= RMT_DATA_SIZE) {
                lf_at_ = stored_;
                buffer_[stored_++] = '\n';
                put_nul();
                block_->BlockFlag = 1;
                dropping_ = false;
            } else {
                dropping_ = true;
            }
            block_left_ = length_;
            return Step::More;
        }
        header_ = 0;
    }

    if (byte == LF) {
        bool ends = !crlf_ || cr_seen_;
        if (ends) {
            if (mode_ & kModeTerminator) {
                if (crlf_)
                    --stored_; // the CR goes too
                put_nul();
                return Step::Ended;
            }
            buffer_[stored_++] = char(LF);
            put_nul();
            return Step::Ended;
        }
    }
    cr_seen_ = (byte == CR);
    if (byte == '"') {
        in_string_ = !in_string_;
    } else if (!in_string_) {
        if (byte == ';') {
            buffer_[stored_++] = ';';
            put_nul();
            return Step::Ended;
        }
        if (byte == '#' && block_ != nullptr)
            header_ = 1;
    }
    return store(byte);
}

UnitSplitter::Step UnitSplitter::store(std::uint8_t byte)
{
    // Room is kept for the terminator and the NUL of the unit.
    buffer_[stored_++] = char(byte);
    put_nul();
    return stored_ + 1 >= size_ ? Step::Full : Step::More;
}

} // namespace scpi
