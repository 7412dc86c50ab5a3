#include "app/MorveltMain.h"

namespace ethernet
{

bool TMorveltMain::OnExit()
{
    const bool result = TAppBase::OnExit();
    if (StopViewerWatcher)
        StopViewerWatcher(3000);
    return result;
}

} // namespace ethernet
