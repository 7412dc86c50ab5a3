// The rules of error and alarm insertion that the remote commands and the
// error/alarm dialog share: which PCS error rates, timings and alternate
// lengths each PCS error type allows, and how a parameter set is brought
// back inside them. Qt-free.
#pragma once

#include "app/EthernetParams.h"

#include <cstdint>

namespace framework
{
class TParamMgr;
}

namespace ethernet
{

// Values of ID_ERROR_ALARM_TYPE.
enum TErrorAlarmKind : int { eaEthernetFrame = 0, eaPcsError = 1, eaPcsAlarm = 2 };

// Values of ID_PCS_ERROR_TYPE.
enum TPcsErrorType : int {
    pcsInvSh00 = 0,
    pcsInvSh11 = 1,
    pcsInvMarker = 2,
    pcsBip = 3,
    pcsInvBt00 = 4,
    pcsInvBt2d = 5,
    pcsInvBt33 = 6,
    pcsInvBt66 = 7,
};
inline constexpr int kPcsErrorTypeCount = 8;

// Values of ID_PCS_ERROR_TIMING.
enum TPcsErrorTiming : int { ptSingle = 0, ptBurst = 1, ptAlternate = 2, ptRate = 3, ptAll = 4 };

// A PCS error rate is (74 / 100) x 10^-e with e between Min and Max.
struct TPcsRateExponents {
    int Min;
    int Max;
    int Preferred;
};

// By PCS error type; a type outside 0..7 gets the limits of the invalid
// block types (the narrowest timing rule too).
TPcsRateExponents PcsRateExponents(int pcs_type);
// The largest 74 at exponent e: 740 for BIP at e = 6, 100 at e = 0, else 999.
int PcsRateFracLimit(int pcs_type, int exponent);
// The largest 73 "Timing Alternate Normal" by PCS error type in the build of
// `startup_mode` (0 is the 100GbE build). The invalid block types have a
// limit above 73's own maximum: the parameter's range binds there.
std::int64_t AlternateNormalLimit(int pcs_type, int startup_mode);
// The limit for the set's PCS error type in the build the set was made for.
std::int64_t AlternateNormalLimit(const framework::TParamMgr &params);
// Burst, Alternate, Rate and All are for the types outside 4..7; the invalid
// block type errors insert Single only.
bool PcsTimingAllowed(int pcs_type, int timing);

// Only while 64 is PCS Error: a timing the PCS error type does not allow
// becomes Single; 73 is lowered to AlternateNormalLimit; an exponent (75)
// outside the type's exponents becomes the smallest one; 74 is lowered to
// PcsRateFracLimit at that exponent. Values are only ever lowered.
void ConstrainErrorAlarm(framework::TParamMgr &params);

} // namespace ethernet
