#include "GuiLib.h"

#include "AppScript.h"
#include "CustomDlg.h"
#include "FormApp.h"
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
    TAppScript *host = TAppScript::HostOf(L);
    return host != nullptr ? &host->Window() : nullptr;
}

// A converted argument: a string unchanged, a number as its text, anything
// else the empty text.
const char *ConvertedText(lua_State *L, int index, std::size_t *length)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return lua_tolstring(L, index, length);
    *length = 0;
    return "";
}

QString Wide(const char *text, std::size_t length)
{
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(length));
}

// Leaves the widget's text in g_text in the locale's encoding.
void NarrowWork(const QString &text) noexcept
{
    try {
        g_text = text.toLocal8Bit().toStdString();
    } catch (...) {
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
    return lua_error(L);
}

// --- Buttons ------------------------------------------------------------------------------

TScriptButton *CheckButton(lua_State *L)
{
    auto *button = static_cast<TScriptButton *>(CheckBoundObject(L, 1, kButtonKind, kNotAButton));
    TForm_App *window = WindowOf(L);
    bool live = false;
    if (window != nullptr)
        for (int i = 0; i < window->ButtonCount() && !live; ++i)
            live = window->GetButton(i) == button;
    if (!live)
        luaL_argerror(L, 1, kNotAButton);
    return button;
}

TScriptButton *AddButtonWork(TForm_App *window, const char *caption) noexcept
{
    try {
        return window->AddButton(caption);
    } catch (...) {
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
    button->setEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int ButtonAbortLua(lua_State *L)
{
    TScriptButton *button = CheckButton(L);
    if (TButtonHandler *handler = FindRunningHandler(button))
        handler->SetAborted(true);
    return 0;
}

bool IsKey(lua_State *L, const char *name)
{
    return lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), name) == 0;
}

// Keys that are no property read nil and are written to the table itself.
int ButtonIndexLua(lua_State *L)
{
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
        const char *text = ConvertedText(L, 3, &length);
        SetCaptionWork(button, text, length);
        return 0;
    }
    if (IsKey(L, "enabled")) {
        CheckButton(L)->setEnabled(lua_toboolean(L, 3) != 0);
        return 0;
    }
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
    lua_settop(L, 2);
    TForm_App *window = WindowOf(L);
    TScriptButton *button = window != nullptr ? AddButtonWork(window, caption) : nullptr;
    if (button == nullptr)
        return RaiseText(L, "Failed to create a button");
    button->SetTag(BindObject(L, kButtonKind, button));
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "func");
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "threaded");
    lua_pushcfunction(L, ButtonEnableLua);
    lua_setfield(L, -2, "enable");
    lua_pushcfunction(L, ButtonAbortLua);
    lua_setfield(L, -2, "abort");
    SetPropertyMetatable(L, kButtonMeta, ButtonIndexLua, ButtonNewIndexLua);
    return 1;
}

void RemoveAllButtonsWork(TForm_App *window) noexcept
{
    try {
        window->RemoveAllButtons();
        RunningHandlers().clear();
    } catch (...) {
    }
}

int ClearButtonsLua(lua_State *L)
{
    if (InCoroutine(L))
        return RaiseText(L, "attempt to remove buttons inside a running button");
    TForm_App *window = WindowOf(L);
    if (window == nullptr)
        return 0;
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

// A tab of the kind T; a tab of another kind is an argument error too.
template <class T> T *CheckTabOf(lua_State *L)
{
    T *sheet = dynamic_cast<T *>(CheckTab(L));
    if (sheet == nullptr)
        luaL_argerror(L, 1, kNotATab);
    return sheet;
}

enum class TTabKind { Log, Table, Chart, Gauge, None };

TTabKind KindOf(const char *text)
{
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
        default:
            // Charts and gauges are not built yet.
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
    if (PushBoundObject(L, sheet->Tag())) {
        CallObjectMethod(L, "onremove");
        lua_pop(L, 1);
    }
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
    const lua_Integer value = luaL_checkinteger(L, index);
    // Outside the grid either way: kept in int's range.
    return static_cast<int>(std::clamp<lua_Integer>(value, -1, 1 << 30));
}

int CheckColorPart(lua_State *L, int index)
{
    const lua_Integer value = luaL_checkinteger(L, index);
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
        return false;
    }
}

int TableSetSizeLua(lua_State *L)
{
    auto *table = CheckTabOf<TResultSheet_Table>(L);
    const int cols = CheckCoordinate(L, 2);
    const int rows = CheckCoordinate(L, 3);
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

int AddTabLua(lua_State *L)
{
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
    sheet->SetTag(BindObject(L, kTabKind, static_cast<QWidget *>(sheet)));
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
    // Raw sets: the metatable's __newindex is for the script's writes.
    const luaL_Reg *methods = kind == TTabKind::Log ? logMethods : tableMethods;
    for (const luaL_Reg *m = methods; m->name != nullptr; ++m) {
        lua_pushstring(L, m->name);
        lua_pushcfunction(L, m->func);
        lua_rawset(L, -3);
    }
    return 1;
}

int RemoveTabLua(lua_State *L)
{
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
    ClearItemsWork();
    int position = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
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
        lua_pop(L, 2);
        if (!added)
            luaL_error(L, "not enough memory");
    }
}

struct TFieldArgs {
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
            dialog->AddList(a.Key, a.Caption, std::move(items), count - 1);
            break;
        }
        default:
            dialog->AddMultiSel(a.Key, a.Caption, text, g_items, a.Flag);
            break;
        }
        g_items.clear();
        return true;
    } catch (...) {
        g_items.clear();
        return false;
    }
}

int AddField(lua_State *L, TForm_CustomDlg *dialog, const TFieldArgs &args)
{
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
    const bool hasChecked = lua_gettop(L) >= 6;
    if (hasChecked)
        luaL_checktype(L, 6, LUA_TTABLE);
    a.Flag = lua_gettop(L) >= 7 ? lua_toboolean(L, 7) != 0 : true;
    lua_settop(L, 7);
    GatherItems(L, 5, hasChecked ? 6 : 0);
    return AddField(L, dialog, a);
}

int ShowDialogWork(TForm_CustomDlg *dialog) noexcept
{
    try {
        const int result = dialog->ShowModal();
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
    if (ShowDialogWork(dialog) != 1) {
        lua_pushboolean(L, 0);
        return 1;
    }
    luaL_checkstack(L, 4, nullptr);
    for (const auto &field : dialog->Fields()) {
        lua_pushlstring(L, field->Key().data(), field->Key().size());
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
    lua_settop(L, 1);
    // The object table is the script's; the registry keeps no reference.
    luaL_unref(L, LUA_REGISTRYINDEX, BindObject(L, kDialogKind, dialog));
    static const luaL_Reg methods[] = {{"add_num_field", AddNumFieldLua}, {"add_text_field", AddTextFieldLua},
                                       {"add_checkbox", AddCheckboxLua},  {"add_list", AddListLua},
                                       {"add_multisel", AddMultiselLua},  {"show", DialogShowLua},
                                       {"remove", DialogRemoveLua},       {nullptr, nullptr}};
    luaL_setfuncs(L, methods, 0);
    return 1;
}

int ShowMessageWork(TForm_App *window, const char *text, std::size_t length, uint32_t flags) noexcept
{
    try {
        return window->ShowMessage(std::string(text, length), flags);
    } catch (...) {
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
    const bool question = length > 0 && text[length - 1] == '?';
    TForm_App *window = WindowOf(L);
    const int answer =
        window != nullptr ? ShowMessageWork(window, text, length, 32u + (question ? 4u : 1u)) : 0;
    lua_pushboolean(L, answer == 1 || answer == 6 ? 1 : 0);
    return 1;
}

bool FileSelectorWork(TForm_App *window, const char *title, const char *extension, const char *initial,
                      const char *mode) noexcept
{
    try {
        window->ShowFileSelector(title, extension, g_text, mode, initial);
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
    return 0;
}

} // namespace

void RegisterGui(lua_State *L)
{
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
