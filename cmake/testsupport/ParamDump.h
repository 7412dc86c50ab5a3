// The text of a parameter table for golden dumps and comparisons: one line
// per parameter in table order (id, title, kind with its values and default,
// flags, setting group), and the items of a list.
#pragma once

#include "framework/CommDef.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace paramdump
{

using framework::TBitParameter;
using framework::TBoolParameter;
using framework::TIntParameter;
using framework::TLaneNoParameter;
using framework::TListParameter;
using framework::TMacAddressParameter;
using framework::TParameter;
using framework::TParamMgr;

// "text|MNEMONIC=value" of every item.
inline std::vector<std::string> Items(const TListParameter &list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.ListCount(); ++i)
        items.push_back(list.ListItem(i) + "|" + list.ItemMnemonic(i) + "=" +
                        std::to_string(list.ItemValue(i)));
    return items;
}

inline std::string KindAndDefault(const TParameter &p)
{
    char text[96];
    if (auto *lane = dynamic_cast<const TLaneNoParameter *>(&p)) {
        std::snprintf(text, sizeof text, "lanes %d, %lld", lane->LaneCount(),
                      static_cast<long long>(lane->Value()));
        return text;
    }
    if (auto *bits = dynamic_cast<const TBitParameter *>(&p)) {
        std::snprintf(text, sizeof text, "bits %d%s, %lld", bits->BitCount(),
                      bits->Reversed() ? " reversed" : "", static_cast<long long>(bits->Value()));
        return text;
    }
    if (auto *i = dynamic_cast<const TIntParameter *>(&p)) {
        if (i->AsBinary()) {
            std::snprintf(text, sizeof text, "bytes, %016llx",
                          static_cast<unsigned long long>(static_cast<std::uint64_t>(i->Value())));
            return text;
        }
        std::snprintf(text, sizeof text, "%s %lld..%lld%s, %lld",
                      i->Format() == framework::fpHex ? "hex" : "int", static_cast<long long>(i->MinValue()),
                      static_cast<long long>(i->MaxValue()), i->Origin() != 0 ? " origin 1" : "",
                      static_cast<long long>(i->Value()));
        return text;
    }
    if (auto *b = dynamic_cast<const TBoolParameter *>(&p))
        return std::string("bool, ") + (b->SelectedValue() != 0 ? "On" : "Off");
    if (auto *l = dynamic_cast<const TListParameter *>(&p)) {
        std::string out = "list";
        for (const std::string &item : Items(*l))
            out += " [" + item + "]";
        return out + ", " + std::to_string(l->SelectedIndex());
    }
    if (dynamic_cast<const TMacAddressParameter *>(&p) != nullptr)
        return "mac, " + p.SaveValue();
    return "other, " + p.SaveValue();
}

// One line per parameter in table order: id, title, kind with its values and
// default, flags, group.
inline std::string Dump(const TParamMgr &params)
{
    std::string out;
    for (int i = 0; i < params.Count(); ++i) {
        const TParameter &p = *params.Item(i);
        out += std::to_string(p.ID()) + "\t" + p.Title() + "\t" + KindAndDefault(p) + "\t" +
               std::to_string(p.Flags()) + "\t" + std::to_string(framework::FindSetID(p.ID())) + "\n";
    }
    return out;
}

} // namespace paramdump
