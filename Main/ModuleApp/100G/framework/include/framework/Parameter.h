// The parameter base and the parameter manager.
//
// Every setting of a channel is a TParameter with a 16-bit id, a title (used
// in every error message), flags and four value forms: the display text
// (dialogs), the save text (reports), the remote text (commands and replies)
// and a binary image (setting packets and settings files, in module byte
// order). A channel window keeps all of them in one TParamMgr.
#pragma once

#include "framework/CommDef.h"
#include "framework/ParamErrors.h"
#include "framework/Stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace framework
{

// TParamFlags is a set of TParamFlag, one byte.
using TParamFlags = std::uint8_t;
enum TParamFlag : TParamFlags {
    pfNoReset = 1, // TParamMgr::Initialize leaves the parameter unchanged
    pfNoSet = 2,   // never sent to the module
    pfNoSave = 4,  // not written into the settings file
    pfNoPrint = 8, // not written into the result report
};

class TParamMgr;

class TParameter
{
  public:
    virtual ~TParameter() = default;
    TParameter &operator=(const TParameter &) = delete;

    std::uint16_t ID() const { return FID; }
    const std::string &Title() const { return FTitle; }
    TParamFlags Flags() const { return FFlags; }
    void SetFlags(TParamFlags flags) { FFlags = flags; }
    bool HasFlag(TParamFlag flag) const { return (FFlags & flag) != 0; }
    // The manager that added it with Add; null until then.
    TParamMgr *Owner() const { return FOwner; }

    std::string DisplayValue() const { return GetDisplayValue(); }
    std::string SaveValue() const { return GetSaveValue(); }
    std::string RemoteValue() const { return GetRemoteValue(); }
    int BinarySize() const { return GetBinarySize(); }

    virtual std::string GetDisplayValue() const = 0;
    virtual void SetDisplayValue(const std::string &val) = 0;
    virtual std::string GetSaveValue() const { return GetDisplayValue(); }
    virtual void SetSaveValue(const std::string &val) { SetDisplayValue(val); }
    virtual std::string GetRemoteValue() const { return GetDisplayValue(); }
    virtual void SetRemoteValue(const std::string &val) { SetDisplayValue(val); }
    virtual void Reset() = 0;
    virtual int GetBinarySize() const = 0;
    virtual void WriteBinary(TStream &stream) const = 0;
    virtual void ReadBinary(TStream &stream) = 0;
    // A copy of everything the kind holds; the copy has no owner.
    virtual std::unique_ptr<TParameter> Clone() const = 0;

    // mgr.Add(this).
    void AddTo(TParamMgr &mgr);

  protected:
    TParameter(std::uint16_t id, std::string title, TParamFlags flags)
        : FID(id), FTitle(std::move(title)), FFlags(flags)
    {
    }
    // For Clone: everything but the owner.
    TParameter(const TParameter &other) : FID(other.FID), FTitle(other.FTitle), FFlags(other.FFlags) {}

  private:
    friend class TParamMgr;
    TParamMgr *FOwner = nullptr;
    std::uint16_t FID;
    std::string FTitle;
    TParamFlags FFlags;
};

// All parameters of a channel, or a view of some of them. An owning manager
// frees its parameters; a non-owning one (the export views) never does.
// Lookups by id go through the bucket of the id's low byte.
class TParamMgr
{
  public:
    explicit TParamMgr(bool own_items);
    ~TParamMgr();
    TParamMgr(const TParamMgr &) = delete;
    TParamMgr &operator=(const TParamMgr &) = delete;

    bool OwnsItems() const { return FOwnItems; }
    int Count() const { return static_cast<int>(FList.size()); }
    // The parameter at a list position; EListError outside the list.
    TParameter *Item(int index) const { return GetItem(index); }
    TParameter *operator[](int index) const { return GetItem(index); }
    TParameter *GetItem(int index) const;

    // Sets the parameter's owner to this manager and appends it; an owning
    // manager takes it over (it must not be in another owning manager). Ids
    // need not be unique: lookups find the one added first.
    void Add(TParameter *param);
    // Convenience for owning managers: adds and returns the parameter.
    template <class P> P *Add(std::unique_ptr<P> param)
    {
        P *p = param.release();
        Add(static_cast<TParameter *>(p));
        return p;
    }
    // Takes the first parameter with the id out of the manager. An owning
    // manager frees it and returns null; a non-owning one hands it back.
    // Null when no parameter has the id.
    TParameter *Remove(std::uint16_t ID);
    // Empties the list (freeing the parameters when owning) and the buckets.
    void Clear();
    // Reset of every parameter without pfNoReset, in list order.
    void Initialize();
    TParameter *FindFromID(std::uint16_t ID) const;

    // Value of an integer kind, selected item value of a list kind;
    // `default_value` for any other kind or a missing id.
    std::int64_t GetIntValue(std::uint16_t ID, std::int64_t default_value) const;
    // Integer kind: Value := value (range-checked); list kind: the item with
    // that value is selected (EParamListError when none has it); otherwise
    // nothing happens.
    void SetIntValue(std::uint16_t ID, std::int64_t value);

    // Non-owning views; the parameters keep their owner.
    std::unique_ptr<TParamMgr> ExportByID(std::span<const std::uint16_t> ids) const;
    std::unique_ptr<TParamMgr> ExportByID(std::initializer_list<std::uint16_t> ids) const
    {
        return ExportByID(std::span<const std::uint16_t>(ids.begin(), ids.size()));
    }
    // The parameters of one setting group, in the order of the plug-in's
    // setting-group table (SetDataTable()), or of the table given.
    std::unique_ptr<TParamMgr> ExportByGroup(std::uint32_t group_id) const;
    std::unique_ptr<TParamMgr> ExportByGroup(std::uint32_t group_id,
                                             std::span<const TSetDataEntry> table) const;
    // An owning manager holding a clone of every parameter, in list order.
    std::unique_ptr<TParamMgr> Duplicate() const;

  private:
    void AddItem(TParameter *param, bool set_owner);

    bool FOwnItems;
    std::vector<TParameter *> FList;
    std::array<std::vector<TParameter *>, 256> FHash;
};

} // namespace framework
