/*
 * Tests the parameter manager: lookup by ID, ownership, views onto selected parameters,
 * duplication and integer access across kinds. Tracked parameters count how many instances are
 * alive, and the fixture checks that count after a test body has ended and its managers are gone.
 * An owning manager frees what it holds, while the views exported from it only refer to the same
 * objects. One further test covers the table that assigns item IDs to sets, which the group export
 * follows.
 */
#include "ParamTestSupport.h"

#include "framework/CommDef.h"

#include <gtest/gtest.h>

using namespace framework;
using namespace paramtest;

namespace
{

// An integer parameter that counts how many of its kind are alive.
class Tracked : public TIntParameter
{
  public:
    static inline int alive = 0;
    // The default is 0, so a nonzero value shows whether a parameter was reset or kept its state.
    Tracked(std::uint16_t id, std::int64_t value, TParamFlags flags = 0)
        : TIntParameter(id, "P" + std::to_string(id), 0, -1000, 1000, fpDecimal, 8, flags)
    {
        // Setting the value comes before counting: if it threw, no destructor would run for this
        // object and the count would stay right.
        SetValue(value);
        ++alive;
    }
    // Clone goes through this constructor. Without the increment, destroying a clone would lower
    // the count below the number of living objects.
    Tracked(const Tracked &other) : TIntParameter(other) { ++alive; }
    ~Tracked() override { --alive; }
    std::unique_ptr<TParameter> Clone() const override { return std::make_unique<Tracked>(*this); }
};

class ParamMgrTest : public ::testing::Test
{
  protected:
    void SetUp() override { Tracked::alive = 0; }
    // This runs after the test body's local variables are destroyed, so parameters held by a
    // manager there must be gone by now.
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "parameters leaked or freed twice"; }
};

TEST_F(ParamMgrTest, DuplicateIdsAndSharedBuckets)
{
    // True makes the manager own its parameters. The IDs 5, 261 and 517 share the low byte 5,
    // which brings them into one bucket, so a lookup must still compare the full ID.
    TParamMgr mgr(true);
    auto *first = mgr.Add(std::make_unique<Tracked>(7, 1));
    auto *second = mgr.Add(std::make_unique<Tracked>(7, 2));
    auto *low = mgr.Add(std::make_unique<Tracked>(5, 3));
    auto *high = mgr.Add(std::make_unique<Tracked>(261, 4)); // same bucket as 5
    EXPECT_EQ(mgr.Count(), 4);
    EXPECT_EQ(mgr.FindFromID(7), first);
    EXPECT_EQ(mgr.FindFromID(5), low);
    EXPECT_EQ(mgr.FindFromID(261), high);
    EXPECT_EQ(mgr.FindFromID(517), nullptr); // also bucket 5, but no such id
    EXPECT_EQ(mgr.FindFromID(6), nullptr);
    EXPECT_EQ(mgr.Item(1), second);
    EXPECT_EQ(mgr[3], high);
    EXPECT_EQ(first->Owner(), &mgr);
    EXPECT_THROW(mgr.Item(4), EListError);
    EXPECT_THROW(mgr.Item(-1), EListError);

    // Remove takes the first of the two; the duplicate is found next.
    EXPECT_EQ(mgr.Remove(7), nullptr);
    // An owning manager frees the removed parameter and returns null, so first must not be used
    // from here on.
    EXPECT_EQ(Tracked::alive, 3);
    EXPECT_EQ(mgr.FindFromID(7), second);
    EXPECT_EQ(mgr.Remove(5), nullptr);
    // Taking 5 out must not cut off 261, which sits in the same bucket.
    EXPECT_EQ(mgr.FindFromID(261), high);
    EXPECT_EQ(mgr.Remove(5), nullptr); // nothing left with that id
    EXPECT_EQ(mgr.Count(), 2);
    EXPECT_EQ(mgr.Item(0), second);
    EXPECT_EQ(mgr.Item(1), high);
}

TEST_F(ParamMgrTest, RemoveFromANonOwningManagerHandsTheParameterBack)
{
    TParamMgr mgr(false);
    auto p = std::make_unique<Tracked>(12, 0);
    p->AddTo(mgr);
    EXPECT_EQ(p->Owner(), &mgr);
    // Without ownership, Remove gives the pointer back and clears its owner; the unique_ptr p
    // still frees the object.
    EXPECT_EQ(mgr.Remove(12), p.get());
    EXPECT_EQ(p->Owner(), nullptr);
    EXPECT_EQ(mgr.Count(), 0);
    EXPECT_EQ(mgr.FindFromID(12), nullptr);
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(mgr.Remove(12), nullptr);
}

TEST_F(ParamMgrTest, ClearFreesOnlyWhatItOwns)
{
    TParamMgr owner(true);
    owner.Add(std::make_unique<Tracked>(1, 0));
    owner.Add(std::make_unique<Tracked>(257, 0));
    {
        // 1 and 257 share the low byte 1. Clearing the view empties its list and its lookup but
        // frees neither parameter.
        auto view = owner.ExportByID({1, 257});
        view->Clear();
        EXPECT_EQ(view->FindFromID(1), nullptr);
    }
    EXPECT_EQ(Tracked::alive, 2);
    owner.Clear();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(owner.FindFromID(1), nullptr);
    owner.Add(std::make_unique<Tracked>(1, 5)); // buckets still work after Clear
    EXPECT_EQ(owner.GetIntValue(1, -1), 5);
}

TEST_F(ParamMgrTest, ExportByIdKeepsOrderRepeatsAndOwners)
{
    TParamMgr mgr(true);
    auto *seven = mgr.Add(std::make_unique<Tracked>(7, 1));
    auto *eight = mgr.Add(std::make_unique<Tracked>(8, 2));
    {
        // The view follows the list of IDs as given: 99 does not exist and is skipped, and 7
        // appears twice, so two entries remain.
        auto view = mgr.ExportByID({7, 99, 7});
        EXPECT_FALSE(view->OwnsItems());
        ASSERT_EQ(view->Count(), 2);
        EXPECT_EQ(view->Item(0), seven);
        EXPECT_EQ(view->Item(1), seven);
        EXPECT_EQ(seven->Owner(), &mgr);
        auto reordered = mgr.ExportByID({8, 7});
        EXPECT_EQ(reordered->Item(0), eight);
        EXPECT_EQ(reordered->Item(1), seven);
        // Removing from a view leaves the parameter with its owner.
        EXPECT_EQ(view->Remove(7), seven);
        EXPECT_EQ(seven->Owner(), &mgr);
        EXPECT_EQ(view->Count(), 1);
        EXPECT_EQ(view->FindFromID(7), seven);
    }
    EXPECT_EQ(Tracked::alive, 2); // freeing views frees no parameter
    EXPECT_EQ(mgr.ExportByID({})->Count(), 0);
}

TEST_F(ParamMgrTest, ExportByGroupFollowsTheTableOrder)
{
    TParamMgr mgr(true);
    // The IDs are added out of order, so that a result in table order cannot come from the order
    // of insertion.
    for (std::uint16_t id : {52, 49, 48, 50})
        mgr.Add(std::make_unique<Tracked>(id, 0));
    // Built-in group 2 is 48, 49, 52 in that order.
    auto view = mgr.ExportByGroup(2);
    ASSERT_EQ(view->Count(), 3);
    EXPECT_EQ(view->Item(0)->ID(), 48);
    EXPECT_EQ(view->Item(1)->ID(), 49);
    EXPECT_EQ(view->Item(2)->ID(), 52);
    EXPECT_EQ(mgr.ExportByGroup(99)->Count(), 0);

    // Rows pair a set with an item. Set 9 names 50, 77 and 52; item 48 is in the manager but
    // belongs to set 8 and is left out.
    const TSetDataEntry table[] = {{9, 50}, {9, 77}, {8, 48}, {9, 52}};
    auto own = mgr.ExportByGroup(9, table);
    ASSERT_EQ(own->Count(), 2); // 77 is not in the manager
    EXPECT_EQ(own->Item(0)->ID(), 50);
    EXPECT_EQ(own->Item(1)->ID(), 52);
}

TEST(SetDataTable, BuiltInRowsAndLookups)
{
    auto table = SetDataTable();
    ASSERT_EQ(table.size(), 251u);
    EXPECT_EQ(table.front().SetID, 0u);
    EXPECT_EQ(table.front().ItemID, 1);
    EXPECT_EQ(table.back().SetID, 51u);
    EXPECT_EQ(table.back().ItemID, 2819);
    EXPECT_EQ(FindSetID(129), 42);
    EXPECT_EQ(FindSetID(98), 5);
    EXPECT_EQ(FindSetID(340), 12);
    EXPECT_EQ(FindSetID(9999), -1);
    // The added rows go into a shared table and are not taken out again here, so the count of 251
    // above only holds before any addition.
    AddSetDataEntry(60, 9999);
    AddSetDataEntry(61, 9999); // the first row wins
    EXPECT_EQ(FindSetID(9999), 60);
    EXPECT_EQ(SetDataTable().size(), 253u);
}

TEST_F(ParamMgrTest, DuplicateClonesCurrentValues)
{
    TParamMgr mgr(true);
    mgr.Add(std::make_unique<Tracked>(1, 10));
    mgr.Add(std::make_unique<Tracked>(2, 20, pfNoReset));
    mgr.Add(std::make_unique<TBoolParameter>(3, "Flag", 0, 1, 0));
    // The flag now differs from its default of 0, so the copy must take the current value to
    // match.
    mgr.SetIntValue(3, 1);
    auto copy = mgr.Duplicate();
    EXPECT_TRUE(copy->OwnsItems());
    ASSERT_EQ(copy->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(copy->Item(i), mgr.Item(i));
        EXPECT_EQ(copy->Item(i)->Owner(), copy.get());
        EXPECT_EQ(copy->Item(i)->ID(), mgr.Item(i)->ID());
        EXPECT_EQ(copy->Item(i)->SaveValue(), mgr.Item(i)->SaveValue());
    }
    EXPECT_EQ(copy->GetIntValue(1, 0), 10);
    EXPECT_NE(dynamic_cast<TBoolParameter *>(copy->FindFromID(3)), nullptr);
    // Two originals and two clones; the boolean parameter is not counted.
    EXPECT_EQ(Tracked::alive, 4);

    // The load-on-a-copy step: initialise the copy, the original keeps its values.
    copy->Initialize();
    EXPECT_EQ(copy->GetIntValue(1, -1), 0);
    EXPECT_EQ(copy->GetIntValue(2, -1), 20); // pfNoReset
    EXPECT_EQ(copy->GetIntValue(3, -1), 0);
    EXPECT_EQ(mgr.GetIntValue(1, -1), 10);
    EXPECT_EQ(mgr.GetIntValue(3, -1), 1);
    copy.reset();
    EXPECT_EQ(Tracked::alive, 2);
}

TEST_F(ParamMgrTest, IntegerAccessByKind)
{
    TParamMgr mgr(true);
    mgr.Add(std::make_unique<Tracked>(1, 10));
    // Add returns a pointer of the concrete type, so the item value can be set without a cast.
    auto *list = mgr.Add(
        std::make_unique<TListParameter>(2, "Mode", std::initializer_list<std::string>{"A", "B"}, 0, 4, 0));
    list->SetItemValue(1, -7);
    mgr.Add(std::make_unique<TBoolParameter>(3, "Flag", 1, 1, 0));
    mgr.Add(std::make_unique<TStringParameter>(4, "Name", "x", 4, 0));

    // The second argument is the fallback, returned for a string parameter and for an unknown ID.
    EXPECT_EQ(mgr.GetIntValue(1, 99), 10);
    EXPECT_EQ(mgr.GetIntValue(2, 99), 0);
    EXPECT_EQ(mgr.GetIntValue(3, 99), 1);
    EXPECT_EQ(mgr.GetIntValue(4, 99), 99);
    EXPECT_EQ(mgr.GetIntValue(5, 99), 99);

    mgr.SetIntValue(1, -3);
    EXPECT_EQ(mgr.GetIntValue(1, 0), -3);
    mgr.SetIntValue(2, -7);
    EXPECT_EQ(list->SelectedIndex(), 1);
    EXPECT_EQ(mgr.GetIntValue(2, 0), -7); // the item value, sign kept
    std::string message;
    // No item has the value 5, so the search yields index -1, and that index is what the message
    // names.
    EXPECT_EQ(Catch([&] { mgr.SetIntValue(2, 5); }, message), Err::List);
    EXPECT_EQ(message, "Mode: the specified value -1 is out of range");
    EXPECT_EQ(list->SelectedIndex(), 1);
    // This is 2 to the power of 32. Cut to 32 bits it would become 0 and wrongly select the first
    // item.
    EXPECT_EQ(Catch([&] { mgr.SetIntValue(2, 0x100000000); }, message), Err::List);
    EXPECT_EQ(Catch([&] { mgr.SetIntValue(1, 5000); }, message), Err::Range);
    EXPECT_EQ(message, "P1: the specified value 5000 is out of range");
    EXPECT_EQ(mgr.GetIntValue(1, 0), -3);
    mgr.SetIntValue(4, 1); // other kinds and missing ids: nothing happens
    mgr.SetIntValue(77, 1);
    EXPECT_EQ(mgr.FindFromID(4)->DisplayValue(), "x");
}

} // namespace
