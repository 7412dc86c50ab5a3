/*
 * Draws a fixed set of button-frame pieces into bitmaps and checks the requests for two pop-up
 * windows before handing them to hooks. OnCreate walks kCommonBitmaps, paints each entry and
 * stores its handle by id; GetCommonBitmap looks handles up there until OnExit frees them. The two
 * Show methods validate first and then call the matching hook with an owner window, so a hook
 * receives a request that has already passed the checks here.
 */
#include "CQvCcCommonControlMng.h"

#include "QvCcValueRules.h"

#include "port/bitmap.h"

#include <algorithm>

namespace
{

constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr int kPartHeight = 35;
constexpr int kPartWidths[3] = {2, 1, 7}; // left edge, middle, right edge

struct PartLook {
    uint32_t top, bottom, outline; // 0xRRGGBB
};
// Released, pressed, disabled, pressed and disabled.
constexpr PartLook kLooks[4] = {
    {0xF0F0F0, 0xB5B5B5, 0x000000},
    {0x313131, 0x929292, 0x000000},
    {0xD3D3D3, 0xC7C7C7, 0xA3A3A3},
    {0xC9C9C9, 0xBDBDBD, 0x8E8E8E},
};

// One common bitmap: its id, the resource it stands for, the look and the
// piece (0 left, 1 middle, 2 right); the second set carries the corner mark.
struct CommonBitmap {
    uint32_t id;
    uint32_t resource;
    int look;
    int piece;
    bool mark;
};
constexpr CommonBitmap kCommonBitmaps[24] = {
    {256, 4029, 0, 0, false}, {257, 4030, 0, 1, false}, {258, 4031, 0, 2, false}, {259, 4034, 1, 0, false},
    {260, 4033, 1, 1, false}, {261, 4032, 1, 2, false}, {262, 4038, 2, 0, false}, {263, 4039, 2, 1, false},
    {264, 4040, 2, 2, false}, {265, 4035, 3, 0, false}, {266, 4036, 3, 1, false}, {267, 4037, 3, 2, false},
    {512, 4070, 0, 0, true},  {513, 4071, 0, 1, true},  {514, 4060, 0, 2, true},  {515, 4067, 1, 0, true},
    {516, 4068, 1, 1, true},  {517, 4069, 1, 2, true},  {518, 4064, 2, 0, true},  {519, 4065, 2, 1, true},
    {520, 4066, 2, 2, true},  {521, 4061, 3, 0, true},  {522, 4062, 3, 1, true},  {523, 4063, 3, 2, true},
};

// Interpolates each colour channel separately in integers; row runs from 0, which gives a, to 32,
// which gives b. A channel going from 240 to 181 at row 16 becomes 240 + (-59 * 16 / 32) = 240 -
// 29 = 211. Alpha is forced to opaque.
uint32_t Mix(uint32_t a, uint32_t b, int row)
{
    auto channel = [&](int shift) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        return static_cast<uint32_t>(ca + (cb - ca) * row / (kPartHeight - 3)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// A gradient face inside a one-pixel outline with rounded (transparent)
// corners; the corner mark is four dots in the outline's colour near the
// upper right corner of the right edge.
HBITMAP DrawCommonBitmap(const CommonBitmap &entry)
{
    const PartLook &look = kLooks[entry.look];
    const int w = kPartWidths[entry.piece];
    HBITMAP bitmap = port::createBitmap(w, kPartHeight);
    uint32_t *px = port::bitmapPixels(bitmap);
    if (px == nullptr)
        return bitmap;
    const uint32_t outline = 0xFF000000u | look.outline;
    for (int y = 0; y < kPartHeight; ++y) {
        for (int x = 0; x < w; ++x) {
            // The 33 rows between the outline rows take steps 0 to 32. The clamp keeps y = 0 and y
            // = 34, which the outline overwrites below, inside Mix's range.
            uint32_t c = Mix(look.top, look.bottom, std::clamp(y - 1, 0, kPartHeight - 3));
            const bool edgeRow = y == 0 || y == kPartHeight - 1;
            // The middle piece gets no side line, so copies of it can be joined between the two
            // ends without a seam.
            const bool edgeColumn = (entry.piece == 0 && x == 0) || (entry.piece == 2 && x == w - 1);
            if (edgeRow || edgeColumn)
                c = outline;
            if (edgeRow && edgeColumn)
                c = kMagenta;
            px[y * w + x] = c;
        }
    }
    if (entry.mark && entry.piece == 2)
        for (int y : {2, 4})
            for (int x : {2, 4})
                px[y * w + x] = outline;
    return bitmap;
}

} // namespace

// The bitmaps are not deleted here: the platform object lives until the
// process ends, after the bitmap store itself may be gone; OnExit frees them.
CQvCcCommonControlMng::~CQvCcCommonControlMng() = default;

int CQvCcCommonControlMng::OnCreate(uint32_t)
{
    // Frees the bitmaps of an earlier call first, since overwriting their map entries would lose
    // the handles. Handles fetched before this point must not be used afterwards.
    OnExit();
    for (const CommonBitmap &entry : kCommonBitmaps)
        m_bitmaps[entry.id] = DrawCommonBitmap(entry);
    return 0;
}

int CQvCcCommonControlMng::OnExit()
{
    for (auto &[id, bitmap] : m_bitmaps)
        if (bitmap != nullptr)
            port::deleteBitmap(bitmap);
    m_bitmaps.clear();
    return 0;
}

HBITMAP CQvCcCommonControlMng::GetCommonBitmap(uint32_t id) const
{
    auto it = m_bitmaps.find(id);
    return it != m_bitmaps.end() ? it->second : nullptr;
}

// One limit serves both signs: in base 2 a range of -4096 to 4096 fits, while a maximum of 4097 is
// refused. Bases other than 2 and 16 take the decimal limit.
bool CQvCcCommonControlMng::CursorKeypadRangeFits(const QVCURSORKEYPADINFO &info)
{
    int64_t limit = QVCC_DECIMAL_LIMIT;
    switch (QvCcValueBase(info.dwValueType)) {
    case 2:
        limit = QVCC_BINARY_LIMIT;
        break;
    case 16:
        limit = QVCC_HEX_LIMIT;
        break;
    default:
        break;
    }
    return info.llMinimum >= -limit && info.llMaximum <= limit;
}

bool CQvCcCommonControlMng::SelectRequestAccepted(const QVSELECTWINDOWINFO *request,
                                                  const QVSELECTWINDOWRESULT *result)
{
    if (request == nullptr || result == nullptr)
        return false;
    const int32_t count = request->nItemCount;
    const int32_t columns = request->nColumns;
    if (count <= 0 || count > QVCC_SELECT_MAX_ITEMS || columns < 0 || columns > QVCC_SELECT_MAX_COLUMNS)
        return false;
    // Zero columns skips the row test and with it a division by zero. Fifty items in 5 columns
    // give 10 rows and pass; in 4 columns they give 12 and are refused.
    if (columns != 0 && count / columns > QVCC_SELECT_MAX_ROWS)
        return false;
    return request->lplpszItems != nullptr;
}

int32_t CQvCcCommonControlMng::ShowCursorKeypadWindow(QVCURSORKEYPADINFO *info)
{
    if (info == nullptr || !CursorKeypadRangeFits(*info))
        return 0;
    // The hook's answer is not looked at: 1 tells the caller that the request was accepted, even
    // when no hook is set.
    if (m_hooks.runCursorKeypad) {
        const HWND owner = m_hooks.mainWindow ? m_hooks.mainWindow() : nullptr;
        m_hooks.runCursorKeypad(info, owner);
    }
    return 1;
}

int32_t CQvCcCommonControlMng::ShowSelectWindow(QVSELECTWINDOWINFO *request, QVSELECTWINDOWRESULT *result)
{
    if (!SelectRequestAccepted(request, result))
        return 0;
    // Copied before the hook is tested, so the result carries the id even when no window can run.
    result->dwParamID = request->dwParamID;
    if (!m_hooks.runSelect)
        return 0;
    const HWND owner = m_hooks.mainWindow ? m_hooks.mainWindow() : nullptr;
    return m_hooks.runSelect(request, result, owner) == 1 ? 1 : 0;
}
