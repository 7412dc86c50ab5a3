// One concrete header stack over a frame format: the chosen header ids (at
// most one per layer), the field instances laid out bit by bit from the first
// bit of the destination address, their values, and their serialisation.
#pragma once

#include "engine/FrameDef.h"
#include "framework/Stream.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ethernet
{

// Joins non-empty strings with a separator.
class TStringJoin
{
  public:
    explicit TStringJoin(std::string separator) : FSep(std::move(separator)) {}
    virtual ~TStringJoin() = default;
    void Append(std::string_view str);
    virtual std::string ToString() const { return FStr; }

  private:
    std::string FStr;
    std::string FSep;
    bool FEmpty = true;
};

// Comma text as string lists read and write it: items are separated by
// commas (and, outside quotes, by blanks); an item holding blanks, commas or
// quotes is written in double quotes with inner quotes doubled.
std::string ToCommaText(const std::vector<std::string> &items);
std::vector<std::string> FromCommaText(std::string_view text);

// One field instance of a frame.
class TFieldData
{
  public:
    explicit TFieldData(const TFieldDef &def) : Def(&def) { Initialize(); }

    int Offset = 0;       // bits from the first bit of the destination address
    std::string HeaderID; // the header holding the field
    const TFieldDef *Def; // not owned
    TFieldValue Value;

    void Initialize() { Value = Def->DefaultValue; }
};

// The chosen header ids in layer order. Any change is reported to OnChange.
class THeaderList
{
  public:
    THeaderList() = default;
    THeaderList(std::initializer_list<std::string> ids) : FItems(ids) {}
    THeaderList(const THeaderList &other) : FItems(other.FItems) {}
    THeaderList &operator=(const THeaderList &other);

    std::function<void()> OnChange;

    std::size_t Count() const { return FItems.size(); }
    const std::string &operator[](std::size_t index) const { return FItems.at(index); }
    const std::vector<std::string> &Items() const { return FItems; }
    void Add(std::string id);
    void Clear();
    void Assign(const std::vector<std::string> &ids);

    std::string IDs() const { return ToCommaText(FItems); }
    void SetIDs(std::string_view comma_text) { Assign(FromCommaText(comma_text)); }

    // Display names of the known headers, joined with the separator.
    std::string MakeName(const TFrameFormatDef &definition, const std::string &separator) const;
    // Every id known and each in a later layer than the one before.
    bool Validate(const TFrameFormatDef &definition) const;

  private:
    void Notify();
    std::vector<std::string> FItems;
};

struct THeaderInfo {
    const TFrameHeader *Header = nullptr;
    int Size = 0;   // bytes
    int Offset = 0; // bytes from the frame start
};

class TFrameData;
using TFieldDataEnumProc = std::function<bool(TFieldData &)>;
using TFrameDataNotify = std::function<void(TFrameData &)>;

// Field instances (TFieldData from FindField, FindTag, Field and ForFields)
// live until the next rebuild: after a change of the header list or of the
// format, the next query rebuilds them and frees the old ones, so a pointer
// or reference taken before the change must be looked up again.
class TFrameData
{
  public:
    TFrameData();
    TFrameData(const TFrameData &) = delete;
    TFrameData &operator=(const TFrameData &) = delete;

    const TFrameFormatDef *FrameFormat() const { return FFormatDef; }
    void SetFrameFormat(const TFrameFormatDef *format);
    THeaderList &HeaderList() { return FHeaderList; }
    const THeaderList &HeaderList() const { return FHeaderList; }

    // Fired after a rebuild that a change caused (not after Update itself).
    TFrameDataNotify OnFormatChange;

    void Changed() { FFormatChanged = true; }
    bool FormatChanged() const { return FFormatChanged; }
    // Rebuilds the field instances now; with preserve_values the values of
    // writable fields with the same id are kept.
    void Update(bool preserve_values);
    void EnsureUpdated(bool preserve_values);

    int TotalSize();
    const std::vector<THeaderInfo> &HeaderInfo();
    std::size_t FieldCount();
    TFieldData &Field(std::size_t index);

    bool ForFields(const TFieldDataEnumProc &proc);
    TFieldData *FindField(const std::string &field_id);
    TFieldData *FindTag(std::string_view tag, bool is_last);
    const TFrameHeader *FindHeader(std::string_view header_id);
    int HeaderOffsetBytes(std::string_view header_id);
    int FieldOffsetBits(const std::string &field_id);
    std::string FieldName(const std::string &field_id, bool compact, const std::string &separator);
    // `data` is read before the rebuild this query may do, so a field found
    // before a header change can still be named here (but not used after it).
    std::string FieldName(const TFieldData &data, bool compact, const std::string &separator);

    void WriteBits(TBitStream &stream);
    void ReadBits(TBitStream &stream);
    void SaveToStream(framework::TStream &stream);
    void LoadFromStream(framework::TStream &stream);
    // Only the fields of one chosen header, as WriteBits writes them.
    void DumpHeader(framework::TStream &stream, std::string_view header_id);
    // Takes the other's headers and values; only over the same format.
    void Copy(TFrameData &other);

  private:
    const THeaderInfo *InfoOf(std::string_view header_id) const;

    const TFrameFormatDef *FFormatDef = nullptr;
    THeaderList FHeaderList;
    std::vector<std::unique_ptr<TFieldData>> FFields;
    std::map<std::string, TFieldData *> FFieldCache;
    bool FFormatChanged = true;
    std::vector<THeaderInfo> FHeaderInfo;
    int FTotalSize = 0;
};

} // namespace ethernet
