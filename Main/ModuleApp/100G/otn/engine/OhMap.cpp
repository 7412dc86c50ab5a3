// The overhead byte map of the HO and LO layers, the overhead code texts and
// the byte formatters.
#include "otn/engine/CalcOTN.h"

#include "framework/CommonParams.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace otn
{

namespace
{

// Starting flags for every cell of a presettable field; Build later clears or narrows them for
// single cells, so these are not always the final flags.
constexpr TOhLabelFlags kBothFlags{ofPreset, ofOverwrite};

// Lays fields end to end over a grid of 4 rows by 16 columns, moving a 1-based cursor. Each cell
// points at its entry in the structure's own Labels, so those entries must stay where they are
// once cells refer to them.
class TOhBuilder
{
  public:
    explicit TOhBuilder(TOhStructure &s) : FS(s) {}

    // The order of calls is the layout: a field starts where the previous one ended. Its cells all
    // go into the current row, so widths must add up to exactly 16 per row. Nothing checks this.
    void AddOhLabel(int width, const char *name, bool presettable, TOhLabelKind kind = olOther, int tcm = 0)
    {
        TOhLabelInfo &label = FS.Labels[static_cast<std::size_t>(FS.LabelCount++)];
        label.Name = name;
        label.Row = FRow;
        label.Col = FCol;
        label.Width = width;
        label.Kind = kind;
        label.TcmNo = tcm;
        // The second byte of SM, TCMi and PM is the BIP-8 parity byte in G.709. It gets neither
        // flag, even though the bytes on both sides of it are presettable.
        const bool bip = kind == olSM || kind == olTCM || kind == olPM;
        for (int i = 0; i < width; ++i) {
            TOhByteInfo &cell = Cell(FRow, FCol + i);
            cell.Label = &label;
            cell.Index = i;
            cell.Flags = presettable && !(bip && i == 1) ? kBothFlags : TOhLabelFlags{};
        }
        FCol += width;
        // Row 1 of the HO layer is 6+1+3+2+2+1+1 = 16 columns, so the cursor reaches 17 here and
        // moves on to row 2, column 1.
        if (FCol > 16) {
            FCol = 1;
            ++FRow;
        }
    }

    void AddTcmLabel(int n)
    {
        // The empty entry 0 lets the TCM number index the table directly; n must be 1 to 6.
        static const char *const names[] = {"", "TCM1", "TCM2", "TCM3", "TCM4", "TCM5", "TCM6"};
        AddOhLabel(3, names[n], true, olTCM, n);
    }

    // Renames the field covering a cell and sets that cell's flags.
    void RenameOhByte(int row, int col, const char *name, TOhLabelFlags flags)
    {
        // The cell's label pointer is turned back into an index into Labels. The new name applies
        // to the whole field, but the flags only to this cell, so the callers use it on one-byte
        // fields.
        TOhByteInfo &cell = Cell(row, col);
        FS.Labels[static_cast<std::size_t>(cell.Label - FS.Labels.data())].Name = name;
        cell.Flags = flags;
    }

    TOhByteInfo &Cell(int row, int col)
    {
        // Callers count rows and columns from 1, the arrays from 0. There is no range check here,
        // unlike in GetOhByte.
        return FS.Bytes[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
    }

  private:
    TOhStructure &FS;
    int FRow = 1;
    int FCol = 1;
};

// Places all fields first and adjusts single cells afterwards, because AddOhLabel sets the flags
// and would undo earlier changes. The structure must be fresh, since labels are appended at
// LabelCount.
void Build(TOhStructure &s, const TLayerModel &model, bool ho)
{
    const bool odtu = model.ValidLayers.Contains(mlOdtu);
    const bool ethernet =
        model.ClientType == mc100GbE || model.ClientType == mc10GbE || model.ClientType == mc1GbE;
    // Selects the justification bytes in columns 15 and 16. 0 means none, 1 (HO with ODTU or an
    // Ethernet client) and 2 (LO ODU0) mean JC1 to JC6, and 3 (LO ODU2e) means JC1 to JC3 only.
    int e = 0;
    if (ho)
        e = odtu || ethernet ? 1 : 0;
    else
        e = model.LoType == mtOdu0 ? 2 : model.LoType == mtOdu2e ? 3 : 0;

    TOhBuilder b(s);
    // Row 1.
    b.AddOhLabel(6, "FAS", true);
    // On OTU4 the sixth FAS byte is where G.709 puts the logical lane marker of multilane
    // interfaces. Here it loses both flags while the other five FAS bytes keep them.
    if (ho && model.OtuType == mtOTU4 && e < 2)
        b.Cell(1, 6).Flags = {};
    b.AddOhLabel(1, "MFAS", false);
    if (ho) {
        b.AddOhLabel(3, "SM", true, olSM);
        b.AddOhLabel(2, "GCC0", true);
        b.AddOhLabel(2, "RES", true);
    } else {
        // The LO layer has no OTU overhead of its own. The seven stuff bytes take the same width
        // as SM, GCC0 and RES (3+2+2), so the columns after them line up in both layers.
        b.AddOhLabel(7, "Fixed Stuff", false);
    }
    // Columns 15 and 16 of rows 1 to 3 are separate one-byte fields, not one RES of width 2, so
    // that each can be renamed to its own JC byte below.
    b.AddOhLabel(1, "RES", true);
    b.AddOhLabel(1, "RES", true);
    // Row 2.
    b.AddOhLabel(2, "RES", true);
    b.AddOhLabel(1, "PM&TCM", false);
    b.AddOhLabel(1, "TCM/ACT", true);
    b.AddTcmLabel(6);
    b.AddTcmLabel(5);
    b.AddTcmLabel(4);
    b.AddOhLabel(1, "FTFL", true, olFTFL);
    b.AddOhLabel(1, "RES", true);
    b.AddOhLabel(1, "RES", true);
    // Row 3.
    b.AddTcmLabel(3);
    b.AddTcmLabel(2);
    b.AddTcmLabel(1);
    b.AddOhLabel(3, "PM", true, olPM);
    b.AddOhLabel(2, "EXP", true);
    b.AddOhLabel(1, "RES", true);
    b.AddOhLabel(1, "RES", true);
    // Row 4.
    b.AddOhLabel(2, "GCC1", true);
    b.AddOhLabel(2, "GCC2", true);
    b.AddOhLabel(4, "APS/PCC", true);
    b.AddOhLabel(6, "RES", true);
    // 2+2+4+6 = 14 columns precede it, which puts PSI at row 4, column 15.
    b.AddOhLabel(1, "PSI", true, olPSI);
    if (!ho && model.LoType == mtOdu2e)
        b.AddOhLabel(1, "NJO", false);
    else if (ho && odtu)
        b.AddOhLabel(1, "OMFI", false);
    else
        b.AddOhLabel(1, "RES", true);

    // Justification control bytes.
    if (e != 0) {
        // The empty flag set also withdraws the preset and overwrite flags these cells received as
        // RES.
        b.RenameOhByte(1, 16, "JC1", {});
        b.RenameOhByte(2, 16, "JC2", {});
        b.RenameOhByte(3, 16, "JC3", {});
    }
    if (e == 1 || e == 2) {
        b.RenameOhByte(1, 15, "JC4", {});
        b.RenameOhByte(2, 15, "JC5", {});
        b.RenameOhByte(3, 15, "JC6", {});
    }
    // The JC cells have no flags left by now, so this affects the remaining cells of the two
    // columns. With e = 1, for example, PSI goes from both flags to ofPreset only; with e = 3 the
    // RES cells in column 15 are narrowed the same way.
    if (e != 0)
        for (int row = 1; row <= 4; ++row)
            for (int col = 15; col <= 16; ++col)
                b.Cell(row, col).Flags.Exclude(ofOverwrite);
    s.Valid = true;
}

// One structure per startup mode and overhead layer, built on first request
// and kept: the pointers handed out stay valid for the life of the process.
const TOhStructure *Structure(int mode, bool ho)
{
    static std::mutex lock;
    static std::array<std::array<std::unique_ptr<TOhStructure>, 2>, framework::kStartupModeCount> built;
    // An unknown mode shares the structures of mode 0 instead of indexing outside the table.
    if (mode < 0 || mode >= framework::kStartupModeCount)
        mode = 0;
    // Held through the build as well, so two threads asking at once cannot both fill the slot and
    // free a structure whose pointer was already handed out.
    const std::lock_guard<std::mutex> guard(lock);
    auto &slot = built[static_cast<std::size_t>(mode)][ho ? 0 : 1];
    if (!slot) {
        auto s = std::make_unique<TOhStructure>();
        Build(*s, LayerModelOf(mode), ho);
        // Stored only after Build has finished; if building throws, the slot stays empty and the
        // next request tries again.
        slot = std::move(s);
    }
    return slot.get();
}

// A code range with both ends included; a single code has First equal to Last.
struct TCodeText {
    int First;
    int Last;
    const char *Text;
};

// The first matching row wins, so the tables need no sorting as long as their ranges do not
// overlap. In kPayloadTexts code 140 falls into 128 to 143 and gives the proprietary text; code
// 200 matches nothing and gives "Unused", or an empty text when show_reserved is false.
void LookUp(std::span<const TCodeText> table, int code, const char *fallback, bool show_reserved,
            std::string &text)
{
    for (const TCodeText &row : table)
        if (code >= row.First && code <= row.Last) {
            text = row.Text;
            return;
        }
    text = show_reserved ? fallback : "";
}

constexpr TCodeText kFtflTexts[] = {{0, 0, "No Fault"}, {1, 1, "Signal Fail"}, {2, 2, "Signal Degrade"}};

// Codes are decimal here, while G.709 lists payload types in hexadecimal: 32 is 0x20 and 85 is
// 0x55.
constexpr TCodeText kPayloadTexts[] = {
    {1, 1, "Experimental mapping"},
    {2, 2, "Async. CBR mapping"},
    {3, 3, "Bit sync. CBR mapping"},
    {4, 4, "ATM mapping"},
    {5, 5, "GFP mapping"},
    {6, 6, "Virtual Concatenated signal"},
    {7, 7, "1000BASE-X into OPU0 mapping"},
    {8, 8, "FC-1200 into OPU2e mapping"},
    {9, 9, "GFP mapping into Extended OPU2 payload"},
    {10, 10, "STM-1 mapping into ODU0"},
    {11, 11, "STM-4 mapping into ODU0"},
    {12, 12, "FC-100 mapping into ODU0"},
    {13, 13, "FC-200 mapping into ODU1"},
    {14, 14, "FC-400 mapping into ODUflex"},
    {15, 15, "FC-800 mapping into ODUflex"},
    {16, 16, "Bit stream octet timing mapping"},
    {17, 17, "Bit stream without octet timing mapping"},
    {32, 32, "ODU multiplex structure supporting ODTUjk"},
    {33, 33, "ODU multiplex structure supporting ODTUk.ts or ODTUk.ts and ODTUjk"},
    {85, 85, "Not available"},
    {102, 102, "Not available"},
    {255, 255, "Not available"},
    {128, 143, "Reserved codes for proprietary use"},
    {253, 253, "NULL test signal mapping"},
    {254, 254, "PRBS test signal mapping"},
};

constexpr TCodeText kOduStatTexts[] = {
    {1, 1, "Normal path signal"}, {5, 5, "ODUk-LCK"}, {6, 6, "ODUk-OCI"}, {7, 7, "ODUk-AIS"}};

// Unlike the ODU status table, code 0 has a meaning of its own here, so it never gives the
// fallback.
constexpr TCodeText kTcmStatTexts[] = {{0, 0, "no source TC"},    {1, 1, "in use without IAE"},
                                       {2, 2, "in use with IAE"}, {5, 5, "ODUk-LCK"},
                                       {6, 6, "ODUk-OCI"},        {7, 7, "ODUk-AIS"}};

constexpr TCodeText kUpiDataTexts[] = {
    {1, 1, "Frame-mapped Ethernet"},
    {2, 2, "Frame-mapped PPP"},
    {3, 3, "Transparent fibre channel"},
    {4, 4, "Transparent FICON"},
    {5, 5, "Transparent ESCON"},
    {6, 6, "Transparent Gbit Ethernet"},
    {8, 8, "Frame-mapped multiple access protocol over SDH (MAPOS)"},
    {9, 9, "Transparent DVB ASI"},
    {10, 10, "Framed-mapped IEEE 802.17 resilient packet ring"},
    {11, 11, "Frame-mapped fibre Channel FC-BBW"},
    {12, 12, "Asynchronous transparent fibre channel"},
    {13, 13, "Frame-mapped MPLS"},
    {15, 15, "Frame-mapped OSI network layer protocols (IS-IS, ES-IS, CLNP)"},
    {16, 16, "Frame-mapped IPv4"},
    {17, 17, "Frame-mapped IPv6"},
    {18, 18, "Frame-mapped DVB-ASI"},
    {19, 19, "Frame-mapped 64B/66B encoded Ethernet, including the Ethernet frame preamble"},
    {20, 20, "Frame-mapped 64B/66B encoded Ethernet ordered set information"},
    {21, 21, "Transparent transcoded FC-1200"},
};

constexpr TCodeText kUpiManagementTexts[] = {
    {1, 1, "Client signal fail (loss of client signal)"},
    {2, 2, "Client signal fail (loss of character synchronization)"},
    {3, 3, "Client defect clear indication (DCI)"},
    {4, 4, "Client forward defect indication (FDI)"},
    {5, 5, "Client reverse defect indication (RDI)"},
};

// An empty mask means every byte is valid. A mask that is merely shorter than the data makes the
// bytes beyond its end invalid.
bool IsValidByte(std::span<const std::uint8_t> valid, int i)
{
    if (valid.empty())
        return true;
    return i < static_cast<int>(valid.size()) && valid[static_cast<std::size_t>(i)] != 0;
}

// Calls `each` for the indexes start..start+count-1 that lie inside the data.
template <typename Each>
void ForEachIndex(std::span<const std::uint8_t> data, int start, int count, Each each)
{
    // Computed in 64 bits so that start + count cannot overflow an int. A negative start still
    // uses up part of the count: start -2 with count 5 ends at 3 and visits 0, 1 and 2.
    const long long end = static_cast<long long>(start) + count;
    for (long long i = start < 0 ? 0 : start; i < end && i < static_cast<long long>(data.size()); ++i)
        each(static_cast<int>(i));
}

void HexText(std::span<const std::uint8_t> data, std::span<const std::uint8_t> valid, bool checked, int start,
             std::string &text, std::string_view separator, int count)
{
    text.clear();
    bool first = true;
    ForEachIndex(data, start, count, [&](int i) {
        if (!first)
            text += separator;
        first = false;
        // An invalid byte keeps its place as two dashes, so later bytes do not shift. Bytes 0A FF
        // with mask 1, 0 and a blank separator give "0A --".
        if (checked && !IsValidByte(valid, i)) {
            text += "--";
            return;
        }
        // Two digits and the terminating zero; a byte never needs more than FF.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", data[static_cast<std::size_t>(i)]);
        text += hex;
    });
}

void AsciiText(std::span<const std::uint8_t> data, std::span<const std::uint8_t> valid, bool checked,
               int start, std::string &text, char substitute, int count)
{
    text.clear();
    ForEachIndex(data, start, count, [&](int i) {
        const std::uint8_t b = data[static_cast<std::size_t>(i)];
        // Each visited byte yields exactly one character, so text positions follow byte positions.
        // Control codes, bytes above 126 and masked bytes all become the substitute.
        const bool printable = b >= 32 && b <= 126 && (!checked || IsValidByte(valid, i));
        text += printable ? static_cast<char>(b) : substitute;
    });
}

} // namespace

// Only the OTU of the HO side and the ODU of the LO side have a map, and only when the running
// build has that layer; otherwise the result is null. The startup mode is read on every call, so
// the result follows the running application.
const TOhStructure *BuildOhStructure(std::uint8_t layer)
{
    if ((layer != mlOtuH && layer != mlOduL) || !IsLayerValid(layer))
        return nullptr;
    return Structure(framework::RunningStartupMode(), layer == mlOtuH);
}

int GetOhLabelCount(std::uint8_t layer)
{
    const TOhStructure *s = BuildOhStructure(layer);
    return s != nullptr ? s->LabelCount : 0;
}

// The label belongs to the cached structure, so the caller must not free it. Null when the layer
// has no map or the index is out of range.
POhLabelInfo GetOhLabel(std::uint8_t layer, int index)
{
    const TOhStructure *s = BuildOhStructure(layer);
    if (s == nullptr || index < 0 || index >= s->LabelCount)
        return nullptr;
    return &s->Labels[static_cast<std::size_t>(index)];
}

// Rows 1 to 4 and columns 1 to 16, counted as in the frame; anything else gives null, not a
// neighbouring cell.
const TOhByteInfo *GetOhByte(std::uint8_t layer, int row, int col)
{
    const TOhStructure *s = BuildOhStructure(layer);
    if (s == nullptr || row < 1 || row > 4 || col < 1 || col > 16)
        return nullptr;
    return &s->Bytes[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

void FtflFaultText(std::uint8_t code, bool show_reserved, std::string &text)
{
    LookUp(kFtflTexts, code, "Reserved", show_reserved, text);
}

void PayloadTypeText(std::uint8_t code, bool show_reserved, std::string &text)
{
    LookUp(kPayloadTexts, code, "Unused", show_reserved, text);
}

void OduStatText(std::uint8_t code, bool show_reserved, std::string &text)
{
    LookUp(kOduStatTexts, code, "Reserved", show_reserved, text);
}

void TcmStatText(std::uint8_t code, bool show_reserved, std::string &text)
{
    LookUp(kTcmStatTexts, code, "Reserved", show_reserved, text);
}

void GfpUpiText(std::uint8_t pti, std::uint8_t upi, bool show_reserved, std::string &text)
{
    // For any other pti the table stays empty, so every upi gives "Reserved" or, with
    // show_reserved false, an empty text. The same upi reads differently by pti: 1 is
    // "Frame-mapped Ethernet" for pti 0 but a client signal fail for pti 4.
    std::span<const TCodeText> table;
    if (pti == 0 || pti == 5)
        table = kUpiDataTexts;
    else if (pti == 4)
        table = kUpiManagementTexts;
    LookUp(table, upi, "Reserved", show_reserved, text);
}

void HexBytesText(std::span<const std::uint8_t> data, int start, std::string &text,
                  std::string_view separator, int count)
{
    HexText(data, {}, false, start, text, separator, count);
}

// Honours the mask, unlike HexBytesText; with an empty mask both give the same text.
void FormatHexBytes(std::span<const std::uint8_t> data, std::span<const std::uint8_t> valid,
                    std::string &text, std::string_view separator, int count, int start)
{
    HexText(data, valid, true, start, text, separator, count);
}

void AsciiBytesText(std::span<const std::uint8_t> data, int start, std::string &text, char substitute,
                    int count)
{
    AsciiText(data, {}, false, start, text, substitute, count);
}

void AsciiBytesText(std::span<const std::uint8_t> data, std::string &text, char substitute)
{
    AsciiText(data, {}, false, 0, text, substitute, static_cast<int>(data.size()));
}

void FormatAsciiBytes(std::span<const std::uint8_t> data, std::span<const std::uint8_t> valid,
                      std::string &text, char substitute, int count, int start)
{
    AsciiText(data, valid, true, start, text, substitute, count);
}

// Writes the low `bits` bits, highest first, with groups counted from the left. Value 0xA5 with 6
// bits, group 4 and a blank gives "1001 01". Zero or negative bits give an empty text, and a group
// of 0 or less gives no separators.
void BinaryText(std::uint8_t value, int bits, int group, std::string &text, char separator)
{
    text.clear();
    if (bits > 8)
        bits = 8;
    for (int i = 0; i < bits; ++i) {
        if (group > 0 && i > 0 && i % group == 0)
            text += separator;
        text += ((value >> (bits - 1 - i)) & 1) != 0 ? '1' : '0';
    }
}

} // namespace otn
