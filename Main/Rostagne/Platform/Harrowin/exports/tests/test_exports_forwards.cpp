// The hardware entry points against a recording double of the communication
// library: the test program defines the CmIf* functions the forwards call,
// and so takes the place of the library's own (the program comes first in
// the symbol search). Each forward must call the function of its name once,
// with its arguments in their order, and return what it returned; the two
// filter-bank calls map the result.
#include "AmIf.h"
#include "CmIf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// An argument or result as a 64-bit word (pointers by address, signed
// values sign-extended).
template <typename T> uint64_t Word(T value)
{
    // The branches are chosen at compile time because the casts are not valid for each type. A
    // signed -2 becomes 0xFFFFFFFFFFFFFFFE, whatever its width, while an unsigned 32-bit value is
    // zero-extended.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_signed_v<T>)
        return static_cast<uint64_t>(static_cast<int64_t>(value));
    else
        return static_cast<uint64_t>(value);
}

// A made-up address that converts to any pointer type; never followed.
struct Ptr {
    uintptr_t address;
    // Lets one kind of literal stand for a handle, a data buffer, a string or a callback in the
    // table; the target type is deduced from the parameter it is passed to.
    template <typename T> operator T *() const { return reinterpret_cast<T *>(address); }
};
// A plain function is preferred over the template for a Ptr, so the expected side yields the bare
// address, the same word the double records once the Ptr has become a real pointer.
uint64_t Word(Ptr p)
{
    return p.address;
}

template <typename... A> std::vector<uint64_t> Words(A... args)
{
    // The braces select the vector's list constructor: one argument gives one element with that
    // value, not a vector of that length, and no arguments give an empty vector. They also fix the
    // evaluation order from left to right.
    return {Word(args)...};
}

// The way back from Word for a result. Narrowing to int32_t keeps the low 32 bits, so the word
// 0xFFFFFFFFFFFFFFFF becomes -1 again.
template <typename R> R FromWord(uint64_t word)
{
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(static_cast<uintptr_t>(word));
    else
        return static_cast<R>(word);
}

// One call as a double saw it: the full CmIf name and the arguments as words in parameter order.
struct Recorded {
    std::string name;
    std::vector<uint64_t> args;
};
// Filled by the doubles and read by the tests. It is global because the doubles must keep the
// library's C signatures and cannot be handed a place to record to. It has to be cleared before
// each forward that is checked.
std::vector<Recorded> g_calls;
// The word that the next double called will return, converted to its own result type. It must be
// set before the forward is called.
uint64_t g_answer = 0;

// The common body of the doubles. R cannot be deduced and is given by the macro; the argument
// types come from the double's declared parameters, so what is recorded is each value after its
// conversion to the communication function's types.
template <typename R, typename... A> R Note(const char *name, A... args)
{
    g_calls.push_back({name, Words(args...)});
    return FromWord<R>(g_answer);
}

} // namespace

// The double: one recording definition per communication function.
#define CM_DOUBLE(R, name, params, ...)                                                                      \
    extern "C" R name params                                                                                 \
    {                                                                                                        \
        return Note<R>(#name __VA_OPT__(, ) __VA_ARGS__);                                                    \
    }

// The names after the parameter list must repeat the parameters in declared order, since that
// order is what gets recorded and compared. A function without parameters leaves them out, and
// __VA_OPT__ then drops the comma as well. A double whose parameters differ from its prototype in
// CmIf.h does not compile, because two C functions cannot share a name.
CM_DOUBLE(int32_t, CmIfConnectionDisconnect, (HQVCONNECTION c), c)
CM_DOUBLE(int32_t, CmIfConnectionReconnect, (HQVCONNECTION c), c)
CM_DOUBLE(struct QVCOMPOSITEINFO *, CmIfGetCompositionInfo, (void))
CM_DOUBLE(struct QVUNITINF *, CmIfGetUnitInfo, (void *h), h)
CM_DOUBLE(struct QVSLOTINFO *, CmIfGetSlotInfo, (void *h), h)
CM_DOUBLE(struct QVCHANNELINFO *, CmIfGetChannelInfo, (HQVCHANNEL h), h)
CM_DOUBLE(struct QVLOGICINFO *, CmIfGetLogicInfo, (void *h), h)
CM_DOUBLE(HQVUNIT, CmIfGetUnit, (void *h), h)
CM_DOUBLE(HQVSLOT, CmIfGetSlot, (void *h), h)
CM_DOUBLE(HQVCONNECTION, CmIfGetConnection, (void *h), h)
CM_DOUBLE(int32_t, CmIfModuleSend, (HQVCONNECTION c, const void *b, uint32_t l, uint32_t t, uint32_t *s), c,
          b, l, t, s)
CM_DOUBLE(int32_t, CmIfModuleReceive, (HQVCONNECTION c, void *b, uint32_t l, uint32_t t, uint32_t *r), c, b,
          l, t, r)
CM_DOUBLE(int32_t, CmIfWriteModuleName, (HQVCONNECTION c, uint32_t m, const char *n), c, m, n)
CM_DOUBLE(int32_t, CmIfReadModuleName, (HQVCONNECTION c, uint32_t m, char *n), c, m, n)
CM_DOUBLE(int32_t, CmIfWriteModuleSerialNumber, (HQVCONNECTION c, uint32_t m, const char *s), c, m, s)
CM_DOUBLE(int32_t, CmIfReadModuleSerialNumber, (HQVCONNECTION c, uint32_t m, char *s), c, m, s)
CM_DOUBLE(int32_t, CmIfWriteModuleOption, (HQVCONNECTION c, uint32_t a, uint32_t b, uint32_t d), c, a, b, d)
CM_DOUBLE(int32_t, CmIfReadModuleAllOption, (HQVCONNECTION c, uint32_t m, struct QVOPTIONINFO *o), c, m, o)
CM_DOUBLE(int32_t, CmIfWriteModuleMACAddress, (HQVCONNECTION c, const uint8_t *m), c, m)
CM_DOUBLE(int32_t, CmIfReadModuleMACAddress, (HQVCONNECTION c, uint8_t *m), c, m)
CM_DOUBLE(int32_t, CmIfClearModuleCustomizeHistory, (HQVCONNECTION c, uint32_t m, uint16_t f), c, m, f)
CM_DOUBLE(int32_t, CmIfSetModuleMode, (HQVCONNECTION c, uint32_t m), c, m)
CM_DOUBLE(int32_t, CmIfResetModule, (HQVCONNECTION c), c)
CM_DOUBLE(int32_t, CmIfSetDipSW, (HQVCONNECTION c, uint32_t m, const uint16_t *w), c, m, w)
CM_DOUBLE(int32_t, CmIfGetDipSW, (HQVCONNECTION c, uint32_t m, uint16_t *w), c, m, w)
CM_DOUBLE(int32_t, CmIfSetHardwereVersion, (HQVCONNECTION c, uint32_t m, uint32_t i, const uint8_t *v), c, m,
          i, v)
CM_DOUBLE(int32_t, CmIfGetHardwereVersion, (HQVCONNECTION c, uint32_t m, uint32_t i, uint8_t *v), c, m, i, v)
CM_DOUBLE(int32_t, CmIfSetFPGAType, (HQVCONNECTION c, const uint8_t *a, const uint8_t *b), c, a, b)
CM_DOUBLE(int32_t, CmIfSetObjectName, (HQVCONNECTION c, uint32_t a, uint32_t k, uint32_t b, const char *n), c,
          a, k, b, n)
CM_DOUBLE(int32_t, CmIfReadObjectName, (HQVCONNECTION c, uint32_t a, uint32_t k, uint32_t b, char *n), c, a,
          k, b, n)
CM_DOUBLE(int32_t, CmIfWriteModuleParam, (HQVCHANNEL h, uint32_t n, struct QVPARAMITEM *i), h, n, i)
CM_DOUBLE(int32_t, CmIfWriteModuleParamPack, (HQVCHANNEL h, uint32_t n, struct QVPARAMITEM *i), h, n, i)
CM_DOUBLE(int32_t, CmIfReadModuleParam, (HQVCHANNEL h, uint32_t n, struct QVPARAMITEM *i), h, n, i)
CM_DOUBLE(int32_t, CmIfWriteModuleData, (HQVCHANNEL h, uint32_t n, const struct QVDATAITEM *i), h, n, i)
CM_DOUBLE(int32_t, CmIfReadModuleData, (HQVCHANNEL h, uint32_t n, struct QVDATAITEM *i), h, n, i)
CM_DOUBLE(int32_t, CmIfReadModuleDataEx,
          (HQVCONNECTION c, uint32_t m, uint32_t n, const struct QVDATAITEM *q, uint32_t *rn,
           struct QVDATAITEM *r),
          c, m, n, q, rn, r)
CM_DOUBLE(int32_t, CmIfReadMeasureData,
          (HQVCONNECTION c, uint32_t m, uint32_t n, const struct QVMEASUREREQUEST *q, uint32_t *rn,
           struct QVMEASURERESULT *r),
          c, m, n, q, rn, r)
CM_DOUBLE(struct QVLARGEDATAREQUEST *, CmIfRequestModuleLargeDataWrite,
          (HQVCHANNEL h, uint32_t t, uint32_t a, uint32_t b, void *d, uint32_t s, QVLARGEDATAPROC p,
           uint32_t u),
          h, t, a, b, d, s, p, u)
CM_DOUBLE(struct QVLARGEDATAREQUEST *, CmIfRequestModuleLargeDataRead,
          (HQVCHANNEL h, uint32_t t, uint32_t a, uint32_t b, void *d, uint32_t s, QVLARGEDATAPROC p,
           uint32_t u),
          h, t, a, b, d, s, p, u)
CM_DOUBLE(struct QVLARGEDATAREQUEST *, CmIfRequestModuleLargeDataTransfer, (struct QVLARGEDATAREQUEST * r), r)
CM_DOUBLE(int32_t, CmIfCancelModuleLargeDataTransfer, (struct QVLARGEDATAREQUEST * r), r)
CM_DOUBLE(int32_t, CmIfReadMonitorData, (HQVCONNECTION c, uint32_t *n, struct QVMONITORITEM *i), c, n, i)
CM_DOUBLE(int32_t, CmIfWriteModuleIO, (HQVCONNECTION c, uint32_t a, uint32_t v), c, a, v)
CM_DOUBLE(int32_t, CmIfReadModuleIO, (HQVCONNECTION c, uint32_t a, uint32_t *v), c, a, v)
CM_DOUBLE(int32_t, CmIfGetModuleRuntime, (HQVCONNECTION c, uint32_t i, uint32_t *v), c, i, v)
CM_DOUBLE(int32_t, CmIfResetModuleRuntime, (HQVCONNECTION c, uint32_t i), c, i)
CM_DOUBLE(int32_t, CmIfOperateModule, (HQVCONNECTION c, uint32_t o, uint32_t *v), c, o, v)
CM_DOUBLE(int32_t, CmIfInstructOperation, (HQVCONNECTION c, int32_t s, int32_t k, int32_t *st), c, s, k, st)
CM_DOUBLE(int32_t, CmIfInstructOperationList, (HQVCONNECTION c, uint32_t n, struct QVOPERATIONITEM *i), c, n,
          i)
CM_DOUBLE(int32_t, CmIfWriteLogicParam, (HQVCONNECTION c, uint32_t m, uint32_t n, struct QVPARAMITEM *i), c,
          m, n, i)
CM_DOUBLE(int32_t, CmIfWriteLogicData, (HQVCONNECTION c, uint32_t m, uint32_t n, const struct QVDATAITEM *i),
          c, m, n, i)
CM_DOUBLE(int32_t, CmIfReadLogicData, (HQVCONNECTION c, uint32_t m, uint32_t n, struct QVDATAITEM *i), c, m,
          n, i)
CM_DOUBLE(int32_t, CmIfIsEnableFPGASwitch, (void *h), h)
CM_DOUBLE(int32_t, CmIfIsPLDSubFlashVersionConflict, (void *h), h)
CM_DOUBLE(struct QVFPGAINFO *, CmIfGetSubFPGAInfo, (void *h), h)
CM_DOUBLE(int32_t, CmIfGetFXStartCondition, (void *h), h)
CM_DOUBLE(int32_t, CmIfGetLXStartCondition, (void *h), h)
CM_DOUBLE(int32_t, CmIfSetLXStartSet, (void *h, int32_t v), h, v)
CM_DOUBLE(int32_t, CmIfReadFilterBankData, (uint32_t a, uint8_t *d, uint32_t s), a, d, s)
CM_DOUBLE(int32_t, CmIfWriteFilterBankData, (uint32_t a, uint8_t *d, uint32_t s), a, d, s)

namespace
{

// One row of the table, built by FORWARD from a single argument list, so the call and the expected
// words cannot drift apart.
struct Forward {
    std::string name; // without the AmIf / CmIf prefix
    // Wraps the entry point so that results of different types, pointers and integers, all come
    // back as one word. It runs only when the loop calls it, after the answer for that row is set.
    std::function<uint64_t()> call;
    // The expected words, computed when the table is built and compared with what the double
    // recorded.
    std::vector<uint64_t> args;
};

// One row: the entry point called with these arguments; the double must see
// the same arguments, in the same order, under the same name.
#define FORWARD(name, ...)                                                                                   \
    Forward                                                                                                  \
    {                                                                                                        \
#name, [] { return Word(AmIf##name(__VA_ARGS__)); }, Words(__VA_ARGS__)                              \
    }

// Handles and buffers are made-up addresses, each argument of a row apart
// from the others; the connection and channel are handles the double knows.
const Ptr C{0xC0C0}, H{0xCA11};

// Covers the forwards that hand the result back unchanged; the two filter-bank calls alter it and
// have their own test below.
TEST(AmIfForwards, EachCallsItsCommunicationFunctionWithItsArgumentsAndReturnsItsResult)
{
    // Within a row the values differ by position, mostly 2 for the second argument, 3 or 0x3000
    // for the third and so on, so two swapped arguments show up as a mismatch. Negative values are
    // used only for int32_t parameters; passed to a uint32_t one, -2 would be recorded as
    // 0xFFFFFFFE and not match the sign-extended expected word.
    const std::vector<Forward> table = {
        FORWARD(ConnectionDisconnect, C),
        FORWARD(ConnectionReconnect, C),
        FORWARD(GetCompositionInfo),
        FORWARD(GetUnitInfo, H),
        FORWARD(GetSlotInfo, H),
        FORWARD(GetChannelInfo, H),
        FORWARD(GetLogicInfo, C),
        FORWARD(GetUnit, H),
        FORWARD(GetSlot, H),
        FORWARD(GetConnection, H),
        FORWARD(ModuleSend, C, Ptr{0x2000}, 3u, 4u, Ptr{0x5000}),
        FORWARD(ModuleReceive, C, Ptr{0x2000}, 3u, 4u, Ptr{0x5000}),
        FORWARD(WriteModuleName, C, 2u, Ptr{0x3000}),
        FORWARD(ReadModuleName, C, 2u, Ptr{0x3000}),
        FORWARD(WriteModuleSerialNumber, C, 2u, Ptr{0x3000}),
        FORWARD(ReadModuleSerialNumber, C, 2u, Ptr{0x3000}),
        FORWARD(WriteModuleOption, C, 2u, 3u, 4u),
        FORWARD(ReadModuleAllOption, C, 2u, Ptr{0x3000}),
        FORWARD(WriteModuleMACAddress, C, Ptr{0x2000}),
        FORWARD(ReadModuleMACAddress, C, Ptr{0x2000}),
        FORWARD(ClearModuleCustomizeHistory, C, 2u, uint16_t{0x1234}),
        FORWARD(SetModuleMode, C, 2u),
        FORWARD(ResetModule, C),
        FORWARD(SetDipSW, C, 2u, Ptr{0x3000}),
        FORWARD(GetDipSW, C, 2u, Ptr{0x3000}),
        FORWARD(SetHardwereVersion, C, 2u, 3u, Ptr{0x4000}),
        FORWARD(GetHardwereVersion, C, 2u, 3u, Ptr{0x4000}),
        FORWARD(SetFPGAType, C, Ptr{0x2000}, Ptr{0x3000}),
        FORWARD(SetObjectName, C, 2u, 3u, 4u, Ptr{0x5000}),
        FORWARD(ReadObjectName, C, 2u, 3u, 4u, Ptr{0x5000}),
        FORWARD(WriteModuleParam, H, 2u, Ptr{0x3000}),
        FORWARD(WriteModuleParamPack, H, 2u, Ptr{0x3000}),
        FORWARD(ReadModuleParam, H, 2u, Ptr{0x3000}),
        FORWARD(WriteModuleData, H, 2u, Ptr{0x3000}),
        FORWARD(ReadModuleData, H, 2u, Ptr{0x3000}),
        FORWARD(ReadModuleDataEx, C, 2u, 3u, Ptr{0x4000}, Ptr{0x5000}, Ptr{0x6000}),
        FORWARD(ReadMeasureData, C, 2u, 3u, Ptr{0x4000}, Ptr{0x5000}, Ptr{0x6000}),
        FORWARD(RequestModuleLargeDataWrite, H, 2u, 3u, 4u, Ptr{0x5000}, 6u, Ptr{0x7000}, 8u),
        FORWARD(RequestModuleLargeDataRead, H, 2u, 3u, 4u, Ptr{0x5000}, 6u, Ptr{0x7000}, 8u),
        FORWARD(RequestModuleLargeDataTransfer, Ptr{0x1000}),
        FORWARD(CancelModuleLargeDataTransfer, Ptr{0x1000}),
        FORWARD(ReadMonitorData, C, Ptr{0x2000}, Ptr{0x3000}),
        FORWARD(WriteModuleIO, C, 2u, 3u),
        FORWARD(ReadModuleIO, C, 2u, Ptr{0x3000}),
        FORWARD(GetModuleRuntime, C, 2u, Ptr{0x3000}),
        FORWARD(ResetModuleRuntime, C, 2u),
        FORWARD(OperateModule, C, 2u, Ptr{0x3000}),
        FORWARD(InstructOperation, C, -2, -3, Ptr{0x4000}),
        FORWARD(InstructOperationList, C, 2u, Ptr{0x3000}),
        FORWARD(WriteLogicParam, C, 2u, 3u, Ptr{0x4000}),
        FORWARD(WriteLogicData, C, 2u, 3u, Ptr{0x4000}),
        FORWARD(ReadLogicData, C, 2u, 3u, Ptr{0x4000}),
        FORWARD(IsEnableFPGASwitch, H),
        FORWARD(IsPLDSubFlashVersionConflict, H),
        FORWARD(GetSubFPGAInfo, H),
        FORWARD(GetFXStartCondition, H),
        FORWARD(GetLXStartCondition, H),
        FORWARD(SetLXStartSet, H, -2),
    };
    // Guards against a row being lost in an edit, which would otherwise go unnoticed; the number
    // has to be changed together with the table.
    ASSERT_EQ(table.size(), 58u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Forward &f = table[i];
        SCOPED_TRACE("AmIf" + f.name);
        // insert reports false for a name already in the set. Without this check a duplicated row
        // could hide a missing one, since the total would still be 58.
        EXPECT_TRUE(names.insert(f.name).second) << "listed twice";
        // Leaves only this row's call in the log, so that the size check below means exactly one
        // call.
        g_calls.clear();
        // The answers run from 0xA000 to 0xA039, are never zero and fit a positive int32_t as well
        // as a pointer. Row 3 must return 0xA003, so a forward that drops the result or returns a
        // fixed value fails.
        g_answer = 0xA000 + i; // each row's own answer
        EXPECT_EQ(f.call(), g_answer);
        // Ends the test if the count is wrong, because the lines below read the first entry, which
        // does not exist when nothing was called.
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].name, "CmIf" + f.name);
        // Compares number and order of the arguments as well as their values, because both sides
        // are whole vectors.
        EXPECT_EQ(g_calls[0].args, f.args);
    }
}

// The filter-bank entry points translate the communication result into their own small set of
// codes, but must still pass the arguments on untouched.
TEST(AmIfForwards, FilterBankCallsMapTheResult)
{
    struct Case {
        int32_t communication;
        int32_t mapped;
    };
    // Success stays 0 and 1002 becomes 3. The other results tried, among them 1 and the negative
    // -1, become 2, so 2 acts as the general failure code.
    const Case cases[] = {{0, 0}, {1002, 3}, {1207, 2}, {1210, 2}, {1, 2}, {-1, 2}};
    const Ptr data{0x2000};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.communication);
        // Both directions run through the same cases, so reading and writing must share one
        // mapping.
        for (const bool read : {true, false}) {
            g_calls.clear();
            // Word sign-extends the case value, so -1 travels through the 64-bit answer and comes
            // out of the double as -1 again.
            g_answer = Word(c.communication);
            const int32_t result =
                read ? AmIfReadFilterBankData(7, data, 9) : AmIfWriteFilterBankData(7, data, 9);
            EXPECT_EQ(result, c.mapped);
            ASSERT_EQ(g_calls.size(), 1u);
            EXPECT_EQ(g_calls[0].name, read ? "CmIfReadFilterBankData" : "CmIfWriteFilterBankData");
            // The literals 7 and 9 are signed here and unsigned in the double, but positive values
            // give the same word either way.
            EXPECT_EQ(g_calls[0].args, Words(7, data, 9));
        }
    }
}

} // namespace
