// Test doubles for the composition: module records and scripted connections
// that never touch the network.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "composition/CQvCmComposition.h"
#include "composition/CQvCmConnectionLink.h"
#include "port/icmp.h"

inline QVMODULEINFO Module(int32_t slot, int32_t channel, int32_t count, const char *name = "")
{
    QVMODULEINFO m{};
    m.lSlotNumber = slot;
    m.lChannelNumber = channel;
    m.lChannelCount = count;
    std::strncpy(m.szModuleName, name, sizeof m.szModuleName - 1);
    return m;
}

// A pinger for emulated units: every loopback address answers.
class LoopbackPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t address[4], int) override { return address[0] == 127; }
};

// The own unit and another unit of two emulated units (any type with
// addModule): main frame, board, a double-width module with two channels,
// and two single modules on the other unit.
template <class Unit> void AddTwoUnitModules(Unit &own, Unit &other)
{
    own.addModule(Module(70, 0, 0, "Frame"));
    own.addModule(Module(71, 0, 0, "Board"));
    own.addModule(Module(1, 0, 2, "Own"));
    own.addModule(Module(1, 2, 0, "OwnC2"));
    other.addModule(Module(2, 0, 1, "Plain"));
    other.addModule(Module(3, 0, 1, "Keltravo"));
}

// What one address answers. Every step succeeds unless told otherwise.
struct FakeScript {
    bool pingSent = true;
    bool pingReplied = true;
    int openResult = 1;
    bool connects = true;
    bool accepts = true;
    int pingEvent = 0;
    std::vector<QVMODULEINFO> records;
};

struct FakeWorld {
    std::map<std::string, FakeScript> scripts; // "address:port"
    std::vector<std::string> refused;          // endpoints the factory cannot make
    std::vector<std::string> made;             // endpoints in creation order
    std::vector<uint32_t> madeIds;             // their connection numbers
    std::vector<uint32_t> waitTimeouts;        // WaitConnect time-outs in call order
    bool failFirstWait = false;
    int alive = 0;
    int opens = 0;
    int forcedKeepAlives = 0;
    int disconnects = 0;
    int usbCloses = 0;

    static std::string Key(const CmEndpoint &e)
    {
        return std::to_string(e.address[0]) + "." + std::to_string(e.address[1]) + "." +
               std::to_string(e.address[2]) + "." + std::to_string(e.address[3]) + ":" +
               std::to_string(e.port);
    }
    FakeScript &At(const CmEndpoint &e) { return scripts[Key(e)]; }
};

class FakeLink : public CQvCmOwnedLink
{
  public:
    FakeLink(FakeWorld &world, QVUNITINF *unit, uint32_t id, const CmEndpoint &e)
        : CQvCmOwnedLink(unit, id, e), m_world(world), m_script(world.At(e))
    {
        ++m_world.alive;
    }
    ~FakeLink() override { --m_world.alive; }

    int Ping(uint32_t) override { return m_script.pingSent ? 1 : 0; }
    int IsPingReplied() override { return m_script.pingReplied ? 1 : 0; }
    int Open() override
    {
        ++m_world.opens;
        return m_script.openResult;
    }
    int WaitConnect(uint32_t timeoutMs) override
    {
        m_world.waitTimeouts.push_back(timeoutMs);
        if (m_world.failFirstWait) {
            m_world.failFirstWait = false;
            return 0;
        }
        return m_script.connects ? 1 : 0;
    }
    void Disconnect(int) override { ++m_world.disconnects; }
    int Accept() override
    {
        if (!m_script.accepts)
            return 0;
        m_records = m_script.records; // a fresh read, as a real accept makes
        return m_records.empty() ? 0 : 1;
    }
    int CreatePingEvent() override { return m_script.pingEvent; }
    void CloseAll() override {}
    std::vector<QVMODULEINFO *> ListModuleInfo() override
    {
        std::vector<QVMODULEINFO *> list;
        for (QVMODULEINFO &m : m_records)
            list.push_back(&m);
        return list;
    }
    void ForceKeepAlive() override { ++m_world.forcedKeepAlives; }
    void KeepAliveTick() override { m_ticks += LogicInfo().dwLogicID; }

  private:
    FakeWorld &m_world;
    FakeScript &m_script;
    std::vector<QVMODULEINFO> m_records;
    unsigned m_ticks = 0;
};

// A program folder in a temporary directory with the selector's files.
class TempProgramDir
{
  public:
    TempProgramDir()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("orvelin_composition_" + std::to_string(std::random_device{}()) + "_" +
                  std::to_string(counter++));
        std::filesystem::create_directories(m_path / "SysFile");
    }
    ~TempProgramDir() { std::filesystem::remove_all(m_path); }
    std::string Path() const { return m_path.string(); }
    void SelUnit(const std::string &text) const { std::ofstream(m_path / "SysFile" / "SelUnit.txt") << text; }
    void Selector(const std::string &text) const { std::ofstream(m_path / "Selector.ini") << text; }

  private:
    std::filesystem::path m_path;
};

inline CmCompositionEnvironment FakeEnvironment(FakeWorld &world, const TempProgramDir &dir, bool linkLocal,
                                                int filterMode)
{
    CmCompositionEnvironment env;
    env.makeLink = [&world](CmLinkKind, QVUNITINF *unit, uint32_t id,
                            const CmEndpoint &e) -> std::unique_ptr<CQvCmLink> {
        const std::string key = FakeWorld::Key(e);
        for (const std::string &r : world.refused)
            if (r == key)
                return nullptr;
        world.made.push_back(key);
        world.madeIds.push_back(id);
        return std::make_unique<FakeLink>(world, unit, id, e);
    };
    env.addresses = [linkLocal] {
        return linkLocal ? std::vector<std::string>{"10.0.0.3", "169.254.1.5"}
                         : std::vector<std::string>{"127.0.0.1", "169.254.10.5"};
    };
    env.filterMode = [filterMode] { return filterMode; };
    env.programDir = dir.Path();
    env.sleep = [](unsigned) {};
    env.closeUsb = [&world] { ++world.usbCloses; };
    return env;
}

// Filter mode 1 over real unit links to emulated units on loopback, the
// program folder `dir`: the local plan's unit ports are routed to the
// emulators' ports (`routes`: plan port to emulator port), every other unit
// port to port 1, where nothing listens.
inline CmCompositionEnvironment EmulatedEnvironment(CQvCmLinkContext &context, const TempProgramDir &dir,
                                                    std::map<uint16_t, uint16_t> routes)
{
    CmCompositionEnvironment env;
    env.addresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    env.filterMode = [] { return 1; };
    env.programDir = dir.Path();
    env.sleep = [](unsigned) {};
    CmLinkFactory real = UnitLinkFactory(context);
    env.makeLink = [routes, real](CmLinkKind kind, QVUNITINF *unit, uint32_t id, const CmEndpoint &e) {
        CmEndpoint routed = e;
        if (kind == CmLinkKind::Unit) {
            const auto it = routes.find(e.port);
            routed.port = it != routes.end() ? it->second : 1;
        }
        return real(kind, unit, id, routed);
    };
    return env;
}
