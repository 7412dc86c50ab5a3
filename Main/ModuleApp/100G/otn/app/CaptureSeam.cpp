/*
 * Passes the engine manager's events on to the channel's handlers and makes each new channel's
 * manager, from the installed class or, without one, TModuleCaptureManager.
 */
#include "otn/app/CaptureSeam.h"

#include <mutex>

namespace otn
{

namespace
{

std::mutex ClassLock;
TCaptureManagerClass ManagerClass;

void Fire(const std::function<void()> &event)
{
    if (event)
        event();
}

} // namespace

TModuleCaptureManager::TModuleCaptureManager(TMeasDataOTN &data) : FManager(&data)
{
    // OnSendStop is looked up when the event fires, so the channel may assign it after
    // construction.
    FManager.OnSendStop = [this](TCaptureManager &) { Fire(OnSendStop); };
    FManager.OnDataNeeded = [this](TCaptureManager &) { Fire(OnDataNeeded); };
    FManager.OnDataChanged = [this](TCaptureManager &) { Fire(OnDataChanged); };
}

std::unique_ptr<ICaptureManager> CreateCaptureManager(TMeasDataOTN &data)
{
    TCaptureManagerClass managerClass;
    {
        std::lock_guard<std::mutex> g(ClassLock);
        // Copied under the lock but called outside it, so the class may itself call
        // SetCaptureManagerClass.
        managerClass = ManagerClass;
    }
    if (managerClass)
        return managerClass(data);
    return std::make_unique<TModuleCaptureManager>(data);
}

void SetCaptureManagerClass(TCaptureManagerClass managerClass)
{
    std::lock_guard<std::mutex> g(ClassLock);
    ManagerClass = std::move(managerClass);
}

} // namespace otn
