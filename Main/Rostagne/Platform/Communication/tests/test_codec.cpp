/*
 * Checks the wire codec from the bottom up: byte order conversion, bounded reading and writing,
 * frame headers, command and form tables, and the module record. Two shared converters, one that
 * reverses bytes and one that leaves them, run through the tests so that the same value can be
 * compared in both layouts. Frames are built by clearing the buffer and writing a header, then
 * filling the payload at its offset. Expected bytes, lengths and offsets are written out as
 * literals instead of being computed by the codec, so a change of layout shows up here.
 */
#include "codec/ByteIo.h"
#include "codec/Endian.h"
#include "codec/Frame.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

// True means bytes are reversed against host order. The literal frames below therefore assume a
// little-endian host, where reversing puts the most significant byte first on the wire.
const CQvEndian kBig(true);
const CQvEndian kLittle(false);

// Takes ints so that byte literals need no casts. The braces select the iterator-range
// constructor, because pointers cannot convert to uint8_t elements, and each int is narrowed on
// copying.
std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    return {v.begin(), v.end()};
}

} // namespace

TEST(Endian, ConvertsValuesAndBlocksAsOneUnit)
{
    EXPECT_EQ(kBig.ConvertLong(0x00000102u), 0x02010000u);
    EXPECT_EQ(kLittle.ConvertLong(0x00000102u), 0x00000102u);
    EXPECT_EQ(kBig.ConvertShort(0x1234), 0x3412);
    EXPECT_EQ(kLittle.ConvertShort(0x1234), 0x1234);

    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t out[8];
    // Eight bytes are turned round as one unit. Treating them as two 32-bit words would give 4 3 2
    // 1 8 7 6 5 instead.
    kBig.Convert(block, out, 8);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Bytes({8, 7, 6, 5, 4, 3, 2, 1}));
    kLittle.Convert(block, out, 8);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));

    // Source and destination are the same array here, so Convert has to swap; a plain forward copy
    // would read bytes it had already overwritten and give 3 2 3. The odd length also leaves a
    // middle byte that stays where it is.
    uint8_t inPlace[3] = {1, 2, 3};
    kBig.Convert(inPlace, inPlace, 3);
    EXPECT_EQ(std::vector<uint8_t>(inPlace, inPlace + 3), Bytes({3, 2, 1}));

    // Of the settings tried, only 0 selects reversal. An out-of-range value such as -7 behaves
    // like 1.
    EXPECT_TRUE(EndianFromSetting(0).Reverses());
    EXPECT_FALSE(EndianFromSetting(1).Reverses());
    EXPECT_FALSE(EndianFromSetting(-7).Reverses());
}

TEST(Frame, ModuleModeRequestInBothByteOrders)
{
    struct Case {
        const CQvEndian *endian;
        std::vector<uint8_t> expected;
    };
    // The 14 bytes are a two-byte packet type of 1, a four-byte body size, a four-byte command and
    // a four-byte payload. The body size leaves out the type and itself, so it is 14 - 6 = 8. The
    // payload 258 is 0x0102, which shows the byte order of the payload as well as of the header.
    const Case cases[] = {
        {&kBig, Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x01, 0x02})},
        {&kLittle,
         Bytes({0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00})},
    };
    for (const Case &c : cases) {
        // The filler makes a byte that nobody wrote visible as 0xEE in the comparison.
        std::vector<uint8_t> frame(14, 0xEE);
        ASSERT_TRUE(cmframe::MakeRequestHeader(frame, XCMD_MODULEMODE, frame.size(), *c.endian));
        // Must come after MakeRequestHeader, which clears the whole frame. Offset 10 is the first
        // byte after the request header (2 + 4 + 4).
        CmByteWriter(frame, *c.endian).Seek(10).U32(258);
        EXPECT_EQ(frame, c.expected);
    }
}

TEST(Frame, HeaderOnlyRequestAndResponseHeader)
{
    std::vector<uint8_t> req(10, 0xFF);
    ASSERT_TRUE(cmframe::MakeRequestHeader(req, XCMD_RMACADDRESS, 10, kBig));
    QVPACKETHEADER h{};
    ASSERT_TRUE(cmframe::ReadRequestHeader(req, kBig, h));
    EXPECT_EQ(h.wPacketType, 0x0001);
    // A request with no payload still has a body: 10 - 6 = 4 bytes, which is the command itself.
    EXPECT_EQ(h.dwBodySize, 4u);
    EXPECT_EQ(h.dwCommand, XCMD_RMACADDRESS);

    // The whole frame is cleared, so bytes a command does not fill are zero.
    std::vector<uint8_t> resp(20, 0xFF);
    ASSERT_TRUE(cmframe::MakeResponseHeader(resp, XCMD_RMACADDRESS, 20, kLittle));
    QVRESPONSEHEADER r{};
    ASSERT_TRUE(cmframe::ReadResponseHeader(resp, kLittle, r));
    EXPECT_EQ(r.wPacketType, 0x1000);
    // The response header adds a four-byte result and so takes 14 bytes. The body size is again
    // the frame length less six, 20 - 6 = 14.
    EXPECT_EQ(r.dwBodySize, 14u);
    EXPECT_EQ(r.lResult, 0);
    for (std::size_t i = 14; i < resp.size(); ++i)
        EXPECT_EQ(resp[i], 0) << i;

    // A buffer shorter than the frame, or a frame shorter than a header, is refused untouched.
    std::vector<uint8_t> small(8, 0xAB);
    EXPECT_FALSE(cmframe::MakeRequestHeader(small, XCMD_KEEPALIVE, 14, kBig));
    // The buffer is large enough this time, but a frame length of 9 cannot hold the ten-byte
    // header.
    EXPECT_FALSE(cmframe::MakeRequestHeader(req, XCMD_KEEPALIVE, 9, kBig));
    EXPECT_EQ(small, std::vector<uint8_t>(8, 0xAB));
}

TEST(Frame, TruncatedResponseHeaderIsRejectedAtEveryLength)
{
    std::vector<uint8_t> resp(14);
    ASSERT_TRUE(cmframe::MakeResponseHeader(resp, XCMD_KEEPALIVE, 14, kBig));
    // Tries 0 to 13 bytes, each one short of the 14-byte header by at least one, so a cut inside
    // any header field is covered.
    for (std::size_t n = 0; n < 14; ++n) {
        QVRESPONSEHEADER r{};
        EXPECT_FALSE(cmframe::ReadResponseHeader(std::span<const uint8_t>(resp).first(n), kBig, r)) << n;
    }
}

TEST(Frame, ResultMapping)
{
    // Results -1 to -4 map to 1300 minus the result, for example -3 to 1303. Zero is success, and
    // other values, positive ones included, become 1001. INT32_MIN is in the list because negating
    // it would overflow, so the range has to be checked before any arithmetic.
    const std::pair<int32_t, int> cases[] = {{0, 0},     {-1, 1301}, {-2, 1302}, {-3, 1303},       {-4, 1304},
                                             {-5, 1001}, {5, 1001},  {1, 1001},  {INT32_MIN, 1001}};
    for (auto [unit, code] : cases)
        EXPECT_EQ(cmframe::ResultToError(unit), code) << unit;
}

TEST(Frame, CommandTableIsConsistent)
{
    std::set<uint32_t> seen;
    uint32_t previous = 0;
    for (const CmCommandInfo &c : cmframe::Commands()) {
        EXPECT_TRUE(seen.insert(c.command).second) << c.name;
        // The table must be in strictly ascending order, and since the first comparison is against
        // 0, no command may be 0.
        EXPECT_GT(c.command, previous) << c.name;
        previous = c.command;
        EXPECT_EQ(c.name.substr(0, 5), "XCMD_");
        // Special commands have several forms with different lengths, so a length by command alone
        // means nothing for them. They are checked through the form table instead.
        if (c.request.kind != CmLength::Special) {
            EXPECT_GE(cmframe::FrameLength(c.request, 0, 0), cmframe::kRequestHeaderSize) << c.name;
            EXPECT_GE(cmframe::FrameLength(c.response, 0, 0), cmframe::kResponseHeaderSize) << c.name;
        }
        // Compares addresses: the lookup has to return the table's own entry, not a copy.
        EXPECT_EQ(cmframe::FindCommand(c.command), &c);
    }
    EXPECT_EQ(cmframe::FindCommand(0x9999), nullptr);

    const auto *item = cmframe::FindCommand(XCMD_SITEM);
    // Three items at eight bytes each follow the fixed 18 bytes, 42 in all.
    EXPECT_EQ(cmframe::FrameLength(item->request, 3, 0), 18u + 24u);
    const auto *write = cmframe::FindCommand(XCMD_WRITEDATA);
    // The last argument is already the byte total for both items, so it is added once and not
    // multiplied by the item count.
    EXPECT_EQ(cmframe::FrameLength(write->request, 2, 2 * (4 + 4)), 22u + 16u);
    EXPECT_EQ(cmframe::FrameLength(cmframe::FindCommand(XCMD_SETHWVERSION)->request, 0, 0), 21u);
}

// The lengths the session and the emulator size their frames by, for the
// commands whose rules count items or data and for every multi-form command.
TEST(Frame, LengthsByCommandAndForm)
{
    struct Case {
        const char *what;
        std::size_t got, expected;
    };
    using cmframe::CmForm;
    // Most lengths are a fixed part plus a count times an item size, such as 18 + 4 * 8 = 50 for
    // the reply to four items. Zero means that no length can be given, either because the command
    // is unknown or because its form has to be named. A full chunk is 1024 bytes longer than a
    // cancel chunk, 1049 against 25.
    const Case cases[] = {
        {"read all options reply", cmframe::ResponseLength(XCMD_RALLOPTION), 424},
        {"module info reply head", cmframe::ResponseLength(XCMD_MODULEINFO), 18},
        {"module record", cmframe::AnnouncedRecordSize(XCMD_MODULEINFO), 539},
        {"monitor entry", cmframe::AnnouncedRecordSize(XCMD_MONITOR), 6},
        {"read data ex: L bytes", cmframe::AnnouncedRecordSize(XCMD_READDATAEX), 0},
        {"fixed reply announces nothing", cmframe::AnnouncedRecordSize(XCMD_KEEPALIVE), 0},
        {"read items, 4", cmframe::ResponseLength(XCMD_RITEM, 4), 18 + 32},
        {"read data request, 3", cmframe::RequestLength(XCMD_READDATA, 3, 99), 18 + 6},
        {"read data reply, sum 20", cmframe::ResponseLength(XCMD_READDATA, 3, 20), 22 + 20},
        {"read measure request, 2", cmframe::RequestLength(XCMD_READMEASURE, 2), 18 + 24},
        {"unknown command", cmframe::RequestLength(0x9999), 0},
        {"several forms: by form only", cmframe::RequestLength(XCMD_LARGEDATA), 0},
        {"operate module", cmframe::RequestLength(CmForm::OperationSingle), 14},
        {"operate module reply", cmframe::ResponseLength(CmForm::OperationSingle), 18},
        {"operation list, 3", cmframe::RequestLength(CmForm::OperationList, 3), 14 + 24},
        {"operation list reply, 3", cmframe::ResponseLength(CmForm::OperationList, 3), 18 + 36},
        {"write start", cmframe::RequestLength(CmForm::LargeWriteStart), 24},
        {"write reply", cmframe::ResponseLength(CmForm::LargeWriteStart), 22},
        {"full chunk", cmframe::RequestLength(CmForm::LargeWriteChunk, 0, cmframe::kLargeChunkMax), 1049},
        {"cancel chunk", cmframe::RequestLength(CmForm::LargeWriteChunk, 0, 0), 25},
        {"read start", cmframe::RequestLength(CmForm::LargeReadStart), 32},
        {"read start reply", cmframe::ResponseLength(CmForm::LargeReadStart), 14},
        {"chunk request", cmframe::RequestLength(CmForm::LargeReadChunk), 18},
        {"chunk reply head", cmframe::ResponseLength(CmForm::LargeReadChunk), 29},
        {"cancel request reply", cmframe::ResponseLength(CmForm::LargeReadCancel), 14},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // Each form must belong to a command in the table, as the lookup result is dereferenced
    // directly, and that command must be marked Special so that its length is not taken by command
    // alone.
    for (const cmframe::CmFormInfo &f : cmframe::Forms()) {
        EXPECT_EQ(&cmframe::FindForm(f.form), &f);
        EXPECT_EQ(cmframe::FindCommand(f.command)->request.kind, CmLength::Special);
    }
}

TEST(Frame, SharedLimitsRefuseBeforeSending)
{
    struct Case {
        uint32_t command;
        std::size_t items, sum;
        int expected;
    };
    // The cases sit on both sides of each limit: 185 items pass and 186 give 1002, 1500 data bytes
    // pass and 1501 give 1002. Read measure stops earlier, at 125 items, which at 12 bytes each is
    // 1500 bytes. Either limit is enough to refuse, as with 186 items of only 10 bytes. Keep-alive
    // carries no items, so no limit applies to it.
    const Case cases[] = {
        {XCMD_SITEM, 185, 0, 0},          {XCMD_SITEM, 186, 0, 1002},       {XCMD_RITEM, 186, 0, 1002},
        {XCMD_OPERATION, 186, 0, 1002},   {XCMD_WRITEDATA, 1, 1500, 0},     {XCMD_WRITEDATA, 1, 1501, 1002},
        {XCMD_READDATA, 2, 1501, 1002},   {XCMD_READDATAEX, 186, 10, 1002}, {XCMD_READMEASURE, 125, 0, 0},
        {XCMD_READMEASURE, 126, 0, 1002}, {XCMD_KEEPALIVE, 1000, 5000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cmframe::CheckLimits(c.command, c.items, c.sum), c.expected)
            << std::hex << c.command << std::dec << " n=" << c.items << " sum=" << c.sum;
}

TEST(ByteIo, ReadsAndWritesNeverLeaveTheBuffer)
{
    std::vector<uint8_t> buf(6);
    CmByteWriter w(buf, kBig);
    w.U32(0x01020304).U16(0x0506);
    EXPECT_TRUE(w.Ok());
    // The buffer is exactly full after 4 + 2 bytes. The seventh is dropped and recorded in Ok, and
    // the bytes already written stay as they are.
    w.U8(7);
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(buf, Bytes({1, 2, 3, 4, 5, 6}));

    CmByteReader r(buf, kBig);
    // Reads 2 + 4 bytes where 4 + 2 were written, so the result depends on the byte layout and not
    // on matching calls.
    EXPECT_EQ(r.U16(), 0x0102);
    EXPECT_EQ(r.U32(), 0x03040506u);
    EXPECT_TRUE(r.Ok());
    // A read past the end yields 0 and clears Ok, so callers can read a whole group of fields and
    // check once.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Ok());

    CmByteReader little(buf, kLittle);
    EXPECT_EQ(little.U32(), 0x04030201u);
    // The nines prove that a failed Raw zeroes the whole destination; it neither leaves old
    // contents nor copies the two bytes that remain.
    uint8_t out[4] = {9, 9, 9, 9};
    little.Raw(out, 4); // only two bytes left
    EXPECT_FALSE(little.Ok());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Bytes({0, 0, 0, 0}));

    std::vector<uint8_t> wide(8);
    CmByteWriter(wide, kBig).U64(0x0102030405060708ull);
    EXPECT_EQ(wide, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(CmByteReader(wide, kBig).U64(), 0x0102030405060708ull);
}

#include "codec/ModuleRecord.h"

#include <cstring>

TEST(ModuleRecord, NameFieldsLoseOnlyTrailingBlanks)
{
    struct Case {
        // Ten characters of field plus room for the terminator that a string literal brings along.
        const char field[11];
        const char *expected;
    };
    // Zero bytes count as blanks at the end of a field, so X, Y followed by a mix of both becomes
    // XY, while a blank between letters stays. A field of ten letters has no terminator of its
    // own, so the output needs eleven bytes.
    const Case cases[] = {
        {"ABC       ", "ABC"},
        {"A B       ", "A B"},
        {"          ", ""},
        {"ABCDEFGHIJ", "ABCDEFGHIJ"},
        {{'X', 'Y', ' ', 0, ' ', 0, 0, 0, 0, 0, 0}, "XY"},
    };
    for (const Case &c : cases) {
        char out[11];
        cmrecord::TrimName(reinterpret_cast<const uint8_t *>(c.field), out);
        EXPECT_STREQ(out, c.expected) << c.field;
    }
}

TEST(ModuleRecord, FieldsAtTheirOffsetsInBothByteOrders)
{
    // Mostly sets the last element of each array, so a wrong element size or count moves the value
    // away from the offset checked below.
    QVMODULEINFO in{};
    in.lSlotNumber = 3;
    in.lChannelNumber = 1;
    in.lChannelCount = 4;
    std::strcpy(in.szModuleName, "MOD");
    std::strcpy(in.szSerialNumber, "S1");
    in.aHardwareVersion[2] = 0x33;
    in.aFPGAInfo[6].nFPGANumber = 0x0607;
    in.aFPGAInfo[6].lCustomizeHistory = -2;
    in.aPLDInfo[0].aFPGAVersion[0] = 0x44;
    in.aOptionInfo[9].aFPGAInfo[3].nFPGANumber = 0x0903;
    in.aDipSW[2] = 0xBEEF;
    in.aMacAddress[5] = 0x66;
    in.ulIPAddress = 0x0A000001;
    for (const CQvEndian *e : {&kBig, &kLittle}) {
        std::vector<uint8_t> raw(cmrecord::kModuleRecordSize);
        ASSERT_TRUE(cmrecord::WriteModuleRecord(in, raw, *e));
        CmByteReader r(raw, *e);
        EXPECT_EQ(r.Seek(8).U32(), 4u);
        EXPECT_EQ(raw[12], 'M');
        EXPECT_EQ(raw[21], ' ') << "names are padded with blanks";
        EXPECT_EQ(raw[34], 0x33);
        // The seven FPGA entries start at 35 and take nine bytes each, so entry 6 is at 89 and its
        // history field five bytes further on. They end at 98, where the PLD block begins.
        EXPECT_EQ(r.Seek(35 + 6 * 9).U16(), 0x0607);
        EXPECT_EQ(r.Seek(35 + 6 * 9 + 5).I32(), -2);
        EXPECT_EQ(raw[98 + 2], 0x44);
        // Option entries are 41 bytes: five of their own and four FPGA entries of nine. The last
        // FPGA entry of option 9 is thus at 107 + 369 + 5 + 27 = 508, and the option block ends at
        // 517.
        EXPECT_EQ(r.Seek(107 + 9 * 41 + 5 + 3 * 9).U16(), 0x0903);
        EXPECT_EQ(r.Seek(517 + 4).U16(), 0xBEEF);
        EXPECT_EQ(raw[534], 0x66);
        EXPECT_EQ(r.Seek(535).U32(), 0x0A000001u);

        QVMODULEINFO out;
        ASSERT_TRUE(cmrecord::ReadModuleRecord(raw, *e, out));
        // Compares slot, channel and channel count in one go, which relies on the three 32-bit
        // members lying next to each other in the struct.
        EXPECT_EQ(std::memcmp(&in.lSlotNumber, &out.lSlotNumber, 12), 0);
        EXPECT_STREQ(out.szModuleName, "MOD");
        EXPECT_STREQ(out.szSerialNumber, "S1");
        EXPECT_EQ(out.aFPGAInfo[6].lCustomizeHistory, -2);
        EXPECT_EQ(out.aOptionInfo[9].aFPGAInfo[3].nFPGANumber, 0x0903);
        EXPECT_EQ(out.aDipSW[2], 0xBEEF);
        EXPECT_EQ(out.ulIPAddress, 0x0A000001u);

        // One byte less than the 539 of a full record. The output still holds the values of the
        // good read, so the zero below shows that failure clears it.
        EXPECT_FALSE(cmrecord::ReadModuleRecord(std::span<const uint8_t>(raw).first(538), *e, out));
        EXPECT_EQ(out.lSlotNumber, 0) << "a short record is cleared";
    }
}
