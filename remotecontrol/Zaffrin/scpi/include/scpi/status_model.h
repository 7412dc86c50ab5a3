// The status side of the device handler: the IEEE 488.2 status byte with
// its service request enable, the standard event status register, four
// device event registers with their enables, the SCPI status registers the
// application registers (CONDition -> transition filters -> EVENt -> ENABle
// -> summary in the parent), and the 128-entry error/event queue.
//
// Every method takes the model's lock: the manager changes conditions from
// its own thread while the handler thread runs the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scpi
{

// Status byte bits.
inline constexpr int kStbMav = 0x10;
inline constexpr int kStbEsb = 0x20;
inline constexpr int kStbRqs = 0x40;
inline constexpr int kStbQueue = 0x04;
// Standard event status bits.
inline constexpr int kEsrOpc = 0x01, kEsrRqc = 0x02, kEsrQye = 0x04, kEsrDde = 0x08, kEsrExe = 0x10,
                     kEsrCme = 0x20, kEsrUrq = 0x40, kEsrPon = 0x80;

inline constexpr std::uint16_t kParentStatusByte = 0xFFFF;
inline constexpr std::size_t kQueueSize = 128;
inline constexpr std::size_t kEnableRanges = 20;
inline constexpr std::size_t kMaxRegisterLevel = 14;

struct RegisterDef {
    std::uint16_t number = 0;
    std::string name; // one or more forms separated by "|"
    std::uint16_t parent = kParentStatusByte;
    std::uint16_t parent_bit = 0;
    std::uint16_t ptr_preset = 0;
    std::uint16_t ntr_preset = 0;
};

struct RegisterValues {
    std::uint16_t event = 0, enable = 0, ptr = 0, ntr = 0, condition = 0;
};

// The short form of a header form: its first four characters (three when
// the fourth is a vowel and more follow) plus its trailing digits.
std::string short_form(std::string_view form);

class StatusModel
{
  public:
    // Told the new status byte and whether service is requested after every
    // change (the GPIB driver's serial-poll byte); called without the lock.
    using StatusListener = std::function<void(int stb, bool service_request)>;

    StatusModel();

    void set_listener(StatusListener listener);
    // Told every code offered to the queue (the handler logs them).
    void set_queue_log(std::function<void(int code)> log);

    // Initialisation and every handler reset: ESR0-3 = 0, ESR = PON, STB
    // rebuilt. Enables keep their values.
    void reset();

    // Every handler reset: the error queue emptied, its enable ranges preset.
    void reset_queue();

    // Exports.
    int stb();
    int sre(int enable);           // -1 only reads; returns the old SRE
    int esr(int number, int bits); // bits -1 clears; old value, -1 for number > 3
    int ese(int number, int enable);
    int rqc();
    int error(int kind);
    int regset(int preset, const std::vector<RegisterDef> &table);
    void set_error_texts(std::vector<std::pair<int, std::string>> texts);
    int setcdbit(int reg, int pattern, bool set);
    // extra: additional text, or nothing.
    int qset(int code, std::optional<std::string> extra);

    // Internal operations of the message exchange.
    void set_mav();
    void clear_mav();
    void set_esr_bits(int bits);
    // An error in a unit: the class's ESR bit and the queue entry.
    void report_error(int number);

    // Common commands.
    void cls();
    void set_ese_command(int value);
    int ese_value();
    int read_and_clear_esr();
    void set_sre_command(int value);
    int sre_value();

    // SYSTem:ERRor?
    std::string next_error();
    std::size_t error_count();

    // STATus commands on a register path. False: no such register.
    bool event_query(const std::vector<std::string> &path, int *value);
    bool condition_query(const std::vector<std::string> &path, int *value);
    bool set_enable(const std::vector<std::string> &path, int value);
    bool register_value(const std::vector<std::string> &path, std::uint16_t RegisterValues::*field,
                        int *value);
    bool set_filter(const std::vector<std::string> &path, std::uint16_t RegisterValues::*field, int value);
    void preset();

    // For tests and the self-test: the values of a registered register.
    std::optional<RegisterValues> values(int reg);

  private:
    struct Register {
        RegisterDef def;
        RegisterValues v;
    };
    struct Entry {
        int code;
        std::string text;
        std::optional<std::string> extra;
    };

    // All below run under the lock; they record whether the status byte
    // changed so that the listener is told after the lock is released.
    void set_summary(int bits);
    void clear_summary(int bits);
    void evaluate_rqs();
    void evaluate_summary(int n); // 0-3 device registers, 5 ESR
    void set_esr_locked(int bits);
    int index_of(int reg) const;
    int resolve(const std::vector<std::string> &path) const;
    void change_condition(int index, int pattern, bool set);
    void summary_on(int index);
    void summary_off(int index);
    void apply_enable(int index, std::uint16_t enable);
    void clear_event(int index);
    void preset_ranges();
    void clear_queue();
    const std::string *text_of(int code) const;
    int qset_locked(int code, std::optional<std::string> extra);
    void notify(std::unique_lock<std::mutex> &lock);

    std::mutex mutex_;
    StatusListener listener_;
    std::function<void(int)> queue_log_;
    bool stb_changed_ = false;
    bool service_on_ = false;

    std::uint16_t esr_dev_[4] = {0, 0, 0, 0};
    std::uint16_t ese_dev_[4] = {0, 0, 0, 0};
    std::uint16_t esr_ = kEsrPon;
    std::uint16_t ese_ = 0;
    std::uint16_t stb_ = 0;
    std::uint16_t sre_ = 0;

    std::vector<Register> registers_;
    std::vector<std::pair<int, std::string>> app_texts_;

    Entry queue_[kQueueSize];
    std::size_t read_ = 0, write_ = 0, count_ = 0;
    std::pair<int, int> ranges_[kEnableRanges];
};

} // namespace scpi
