#include "CQvAppModuleFrame.h"

#include "CQvMainWnd.h"

CQvAppModuleFrame::CQvAppModuleFrame() : CQvDialog(IDD_MODULE_FRAME, nullptr) {}

CQvAppModuleFrame::~CQvAppModuleFrame() = default;
