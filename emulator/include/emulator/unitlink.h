// The unit-link side of an emulated unit controller: it answers every
// command of the unit link from a configurable unit (module records, item
// values, module data, measurement blocks that change with every read,
// monitor entries, large data), keeps what is written to it, keeps the last
// requests and a count of each command, and injects faults on request. It
// shares the frame code and the command table with the communication library
// and refuses a request whose length the table does not give.
#pragma once

#include "emulator/module_personality.h"
#include "emulator/server.h"
#include "emulator/settings_journal.h"

#include "QvCmRecords.h"
#include "codec/Endian.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace emulator
{

enum class LinkFaultKind {
    ShortReply,   // the reply without its last `bytes` bytes
    Surplus,      // `bytes` bytes more after the reply
    WrongCommand, // the reply names another command
    Silence,      // no reply; the connection stays open
    Close,        // close the connection instead of replying
    UnitResult,   // the reply carries `result` as the unit's result
    CustomBody,   // the reply's body (after its 14-byte header) is `body`
};

struct LinkFault {
    LinkFault() = default;
    LinkFault(uint32_t c, LinkFaultKind k, int32_t r = -1, uint32_t n = 3, std::vector<uint8_t> b = {})
        : command(c), kind(k), result(r), bytes(n), body(std::move(b))
    {
    }

    uint32_t command = 0; // 0: the next request, whatever its command
    LinkFaultKind kind = LinkFaultKind::UnitResult;
    int32_t result = -1;
    uint32_t bytes = 3;
    std::vector<uint8_t> body;
};

struct LinkRequest {
    uint32_t command = 0;
    uint64_t sequence = 0;      // the request's number on this unit, from 1
    std::vector<uint8_t> frame; // the whole request frame
};

class UnitLinkUnit
{
  public:
    explicit UnitLinkUnit(bool bigEndian = true);

    // Configuration (any time; connections see the change at their next request).
    // The module records command 0x0001 answers, in this order.
    void addModule(const QVMODULEINFO &record);
    void clearModules();
    std::vector<QVMODULEINFO> modules() const;
    // Record shapes (names and serials cut at 10 characters): a slot's own
    // record (channel number 0), one channel's record, the unit's main frame
    // (slot 70), and a module two slots wide, listed at `slot` and `slot`+1.
    static QVMODULEINFO slotRecord(int32_t slot, int32_t channels, const std::string &name,
                                   const std::string &serial = {});
    static QVMODULEINFO channelRecord(int32_t slot, int32_t channel, const std::string &name,
                                      const std::string &serial = {});
    static QVMODULEINFO mainFrameRecord(const std::string &name, const std::string &serial = {});
    // Changes the last record added for `slot` and `channel` (false when there is none).
    bool updateModule(int32_t slot, int32_t channel, const std::function<void(QVMODULEINFO &)> &change);
    // The slot (1 to 16) of the first slot module the records list, the
    // main frame and the boards not counted; nothing without one.
    std::optional<int32_t> firstModuleSlot() const;
    // Moves the module of slot `from` to slot `to` (both 1 to 16): its
    // records (the slot's and its channels'), its personality, its items,
    // data and pending switch. False, with nothing changed, when no record
    // lists slot `from` or another module already holds slot `to`; `from`
    // equal to `to` changes nothing and is true.
    bool moveModule(int32_t from, int32_t to);
    void addDoubleWidth(int32_t slot, int32_t channels, const std::string &name,
                        const std::string &serial = {});
    void setItemValue(uint32_t module, uint16_t channel, uint16_t item, int32_t value);
    std::optional<int32_t> itemValue(uint32_t module, uint16_t channel, uint16_t item) const;
    void setData(uint32_t module, uint16_t id, std::vector<uint8_t> bytes);
    std::optional<std::vector<uint8_t>> data(uint32_t module, uint16_t id) const;
    // A measurement item answers `size` bytes: its id, the read count, the
    // two parameters, then bytes counting up from the read count.
    void setMeasureSize(uint32_t item, uint32_t size);
    void setMonitor(std::vector<QVMONITORITEM> entries);
    void setLargeData(uint16_t dataType, std::vector<uint8_t> bytes);
    std::optional<std::vector<uint8_t>> largeData(uint16_t dataType) const;
    // Chunk length the read side announces (at most 1024; tests shrink it).
    void setLargeChunk(uint32_t bytes);
    // The state every operation answers on a module without a personality.
    void setOperationState(int32_t state);

    // Module personalities. An application is defined (or replaced) whole,
    // or one item width or measurement block at a time (defining it when
    // new). A module given a personality decodes the setting packets written
    // to it into its item store, runs each operation on its function, and
    // answers the measurement reads whose first parameter is its slot with
    // its application's blocks; false when the application is not defined.
    void defineApplication(const std::string &name, ModuleApplication app);
    void setItemWidth(const std::string &application, uint16_t item, uint16_t width);
    void registerMeasureBlock(const std::string &application, uint32_t item, std::vector<uint8_t> bytes);
    // Blocks that change with every read, asked before the registered ones.
    void setMeasureSource(const std::string &application, std::shared_ptr<MeasureSource> source);
    std::shared_ptr<MeasureSource> measureSource(const std::string &application) const;
    // A copy of the application as it stands (its source shared), nothing
    // when it is not defined.
    std::optional<ModuleApplication> application(const std::string &name) const;
    bool setPersonality(uint32_t module, const std::string &application);
    // A copy of the module's personality as it stands, nothing without one.
    std::optional<ModulePersonality> personality(uint32_t module) const;
    // Every setting packet a module with a personality keeps from now on is
    // written to `journal` under unit number `unit` (null stops it).
    void setSettingsJournal(std::shared_ptr<SettingsJournal> journal, int unit);

    // Module application switches (a write-data item of 28 little-endian
    // bytes, recognised before any personality decodes it) rename the slot's
    // module records to the code's name when the module is reset, or at once
    // between the two client signals of one mapping. A reset then runs
    // `onReset` (under the unit's lock; it must not wait for a connection).
    void setResetHandler(std::function<void()> onReset);
    std::size_t resetCount() const;

    // `onRequest` runs with each request's command before the request is
    // answered (under the unit's lock; it must not wait for a connection);
    // an empty one ends it.
    void setRequestHook(std::function<void(uint32_t command)> onRequest);

    void injectFault(const LinkFault &fault);
    // The `n`th request from now gets no reply: its connection closes, and
    // `then` runs first (0 cancels).
    void closeAfterRequests(uint32_t n, std::function<void()> then = {});
    // The request log keeps the last kRequestLogFrames requests, oldest
    // first, so that a long run (a large-data transfer is a thousand frames a
    // MiB) does not grow it without end.
    static constexpr std::size_t kRequestLogFrames = 256;
    std::vector<LinkRequest> requests() const;
    // Requests of the command since the last clearRequests, also those the
    // log no longer holds (for a command outside the table: those it holds).
    std::size_t requestCount(uint32_t command) const;
    // Empties the log and the counts; the sequence numbers go on.
    void clearRequests();

    // Reads a small text configuration (see the program's usage text).
    bool loadConfig(const std::string &path, std::string &error);
    // One statement of that configuration; false with `error` set when bad.
    bool applyStatement(const std::string &line, std::string &error);

    HandlerFactory handlerFactory();

    struct Answer {
        std::vector<uint8_t> bytes;
        bool close = false;
    };
    // A large-data transfer in progress on one connection.
    struct LargeState {
        bool writing = false;
        uint16_t dataType = 0;
        uint32_t expected = 0;
        std::vector<uint8_t> bytes;
        std::size_t offset = 0;
        bool reading = false;
    };
    // One complete request frame.
    Answer handle(const uint8_t *frame, std::size_t length, LargeState &large);

    const CQvEndian &endian() const { return endian_; }

  private:
    struct Handlers;   // one per command (unitlink_commands.cpp)
    struct Statements; // one per configuration statement (unitlink_config.cpp)

    // The response to a whole frame of the command, header room included;
    // the unit's result in `result`.
    std::vector<uint8_t> answer(uint32_t command, std::span<const uint8_t> frame, LargeState &large,
                                int32_t &result);
    bool takeFault(uint32_t command, LinkFault &fault);
    // Under the lock: the module's personality, and the block its
    // application registered for a measurement item (nullptr when none).
    ModulePersonality *PersonalityOf(uint32_t module);
    std::optional<std::vector<uint8_t>> MeasureBlock(uint32_t module, uint32_t item);
    std::optional<MeasureSource::DataAnswer> ModuleData(uint32_t module, uint16_t id,
                                                        std::span<const uint8_t> param);
    // Tells the measurement source of the module's application.
    void Operated(uint32_t module, uint32_t code);
    void logRequest(uint32_t command, std::span<const uint8_t> frame);

    CQvEndian endian_;
    mutable std::mutex mutex_;
    std::vector<QVMODULEINFO> modules_;
    std::map<std::tuple<uint32_t, uint16_t, uint16_t>, int32_t> items_;
    std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>> data_;
    std::map<uint32_t, uint32_t> measureSizes_;
    std::map<uint32_t, uint32_t> measureReads_;
    std::vector<QVMONITORITEM> monitor_;
    std::map<uint16_t, std::vector<uint8_t>> large_;
    uint32_t largeChunk_ = 1024;
    std::map<uint32_t, uint32_t> io_;
    std::map<uint32_t, uint32_t> runtime_;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::vector<uint8_t>> objectNames_;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> hwVersions_;
    std::vector<uint8_t> mac_{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    uint32_t mode_ = 0;
    int32_t operationState_ = 1;
    std::map<std::string, ModuleApplication> applications_;
    std::map<uint32_t, ModulePersonality> personalities_;
    std::shared_ptr<SettingsJournal> journal_;
    int journalUnit_ = 0;
    std::map<uint32_t, int> pendingSwitches_; // slot -> application code
    std::function<void()> onReset_;
    std::size_t resets_ = 0;
    std::deque<LinkFault> faults_;
    uint32_t closeCountdown_ = 0;
    std::function<void()> onScriptedClose_;
    std::function<void(uint32_t)> onRequest_;
    std::deque<LinkRequest> log_;
    std::map<uint32_t, std::size_t> counts_; // the table's commands only
    uint64_t received_ = 0;
};

// A configuration line without its '#' comment, to be read word by word.
std::istringstream StatementWords(const std::string &line);

// A default unit for the local plan: its own main-frame record (slot 70,
// model "Orvelin") and one two-channel module in slot 1.
void addDefaultModules(UnitLinkUnit &unit);

} // namespace emulator
