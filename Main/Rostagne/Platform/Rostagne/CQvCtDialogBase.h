// The second base of every child dialog of the main program: a group of
// controls and, shared by all child dialogs of the process, one receiver of
// the manager's events that passes the periodic tick (10011) and batches of
// control-data records (10001) to the controls of every shown dialog.
#pragma once

#include "port/handles.h"

#include <cstdint>
#include <vector>

// One control-data record of event 10001 (64 bytes, in this field order).
typedef struct QVCTCONTROLDATA {
    uint32_t dwFlags;    // bits 0..8 select what the record applies
    uint32_t dwFirstId;  // must equal the control's first identity
    uint32_t dwSecondId; // must equal the control's second identity
    uint32_t dwThirdId;  // with bit 0: must equal the control's third identity
    uint32_t dwValue16;  // bit 0
    uint32_t dwValue20;  // bit 0
    uint32_t aPairA[2];  // bit 1
    uint32_t aPairB[2];  // bit 2
    uint32_t dwValue40;  // bit 3
    uint32_t dwValue44;  // bit 4
    uint32_t dwValue48;  // bit 5
    uint32_t dwValue52;  // bit 6
    uint32_t dwValue56;  // bit 7
    uint32_t dwValue60;  // bit 8
} QVCTCONTROLDATA;

// The parameter of event 10001.
typedef struct QVCTCONTROLDATALIST {
    uint32_t dwCount;
    const QVCTCONTROLDATA *lpData;
} QVCTCONTROLDATALIST;

// What the hub asks of a control in a child dialog's group. What each
// operation does is the control's own.
class IQvCtDialogControl
{
  public:
    virtual ~IQvCtDialogControl() = default;

    // The control's three identities (all 0 while it has none).
    virtual void GetIdentities(uint32_t &first, uint32_t &second, uint32_t &third) const = 0;
    virtual HWND GetControlWindow() const = 0;
    // Leaves its group (the group's removal is ignored while the dialog
    // is being destroyed).
    virtual void LeaveGroup() = 0;

    // Its dialog was shown.
    virtual void OnDialogShown() = 0;
    // Ticks: kind 1, and the phases of kinds 2..5 as (on, pair).
    virtual void OnTick() = 0;
    virtual void OnPhase(int32_t on, int32_t pair) = 0;

    // The parts of a control-data record, by flag bit.
    virtual void ReleaseFocus() = 0;
    virtual void ApplyValue(uint32_t second, uint32_t third, uint32_t value20, uint32_t value16) = 0; // bit 0
    virtual void ReadPairs(uint32_t pairA[2], uint32_t pairB[2]) const = 0;
    virtual void ApplyPairs(uint32_t second, const uint32_t pairA[2],
                            const uint32_t pairB[2]) = 0; // bits 1, 2
    virtual void ApplyBit3(uint32_t second, uint32_t value) = 0;
    virtual void ApplyBit4(uint32_t second, uint32_t value) = 0;
    virtual void AfterBit4Cleared(int32_t a, int32_t b) = 0;
    virtual void ApplyBit5(uint32_t second, uint32_t value) = 0;
    virtual void ApplyBit6(uint32_t second, uint32_t value) = 0;
    virtual void ApplyBit7(uint32_t second, uint32_t value) = 0;
    virtual void ApplyBit8(uint32_t second, uint32_t value) = 0;
};

class CQvCtDialogBase
{
  public:
    CQvCtDialogBase();
    virtual ~CQvCtDialogBase();
    CQvCtDialogBase(const CQvCtDialogBase &) = delete;
    CQvCtDialogBase &operator=(const CQvCtDialogBase &) = delete;

    // Whether the owning dialog exists and is visible: only live dialogs
    // receive ticks and records.
    virtual int32_t IsShown() const = 0;
    virtual void DispatchControlData(const void *parameter);
    virtual void BroadcastTick(uint32_t kind);

    // Tells every control of the group that the dialog was shown.
    void NotifyControlsShown();

    // The group, in joining order; a control joins and leaves it itself.
    void AddControl(IQvCtDialogControl *control);
    void RemoveControl(IQvCtDialogControl *control);
    const std::vector<IQvCtDialogControl *> &Controls() const { return m_controls; }

    // The one receiver of the child dialogs (NULL user value).
    static int OnManagerEvent(void *userValue, DWORD eventId, void *parameter);
    static bool ReceiverRegistered();

    // The manager's entries used to register and remove the receiver;
    // tests put recorders in their place (null: the manager's).
    using AddReceiverEntry = int32_t (*)(int (*)(void *, DWORD, void *), void *);
    static void SetReceiverEntries(AddReceiverEntry add, AddReceiverEntry remove);

  private:
    void ApplyRecord(const QVCTCONTROLDATA &record, IQvCtDialogControl &control);

    std::vector<IQvCtDialogControl *> m_controls;
    bool m_locked = false;
};
