// A no-frame build's channel window on the offscreen platform over an
// emulated no-frame module: the no-frame application's description for the
// shared window fixture (ModuleWindowFixture.h), made by the plug-ins' own
// create function. The module's source also answers the optical module's
// status block with a state the test sets, and keeps the blocks read. Include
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

// The optical module's status block (valid, current, history, history-valid
// masks after four unused bytes): bit 0 set in the current mask when the
// module is absent.
class TNoframeSource : public emulator::NoframeModule
{
  public:
    TNoframeSource() : NoframeModule(emulator::DefaultNoframeScenario()) {}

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
        {
            std::lock_guard<std::mutex> g(FMutex);
            FReads.push_back(item);
            absent = FCfpAbsent;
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
    mutable std::mutex FMutex;
    std::optional<bool> FCfpAbsent;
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
