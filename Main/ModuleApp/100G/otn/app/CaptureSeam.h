// The OTN capture manager as the channel drives it: one capture at a time
// in the module, its state, the capture type it runs and the three events
// it raises. The channel makes its manager through CreateCaptureManager;
// until the manager that reads the module's capture memory is installed
// (SetCaptureManagerClass), the stand-in below runs the states alone and
// brings no data.
#pragma once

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

    std::function<void()> OnSendStop;
    std::function<void()> OnDataNeeded;
    std::function<void()> OnDataChanged;
};

using TCaptureManagerClass = std::function<std::unique_ptr<ICaptureManager>(TMeasDataOTN &data)>;

// The manager of a new channel over its measurement data.
std::unique_ptr<ICaptureManager> CreateCaptureManager(TMeasDataOTN &data);
// Replaces the class of every manager made from now on; an empty one
// restores the stand-in.
void SetCaptureManagerClass(TCaptureManagerClass managerClass);

// The states of a capture without its data: started, waiting for the
// trigger (OH, frame) or the module's start (GMP), the stop, and a read
// that ends at once with nothing read.
class TCaptureStateManager : public ICaptureManager
{
  public:
    explicit TCaptureStateManager(TMeasDataOTN &data) : FMeasData(data) {}

    TCaptureDataType CaptureType() const override { return FCaptureType; }
    TCaptureState State() const override { return FState; }
    bool Triggered() const override { return FTriggered; }
    void SaveCondition(TCaptureDataType type, const framework::TParamMgr &params) override;
    bool OnStart(TCaptureDataType type) override;
    bool OnStop() override;
    void NotifyStatus(bool start, bool trigger) override;
    bool GetNextData(framework::TCommControl &comm) override;
    void Abort() override;

    // The conditions SaveCondition kept, by type.
    const TCaptureCondition &SavedCondition(TCaptureDataType type) const
    {
        return FSaved[static_cast<std::size_t>(type)];
    }

  private:
    static void Fire(const std::function<void()> &event)
    {
        if (event)
            event();
    }

    TMeasDataOTN &FMeasData;
    TCaptureDataType FCaptureType = cdOH;
    TCaptureState FState = csStop;
    bool FTriggered = false;
    std::array<TCaptureCondition, kCaptureDataTypeCount> FSaved;
};

} // namespace otn
