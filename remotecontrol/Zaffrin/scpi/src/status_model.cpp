/*
 * Keeps an instrument's status state: a status byte with its service request bit, the event
 * registers that feed it, a tree of SCPI registers and a queue of errors. A condition change
 * passes a transition filter into an event register, and an enabled event raises a bit in the
 * parent register or, at the top, in the status byte. One mutex guards all of this state. Methods
 * called from outside take the lock, change state through helpers that expect it to be held, and
 * those that can alter the status byte end in notify(), which reports to the listener.
 */
#include "scpi/status_model.h"

#include "scpi/errors.h"

#include "QvText.h"

namespace scpi
{

namespace
{

// Status byte bit for each of the device event registers 0 to 3, indexed by register number.
constexpr int kDeviceSummary[4] = {0x01, 0x02, 0x04, 0x08};

using qvtext::EqualNoCase;
using qvtext::UpperAscii;

bool is_vowel(char c)
{
    c = UpperAscii(c);
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
}

// The forms of a register name ("QUESTIONABLE|QUES").
std::vector<std::string_view> forms_of(std::string_view name)
{
    std::vector<std::string_view> forms;
    for (;;) {
        std::size_t bar = name.find('|');
        if (!name.substr(0, bar).empty())
            forms.push_back(name.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        name.remove_prefix(bar + 1);
    }
    return forms;
}

// A level matches a form in full or shortened, ignoring case, so "ques" and "Questionable" both
// find "QUESTIONABLE|QUES". Anything between the two lengths, such as "QUEST", does not match.
bool level_matches(std::string_view level, std::string_view name)
{
    for (std::string_view form : forms_of(name))
        if (EqualNoCase(level, form) || EqualNoCase(level, short_form(form)))
            return true;
    return false;
}

bool is_inst(std::string_view name)
{
    for (std::string_view form : forms_of(name))
        if (EqualNoCase(short_form(form), "INST"))
            return true;
    return false;
}

} // namespace

// Shortens to four letters, or to three when the fourth is a vowel; names of up to four letters
// stay whole. A numeric suffix is set aside first and put back: "VOLTAGE" gives "VOLT", "POWER2"
// gives "POW2".
std::string short_form(std::string_view form)
{
    std::size_t digits = form.size();
    while (digits > 0 && form[digits - 1] >= '0' && form[digits - 1] <= '9')
        --digits;
    std::string_view base = form.substr(0, digits);
    std::string_view tail = form.substr(digits);
    std::size_t keep = base.size() <= 4 ? base.size() : (is_vowel(base[3]) ? 3 : 4);
    std::string s(base.substr(0, keep));
    s += tail;
    return s;
}

StatusModel::StatusModel()
{
    preset_ranges();
    reset();
    stb_changed_ = false;
}

void StatusModel::set_listener(StatusListener listener)
{
    std::lock_guard<std::mutex> l(mutex_);
    listener_ = std::move(listener);
}

void StatusModel::set_queue_log(std::function<void(int code)> log)
{
    std::lock_guard<std::mutex> l(mutex_);
    queue_log_ = std::move(log);
}

// Must be the last step that touches shared state, because the lock may be gone on return. The
// flag collects over all helper calls made under one lock, so several changes lead to one call.
void StatusModel::notify(std::unique_lock<std::mutex> &lock)
{
    if (!stb_changed_ || !listener_) {
        stb_changed_ = false;
        return;
    }
    stb_changed_ = false;
    int stb = stb_;
    bool srq = (stb_ & kStbRqs) != 0;
    // Copied so that the call below runs without the mutex; a listener may then call back into the
    // model, and set_listener() can replace the original meanwhile.
    StatusListener listener = listener_;
    lock.unlock();
    listener(stb, srq);
}

// Status byte ---------------------------------------------------------------

void StatusModel::set_summary(int bits)
{
    std::uint16_t before = stb_;
    stb_ |= std::uint16_t(bits);
    if (sre_ & bits)
        stb_ |= kStbRqs;
    stb_changed_ |= before != stb_;
}

void StatusModel::clear_summary(int bits)
{
    std::uint16_t before = stb_;
    // RQS is dropped together with the bits and comes back only if another enabled bit is still
    // set, so clearing one cause does not hide a second one.
    stb_ &= std::uint16_t(~(bits | kStbRqs));
    if (sre_ & stb_)
        stb_ |= kStbRqs;
    stb_changed_ |= before != stb_;
}

// Works RQS out afresh after a change of the enable mask, which can raise or withdraw a request
// without any summary bit moving.
void StatusModel::evaluate_rqs()
{
    std::uint16_t before = stb_;
    if (stb_ & sre_ & ~kStbRqs)
        stb_ |= kStbRqs;
    else
        stb_ &= std::uint16_t(~kStbRqs);
    stb_changed_ |= before != stb_;
}

// Takes 0 to 3 for the device registers and 5 for the standard event register; other values would
// index past the arrays.
void StatusModel::evaluate_summary(int n)
{
    if (n == 5) {
        if (esr_ & ese_)
            set_summary(kStbEsb);
        else
            clear_summary(kStbEsb);
        return;
    }
    if (esr_dev_[n] & ese_dev_[n])
        set_summary(kDeviceSummary[n]);
    else
        clear_summary(kDeviceSummary[n]);
}

void StatusModel::set_esr_locked(int bits)
{
    esr_ |= std::uint16_t(bits & 0xFF);
    evaluate_summary(5);
}

// Enable masks, SCPI registers and the error queue entries are left alone. The power-on bit is set
// in the event register, so the status byte may be non-zero afterwards if that bit is enabled.
void StatusModel::reset()
{
    std::unique_lock<std::mutex> l(mutex_);
    for (auto &r : esr_dev_)
        r = 0;
    esr_ = kEsrPon;
    std::uint16_t before = stb_;
    stb_ = 0;
    stb_changed_ |= before != 0;
    for (int n = 0; n < 4; ++n)
        evaluate_summary(n);
    evaluate_summary(5);
    notify(l);
}

// Exports ---------------------------------------------------------------------

int StatusModel::stb()
{
    std::lock_guard<std::mutex> l(mutex_);
    return stb_;
}

// Returns the previous mask; -1 only reads. RQS is masked out because it is the result of the
// enabled bits and cannot be a cause itself.
int StatusModel::sre(int enable)
{
    std::unique_lock<std::mutex> l(mutex_);
    int old = sre_;
    if (enable != -1) {
        sre_ = std::uint16_t(enable & 0xFF & ~kStbRqs);
        evaluate_rqs();
    }
    notify(l);
    return old;
}

// With -1 the register is read and cleared; other values are ORed in. Starting from 0x01, bits
// 0x06 store 0x07 and return 0x01. A number outside 0 to 3 returns -1.
int StatusModel::esr(int number, int bits)
{
    if (number < 0 || number > 3)
        return -1;
    std::unique_lock<std::mutex> l(mutex_);
    int old = esr_dev_[number];
    esr_dev_[number] = bits == -1 ? 0 : std::uint16_t((old | bits) & 0xFF);
    if (number <= 1)
        evaluate_summary(number);
    notify(l);
    return old;
}

// Unlike esr(), a given value replaces the old mask, and -1 reads without changing anything.
int StatusModel::ese(int number, int enable)
{
    if (number < 0 || number > 3)
        return -1;
    std::unique_lock<std::mutex> l(mutex_);
    int old = ese_dev_[number];
    if (enable != -1) {
        ese_dev_[number] = std::uint16_t(enable & 0xFF);
        if (number <= 1)
            evaluate_summary(number);
    }
    notify(l);
    return old;
}

int StatusModel::rqc()
{
    set_esr_bits(kEsrRqc);
    return 0;
}

int StatusModel::error(int kind)
{
    static constexpr int bits[3] = {kEsrCme, kEsrExe, kEsrDde};
    if (kind < 0 || kind > 2)
        return -1;
    set_esr_bits(bits[kind]);
    return 0;
}

void StatusModel::set_esr_bits(int bits)
{
    std::unique_lock<std::mutex> l(mutex_);
    set_esr_locked(bits);
    notify(l);
}

void StatusModel::set_mav()
{
    std::unique_lock<std::mutex> l(mutex_);
    set_summary(kStbMav);
    notify(l);
}

void StatusModel::clear_mav()
{
    std::unique_lock<std::mutex> l(mutex_);
    clear_summary(kStbMav);
    notify(l);
}

// SCPI registers --------------------------------------------------------------

int StatusModel::index_of(int reg) const
{
    for (std::size_t i = 0; i < registers_.size(); ++i)
        if (registers_[i].def.number == reg)
            return int(i);
    return -1;
}

// Walks down from the status byte, one path level per register generation, and returns an index
// into registers_ or -1. The first match in table order wins. The index holds only while the lock
// is kept, since regset() replaces the table.
int StatusModel::resolve(const std::vector<std::string> &path) const
{
    int parent = kParentStatusByte;
    int found = -1;
    if (path.empty())
        return -1;
    for (const std::string &level : path) {
        if (level.empty() || level.size() > kMaxRegisterLevel)
            return -1;
        found = -1;
        for (std::size_t i = 0; i < registers_.size(); ++i) {
            const RegisterDef &d = registers_[i].def;
            if (d.parent == parent && level_matches(level, d.name)) {
                found = int(i);
                break;
            }
        }
        if (found < 0)
            return -1;
        parent = registers_[std::size_t(found)].def.number;
    }
    return found;
}

// Applies a condition change and carries its effect upwards, one register per pass. It stops as
// soon as a register's summary does not newly turn on. An unknown parent gives index -1 and ends
// the loop.
void StatusModel::change_condition(int index, int pattern, bool set)
{
    // Bounded by the register count: a table whose parents form a loop
    // cannot make this run for ever.
    for (std::size_t hops = 0; index >= 0 && hops <= registers_.size(); ++hops) {
        Register &r = registers_[std::size_t(index)];
        std::uint16_t old = r.v.condition;
        std::uint16_t now = set ? std::uint16_t(old | pattern) : std::uint16_t(old & ~pattern);
        if (now == old)
            return;
        r.v.condition = now;
        // Only bits that really changed count, filtered by ptr when rising and ntr when falling.
        // Condition 0x0001 with pattern 0x0003 set gives a change of 0x0002; with ptr 0x7FFF, that
        // bit alone is latched.
        std::uint16_t transitions = std::uint16_t((old ^ now) & (set ? r.v.ptr : r.v.ntr));
        if (transitions == 0)
            return;
        std::uint16_t old_event = r.v.event;
        r.v.event |= transitions;
        if (r.v.event == old_event)
            return;
        // The parent hears of it only when the summary goes from off to on; if it was on already,
        // or the new event is not enabled, nothing changes above.
        if ((old_event & r.v.enable) != 0 || (r.v.event & r.v.enable) == 0)
            return;
        if (r.def.parent == kParentStatusByte) {
            set_summary(r.def.parent_bit);
            return;
        }
        // Whatever edge latched the event, the parent sees its summary bit rise, hence set becomes
        // true even after a falling change.
        pattern = r.def.parent_bit;
        set = true;
        index = index_of(r.def.parent);
    }
}

void StatusModel::summary_on(int index)
{
    const RegisterDef &d = registers_[std::size_t(index)].def;
    if (d.parent == kParentStatusByte)
        set_summary(d.parent_bit);
    else
        change_condition(index_of(d.parent), d.parent_bit, true);
}

void StatusModel::summary_off(int index)
{
    const RegisterDef &d = registers_[std::size_t(index)].def;
    if (d.parent == kParentStatusByte)
        clear_summary(d.parent_bit);
    else
        change_condition(index_of(d.parent), d.parent_bit, false);
}

// Moves the summary only when its state flips. With event 0x0010, changing enable from 0x0010 to
// 0x0001 withdraws it; changing back raises it again, as the event is still latched.
void StatusModel::apply_enable(int index, std::uint16_t enable)
{
    Register &r = registers_[std::size_t(index)];
    bool was_on = (r.v.event & r.v.enable) != 0;
    r.v.enable = enable;
    bool is_on = (r.v.event & r.v.enable) != 0;
    if (was_on && !is_on)
        summary_off(index);
    else if (!was_on && is_on)
        summary_on(index);
}

void StatusModel::clear_event(int index)
{
    Register &r = registers_[std::size_t(index)];
    bool was_on = (r.v.event & r.v.enable) != 0;
    // Cleared before the summary is withdrawn. The condition stays as it is, so a condition that
    // is still present latches no new event until it changes again.
    r.v.event = 0;
    if (was_on)
        summary_off(index);
}

int StatusModel::regset(int preset, const std::vector<RegisterDef> &table)
{
    std::unique_lock<std::mutex> l(mutex_);
    // Done while the old table is in place, since withdrawing summaries needs its parent links.
    for (std::size_t i = 0; i < registers_.size(); ++i)
        clear_event(int(i));
    std::vector<Register> next;
    next.reserve(table.size());
    for (const RegisterDef &d : table) {
        Register r;
        r.def = d;
        int old = index_of(d.number);
        // A register number known from the old table keeps its condition, and with preset 0 its
        // enable mask too. The lookup needs the old registers_, so the new list is swapped in only
        // after the loop.
        if (old >= 0)
            r.v = registers_[std::size_t(old)].v;
        r.v.event = 0;
        if (preset == 0) {
            r.v.ptr = d.ptr_preset;
            r.v.ntr = d.ntr_preset;
        } else if (d.number == 2 || d.number == 3) {
            r.v.enable = 0;
            r.v.ptr = 0x7FFF;
            r.v.ntr = 0;
        } else if (is_inst(d.name)) {
            r.v.enable = 0x7FFF;
            r.v.ptr = 0x7FFF;
            r.v.ntr = 0;
        } else {
            r.v.enable = 0x7FFF;
            r.v.ptr = d.ptr_preset;
            r.v.ntr = d.ntr_preset;
        }
        next.push_back(std::move(r));
    }
    registers_ = std::move(next);
    notify(l);
    return 0;
}

void StatusModel::set_error_texts(std::vector<std::pair<int, std::string>> texts)
{
    std::lock_guard<std::mutex> l(mutex_);
    app_texts_ = std::move(texts);
}

int StatusModel::setcdbit(int reg, int pattern, bool set)
{
    std::unique_lock<std::mutex> l(mutex_);
    int index = index_of(reg);
    if (index < 0)
        return -1;
    change_condition(index, pattern & 0xFFFF, set);
    notify(l);
    return 0;
}

std::optional<RegisterValues> StatusModel::values(int reg)
{
    std::lock_guard<std::mutex> l(mutex_);
    int index = index_of(reg);
    if (index < 0)
        return std::nullopt;
    return registers_[std::size_t(index)].v;
}

// Reading is destructive: the value is taken first, then the event is cleared and its summary
// withdrawn. An unknown path returns false and leaves value untouched.
bool StatusModel::event_query(const std::vector<std::string> &path, int *value)
{
    std::unique_lock<std::mutex> l(mutex_);
    int index = resolve(path);
    if (index < 0)
        return false;
    *value = registers_[std::size_t(index)].v.event;
    clear_event(index);
    notify(l);
    return true;
}

bool StatusModel::condition_query(const std::vector<std::string> &path, int *value)
{
    return register_value(path, &RegisterValues::condition, value);
}

bool StatusModel::set_enable(const std::vector<std::string> &path, int value)
{
    std::unique_lock<std::mutex> l(mutex_);
    int index = resolve(path);
    if (index < 0)
        return false;
    apply_enable(index, std::uint16_t(value));
    notify(l);
    return true;
}

bool StatusModel::register_value(const std::vector<std::string> &path, std::uint16_t RegisterValues::*field,
                                 int *value)
{
    std::lock_guard<std::mutex> l(mutex_);
    int index = resolve(path);
    if (index < 0)
        return false;
    *value = registers_[std::size_t(index)].v.*field;
    return true;
}

// A new filter affects later transitions only. Latched events and summaries stay, so there is no
// status byte change to report.
bool StatusModel::set_filter(const std::vector<std::string> &path, std::uint16_t RegisterValues::*field,
                             int value)
{
    std::lock_guard<std::mutex> l(mutex_);
    int index = resolve(path);
    if (index < 0)
        return false;
    registers_[std::size_t(index)].v.*field = std::uint16_t(value);
    return true;
}

// Conditions and latched events survive. Going through apply_enable() matters here: an event
// latched earlier but masked until now raises its summary at once.
void StatusModel::preset()
{
    std::unique_lock<std::mutex> l(mutex_);
    for (std::size_t i = 0; i < registers_.size(); ++i) {
        Register &r = registers_[i];
        if (r.def.number == 2 || r.def.number == 3 || is_inst(r.def.name)) {
            r.v.ptr = 0x7FFF;
            r.v.ntr = 0;
            // Numbers 2 and 3 take precedence over an INST name and get enable 0; other INST
            // registers get 0x7FFF.
            apply_enable(int(i), is_inst(r.def.name) && r.def.number != 2 && r.def.number != 3 ? 0x7FFF : 0);
        } else {
            r.v.ptr = r.def.ptr_preset;
            r.v.ntr = r.def.ntr_preset;
            apply_enable(int(i), 0x7FFF);
        }
    }
    preset_ranges();
    notify(l);
}

// Common commands -------------------------------------------------------------

void StatusModel::reset_queue()
{
    std::unique_lock<std::mutex> l(mutex_);
    clear_queue();
    preset_ranges();
    notify(l);
}

// Clears events and the error queue and puts the transition filters back to their presets. Enable
// masks, conditions and the error code ranges are kept.
void StatusModel::cls()
{
    std::unique_lock<std::mutex> l(mutex_);
    for (int n = 0; n < 4; ++n)
        esr_dev_[n] = 0;
    esr_ = 0;
    clear_summary(0x01 | 0x02 | 0x04 | 0x08 | kStbEsb | 0x80);
    for (std::size_t i = 0; i < registers_.size(); ++i) {
        clear_event(int(i));
        registers_[i].v.ptr = registers_[i].def.ptr_preset;
        registers_[i].v.ntr = registers_[i].def.ntr_preset;
    }
    clear_queue();
    notify(l);
}

void StatusModel::set_ese_command(int value)
{
    std::unique_lock<std::mutex> l(mutex_);
    ese_ = std::uint16_t(value & 0xFF);
    evaluate_summary(5);
    notify(l);
}

int StatusModel::ese_value()
{
    std::lock_guard<std::mutex> l(mutex_);
    return ese_;
}

int StatusModel::read_and_clear_esr()
{
    std::unique_lock<std::mutex> l(mutex_);
    int value = esr_;
    esr_ = 0;
    clear_summary(kStbEsb);
    notify(l);
    return value;
}

void StatusModel::set_sre_command(int value)
{
    std::unique_lock<std::mutex> l(mutex_);
    std::uint16_t v = std::uint16_t(value & 0xFF & ~kStbRqs);
    if (v != sre_) {
        sre_ = v;
        evaluate_rqs();
    }
    notify(l);
}

int StatusModel::sre_value()
{
    std::lock_guard<std::mutex> l(mutex_);
    return sre_;
}

// Error queue -----------------------------------------------------------------

void StatusModel::preset_ranges()
{
    // The first range admits every 16-bit code. A {0, 0} pair marks an unused slot, which
    // qset_locked() skips.
    ranges_[0] = {-32768, 32767};
    for (std::size_t i = 1; i < kEnableRanges; ++i)
        ranges_[i] = {0, 0};
}

void StatusModel::clear_queue()
{
    // Only the indices are reset; old entries stay in their slots until overwritten.
    read_ = write_ = count_ = 0;
    clear_summary(kStbQueue);
}

// Returns the first match. The pointer is good only under the lock, as set_error_texts() replaces
// the list.
const std::string *StatusModel::text_of(int code) const
{
    for (const auto &t : app_texts_)
        if (t.first == code)
            return &t.second;
    return nullptr;
}

// Returns -1 when no range admits the code or no text is known for it. Application texts take
// precedence over the built-in ones.
int StatusModel::qset_locked(int code, std::optional<std::string> extra)
{
    if (queue_log_)
        queue_log_(code);
    bool enabled = false;
    for (const auto &r : ranges_)
        if (!(r.first == 0 && r.second == 0) && code >= r.first && code <= r.second)
            enabled = true;
    if (!enabled)
        return -1;
    std::string text;
    if (const std::string *t = text_of(code))
        text = *t;
    else if (const char *b = builtin_error_text(code))
        text = b;
    else
        return -1;
    if (count_ == kQueueSize) {
        // On overflow the oldest entries are kept and the newest is overwritten by -350; the
        // incoming code is lost, yet 0 is returned. Adding kQueueSize first keeps the index from
        // wrapping below zero: write_ 0 gives the last slot.
        std::size_t newest = (write_ + kQueueSize - 1) % kQueueSize;
        queue_[newest] = Entry{-350, builtin_error_text(-350), std::nullopt};
        set_esr_locked(kEsrDde);
        return 0;
    }
    set_summary(kStbQueue);
    queue_[write_] = Entry{code, std::move(text), std::move(extra)};
    write_ = (write_ + 1) % kQueueSize;
    ++count_;
    return 0;
}

int StatusModel::qset(int code, std::optional<std::string> extra)
{
    std::unique_lock<std::mutex> l(mutex_);
    int r = qset_locked(code, std::move(extra));
    notify(l);
    return r;
}

void StatusModel::report_error(int number)
{
    std::unique_lock<std::mutex> l(mutex_);
    // The event bit is set even if the queue then rejects the code. Both steps share one lock, so
    // the listener gets at most one call.
    set_esr_locked(esr_bit_for_error(number));
    if (number != 0)
        qset_locked(number, std::nullopt);
    notify(l);
}

std::string StatusModel::next_error()
{
    std::unique_lock<std::mutex> l(mutex_);
    if (count_ == 0)
        return "0,\"No error\"";
    // Moved out under the lock, so the reply can be built after notify() has released it.
    Entry e = std::move(queue_[read_]);
    read_ = (read_ + 1) % kQueueSize;
    --count_;
    if (count_ == 0)
        clear_summary(kStbQueue);
    notify(l);
    // Extra text goes inside the quotes behind a semicolon: code 5 with text T and extra X gives
    // 5,"T;X".
    std::string s = std::to_string(e.code) + ",\"" + e.text;
    if (e.extra) {
        s += ';';
        s += *e.extra;
    }
    s += '"';
    return s;
}

std::size_t StatusModel::error_count()
{
    std::lock_guard<std::mutex> l(mutex_);
    return count_;
}

} // namespace scpi
