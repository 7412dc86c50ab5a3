// The common control manager: the first of the manager's sub-managers. It
// owns the common bitmaps that the panel buttons draw their frames from and
// is the entry behind the value pop-ups (cursor keypad and select window).
// Qt-free: the windows are reached through CQvCcCommonControlHooks, which
// the platform object fills with the real windows (QvCcWindows.h).
#pragma once

#include "AmIf.h"
#include "CQvSubMng.h"

#include "port/handles.h"

#include <cstdint>
#include <functional>
#include <map>

// The largest magnitudes of the 13-digit value field per base.
inline constexpr int64_t QVCC_DECIMAL_LIMIT = 9999999999999LL;
inline constexpr int64_t QVCC_HEX_LIMIT = 0xFFFFFFFFFFFFFLL;
inline constexpr int64_t QVCC_BINARY_LIMIT = 4096;

// The select window's limits.
inline constexpr int32_t QVCC_SELECT_MAX_ITEMS = 50;
inline constexpr int32_t QVCC_SELECT_MAX_COLUMNS = 5;
inline constexpr int32_t QVCC_SELECT_MAX_ROWS = 10;

struct CQvCcCommonControlHooks {
    // The owner of the pop-ups. Null: no owner.
    std::function<HWND()> mainWindow;
    // Runs the cursor keypad window modally (the request already checked);
    // any answer means the window has closed. Null: answers 1, no window.
    std::function<int32_t(QVCURSORKEYPADINFO *info, HWND owner)> runCursorKeypad;
    // Runs the select window modally (request checked, dwParamID copied);
    // 1 when an item was chosen, else 0. Null: 0, no window.
    std::function<int32_t(QVSELECTWINDOWINFO *request, QVSELECTWINDOWRESULT *result, HWND owner)> runSelect;
};

class CQvCcCommonControlMng : public CQvSubMng
{
  public:
    CQvCcCommonControlMng() = default;
    ~CQvCcCommonControlMng() override;

    // Draws the 24 common bitmaps into the map; 0.
    int OnCreate(uint32_t createMode) override;
    // Deletes them and empties the map; 0.
    int OnExit() override;

    void SetHooks(CQvCcCommonControlHooks hooks) { m_hooks = std::move(hooks); }
    const CQvCcCommonControlHooks &Hooks() const { return m_hooks; }

    // 0 without a window when the range does not fit the 13-digit field of
    // the base (or info is null); else the modal run, then 1.
    int32_t ShowCursorKeypadWindow(QVCURSORKEYPADINFO *info);
    // 0 without a window for a refused request (no or too many items, more
    // than 5 columns or 10 rows, a null pointer); else dwParamID copied and
    // the modal run: 1 when an item was chosen, 0 otherwise.
    int32_t ShowSelectWindow(QVSELECTWINDOWINFO *request, QVSELECTWINDOWRESULT *result);
    // The bitmap of a common id (256-267, 512-523); null for any other id and
    // while the map is empty. The handle stays the manager's.
    HBITMAP GetCommonBitmap(uint32_t id) const;

    // The checks on their own (no window).
    static bool CursorKeypadRangeFits(const QVCURSORKEYPADINFO &info);
    static bool SelectRequestAccepted(const QVSELECTWINDOWINFO *request, const QVSELECTWINDOWRESULT *result);

  private:
    std::map<uint32_t, HBITMAP> m_bitmaps;
    CQvCcCommonControlHooks m_hooks;
};
