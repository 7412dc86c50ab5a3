// What the tests of the native Lua modules share: a Lua 5.2 state of the
// test's own whose `require` finds the build's Script/Common/ modules, and a
// hand that works a modal dialog once it is up.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <lua.hpp>

#include <functional>
#include <string>

namespace lua_module_test
{

// A Lua state with the standard libraries; package.cpath starts with the
// build's module folder.
class LuaState
{
  public:
    LuaState() : L_(luaL_newstate())
    {
        luaL_openlibs(L_);
        Run("package.cpath = [[" + std::string(ORVELIN_BUILD_PROGRAM_DIR) +
            "/Script/Common/?.so;]] .. package.cpath");
    }
    ~LuaState() { lua_close(L_); }
    LuaState(const LuaState &) = delete;
    LuaState &operator=(const LuaState &) = delete;

    lua_State *get() const { return L_; }

    // Runs a chunk; "" on success, else the error text.
    std::string Run(const std::string &chunk)
    {
        if (luaL_loadstring(L_, chunk.c_str()) != LUA_OK || lua_pcall(L_, 0, 0, 0) != LUA_OK) {
            std::string error = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(no text)";
            lua_pop(L_, 1);
            return error;
        }
        return {};
    }

    // A global number (0 when it is none).
    double Number(const char *global)
    {
        lua_getglobal(L_, global);
        const double value = lua_tonumber(L_, -1);
        lua_pop(L_, 1);
        return value;
    }

    // Runs an expression and gives its value as text (tostring).
    std::string Eval(const std::string &expression)
    {
        Run("__eval = tostring(" + expression + ")");
        lua_getglobal(L_, "__eval");
        std::string text = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "";
        lua_pop(L_, 1);
        return text;
    }

  private:
    lua_State *L_;
};

// Calls `work` with the modal dialog as soon as one is up (polled every
// 10 ms), once. The work must close the dialog.
inline void WhenModal(std::function<void(QWidget &)> work)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, work] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        work(*dialog);
    });
    timer->start(10);
}

} // namespace lua_module_test
