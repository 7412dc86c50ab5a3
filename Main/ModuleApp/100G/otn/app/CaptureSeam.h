// The OTN capture manager as the channel drives it: one capture at a time
// in the module, its state, the capture type it runs and the three events
// it raises. The channel makes its manager through CreateCaptureManager:
// TModuleCaptureManager, which reads the module's capture memory into the
// channel's measurement data (TCaptureManager of the engine), unless a
// class was installed with SetCaptureManagerClass.
#pragma once

#include "otn/engine/CaptureData.h"
#include "otn/engine/MeasDataOTN.h"

#include <functional>
#include <memory>

namespace framework
{
class TCommControl;
class TParamMgr;
} // namespace framework

namespace otn
{

class ICaptureManager
{
  public:
    virtual ~ICaptureManager() = default;

    // The type of the running or last capture.
    virtual TCaptureDataType CaptureType() const = 0;
    virtual TCaptureState State() const = 0;
    // The trigger was seen while waiting for it.
    virtual bool Triggered() const = 0;

    // The capture condition of `type` copied from the parameters (run right
    // before OnStart).
    virtual void SaveCondition(TCaptureDataType type, const framework::TParamMgr &params) = 0;
    // The capture function is about to start, or to stop; false keeps the
    // operation from the module.
    virtual bool OnStart(TCaptureDataType type) = 0;
    virtual bool OnStop() = 0;
    // The module's capture-running and trigger statuses of CaptureType, every tick.
    virtual void NotifyStatus(bool start, bool trigger) = 0;
    // One read step of the captured data; true while more remains.
    virtual bool GetNextData(framework::TCommControl &comm) = 0;
    // Ends a read that is no longer wanted.
    virtual void Abort() = 0;

    // The manager that holds what was read: the trigger position, the frame
    // count and the values the sheet, the files and the remote commands
    // take.
    virtual const TCaptureManager &Manager() const = 0;

    std::function<void()> OnSendStop;
    std::function<void()> OnDataNeeded;
    std::function<void()> OnDataChanged;
};

// The capture manager of a channel: the engine's TCaptureManager over the
// channel's measurement data, its events passed on.
class TModuleCaptureManager final : public ICaptureManager
{
  public:
    explicit TModuleCaptureManager(TMeasDataOTN &data);

    TCaptureDataType CaptureType() const override { return FManager.CaptureType(); }
    TCaptureState State() const override { return FManager.State(); }
    bool Triggered() const override { return FManager.Triggered(); }
    void SaveCondition(TCaptureDataType type, const framework::TParamMgr &params) override
    {
        FManager.SaveCondition(type, params);
    }
    bool OnStart(TCaptureDataType type) override { return FManager.OnStart(type); }
    bool OnStop() override { return FManager.OnStop(); }
    void NotifyStatus(bool start, bool trigger) override { FManager.NotifyStatus(start, trigger); }
    bool GetNextData(framework::TCommControl &comm) override { return FManager.GetNextData(comm); }
    void Abort() override { FManager.Abort(); }
    const TCaptureManager &Manager() const override { return FManager; }

  private:
    TCaptureManager FManager;
};

using TCaptureManagerClass = std::function<std::unique_ptr<ICaptureManager>(TMeasDataOTN &data)>;

// The manager of a new channel over its measurement data.
std::unique_ptr<ICaptureManager> CreateCaptureManager(TMeasDataOTN &data);
// Replaces the class of every manager made from now on; an empty one
// restores TModuleCaptureManager.
void SetCaptureManagerClass(TCaptureManagerClass managerClass);

} // namespace otn
