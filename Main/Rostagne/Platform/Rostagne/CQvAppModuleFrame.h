// The module frame: the parent of every plug-in channel window, painted
// black where no channel window covers it.
#pragma once

#include "CQvDialog.h"

class CQvAppModuleFrame : public CQvDialog
{
  public:
    CQvAppModuleFrame();
    ~CQvAppModuleFrame() override;
};
