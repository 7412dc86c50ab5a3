#include "otn/app/CaptureSeam.h"

#include <mutex>

namespace otn
{

namespace
{

std::mutex ClassLock;
TCaptureManagerClass ManagerClass;

} // namespace

std::unique_ptr<ICaptureManager> CreateCaptureManager(TMeasDataOTN &data)
{
    TCaptureManagerClass managerClass;
    {
        std::lock_guard<std::mutex> g(ClassLock);
        managerClass = ManagerClass;
    }
    if (managerClass)
        return managerClass(data);
    return std::make_unique<TCaptureStateManager>(data);
}

void SetCaptureManagerClass(TCaptureManagerClass managerClass)
{
    std::lock_guard<std::mutex> g(ClassLock);
    ManagerClass = std::move(managerClass);
}

void TCaptureStateManager::SaveCondition(TCaptureDataType type, const framework::TParamMgr &params)
{
    TMeasDataOTN::ImportCaptureCondition(params, type, FSaved[static_cast<std::size_t>(type)]);
}

bool TCaptureStateManager::OnStart(TCaptureDataType type)
{
    FCaptureType = type;
    FMeasData.CaptureData.Valid = {};
    FState = csStop;
    FTriggered = false;
    Fire(OnDataChanged);
    FState = type == cdGMP ? csWaitStart : csWaitTrig;
    return true;
}

bool TCaptureStateManager::OnStop()
{
    switch (FState) {
    case csWaitStart:
    case csWaitTrig:
        FState = csWaitStop;
        return true;
    case csWaitStop:
        return FCaptureType == cdGMP;
    default:
        return false;
    }
}

void TCaptureStateManager::NotifyStatus(bool start, bool trigger)
{
    if (start && FState == csWaitStart)
        FState = csWaitStop;
    if (start && trigger && FState == csWaitTrig) {
        FTriggered = true;
        Fire(OnSendStop);
        FState = csAnalyze;
        Fire(OnDataNeeded);
    }
    if (!start && FState == csWaitStop) {
        FState = csAnalyze;
        Fire(OnDataNeeded);
    }
}

bool TCaptureStateManager::GetNextData(framework::TCommControl &)
{
    if (FState != csAnalyze)
        return false;
    FMeasData.CaptureData.Valid = {FCaptureType};
    Fire(OnDataChanged);
    FState = csStop;
    return false;
}

void TCaptureStateManager::Abort()
{
    if (FState == csAnalyze)
        FState = csStop;
}

} // namespace otn
