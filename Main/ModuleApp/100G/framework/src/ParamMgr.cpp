/*
 * Holds parameters in two structures at once: a list that keeps the order and hash buckets for
 * lookup by ID. Both must change together, which AddItem, Remove and Clear take care of. A manager
 * either owns its parameters and deletes them, or is a view on those of another; the export
 * methods build views, and Duplicate builds an owning copy.
 */
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <algorithm>

namespace framework
{

void TParameter::AddTo(TParamMgr &mgr)
{
    mgr.Add(this);
}

TParamMgr::TParamMgr(bool own_items) : FOwnItems(own_items) {}

TParamMgr::~TParamMgr()
{
    Clear();
}

TParameter *TParamMgr::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    return FList[static_cast<std::size_t>(index)];
}

// Views pass false for set_owner so that the parameter keeps pointing to its real manager.
void TParamMgr::AddItem(TParameter *param, bool set_owner)
{
    if (set_owner)
        param->FOwner = this;
    FList.push_back(param);
    // The low byte of the ID picks the bucket: 0x0105 and 0x0205 share bucket 5, so a lookup still
    // has to compare the full ID.
    FHash[param->ID() & 0xFF].push_back(param);
}

void TParamMgr::Add(TParameter *param)
{
    AddItem(param, true);
}

// An owning manager deletes the parameter and returns null, the same result as for an unknown ID.
// A non-owning one hands the pointer back.
TParameter *TParamMgr::Remove(std::uint16_t ID)
{
    TParameter *param = FindFromID(ID);
    if (param == nullptr)
        return nullptr;
    auto &bucket = FHash[ID & 0xFF];
    bucket.erase(std::find(bucket.begin(), bucket.end(), param));
    FList.erase(std::find(FList.begin(), FList.end(), param));
    if (FOwnItems) {
        delete param;
        return nullptr;
    }
    // A view must not clear the owner that another manager has set.
    if (param->FOwner == this)
        param->FOwner = nullptr;
    return param;
}

void TParamMgr::Clear()
{
    if (FOwnItems)
        for (TParameter *param : FList)
            delete param;
    FList.clear();
    for (auto &bucket : FHash)
        bucket.clear();
}

void TParamMgr::Initialize()
{
    for (TParameter *param : FList)
        if (!param->HasFlag(pfNoReset))
            param->Reset();
}

TParameter *TParamMgr::FindFromID(std::uint16_t ID) const
{
    for (TParameter *param : FHash[ID & 0xFF])
        if (param->ID() == ID)
            return param;
    return nullptr;
}

std::int64_t TParamMgr::GetIntValue(std::uint16_t ID, std::int64_t default_value) const
{
    TParameter *param = FindFromID(ID);
    // An unknown ID gives a null pointer, which dynamic_cast passes through as null, so it ends at
    // the default just like a parameter of another kind.
    if (auto *i = dynamic_cast<TIntParameter *>(param))
        return i->Value();
    if (auto *l = dynamic_cast<TListParameter *>(param))
        return l->SelectedValue();
    return default_value;
}

void TParamMgr::SetIntValue(std::uint16_t ID, std::int64_t value)
{
    TParameter *param = FindFromID(ID);
    if (auto *i = dynamic_cast<TIntParameter *>(param)) {
        i->SetValue(value);
    } else if (auto *l = dynamic_cast<TListParameter *>(param)) {
        // A value beyond the 32-bit item values matches no item.
        int index = value >= INT32_MIN && value <= INT32_MAX ? l->IndexOfValue(static_cast<int>(value)) : -1;
        l->SetSelectedIndex(index);
    }
}

// The view follows the order of ids and skips unknown ones. It holds plain pointers, so it must
// not be used after the source has deleted those parameters.
std::unique_ptr<TParamMgr> TParamMgr::ExportByID(std::span<const std::uint16_t> ids) const
{
    auto view = std::make_unique<TParamMgr>(false);
    for (std::uint16_t id : ids)
        if (TParameter *param = FindFromID(id))
            view->AddItem(param, false);
    return view;
}

std::unique_ptr<TParamMgr> TParamMgr::ExportByGroup(std::uint32_t group_id) const
{
    return ExportByGroup(group_id, SetDataTable());
}

std::unique_ptr<TParamMgr> TParamMgr::ExportByGroup(std::uint32_t group_id,
                                                    std::span<const TSetDataEntry> table) const
{
    auto view = std::make_unique<TParamMgr>(false);
    for (const auto &row : table)
        if (row.SetID == group_id)
            if (TParameter *param = FindFromID(row.ItemID))
                view->AddItem(param, false);
    return view;
}

std::unique_ptr<TParamMgr> TParamMgr::Duplicate() const
{
    auto copy = std::make_unique<TParamMgr>(true);
    // Add takes over the released clone and makes the copy its owner.
    for (const TParameter *param : FList)
        copy->Add(param->Clone().release());
    return copy;
}

} // namespace framework
