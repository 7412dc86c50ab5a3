/*
 * Keeps a lazily rebuilt bit layout over a frame format. A change of the header list or the format
 * only raises a flag; the next query goes through EnsureUpdated, which rebuilds the field
 * instances, the id cache, the header offsets and the total size together, then fires
 * OnFormatChange. The stream methods walk the fields in frame order and leave the encoding of each
 * value to its definition. The comma text helpers turn the header list into one string and back.
 */
#include "engine/FrameData.h"

#include "engine/BitStream.h"
#include "framework/ParamConv.h"

#include <algorithm>

namespace ethernet
{

// ---------------------------------------------------------------- TStringJoin

void TStringJoin::Append(std::string_view str)
{
    // Empty strings leave no doubled separator: "A", "" and "B" joined with "/" give "A/B".
    if (str.empty())
        return;
    if (!FEmpty)
        FStr += FSep;
    FStr += str;
    FEmpty = false;
}

// ---------------------------------------------------------------- comma text

namespace
{

bool IsBlank(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

bool NeedsQuotes(const std::string &item)
{
    return std::any_of(item.begin(), item.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"'; });
}

} // namespace

std::string ToCommaText(const std::vector<std::string> &items)
{
    // A lone empty item needs the quotes, because empty text reads back as no items at all. Two
    // empty items need none: they become "," which reads back as two.
    if (items.size() == 1 && items.front().empty())
        return "\"\"";
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            text += ',';
        const std::string &item = items[i];
        if (!NeedsQuotes(item)) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            // An inner quote is doubled so that the reader can tell it from the closing one: a"b
            // is written as "a""b".
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> FromCommaText(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && IsBlank(text[p]))
        ++p;
    // Every pass starts on a non-blank character and consumes an item, a separator or both, so the
    // loop ends. An unquoted item may be empty: "a,,b" gives "a", "" and "b".
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // Two quotes in a row stand for one quote inside the item; a single one closes
                    // it. Text that ends before the closing quote yields what was collected so
                    // far.
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && !IsBlank(text[p]) && text[p] != ',')
                ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && IsBlank(text[p]))
            ++p;
        // The comma is optional, as blanks alone also separate items. A comma at the very end
        // stands for one more empty item, so "a," gives "a" and "".
        if (p < n && text[p] == ',') {
            if (p + 1 == n)
                items.emplace_back();
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
    return items;
}

// ---------------------------------------------------------------- THeaderList

THeaderList &THeaderList::operator=(const THeaderList &other)
{
    // Only the ids are taken over. OnChange stays with its own list, since the callback of a
    // frame's list is bound to that frame.
    if (this != &other)
        Assign(other.FItems);
    return *this;
}

void THeaderList::Notify()
{
    if (OnChange)
        OnChange();
}

void THeaderList::Add(std::string id)
{
    FItems.push_back(std::move(id));
    Notify();
}

void THeaderList::Clear()
{
    FItems.clear();
    Notify();
}

void THeaderList::Assign(const std::vector<std::string> &ids)
{
    FItems = ids;
    Notify();
}

std::string THeaderList::MakeName(const TFrameFormatDef &definition, const std::string &separator) const
{
    TStringJoin join(separator);
    // Ids that the format doesn't know are skipped, so the name may cover fewer headers than the
    // list holds.
    for (const std::string &id : FItems)
        if (const TFrameHeader *h = definition.FindHeader(id))
            join.Append(h->DisplayName());
    return join.ToString();
}

bool THeaderList::Validate(const TFrameFormatDef &definition) const
{
    int previous = -1;
    for (const std::string &id : FItems) {
        const int layer = definition.LayerIndexOf(id);
        // Layer indices must strictly rise: 0, 2, 3 passes, while 0, 2, 2 fails because two
        // headers share a layer. Layers may be skipped, and an empty list is valid.
        if (layer < 0 || layer <= previous)
            return false;
        previous = layer;
    }
    return true;
}

// ---------------------------------------------------------------- TFrameData

TFrameData::TFrameData()
{
    // The callback holds this frame's address, which stays right because frames can't be copied.
    // It only marks the layout stale, so several edits in a row cost one rebuild.
    FHeaderList.OnChange = [this] { Changed(); };
}

void TFrameData::SetFrameFormat(const TFrameFormatDef *format)
{
    // The format isn't owned and is compared by address. The old format must still exist at the
    // next rebuild, which reads the flags and ids of the old fields through their definitions.
    if (format != FFormatDef) {
        FFormatDef = format;
        Changed();
    }
}

void TFrameData::Update(bool preserve_values)
{
    std::map<std::string, TFieldValue> saved;
    if (preserve_values)
        for (const auto &f : FFields)
            if (!f->Def->Flags.Contains(ffRo))
                saved[f->Def->ID] = f->Value;

    // Built aside and swapped in, so that a failure leaves the old layout.
    std::vector<std::unique_ptr<TFieldData>> fields;
    std::map<std::string, TFieldData *> cache;
    std::vector<THeaderInfo> info;
    int total = 0;
    if (FFormatDef) {
        for (const std::string &id : FHeaderList.Items()) {
            const TFrameHeader *header = FFormatDef->FindHeader(id);
            if (!header)
                continue;
            // Throws when the header doesn't fill whole bytes, which is why every header can start
            // on a byte edge. After a 14-byte header, the first field of the next one gets bit
            // offset 112.
            const int size = header->TotalSize();
            info.push_back({header, size, total});
            int offset = total * 8;
            header->ForFields(TFieldDefEnumProc([&](const TFieldDef &def) {
                auto data = std::make_unique<TFieldData>(def);
                data->HeaderID = header->ID;
                data->Offset = offset;
                offset += def.Bits;
                // The cache needs ids that are unique across all chosen headers, so listing one
                // header with fields twice also ends here. The stale flag is still set after the
                // throw, and the next query tries again.
                if (!cache.emplace(def.ID, data.get()).second)
                    throw EFieldDef("Duplicate field ID " + def.ID);
                fields.push_back(std::move(data));
                return true;
            }));
            total += size;
        }
    }
    // The old field instances are freed here, which invalidates pointers handed out earlier.
    FFields = std::move(fields);
    FFieldCache = std::move(cache);
    FHeaderInfo = std::move(info);
    FTotalSize = total;
    FFormatChanged = false;

    if (preserve_values)
        for (auto &f : FFields)
            if (auto it = saved.find(f->Def->ID); it != saved.end())
                f->Value = it->second;
}

void TFrameData::EnsureUpdated(bool preserve_values)
{
    if (!FFormatChanged)
        return;
    Update(preserve_values);
    // The flag must be down before the handler runs; otherwise a query made from the handler would
    // rebuild and fire again without end.
    FFormatChanged = false;
    if (OnFormatChange)
        OnFormatChange(*this);
}

int TFrameData::TotalSize()
{
    EnsureUpdated(true);
    return FTotalSize;
}

const std::vector<THeaderInfo> &TFrameData::HeaderInfo()
{
    EnsureUpdated(true);
    return FHeaderInfo;
}

std::size_t TFrameData::FieldCount()
{
    EnsureUpdated(true);
    return FFields.size();
}

TFieldData &TFrameData::Field(std::size_t index)
{
    EnsureUpdated(true);
    return *FFields.at(index);
}

bool TFrameData::ForFields(const TFieldDataEnumProc &proc)
{
    EnsureUpdated(true);
    for (auto &f : FFields)
        if (!proc(*f))
            return false;
    return true;
}

TFieldData *TFrameData::FindField(const std::string &field_id)
{
    EnsureUpdated(true);
    auto it = FFieldCache.find(field_id);
    return it == FFieldCache.end() ? nullptr : it->second;
}

TFieldData *TFrameData::FindTag(std::string_view tag, bool is_last)
{
    EnsureUpdated(true);
    TFieldData *found = nullptr;
    for (auto &f : FFields) {
        if (f->Def->HasTag(tag)) {
            // With is_last the walk goes on and later matches replace earlier ones; without it the
            // first match wins.
            found = f.get();
            if (!is_last)
                break;
        }
    }
    return found;
}

const THeaderInfo *TFrameData::InfoOf(std::string_view header_id) const
{
    // Doesn't refresh the layout itself, so callers run EnsureUpdated first.
    for (const THeaderInfo &i : FHeaderInfo)
        if (framework::SameText(i.Header->ID, header_id))
            return &i;
    return nullptr;
}

const TFrameHeader *TFrameData::FindHeader(std::string_view header_id)
{
    EnsureUpdated(true);
    const THeaderInfo *info = InfoOf(header_id);
    return info ? info->Header : nullptr;
}

int TFrameData::HeaderOffsetBytes(std::string_view header_id)
{
    EnsureUpdated(true);
    const THeaderInfo *info = InfoOf(header_id);
    return info ? info->Offset : -1;
}

int TFrameData::FieldOffsetBits(const std::string &field_id)
{
    const TFieldData *f = FindField(field_id);
    return f ? f->Offset : -1;
}

std::string TFrameData::FieldName(const std::string &field_id, bool compact, const std::string &separator)
{
    const TFieldData *f = FindField(field_id);
    return f ? FieldName(*f, compact, separator) : std::string();
}

std::string TFrameData::FieldName(const TFieldData &data, bool compact, const std::string &separator)
{
    // The rebuild below frees the field instances when the header list has
    // changed since `data` was found: take what is needed from it first. The
    // header is then looked up in the format, as it may no longer be chosen.
    const TFieldDef *def = data.Def;
    const std::string header_id = data.HeaderID;
    EnsureUpdated(true);
    TStringJoin join(separator);
    if (const TFrameHeader *header = FFormatDef ? FFormatDef->FindHeader(header_id) : nullptr) {
        join.Append(header->Name);
        if (!compact) {
            const THeaderGroup *group = nullptr;
            const TFieldsRow *row = nullptr;
            // A field placed directly in the header has no group, and its name is then just header
            // and field.
            if (header->LocateField(def, &group, &row) && group) {
                join.Append(group->Caption);
                join.Append(row->Caption);
            }
        }
    }
    join.Append(compact ? def->GetAbbrev() : def->Name);
    return join.ToString();
}

void TFrameData::WriteBits(TBitStream &stream)
{
    EnsureUpdated(true);
    // A value whose kind doesn't fit the field's style throws, and the fields before it have
    // already been written by then.
    for (const auto &f : FFields)
        f->Def->WriteBits(stream, f->Value);
}

void TFrameData::ReadBits(TBitStream &stream)
{
    EnsureUpdated(true);
    // Read-only fields are overwritten too, as the stream holds bits for them like for the others.
    for (auto &f : FFields)
        f->Def->ReadBits(stream, f->Value);
}

void TFrameData::SaveToStream(framework::TStream &stream)
{
    TBitStream bits(stream, bsWrite);
    WriteBits(bits);
}

void TFrameData::LoadFromStream(framework::TStream &stream)
{
    TBitStream bits(stream, bsRead);
    ReadBits(bits);
}

void TFrameData::DumpHeader(framework::TStream &stream, std::string_view header_id)
{
    EnsureUpdated(true);
    // A header that the format knows but that isn't chosen passes this test and matches no field
    // below, so nothing is written for it.
    if (!FFormatDef || !FFormatDef->FindHeader(header_id))
        return;
    TBitStream bits(stream, bsWrite);
    for (const auto &f : FFields)
        if (framework::SameText(f->HeaderID, header_id))
            f->Def->WriteBits(bits, f->Value);
}

void TFrameData::Copy(TFrameData &other)
{
    if (&other == this || other.FFormatDef != FFormatDef)
        return;
    // The source must be refreshed before its values are taken, so that its cache matches its
    // header list.
    other.EnsureUpdated(true);
    FHeaderList.Assign(other.FHeaderList.Items());
    // Rebuilding directly clears the flag raised by Assign, so OnFormatChange of this frame isn't
    // fired. Old values needn't be kept, as the loop below copies the source's, read-only fields
    // included.
    Update(false);
    for (auto &f : FFields)
        if (auto it = other.FFieldCache.find(f->Def->ID); it != other.FFieldCache.end())
            f->Value = it->second->Value;
}

} // namespace ethernet
