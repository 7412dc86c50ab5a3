// The 100GbE channel window (or another Ethernet build) on the offscreen
// platform over an emulated Ethernet module: the Ethernet application's
// description for the shared window fixture (ModuleWindowFixture.h). Include
// it in one source per test program (it defines the manager's entry points
// the fixture stands in for).
#pragma once

#include "ModuleWindowFixture.h"
#include "emulator/ethernet_module.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"

namespace moduletest
{

using TModule = TModuleOf<emulator::EthernetModule>;
inline std::unique_ptr<TModule> Module;

struct TEthernetApp {
    using Window = ethernet::TForm_100GMain;
    using Source = emulator::EthernetModule;
    static constexpr const char *kPersonality = "Ethernet";
    static constexpr TBuild kDefault{0x400, "100GbE", 0, "E10"};
    static void Create(std::uint32_t id, const char *title, std::int32_t mode, const char *ext)
    {
        ethernet::CreateEthernetApplication(id, title, mode, ext);
    }
    static std::unique_ptr<TModule> &Module() { return moduletest::Module; }
    static std::shared_ptr<Source> AddEmulated(emulator::UnitLinkUnit &unit, std::uint32_t slot,
                                               std::int32_t mode)
    {
        return emulator::AddEthernetModule(unit, slot, true, mode);
    }
    static std::string ApplicationName(std::uint32_t slot) { return emulator::EthernetApplicationName(slot); }
};

class TModuleWindow : public TModuleWindowOf<TEthernetApp>
{
  protected:
    using TModuleWindowOf::TModuleWindowOf;
};

} // namespace moduletest
