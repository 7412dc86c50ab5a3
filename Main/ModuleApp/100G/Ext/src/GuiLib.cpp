/*
 * Gives Lua scripts a global table `gui` for adding buttons, tabs and dialogs to the application
 * window and for showing messages, questions, input boxes and a status text. What a script gets
 * back is a Lua table bound to a native object, and the methods on it first look that native
 * object up in the window again, so that a table outliving its object raises an argument error.
 * Lua errors are raised outside the C++ parts, because they may jump over destructors, and C++
 * exceptions are stopped before they reach Lua. Removal drops the binding as well as the native
 * object. g_text and g_items are shared scratch space, to be used up before the next call fills
 * them.
 */
#include "GuiLib.h"

#include "AppScript.h"
#include "ChartSheet.h"
#include "CustomDlg.h"
#include "FormApp.h"
#include "GaugeSheet.h"
#include "ResultSheets.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The functions Lua calls are plain frames (see AppScript.cpp): they read
// their arguments, hand them to a noexcept C++ part and push what that part
// left in g_text or returned.

namespace corbane
{

namespace
{

// BindObject, CheckBoundObject and UnbindObject must be given the same kind string for one type of
// object.
constexpr const char *kButtonKind = "button";
constexpr const char *kTabKind = "tab";
constexpr const char *kButtonMeta = "gui.button.mt";
constexpr const char *kTabMeta = "gui.tab.mt";
constexpr const char *kNotAButton = "Not a valid buton";
constexpr const char *kNotATab = "Not a valid tab";

// The text a C++ part hands back to its plain frame.
std::string g_text;

TForm_App *WindowOf(lua_State *L)
{
    // Null when the Lua state has no host. Functions that create something then raise an error,
    // while most others quietly do nothing.
    TAppScript *host = TAppScript::HostOf(L);
    return host != nullptr ? &host->Window() : nullptr;
}

// A converted argument: a string unchanged, a number as its text, anything
// else the empty text.
const char *ConvertedText(lua_State *L, int index, std::size_t *length)
{
    // lua_tolstring turns a number into a string in its stack slot, and the pointer lasts only
    // while that value stays on the stack. Callers must therefore keep the argument in place until
    // the text has been used.
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return lua_tolstring(L, index, length);
    *length = 0;
    return "";
}

QString Wide(const char *text, std::size_t length)
{
    // The explicit length keeps text with embedded zero bytes whole. NarrowWork is the way back.
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(length));
}

// Leaves the widget's text in g_text in the locale's encoding.
void NarrowWork(const QString &text) noexcept
{
    try {
        g_text = text.toLocal8Bit().toStdString();
    } catch (...) {
        // The frame pushes g_text whatever happened here, so a failure must not leave the text of
        // an earlier call in it.
        g_text.clear();
    }
}

void PushText(lua_State *L)
{
    lua_pushlstring(L, g_text.data(), g_text.size());
}

// Raises `text` as it is, without the caller's position.
int RaiseText(lua_State *L, const char *text)
{
    lua_pushstring(L, text);
    // lua_error does not return; the int result only lets callers write `return RaiseText(...)`.
    return lua_error(L);
}

// --- Buttons ------------------------------------------------------------------------------

TScriptButton *CheckButton(lua_State *L)
{
    // The pointer from the table may belong to a button that is already gone, so it is only
    // compared with the window's buttons and not followed until one matches.
    auto *button = static_cast<TScriptButton *>(CheckBoundObject(L, 1, kButtonKind, kNotAButton));
    TForm_App *window = WindowOf(L);
    bool live = false;
    if (window != nullptr)
        for (int i = 0; i < window->ButtonCount() && !live; ++i)
            live = window->GetButton(i) == button;
    // luaL_argerror does not return, so the line below is reached with a live button only.
    if (!live)
        luaL_argerror(L, 1, kNotAButton);
    return button;
}

TScriptButton *AddButtonWork(TForm_App *window, const char *caption) noexcept
{
    try {
        return window->AddButton(caption);
    } catch (...) {
        // Null stands for failure here, and AddButtonLua turns it into a Lua error once this frame
        // has ended.
        return nullptr;
    }
}

void SetCaptionWork(TScriptButton *button, const char *text, std::size_t length) noexcept
{
    try {
        button->setText(Wide(text, length));
    } catch (...) {
    }
}

int ButtonEnableLua(lua_State *L)
{
    TScriptButton *button = CheckButton(L);
    // A missing argument counts as false, so calling enable without one disables the button.
    button->setEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int ButtonAbortLua(lua_State *L)
{
    TScriptButton *button = CheckButton(L);
    // With no handler running for the button, the call does nothing.
    if (TButtonHandler *handler = FindRunningHandler(button))
        handler->SetAborted(true);
    return 0;
}

bool IsKey(lua_State *L, const char *name)
{
    // The type is tested first because lua_tostring would change a number key in its stack slot.
    // The raw write in the __newindex functions would then store t[5] under the string "5".
    return lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), name) == 0;
}

// Keys that are no property read nil and are written to the table itself.
int ButtonIndexLua(lua_State *L)
{
    // Lua asks __index only for keys the table itself lacks, so `func`, `enable` and `abort` do
    // not come through here. The caption and the state are read from the widget each time and not
    // kept in the table.
    if (IsKey(L, "caption")) {
        NarrowWork(CheckButton(L)->text());
        PushText(L);
        return 1;
    }
    if (IsKey(L, "enabled")) {
        lua_pushboolean(L, CheckButton(L)->isEnabled() ? 1 : 0);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int ButtonNewIndexLua(lua_State *L)
{
    if (IsKey(L, "caption")) {
        TScriptButton *button = CheckButton(L);
        std::size_t length = 0;
        // A number is taken as its text and nil or a table as the empty text, so this assignment
        // raises no error over the type of the value.
        const char *text = ConvertedText(L, 3, &length);
        SetCaptionWork(button, text, length);
        return 0;
    }
    if (IsKey(L, "enabled")) {
        CheckButton(L)->setEnabled(lua_toboolean(L, 3) != 0);
        return 0;
    }
    // Exactly table, key and value are left, as lua_rawset takes the last two from the top. A
    // plain set would call this function again without end.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

int AddButtonLua(lua_State *L)
{
    const char *caption = luaL_checkstring(L, 1);
    // A missing function is no nil.
    if (lua_type(L, 2) != LUA_TNIL)
        luaL_checktype(L, 2, LUA_TFUNCTION);
    // Drops surplus arguments and keeps the function, or nil, at index 2, where it is fetched from
    // below.
    lua_settop(L, 2);
    TForm_App *window = WindowOf(L);
    TScriptButton *button = window != nullptr ? AddButtonWork(window, caption) : nullptr;
    if (button == nullptr)
        return RaiseText(L, "Failed to create a button");
    // BindObject leaves the new object table on top of the stack and returns its registry
    // reference, which the button keeps as its tag for the later unbinding.
    button->SetTag(BindObject(L, kButtonKind, button));
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "func");
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "threaded");
    lua_pushcfunction(L, ButtonEnableLua);
    lua_setfield(L, -2, "enable");
    lua_pushcfunction(L, ButtonAbortLua);
    lua_setfield(L, -2, "abort");
    // Comes after the fields above: lua_setfield honours metamethods, so with the metatable in
    // place those writes would go through ButtonNewIndexLua.
    SetPropertyMetatable(L, kButtonMeta, ButtonIndexLua, ButtonNewIndexLua);
    return 1;
}

void RemoveAllButtonsWork(TForm_App *window) noexcept
{
    try {
        window->RemoveAllButtons();
        // Handlers are looked up by button address. Clearing them keeps a later button at a reused
        // address from finding the handler of a removed one.
        RunningHandlers().clear();
    } catch (...) {
    }
}

int ClearButtonsLua(lua_State *L)
{
    // Tested before any unbinding, so a refused call leaves the buttons and their objects as they
    // were.
    if (InCoroutine(L))
        return RaiseText(L, "attempt to remove buttons inside a running button");
    TForm_App *window = WindowOf(L);
    if (window == nullptr)
        return 0;
    // Runs before the native removal, because the tags are read from buttons that must still
    // exist.
    for (int i = 0; i < window->ButtonCount(); ++i) {
        TScriptButton *button = window->GetButton(i);
        UnbindObject(L, button->Tag(), kButtonKind);
        button->SetTag(LUA_NOREF);
    }
    RemoveAllButtonsWork(window);
    return 0;
}

// --- Tabs ---------------------------------------------------------------------------------

TResultSheet *CheckTab(lua_State *L)
{
    // AddTabLua binds the pointer as a QWidget, so it must be read back as one; going straight
    // from the untyped pointer to TResultSheet could give a wrong address. The cast down follows
    // only once a tab of the window matches.
    auto *object = static_cast<QWidget *>(CheckBoundObject(L, 1, kTabKind, kNotATab));
    TForm_App *window = WindowOf(L);
    TResultSheet *sheet = nullptr;
    if (window != nullptr)
        for (int i = 0; i < window->TabCount() && sheet == nullptr; ++i)
            if (window->GetTab(i) == object)
                sheet = static_cast<TResultSheet *>(object);
    if (sheet == nullptr)
        luaL_argerror(L, 1, kNotATab);
    return sheet;
}

bool IsLiveTab(const TForm_App *window, const QWidget *sheet)
{
    // Compares addresses only, so it may be asked about a sheet that has been freed.
    if (window != nullptr)
        for (int i = 0; i < window->TabCount(); ++i)
            if (window->GetTab(i) == sheet)
                return true;
    return false;
}

void UnbindChildren(lua_State *L, TResultSheet *sheet);

// A tab of the kind T; a tab of another kind is an argument error too.
template <class T> T *CheckTabOf(lua_State *L)
{
    // Lua lets a script call a method with another tab as its first argument, for instance a log's
    // `add` on a chart. The cast catches that before any member of the wrong class is used.
    T *sheet = dynamic_cast<T *>(CheckTab(L));
    if (sheet == nullptr)
        luaL_argerror(L, 1, kNotATab);
    return sheet;
}

enum class TTabKind { Log, Table, Chart, Gauge, None };

TTabKind KindOf(const char *text)
{
    // The copy is lowered, so "Chart" and "CHART" both match. Making it can throw, which is why
    // Lua frames go through KindWork.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "log")
        return TTabKind::Log;
    if (lower == "table")
        return TTabKind::Table;
    if (lower == "chart")
        return TTabKind::Chart;
    if (lower == "gauge")
        return TTabKind::Gauge;
    return TTabKind::None;
}

TTabKind KindWork(const char *text) noexcept
{
    try {
        return KindOf(text);
    } catch (...) {
        // Running out of memory is treated like an unknown kind.
        return TTabKind::None;
    }
}

TResultSheet *AddTabWork(TForm_App *window, TTabKind kind, const char *caption) noexcept
{
    try {
        TResultSheet *sheet = nullptr;
        switch (kind) {
        case TTabKind::Log:
            sheet = new TResultSheet_Log;
            break;
        case TTabKind::Table:
            sheet = new TResultSheet_Table;
            break;
        case TTabKind::Chart:
            sheet = new TResultSheet_Chart;
            break;
        case TTabKind::Gauge:
            sheet = new TResultSheet_Gauge;
            break;
        // Covers None, which AddTabLua has already turned down.
        default:
            return nullptr;
        }
        window->AddTab(sheet, caption);
        return sheet;
    } catch (...) {
        return nullptr;
    }
}

void RemoveTabWork(TForm_App *window, TResultSheet *sheet) noexcept
{
    try {
        window->RemoveTab(sheet);
    } catch (...) {
    }
}

void RemoveAllTabsWork(TForm_App *window) noexcept
{
    try {
        window->RemoveAllTabs();
    } catch (...) {
    }
}

void TabCaptionWork(TResultSheet *sheet, const char *text, std::size_t length) noexcept
{
    try {
        sheet->SetCaption(Wide(text, length));
    } catch (...) {
    }
}

int TabIndexLua(lua_State *L)
{
    if (IsKey(L, "caption")) {
        NarrowWork(CheckTab(L)->Caption());
        PushText(L);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int TabNewIndexLua(lua_State *L)
{
    if (IsKey(L, "caption")) {
        TResultSheet *sheet = CheckTab(L);
        std::size_t length = 0;
        const char *text = ConvertedText(L, 3, &length);
        TabCaptionWork(sheet, text, length);
        return 0;
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// The object's `onremove` (errors propagate), then the unbinding.
void UnbindTab(lua_State *L, TResultSheet *sheet)
{
    // Chart and gauge tabs start with an `onremove` that empties them, and a script may replace
    // it. An error raised there leaves this function at once, so the tab stays bound and in the
    // window.
    if (PushBoundObject(L, sheet->Tag())) {
        CallObjectMethod(L, "onremove");
        lua_pop(L, 1);
    }
    // onremove may have removed the tab already (and unbound it with it).
    if (!IsLiveTab(WindowOf(L), sheet))
        return;
    // The children go first, while the sheet can still list them. The tag is then reset so that
    // the dropped reference is not used again.
    UnbindChildren(L, sheet);
    UnbindObject(L, sheet->Tag(), kTabKind);
    sheet->SetTag(LUA_NOREF);
}

int TabRemoveLua(lua_State *L)
{
    TResultSheet *sheet = CheckTab(L);
    UnbindTab(L, sheet);
    // onremove may have removed the tab already.
    if (TForm_App *window = WindowOf(L))
        RemoveTabWork(window, sheet);
    return 0;
}

int ClearTabsLua(lua_State *L)
{
    TForm_App *window = WindowOf(L);
    if (window == nullptr)
        return 0;
    for (int i = 0; i < window->TabCount(); ++i) {
        auto *sheet = static_cast<TResultSheet *>(window->GetTab(i));
        // A tab without a script object has no `onremove` to run and nothing to unbind; the call
        // after the loop takes it out with the others.
        if (sheet->Tag() != LUA_NOREF)
            UnbindTab(L, sheet);
    }
    RemoveAllTabsWork(window);
    return 0;
}

// --- Log tabs -----------------------------------------------------------------------------

void LogAddWork(TResultSheet_Log *log, const char *text, std::size_t length) noexcept
{
    try {
        log->AddLine(Wide(text, length));
    } catch (...) {
    }
}

void LogSetWork(TResultSheet_Log *log, int index, const char *text, std::size_t length) noexcept
{
    try {
        log->SetLine(index, Wide(text, length));
    } catch (...) {
    }
}

int LogAddLua(lua_State *L)
{
    auto *log = CheckTabOf<TResultSheet_Log>(L);
    std::size_t length = 0;
    // Takes strings and numbers and raises an error for anything else, unlike captions, which turn
    // other types into the empty text.
    const char *text = luaL_checklstring(L, 2, &length);
    LogAddWork(log, text, length);
    return 0;
}

int LogClearLua(lua_State *L)
{
    CheckTabOf<TResultSheet_Log>(L)->ClearLines();
    return 0;
}

int LogLinesLua(lua_State *L)
{
    lua_pushinteger(L, CheckTabOf<TResultSheet_Log>(L)->LineCount());
    return 1;
}

int LogGetLineLua(lua_State *L)
{
    auto *log = CheckTabOf<TResultSheet_Log>(L);
    const lua_Integer n = luaL_checkinteger(L, 2);
    if (n < 1 || n > log->LineCount())
        return 0;
    NarrowWork(log->GetLine(static_cast<int>(n - 1)));
    PushText(L);
    return 1;
}

int LogSetLineLua(lua_State *L)
{
    auto *log = CheckTabOf<TResultSheet_Log>(L);
    const lua_Integer n = luaL_checkinteger(L, 2);
    // A line outside the log is ignored before the text is looked at, so a bad third argument
    // raises an error only for an existing line.
    if (n < 1 || n > log->LineCount())
        return 0;
    std::size_t length = 0;
    const char *text = luaL_checklstring(L, 3, &length);
    LogSetWork(log, static_cast<int>(n - 1), text, length);
    return 0;
}

// --- Table tabs ---------------------------------------------------------------------------

int CheckCoordinate(lua_State *L, int index)
{
    // Limited to -1 to 1073741824. With 64-bit Lua integers a bare cast could turn 4294967297 into
    // 1 and so hit a real cell.
    const lua_Integer value = luaL_checkinteger(L, index);
    // Outside the grid either way: kept in int's range.
    return static_cast<int>(std::clamp<lua_Integer>(value, -1, 1 << 30));
}

int CheckColorPart(lua_State *L, int index)
{
    const lua_Integer value = luaL_checkinteger(L, index);
    // Raises an error instead of limiting: 255 passes, 256 does not.
    luaL_argcheck(L, value >= 0 && value <= 255, index, "must be between 0 and 255");
    return static_cast<int>(value);
}

void TableTextWork(TResultSheet_Table *table, int col, int row, const char *formats, const char *text,
                   std::size_t length) noexcept
{
    try {
        table->SetText(col, row, formats, Wide(text, length));
    } catch (...) {
    }
}

bool TableSizeWork(TResultSheet_Table *table, int cols, int rows, int fixedCols, int fixedRows) noexcept
{
    try {
        return table->SetSize(cols, rows, fixedCols, fixedRows);
    } catch (...) {
        // An exception and a size the table refuses look the same to the caller, which raises one
        // message for both.
        return false;
    }
}

int TableSetSizeLua(lua_State *L)
{
    auto *table = CheckTabOf<TResultSheet_Table>(L);
    const int cols = CheckCoordinate(L, 2);
    const int rows = CheckCoordinate(L, 3);
    // Without these arguments, or with nil for them, one column and one row are fixed.
    const int fixedCols = static_cast<int>(std::clamp<lua_Integer>(luaL_optinteger(L, 4, 1), -1, 1 << 30));
    const int fixedRows = static_cast<int>(std::clamp<lua_Integer>(luaL_optinteger(L, 5, 1), -1, 1 << 30));
    if (!TableSizeWork(table, cols, rows, fixedCols, fixedRows))
        return RaiseText(L, "invalid number of columns/rows for a table tab");
    return 0;
}

int TableAddLua(lua_State *L)
{
    auto *table = CheckTabOf<TResultSheet_Table>(L);
    const int col = CheckCoordinate(L, 2);
    const int row = CheckCoordinate(L, 3);
    std::size_t length = 0;
    const char *text = luaL_checklstring(L, 4, &length);
    // The formats follow the text and may be left out, in which case the empty string is passed
    // on.
    const char *formats = luaL_optstring(L, 5, "");
    TableTextWork(table, col, row, formats, text, length);
    return 0;
}

int TableSetTextColorLua(lua_State *L)
{
    auto *table = CheckTabOf<TResultSheet_Table>(L);
    const int col = CheckCoordinate(L, 2);
    const int row = CheckCoordinate(L, 3);
    const int red = CheckColorPart(L, 4);
    const int green = CheckColorPart(L, 5);
    const int blue = CheckColorPart(L, 6);
    table->SetTextColor(col, row, QColor(red, green, blue));
    return 0;
}

int TableClearLua(lua_State *L)
{
    CheckTabOf<TResultSheet_Table>(L)->ClearCells(true);
    return 0;
}

// --- Chart and gauge tabs -----------------------------------------------------------------

constexpr const char *kSeriesKind = "series";
constexpr const char *kGaugeKind = "gauge";
constexpr const char *kSeriesMeta = "gui.series.mt";
constexpr const char *kGaugeMeta = "gui.gauge.mt";
constexpr const char *kNotASeries = "Not a valid chart series";
constexpr const char *kNotAGauge = "Not a valid gauge";

// Equal ignoring the case of ASCII letters.
bool SameText(const char *a, const char *b)
{
    // Stops at the first difference or at the end of the shorter text. The last comparison then
    // holds only if both have ended: "dot" against "dots" compares the terminator with 's' and
    // fails. The casts matter because tolower is undefined for negative char values.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool StartsWithText(const char *text, const char *prefix)
{
    // "log", "LOG10" and "logarithmic" all start with "log". A text shorter than the prefix, such
    // as "lo", fails at its terminator, so nothing past its end is read.
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text == '\0' || std::tolower(static_cast<unsigned char>(*text)) !=
                                 std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

int ToInt(lua_Integer value)
{
    // Limits to 1073741824 either way. A bare cast of 5000000000 would typically wrap to
    // 705032704, a plausible but wrong number.
    return static_cast<int>(std::clamp<lua_Integer>(value, -(1 << 30), 1 << 30));
}

// The window's chart sheet that holds the series (it may hold none).
TResultSheet_Chart *ChartOf(TForm_App *window, const TChartSeries *series)
{
    // Only chart tabs are asked; the cast gives null for the other kinds, which are skipped.
    if (window != nullptr)
        for (int i = 0; i < window->TabCount(); ++i)
            if (auto *chart = dynamic_cast<TResultSheet_Chart *>(window->GetTab(i)))
                if (chart->HasSeries(series))
                    return chart;
    return nullptr;
}

TResultSheet_Gauge *GaugeSheetOf(TForm_App *window, const TGaugePanel *gauge)
{
    // HasGauge compares addresses and follows none, so the pointer may be that of a removed gauge;
    // null is the answer then.
    if (window != nullptr)
        for (int i = 0; i < window->TabCount(); ++i)
            if (auto *sheet = dynamic_cast<TResultSheet_Gauge *>(window->GetTab(i)))
                if (sheet->HasGauge(gauge))
                    return sheet;
    return nullptr;
}

// A live series of the window's charts, its chart in *chart.
TChartSeries *CheckSeries(lua_State *L, TResultSheet_Chart **chart)
{
    auto *series = static_cast<TChartSeries *>(CheckBoundObject(L, 1, kSeriesKind, kNotASeries));
    *chart = ChartOf(WindowOf(L), series);
    // The first test covers the table, this one the series itself, which no chart of the window
    // may hold any more. Callers get the chart too, since they change the series through it.
    if (*chart == nullptr)
        luaL_argerror(L, 1, kNotASeries);
    return series;
}

TGaugePanel *CheckGauge(lua_State *L, TResultSheet_Gauge **sheet)
{
    auto *gauge = static_cast<TGaugePanel *>(CheckBoundObject(L, 1, kGaugeKind, kNotAGauge));
    *sheet = GaugeSheetOf(WindowOf(L), gauge);
    // Past this point both the gauge and its sheet are live; the sheet is handed out for the
    // removal, which goes through it.
    if (*sheet == nullptr)
        luaL_argerror(L, 1, kNotAGauge);
    return gauge;
}

// Appends the object on top of the stack to the list `field` of the tab
// object at `tabIndex`, at `position`.
void AppendToList(lua_State *L, int tabIndex, const char *field, int position)
{
    // `tabIndex` must be an absolute index, as the pushes here shift relative ones. The read is
    // raw, so __index is not asked, and a field the script has replaced by something other than a
    // table is left alone. The object stays on top for the caller to return.
    lua_pushstring(L, field);
    lua_rawget(L, tabIndex);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, position);
    }
    lua_pop(L, 1);
}

// Takes the object at index 1 out of the list `field` of the object
// referenced by `ownerTag`, moving the later entries one down.
void TakeFromList(lua_State *L, int ownerTag, const char *field)
{
    // Nothing is left on the stack when the owner has no object, hence the return without a pop.
    // Otherwise owner and field value lie on top and both are popped at the end, whether or not
    // the value is a table.
    if (!PushBoundObject(L, ownerTag))
        return;
    lua_pushstring(L, field);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        const int list = lua_gettop(L);
        const int n = static_cast<int>(lua_rawlen(L, list));
        int found = 0;
        for (int i = 1; i <= n && found == 0; ++i) {
            lua_rawgeti(L, list, i);
            // Compares identity without any __eq of the script.
            if (lua_rawequal(L, -1, 1))
                found = i;
            lua_pop(L, 1);
        }
        if (found != 0) {
            // Taking b out of {a, b, c} gives found = 2 and n = 3: c moves to 2 and entry 3
            // becomes nil, leaving {a, c}. The list stays without gaps, so the next AppendToList,
            // given the new count 3, fills the free place.
            for (int i = found; i < n; ++i) {
                lua_rawgeti(L, list, i + 1);
                lua_rawseti(L, list, i);
            }
            lua_pushnil(L);
            lua_rawseti(L, list, n);
        }
    }
    lua_pop(L, 2);
}

// Replaces the list `field` of the object at index 1 by a new empty one.
void NewEmptyList(lua_State *L, const char *field)
{
    // A script that kept the old list still has it with its entries; only the field points to the
    // new one.
    lua_pushstring(L, field);
    lua_newtable(L);
    lua_rawset(L, 1);
}

void SetMethods(lua_State *L, const luaL_Reg *methods)
{
    // Raw sets: the metatable's __newindex is for the script's writes.
    for (const luaL_Reg *m = methods; m->name != nullptr; ++m) {
        // Expects the object table on top of the stack and leaves it there. The entry with a null
        // name ends the list.
        lua_pushstring(L, m->name);
        lua_pushcfunction(L, m->func);
        lua_rawset(L, -3);
    }
}

void UnbindSeries(lua_State *L, TResultSheet_Chart *chart)
{
    // Must run before the chart frees its series, since the tags are read from them.
    for (int i = 0; i < chart->SeriesCount(); ++i) {
        TChartSeries *series = chart->GetSeries(i);
        UnbindObject(L, series->Tag(), kSeriesKind);
        series->SetTag(LUA_NOREF);
    }
}

void UnbindGauges(lua_State *L, TResultSheet_Gauge *sheet)
{
    // As with series, the panels must still exist here, so RemoveAll may follow only afterwards.
    for (int i = 0; i < sheet->GaugeCount(); ++i) {
        TGaugePanel *gauge = sheet->GetGauge(i);
        UnbindObject(L, gauge->Tag(), kGaugeKind);
        gauge->SetTag(LUA_NOREF);
    }
}

// Series and gauges a script's own onremove left bound are unbound with
// their tab, so that no object keeps pointing at a freed one.
void UnbindChildren(lua_State *L, TResultSheet *sheet)
{
    // Log and table tabs have no bound children and fall through both tests.
    if (auto *chart = dynamic_cast<TResultSheet_Chart *>(sheet))
        UnbindSeries(L, chart);
    else if (auto *gauges = dynamic_cast<TResultSheet_Gauge *>(sheet))
        UnbindGauges(L, gauges);
}

// Runs native work that Lua must not see fail.
template <class F> void Guarded(F work) noexcept
{
    // For calls whose failure the script is not told about. Arguments have to be checked before
    // the lambda is built, so that a Lua error is not raised inside this noexcept frame.
    try {
        work();
    } catch (...) {
    }
}

// Charts: the native part.

TChartSeries *AddSeriesWork(TResultSheet_Chart *chart, TChartSeriesClass kind, const char *title,
                            std::size_t length) noexcept
{
    try {
        return chart->AddSeries(kind, Wide(title, length));
    } catch (...) {
        // AddSeriesLua's counterpart of a null button: the Lua frame raises the error after this
        // one has returned.
        return nullptr;
    }
}

// False with the chart error's text in g_text.
bool AxisRangeWork(TResultSheet_Chart *chart, TChartAxisIndex axis, double minimum, double maximum) noexcept
{
    try {
        chart->SetAxisRange(axis, minimum, maximum);
        return true;
    } catch (const EChartError &e) {
        // The text outlives the exception in g_text, so the Lua frame can raise it after this
        // function has ended. Throwing a Lua error from the handler itself would leave a noexcept
        // function.
        g_text = e.what();
        return false;
    } catch (...) {
        g_text = "not enough memory";
        return false;
    }
}

bool LogarithmWork(TResultSheet_Chart *chart, TChartAxisIndex axis, bool logarithmic) noexcept
{
    try {
        chart->SetLogarithm(axis, logarithmic);
        return true;
    } catch (const EChartError &e) {
        // Same hand-over as for the axis range: false tells ChartSetYScaleLua to raise the text as
        // an argument error.
        g_text = e.what();
        return false;
    } catch (...) {
        g_text = "not enough memory";
        return false;
    }
}

// Chooses the target of ChartTextWork. Only SeriesTitle uses the series argument, so the other
// three may pass null.
enum class TChartText { Title, XTitle, YTitle, SeriesTitle };

void ChartTextWork(TResultSheet_Chart *chart, TChartSeries *series, TChartText which, const char *text,
                   std::size_t length) noexcept
{
    try {
        const QString wide = Wide(text, length);
        switch (which) {
        case TChartText::Title:
            chart->SetChartTitle(wide);
            break;
        case TChartText::XTitle:
            chart->SetAxisTitle(TChartAxisIndex::XAxis, wide);
            break;
        case TChartText::YTitle:
            chart->SetAxisTitle(TChartAxisIndex::YAxis, wide);
            break;
        case TChartText::SeriesTitle:
            chart->SetSeriesTitle(series, wide);
            break;
        }
    } catch (...) {
    }
}

bool ChartSaveWork(TResultSheet_Chart *chart, const char *path) noexcept
{
    try {
        return chart->SaveToFile(path, TChartFileFormat::ffPng);
    } catch (...) {
        // A failure of any sort becomes false, which the script receives as the result of `save`.
        return false;
    }
}

// Charts: the script functions.

int SeriesIndexLua(lua_State *L)
{
    if (IsKey(L, "caption")) {
        TResultSheet_Chart *chart = nullptr;
        // The title is fetched from the live series, so reading the caption of a removed one is an
        // argument error and not an old text.
        NarrowWork(CheckSeries(L, &chart)->Title());
        PushText(L);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int SeriesNewIndexLua(lua_State *L)
{
    if (IsKey(L, "caption")) {
        TResultSheet_Chart *chart = nullptr;
        TChartSeries *series = CheckSeries(L, &chart);
        std::size_t length = 0;
        const char *text = ConvertedText(L, 3, &length);
        ChartTextWork(chart, series, TChartText::SeriesTitle, text, length);
        return 0;
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

int SeriesAddLua(lua_State *L)
{
    TResultSheet_Chart *chart = nullptr;
    TChartSeries *series = CheckSeries(L, &chart);
    // Both numbers are checked before the native call, so a wrong argument adds no point.
    const double x = luaL_checknumber(L, 2);
    const double y = luaL_checknumber(L, 3);
    Guarded([=] { chart->AddSeriesValue(series, x, y); });
    return 0;
}

int SeriesClearLua(lua_State *L)
{
    TResultSheet_Chart *chart = nullptr;
    TChartSeries *series = CheckSeries(L, &chart);
    Guarded([=] { chart->ClearSeriesValues(series); });
    return 0;
}

int SeriesSetColorLua(lua_State *L)
{
    TResultSheet_Chart *chart = nullptr;
    TChartSeries *series = CheckSeries(L, &chart);
    const int red = CheckColorPart(L, 2);
    const int green = CheckColorPart(L, 3);
    const int blue = CheckColorPart(L, 4);
    Guarded([=] { chart->SetSeriesColor(series, QColor(red, green, blue)); });
    return 0;
}

int SeriesSetLineStyleLua(lua_State *L)
{
    TResultSheet_Chart *chart = nullptr;
    TChartSeries *series = CheckSeries(L, &chart);
    const char *style = luaL_checkstring(L, 2);
    // Solid holds unless "dot" or "dash" matches in any letter case. An unknown word raises an
    // error before the series is changed.
    TChartLineStyle lineStyle = TChartLineStyle::Solid;
    if (SameText(style, "dot"))
        lineStyle = TChartLineStyle::Dot;
    else if (SameText(style, "dash"))
        lineStyle = TChartLineStyle::Dash;
    else if (!SameText(style, "solid"))
        return luaL_argerror(L, 2, "Invalid line style");
    Guarded([=] { chart->SetSeriesLineStyle(series, lineStyle); });
    return 0;
}

int SeriesRemoveLua(lua_State *L)
{
    TResultSheet_Chart *chart = nullptr;
    TChartSeries *series = CheckSeries(L, &chart);
    // Leaves only the series object, at index 1, where TakeFromList looks for it.
    lua_settop(L, 1);
    TakeFromList(L, chart->Tag(), "series");
    // Saved now because the series is gone after RemoveSeries, while the unbinding below still
    // needs its tag.
    const int tag = series->Tag();
    Guarded([=] { chart->RemoveSeries(series); });
    UnbindObject(L, tag, kSeriesKind);
    // Drops the link back to the tab's object, so a script holding on to the removed series does
    // not keep that table alive through it.
    lua_pushliteral(L, "chart");
    lua_pushnil(L);
    lua_rawset(L, 1);
    return 0;
}

int ChartAddSeriesLua(lua_State *L)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    const char *type = luaL_checkstring(L, 2);
    TChartSeriesClass kind = TChartSeriesClass::Line;
    if (SameText(type, "bar"))
        kind = TChartSeriesClass::Bar;
    else if (!SameText(type, "line"))
        return luaL_argerror(L, 2, "Invalid series type");
    std::size_t length = 0;
    // The title is optional: a missing one gives the empty text.
    const char *title = ConvertedText(L, 3, &length);
    // Fills up with nil or cuts to three values. The title stays at index 3, so its pointer is
    // still good for the call below.
    lua_settop(L, 3);
    TChartSeries *series = AddSeriesWork(chart, kind, title, length);
    if (series == nullptr)
        return RaiseText(L, "Failed to create a series");
    // From here on the new object table is on top of the stack, and the raw writes below address
    // it as -3 once key and value are pushed.
    series->SetTag(BindObject(L, kSeriesKind, series));
    lua_pushliteral(L, "chart");
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    static const luaL_Reg methods[] = {{"add", SeriesAddLua},
                                       {"clear", SeriesClearLua},
                                       {"set_color", SeriesSetColorLua},
                                       {"set_line_style", SeriesSetLineStyleLua},
                                       {"remove", SeriesRemoveLua},
                                       {nullptr, nullptr}};
    SetMethods(L, methods);
    SetPropertyMetatable(L, kSeriesMeta, SeriesIndexLua, SeriesNewIndexLua);
    // The series is already counted, so the count is its place in a list starting at 1: the first
    // goes to 1, the second to 2. The tab's object is at index 1.
    AppendToList(L, 1, "series", chart->SeriesCount());
    return 1;
}

int ChartClearAllLua(lua_State *L)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    // The same function serves `clear_all` and, until a script replaces it, `onremove`; either way
    // the tab's object has to be at index 1 for NewEmptyList.
    lua_settop(L, 1);
    // Unbinding comes first, as the series are freed by the next call.
    UnbindSeries(L, chart);
    Guarded([chart] { chart->ClearSerieses(); });
    NewEmptyList(L, "series");
    return 0;
}

int ChartRange(lua_State *L, TChartAxisIndex axis)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    const double minimum = luaL_checknumber(L, 2);
    const double maximum = luaL_checknumber(L, 3);
    // A range the chart rejects is reported against argument 3. g_text is static, so raising the
    // error skips no destructor.
    if (!AxisRangeWork(chart, axis, minimum, maximum))
        return luaL_argerror(L, 3, g_text.c_str());
    return 0;
}

int ChartSetXRangeLua(lua_State *L)
{
    return ChartRange(L, TChartAxisIndex::XAxis);
}

int ChartSetYRangeLua(lua_State *L)
{
    return ChartRange(L, TChartAxisIndex::YAxis);
}

int ChartText(lua_State *L, TChartText which)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    std::size_t length = 0;
    const char *text = luaL_checklstring(L, 2, &length);
    // No series is passed, as the callers ask for the chart's own title or an axis title.
    ChartTextWork(chart, nullptr, which, text, length);
    return 0;
}

int ChartSetTitleLua(lua_State *L)
{
    return ChartText(L, TChartText::Title);
}

int ChartSetXTitleLua(lua_State *L)
{
    return ChartText(L, TChartText::XTitle);
}

int ChartSetYTitleLua(lua_State *L)
{
    return ChartText(L, TChartText::YTitle);
}

int ChartSetXMarkLua(lua_State *L)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    const char *style = luaL_checkstring(L, 2);
    // "auto" and "point" are the two accepted words, in any letter case.
    TChartLabelDistribution distribution = TChartLabelDistribution::cdAuto;
    if (SameText(style, "point"))
        distribution = TChartLabelDistribution::cdPoint;
    else if (!SameText(style, "auto"))
        return luaL_argerror(L, 2, "Invalid axis style");
    Guarded([=] { chart->SetAxisDistribution(TChartAxisIndex::XAxis, distribution); });
    return 0;
}

int ChartSetYScaleLua(lua_State *L)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    const char *style = luaL_checkstring(L, 2);
    // Any word starting with "log" selects the logarithmic scale, whereas "linear" has to match in
    // full.
    bool logarithmic = false;
    if (StartsWithText(style, "log"))
        logarithmic = true;
    else if (!SameText(style, "linear"))
        return luaL_argerror(L, 2, "Invalid axis style");
    // The chart itself may refuse the scale; its message is then raised against argument 2.
    if (!LogarithmWork(chart, TChartAxisIndex::YAxis, logarithmic))
        return luaL_argerror(L, 2, g_text.c_str());
    return 0;
}

int ChartShowLegendLua(lua_State *L)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    // A missing argument counts as false and hides the legend.
    const bool visible = lua_toboolean(L, 2) != 0;
    Guarded([chart, visible] { chart->SetLegend(visible); });
    return 0;
}

int ChartSaveLua(lua_State *L)
{
    auto *chart = CheckTabOf<TResultSheet_Chart>(L);
    const char *path = luaL_checkstring(L, 2);
    const char *format = luaL_optstring(L, 3, "png");
    // "png" in any letter case is the one format taken, and the default. Another word raises an
    // error, while a failed save only returns false.
    if (!SameText(format, "png"))
        return luaL_argerror(L, 3, "Invalid file format");
    lua_pushboolean(L, ChartSaveWork(chart, path) ? 1 : 0);
    return 1;
}

// Gauges: the native part.

TGaugePanel *AddGaugeWork(TResultSheet_Gauge *sheet, const char *title, std::size_t length, int minimum,
                          int maximum, int step, int threshold) noexcept
{
    try {
        TGaugePanel *gauge = sheet->AddGauge();
        // AddGauge returns null without an exception when the sheet already holds six gauges. Both
        // this and an exception reach the script as the same error.
        if (gauge != nullptr) {
            gauge->SetTitle(Wide(title, length));
            gauge->SetRange(minimum, maximum, step);
            // Follows SetRange, which applies the panel's previous threshold to the new scale; the
            // requested one then replaces it.
            gauge->SetThreshold(threshold);
        }
        return gauge;
    } catch (...) {
        return nullptr;
    }
}

// Gauges: the script functions.

int GaugeIndexLua(lua_State *L)
{
    if (IsKey(L, "caption")) {
        TResultSheet_Gauge *sheet = nullptr;
        // Like the other captions, the title comes from the live widget, and a removed gauge
        // raises an argument error.
        NarrowWork(CheckGauge(L, &sheet)->GetTitle());
        PushText(L);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int GaugeNewIndexLua(lua_State *L)
{
    if (IsKey(L, "caption")) {
        TResultSheet_Gauge *sheet = nullptr;
        TGaugePanel *gauge = CheckGauge(L, &sheet);
        std::size_t length = 0;
        const char *text = ConvertedText(L, 3, &length);
        // The lambda copies the pointer and not the text, which is fine because it runs at once,
        // while the value is still at index 3.
        Guarded([=] { gauge->SetTitle(Wide(text, length)); });
        return 0;
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

int GaugeSetRangeLua(lua_State *L)
{
    TResultSheet_Gauge *sheet = nullptr;
    TGaugePanel *gauge = CheckGauge(L, &sheet);
    const int minimum = ToInt(luaL_checkinteger(L, 2));
    const int maximum = ToInt(luaL_checkinteger(L, 3));
    // Left out, the step is 10 and the threshold equals the maximum, which shows no red zone. A
    // range of 0 to 50 thus gets five divisions and no zone.
    const int step = ToInt(luaL_optinteger(L, 4, 10));
    const int threshold = ToInt(luaL_optinteger(L, 5, maximum));
    Guarded([=] {
        gauge->SetRange(minimum, maximum, step);
        gauge->SetThreshold(threshold);
    });
    return 0;
}

int GaugeSetValueLua(lua_State *L)
{
    TResultSheet_Gauge *sheet = nullptr;
    TGaugePanel *gauge = CheckGauge(L, &sheet);
    const double value = luaL_checknumber(L, 2);
    // The panel rounds and limits the value, so one outside the range is no error here.
    Guarded([gauge, value] { gauge->SetValue(value); });
    return 0;
}

int GaugeSetPrecisionLua(lua_State *L)
{
    TResultSheet_Gauge *sheet = nullptr;
    TGaugePanel *gauge = CheckGauge(L, &sheet);
    // A negative count is accepted and treated as 0 decimals by the panel.
    const int decimals = ToInt(luaL_checkinteger(L, 2));
    Guarded([gauge, decimals] { gauge->SetPrecision(decimals); });
    return 0;
}

int GaugeSetAnimationLua(lua_State *L)
{
    TResultSheet_Gauge *sheet = nullptr;
    TGaugePanel *gauge = CheckGauge(L, &sheet);
    // A speed of 0 or less makes the needle jump to new values.
    const int speed = ToInt(luaL_checkinteger(L, 2));
    Guarded([gauge, speed] { gauge->SetAnimationSpeed(speed); });
    return 0;
}

int GaugeRemoveLua(lua_State *L)
{
    TResultSheet_Gauge *sheet = nullptr;
    TGaugePanel *gauge = CheckGauge(L, &sheet);
    lua_settop(L, 1);
    TakeFromList(L, sheet->Tag(), "gauge");
    // Read before the removal frees the panel. TakeFromList has to run with the gauge object at
    // index 1, which is why the stack was cut down first.
    const int tag = gauge->Tag();
    Guarded([=] { sheet->RemoveGauge(gauge); });
    UnbindObject(L, tag, kGaugeKind);
    // Cuts the link to the tab's object, which would otherwise live as long as the script keeps
    // the removed gauge.
    lua_pushliteral(L, "tab");
    lua_pushnil(L);
    lua_rawset(L, 1);
    return 0;
}

int GaugeAddLua(lua_State *L)
{
    auto *sheet = CheckTabOf<TResultSheet_Gauge>(L);
    std::size_t length = 0;
    // Required here, unlike the title of a series.
    const char *title = luaL_checklstring(L, 2, &length);
    const int minimum = ToInt(luaL_optinteger(L, 3, 0));
    const int maximum = ToInt(luaL_optinteger(L, 4, 100));
    const int step = ToInt(luaL_optinteger(L, 5, 10));
    // Follows the maximum actually given: with a maximum of 50 the threshold defaults to 50 and
    // not to 100.
    const int threshold = ToInt(luaL_optinteger(L, 6, maximum));
    // Missing optional arguments become nil, so the object table pushed next is at index 7. The
    // title at index 2 is kept, as its pointer is used below.
    lua_settop(L, 6);
    TGaugePanel *gauge = AddGaugeWork(sheet, title, length, minimum, maximum, step, threshold);
    if (gauge == nullptr)
        return RaiseText(L, "Failed to create a gauge");
    gauge->SetTag(BindObject(L, kGaugeKind, gauge));
    lua_pushliteral(L, "tab");
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    static const luaL_Reg methods[] = {{"set_range", GaugeSetRangeLua},
                                       {"set_value", GaugeSetValueLua},
                                       {"set_precision", GaugeSetPrecisionLua},
                                       {"set_animation", GaugeSetAnimationLua},
                                       {"remove", GaugeRemoveLua},
                                       {nullptr, nullptr}};
    SetMethods(L, methods);
    SetPropertyMetatable(L, kGaugeMeta, GaugeIndexLua, GaugeNewIndexLua);
    // The gauge just added is included in the count, which makes it the gauge's place in the list.
    AppendToList(L, 1, "gauge", sheet->GaugeCount());
    return 1;
}

int GaugeClearAllLua(lua_State *L)
{
    auto *sheet = CheckTabOf<TResultSheet_Gauge>(L);
    lua_settop(L, 1);
    // Has to precede RemoveAll, which destroys the panels that hold the tags.
    UnbindGauges(L, sheet);
    Guarded([sheet] { sheet->RemoveAll(); });
    NewEmptyList(L, "gauge");
    return 0;
}

int AddTabLua(lua_State *L)
{
    // Checked before the kind, so a call without arguments complains about argument 2.
    const char *caption = luaL_checkstring(L, 2);
    const char *kindText = luaL_checkstring(L, 1);
    const TTabKind kind = KindWork(kindText);
    if (kind == TTabKind::None)
        return luaL_argerror(L, 1, "Invalid tab type");
    lua_settop(L, 2);
    TForm_App *window = WindowOf(L);
    TResultSheet *sheet = window != nullptr ? AddTabWork(window, kind, caption) : nullptr;
    if (sheet == nullptr)
        return RaiseText(L, "Failed to create a tab");
    // Converted to QWidget on purpose: CheckTab reads the untyped pointer back as exactly that
    // type.
    sheet->SetTag(BindObject(L, kTabKind, static_cast<QWidget *>(sheet)));
    // `remove` is set before the metatable exists, so the ordinary lua_setfield does not reach
    // TabNewIndexLua. The methods added after it need the raw writes of SetMethods.
    lua_pushcfunction(L, TabRemoveLua);
    lua_setfield(L, -2, "remove");
    SetPropertyMetatable(L, kTabMeta, TabIndexLua, TabNewIndexLua);
    static const luaL_Reg logMethods[] = {{"add", LogAddLua},         {"clear", LogClearLua},
                                          {"lines", LogLinesLua},     {"getline", LogGetLineLua},
                                          {"setline", LogSetLineLua}, {nullptr, nullptr}};
    static const luaL_Reg tableMethods[] = {{"set_size", TableSetSizeLua},
                                            {"add", TableAddLua},
                                            {"set_text_color", TableSetTextColorLua},
                                            {"clear", TableClearLua},
                                            {nullptr, nullptr}};
    // `onremove` is the same function as `clear_all`, so removing a tab first empties it through
    // its script object. Gauge tabs do the same.
    static const luaL_Reg chartMethods[] = {{"add_series", ChartAddSeriesLua},
                                            {"clear_all", ChartClearAllLua},
                                            {"set_x_range", ChartSetXRangeLua},
                                            {"set_y_range", ChartSetYRangeLua},
                                            {"set_title", ChartSetTitleLua},
                                            {"set_x_title", ChartSetXTitleLua},
                                            {"set_y_title", ChartSetYTitleLua},
                                            {"set_x_mark", ChartSetXMarkLua},
                                            {"set_y_scale", ChartSetYScaleLua},
                                            {"show_legend", ChartShowLegendLua},
                                            {"save", ChartSaveLua},
                                            {"onremove", ChartClearAllLua},
                                            {nullptr, nullptr}};
    static const luaL_Reg gaugeMethods[] = {{"add_gauge", GaugeAddLua},
                                            {"clear_all", GaugeClearAllLua},
                                            {"onremove", GaugeClearAllLua},
                                            {nullptr, nullptr}};
    switch (kind) {
    case TTabKind::Log:
        SetMethods(L, logMethods);
        break;
    case TTabKind::Table:
        SetMethods(L, tableMethods);
        break;
    case TTabKind::Chart:
        SetMethods(L, chartMethods);
        // The list that AppendToList and TakeFromList maintain; it must exist before the first
        // series is added, as they create none.
        lua_pushliteral(L, "series");
        lua_newtable(L);
        lua_rawset(L, -3);
        break;
    // Only Gauge can arrive here, since None was rejected above.
    default:
        SetMethods(L, gaugeMethods);
        lua_pushliteral(L, "gauge");
        lua_newtable(L);
        lua_rawset(L, -3);
        break;
    }
    return 1;
}

int RemoveTabLua(lua_State *L)
{
    // The tab is argument 1 in both forms, so gui.remove_tab(tab) and tab:remove() take the same
    // path.
    return TabRemoveLua(L);
}

// --- Boxes and the status line ---------------------------------------------------

// --- Dialogs ------------------------------------------------------------------------------

constexpr const char *kDialogKind = "dialog";
constexpr const char *kNotADialog = "Not a valid dialog";

// The items a list or multi-select field is made of, gathered by its plain
// frame.
std::vector<framework::TMultiSelItem> g_items;

TForm_CustomDlg *CheckDialog(lua_State *L)
{
    // The window is asked whether it still has the dialog before the pointer is used.
    auto *dialog = static_cast<TForm_CustomDlg *>(CheckBoundObject(L, 1, kDialogKind, kNotADialog));
    TForm_App *window = WindowOf(L);
    if (window == nullptr || !window->HasDialog(dialog))
        luaL_argerror(L, 1, kNotADialog);
    return dialog;
}

void ClearItemsWork() noexcept
{
    g_items.clear();
}

bool AddItemWork(const char *text, std::size_t length, bool checked) noexcept
{
    try {
        g_items.push_back({std::string(text, length), checked});
        return true;
    } catch (...) {
        return false;
    }
}

// Gathers the values of the table at `index`, converted to text, in its
// traversal order; the checked flags from the table at `checkedIndex` (0:
// none), by position from 1.
void GatherItems(lua_State *L, int index, int checkedIndex)
{
    // A Lua error in an earlier call may have left items behind, so the list is emptied at the
    // start too.
    ClearItemsWork();
    int position = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Counts the entries visited and does not look at their keys. With {"a", "b"} visited in
        // that order and flags {false, true}, "b" is checked; a flag missing from the table reads
        // as unchecked.
        ++position;
        std::size_t length = 0;
        lua_pushvalue(L, -1);
        const char *text = ConvertedText(L, -1, &length);
        bool checked = false;
        if (checkedIndex != 0) {
            lua_rawgeti(L, checkedIndex, position);
            checked = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        const bool added = AddItemWork(text, length, checked);
        // Removes the converted copy and the value but leaves the key, which lua_next needs to go
        // on. The text has been copied into g_items by then.
        lua_pop(L, 2);
        if (!added)
            luaL_error(L, "not enough memory");
    }
}

// Holds plain values and pointers into Lua strings, so a failing argument check can jump over it
// without harm. The pointers last while the arguments stay on the stack.
struct TFieldArgs {
    // 0 is a number, 1 a text, 2 a checkbox, 3 a list and 4 a multi-select field.
    int Kind;
    const char *Key;
    const char *Caption;
    const char *Text; // suffix, initial text or button text
    std::size_t TextLength;
    double Min, Max, Value;
    lua_Integer Count; // decimals, maximum length or initial index
    bool Flag;         // checkbox state or all-off allowed
};

bool AddFieldWork(TForm_CustomDlg *dialog, const TFieldArgs &a) noexcept
{
    try {
        // Checkboxes and lists leave Text null, which becomes the empty string here.
        const std::string text(a.Text != nullptr ? a.Text : "", a.Text != nullptr ? a.TextLength : 0);
        const int count = static_cast<int>(std::clamp<lua_Integer>(a.Count, -(1 << 30), 1 << 30));
        switch (a.Kind) {
        case 0:
            dialog->AddNumField(a.Key, a.Caption, text, a.Min, a.Max, a.Value, count);
            break;
        case 1:
            dialog->AddTextField(a.Key, a.Caption, text, count);
            break;
        case 2:
            dialog->AddCheckBox(a.Key, a.Caption, a.Flag);
            break;
        case 3: {
            std::vector<std::string> items;
            for (const framework::TMultiSelItem &item : g_items)
                items.push_back(item.Text);
            // Scripts count list entries from 1 and the dialog from 0, so the default of 1 selects
            // the first entry.
            dialog->AddList(a.Key, a.Caption, std::move(items), count - 1);
            break;
        }
        default:
            dialog->AddMultiSel(a.Key, a.Caption, text, g_items, a.Flag);
            break;
        }
        // Emptied on success and on failure alike, so that the next field starts without the items
        // of this one.
        g_items.clear();
        return true;
    } catch (...) {
        g_items.clear();
        return false;
    }
}

int AddField(lua_State *L, TForm_CustomDlg *dialog, const TFieldArgs &args)
{
    // The strings have been copied when the error is raised, and no C++ object is alive in this
    // frame.
    if (!AddFieldWork(dialog, args))
        return RaiseText(L, "Failed to add a field");
    return 0;
}

int AddNumFieldLua(lua_State *L)
{
    TForm_CustomDlg *dialog = CheckDialog(L);
    TFieldArgs a{};
    a.Kind = 0;
    a.Key = luaL_checkstring(L, 2);
    a.Caption = luaL_checkstring(L, 3);
    a.Text = luaL_checklstring(L, 4, &a.TextLength);
    a.Min = luaL_checknumber(L, 5);
    a.Max = luaL_checknumber(L, 6);
    // The minimum is the starting value unless one is given, and the number has no decimals by
    // default.
    a.Value = luaL_optnumber(L, 7, a.Min);
    a.Count = luaL_optinteger(L, 8, 0);
    return AddField(L, dialog, a);
}

int AddTextFieldLua(lua_State *L)
{
    TForm_CustomDlg *dialog = CheckDialog(L);
    TFieldArgs a{};
    a.Kind = 1;
    a.Key = luaL_checkstring(L, 2);
    a.Caption = luaL_checkstring(L, 3);
    a.Text = luaL_checklstring(L, 4, &a.TextLength);
    a.Count = luaL_checkinteger(L, 5);
    // A negative maximum leaves no room at all for the text.
    luaL_argcheck(L, a.Count >= 0, 5, "maximum length must not be negative");
    return AddField(L, dialog, a);
}

int AddCheckboxLua(lua_State *L)
{
    TForm_CustomDlg *dialog = CheckDialog(L);
    TFieldArgs a{};
    a.Kind = 2;
    a.Key = luaL_checkstring(L, 2);
    a.Caption = luaL_checkstring(L, 3);
    // Without the argument the box starts unchecked.
    a.Flag = lua_toboolean(L, 4) != 0;
    return AddField(L, dialog, a);
}

int AddListLua(lua_State *L)
{
    TForm_CustomDlg *dialog = CheckDialog(L);
    TFieldArgs a{};
    a.Kind = 3;
    a.Key = luaL_checkstring(L, 2);
    a.Caption = luaL_checkstring(L, 3);
    luaL_checktype(L, 4, LUA_TTABLE);
    a.Count = luaL_optinteger(L, 5, 1);
    // Fixes the stack height, so the table stays at index 4 while GatherItems pushes its own
    // values.
    lua_settop(L, 5);
    GatherItems(L, 4, 0);
    return AddField(L, dialog, a);
}

int AddMultiselLua(lua_State *L)
{
    TForm_CustomDlg *dialog = CheckDialog(L);
    TFieldArgs a{};
    a.Kind = 4;
    a.Key = luaL_checkstring(L, 2);
    a.Caption = luaL_checkstring(L, 3);
    a.Text = luaL_checklstring(L, 4, &a.TextLength);
    luaL_checktype(L, 5, LUA_TTABLE);
    // Has to be found out before lua_settop pads the stack to seven, after which every call would
    // seem to have a sixth argument. An explicit nil in that place is an error, as a table is
    // expected.
    const bool hasChecked = lua_gettop(L) >= 6;
    if (hasChecked)
        luaL_checktype(L, 6, LUA_TTABLE);
    // All-off is allowed unless argument 7 says otherwise.
    a.Flag = lua_gettop(L) >= 7 ? lua_toboolean(L, 7) != 0 : true;
    lua_settop(L, 7);
    GatherItems(L, 5, hasChecked ? 6 : 0);
    return AddField(L, dialog, a);
}

int ShowDialogWork(TForm_CustomDlg *dialog) noexcept
{
    try {
        const int result = dialog->ShowModal();
        // Here the dialog is freed and 0 returned, whatever the user chose. DialogShowLua then
        // takes its false branch and does not touch the dialog again.
        if (dialog->RemoveWhenClosed()) {
            delete dialog;
            return 0;
        }
        return result;
    } catch (...) {
        return 0;
    }
}

int DialogShowLua(lua_State *L)
{
    TForm_CustomDlg *dialog = CheckDialog(L);
    lua_settop(L, 1);
    // Only the result 1 stores the fields; any other, or an exception, gives false and leaves the
    // values in the table as they were.
    if (ShowDialogWork(dialog) != 1) {
        lua_pushboolean(L, 0);
        return 1;
    }
    luaL_checkstack(L, 4, nullptr);
    for (const auto &field : dialog->Fields()) {
        lua_pushlstring(L, field->Key().data(), field->Key().size());
        // Must push exactly one value, because lua_rawset takes it together with the key. The
        // script finds the results in the dialog's own table under the field keys.
        field->PushResult(L);
        lua_rawset(L, 1);
    }
    lua_pushboolean(L, 1);
    return 1;
}

void RemoveDialogWork(TForm_App *window, TForm_CustomDlg *dialog) noexcept
{
    try {
        window->RemoveDialog(dialog);
    } catch (...) {
    }
}

int DialogRemoveLua(lua_State *L)
{
    TForm_CustomDlg *dialog = CheckDialog(L);
    // No registry reference was kept for a dialog, so there is no tag to unbind by. The field is
    // cleared directly, before the native dialog is removed.
    lua_pushliteral(L, "dialog");
    lua_pushnil(L);
    lua_rawset(L, 1);
    if (TForm_App *window = WindowOf(L))
        RemoveDialogWork(window, dialog);
    return 0;
}

TForm_CustomDlg *NewDialogWork(TForm_App *window, const char *caption, std::size_t length) noexcept
{
    try {
        TForm_CustomDlg *dialog = window->NewDialog();
        dialog->setWindowTitle(Wide(caption, length));
        return dialog;
    } catch (...) {
        return nullptr;
    }
}

int NewDialogLua(lua_State *L)
{
    std::size_t length = 0;
    const char *caption = ConvertedText(L, 1, &length);
    TForm_App *window = WindowOf(L);
    TForm_CustomDlg *dialog = window != nullptr ? NewDialogWork(window, caption, length) : nullptr;
    if (dialog == nullptr)
        return RaiseText(L, "Failed to create a dialog box");
    // The caption has been used by now, and the object table goes to index 2.
    lua_settop(L, 1);
    // The object table is the script's; the registry keeps no reference.
    luaL_unref(L, LUA_REGISTRYINDEX, BindObject(L, kDialogKind, dialog));
    static const luaL_Reg methods[] = {{"add_num_field", AddNumFieldLua}, {"add_text_field", AddTextFieldLua},
                                       {"add_checkbox", AddCheckboxLua},  {"add_list", AddListLua},
                                       {"add_multisel", AddMultiselLua},  {"show", DialogShowLua},
                                       {"remove", DialogRemoveLua},       {nullptr, nullptr}};
    // No property metatable is set on dialogs here, so ordinary writes are enough.
    luaL_setfuncs(L, methods, 0);
    return 1;
}

int ShowMessageWork(TForm_App *window, const char *text, std::size_t length, uint32_t flags) noexcept
{
    try {
        return window->ShowMessage(std::string(text, length), flags);
    } catch (...) {
        // 0 is not among the answers ShowQuestionLua takes as a yes, so a failure counts as a
        // refusal.
        return 0;
    }
}

int ShowMessageLua(lua_State *L)
{
    std::size_t length = 0;
    const char *text = ConvertedText(L, 1, &length);
    if (TForm_App *window = WindowOf(L))
        ShowMessageWork(window, text, length, 0);
    return 0;
}

int ShowQuestionLua(lua_State *L)
{
    std::size_t length = 0;
    const char *text = ConvertedText(L, 1, &length);
    // Looks at the very last byte only, and the length test keeps an empty text from being read
    // before its start. "Continue?" is shown with flags 36, "Continue" or "Continue? " with 33.
    const bool question = length > 0 && text[length - 1] == '?';
    TForm_App *window = WindowOf(L);
    const int answer =
        window != nullptr ? ShowMessageWork(window, text, length, 32u + (question ? 4u : 1u)) : 0;
    // Answers 1 and 6 give true; everything else, including the 0 of a missing window, gives
    // false.
    lua_pushboolean(L, answer == 1 || answer == 6 ? 1 : 0);
    return 1;
}

bool FileSelectorWork(TForm_App *window, const char *title, const char *extension, const char *initial,
                      const char *mode) noexcept
{
    try {
        window->ShowFileSelector(title, extension, g_text, mode, initial);
        // An empty name means that no file was chosen, and the script then gets no value at all.
        return !g_text.empty();
    } catch (...) {
        return false;
    }
}

int ShowFileSelectorLua(lua_State *L)
{
    const char *title = luaL_checkstring(L, 1);
    const char *extension = luaL_checkstring(L, 2);
    const char *initial = luaL_checkstring(L, 3);
    const char *mode = luaL_optstring(L, 4, "");
    TForm_App *window = WindowOf(L);
    if (window == nullptr || !FileSelectorWork(window, title, extension, initial, mode))
        return 0;
    PushText(L);
    return 1;
}

bool InputBoxWork(TForm_App *window, const char *title, const char *text, std::size_t length,
                  int maxLength) noexcept
{
    try {
        // g_text carries the initial text in and the edited one out. PushText must follow before
        // another call reuses it.
        g_text.assign(text, length);
        return window->ShowStringEditor(title, g_text, maxLength);
    } catch (...) {
        return false;
    }
}

int ShowInputBoxLua(lua_State *L)
{
    const char *title = luaL_checkstring(L, 1);
    std::size_t length = 0;
    const char *text = luaL_checklstring(L, 2, &length);
    const lua_Integer maxLength = luaL_checkinteger(L, 3);
    // All negative limits become -1 and very large ones 1073741824, so the cast to int keeps the
    // meaning.
    const int limit = static_cast<int>(std::clamp<lua_Integer>(maxLength, -1, 1 << 30));
    TForm_App *window = WindowOf(L);
    if (window == nullptr || !InputBoxWork(window, title, text, length, limit))
        return 0;
    PushText(L);
    return 1;
}

void StatusWork(TForm_App *window, const char *text, std::size_t length, int mode) noexcept
{
    try {
        // Mode 0 hides the bar and ignores the text; any other mode shows the bar before setting
        // it.
        if (mode == 0) {
            window->ShowStatusBar(false);
            return;
        }
        window->ShowStatusBar(true);
        window->SetStatusText(std::string(text, length));
    } catch (...) {
    }
}

int SetStatusTextLua(lua_State *L)
{
    std::size_t length = 0;
    // Nil gives an empty text but still shows the bar; hiding it takes hide_status_bar.
    const char *text = ConvertedText(L, 1, &length);
    if (TForm_App *window = WindowOf(L))
        StatusWork(window, text, length, 1);
    return 0;
}

int HideStatusBarLua(lua_State *L)
{
    if (TForm_App *window = WindowOf(L))
        StatusWork(window, "", 0, 0);
    return 0;
}

int IgnoredLua(lua_State *)
{
    // Takes any arguments and returns nothing, so scripts that call the debug log functions still
    // run.
    return 0;
}

} // namespace

void RegisterGui(lua_State *L)
{
    // These names are what scripts call, so renaming one breaks them. The methods of buttons, tabs
    // and dialogs are not listed here; they are put on each object when it is created.
    static const luaL_Reg functions[] = {{"add_button", AddButtonLua},
                                         {"add_tab", AddTabLua},
                                         {"new_dialog", NewDialogLua},
                                         {"remove_tab", RemoveTabLua},
                                         {"clear_buttons", ClearButtonsLua},
                                         {"clear_tabs", ClearTabsLua},
                                         {"show_message", ShowMessageLua},
                                         {"show_question", ShowQuestionLua},
                                         {"show_file_selector", ShowFileSelectorLua},
                                         {"show_input_box", ShowInputBoxLua},
                                         {"set_status_text", SetStatusTextLua},
                                         {"hide_status_bar", HideStatusBarLua},
                                         {"add_debug_log", IgnoredLua},
                                         {"clear_debug_log", IgnoredLua},
                                         {nullptr, nullptr}};
    RegisterGlobalTable(L, "gui", functions);
}

} // namespace corbane
