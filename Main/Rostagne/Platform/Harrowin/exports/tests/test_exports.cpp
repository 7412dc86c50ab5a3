// The AmIf* entry points through their C interface: the manager's own
// objects serve events, lamps, commands, channels, status text and keys,
// and the calls without an owner yet answer their fixed values. (The
// hardware forwards are tested against a recording double of communication
// in test_exports_forwards.cpp.)
#include "AmIf.h"
#include "CQvFlFile.h"   // QVFILESTATUS, what AmIfGetFileStatus points at
#include "CQvLeLEDMng.h" // QVLEDSTATUS, the parameter of event 10015

#include "port/msgbox.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Declared by hand because the function is defined in the C source amif_c_header.c. The C linkage
// is needed, since a C++ declaration would look for a mangled name and fail to link.
extern "C" int AmIfHeaderFromC(void);

namespace
{

TEST(AmIfHeader, UsableFromC)
{
    // The C function tests its six bound entry points against null and then returns what
    // AmIfHideCursorKeypadWindow answers, which is 1. A null pointer among them would give 0.
    EXPECT_EQ(AmIfHeaderFromC(), 1);
}

// What Record collects for one test. The tests keep it on the stack and register its address as
// the user pointer, so each must remove the receiver before it returns, or a later event would
// write into a dead object.
struct Received {
    std::vector<std::pair<DWORD, void *>> events;
    // Holds a copy of the lamp record, so a test can read it after the callback has returned
    // without relying on the lifetime of the event's parameter.
    QVLEDSTATUS lastLed{};
};

// Event receiver that logs each event in order of arrival. The parameter is kept as a bare address
// and compared only by identity.
int Record(void *user, DWORD id, void *param)
{
    auto *r = static_cast<Received *>(user);
    r->events.emplace_back(id, param);
    // Only event 10015 is known to carry a QVLEDSTATUS. The check on the id must come before the
    // cast, because other events pass something else, such as the plain int sent with 10016, or
    // null.
    if (id == 10015 && param != nullptr)
        r->lastLed = *static_cast<QVLEDSTATUS *>(param);
    return 0;
}

TEST(AmIfEvents, ReceiversGetEventsUntilRemoved)
{
    Received r;
    AmIfAddEventReceiver(Record, &r);
    int payload = 0;
    AmIfSendEvent(10016, &payload);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].first, 10016u);
    // The address itself must arrive, so the parameter is passed through and not copied on the way
    // to the receiver.
    EXPECT_EQ(r.events[0].second, &payload);

    AmIfRemoveEventReceiver(Record, &r);
    AmIfSendEvent(10016, &payload);
    // The count stays at 1 from the first send, which shows that the second event did not reach
    // the removed receiver.
    EXPECT_EQ(r.events.size(), 1u);
}

// A valid lamp change is both stored and announced: lamp 4 set to 2 arrives in event 10015 and is
// read back as 2. Ids 0 and 16 are refused with 3.
TEST(AmIfEvents, LampsStoreAnnounceAndRejectUnknownIds)
{
    Received r;
    AmIfAddEventReceiver(Record, &r);
    EXPECT_EQ(AmIfSetLEDStatus(4, 2), 0);
    EXPECT_EQ(r.lastLed.dwLedID, 4u);
    EXPECT_EQ(r.lastLed.nStatus, 2);
    int32_t status = -1;
    EXPECT_EQ(AmIfGetLEDStatus(4, &status), 0);
    EXPECT_EQ(status, 2);

    // The event count is taken before the refused calls so that the check below can show they
    // announce nothing.
    const std::size_t before = r.events.size();
    EXPECT_EQ(AmIfSetLEDStatus(16, 1), 3);
    EXPECT_EQ(AmIfSetLEDStatus(0, 1), 3);
    EXPECT_EQ(r.events.size(), before);
    // The preset -1 must survive the refused read: the output is left untouched when the lamp id
    // is unknown.
    status = -1;
    EXPECT_EQ(AmIfGetLEDStatus(16, &status), 3);
    EXPECT_EQ(status, -1);
    AmIfRemoveEventReceiver(Record, &r);
}

// Setting the text announces event 10012 with a null parameter, so a receiver has to fetch the
// text itself. A null text is stored as the empty string and is announced like any other.
TEST(AmIfEvents, StatusTextIsStoredAndAnnounced)
{
    Received r;
    AmIfAddEventReceiver(Record, &r);
    AmIfSetSatusMessage("Measuring");
    EXPECT_STREQ(AmIfGetSatusMessage(), "Measuring");
    AmIfSetSatusMessage(nullptr);
    EXPECT_STREQ(AmIfGetSatusMessage(), "");
    int announced = 0;
    for (const auto &e : r.events)
        announced += e.first == 10012 && e.second == nullptr;
    // One announcement for "Measuring" and one for the null text. Events with another id or with a
    // parameter are not counted.
    EXPECT_EQ(announced, 2);
    AmIfRemoveEventReceiver(Record, &r);
}

// A receiver that reads the text while it is announced must not block.
int ReadTextOnAnnounce(void *user, DWORD id, void *)
{
    if (id == 10012)
        *static_cast<std::string *>(user) = AmIfGetSatusMessage();
    return 0;
}

TEST(AmIfEvents, StatusReceiverMayReadTheNewText)
{
    std::string seen;
    AmIfAddEventReceiver(ReadTextOnAnnounce, &seen);
    AmIfSetSatusMessage("Ready");
    // This holds only if the new text is stored before event 10012 goes out; in the reverse order
    // the receiver would still read the previous text.
    EXPECT_EQ(seen, "Ready");
    AmIfRemoveEventReceiver(ReadTextOnAnnounce, &seen);
}

// The order in which KeyConsumer was called, by tag. It is global because the user pointer carries
// the tag itself and leaves no room for a result object. The test clears it before a walk it wants
// to check.
std::vector<int> g_keyLog;

int KeyConsumer(int32_t key, void *user)
{
    // The user pointer is a small number in disguise, never an address to follow, so it is
    // converted back to the integer and logged.
    g_keyLog.push_back(static_cast<int>(reinterpret_cast<intptr_t>(user)));
    // Only key 7 is consumed; for other keys the 0 lets the walk go on to the next receiver.
    return key == 7;
}

// Releases itself while keys are walked.
int KeySelfRelease(int32_t, void *user)
{
    // Changes the receiver list from inside a callback, so the walk in AmIfNotifyFrontPanelEvent
    // has to cope with an entry that disappears under it.
    AmIfReleaseFrontPanelEvent(KeySelfRelease, user);
    return 0;
}

// With receivers 1 and 2 registered in that order, key 7 reaches 2 first, is consumed there and
// logs {2}. Key 8 is consumed by nobody, so it logs {2, 1} and the notify answers 0.
TEST(AmIfFrontPanel, NewestReceiverFirstAndConsumedKeyStops)
{
    g_keyLog.clear();
    // A receiver is identified by function and user pointer together: the same function with tags
    // 1 and 2 counts as two receivers, while the repeated tag 2 is dropped. Were it kept, key 8
    // would log {2, 2, 1}.
    AmIfRegistFrontPanelEvent(KeyConsumer, reinterpret_cast<void *>(1));
    AmIfRegistFrontPanelEvent(KeyConsumer, reinterpret_cast<void *>(2));
    AmIfRegistFrontPanelEvent(KeyConsumer, reinterpret_cast<void *>(2)); // not added twice
    EXPECT_EQ(AmIfNotifyFrontPanelEvent(7), 1);
    EXPECT_EQ(g_keyLog, std::vector<int>({2}));
    g_keyLog.clear();
    EXPECT_EQ(AmIfNotifyFrontPanelEvent(8), 0);
    EXPECT_EQ(g_keyLog, std::vector<int>({2, 1}));

    // Registered last, so it is called first and removes itself while the two older receivers are
    // still to be walked.
    AmIfRegistFrontPanelEvent(KeySelfRelease, nullptr);
    EXPECT_EQ(AmIfNotifyFrontPanelEvent(8), 0);
    // KeySelfRelease is already gone, so releasing these two leaves no receiver. Key 7 then finds
    // no consumer and answers 0, and no registration is left behind for later tests.
    AmIfReleaseFrontPanelEvent(KeyConsumer, reinterpret_cast<void *>(1));
    AmIfReleaseFrontPanelEvent(KeyConsumer, reinterpret_cast<void *>(2));
    g_keyLog.clear();
    EXPECT_EQ(AmIfNotifyFrontPanelEvent(7), 0);
    EXPECT_TRUE(g_keyLog.empty());
}

// Every command of the system as the export list gives it: the manager's
// own Exit first, then the sub-managers' in broadcast order (file manager,
// module-application manager, buzzer manager, error manager, operation-log
// manager), each in its own order; the owner answers with its record
// (identifier, type, short name) and its state (long name).
struct ListedCommand {
    // Compared with the handle's own id, with the info record and with the lookup by id.
    uint32_t id;
    const char *shortName;
    // Compared with the text of the command's state record, not with its info record.
    const char *longName;
    uint32_t type;
};
// The position in this table is the index given to AmIfGetCommandID, so a row must stay in its
// owner's place. Ids do not ascend: 20006 follows 20036. Names are not unique either, since
// "Stream Start" belongs to 20012, 20025 and 20033; only the id tells such commands apart.
const ListedCommand kListedCommands[] = {
    {20001, "Exit", "Exit", 1},    // the manager
    {20002, "Open...", "Open", 3}, // file manager
    {20003, "Save...", "Save", 3},
    {20004, "Execute", "Screen Copy Execute", 2},
    {20005, "Initialize", "Initialize", 2}, // module-application manager
    {20008, "Output On", "Output On", 3},
    {20009, "Output Off", "Output Off", 3},
    {20010, "Meas Start", "Measurement Start", 3},
    {20011, "Meas Stop", "Measurement Stop", 3},
    {20012, "Stream Start", "Stream Start", 3},
    {20013, "Stream Stop", "Stream Stop", 3},
    {20014, "Error/Alarm Insertion Start", "Error/Alarm Insertion Start", 3},
    {20015, "Error/Alarm Insertion Stop", "Error/Alarm Insertion Stop", 3},
    {20016, "Counter Start", "Counter Start", 3},
    {20017, "Counter Stop", "Counter Stop", 3},
    {20018, "Log Start", "Log Start", 2},
    {20019, "Log Stop", "Log Stop", 2},
    {20020, "Log SETTING", "Log Setting", 2},
    {20023, "Capture Start", "Capture Start", 3},
    {20024, "Capture Stop", "Capture Stop", 3},
    {20025, "Stream Start", "Stream Start", 3},
    {20026, "Stream Stop", "Stream Stop", 3},
    {20027, "Error/Alarm Insertion Start", "Error/Alarm Insertion Start", 3},
    {20028, "Error/Alarm Insertion Stop", "Error/Alarm Insertion Stop", 3},
    {20029, "Counter Start", "Counter Start", 3},
    {20030, "Counter Stop", "Counter Stop", 3},
    {20031, "Capture Start", "Capture Start", 3},
    {20032, "Capture Stop", "Capture Stop", 3},
    {20033, "Stream Start", "Stream Start", 3},
    {20034, "Error/Alarm Insertion Start Stop", "Error/Alarm Insertion Start", 3},
    {20035, "Counter Start", "Counter Start", 3},
    {20036, "Capture Start", "Capture Start", 3},
    {20006, "Buzzer Setting", "Buzzer Setting", 1}, // buzzer manager
    {20007, "System Alarm", "System Alarm", 1},     // error manager
    {20021, "Start", "Operation Log Start", 3},     // operation-log manager
    {20022, "Stop", "Operation Log Stop", 3},
};

// Follows the command list through one life cycle: empty before the create, complete after it, and
// empty again after the exit.
TEST(AmIfCommands, OwnCommandIsListedAndForeignHandlesAreRefused)
{
    EXPECT_EQ(AmIfGetCommandCount(), 0) << "commands are registered by the create";
    ASSERT_EQ(AmIfCreate(0, nullptr), 0);
    // An assertion that ends the test, because the loop below indexes kListedCommands by the
    // reported count and would run past the table if the count were larger.
    ASSERT_EQ(AmIfGetCommandCount(), static_cast<int32_t>(std::size(kListedCommands)));
    for (int32_t i = 0; i < AmIfGetCommandCount(); ++i) {
        const ListedCommand &expected = kListedCommands[i];
        SCOPED_TRACE(expected.id);
        HQVCOMMAND h = AmIfGetCommandID(i);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->dwCommandID, expected.id);
        // The lookup by id, with a null DLL name, must give the very same handle as the lookup by
        // index, not an equal copy.
        EXPECT_EQ(AmIfGetCommandID_ByDllName(nullptr, expected.id), h);
        const QVEXTENDCOMMANDINFO *info = AmIfGetCommandInfo(h);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->dwCommandID, expected.id);
        EXPECT_EQ(info->dwType, expected.type);
        EXPECT_STREQ(info->lpszName, expected.shortName);
        const QVEXTENDCOMMANDSTATE *state = AmIfGetCommandState(h);
        ASSERT_NE(state, nullptr);
        EXPECT_STREQ(state->lpszText, expected.longName);
    }
    HQVCOMMAND exitCommand = AmIfGetCommandID(0);
    ASSERT_NE(exitCommand, nullptr);
    EXPECT_EQ(AmIfExecCommand(exitCommand), 10);

    EXPECT_EQ(AmIfGetCommandID(-1), nullptr);
    // Valid indices run from 0 to the count minus 1, so the count itself is the first one past the
    // end.
    EXPECT_EQ(AmIfGetCommandID(AmIfGetCommandCount()), nullptr);
    EXPECT_EQ(AmIfExecCommand(nullptr), 4);
    // A record with a valid id, 20001, but at an address the manager never gave out. Answer 9
    // shows that a handle is recognised by its address and not by its contents; a null handle is
    // told apart with 4.
    QVCOMMANDID foreign{};
    foreign.dwCommandID = 20001;
    EXPECT_EQ(AmIfExecCommand(&foreign), 9);
    EXPECT_EQ(AmIfGetCommandInfo(&foreign), nullptr);

    EXPECT_EQ(AmIfExit(), 0);
    EXPECT_EQ(AmIfGetCommandCount(), 0);
    // The handle dangles after the exit, so the refusal must come from comparing its address with
    // the known handles, before anything is read through it.
    EXPECT_EQ(AmIfExecCommand(exitCommand), 9) << "a handle freed by the exit is unknown";
}

// Runs without AmIfCreate, so there is no module behind any channel and each query must answer its
// neutral value instead of failing.
TEST(AmIfChannels, WithoutModulesEveryChannelIsUnserved)
{
    // Starts at 5 so that the 0 below proves the count was written. The count pointer is optional,
    // as the first call with null shows.
    int32_t count = 5;
    EXPECT_EQ(AmIfGetChannelList(nullptr), nullptr);
    EXPECT_EQ(AmIfGetChannelList(&count), nullptr);
    EXPECT_EQ(count, 0);

    HQVCHANNEL temp = AmIfGetTemporaryChannelHandle();
    ASSERT_NE(temp, nullptr);
    // Every request must make a handle of its own and not hand the same one out again.
    EXPECT_NE(AmIfGetTemporaryChannelHandle(), temp);
    QVMODULESTATE *state = AmIfGetModuleState(temp);
    ASSERT_NE(state, nullptr);
    // The default record of a channel without a module: channel state 1, with all conditions and
    // errors 0.
    EXPECT_EQ(state->byChannelState, 1);
    EXPECT_EQ(state->wChannelCond, 0);
    EXPECT_EQ(state->wChannelErr, 0);
    EXPECT_EQ(state->byMainFrameCond, 0);
    EXPECT_EQ(state->wMainFrameErr, 0);
    // A caller that scribbled on the record still reads the default next time.
    state->byChannelState = 9;
    EXPECT_EQ(AmIfGetModuleState(temp)->byChannelState, 1);

    EXPECT_EQ(AmIfIsUsableChannel(temp), 0);
    EXPECT_EQ(AmIfGetWindowInfo(temp), nullptr);
    EXPECT_EQ(AmIfGetAppDllHandle(temp), nullptr);
    EXPECT_EQ(AmIfUseFunction(temp, 1, nullptr, 0), 0);
    EXPECT_EQ(AmIfIsUsableFunction(temp, 1), 0);
    EXPECT_EQ(AmIfIsEnableFunction(temp, 1), 0);
    EXPECT_EQ(AmIfSetVisibleChannel(temp, nullptr), 0);
    // Both start as a non-null handle, so the nulls checked below can only come from the call,
    // which itself answers 1.
    HQVCHANNEL first = temp;
    HQVCHANNEL second = temp;
    EXPECT_EQ(AmIfGetVisibleChannel(&first, &second), 1);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    AmIfFreeTemporaryChannelHandle(temp);
    AmIfFreeTemporaryChannelHandle(temp); // a second free is ignored
}

TEST(AmIfChannels, ParameterRelayWithoutModules)
{
    // A made-up handle that was never given out; it serves only as a value for which no module can
    // be found.
    const HQVCHANNEL channel = reinterpret_cast<HQVCHANNEL>(0x101);
    int32_t value = 7;
    QVPARAMVALUE entry{channel, 1, 0, &value, sizeof value};
    QVPARAMINFO info{};
    uint32_t size = sizeof value;
    // The empty list is refused with 3 before the channel matters: the same entry with a count of
    // 1 gets as far as the channel and answers 4.
    EXPECT_EQ(AmIfUpdateModuleParameterValueList(&entry, 0), 3);
    EXPECT_EQ(AmIfUpdateModuleParameterValueList(&entry, 1), 4);
    EXPECT_EQ(AmIfGetModuleParameterInfo(channel, 1, &info), 4);
    EXPECT_EQ(AmIfGetModuleParameterValue(channel, 1, 0, &value, &size), 4);
    EXPECT_EQ(AmIfUpdateModuleParameterValue(channel, 1, 0, &value, sizeof value), 4);
    // The answers here differ from those of the value list calls above: an empty list gives 1, and
    // a change that nobody takes gives 0, not an error code.
    EXPECT_EQ(AmIfUpdateParameter(&entry, 1), 0) << "no plug-in takes the change";
    EXPECT_EQ(AmIfUpdateParameter(&entry, 0), 1) << "nothing to change";
    EXPECT_EQ(AmIfShowModuleCheckDlg(0), 0);
}

TEST(AmIfLifeCycle, CreateKeepsModeAndWindowAndStartsUp)
{
    auto *window = reinterpret_cast<HWND>(0x42);
    // When the tests share one process, this 0 also needs the creates of earlier tests to have
    // been undone by their AmIfExit.
    EXPECT_EQ(AmIfIsStartUp(), 0);
    EXPECT_EQ(AmIfCreate(3, window), 0);
    EXPECT_EQ(AmIfGetCreateMode(), 3u);
    EXPECT_EQ(AmIfGetMainWindowHandle(), window);
    EXPECT_EQ(AmIfIsStartUp(), 1);
    EXPECT_EQ(AmIfIsAppInitialized(), 0) << "initialized only by a connect";
    EXPECT_EQ(AmIfPreTranslateMessage(nullptr), 0);
    EXPECT_EQ(AmIfExit(), 0);
    EXPECT_EQ(AmIfIsAppInitialized(), 0);
}

// No owner means the main window; a style without an icon gets the
// information icon, one with an icon keeps it; the answer is the box's.
TEST(AmIfLifeCycle, MessageBoxOwnerIconAndAnswer)
{
    // The recording service shows nothing on screen; it logs each box and hands out the given
    // answers in order, IDNO for the first and IDOK for the second.
    auto boxes = std::make_shared<port::RecordingMessageBox>(std::vector<int>{IDNO, IDOK});
    // The service is shared by the whole process, so the previous one is kept and put back before
    // the checks.
    auto previous = port::setMessageBoxService(boxes);
    auto *main = reinterpret_cast<HWND>(0x43);
    auto *owner = reinterpret_cast<HWND>(0x44);
    ASSERT_EQ(AmIfCreate(0, main), 0);
    EXPECT_EQ(AmIfMessageBox(nullptr, "Overwrite?", "Save", MB_YESNO), IDNO);
    EXPECT_EQ(AmIfMessageBox(owner, "Bad value", nullptr, MB_OK | MB_ICONERROR), IDOK);
    port::setMessageBoxService(previous);
    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, main);
    // In Win32 values, the style 0x04 has no icon bits and becomes 0x04 | 0x40 = 0x44. The second
    // box, 0x00 | 0x10, already has an icon and stays 0x10.
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_EQ(shown[0].text, "Overwrite?");
    EXPECT_EQ(shown[1].owner, owner);
    EXPECT_EQ(shown[1].type, MB_OK | MB_ICONERROR);
    // The null caption of the second call is recorded as an empty string.
    EXPECT_EQ(shown[1].caption, "");
    AmIfExit();
}

// While the unit is under remote control or the panel is locked nobody may
// answer a box: it is left out and answered as refused (Cancel, else No,
// else its default button); once both are off boxes are shown again.
TEST(AmIfLifeCycle, MessageBoxLeftOutUnderRemoteOrPanelLock)
{
    // A single answer is enough because suppressed boxes never reach the service; IDYES is left
    // for the one box shown at the end.
    auto boxes = std::make_shared<port::RecordingMessageBox>(std::vector<int>{IDYES});
    auto previous = port::setMessageBoxService(boxes);
    ASSERT_EQ(AmIfCreate(0, reinterpret_cast<HWND>(0x43)), 0);
    struct Case {
        UINT style;
        int answer;
    };
    // MB_YESNO has no Cancel and answers No even though its default button is Yes.
    // MB_ABORTRETRYIGNORE has neither Cancel nor No, so its default, Abort, is taken. MB_OK has
    // only its OK button.
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDCANCEL},        {MB_YESNO | MB_DEFBUTTON1, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},   {MB_ABORTRETRYIGNORE, IDABORT}, {MB_RETRYCANCEL, IDCANCEL},
    };
    // The first pass sets only remote control and the second only the panel lock, so each of them
    // alone must be enough to suppress the boxes.
    for (const bool remote : {true, false}) {
        if (remote)
            AmIfSetRemote();
        else
            AmIfSetPanelLock(1);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(remote) + " " + std::to_string(c.style));
            EXPECT_EQ(AmIfMessageBox(nullptr, "Error on sending data (code=1304)", "100GbE", c.style),
                      c.answer);
        }
        // The state is undone at the end of its pass; otherwise the second pass would run with
        // both set and the box after the loop would be suppressed too.
        if (remote)
            AmIfSetLocal();
        else
            AmIfSetPanelLock(0);
    }
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_EQ(AmIfMessageBox(nullptr, "Overwrite?", "Save", MB_YESNO), IDYES);
    port::setMessageBoxService(previous);
    // Of thirteen calls, six styles in two passes plus the last one, only the last reached the
    // service.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Overwrite?");
    AmIfExit();
}

// The file channel reaches the platform's file sub-manager: a round trip,
// a short read, and handles it never gave out.
TEST(AmIfFiles, ChannelRoundTripThroughTheFileManager)
{
    const std::string path = port::programPath("exports-channel.bin");
    // A non-null start value, so the null after the failed open at the end of the test is known to
    // be written by a call and not left over from the declaration.
    void *file = reinterpret_cast<void *>(1);
    // Without a place to return the handle the call is refused with 3.
    EXPECT_EQ(AmIfBeginSaveFile(path.c_str(), nullptr), 3);
    ASSERT_EQ(AmIfBeginSaveFile(path.c_str(), &file), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(AmIfWriteFile(file, "abc", 3), 0);
    EXPECT_EQ(AmIfEndFile(file), 0);
    // The pointer still has its old value, but the first end has retired it, so it is now as
    // unknown as a foreign handle.
    EXPECT_EQ(AmIfEndFile(file), 4);
    ASSERT_EQ(AmIfBeginOpenFile(path.c_str(), &file), 0);
    // The status comes back as an untyped pointer to a QVFILESTATUS; its size is that of the three
    // bytes written above.
    EXPECT_EQ(static_cast<QVFILESTATUS *>(AmIfGetFileStatus(file))->lSize, 3);
    char buffer[4] = {};
    // Asking for 4 bytes of a 3-byte file answers 215 but still delivers what there is. The fourth
    // byte keeps its initial zero, which terminates the string for the comparison below.
    EXPECT_EQ(AmIfReadFile(file, buffer, 4), 215);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(AmIfEndFile(file), 0);
    std::remove(path.c_str());

    // The buffer's own address stands for a handle the file manager never gave out. The calls
    // refuse it with 4, and the check after them shows that the refused read left the contents
    // alone.
    EXPECT_EQ(AmIfWriteFile(buffer, buffer, 3), 4);
    EXPECT_EQ(AmIfReadFile(buffer, buffer, 3), 4);
    EXPECT_EQ(AmIfEndFile(buffer), 4);
    EXPECT_EQ(AmIfGetFileStatus(buffer), nullptr);
    EXPECT_STREQ(buffer, "abc");
    // The variable still holds the handle ended above; a failed open must replace it with null so
    // that a caller cannot go on using it.
    EXPECT_EQ(AmIfBeginOpenFile(port::programPath("missing.bin").c_str(), &file), 203);
    EXPECT_EQ(file, nullptr);
}

TEST(AmIfPending, FixedAnswers)
{
    char buffer[4] = {'a', 'b', 'c', 0};
    // Without a target channel no unit finds a taker.
    DWORD length = sizeof buffer;
    // The refusal also clears the outputs: the length goes from 4 to 0 and the first character
    // from 'a' to the terminator, so the caller sees an empty response.
    EXPECT_EQ(AmIfRemoteCommand("*IDN?", buffer, &length, 0), -310);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(AmIfIsPanelLock(), 0);
    EXPECT_EQ(AmIfIsRemote(), 0);

    struct Case {
        const char *name;
        int32_t got;
        int32_t want;
    };
    // The entry points are called here, while the table is being built, from top to bottom; the
    // loop below only compares the stored answers and names the failing one.
    const Case cases[] = {
        {"PrintText", AmIfPrintText(1, 2), 5},
        {"PrintBitmap", AmIfPrintBitmap(1, 2), 5},
        {"BeginPrint", AmIfBeginPrint(1, 2, 3), 5},
        {"SetGroupNumber", AmIfSetGroupNumber(1, 2, 3), 5},
        {"EndPrint", AmIfEndPrint(1), 5},
        {"GetModuleLEDStatus", AmIfGetModuleLEDStatus(1), 5},
        {"SetModuleLEDStatus", AmIfSetModuleLEDStatus(1), 5},
        {"Get25GSystemRelationalModule", AmIfGet25GSystemRelationalModule(1, 2, 3, 4), 5},
        {"GetGroupChannelList", AmIfGetGroupChannelList(1, 2, 3, 4), 0},
        {"BuzzerOperation", AmIfBuzzerOperation(1, 2), 0},
        {"IsLogicboardMaster", AmIfIsLogicboardMaster(1, 2), 0},
        {"Is10kOverUnit", AmIfIs10kOverUnit(1), 0},
        {"SetBuzzer", AmIfSetBuzzer(1), 0},
        {"IsAutoMeasExecute", AmIfIsAutoMeasExecute(), 0},
        {"HideCursorKeypadWindow", AmIfHideCursorKeypadWindow(), 1},
        {"AccelerateUpdateTimer", AmIfAccelerateUpdateTimer(), 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
    AmIfSetAutoMeasExecute(1);
    // The setter has no effect on the getter: the answer stays 0 after a 1 was set.
    EXPECT_EQ(AmIfIsAutoMeasExecute(), 0);
}

} // namespace
