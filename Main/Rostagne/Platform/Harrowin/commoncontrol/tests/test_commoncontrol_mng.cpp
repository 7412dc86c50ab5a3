// The common control manager without windows: the checks ahead of the
// pop-ups, the hand-over to the window runs and the common bitmaps.
#include "CQvCcCommonControlMng.h"

#include "port/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// An arbitrary non-null handle; the tests only compare it.
HWND const kMainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4711));

// What the recording hooks saw, and the answer the select hook is to give.
struct Runs {
    int keypad = 0;
    int select = 0;
    HWND owner = nullptr;
    int32_t selectAnswer = 1;
};

// The hooks keep a reference to runs, so it has to outlive the manager that holds them. The tests
// declare it first for that reason.
CQvCcCommonControlHooks Recording(Runs &runs)
{
    CQvCcCommonControlHooks hooks;
    hooks.mainWindow = [] { return kMainWindow; };
    hooks.runCursorKeypad = [&runs](QVCURSORKEYPADINFO *, HWND owner) {
        ++runs.keypad;
        runs.owner = owner;
        return 0; // whatever the window answers, the call gives 1
    };
    hooks.runSelect = [&runs](QVSELECTWINDOWINFO *, QVSELECTWINDOWRESULT *result, HWND owner) {
        ++runs.select;
        runs.owner = owner;
        // The index is written only for a choice, so in the other cases the caller can see that
        // the manager did not write it either.
        if (runs.selectAnswer == 1)
            result->llSelectedIndex = 3;
        return runs.selectAnswer;
    };
    return hooks;
}

TEST(CommonControlMng, CursorKeypadRangeMustFitThirteenDigits)
{
    // The rows pair the last accepted limit with the first refused one, on both the negative and
    // the positive side. In binary the last accepted limit is 4096, a 1 with twelve zeros and so
    // 13 digits.
    struct Case {
        uint32_t valueType;
        int64_t minimum, maximum;
        int32_t expected;
    } cases[] = {
        {QVKEYPAD_DECIMAL, 0, 10000000000000LL, 0},
        {QVKEYPAD_DECIMAL, 0, 9999999999999LL, 1},
        {QVKEYPAD_DECIMAL, -9999999999999LL, 0, 1},
        {QVKEYPAD_DECIMAL, -10000000000000LL, 0, 0},
        {QVKEYPAD_DECIMAL | 0x10011, 0, 9999999999999LL, 1}, // unit bits do not change the base
        {QVKEYPAD_HEX, -0xFFFFFFFFFFFFFLL, 0xFFFFFFFFFFFFFLL, 1},
        {QVKEYPAD_HEX, 0, 0x10000000000000LL, 0},
        {QVKEYPAD_HEX, -0x10000000000000LL, 0, 0},
        {QVKEYPAD_HEX, 0, 10000000000000LL, 1}, // beyond decimal, within hexadecimal
        {QVKEYPAD_BINARY, -4096, 4096, 1},
        {QVKEYPAD_BINARY, 0, 4097, 0},
        {QVKEYPAD_BINARY, -4097, 0, 0},
        {QVKEYPAD_BINARY | QVKEYPAD_HEX, 0, 4097, 0}, // binary wins
    };
    for (const Case &c : cases) {
        Runs runs;
        CQvCcCommonControlMng mng;
        mng.SetHooks(Recording(runs));
        QVCURSORKEYPADINFO info{};
        info.dwValueType = c.valueType;
        info.llMinimum = c.minimum;
        info.llMaximum = c.maximum;
        info.llValue = 7;
        EXPECT_EQ(mng.ShowCursorKeypadWindow(&info), c.expected) << c.minimum << ".." << c.maximum;
        // The expected answer doubles as the call count: an accepted range opens the window once,
        // a refused one not at all.
        EXPECT_EQ(runs.keypad, c.expected) << c.maximum;
        // 7 lies above the ranges that end at 0 and must still come back unchanged, as the manager
        // checks the limits and leaves the value alone.
        EXPECT_EQ(info.llValue, 7);
        if (c.expected == 1) {
            EXPECT_EQ(runs.owner, kMainWindow);
        }
    }
    CQvCcCommonControlMng mng;
    EXPECT_EQ(mng.ShowCursorKeypadWindow(nullptr), 0);
    QVCURSORKEYPADINFO info{};
    EXPECT_EQ(mng.ShowCursorKeypadWindow(&info), 1); // no window plugged in: closes at once
}

TEST(CommonControlMng, SelectRefusalsAndHandOver)
{
    // Holds as many texts as the largest count that is accepted, so the refused counts 51 and 54
    // must be turned down before any item is read.
    const char *texts[50] = {};
    for (const char *&t : texts)
        t = "item";
    // One column takes 10 items but not 11, while two columns take 21. Columns may run from 0 to
    // 5, and with 0 columns 50 items still pass. The last entry, 54 items, is a refusal among the
    // accepted rows.
    struct Case {
        int32_t count, columns;
        int32_t expected;
    } cases[] = {
        {11, 1, 0}, {0, 0, 0},  {1, 6, 0},  {51, 0, 0}, {-1, 0, 0}, {5, -1, 0}, // refused
        {21, 2, 1}, {50, 0, 1}, {50, 5, 1}, {1, 1, 1},  {10, 1, 1}, {54, 0, 0},
    };
    for (const Case &c : cases) {
        Runs runs;
        CQvCcCommonControlMng mng;
        mng.SetHooks(Recording(runs));
        QVSELECTWINDOWINFO request{};
        request.dwParamID = 77;
        request.lplpszItems = texts;
        request.nItemCount = c.count;
        request.nColumns = c.columns;
        QVSELECTWINDOWRESULT result{};
        // A marker that the hook never writes, so an untouched index can be told from a chosen
        // one.
        result.llSelectedIndex = -5;
        EXPECT_EQ(mng.ShowSelectWindow(&request, &result), c.expected) << c.count << "/" << c.columns;
        EXPECT_EQ(runs.select, c.expected) << c.count << "/" << c.columns;
        // The request's id reaches the result only once the checks have passed; a refusal leaves
        // the zero from the initialisation.
        EXPECT_EQ(result.dwParamID, c.expected == 1 ? 77u : 0u);
        EXPECT_EQ(result.llSelectedIndex, c.expected == 1 ? 3 : -5);
    }

    Runs runs;
    CQvCcCommonControlMng mng;
    mng.SetHooks(Recording(runs));
    QVSELECTWINDOWINFO request{};
    request.dwParamID = 9;
    request.lplpszItems = texts;
    request.nItemCount = 3;
    QVSELECTWINDOWRESULT result{};
    EXPECT_EQ(mng.ShowSelectWindow(nullptr, &result), 0);
    EXPECT_EQ(mng.ShowSelectWindow(&request, nullptr), 0);
    request.lplpszItems = nullptr;
    EXPECT_EQ(mng.ShowSelectWindow(&request, &result), 0);
    // Covers the three calls above together: a null request, a null result and a null item table
    // each stop before the window.
    EXPECT_EQ(runs.select, 0);
    // With the table back in place the request passes the checks, so only the window's answer
    // decides the next result.
    request.lplpszItems = texts;
    // Closed without a choice: 0, the id copied, the index unwritten.
    runs.selectAnswer = 0;
    result.llSelectedIndex = -5;
    EXPECT_EQ(mng.ShowSelectWindow(&request, &result), 0);
    EXPECT_EQ(result.dwParamID, 9u);
    EXPECT_EQ(result.llSelectedIndex, -5);
    EXPECT_EQ(runs.owner, kMainWindow);
}

TEST(CommonControlMng, CommonBitmapsLiveFromCreateToExit)
{
    CQvCcCommonControlMng mng;
    // Two sets of twelve, from 256 and from 512. Each set holds four states of three pieces: left
    // edge, middle and right edge.
    const std::vector<uint32_t> ids = {256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267,
                                       512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522, 523};
    for (uint32_t id : ids)
        EXPECT_EQ(mng.GetCommonBitmap(id), nullptr) << id; // before OnCreate

    ASSERT_EQ(mng.OnCreate(0), 0);
    const int widths[3] = {2, 1, 7};
    std::vector<HBITMAP> made;
    // Twelve is a multiple of three, so i % 3 names the piece in the second set as well: 0 left, 1
    // middle, 2 right.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        HBITMAP bitmap = mng.GetCommonBitmap(ids[i]);
        ASSERT_NE(bitmap, nullptr) << ids[i];
        int w = 0;
        int h = 0;
        ASSERT_TRUE(port::bitmapSize(bitmap, &w, &h));
        EXPECT_EQ(w, widths[i % 3]) << ids[i];
        EXPECT_EQ(h, 35) << ids[i];
        const uint32_t *px = port::bitmapPixels(bitmap);
        // Magenta corners on the edges, the outline's colour elsewhere on top.
        if (i % 3 != 1) {
            // The outer top corner is the first pixel of the left piece and the last pixel of the
            // top row of the right piece. The middle piece has no corner.
            EXPECT_EQ(px[i % 3 == 0 ? 0 : w - 1], 0xFFFF00FFu) << ids[i];
        }
        // Kept because the manager gives out no handles after OnExit, and the last loop needs them
        // to see that the bitmaps are gone.
        made.push_back(bitmap);
    }
    // 255, 268, 511 and 524 are the direct neighbours of the two sets.
    for (uint32_t id : {0u, 255u, 268u, 511u, 524u, 4029u})
        EXPECT_EQ(mng.GetCommonBitmap(id), nullptr) << id;

    // The corner mark: the right edge of the second set differs from the
    // first set's only by its dots.
    auto pixels = [&](uint32_t id) {
        // The size is that of a right edge, 7 by 35, so only ids of that piece may be passed. The
        // pixels are copied out for the comparison.
        const uint32_t *px = port::bitmapPixels(mng.GetCommonBitmap(id));
        return std::vector<uint32_t>(px, px + 7 * 35);
    };
    for (uint32_t state = 0; state < 4; ++state) {
        // 258 and 514 are the right edges of the first state, and each further state lies three
        // ids on, up to 267 and 523.
        const std::vector<uint32_t> plain = pixels(258 + state * 3);
        const std::vector<uint32_t> marked = pixels(514 + state * 3);
        int differ = 0;
        for (std::size_t p = 0; p < plain.size(); ++p)
            differ += plain[p] != marked[p] ? 1 : 0;
        // Exactly four pixels may differ, so a mark that is absent or any other change to the edge
        // fails the test.
        EXPECT_EQ(differ, 4) << state;
    }

    ASSERT_EQ(mng.OnExit(), 0);
    for (uint32_t id : ids)
        EXPECT_EQ(mng.GetCommonBitmap(id), nullptr) << id;
    for (HBITMAP bitmap : made)
        EXPECT_FALSE(port::isBitmap(bitmap)); // deleted, not leaked
}

} // namespace
