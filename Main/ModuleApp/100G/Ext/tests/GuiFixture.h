// A loaded add-on window for the `gui` tests: a script written to the test's
// Script folder and chosen, and Lua text run in its state.
#pragma once

#include "AppScript.h"
#include "FormApp.h"
#include "ManagerStandIn.h"
#include "ScriptChunks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corbane_test
{

class Gui : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        Manager().Reset();
        ResetScriptRoot();
        form = std::make_unique<corbane::TForm_App>(nullptr, nullptr);
        form->OnStartupFinished();
    }
    void TearDown() override { form.reset(); }

    bool Load(const std::string &text)
    {
        WriteFile(ScriptRoot() / "Gui" / "Main.lua", text);
        return form->ChooseScript("Gui") && form->Script().Lua() != nullptr;
    }
    std::string Exec(const std::string &chunk) { return ExecChunk(form->Script().Lua(), chunk); }
    std::string Eval(const std::string &expression) { return EvalChunk(form->Script().Lua(), expression); }
    template <class T> T *Tab(int index) { return dynamic_cast<T *>(form->GetTab(index)); }

    std::unique_ptr<corbane::TForm_App> form;
};

} // namespace corbane_test
