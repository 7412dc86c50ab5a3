/*
 * Plays the hardware side of the module in memory. Each access that can fail first asks statusOf
 * for its status, touches the stored registers or pins only when that is 0, and is logged last,
 * failed or not. The log is also the clock for failures set by position, so the status must be
 * settled before the entry is added.
 */
#include "cfp/FakeMdio.h"

namespace cfp::testing
{

void FakeMdio::FailAt(AccessKind kind, uint16_t address, int32_t status)
{
    failures_.push_back({kind, address, status});
}

void FakeMdio::FailAtAccess(size_t n, int32_t status)
{
    // The target is an index in the log: with 3 entries and n = 2 it is 4, the second access from
    // now. n must be at least 1. Clearing the log afterwards moves the target, and a second call
    // replaces the first.
    failAtLogSize_ = log.size() + n - 1;
    failAtAccessStatus_ = status;
}

void FakeMdio::ClearFailures()
{
    failures_.clear();
    failAtLogSize_.reset();
}

std::vector<uint16_t> FakeMdio::Addresses(AccessKind kind) const
{
    std::vector<uint16_t> addresses;
    for (const Access &access : log)
        if (access.kind == kind)
            addresses.push_back(static_cast<uint16_t>(access.address));
    return addresses;
}

std::vector<std::pair<uint16_t, uint16_t>> FakeMdio::Writes() const
{
    std::vector<std::pair<uint16_t, uint16_t>> writes;
    for (const Access &access : log)
        if (access.kind == AccessKind::WriteMdio)
            writes.emplace_back(static_cast<uint16_t>(access.address), static_cast<uint16_t>(access.value));
    return writes;
}

bool FakeMdio::Accessed(uint16_t address) const
{
    for (const Access &access : log)
        if ((access.kind == AccessKind::ReadMdio || access.kind == AccessKind::WriteMdio) &&
            access.address == address)
            return true;
    return false;
}

int32_t FakeMdio::statusOf(AccessKind kind, uint16_t address)
{
    // The failure by position comes before the listed ones and hits once, as the log then grows
    // past it. Disconnect and GetLog take up positions too but cannot fail.
    if (failAtLogSize_ && *failAtLogSize_ == log.size())
        return failAtAccessStatus_;
    const bool registerAccess = kind == AccessKind::ReadMdio || kind == AccessKind::WriteMdio;
    // The first matching entry wins; pin accesses and Connect match on kind alone.
    for (const Failure &failure : failures_)
        if (failure.kind == kind && (!registerAccess || failure.address == address))
            return failure.status;
    return 0;
}

int32_t FakeMdio::Connect(int port)
{
    int32_t status = statusOf(AccessKind::Connect, 0);
    if (status == 0)
        status = connectStatus;
    log.push_back({AccessKind::Connect, static_cast<uint32_t>(port), 0, status});
    return status;
}

void FakeMdio::Disconnect()
{
    log.push_back({AccessKind::Disconnect, 0, 0, 0});
}

int32_t FakeMdio::WriteMdio(uint16_t address, uint16_t value)
{
    const int32_t status = statusOf(AccessKind::WriteMdio, address);
    if (status == 0)
        registers[address] = value;
    log.push_back({AccessKind::WriteMdio, address, value, status});
    return status;
}

int32_t FakeMdio::ReadMdio(uint16_t address, uint16_t &value)
{
    const int32_t status = statusOf(AccessKind::ReadMdio, address);
    uint16_t read = 0;
    if (status == 0) {
        // A lookup with find keeps reads from adding registers to the map. On failure the caller's
        // value is left untouched and 0 is logged.
        const auto found = registers.find(address);
        read = found == registers.end() ? 0 : found->second;
        value = read;
    }
    log.push_back({AccessKind::ReadMdio, address, read, status});
    return status;
}

int32_t FakeMdio::readPins(AccessKind kind, uint32_t pins, uint32_t &word)
{
    const int32_t status = statusOf(kind, 0);
    if (status == 0)
        word = pins;
    log.push_back({kind, 0, status == 0 ? pins : 0, status});
    return status;
}

int32_t FakeMdio::ReadCtrl(uint32_t &word)
{
    return readPins(AccessKind::ReadCtrl, ctrlWord, word);
}

int32_t FakeMdio::WriteCtrl(uint32_t word)
{
    const int32_t status = statusOf(AccessKind::WriteCtrl, 0);
    if (status == 0)
        ctrlWord = word;
    log.push_back({AccessKind::WriteCtrl, 0, word, status});
    return status;
}

int32_t FakeMdio::ReadAlarm(uint32_t &word)
{
    return readPins(AccessKind::ReadAlarm, alarmWord, word);
}

void FakeMdio::GetLog(std::string &text)
{
    log.push_back({AccessKind::GetLog, 0, 0, 0});
    text = logText;
}

} // namespace cfp::testing
