// A module as its measurement application sees it: the setting packets the
// application writes land in an item store by group and item, each
// measurement function runs or stops by its own operation codes, and the
// application's measurement blocks answer the measurement reads. A unit
// gives a module a personality by naming its application; modules without
// one keep the plain unit's answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace emulator
{

// The module's measurement functions, in the order of their operation codes.
enum class ModuleFunction : uint8_t {
    Counter,
    Stream,
    ErrAlarm,
    Capture,
    OptTx,
    Delay,
    Aps,
    Reply,
    Garp,
    Resolve,
    Ping
};
constexpr std::size_t kModuleFunctionCount = 11;

// Start and stop codes of each function.
struct FunctionCodes {
    ModuleFunction function;
    uint32_t start;
    uint32_t stop;
};
std::span<const FunctionCodes> FunctionCodeTable();

// The capture function's codes of the OTN modules, by capture type (OH,
// frame, GMP): start, stop and a manual trigger, which leaves the capture
// as it is.
struct CaptureCodes {
    uint32_t start;
    uint32_t stop;
    uint32_t trigger;
};
inline constexpr CaptureCodes kOtnCaptureCodes[] = {{12, 13, 14}, {15, 16, 17}, {18, 19, 20}};

// The start-up reset the application sends once, after it has set the
// functions it keeps running: it leaves them as they are.
constexpr uint32_t kStartupResetCode = 9;
// The state an operation answers for its function.
constexpr int32_t kFunctionStopped = 0;
constexpr int32_t kFunctionRunning = 1;

// Measurement blocks that may change with every read; nothing for an item
// it does not serve. Called under the unit's lock.
class MeasureSource
{
  public:
    virtual ~MeasureSource() = default;
    virtual std::optional<std::vector<uint8_t>> block(uint32_t item, bool bigEndian) = 0;
    // An operation code the module ran (after its personality took it).
    virtual void operated(uint32_t /*code*/) {}
    // A module data read with parameter bytes (0x0105): the answer's item id
    // and bytes, or nothing for an item it does not serve.
    struct DataAnswer {
        uint16_t id = 0;
        std::vector<uint8_t> bytes;
    };
    virtual std::optional<DataAnswer> moduleData(uint16_t /*id*/, std::span<const uint8_t> /*param*/,
                                                 bool /*bigEndian*/)
    {
        return std::nullopt;
    }
    // Whether the module takes `value` for a setting item: asked for every
    // item of a packet before any is kept, so one refused value refuses the
    // packet whole.
    virtual bool takesSetting(uint16_t /*id*/, std::span<const uint8_t> /*value*/) { return true; }
    // One item of a setting packet the module kept, in packet order.
    virtual void settingKept(uint32_t /*group*/, uint16_t /*id*/, std::span<const uint8_t> /*value*/) {}
};

// What the modules of one application share.
struct ModuleApplication {
    bool bigEndian = true;                           // byte order of the module data
    std::map<uint16_t, uint16_t> itemWidths;         // binary width of each setting item
    std::map<uint32_t, std::vector<uint8_t>> blocks; // measurement blocks by item
    std::set<uint32_t> refusedGroups = {};           // setting groups whose packets are refused
    // Asked before `blocks` (may be null).
    std::shared_ptr<MeasureSource> source;
    // A packet with an item whose width is not given is refused (otherwise
    // such an item, when last, takes the rest of the packet).
    bool knownItemsOnly = false;
};

// One item of a setting packet as it was last written.
struct SettingItem {
    uint16_t slot = 0; // the slot number the item carried
    std::vector<uint8_t> value;
    bool operator==(const SettingItem &) const = default;
};

// A setting packet as a module kept it: its group and its items in packet order.
struct KeptPacket {
    uint32_t group = 0;
    std::vector<std::pair<uint16_t, SettingItem>> items;
};

class ModulePersonality
{
  public:
    explicit ModulePersonality(std::string application) : application_(std::move(application)) {}

    const std::string &application() const { return application_; }

    // One setting packet: 16-byte head (group, data length, item count,
    // zero), then the items (id, slot, value of the item's width). An item
    // whose width the application does not give takes the rest of the data
    // when it is the last one (unless the application knows its items
    // only). A packet that does not decode whole, or with a value the
    // application's source does not take, keeps nothing and gives false;
    // the source hears every item kept, and `kept` (when given) receives them.
    bool writeSettingPacket(const ModuleApplication &app, std::span<const uint8_t> packet,
                            KeptPacket *kept = nullptr);
    std::optional<SettingItem> settingItem(uint32_t group, uint16_t item) const;
    // Every item held under the group, by id.
    std::map<uint16_t, SettingItem> settingGroup(uint32_t group) const;
    // Setting packets kept since the module was set up.
    std::size_t packetsWritten() const { return packets_; }
    // The group of every packet kept, in the order they came.
    const std::vector<uint32_t> &packetGroups() const { return groups_; }

    // Runs one operation code, its function's state in `state`; false (and
    // nothing changes) for a code the module does not know.
    bool operate(uint32_t code, int32_t &state);
    static bool Knows(uint32_t code);
    bool running(ModuleFunction function) const { return running_[static_cast<std::size_t>(function)]; }
    std::size_t startupResets() const { return resets_; }

  private:
    std::string application_;
    std::map<std::pair<uint32_t, uint16_t>, SettingItem> items_;
    std::size_t packets_ = 0;
    std::vector<uint32_t> groups_;
    bool running_[kModuleFunctionCount] = {};
    std::size_t resets_ = 0;
};

} // namespace emulator
