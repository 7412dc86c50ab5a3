// The platform around the module-application manager as the tests that only
// need plug-ins loaded and bound see it: a composition of the test's own,
// every unit booted normally, the panel unlocked and local, windows not
// hidden for real.
#pragma once

#include "CQvApAppModuleMng.h"

namespace fakes
{

class FakeAppModuleHost : public IQvApAppModuleHost
{
  public:
    const QVCOMPOSITEINFO *GetCompositionInfo() override { return composition; }
    int32_t GetFXStartCondition(HQVUNIT) override { return 0; }
    int32_t IsPLDSubFlashVersionConflict(HQVUNIT) override { return 0; }
    bool IsPanelLock() override { return false; }
    bool IsRemote() override { return false; }
    void HideWindow(HWND) override {}

    const QVCOMPOSITEINFO *composition = nullptr;
};

} // namespace fakes
