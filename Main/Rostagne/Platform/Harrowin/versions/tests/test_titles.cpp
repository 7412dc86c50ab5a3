/*
 * Checks channel titles and look-up, the front-panel receiver chain, the status text and the
 * message-box style. The Composition fixture links hand-made unit, slot, channel and module
 * records and puts a map in place of the version database, so an expected title follows from the
 * records alone. The receiver tests pass plain callbacks that log into a shared vector, which
 * shows the order of calls as well as the result.
 */
#include "QvAmSmallServices.h"
#include "QvChannelTitle.h"

#include <port/msgbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// The number is only compared, never used as an address; Handle(0) is the null handle expected of
// a failed look-up.
HQVCHANNEL Handle(uintptr_t n)
{
    return reinterpret_cast<HQVCHANNEL>(n);
}

// Unit 2 with: slot 3 (module MODA, channel 1 with its own record MODB,
// channel 2 without), slot 10 (no module), and one double-width module
// record listed at positions 5 and 6.
class Composition : public ::testing::Test
{
  protected:
    // The records point at one another inside the fixture and so live exactly as long as it does.
    // Their {} initialisers leave the entries not filled here null, which the walks skip.
    Composition()
    {
        unit.dwUnitID = 2;
        composite.nUnitCount = 1;
        // Index 0 stays null although the count is 1, so a walk that trusted the count would stop
        // before reaching this unit.
        composite.aUnitInfo[1] = &unit; // entries are walked in full
        SetName(moduleA, "MODA");
        SetName(moduleB, "MODB");
        SetName(wide, "WIDEMOD");
        AddSlot(slot3, 3, 3, &moduleA);
        AddSlot(slot10, 10, 10, nullptr);
        AddSlot(slotWide, 5, 5, &wide);
        // AddSlot has put the record at index 4; repeating it at index 5 makes the neighbouring
        // pair that QvSlotText reports as "5,6".
        unit.aSlotInfo[5] = &slotWide;
        AddChannel(slot3, ch31, 1, &moduleB, 0x31);
        AddChannel(slot3, ch32, 2, nullptr, 0x32);
        AddChannel(slot10, ch101, 1, nullptr, 0x101);
        AddChannel(slotWide, chWide, 1, nullptr, 0x51);
    }
    static void SetName(QVMODULEINFO &m, const char *name)
    {
        // Pads a short name with zeros, but would leave a name that fills the field without a
        // terminator.
        std::strncpy(m.szModuleName, name, sizeof m.szModuleName);
    }
    void AddSlot(QVSLOTINFO &slot, uint32_t id, int position, QVMODULEINFO *module)
    {
        slot.dwSlotID = id;
        slot.lpUnitInfo = &unit;
        slot.lpModuleInfo = module;
        // Positions count from 1 and entries from 0, so position 3 fills index 2; a position below
        // 1 would write outside the array.
        unit.aSlotInfo[position - 1] = &slot;
    }
    static void AddChannel(QVSLOTINFO &slot, QVCHANNELINFO &ch, uint32_t id, QVMODULEINFO *own,
                           uintptr_t handle)
    {
        ch.dwChannelID = id;
        ch.hChannel = Handle(handle);
        ch.lpSlotInfo = &slot;
        ch.lpModuleInfo = own;
        // The count doubles as the next free index, so a slot's channels fill its entries in the
        // order of the calls.
        slot.aChannelInfo[slot.nChannelCount++] = &ch;
    }
    std::string Title(const QVCHANNELINFO *ch, bool location, bool text) const
    {
        // The returned pointer refers to a string held in texts, which outlives the call. A name
        // missing from the map gives null, and the title then takes the default "Unknown".
        return QvChannelTitle(ch, location, text, [this](const char *name) -> const char * {
            const auto found = texts.find(name);
            return found == texts.end() ? nullptr : found->second.c_str();
        });
    }

    QVCOMPOSITEINFO composite{};
    QVUNITINF unit{};
    QVSLOTINFO slot3{}, slot10{}, slotWide{};
    QVCHANNELINFO ch31{}, ch32{}, ch101{}, chWide{};
    QVMODULEINFO moduleA{}, moduleB{}, wide{};
    std::map<std::string, std::string> texts{{"MODA", "Module A"}, {"MODB", "100G module B"}};
};

TEST_F(Composition, TitleFormsTable)
{
    struct {
        const QVCHANNELINFO *channel;
        bool location, text;
        const char *expected;
    } cases[] = {
        {&ch31, true, true, "2:3:1 MODB 100G module B"},
        {&ch31, false, false, "MODB"},
        {&ch31, false, true, "MODB 100G module B"},
        {&ch31, true, false, "2:3:1 MODB"},
        // the slot's record stands in for a channel without one
        {&ch32, true, true, "2:3:2 MODA Module A"},
        // two-digit slot numbers keep the plain form
        {&ch101, true, false, "2:10:1"},
        // no module record: no name, an empty text part after its blank
        {&ch101, true, true, "2:10:1 "},
        {&ch101, false, false, ""},
        // a module listed at two slot positions shows both, in brackets
        {&chWide, true, false, "2:[5,6]:1 WIDEMOD"},
        // a module the database does not describe
        {&chWide, false, true, "WIDEMOD Unknown"},
        {nullptr, true, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Title(c.channel, c.location, c.text), c.expected);
    }
}

TEST_F(Composition, TitleWithoutUnitAndWithAFullNameField)
{
    std::memset(moduleB.szModuleName, 'X', sizeof moduleB.szModuleName); // no terminator
    // Only the link from slot to unit is cut: the unit field becomes empty, while the slot number
    // 3 still comes from the slot itself.
    slot3.lpUnitInfo = nullptr;
    EXPECT_EQ(Title(&ch31, true, false), ":3:1 XXXXXXXXXXX");
    // The name made of X is not in the map, hence "Unknown".
    EXPECT_EQ(Title(&ch31, false, true), "XXXXXXXXXXX Unknown");
}

TEST_F(Composition, FindChannelHandleByNumbers)
{
    // The misses fail at different levels: no channel 3, no slot 4, no unit 1. In the last one,
    // position 6 does hold the wide record, but its slot number is 5, and the look-up goes by
    // number.
    struct {
        uint32_t unit, slot, channel;
        uintptr_t expected;
    } cases[] = {
        {2, 3, 1, 0x31}, {2, 3, 2, 0x32}, {2, 10, 1, 0x101}, {2, 5, 1, 0x51},
        {2, 3, 3, 0},    {2, 4, 1, 0},    {1, 3, 1, 0},      {2, 6, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + ":" + std::to_string(c.slot) + ":" + std::to_string(c.channel));
        EXPECT_EQ(QvFindChannelHandle(&composite, c.unit, c.slot, c.channel), Handle(c.expected));
    }
    EXPECT_EQ(QvFindChannelHandle(nullptr, 2, 3, 1), nullptr);
}

// --- Front-panel receivers ---------------------------------------------------

struct Receiver {
    // Not owned; the receivers of a test share one list, so it shows the order across them.
    std::vector<std::string> *calls;
    std::string name;
    int answer;
};

// The user value must point to a live Receiver, as it is dereferenced unchecked. Its answer
// decides whether Notify goes on: 0 passes the key to the next older receiver.
int Ask(int32_t key, void *user)
{
    auto *r = static_cast<Receiver *>(user);
    r->calls->push_back(r->name + ":" + std::to_string(key));
    return r->answer;
}

// Behaves like Ask but is a separate function, so that one user value can be registered under two
// callbacks.
int AskToo(int32_t key, void *user)
{
    return Ask(key, user);
}

TEST(FrontPanelReceivers, NewestFirstUntilOneConsumes)
{
    std::vector<std::string> calls;
    Receiver a{&calls, "a", 1}, b{&calls, "b", 0}, c{&calls, "c", 0};
    CQvAmFrontPanelReceivers receivers;
    receivers.Register(&Ask, &a);
    receivers.Register(&Ask, &b);
    receivers.Register(&Ask, &c);
    // c and b answer 0, so the key travels down to a, the oldest, whose 1 ends the walk.
    EXPECT_EQ(receivers.Notify(7), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:7", "b:7", "a:7"}));

    calls.clear();
    // With the newest receiver consuming, b and a must not see key 8.
    c.answer = 1;
    EXPECT_EQ(receivers.Notify(8), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:8"}));

    calls.clear();
    a.answer = c.answer = 0;
    EXPECT_EQ(receivers.Notify(9), 0);
    EXPECT_EQ(calls.size(), 3u);
}

TEST(FrontPanelReceivers, PairsAreKeptOnceAndReleasedByPair)
{
    std::vector<std::string> calls;
    Receiver a{&calls, "a", 0};
    CQvAmFrontPanelReceivers receivers;
    receivers.Register(nullptr, &a);
    EXPECT_EQ(receivers.Count(), 0u);
    receivers.Register(&Ask, &a);
    receivers.Register(&Ask, &a);
    receivers.Register(&AskToo, &a);   // another callback: another pair
    receivers.Register(&Ask, nullptr); // another user value: another pair
    EXPECT_EQ(receivers.Count(), 3u);
    // One release is enough although the pair was registered twice, because it was stored once;
    // the count drops from 3 to 2.
    receivers.Release(&Ask, &a);
    receivers.Release(&Ask, &a); // absent: ignored
    EXPECT_EQ(receivers.Count(), 2u);
    receivers.Release(&AskToo, &a);
    // This pair has to be gone before the Notify below, since Ask would dereference its null user
    // value.
    receivers.Release(&Ask, nullptr);
    EXPECT_EQ(receivers.Count(), 0u);
    EXPECT_EQ(receivers.Notify(1), 0);
}

// --- Status text -------------------------------------------------------------

TEST(StatusText, EverySetIsAnnouncedNullStoresEmpty)
{
    CQvAmStatusText status;
    EXPECT_STREQ(status.Get(), "");
    struct Sent {
        uint32_t id;
        void *parameter;
        std::string textThen; // the new text is in place when the event goes out
    };
    std::vector<Sent> sent;
    // Runs while Set is still active and copies the text into a string, because the pointer from
    // Get holds only until the next Set.
    const auto send = [&](uint32_t id, void *parameter) { sent.push_back({id, parameter, status.Get()}); };
    status.Set("Measuring", send);
    EXPECT_STREQ(status.Get(), "Measuring");
    status.Set(nullptr, send);
    EXPECT_STREQ(status.Get(), "");
    // An ASSERT, so that a wrong count ends the test before sent[0] and sent[1] are indexed.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].textThen, "Measuring");
    EXPECT_EQ(sent[1].textThen, "");
    for (const Sent &event : sent) {
        EXPECT_EQ(event.id, 10012u);
        EXPECT_EQ(event.parameter, nullptr);
    }
}

// --- Message boxes -----------------------------------------------------------

TEST(MessageBoxRules, InformationIconOnlyWhenNoneIsGiven)
{
    // MB_OK is 0, so the result here is the icon alone; MB_YESNO below shows that button bits are
    // kept.
    EXPECT_EQ(QvMessageBoxStyle(MB_OK), MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(QvMessageBoxStyle(MB_YESNO), MB_YESNO | MB_ICONINFORMATION);
    // Any icon already present, whether error, question or warning, must come back unchanged.
    EXPECT_EQ(QvMessageBoxStyle(MB_OK | MB_ICONERROR), MB_OK | MB_ICONERROR);
    EXPECT_EQ(QvMessageBoxStyle(MB_YESNO | MB_ICONQUESTION), MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(QvMessageBoxStyle(MB_ICONWARNING), MB_ICONWARNING);
}

} // namespace
