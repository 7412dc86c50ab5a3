// An MdioAccess over a register map and two pin words, for tests: it logs
// every access in order and fails where a test asks it to, at one access
// kind and register, or at the n-th access.
#pragma once

#include "cfp/CfpModule.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cfp::testing
{

enum class AccessKind { Connect, Disconnect, WriteMdio, ReadMdio, ReadCtrl, WriteCtrl, ReadAlarm, GetLog };

struct Access {
    AccessKind kind;
    uint32_t address; // the register; the port for Connect; 0 for the others
    uint32_t value;   // written, or read on success; 0 otherwise
    int32_t status;
    bool operator==(const Access &) const = default;
};

class FakeMdio : public MdioAccess
{
  public:
    // What the fake holds; a register never set reads 0.
    std::map<uint16_t, uint16_t> registers;
    uint32_t ctrlWord = 0;
    uint32_t alarmWord = 0;
    int32_t connectStatus = 0;
    std::string logText;
    std::vector<Access> log;

    // Every access of this kind (and, for the register accesses, at this
    // register) fails with status and changes nothing.
    void FailAt(AccessKind kind, uint16_t address, int32_t status);
    void FailAt(AccessKind kind, int32_t status) { FailAt(kind, 0, status); }
    // The n-th access from now on (1 is the next one) fails with status.
    void FailAtAccess(size_t n, int32_t status);
    void ClearFailures();

    // The registers of the logged accesses of one kind, in order.
    std::vector<uint16_t> Addresses(AccessKind kind) const;
    // The logged register writes as (register, value), in order.
    std::vector<std::pair<uint16_t, uint16_t>> Writes() const;
    bool Accessed(uint16_t address) const;

    int32_t Connect(int port) override;
    void Disconnect() override;
    int32_t WriteMdio(uint16_t address, uint16_t value) override;
    int32_t ReadMdio(uint16_t address, uint16_t &value) override;
    int32_t ReadCtrl(uint32_t &word) override;
    int32_t WriteCtrl(uint32_t word) override;
    int32_t ReadAlarm(uint32_t &word) override;
    void GetLog(std::string &text) override;

  private:
    struct Failure {
        AccessKind kind;
        uint16_t address;
        int32_t status;
    };
    // The status of the access about to be logged.
    int32_t statusOf(AccessKind kind, uint16_t address);
    int32_t readPins(AccessKind kind, uint32_t pins, uint32_t &word);

    std::vector<Failure> failures_;
    std::optional<size_t> failAtLogSize_;
    int32_t failAtAccessStatus_ = 0;
};

} // namespace cfp::testing
