// The cursor keypad window on Qt Widgets, offscreen, with the message
// layer's timers on the test clock: the keypad page's keys and keyboard, the
// cursor page's caret, steps and repeat, the page tab, the wheel, the click
// outside, and pictures of both pages.
#include "CQvCcCursorDlg.h"
#include "CQvCcCursorKeypadDlg.h"
#include "CQvCcKeypadDlg.h"

#include "QtTestSupport.h"

#include "port/message.h"
#include "port/msgbox.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// These constants are bit flags or whole codes for the request's value type and scale keys. The
// scale flags are combined with |, as in kKiloHertz, which asks for G, M and k at once.
constexpr uint32_t kHex = 0x20000000u;
constexpr uint32_t kBinary = 0x10000000u;
constexpr uint32_t kKHz = 0x10011u;
constexpr uint32_t kPicoSecond = 0x8000005u;
constexpr uint32_t kScaleG = 0x40000u, kScaleM = 0x20000u, kScaleK = 0x10000u;

// Alternates between Qt's event queue and the message layer's own, because work done in one can
// post to the other. The four rounds are a fixed bound, not a loop until both are empty, so a
// longer chain of posts would need more rounds.
void Pump()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        port::PumpPending();
    }
}

// Collects what Record receives. The answer is what the callback returns to the window; these
// tests leave it at 0.
struct Notices {
    std::vector<QVCURSORKEYPADNOTICE> seen;
    int32_t answer = 0;
};

// Plain function with the signature the window's notify pointer expects; the user pointer must be
// a Notices. The notice is copied by value, so the record does not depend on how long the window
// keeps its own struct.
int32_t Record(const QVCURSORKEYPADNOTICE *notice, void *user)
{
    auto *notices = static_cast<Notices *>(user);
    notices->seen.push_back(*notice);
    return notices->answer;
}

// Filled by position in the tables below, so the order of the fields matters: value type,
// precision, minimum, maximum, step, default, value, scale keys, clamp. A trailing 42 after "1, 0"
// is therefore the starting value, not the default. Fields left out keep the initialisers given
// here.
struct Request {
    uint32_t valueType = 0;
    uint32_t precision = 0;
    int64_t minimum = 0;
    int64_t maximum = 9999999999999;
    uint32_t step = 1;
    int64_t defaultValue = 0;
    int64_t value = 0;
    uint32_t scaleKeys = 0;
    uint32_t clamp = 0;
};

// One open window over a request; the notices it made.
class OpenWindow
{
  public:
    // Copies the request into info, hands the window pointers to info and notices, then shows it.
    // Both must stay at a fixed address while the window lives, so an OpenWindow is built in place
    // and not moved. The title is kept as a bare pointer; the callers pass string literals, which
    // last long enough.
    explicit OpenWindow(const Request &r, const char *title = "Value")
    {
        // The sign kind follows from the range: a negative minimum gives 1, which brings up the
        // +/- key on a decimal keypad, and any other minimum gives 2.
        info.dwSignKind = r.minimum < 0 ? 1 : 2;
        info.dwParamID = 77;
        info.bClampToRange = r.clamp;
        info.llMinimum = r.minimum;
        info.llMaximum = r.maximum;
        info.lpszTitle = title;
        info.dwValueType = r.valueType;
        info.dwPrecision = r.precision;
        info.dwStep = r.step;
        info.dwScaleKeys = r.scaleKeys;
        info.llDefault = r.defaultValue;
        info.llValue = r.value;
        info.lpfnNotify = &Record;
        info.lpUserData = &notices;
        window = std::make_unique<CQvCcCursorKeypadDlg>(nullptr);
        window->SetRequest(&info);
        // The lambda reads oneBox when the window asks, not now, so a test can still set the
        // member after construction, as KeypadKeysEnterValues does.
        window->IsOneBox = [this] { return oneBox; };
        window->show();
        Pump();
    }

    // Needs both conditions: hidden, and ended with IDCANCEL. A window closed by a successful
    // Enter also has this result, so the entered value must be looked for in info.llValue and the
    // notices, not in the dialog result.
    bool Closed() const { return !window->isVisible() && window->result() == IDCANCEL; }
    CQvCcKeypadDlg &Keypad() const { return *window->KeypadPage(); }
    CQvCcCursorDlg &Cursor() const { return *window->CursorPage(); }
    // The text as stored, with its group blanks and, on the cursor page, the underscores that pad
    // unused digits, e.g. "_ ___ __1 500 000".
    std::string Field() const { return window->ValueField()->StoredText(); }
    std::string Unit() const { return window->UnitField()->text().toStdString(); }

    // Space-separated: "0".."9", ".", "+/-", "<<", "CLR", "Enter", "U1".."U4"
    // (keys 1013..1016) are clicks on the page's keys; "k:X" is a key press
    // on the keyboard (X a digit, a letter, "Enter", "kp-", "kp.").
    void Play(const std::string &script)
    {
        std::istringstream in(script);
        std::string token;
        while (in >> token) {
            // rfind with start position 0 can match at the very beginning and nowhere else, so
            // this is a prefix test. "k:kp." then goes to Type as "kp.".
            if (token.rfind("k:", 0) == 0) {
                Type(token.substr(2));
            } else {
                // A null key ends the script with the token in the message. ASSERT leaves just
                // Play, though; the calling test goes on to its own checks.
                CQvCcKeypadButton *key = Keypad().Key(KeyId(token));
                ASSERT_NE(key, nullptr) << token;
                // A hidden or disabled key is skipped without a failure, as a user could not press
                // it either. Enter is disabled while nothing is typed, so the cases for Enter on
                // an empty field use "k:Enter" on the keyboard instead.
                if (key->isVisible() && key->isEnabled())
                    ui_test::Click(*key);
            }
            Pump();
        }
    }

    void Type(const std::string &name)
    {
        // Keys are sent to the close button because it holds the keyboard focus in this window,
        // which WindowPlacesItsPartsAndCutsTheTitle checks.
        QWidget *target = window->CloseButton();
        // The named keys have to be tested before the last branch, which types the first character
        // of whatever is left. "kp-" and "-" send the same Qt key and differ in the keypad
        // modifier alone, which is what decides whether the window takes the minus.
        if (name == "Enter")
            QTest::keyClick(target, Qt::Key_Return);
        else if (name == "kp-")
            QTest::keyClick(target, Qt::Key_Minus, Qt::KeypadModifier);
        else if (name == "kp.")
            QTest::keyClick(target, Qt::Key_Period, Qt::KeypadModifier);
        else if (name == "Escape")
            QTest::keyClick(target, Qt::Key_Escape);
        else if (name == "-")
            QTest::keyClick(target, Qt::Key_Minus);
        else if (name == "Up" || name == "Down" || name == "Left" || name == "Right" || name == "Tab" ||
                 name == "BackTab") {
            const Qt::Key k = name == "Up"      ? Qt::Key_Up
                              : name == "Down"  ? Qt::Key_Down
                              : name == "Left"  ? Qt::Key_Left
                              : name == "Right" ? Qt::Key_Right
                              : name == "Tab"   ? Qt::Key_Tab
                                                : Qt::Key_Backtab;
            // Qt reports Shift+Tab as Key_Backtab with the shift modifier set, so that pair is
            // sent together; the arrows and Tab go without a modifier.
            QTest::keyClick(target, k, name == "BackTab" ? Qt::ShiftModifier : Qt::NoModifier);
        } else
            QTest::keyClick(target, name[0]);
        Pump();
    }

    static int KeyId(const std::string &token)
    {
        // The digit keys have consecutive ids from 1001, so "0" is 1001, "7" is 1008 and "9" is
        // 1010.
        if (token.size() == 1 && token[0] >= '0' && token[0] <= '9')
            return 1001 + (token[0] - '0');
        if (token == ".")
            return kQvCcKeyPoint;
        if (token == "+/-")
            return kQvCcKeySign;
        if (token == "<<")
            return kQvCcKeyBack;
        if (token == "CLR")
            return kQvCcKeyClear;
        if (token == "Enter")
            return kQvCcKeyEnter;
        // "U1" maps to 1013 and "U4" to 1016. In hexadecimal the same ids carry letters, running
        // backwards: U4 is A and U1 is D.
        if (token.size() == 2 && token[0] == 'U')
            return kQvCcKeyUnit1 + (token[1] - '1');
        return 0;
    }

    // Zero-initialised, so fields the constructor does not set start at 0. The window writes
    // accepted values back here, and the tests read the outcome from info.llValue.
    QVCURSORKEYPADINFO info{};
    Notices notices;
    bool oneBox = false;
    // Declared last, and so destroyed first, while info, notices and oneBox, to which the window
    // holds pointers, still exist.
    std::unique_ptr<CQvCcCursorKeypadDlg> window;
};

// Every test runs on the test clock and starts with the keypad page chosen. The page choice is
// static and outlives a window, so it is reset both before and after a test; otherwise one that
// ends on the cursor page would change the next one's start.
class CursorKeypadWindow : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    void SetUp() override
    {
        port::UseTestClock(true);
        CQvCcCursorKeypadDlg::SetKeypadFirst(true);
    }
    void TearDown() override
    {
        port::UseTestClock(false);
        CQvCcCursorKeypadDlg::SetKeypadFirst(true);
    }
};

// --------------------------------------------------------------- keypad page

struct KeypadCase {
    const char *name;
    Request request;
    bool oneBox;
    const char *script;
    int64_t value;
    // Exact count, so 0 also proves that an abandoned or refused entry told the caller nothing.
    std::size_t notices;
    bool closed;
    const char *field; // nullptr: not looked at
    const char *unit;  // nullptr: not looked at
};

// Values are whole numbers scaled by the precision: with precision 2 the entry 1.23 is held as
// 123.
const Request kDecimal2{0, 2, 0, 9999999999999, 1, 0, 0};
// The value is counted in kHz, so 1.5 entered with the G key becomes 1500000 and 25 with the M key
// becomes 25000.
const Request kKiloHertz{kKHz, 0, 0, 9999999999999, 1, 0, 0, kScaleG | kScaleM | kScaleK};
const Request kInteger{0, 0, 0, 9999999999999, 1, 0, 0};
// One decimal place, so the limits of -1000 and 1000 stand for -100.0 and 100.0, and typing 4
// gives 40.
const Request kSigned1{0, 1, -1000, 1000, 1, 0, 0};
const Request kSmall{0, 0, 0, 100, 1, 0, 42};
const Request kHexRange{kHex, 0, 0, 0xFFFFFF, 1, 0, 0};
const Request kBinaryRange{kBinary, 0, 0, 4096, 1, 0, 0};
const Request kPicoClamped{kPicoSecond, 0, 0, 9999999999999, 1, 0, 7, kScaleG, 1};

// Enter closes the window, while a unit key enters the value and leaves it open. In "GHz kept for
// the next entry" U1 therefore enters 1.5 GHz as the first notice, and "2 Enter" enters 2 GHz as
// the second and closes. An entry of 500 against a maximum of 100 still sends one notice and
// closes: without clamping it carries the old 42, with clamping 100.
const KeypadCase kKeypadCases[] = {
    {"fraction cut, not rounded", kDecimal2, false, "1 . 2 3 9 Enter", 123, 1, true, nullptr, nullptr},
    {"entered in GHz", kKiloHertz, false, "1 . 5 U1", 1500000, 1, false, "1.5", "GHz"},
    {"GHz kept for the next entry", kKiloHertz, false, "1 . 5 U1 2 Enter", 2000000, 2, true, nullptr,
     nullptr},
    {"entered in MHz", kKiloHertz, false, "2 5 U2", 25000, 1, false, "25", "MHz"},
    {"fourteenth digit ignored", kInteger, false, "1 2 3 4 5 6 7 8 9 0 1 2 3 4", 0, 0, false,
     "1 234 567 890 123", nullptr},
    {"second point ignored", Request{0, 3, 0, 100000, 1, 0, 0}, false, "1 . 2 . 5 Enter", 1250, 1, true,
     nullptr, nullptr},
    {"sign on nothing", kSigned1, false, "+/-", 0, 0, false, "", nullptr},
    {"sign on zero", kSigned1, false, "0 +/-", 0, 0, false, "0", nullptr},
    {"sign on a number", kSigned1, false, "4 +/- Enter", -40, 1, true, nullptr, nullptr},
    {"backspace to zero drops the sign", kSigned1, false, "0 . 5 +/- << <<", 0, 0, false, "0", nullptr},
    {"backspace to nothing drops the sign", kSigned1, false, "7 +/- <<", 0, 0, false, "", nullptr},
    {"clear", kSigned1, false, "7 5 CLR", 0, 0, false, "", nullptr},
    {"out of range keeps the value", kSmall, false, "5 0 0 Enter", 42, 1, true, nullptr, nullptr},
    {"out of range clamped", Request{0, 0, 0, 100, 1, 0, 42, 0, 1}, false, "5 0 0 Enter", 100, 1, true,
     nullptr, nullptr},
    {"one-box Enter on nothing closes", kInteger, true, "k:Enter", 0, 0, true, nullptr, nullptr},
    {"Enter on nothing stays open", kInteger, false, "k:Enter", 0, 0, false, nullptr, nullptr},
    {"keyboard digits and Enter", kInteger, false, "k:4 k:2 k:Enter", 42, 1, true, nullptr, nullptr},
    {"keypad minus and point", kSigned1, false, "k:3 k:kp. k:5 k:kp- k:Enter", -35, 1, true, nullptr,
     nullptr},
    {"main keyboard minus ignored", kSigned1, false, "k:3 k:- k:Enter", 30, 1, true, nullptr, nullptr},
    {"escape closes without entering", kInteger, false, "4 k:Escape", 0, 0, true, nullptr, nullptr},
    {"hex letters by key", kHexRange, false, "U4 U3 U2 U1 . +/- Enter", 0xABCDEF, 1, true, nullptr, nullptr},
    {"hex letters by keyboard", kHexRange, false, "k:a k:B k:f k:0 k:Enter", 0xABF0, 1, true, nullptr,
     nullptr},
    {"binary ignores keyboard digits 2 to 9", kBinaryRange, false, "k:1 k:2 k:9 k:0 k:1 Enter", 5, 1, true,
     nullptr, nullptr},
    // 13 nines in G on a picosecond value lie far beyond 64 bits: held at
    // the top, then clamped to the maximum.
    {"scaled past 64 bits saturates", kPicoClamped, false, "9 9 9 9 9 9 9 9 9 9 9 9 9 U1", 9999999999999, 1,
     false, nullptr, "Gs"},
};

TEST_F(CursorKeypadWindow, KeypadKeysEnterValues)
{
    // Each row gets a fresh window, and the trace puts the row's name into any failure message.
    for (const KeypadCase &c : kKeypadCases) {
        SCOPED_TRACE(c.name);
        OpenWindow w(c.request);
        w.oneBox = c.oneBox;
        // Play skips keys that are not visible, so on the wrong page a script would do nothing and
        // the failures would point at the values instead of the page.
        ASSERT_TRUE(w.Keypad().isVisible());
        w.Play(c.script);
        EXPECT_EQ(w.info.llValue, c.value);
        EXPECT_EQ(w.notices.seen.size(), c.notices);
        // back() on an empty vector is undefined, so the last notice is looked at only if there is
        // one.
        if (!w.notices.seen.empty()) {
            EXPECT_EQ(w.notices.seen.back().dwParamID, 77u);
            EXPECT_EQ(w.notices.seen.back().bFinal, 0u);
            // The last notice has to agree with the stored value, also when the entry was out of
            // range and the old value was kept.
            EXPECT_EQ(w.notices.seen.back().llValue, c.value);
        }
        EXPECT_EQ(w.Closed(), c.closed);
        if (c.field != nullptr) {
            EXPECT_EQ(w.Field(), c.field);
        }
        if (c.unit != nullptr) {
            EXPECT_EQ(w.Unit(), c.unit);
        }
    }
}

TEST_F(CursorKeypadWindow, KeypadShowsTheKeysOfItsRequest)
{
    struct Case {
        const char *name;
        Request request;
        std::vector<int> hidden;
        std::vector<std::pair<int, const char *>> captions;
    };
    // In "at most four unit keys" the scale mask has seven bits set, yet the four keys show G, M,
    // k and m. The hexadecimal row hides nothing: the unit, point and sign keys are all needed for
    // the letters A to F.
    const Case cases[] = {
        {"integer without unit keys", kInteger, {kQvCcKeySign, kQvCcKeyPoint, 1013, 1014, 1015, 1016}, {}},
        {"signed with decimals",
         kSigned1,
         {1013, 1014, 1015, 1016},
         {{kQvCcKeySign, "+/-"}, {kQvCcKeyPoint, "."}}},
        {"unit keys G, M, k", kKiloHertz, {kQvCcKeySign, 1016}, {{1013, "G"}, {1014, "M"}, {1015, "k"}}},
        {"at most four unit keys",
         Request{kKHz, 0, 0, 100, 1, 0, 0, 0x0F070000u},
         {kQvCcKeySign},
         {{1013, "G"}, {1014, "M"}, {1015, "k"}, {1016, "m"}}},
        {"scale keys 0x10000000: none",
         Request{kKHz, 0, 0, 100, 1, 0, 0, 0x10070000u},
         {kQvCcKeySign, kQvCcKeyPoint, 1013, 1014, 1015, 1016},
         {}},
        {"hexadecimal letters",
         kHexRange,
         {},
         {{1016, "A"}, {1015, "B"}, {1014, "C"}, {1013, "D"}, {kQvCcKeyPoint, "E"}, {kQvCcKeySign, "F"}}},
        {"binary",
         kBinaryRange,
         {1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1013, 1014, 1015, 1016},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow w(c.request);
        // Goes through every id from 1001 to 1019, so a row fails for a key that should be hidden
        // and is not, and equally for one hidden without being listed.
        for (int id = 1001; id <= 1019; ++id) {
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), id) != c.hidden.end();
            EXPECT_EQ(w.Keypad().Key(id)->isHidden(), hidden) << id;
        }
        for (const auto &[id, caption] : c.captions)
            EXPECT_EQ(w.Keypad().Key(id)->text().toStdString(), caption) << id;
        // Nothing typed: Enter disabled; unit keys only in hexadecimal.
        EXPECT_FALSE(w.Keypad().Key(kQvCcKeyEnter)->isEnabled());
        // A unit needs a number before it, so its key is disabled on an empty field. In base 16
        // key 1013 is the letter D, which can begin an entry.
        EXPECT_EQ(w.Keypad().Key(1013)->isEnabled(), w.window->Base() == 16);
    }
}

TEST_F(CursorKeypadWindow, KeysAreLaidOutOnTheGrid)
{
    // Key positions are relative to the keypad page, whose own position is relative to the window.
    // Columns are 69 apart and rows 56: key 1013 in the fourth column and row stands at 3 * 69 =
    // 207 and 3 * 56 = 168. Enter covers two rows, hence its height of 56 + 45 = 101.
    OpenWindow w(kKiloHertz);
    EXPECT_EQ(w.Keypad().geometry(), QRect(20, 126, 344, 220));
    EXPECT_EQ(w.Keypad().Key(1008)->geometry(), QRect(0, 0, 65, 45));
    EXPECT_EQ(w.Keypad().Key(kQvCcKeyClear)->geometry(), QRect(276, 0, 65, 45));
    EXPECT_EQ(w.Keypad().Key(kQvCcKeyEnter)->geometry(), QRect(276, 112, 65, 101));
    EXPECT_EQ(w.Keypad().Key(1013)->geometry(), QRect(207, 168, 65, 45));
    EXPECT_EQ(w.Keypad().Key(kQvCcKeyClear)->Colors().face, 0x006E6EAFu);
    EXPECT_EQ(w.Keypad().Key(kQvCcKeyEnter)->Colors().text, 0x00453535u);
}

// --------------------------------------------------------------- cursor page

TEST_F(CursorKeypadWindow, CaretSkipsBlanksAndThePoint)
{
    struct Case {
        const char *name;
        Request request;
        const char *keys;
        // Counted in characters from the right end of the field, blanks and point included, with 1
        // on the last digit.
        int32_t caret;
    };
    // In "1 234 567" the caret goes 1, 2, 3 and then 5, because place 4 is a group blank; in
    // "1.500" place 4 is the point. The full field has 13 digits and 4 blanks, so 17 is its
    // leftmost place, where twenty presses of Left must stop.
    const Case cases[] = {
        {"over a group blank", Request{0, 0, 0, 9999999999999, 1, 0, 1234567}, "Left Left Left", 5},
        {"over the point", Request{0, 3, 0, 9999999999999, 1, 0, 1500}, "Left Left Left", 5},
        {"not past the first padding", Request{0, 0, 0, 9999999999999, 1, 0, 5},
         "Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left Left "
         "Left",
         17},
        {"back right over blanks", Request{0, 0, 0, 9999999999999, 1, 0, 1234567}, "Left Left Left Right", 3},
        {"not right of the last digit", Request{0, 0, 0, 9999999999999, 1, 0, 12}, "Right Right", 1},
    };
    // Has to come before the window is built, because the window picks its page when it opens.
    CQvCcCursorKeypadDlg::SetKeypadFirst(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow w(c.request);
        ASSERT_TRUE(w.Cursor().isVisible());
        std::istringstream in(c.keys);
        std::string key;
        while (in >> key)
            w.Type(key);
        EXPECT_EQ(w.window->CaretPosition(), c.caret);
    }
}

TEST_F(CursorKeypadWindow, CursorKeysStepTheDigitUnderTheCaret)
{
    struct Case {
        const char *name;
        Request request;
        const char *keys;
        int64_t value;
        bool closed;
    };
    // A step adds the weight of the digit under the caret. With a step of 3 the tens weight of 10
    // goes up to the next multiple, 12. Going down through zero is not plain subtraction: from 3
    // at the tens the expected value is -13, not -7. The limit holds here without the clamp flag
    // too: 95 + 10 gives 100.
    const Case cases[] = {
        {"up at the last digit", Request{0, 0, -100, 100, 1, 0, 5}, "Up Up", 7, false},
        {"down at the tens crosses zero", Request{0, 0, -100, 100, 1, 0, 3}, "Left Down", -13, false},
        {"tab up, shift+tab down", Request{0, 0, -100, 100, 1, 0, 5}, "Tab Tab BackTab", 6, false},
        {"units of a real value", Request{0, 3, 0, 10000, 1, 0, 1500}, "Left Left Left Up", 2500, false},
        {"step rounds the digit weight up", Request{0, 0, 0, 100, 3, 0, 0}, "Left Up", 12, false},
        {"clamped at the maximum", Request{0, 0, 0, 100, 1, 0, 95}, "Left Up", 100, false},
        {"enter closes", Request{0, 0, 0, 100, 1, 0, 5}, "Up Enter", 6, true},
        {"escape closes", Request{0, 0, 0, 100, 1, 0, 5}, "Escape", 5, true},
    };
    CQvCcCursorKeypadDlg::SetKeypadFirst(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow w(c.request);
        std::istringstream in(c.keys);
        std::string key;
        while (in >> key)
            w.Type(key);
        EXPECT_EQ(w.info.llValue, c.value);
        EXPECT_EQ(w.Closed(), c.closed);
    }
}

TEST_F(CursorKeypadWindow, HeldUpButtonRepeatsAndNoticesFollowTheBurst)
{
    CQvCcCursorKeypadDlg::SetKeypadFirst(false);
    // The press steps at once from 10 to 11. Repeats start at 500 ms and follow every 50 ms, while
    // a notice comes 100 ms after the step that began the wait. The second notice thus falls at
    // 600, although the step at 550 came in between.
    OpenWindow w(Request{0, 0, 0, 1000, 1, 0, 10});
    CQvCcCursorButton *up = w.Cursor().Button(kQvCcUpId);
    QTest::mousePress(up, Qt::LeftButton, {}, QPoint(5, 5));
    Pump();
    // (elapsed ms, value, notices) after advancing the clock to that time.
    const struct {
        // Times are counted from the press and must rise, since the clock is moved by the unsigned
        // difference to the previous entry. The entries at 99, 499, 549 and 599 sit one
        // millisecond before a change to pin down its exact moment.
        UINT at;
        int64_t value;
        std::size_t notices;
    } timeline[] = {{0, 11, 0},   {99, 11, 0},  {100, 11, 1}, {499, 11, 1}, {500, 12, 1},
                    {549, 12, 1}, {550, 13, 1}, {599, 13, 1}, {600, 14, 2}, {650, 15, 2}};
    UINT now = 0;
    for (const auto &step : timeline) {
        port::AdvanceTestClock(step.at - now);
        now = step.at;
        Pump();
        EXPECT_EQ(w.info.llValue, step.value) << step.at;
        EXPECT_EQ(w.notices.seen.size(), step.notices) << step.at;
    }
    EXPECT_EQ(w.notices.seen[0].llValue, 11);
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(5, 5));
    Pump();
    // Long enough for several more repeats had the release not stopped them. The value stays at
    // 15, and the step not yet reported gets its notice.
    port::AdvanceTestClock(400);
    Pump();
    EXPECT_EQ(w.info.llValue, 15);
    ASSERT_EQ(w.notices.seen.size(), 3u);
    EXPECT_EQ(w.notices.seen.back().llValue, 15);
    EXPECT_FALSE(w.Closed());
}

TEST_F(CursorKeypadWindow, WheelStepsOnTheCursorPageOnly)
{
    for (bool keypadFirst : {false, true}) {
        SCOPED_TRACE(keypadFirst ? "keypad page" : "cursor page");
        CQvCcCursorKeypadDlg::SetKeypadFirst(keypadFirst);
        OpenWindow w(Request{0, 0, 0, 1000, 1, 0, 10});
        // An angle delta of 240 is two wheel notches of 120, so the cursor page goes from 10 to
        // 12. The event goes straight to the window, not to a child under the pointer.
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.window.get(), &wheel);
        Pump();
        EXPECT_EQ(w.info.llValue, keypadFirst ? 10 : 12);
    }
}

TEST_F(CursorKeypadWindow, TabSwitchesPagesForDecimalValuesOnly)
{
    // One window at a time, as the system runs them.
    {
        // The inner block destroys this window before the next opens, leaving nothing but the
        // static page choice to carry over.
        OpenWindow decimal(kInteger);
        ASSERT_TRUE(decimal.Keypad().isVisible());
        ui_test::Click(*decimal.window->TabButton());
        Pump();
        EXPECT_TRUE(decimal.Cursor().isVisible());
        EXPECT_FALSE(decimal.Keypad().isVisible());
        EXPECT_EQ(decimal.window->TabButton()->ReleasedImageId(), 4043u);
        EXPECT_FALSE(CQvCcCursorKeypadDlg::KeypadFirst());
        // The focus must return to the close button after a switch, because keyboard input is
        // handled from there.
        EXPECT_EQ(QApplication::focusWidget(), decimal.window->CloseButton());
        ui_test::Click(*decimal.window->TabButton());
        Pump();
        EXPECT_TRUE(decimal.Keypad().isVisible());
        EXPECT_TRUE(CQvCcCursorKeypadDlg::KeypadFirst());
        // A third click leaves the cursor page chosen, which is what the next two windows start
        // from.
        ui_test::Click(*decimal.window->TabButton());
        Pump();
    }
    // The next decimal window opens on the page last chosen; a hexadecimal
    // one on the keypad page, which the tab keeps.
    {
        OpenWindow next(kInteger);
        EXPECT_TRUE(next.Cursor().isVisible());
    }
    OpenWindow hex(kHexRange);
    EXPECT_TRUE(hex.Keypad().isVisible());
    // The spy shows that the click did reach the button, so the unchanged page is the window's
    // decision and not a missed click.
    QSignalSpy clicks(hex.window->TabButton(), &QAbstractButton::clicked);
    ui_test::Click(*hex.window->TabButton());
    Pump();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(hex.Keypad().isVisible());
    EXPECT_FALSE(hex.Cursor().isVisible());
    EXPECT_EQ(hex.window->TabButton()->ReleasedImageId(), 4051u);
    EXPECT_FALSE(CQvCcCursorKeypadDlg::KeypadFirst()) << "the flag is not touched";
}

TEST_F(CursorKeypadWindow, UnitFieldFollowsThePage)
{
    OpenWindow w(kKiloHertz);
    // The value becomes 1500000 kHz. The cursor page steps the raw digits and so shows kHz, while
    // the keypad page remembers the unit last used for typing.
    w.Play("1 . 5 U1");
    EXPECT_EQ(w.Unit(), "GHz");
    ui_test::Click(*w.window->TabButton());
    Pump();
    EXPECT_EQ(w.Unit(), "kHz");
    EXPECT_EQ(w.Field(), "_ ___ __1 500 000");
    ui_test::Click(*w.window->TabButton());
    Pump();
    EXPECT_EQ(w.Unit(), "GHz");
}

TEST_F(CursorKeypadWindow, WindowPlacesItsPartsAndCutsTheTitle)
{
    // The limits of 9950000 and 10320000 kHz are shown in the larger unit as 9.95 and 10.32 GHz,
    // with the step of 1 kHz as "1k". The title is cut after 40 characters, and the three dots are
    // added to those.
    OpenWindow w(Request{kKHz, 0, 9950000, 10320000, 1, 0, 10000000, kScaleG | kScaleM | kScaleK},
                 "A title of more than forty characters, to be cut");
    EXPECT_EQ(w.window->size(), QSize(378, 359));
    EXPECT_EQ(w.window->pos(), QPoint(902, 72));
    EXPECT_EQ(w.window->TitleText().toStdString(), "A title of more than forty characters, t...");
    EXPECT_EQ(w.window->CloseButton()->geometry(), QRect(339, 5, 35, 35));
    EXPECT_EQ(w.window->ValueField()->geometry(), QRect(17, 72, 190, 26));
    EXPECT_EQ(w.window->RangeLine()->geometry(), QRect(17, 49, 240, 18));
    EXPECT_EQ(w.window->TabButton()->geometry(), QRect(286, 65, 81, 37));
    EXPECT_TRUE(w.window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.window->RangeLine()->text().toStdString(), "9.95 to 10.32 GHz (Step 1k)");
    EXPECT_EQ(w.Unit(), "kHz");
    EXPECT_EQ(QApplication::focusWidget(), w.window->CloseButton());
}

TEST_F(CursorKeypadWindow, DraggedByTheTitleStrip)
{
    OpenWindow w(kInteger);
    const QPoint start = w.window->pos();
    QTest::mousePress(w.window.get(), Qt::LeftButton, {}, QPoint(100, 20));
    // The move is built by hand so that it carries the left button as held. From (100, 20) to
    // (130, 45) the pointer travels (30, 25), and the window has to follow by the same amount.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 45), w.window->mapToGlobal(QPointF(130, 45)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.window.get(), &move);
    QTest::mouseRelease(w.window.get(), Qt::LeftButton, {}, QPoint(130, 45));
    EXPECT_EQ(w.window->pos(), start + QPoint(30, 25));
    // Below the strip nothing moves.
    const QPoint after = w.window->pos();
    QTest::mousePress(w.window.get(), Qt::LeftButton, {}, QPoint(100, 50));
    QMouseEvent below(QEvent::MouseMove, QPointF(150, 80), w.window->mapToGlobal(QPointF(150, 80)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.window.get(), &below);
    QTest::mouseRelease(w.window.get(), Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(w.window->pos(), after);
}

// A press outside the window while it runs closes it; the value stays.
TEST_F(CursorKeypadWindow, PressOutsideClosesTheRunningWindow)
{
    QWidget outside;
    outside.setGeometry(0, 0, 300, 200);
    outside.show();
    Pump();
    Request r = kInteger;
    r.value = 321;
    OpenWindow w(r);
    // The constructor has already shown the window; it is hidden so that RunModal starts from a
    // closed one.
    w.window->hide();
    bool pressed = false;
    // A window that failed to close ends after three seconds and fails.
    bool forced = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // This timer runs on real time, not on the test clock, which nobody advances while RunModal
    // blocks.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        forced = true;
        w.window->EndWindow();
    });
    watchdog.start(3000);
    bool openAfterInside = false;
    // Queued beforehand because RunModal does not return until the window ends. The captured
    // locals outlive the call, so capturing by reference holds.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(w.window->RangeLine(), Qt::LeftButton, {}, QPoint(5, 5));
        Pump();
        openAfterInside = w.window->isVisible();
        QTest::mouseClick(&outside, Qt::LeftButton, {}, QPoint(10, 10));
        pressed = true;
    });
    EXPECT_EQ(w.window->RunModal(), IDCANCEL);
    EXPECT_TRUE(openAfterInside) << "a press inside keeps it open";
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(forced);
    EXPECT_FALSE(w.window->isVisible());
    EXPECT_EQ(w.info.llValue, 321);
    EXPECT_TRUE(w.notices.seen.empty());
}

// ------------------------------------------------------------------ pictures

// Pixels of exactly this colour in the area.
int CountColor(const QImage &image, QRect area, QRgb color)
{
    // The alpha byte is masked out of the comparison. QRect's bottom() and right() are the last
    // pixels inside the area, hence the <= in both loops.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                ++count;
    return count;
}

// Dark pixels 8 to 24 pixels into the value field (where the lone "-" of a
// negative value stands).
int CountInkNearLeftEdge(const QImage &image, QRect field)
{
    // A pixel counts as ink when its grey value is under 96. The columns stop short of left + 24,
    // which makes the strip 16 pixels wide.
    int count = 0;
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left() + 8; x < field.left() + 24; ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ++count;
    return count;
}

TEST_F(CursorKeypadWindow, PicturesOfBothPagesInTheThreeBases)
{
    struct Case {
        const char *name;
        Request request;
        const char *typed; // on the keypad page
        bool minusOnKeypad;
        bool minusOnCursor;
    };
    // The keypad page shows what is typed and the cursor page the stored value, so the minus can
    // differ. In the hex row "U4 0" types A0 without a sign, while the cursor page shows the
    // negative start value.
    const Case cases[] = {
        {"decimal", Request{0, 2, -100000, 100000, 1, 0, -1234}, "7 +/-", true, true},
        {"hex", Request{kHex, 0, -0xFFFF, 0xFFFF, 1, 0, -0xBEEF}, "U4 0", false, true},
        {"binary", Request{kBinary, 0, -4096, 4096, 1, 0, 5}, "1 0", false, false},
    };
    const std::filesystem::path folder = std::filesystem::path(ORVELIN_BUILD_TEST_DIR);
    for (const Case &c : cases) {
        for (bool cursorPage : {false, true}) {
            const std::string name = std::string(c.name) + (cursorPage ? "-cursor" : "-keypad");
            SCOPED_TRACE(name);
            // For hex and binary this choice has no effect, so the cursor page has to be brought
            // up by hand below.
            CQvCcCursorKeypadDlg::SetKeypadFirst(!cursorPage);
            OpenWindow w(c.request, "Picture");
            if (cursorPage && w.window->Base() != 10) {
                // Other bases open on the keypad page only; the cursor page
                // is shown directly for its picture.
                w.Keypad().hide();
                w.Cursor().show();
                Pump();
            }
            if (!cursorPage)
                w.Play(c.typed);
            ASSERT_EQ(w.Cursor().isVisible(), cursorPage);
            // Converted to a fixed 32-bit format so that the pixel comparisons do not depend on
            // what grab() delivers.
            const QImage image = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            image.save(QString::fromStdString((folder / ("cursor-keypad-" + name + ".png")).string()));
            // Also makes sure that one image pixel is one widget unit; the widget geometry is used
            // below as pixel coordinates.
            ASSERT_EQ(image.size(), QSize(378, 359));
            const QRect field = w.window->ValueField()->geometry();
            // The caret cell is a block of the window-text colour over the
            // last digit, on the cursor page only.
            const QRect lastCell(field.right() - 9, field.top(), 10, field.height());
            // The cell is 10 by 26, 260 pixels. Inverted, more than 150 of them are black; a
            // normal digit's strokes stay under 100.
            const int caretInk = CountColor(image, lastCell, 0x000000);
            if (cursorPage) {
                EXPECT_GT(caretInk, 150) << "inverted caret cell";
            } else {
                EXPECT_LT(caretInk, 100) << "no caret cell";
            }
            const bool minus = cursorPage ? c.minusOnCursor : c.minusOnKeypad;
            EXPECT_EQ(!w.Field().empty() && w.Field()[0] == '-', minus) << w.Field();
            if (minus) {
                EXPECT_GT(CountInkNearLeftEdge(image, field), 5) << "the lone minus";
            } else {
                EXPECT_EQ(CountInkNearLeftEdge(image, field), 0);
            }
            // Not blank: the picture changes colour often along a grid.
            int changes = 0;
            // Samples every seventh pixel, 54 by 52 points, and counts each change from the sample
            // before, carrying on from one row to the next.
            QRgb last = image.pixel(0, 0);
            for (int y = 0; y < image.height(); y += 7)
                for (int x = 0; x < image.width(); x += 7)
                    if (image.pixel(x, y) != last) {
                        ++changes;
                        last = image.pixel(x, y);
                    }
            EXPECT_GT(changes, 100);
        }
    }
}

} // namespace
