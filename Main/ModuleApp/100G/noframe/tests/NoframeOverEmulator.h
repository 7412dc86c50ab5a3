// A no-frame build's channel window on the offscreen platform over an
// emulated no-frame module: the no-frame application's description for the
// shared window fixture (ModuleWindowFixture.h), made by the plug-ins' own
// create function. The module's source also answers the optical module's
// status block with a state the test sets, the port's monitor and status
// blocks (frequency, clock loss, CDR) when the test gives them, and keeps the
// blocks read. Include
// it in one source per test program (it defines the manager's entry points
// the fixture stands in for).
#pragma once

#include "ModuleWindowFixture.h"
#include "emulator/noframe_module.h"
#include "noframe/ui/FrmNoframeMain.h"

#include "framework/MeasData.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace moduletest
{

// The port's clock as the module's monitor (frequency and difference, the
// port's and those of lanes 0-9) and status blocks (clock source loss, CDR
// unlock of the port and of lanes 0-9) report it.
struct TNoframeClock {
    std::uint64_t FrequencyHz = 0;
    std::uint64_t DifferenceTenthPpm = 0; // lane k: + k
    bool ClockLoss = false;
    bool CdrUnlock = false;
    std::uint16_t CdrUnlockLanes = 0; // bit k: lane k
};

// The status blocks hold four masks (valid, current, history, history-valid)
// after four unused bytes; the optical module's has bit 0 set in the current
// mask when the module is absent.
class TNoframeSource : public emulator::NoframeModule
{
  public:
    TNoframeSource() : NoframeModule(emulator::DefaultNoframeScenario()) {}

    void SetClock(const TNoframeClock &clock)
    {
        std::lock_guard<std::mutex> g(FMutex);
        FClock = clock;
    }

    // Present (false) or absent (true); no answer until set.
    void SetCfpAbsent(bool absent)
    {
        std::lock_guard<std::mutex> g(FMutex);
        FCfpAbsent = absent;
    }
    std::vector<std::uint32_t> Reads() const
    {
        std::lock_guard<std::mutex> g(FMutex);
        return FReads;
    }
    std::size_t ReadCount(std::uint32_t item) const
    {
        std::size_t n = 0;
        for (std::uint32_t r : Reads())
            n += r == item ? 1 : 0;
        return n;
    }

    std::optional<std::vector<std::uint8_t>> block(std::uint32_t item, bool bigEndian) override
    {
        std::optional<bool> absent;
        std::optional<TNoframeClock> clock;
        {
            std::lock_guard<std::mutex> g(FMutex);
            FReads.push_back(item);
            absent = FCfpAbsent;
            clock = FClock;
        }
        if (item == framework::kMeasBlockCommonMonitor && clock) {
            // The valid mask (at 2: the port, then lanes 0-9), 22 values of 8 bytes.
            std::vector<std::uint8_t> bytes(180, 0);
            Put(bytes, 2, 0x7FF, 2, bigEndian);
            Put(bytes, 4, clock->FrequencyHz, 8, bigEndian);
            Put(bytes, 12, clock->DifferenceTenthPpm, 8, bigEndian);
            for (std::size_t k = 0; k < 10; ++k) {
                Put(bytes, 4 + 8 * (2 + k), clock->FrequencyHz + k, 8, bigEndian);
                Put(bytes, 4 + 8 * (12 + k), clock->DifferenceTenthPpm + k, 8, bigEndian);
            }
            return bytes;
        }
        if (item == framework::kMeasBlockCommonStatus && clock) {
            // Bit 3 the port's CDR, 4-13 the lanes', 15 the clock source.
            const std::uint32_t current = (clock->CdrUnlock ? 1u << 3 : 0u) |
                                          (std::uint32_t{clock->CdrUnlockLanes} & 0x3FFu) << 4 |
                                          (clock->ClockLoss ? 1u << 15 : 0u);
            std::vector<std::uint8_t> bytes(20, 0);
            Put(bytes, 4, 0xFFFFFFFFu, 4, bigEndian);
            Put(bytes, 8, current, 4, bigEndian);
            return bytes;
        }
        if (item == kCfpStatusBlock) {
            if (!absent)
                return std::nullopt;
            std::vector<std::uint8_t> bytes(20, 0);
            // Bit 0 valid (at 4) and, when absent, current (at 8); the last byte
            // of a big-endian word holds bit 0.
            const std::size_t low = bigEndian ? 3 : 0;
            bytes[4 + low] = 1;
            bytes[8 + low] = *absent ? 1 : 0;
            return bytes;
        }
        return NoframeModule::block(item, bigEndian);
    }

    static constexpr std::uint32_t kCfpStatusBlock = 12803;

  private:
    static void Put(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint64_t value, std::size_t size,
                    bool bigEndian)
    {
        for (std::size_t i = 0; i < size; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (bigEndian ? size - 1 - i : i)));
    }

    mutable std::mutex FMutex;
    std::optional<bool> FCfpAbsent;
    std::optional<TNoframeClock> FClock;
    std::vector<std::uint32_t> FReads;
};

using TNoframeModule = TModuleOf<TNoframeSource>;
inline std::unique_ptr<TNoframeModule> NoframeModule;

// The four builds, as their plug-ins are made.
inline constexpr TBuild kLisavet{0x604, "OTU4 No Frame", 3, "NO4"};
inline constexpr TBuild kOmbrique{0x603, "100GbE No Frame", 2, "N10"};
inline constexpr TBuild kVantrell{0x604, "OTU3 No Frame", 7, "NO3"};
inline constexpr TBuild kSulkor{0x604, "40GbE No Frame", 5, "N4"};

struct TNoframeApp {
    using Window = noframe::TForm_NoframeMain;
    using Source = TNoframeSource;
    static constexpr const char *kPersonality = "NoFrame";
    static constexpr TBuild kDefault = kLisavet;
    static void Create(std::uint32_t id, const char *title, std::int32_t mode, const char *ext)
    {
        noframe::CreateNoframeApplication(id, title, mode, ext);
    }
    static std::unique_ptr<TNoframeModule> &Module() { return NoframeModule; }
    // The unit emulator's no-frame module of the mode, its records served by
    // a source of the test's.
    static std::shared_ptr<Source> AddEmulated(emulator::UnitLinkUnit &unit, std::uint32_t slot,
                                               std::int32_t mode)
    {
        emulator::AddNoframeModule(unit, slot, true, mode);
        auto source = std::make_shared<Source>();
        unit.setMeasureSource(emulator::NoframeApplicationName(slot), source);
        return source;
    }
    static std::string ApplicationName(std::uint32_t slot) { return emulator::NoframeApplicationName(slot); }
};

class TNoframeWindow : public TModuleWindowOf<TNoframeApp>
{
  protected:
    explicit TNoframeWindow(TOptions options = {}) : TModuleWindowOf(options) {}

    noframe::NoframeChannel &Channel() { return Form().Noframe(); }
    TNoframeSource &Source() { return *NoframeModule->source; }
};

} // namespace moduletest
