#include "engine/StreamData.h"

#include "engine/FrameDef100G.h"
#include "framework/Stream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ethernet
{

const char *const SetTypeNames[4] = {"Off", "Increment", "Random", "Decrement"};

namespace
{

constexpr std::int64_t kMaxFrameCount = (std::int64_t{1} << 40) - 1;
constexpr double kFractionScale = 65536.0;

// Bounds that may cross (a mode without gap limits): the lower one wins.
template <class T> T Limit(T value, T lo, T hi)
{
    return std::max(lo, std::min(value, hi));
}

double Real(const TStreamParams &parameters, std::uint16_t id, double default_value)
{
    if (const auto *p =
            dynamic_cast<const framework::TRealParameter *>(parameters.Parameters().FindFromID(id)))
        return p->Value();
    return default_value;
}

void SetReal(TStreamParams &parameters, std::uint16_t id, double value)
{
    if (auto *p = dynamic_cast<framework::TRealParameter *>(parameters.Parameters().FindFromID(id)))
        p->SetValue(value);
}

framework::TMacAddress Mac(const TStreamParams &parameters, std::uint16_t id)
{
    framework::TMacAddress address{};
    if (const auto *p =
            dynamic_cast<const framework::TMacAddressParameter *>(parameters.Parameters().FindFromID(id)))
        p->GetValue(address);
    return address;
}

void SetFastSetting(framework::TParamMgr &parameters, std::uint16_t id, const char *title, std::int64_t value)
{
    auto *p = dynamic_cast<framework::TIntParameter *>(parameters.FindFromID(id));
    if (p == nullptr)
        p = parameters.Add(std::make_unique<framework::TIntParameter>(
            id, title, 0, 0, std::numeric_limits<std::int64_t>::max(), framework::fpDecimal, 8, 0));
    p->SetValue(value);
}

void ImportMac(const TStreamParams &parameters, int stream_no, int first, TMacSetting &mac)
{
    const auto id = [&](int k) { return parameters.ItemID(stream_no, first + k); };
    mac.Value = Mac(parameters, id(0));
    mac.SetType = static_cast<int>(parameters.Int(id(1)));
    mac.Offset = static_cast<int>(parameters.Int(id(2)));
    mac.Length = static_cast<int>(parameters.Int(id(3), 1));
    mac.Count = parameters.Int(id(4), 1);
}

void ExportMac(TStreamParams &parameters, int stream_no, int first, const TMacSetting &mac)
{
    const auto id = [&](int k) { return parameters.ItemID(stream_no, first + k); };
    parameters.SetMac(id(0), mac.Value);
    parameters.SetInt(id(1), mac.SetType);
    parameters.SetInt(id(2), mac.Offset);
    parameters.SetInt(id(3), mac.Length);
    parameters.SetInt(id(4), mac.Count);
}

TGapUnit ToGapUnit(std::int64_t value)
{
    return static_cast<TGapUnit>(Limit<std::int64_t>(value, gtByte, gtSec));
}

// Line bytes of one burst of the entry: its frames with their preambles and
// the burst gaps between them.
double BurstBytes(const TStreamEntry &entry)
{
    const double b = static_cast<double>(entry.GetBurstSize());
    const double g = static_cast<double>(entry.BurstGap);
    return b * (entry.GetFrameSize(true) + g + 8) - g;
}

} // namespace

// ---------------------------------------------------------------- TStreamEntry

TStreamEntry::TStreamEntry(TStreamData &owner, int stream_no)
    : TStreamEntry(&owner, owner.StartupMode(), stream_no)
{
}

TStreamEntry::TStreamEntry(int startup_mode, int stream_no) : TStreamEntry(nullptr, startup_mode, stream_no)
{
}

TStreamEntry::TStreamEntry(TStreamData *owner, int startup_mode, int stream_no)
    : HeaderPattern(owner != nullptr ? owner->FrameDef() : nullptr, &DA.Value, &SA.Value), FOwner(owner),
      FStartupMode(startup_mode), FNumber(stream_no)
{
    Initialize(false);
}

void TStreamEntry::Initialize(bool frame_bert)
{
    Enabled = FNumber == 0;
    ErrorInsertion = 0;
    TestFrame = !frame_bert;
    FlowID = FNumber;
    AutoName = true;
    UserName.clear();
    FrameSizeType = 0;
    FrameSizeValue = FrameSizeMin = FrameSizeMax = 64;
    GapSizeType = 0;
    GapInputUnit = gtByte;
    GapInputValue = GapInputMin = GapInputMax = 12.0;
    GapByteValue = GapByteMin = GapByteMax = 12.0;
    Burst = false;
    FrameCount = 1;
    BurstGap = 12;
    BurstSize = 1;
    DA = TMacSetting{};
    SA = TMacSetting{};
    HeaderPattern.Initialize();
    for (int i = 0; i < kStreamModifierCount; ++i)
        Modifiers[static_cast<std::size_t>(i)].Initialize(i, false);
}

void TStreamEntry::Copy(TStreamEntry &other)
{
    if (&other == this)
        return;
    Enabled = other.Enabled;
    ErrorInsertion = other.ErrorInsertion;
    TestFrame = other.TestFrame;
    FlowID = other.FlowID;
    AutoName = other.AutoName;
    UserName = other.UserName;
    FrameSizeType = other.FrameSizeType;
    FrameSizeValue = other.FrameSizeValue;
    FrameSizeMin = other.FrameSizeMin;
    FrameSizeMax = other.FrameSizeMax;
    GapSizeType = other.GapSizeType;
    GapInputUnit = other.GapInputUnit;
    GapInputValue = other.GapInputValue;
    GapInputMin = other.GapInputMin;
    GapInputMax = other.GapInputMax;
    GapByteValue = other.GapByteValue;
    GapByteMin = other.GapByteMin;
    GapByteMax = other.GapByteMax;
    Burst = other.Burst;
    FrameCount = other.FrameCount;
    BurstGap = other.BurstGap;
    BurstSize = other.BurstSize;
    DA = other.DA;
    SA = other.SA;
    HeaderPattern.Copy(other.HeaderPattern);
    Modifiers = other.Modifiers;
}

void TStreamEntry::ImportParams(const TStreamParams &parameters)
{
    if (FNumber < 0)
        return;
    using namespace stream_item;
    const auto id = [&](int k) { return parameters.ItemID(FNumber, k); };
    Enabled = parameters.Bool(id(kEnable));
    ErrorInsertion = static_cast<int>(parameters.Int(id(kErrorInsertion)));
    TestFrame = parameters.Bool(id(kTestFrame));
    FlowID = static_cast<int>(parameters.Int(id(kFlowID)));
    AutoName = parameters.Bool(id(kAutoName));
    UserName = parameters.String(id(kUserName));
    FrameSizeType = static_cast<int>(parameters.Int(id(kFrameSizeType)));
    FrameSizeValue = static_cast<int>(parameters.Int(id(kFrameSizeValue), 64));
    FrameSizeMin = static_cast<int>(parameters.Int(id(kFrameSizeMin), 64));
    FrameSizeMax = static_cast<int>(parameters.Int(id(kFrameSizeMax), 64));
    GapSizeType = static_cast<int>(parameters.Int(id(kGapSizeType)));
    GapInputValue = Real(parameters, id(kGapValue), 12.0);
    GapInputMin = Real(parameters, id(kGapMin), 12.0);
    GapInputMax = Real(parameters, id(kGapMax), 12.0);
    if (FOwner != nullptr)
        GapInputUnit = FOwner->Setting.GapUnit;
    Burst = parameters.Bool(id(kBurst));
    FrameCount = parameters.Int(id(kFrameCount), 1);
    BurstGap = parameters.Int(id(kBurstGap), 12);
    BurstSize = parameters.Int(id(kBurstSize), 1);
    ImportMac(parameters, FNumber, kDA, DA);
    ImportMac(parameters, FNumber, kSA, SA);
    HeaderPattern.ImportParams(parameters, FNumber);
    ImportModifiers(parameters, FNumber, Modifiers, HeaderPattern.FrameData());
}

void TStreamEntry::ExportParams(TStreamParams &parameters)
{
    if (FNumber < 0)
        return;
    using namespace stream_item;
    const auto id = [&](int k) { return parameters.ItemID(FNumber, k); };
    parameters.SetBool(id(kEnable), Enabled);
    parameters.SetInt(id(kErrorInsertion), ErrorInsertion);
    parameters.SetBool(id(kTestFrame), TestFrame);
    parameters.SetInt(id(kFlowID), FlowID);
    parameters.SetBool(id(kAutoName), AutoName);
    parameters.SetString(id(kUserName), UserName);

    const int effective = EffectiveFrameSize();
    const int smaller = std::min(FrameSizeMin, FrameSizeMax);
    const int larger = std::max(FrameSizeMin, FrameSizeMax);
    parameters.SetInt(id(kFrameSizeType), FrameSizeType);
    parameters.SetInt(id(kFrameSizeValue), FrameSizeValue);
    parameters.SetInt(id(kFrameSizeMin), smaller);
    parameters.SetInt(id(kFrameSizeMax), larger);
    parameters.SetInt(id(kEffectiveSizeValue), std::max(FrameSizeValue, effective));
    parameters.SetInt(id(kEffectiveSizeMin), std::max(smaller, effective));
    parameters.SetInt(id(kEffectiveSizeMax), std::max(larger, effective));

    parameters.SetInt(id(kGapSizeType), GapSizeType);
    SetReal(parameters, id(kGapValue), GapInputValue);
    SetReal(parameters, id(kGapMin), GapInputMin);
    SetReal(parameters, id(kGapMax), GapInputMax);
    if (GapSizeType == 0) {
        const double whole = std::trunc(GapByteValue);
        parameters.SetInt(id(kGapByteInt), static_cast<std::int64_t>(whole));
        parameters.SetInt(id(kGapByteFrac),
                          static_cast<std::int64_t>((GapByteValue - whole) * kFractionScale));
    } else {
        parameters.SetInt(id(kGapByteMinInt), static_cast<std::int64_t>(std::min(GapByteMin, GapByteMax)));
        parameters.SetInt(id(kGapByteMaxInt), static_cast<std::int64_t>(std::max(GapByteMin, GapByteMax)));
    }

    parameters.SetBool(id(kBurst), Burst);
    parameters.SetInt(id(kFrameCount), FrameCount);
    parameters.SetInt(id(kBurstGap), BurstGap);
    parameters.SetInt(id(kBurstSize), BurstSize);
    ExportMac(parameters, FNumber, kDA, DA);
    ExportMac(parameters, FNumber, kSA, SA);
    HeaderPattern.ExportParams(parameters, FNumber);
    ExportModifiers(parameters, FNumber, Modifiers, HeaderPattern.Data);
}

void TStreamEntry::ExportFastSettings(framework::TParamMgr &parameters) const
{
    if (FNumber < 0)
        return;
    const auto base = static_cast<std::uint16_t>(ID_FAST_SETTING + 3 * FNumber);
    const double whole = std::trunc(GapByteValue);
    SetFastSetting(parameters, base, "Gap Size Value Byte (int)", static_cast<std::int64_t>(whole));
    SetFastSetting(parameters, static_cast<std::uint16_t>(base + 1), "Gap Size Value Byte (frac)",
                   static_cast<std::int64_t>((GapByteValue - whole) * kFractionScale));
    SetFastSetting(parameters, static_cast<std::uint16_t>(base + 2), "Burst/Frame Count", FrameCount);
}

int TStreamEntry::GetFrameSize(bool average) const
{
    if (FrameSizeType == 0)
        return FrameSizeValue;
    if (average)
        return (FrameSizeMin + FrameSizeMax) / 2;
    return std::min(FrameSizeMin, FrameSizeMax);
}

bool TStreamEntry::IsValidFrameSize() const
{
    const int size = FrameSizeType == 0 ? FrameSizeValue : std::min(FrameSizeMin, FrameSizeMax);
    return size >= EffectiveFrameSize();
}

std::int64_t TStreamEntry::MinGapBytes() const
{
    const int size = FrameSizeType == 0 ? FrameSizeValue : std::max(FrameSizeMin, FrameSizeMax);
    return size <= 16000 ? 9 : 10;
}

std::int64_t TStreamEntry::MaxGapBytes() const
{
    return MaxGapBytesOfMode(FStartupMode);
}

double TStreamEntry::GapSizeToByte(double rate, TGapUnit from_unit, bool ensure_range) const
{
    const double bytes = GapUnitToBytes(FStartupMode, GetFrameSize(true), static_cast<double>(GetBurstSize()),
                                        static_cast<double>(BurstGap), from_unit, rate);
    if (!ensure_range)
        return bytes;
    return Limit(bytes, static_cast<double>(MinGapBytes()), static_cast<double>(MaxGapBytes()));
}

double TStreamEntry::ByteToGapSize(double bytes, TGapUnit to_unit) const
{
    return BytesToGapUnit(FStartupMode, GetFrameSize(true), static_cast<double>(GetBurstSize()),
                          static_cast<double>(BurstGap), to_unit, bytes);
}

double TStreamEntry::StepOfGap(double gap_value, int precision) const
{
    const double least = std::pow(10.0, -precision);
    const double a = GapSizeToByte(gap_value, GapInputUnit, true);
    double step = least;
    if (a > 0 && std::isfinite(a))
        step = std::max(std::ldexp(1.0, static_cast<int>(std::trunc(std::log2(a))) - 19), least);
    if (GapInputUnit == gtByte)
        return step;
    return std::max(std::fabs(ByteToGapSize(a + step, GapInputUnit) - ByteToGapSize(a, GapInputUnit)), least);
}

std::string TStreamEntry::FormatGapValue(double x) const
{
    int precision = GapUnitInfo[GapInputUnit].Precision;
    if (GapSizeType == 1 && GapInputUnit == gtByte)
        precision = 0;
    int decimals = 0;
    while (decimals < precision && !(x >= std::pow(10.0, 3 - decimals)))
        ++decimals;
    return framework::TRealParameter::ToDisplayValue(x, decimals);
}

void TStreamEntry::UpdateGapValues(bool ensure_range)
{
    BurstGap = Limit(BurstGap, MinGapBytes(), MaxGapBytes());
    if (FOwner != nullptr && FOwner->Setting.GapUnit != GapInputUnit) {
        const TGapUnit old_unit = GapInputUnit;
        const TGapUnit new_unit = FOwner->Setting.GapUnit;
        for (double *v : {&GapInputValue, &GapInputMax, &GapInputMin})
            *v = ByteToGapSize(GapSizeToByte(*v, old_unit, true), new_unit);
        GapInputUnit = new_unit;
    }
    GapByteValue = GapSizeToByte(GapInputValue, GapInputUnit, ensure_range);
    GapByteMax = GapSizeToByte(GapInputMax, GapInputUnit, ensure_range);
    GapByteMin = GapSizeToByte(GapInputMin, GapInputUnit, ensure_range);
}

void TStreamEntry::FixGapBytes(bool reflect_to_input)
{
    const auto lo = static_cast<double>(MinGapBytes());
    const auto hi = static_cast<double>(MaxGapBytes());
    GapByteValue = Limit(RoundToMantissa20(true, GapByteValue), lo, hi);
    GapByteMax = Limit(RoundToMantissa20(false, GapByteMax), lo, hi);
    GapByteMin = Limit(RoundToMantissa20(false, GapByteMin), lo, hi);
    if (reflect_to_input) {
        GapInputValue = ByteToGapSize(GapByteValue, GapInputUnit);
        GapInputMax = ByteToGapSize(GapByteMax, GapInputUnit);
        GapInputMin = ByteToGapSize(GapByteMin, GapInputUnit);
    }
}

bool TStreamEntry::IsValidGapSize() const
{
    const auto hi = static_cast<double>(MaxGapBytes());
    const auto in_range = [hi](double bytes) { return bytes >= 9 && bytes <= hi; };
    const bool gap_ok =
        GapSizeType == 0 ? in_range(GapByteValue) : in_range(GapByteMin) && in_range(GapByteMax);
    return gap_ok && FrameCount >= 1 && FrameCount <= kMaxFrameCount;
}

void TStreamEntry::UpdatePattern()
{
    FixMacSetting(DA);
    FixMacSetting(SA);
    HeaderPattern.UpdateBinary(GetFrameSize(false));
}

void TStreamEntry::FormatChanged()
{
    const bool imported = HeaderPattern.IsImported();
    for (int i = 0; i < kStreamModifierCount; ++i) {
        TFieldModifier &modifier = Modifiers[static_cast<std::size_t>(i)];
        modifier.Initialize(i, imported);
        const TFieldData *field = imported || HeaderPattern.FrameData() == nullptr
                                      ? nullptr
                                      : HeaderPattern.FrameData()->FindField(modifier.FieldID);
        modifier.SetField(field);
    }
}

std::string TStreamEntry::Name() const
{
    return AutoName ? MakeAutoName() : UserName;
}

std::string TStreamEntry::MakeAutoName() const
{
    const std::string format = HeaderPattern.FrameFormatStr();
    if (!HeaderPattern.IsImported() && format != "Ethernet")
        return format;
    return MacSettingBytesText(SA) + " to " + MacSettingBytesText(DA);
}

std::string TStreamEntry::SizeString() const
{
    const int effective = EffectiveFrameSize();
    if (FrameSizeType == 0)
        return std::to_string(std::max(FrameSizeValue, effective));
    const int lo = std::max(std::min(FrameSizeMin, FrameSizeMax), effective);
    const int hi = std::max(std::max(FrameSizeMin, FrameSizeMax), effective);
    return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
}

std::string TStreamEntry::RateString(bool add_unit) const
{
    std::string text;
    if (GapSizeType == 0) {
        text = FormatGapValue(GapInputValue);
    } else {
        const double lo = std::min(GapInputMin, GapInputMax);
        const double hi = std::max(GapInputMin, GapInputMax);
        text = FormatGapValue(lo);
        if (hi != lo)
            text += "-" + FormatGapValue(hi);
    }
    if (add_unit)
        text += GapUnitInfo[GapInputUnit].UnitName;
    return text;
}

void TStreamEntry::SetHeaderFormat(const std::string &str)
{
    if (HeaderPattern.FrameData() == nullptr)
        return;
    HeaderPattern.FrameData()->HeaderList().SetIDs(str);
    UpdatePattern();
    FormatChanged();
}

std::string TStreamEntry::GetHeaderFormat() const
{
    if (HeaderPattern.IsImported())
        return {};
    return HeaderPattern.FrameData()->HeaderList().IDs();
}

TFieldData *TStreamEntry::FindField(const std::string &field_id)
{
    if (HeaderPattern.IsImported())
        return nullptr;
    return HeaderPattern.FrameData()->FindField(field_id);
}

bool TStreamEntry::ImportPatternData(std::span<const std::uint8_t> bytes, bool as_custom)
{
    const bool custom = as_custom || HeaderPattern.IsImported();
    const std::size_t least = custom ? 14 : static_cast<std::size_t>(HeaderPattern.FrameData()->TotalSize());
    if (bytes.size() < least || bytes.size() > kMaxPatternBytes)
        return false;
    std::copy_n(bytes.begin(), DA.Value.size(), DA.Value.begin());
    std::copy_n(bytes.begin() + 6, SA.Value.size(), SA.Value.begin());
    const auto rest = bytes.subspan(12);
    std::fill(std::copy(rest.begin(), rest.end(), HeaderPattern.Data.begin()), HeaderPattern.Data.end(),
              std::uint8_t{0});
    HeaderPattern.Length = static_cast<int>(rest.size());
    if (custom) {
        HeaderPattern.MakeImported();
        FormatChanged();
    } else {
        HeaderPattern.DecodeBinary();
    }
    return true;
}

int TStreamEntry::ExportPatternData(std::span<std::uint8_t> buffer)
{
    std::vector<std::uint8_t> bytes;
    if (HeaderPattern.IsImported()) {
        bytes.assign(DA.Value.begin(), DA.Value.end());
        bytes.insert(bytes.end(), SA.Value.begin(), SA.Value.end());
        const int length = Limit(HeaderPattern.Length, 0, THeaderPattern::kDataSize);
        bytes.insert(bytes.end(), HeaderPattern.Data.begin(), HeaderPattern.Data.begin() + length);
    } else {
        TFrameData &frame_data = *HeaderPattern.FrameData();
        frame_data.EnsureUpdated(true);
        UpdateLengthsAndChecksum(frame_data, GetFrameSize(false), true);
        framework::TMemoryStream stream;
        frame_data.SaveToStream(stream);
        bytes = stream.Bytes();
    }
    // Both forms are bounded by the caller's buffer.
    const std::size_t count = std::min(buffer.size(), bytes.size());
    std::copy_n(bytes.begin(), count, buffer.begin());
    return static_cast<int>(count);
}

int TStreamEntry::Validate(std::string &err_msg)
{
    return ValidateModifiers(Modifiers, HeaderPattern.IsImported(), err_msg);
}

// ---------------------------------------------------------------- TStreamData

TStreamData::TStreamData(int startup_mode, const TFrameFormatDef *frame_def, const TStreamParams *parameters)
    : FFrameDef(frame_def), FStartupMode(startup_mode)
{
    for (int i = 0; i < kStreamEntryCount; ++i)
        FEntries[static_cast<std::size_t>(i)] = std::make_unique<TStreamEntry>(*this, i);
    Initialize(false);
    if (parameters != nullptr)
        ImportParams(*parameters);
}

void TStreamData::Initialize(bool frame_bert)
{
    Setting = TSetting{};
    for (auto &entry : FEntries)
        entry->Initialize(frame_bert);
}

void TStreamData::SetMode(int mode)
{
    if ((mode != 0) == FrameBERT)
        return;
    FrameBERT = mode != 0;
    Initialize(FrameBERT);
}

void TStreamData::Copy(TStreamData &other)
{
    if (&other == this)
        return;
    Setting = other.Setting;
    for (int i = 0; i < kStreamEntryCount; ++i)
        Entry(i).Copy(other.Entry(i));
}

void TStreamData::ImportParams(const TStreamParams &parameters)
{
    Setting.StreamType = static_cast<int>(parameters.Int(ID_TRANSMISSION_TYPE));
    Setting.DurationType = static_cast<int>(parameters.Int(ID_DURATION_TYPE_UI));
    Setting.DurationCount = parameters.Int(ID_DURATION_COUNT, 1);
    Setting.DurationTime = Real(parameters, ID_DURATION_TIME, 10.0);
    Setting.TestPattern = static_cast<int>(parameters.Int(ID_TEST_PATTERN, 3));
    Setting.Word16 = static_cast<int>(parameters.Int(ID_TEST_PATTERN_WORD16, 0x5555));
    Setting.GapUnit = ToGapUnit(parameters.Int(ID_CONTROL_UNIT));
    for (auto &entry : FEntries)
        entry->ImportParams(parameters);
}

void TStreamData::ExportParams(TStreamParams &parameters)
{
    parameters.SetInt(ID_TRANSMISSION_TYPE, Setting.StreamType);
    parameters.SetInt(ID_DURATION_TYPE_UI, Setting.DurationType);
    // The module knows continuous and repeat only: a timed run is a count.
    parameters.SetInt(ID_DURATION_TYPE, Setting.DurationType == 1 ? 2 : Setting.DurationType);
    parameters.SetInt(ID_DURATION_COUNT, Setting.DurationCount);
    SetReal(parameters, ID_DURATION_TIME, Setting.DurationTime);
    parameters.SetInt(ID_TEST_PATTERN, Setting.TestPattern);
    parameters.SetInt(ID_TEST_PATTERN_WORD16, Setting.Word16);
    parameters.SetInt(ID_CONTROL_UNIT, Setting.GapUnit);
    for (auto &entry : FEntries)
        entry->ExportParams(parameters);
}

void TStreamData::ExportFastSettings(framework::TParamMgr &parameters) const
{
    for (const auto &entry : FEntries)
        entry->ExportFastSettings(parameters);
}

int TStreamData::ValidCount() const
{
    return static_cast<int>(
        std::count_if(FEntries.begin(), FEntries.end(), [](const auto &e) { return e->Enabled; }));
}

void TStreamData::CopyEntry(int num_from, int num_to)
{
    if (num_from < 0 || num_from >= kStreamEntryCount || num_to < 0 || num_to >= kStreamEntryCount ||
        num_from == num_to)
        return;
    Entry(num_to).Copy(Entry(num_from));
}

void TStreamData::MoveEntry(int num_from, int num_to)
{
    if (num_from < 0 || num_from >= kStreamEntryCount || num_to < 0 || num_to >= kStreamEntryCount ||
        num_from == num_to)
        return;
    TStreamEntry scratch(*this, -1);
    scratch.Copy(Entry(num_from));
    const int step = num_from < num_to ? 1 : -1;
    for (int i = num_from; i != num_to; i += step)
        Entry(i).Copy(Entry(i + step));
    Entry(num_to).Copy(scratch);
}

void TStreamData::Update()
{
    SyncRate = ValidCount() > 1 &&
               (Setting.GapUnit == gtPerc || Setting.GapUnit == gtFps || Setting.GapUnit == gtGbps);
    for (auto &entry : FEntries)
        entry->UpdateGapValues(SyncRate);
    Total.IsValidRate = true;
    if (SyncRate) {
        for (auto &entry : FEntries)
            entry->GapSizeType = 0;
        SyncStreamRates();
    }
    for (auto &entry : FEntries) {
        if (!entry->Enabled)
            continue;
        if (entry->IsValidGapSize())
            entry->FixGapBytes(!SyncRate);
        else
            Total.IsValidRate = false;
    }
    UpdateDuration();
    UpdateActualValues();
    for (auto &entry : FEntries)
        entry->UpdatePattern();
}

void TStreamData::SyncStreamRates()
{
    const double line = LineRateBps(FStartupMode);
    const TGapUnit unit = Setting.GapUnit;
    double fps = 0;
    double bps = 0;
    Total.RatePcs = 0;
    for (const auto &entry : FEntries) {
        if (!entry->Enabled)
            continue;
        const double f = entry->GetFrameSize(true);
        const double v = entry->GapInputValue;
        if (unit == gtPerc) {
            Total.RatePcs += v;
        } else if (unit == gtFps) {
            fps += v;
            bps += f * v * 8;
        } else if (unit == gtGbps) {
            bps += v * 1e9;
            fps += v * 1e9 / 8 / f;
        }
    }
    if (unit == gtFps || unit == gtGbps)
        Total.RatePcs = (fps * 8 + bps / 8 + fps * 12) / (line / 8) * 100;
    if (!(Total.RatePcs > 0)) {
        Total.IsValidRate = false;
        return;
    }

    Total.MinFps = 0;
    bool first = true;
    for (auto &entry : FEntries) {
        if (!entry->Enabled)
            continue;
        const double f = entry->GetFrameSize(true);
        const double b = static_cast<double>(entry->GetBurstSize());
        const double v = entry->GapInputValue;
        // Every stream gets the cycle of the total rate.
        entry->GapByteValue = (f + 20) * b / (Total.RatePcs / 100) - BurstBytes(*entry);
        double rate = 0;
        if (unit == gtPerc)
            rate = (line / 8) / (f + 20) * (v / 100);
        else if (unit == gtFps)
            rate = v;
        else
            rate = v * 1e9 / 8 / f;
        entry->FrameRate = rate / b;
        if (first || entry->FrameRate < Total.MinFps)
            Total.MinFps = entry->FrameRate;
        first = false;
    }
    if (Total.MinFps > 0)
        for (auto &entry : FEntries)
            if (entry->Enabled)
                entry->FrameCount = RoundHalfUp(entry->FrameRate / Total.MinFps);
}

void TStreamData::UpdateDuration()
{
    const double bytes_per_second = LineRateBps(FStartupMode) / 8;
    double round = 0;
    for (const auto &entry : FEntries) {
        if (!entry->Enabled)
            continue;
        const double gap =
            entry->GapSizeType == 0 ? entry->GapByteValue : (entry->GapByteMin + entry->GapByteMax) / 2;
        round += std::trunc(gap + BurstBytes(*entry)) * static_cast<double>(entry->FrameCount);
    }
    // Without an enabled stream there is no round to count: the count stays
    // and the run takes no time.
    if (Setting.DurationType == 1 && round > 0) {
        const double c = std::ceil(bytes_per_second * Setting.DurationTime / round);
        Setting.DurationCount = c >= static_cast<double>(kMaxFrameCount)
                                    ? kMaxFrameCount
                                    : std::max<std::int64_t>(1, static_cast<std::int64_t>(c));
    }
    Total.ActualDuration = round / bytes_per_second * static_cast<double>(Setting.DurationCount);
}

void TStreamData::UpdateActualValues()
{
    const double bytes_per_second = LineRateBps(FStartupMode) / 8;
    double round = 0;
    double frames = 0;
    for (const auto &entry : FEntries) {
        if (!entry->Enabled)
            continue;
        const auto count = static_cast<double>(entry->FrameCount);
        round += (entry->GapByteValue + BurstBytes(*entry)) * count;
        frames += count * static_cast<double>(entry->GetBurstSize());
    }
    Total.ActualRate = 0;
    if (round > 0) {
        for (const auto &entry : FEntries) {
            if (!entry->Enabled)
                continue;
            const double f = entry->GetFrameSize(true);
            const double b = static_cast<double>(entry->GetBurstSize());
            const auto count = static_cast<double>(entry->FrameCount);
            switch (Setting.GapUnit) {
            case gtPerc:
                Total.ActualRate += (f + 20) * b * count / round * 100;
                break;
            case gtFps:
                Total.ActualRate += bytes_per_second / round * b * count;
                break;
            case gtGbps:
                Total.ActualRate += bytes_per_second / round * b * count * f * 8 / 1e9;
                break;
            default:
                break;
            }
        }
    }
    Total.ActualFrames = frames * static_cast<double>(Setting.DurationCount);
}

void TStreamData::ResetControlUnit()
{
    Setting.GapUnit = gtByte;
    for (auto &entry : FEntries)
        entry->UpdateGapValues(true);
}

} // namespace ethernet
