/*
 * Works out what each PCS error type permits and pushes a parameter set back inside those limits.
 * The query functions mostly take plain numbers, so a caller can ask for a limit without a
 * parameter set. ConstrainErrorAlarm reads the set, asks them and writes the corrections. Types
 * outside the table are treated like the invalid block types.
 */
#include "app/ErrorAlarmRules.h"

#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <array>

namespace ethernet
{

using namespace framework;

namespace
{

constexpr std::array<TPcsRateExponents, kPcsErrorTypeCount> kRateExponents = {{
    {0, 8, 5},  // INV_SH00
    {0, 8, 5},  // INV_SH11
    {0, 4, 2},  // INV_MARKER
    {6, 10, 8}, // BIP
    {0, 9, 5},  // INV_BT00
    {0, 9, 5},  // INV_BT2D
    {0, 9, 5},  // INV_BT33
    {0, 9, 5},  // INV_BT66
}};

bool IsInvalidBlockType(int pcs_type)
{
    return pcs_type < pcsInvSh00 || pcs_type >= pcsInvBt00;
}

int StartupModeOf(const TParamMgr &params)
{
    if (const auto *mode = dynamic_cast<const TListParameter *>(params.FindFromID(ID_STARTUP_MODE)))
        return mode->SelectedIndex();
    // A missing or non-list parameter counts as mode 0, the 100GbE build.
    return 0;
}

// Sets the integer `id` to `limit` when it holds more.
void LowerIntParam(TParamMgr &params, std::uint16_t id, std::int64_t limit)
{
    if (params.FindFromID(id) != nullptr && params.GetIntValue(id, 0) > limit)
        params.SetIntValue(id, limit);
}

} // namespace

TPcsRateExponents PcsRateExponents(int pcs_type)
{
    // Types 4 to 7 and unknown ones share the row of pcsInvBt00, so the index never leaves the
    // table and a change for them belongs in that row.
    return kRateExponents[static_cast<std::size_t>(IsInvalidBlockType(pcs_type) ? pcsInvBt00 : pcs_type)];
}

int PcsRateFracLimit(int pcs_type, int exponent)
{
    // 740 at e = 6 caps the BIP rate at 7.4 x 10^-6; 100 at e = 0 caps a rate at 1.0.
    if (pcs_type == pcsBip && exponent == 6)
        return 740;
    return exponent == 0 ? 100 : 999;
}

std::int64_t AlternateNormalLimit(int pcs_type, int startup_mode)
{
    const bool build100g = startup_mode == 0;
    switch (pcs_type) {
    case pcsInvSh00:
    case pcsInvSh11:
        return build100g ? 7812500 : 156250000;
    case pcsInvMarker:
    case pcsBip:
        return build100g ? 4768 : 9537;
    default:
        return 1562500000;
    }
}

std::int64_t AlternateNormalLimit(const TParamMgr &params)
{
    return AlternateNormalLimit(static_cast<int>(params.GetIntValue(ID_PCS_ERROR_TYPE, 0)),
                                StartupModeOf(params));
}

bool PcsTimingAllowed(int pcs_type, int timing)
{
    return timing == ptSingle || !IsInvalidBlockType(pcs_type);
}

void ConstrainErrorAlarm(TParamMgr &params)
{
    if (params.GetIntValue(ID_ERROR_ALARM_TYPE, -1) != eaPcsError)
        return;
    const int type = static_cast<int>(params.GetIntValue(ID_PCS_ERROR_TYPE, 0));
    if (!PcsTimingAllowed(type, static_cast<int>(params.GetIntValue(ID_PCS_ERROR_TIMING, ptSingle))))
        params.SetIntValue(ID_PCS_ERROR_TIMING, ptSingle);
    LowerIntParam(params, ID_ALTERNATE_NORMAL, AlternateNormalLimit(params));
    const TPcsRateExponents exponents = PcsRateExponents(type);
    if (auto *exp = dynamic_cast<TListParameter *>(params.FindFromID(ID_ERROR_RATE_EXP))) {
        // The exponent is settled before the fraction because the fraction's limit depends on it:
        // INV_SH00 with 900 at E-9 becomes E-0, then 100.
        if (exp->SelectedIndex() < exponents.Min || exp->SelectedIndex() > exponents.Max)
            exp->SetSelectedIndex(exponents.Min);
        LowerIntParam(params, ID_ERROR_RATE_FRAC, PcsRateFracLimit(type, exp->SelectedIndex()));
    }
}

} // namespace ethernet
