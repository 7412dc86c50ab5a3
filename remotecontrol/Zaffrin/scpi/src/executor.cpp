/*
 * Carries out a parsed unit or says who else must. execute passes manager units on, turns parse
 * errors into reports to the status model, and sends the rest by number to the common or the
 * internal commands. These work on the StatusModel alone and hand back an Execution with an
 * action, an error or a response text.
 */
#include "scpi/executor.h"

#include "scpi/errors.h"

namespace scpi
{

namespace
{

Execution reply(std::string text)
{
    Execution e;
    e.has_response = true;
    e.response = std::move(text);
    return e;
}

Execution reply(int value)
{
    return reply(std::to_string(value));
}

// The reduced number goes both to the model and into the result, so the two agree.
Execution reported(StatusModel &model, int number)
{
    Reduced r = reduce_error(number);
    model.report_error(r.number);
    Execution e;
    e.action = Execution::Action::Error;
    e.error = r.number;
    return e;
}

Execution common(StatusModel &model, const ParseResult &p)
{
    switch (p.number) {
    // Nothing is done to the model here; the Notice action passes the command to the caller.
    case kRst:
    case kTrg: {
        Execution e;
        e.action = Execution::Action::Notice;
        return e;
    }
    case kWai:
        return {};
    case kOpc:
        model.set_esr_bits(kEsrOpc);
        return {};
    case kOpcQuery:
        return reply("1");
    case kCls:
        model.cls();
        return {};
    case kEse:
        model.set_ese_command(int(p.value));
        return {};
    case kEseQuery:
        return reply(model.ese_value());
    case kEsrQuery:
        return reply(model.read_and_clear_esr());
    case kSre:
        model.set_sre_command(int(p.value));
        return {};
    case kSreQuery:
        return reply(model.sre_value());
    case kStbQuery:
        return reply(model.stb());
    // *IDN? and *OPT? arrive here: their replies do not come from the status model.
    default: {
        Execution e;
        e.action = Execution::Action::ManagerCommon;
        return e;
    }
    }
}

Execution internal(StatusModel &model, const ParseResult &p)
{
    int v = 0;
    bool ok = true;
    switch (p.number) {
    case kSystVersion:
        return reply("1999.0");
    case kSystError:
        return reply(model.next_error());
    case kStatPreset:
        model.preset();
        return {};
    case kStatEvent:
        ok = model.event_query(p.register_path, &v);
        break;
    case kStatCondition:
        ok = model.condition_query(p.register_path, &v);
        break;
    // A setting that succeeds returns at once without a response; only queries go on to the reply
    // of v at the end.
    case kStatEnable:
        ok = model.set_enable(p.register_path, int(p.value));
        if (ok)
            return {};
        break;
    case kStatEnableQuery:
        ok = model.register_value(p.register_path, &RegisterValues::enable, &v);
        break;
    case kStatPtr:
    case kStatNtr:
        ok = model.set_filter(p.register_path,
                              p.number == kStatPtr ? &RegisterValues::ptr : &RegisterValues::ntr,
                              int(p.value));
        if (ok)
            return {};
        break;
    case kStatPtrQuery:
        ok = model.register_value(p.register_path, &RegisterValues::ptr, &v);
        break;
    case kStatNtrQuery:
        ok = model.register_value(p.register_path, &RegisterValues::ntr, &v);
        break;
    default:
        ok = false;
        break;
    }
    if (!ok)
        return reported(model, -113); // no such register
    return reply(v);
}

} // namespace

Execution execute(StatusModel &model, const ParseResult &p)
{
    // This test must stay ahead of the error test: parse_unit marks manager units with -113, which
    // would otherwise be reported as an undefined header instead of the unit being forwarded.
    if (p.kind == UnitKind::Manager) {
        Execution e;
        e.action = Execution::Action::ToManager;
        return e;
    }
    if (p.code != 0 || p.scpi_number != 0)
        return reported(model, p.scpi_number != 0 ? p.scpi_number : number_for_code(p.code));
    return p.kind == UnitKind::Common ? common(model, p) : internal(model, p);
}

} // namespace scpi
