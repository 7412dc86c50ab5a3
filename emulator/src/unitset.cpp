// A configuration of several units, one statement a line ('#' starts a comment):
//   unit N [PORT]        the statements below describe unit N (1 to 16); PORT
//                        defaults to its local-plan port 60029+N, 0 takes an ephemeral one
//   extension [PORT]     the extension unit (default port 60070)
// (the local plan's defaults: setLocalPlanFirstPort moves them)
//   disconnect after-requests N [refuse] | after-ms T [refuse]
//                        scripted loss of the current unit
//   reset down-ms T | reset forever
//                        what a module reset does: the unit's links close
//                        and new ones are refused for T ms (default 3000) or
//                        for good
// and every statement of one unit's configuration (unitlink_config.cpp).
// A unit without module statements gets the default composition.
#include "emulator/unitset.h"

#include "port/local_plan.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace emulator
{

// The program directory only contributes a shift added to the base port, so the same directory
// gives the same first port as long as localPlanShift returns the same value for it. The sum is
// cut to 16 bits.
uint16_t LocalPlanFirstPort(const std::string &programDir)
{
    return static_cast<uint16_t>(kOwnUnitPort + port::localPlanShift(programDir));
}

// The thread starts in the body, after all members are constructed, because ReopenLoop uses the
// mutex, the condition variable and the server straight away. It runs until the destructor joins
// it.
EmulatedUnit::EmulatedUnit(int number, uint16_t port, bool bigEndian)
    : number_(number), port_(port), link_(bigEndian)
{
    link_.setResetHandler([this] { OnReset(); });
    reopen_ = std::thread([this] { ReopenLoop(); });
}

// Teardown order matters: both reset handlers capture this, so they are detached first, then the
// reopen thread is stopped and joined, and only then is the server stopped. After the join nothing
// in ReopenLoop can switch refusing on or off any more. A shared maintenance unit is called here,
// so it must outlive this object.
EmulatedUnit::~EmulatedUnit()
{
    {
        std::lock_guard lock(maintenanceMutex_);
        if (maintenance_ != nullptr)
            maintenance_->setResetHandler({});
        maintenance_ = nullptr;
    }
    link_.setResetHandler({});
    {
        // The lock ends before the join, since the loop needs the same mutex to wake up and see
        // the stop flag.
        std::lock_guard lock(reopenMutex_);
        reopenStop_ = true;
    }
    reopenCv_.notify_all();
    reopen_.join();
    stop();
}

// Takes effect at the next reset; a reopen time already computed by OnReset is not changed.
void EmulatedUnit::setResetPolicy(const ResetPolicy &policy)
{
    std::lock_guard lock(reopenMutex_);
    resetPolicy_ = policy;
}

// The id is the slot of the first module, and 0 stands for a unit that has none.
int EmulatedUnit::unitId() const
{
    return link_.firstModuleSlot().value_or(0);
}

// Moves the first module to slot id and then goes through the same link loss as a module reset.
// Returns false, with no link loss, when there is no module or the move is refused.
bool EmulatedUnit::restartAsUnit(int id)
{
    const int current = unitId();
    if (current == 0 || !link_.moveModule(current, id))
        return false;
    OnReset();
    return true;
}

void EmulatedUnit::shareMaintenance(MaintenanceUnit &maintenance)
{
    std::lock_guard lock(maintenanceMutex_);
    // Sharing a different maintenance unit first detaches the old one, which would otherwise still
    // restart this unit on its own reset.
    if (maintenance_ != nullptr && maintenance_ != &maintenance)
        maintenance_->setResetHandler({});
    maintenance_ = &maintenance;
    // A reset of the maintenance unit restarts this unit under the recorded id; with no id
    // recorded it does nothing here.
    maintenance.setResetHandler([this, &maintenance] {
        if (const std::optional<int> id = maintenance.recordedUnitId())
            restartAsUnit(*id);
    });
}

// Only sets the two deadlines and wakes ReopenLoop, which does the closing. The drop is delayed by
// kResetAnswerMs so that the answer to the reset can still leave on the link. A further reset
// before the reopen moves both deadlines on.
void EmulatedUnit::OnReset()
{
    std::lock_guard lock(reopenMutex_);
    const auto now = std::chrono::steady_clock::now();
    dropAt_ = now + std::chrono::milliseconds(kResetAnswerMs);
    // Clearing the time also cancels a reopen still pending from an earlier reset. Otherwise the
    // down time counts from the drop, not from the reset: with downMs 3000 links are accepted
    // again 3000 ms after they were closed.
    if (resetPolicy_.forGood)
        reopenAt_.reset();
    else
        reopenAt_ = *dropAt_ + std::chrono::milliseconds(resetPolicy_.downMs);
    reopenCv_.notify_all();
}

// Closes the links once the reset's answer is out, then accepts new ones
// again after the policy's time.
void EmulatedUnit::ReopenLoop()
{
    std::unique_lock lock(reopenMutex_);
    while (!reopenStop_) {
        // A pending drop goes before a pending reopen, so a reset during the down time closes the
        // links again before they can be reopened.
        const std::optional<std::chrono::steady_clock::time_point> next = dropAt_ ? dropAt_ : reopenAt_;
        if (!next) {
            reopenCv_.wait(lock);
            continue;
        }
        // Any wake-up other than a timeout starts over, because the deadlines or the stop flag may
        // have changed.
        if (reopenCv_.wait_until(lock, *next) != std::cv_status::timeout)
            continue;
        // The deadlines are compared again even after a timeout, since another thread may have
        // changed them before the wait got the mutex back.
        const auto now = std::chrono::steady_clock::now();
        if (dropAt_ && now >= *dropAt_) {
            dropAt_.reset();
            // Refusing comes before dropping, so a client that reconnects at once does not slip in
            // between.
            server_.setRefusing(true);
            server_.dropConnections();
        } else if (!dropAt_ && reopenAt_ && now >= *reopenAt_) {
            reopenAt_.reset();
            server_.setRefusing(false);
        }
    }
}

// The server's own port wins when it has one, which matters for a configured port 0, where the
// system picks the number.
uint16_t EmulatedUnit::port() const
{
    return server_.port() != 0 ? server_.port() : port_;
}

bool EmulatedUnit::start()
{
    return server_.start("127.0.0.1", port_, link_.handlerFactory());
}

void EmulatedUnit::stop()
{
    server_.stop();
}

// With refuse false this also lifts a refusal set earlier.
void EmulatedUnit::disconnectNow(bool refuse)
{
    server_.setRefusing(refuse);
    server_.dropConnections();
}

// The two triggers are independent, and a zero count leaves that trigger untouched.
void EmulatedUnit::script(const DisconnectScript &s)
{
    if (s.afterRequests != 0) {
        const bool refuse = s.refuseReconnects;
        link_.closeAfterRequests(s.afterRequests, [this, refuse] { disconnectNow(refuse); });
    }
    if (s.afterMs != 0)
        server_.dropAfter(static_cast<int>(s.afterMs), s.refuseReconnects);
}

void EmulatedUnit::acceptReconnects()
{
    // Both scripted triggers and any pending reset deadlines are cleared before refusing is
    // lifted; a drop left in dropAt_ would make ReopenLoop refuse links again.
    link_.closeAfterRequests(0);
    server_.dropAfter(0, false);
    {
        std::lock_guard lock(reopenMutex_);
        dropAt_.reset();
        reopenAt_.reset();
    }
    server_.setRefusing(false);
}

// Number 0 is the extension unit and gets a single one-channel module. The others get a mainframe
// record and modules in slots 1 to 6.
void AddDefaultComposition(UnitLinkUnit &unit, int number)
{
    if (number == 0) {
        unit.addModule(UnitLinkUnit::slotRecord(1, 1, "Ext"));
        return;
    }
    char serial[16];
    // Serials are ten characters, the longest a configuration line accepts: unit 3 gives
    // EMU0300070. The remainder by 100 keeps the unit part at two digits.
    std::snprintf(serial, sizeof serial, "EMU%02u00070", static_cast<unsigned>(number) % 100u);
    QVMODULEINFO frame = UnitLinkUnit::mainFrameRecord("Orvelin", serial);
    frame.aApplicationVersion[0] = 1;
    unit.addModule(frame);
    std::snprintf(serial, sizeof serial, "EMU%02u00001", static_cast<unsigned>(number) % 100u);
    QVMODULEINFO module = UnitLinkUnit::slotRecord(1, 2, "100GbE_Fr", serial);
    module.aHardwareVersion[0] = 1;
    module.aFPGAInfo[0].nFPGANumber = 1;
    module.aFPGAInfo[0].aFPGAVersion[0] = 2;
    module.aOptionInfo[0].nOptionNumber = 5;
    unit.addModule(module);
    // A 40GbE module beside it.
    std::snprintf(serial, sizeof serial, "EMU%02u00002", static_cast<unsigned>(number) % 100u);
    QVMODULEINFO forty = UnitLinkUnit::slotRecord(2, 1, "40GbE_Fr", serial);
    forty.aHardwareVersion[0] = 1;
    forty.aFPGAInfo[0].nFPGANumber = 1;
    forty.aFPGAInfo[0].aFPGAVersion[0] = 2;
    unit.addModule(forty);
    // Single-channel modules: two OTN ones (ODU4 PRBS, ODTU4.1 ODU0 GbE) and two
    // no-frame ones (a 20-lane OTU4 and a 4-lane 40GbE).
    for (const auto &[slot, type] : {std::pair{3u, "OTU4_Fr"}, std::pair{4u, "OTU41_GBE"},
                                     std::pair{5u, "OTU4_No"}, std::pair{6u, "40GbE_No"}}) {
        // The slot is the last digit, so unit 3 has EMU0300004 in slot 4.
        std::snprintf(serial, sizeof serial, "EMU%02u0000%u", static_cast<unsigned>(number) % 100u, slot);
        QVMODULEINFO single = UnitLinkUnit::slotRecord(static_cast<int32_t>(slot), 1, type, serial);
        single.aHardwareVersion[0] = 1;
        single.aFPGAInfo[0].nFPGANumber = 1;
        single.aFPGAInfo[0].aFPGAVersion[0] = 2;
        unit.addModule(single);
    }
}

// Units are held by pointer, so the returned reference stays valid when the vector grows.
// Duplicate numbers are not checked here; find returns the first match.
EmulatedUnit &UnitSet::add(int number, uint16_t port, bool bigEndian)
{
    units_.push_back(std::make_unique<EmulatedUnit>(number, port, bigEndian));
    return *units_.back();
}

// Numbers already in the set are skipped, so units loaded from a configuration keep their ports
// and modules. The extension is added even for a count of 0.
void UnitSet::addLocalPlan(int count, bool bigEndian)
{
    for (int n = 1; n <= count; ++n)
        if (find(n) == nullptr)
            AddDefaultComposition(add(n, LocalPlanPort(n, firstPort_), bigEndian).link(), n);
    if (find(0) == nullptr)
        AddDefaultComposition(add(0, static_cast<uint16_t>(firstPort_ + kExtensionOffset), bigEndian).link(),
                              0);
}

EmulatedUnit *UnitSet::find(int number)
{
    for (auto &u : units_)
        if (u->number() == number)
            return u.get();
    return nullptr;
}

std::vector<EmulatedUnit *> UnitSet::units()
{
    std::vector<EmulatedUnit *> out;
    for (auto &u : units_)
        out.push_back(u.get());
    return out;
}

// Reads the file line by line, with current as the unit that receives the statements. Disconnect
// and reset lines are only stored, for start to apply. On a bad line it stops with path, line
// number and reason, and units created by earlier lines stay in the set.
bool UnitSet::loadConfig(const std::string &path, std::string &error, bool bigEndian)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    EmulatedUnit *current = nullptr;
    std::vector<EmulatedUnit *> described;
    std::string line;
    int number = 0;
    auto fail = [&](const std::string &why) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    auto select = [&](int unit, long port) {
        current = find(unit);
        if (current == nullptr)
            current = &add(unit, static_cast<uint16_t>(port), bigEndian);
        described.push_back(current);
    };
    while (std::getline(file, line)) {
        ++number;
        std::istringstream in = StatementWords(line);
        std::string key;
        if (!(in >> key))
            continue;
        if (key == "unit" || key == "extension") {
            long unit = 0;
            if (key == "unit" && (!(in >> unit) || unit < 1 || unit > 16))
                return fail("bad unit line");
            // For an extension line unit is still 0, which selects its offset from the first port
            // instead of a numbered place.
            long port =
                unit == 0 ? firstPort_ + kExtensionOffset : LocalPlanPort(static_cast<int>(unit), firstPort_);
            if (std::string text; in >> text) {
                char *end = nullptr;
                port = std::strtol(text.c_str(), &end, 10);
                if (*end != '\0' || port < 0 || port > 65535)
                    return fail("bad port");
            }
            // This also rejects a unit 1 line after statements that had already created unit 1
            // implicitly.
            if (find(static_cast<int>(unit)) != nullptr)
                return fail("unit listed twice");
            select(static_cast<int>(unit), port);
            continue;
        }
        // Statements before the first unit line describe unit 1, so a single unit's configuration
        // loads without one.
        if (current == nullptr)
            select(1, LocalPlanPort(1, firstPort_));
        if (key == "disconnect") {
            std::string when, refuse;
            long count = 0;
            // A count of 0 is refused because script takes 0 as no trigger.
            if (!(in >> when >> count) || count <= 0 || (in >> refuse && refuse != "refuse"))
                return fail("bad disconnect line");
            DisconnectScript s;
            if (when == "after-requests")
                s.afterRequests = static_cast<uint32_t>(count);
            else if (when == "after-ms")
                s.afterMs = static_cast<uint32_t>(count);
            else
                return fail("bad disconnect line");
            s.refuseReconnects = refuse == "refuse";
            scripts_.emplace_back(current->number(), s);
            continue;
        }
        if (key == "reset") {
            std::string how;
            long ms = 0;
            ResetPolicy policy;
            if (in >> how && how == "forever")
                policy.forGood = true;
            else if (how == "down-ms" && in >> ms && ms >= 0)
                policy.downMs = static_cast<uint32_t>(ms);
            else
                return fail("bad reset line");
            policies_.emplace_back(current->number(), policy);
            continue;
        }
        std::string why;
        // The whole line is passed on, because the key has already been taken from in and
        // applyStatement reads it again.
        if (!current->link().applyStatement(line, why))
            return fail(why);
    }
    // Defaults wait until the end of the file, since module statements may follow other statements
    // of the same unit.
    for (EmulatedUnit *u : described)
        if (u->link().modules().empty())
            AddDefaultComposition(u->link(), u->number());
    return true;
}

// One unit that cannot listen stops the whole set. Scripts are applied only once all units are
// listening, so an after-ms time does not run while the file is read or the ports are opened.
bool UnitSet::start(std::string &error)
{
    for (auto &u : units_) {
        if (!u->start()) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(u->port());
            stop();
            return false;
        }
    }
    for (const auto &[unit, s] : scripts_)
        if (EmulatedUnit *u = find(unit))
            u->script(s);
    // Policies are applied in file order, so the last reset line of a unit wins.
    for (const auto &[unit, policy] : policies_)
        if (EmulatedUnit *u = find(unit))
            u->setResetPolicy(policy);
    return true;
}

void UnitSet::stop()
{
    for (auto &u : units_)
        u->stop();
}

} // namespace emulator
