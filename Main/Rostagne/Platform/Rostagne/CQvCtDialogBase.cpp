/*
 * Passes two kinds of manager event, the tick and batches of control data, on to the controls of
 * the child dialogs that are shown. Each dialog enters itself in one process-wide list when
 * constructed and leaves it when destroyed; the first entry registers the single receiver and the
 * last exit removes it. An event goes from OnManagerEvent to the shown dialogs and from there to
 * their controls, either as a tick call or record by record through ApplyRecord, which picks the
 * controls by identity.
 */
#include "CQvCtDialogBase.h"

#include "AmIf.h"

#include "port/ui/message_pump.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace
{

constexpr DWORD kEventControlData = 10001;
constexpr DWORD kEventTick = 10011;

// Every live child dialog, in creation order. UI thread only.
std::vector<CQvCtDialogBase *> &Dialogs()
{
    static std::vector<CQvCtDialogBase *> dialogs;
    return dialogs;
}

bool g_registered = false;
CQvCtDialogBase::AddReceiverEntry g_add = nullptr;
CQvCtDialogBase::AddReceiverEntry g_remove = nullptr;

int32_t AddReceiver()
{
    return g_add ? g_add(&CQvCtDialogBase::OnManagerEvent, nullptr)
                 : AmIfAddEventReceiver(&CQvCtDialogBase::OnManagerEvent, nullptr);
}

int32_t RemoveReceiver()
{
    return g_remove ? g_remove(&CQvCtDialogBase::OnManagerEvent, nullptr)
                    : AmIfRemoveEventReceiver(&CQvCtDialogBase::OnManagerEvent, nullptr);
}

bool HasFocus(HWND window)
{
    QWidget *widget = port::ui::WidgetOf(window);
    return widget != nullptr && QApplication::focusWidget() == widget;
}

} // namespace

CQvCtDialogBase::CQvCtDialogBase()
{
    Dialogs().push_back(this);
    if (!g_registered) {
        AddReceiver();
        g_registered = true;
    }
}

CQvCtDialogBase::~CQvCtDialogBase()
{
    // With the lock set, a RemoveControl call that LeaveGroup makes changes nothing, and the loop
    // below walks a copy of the list in any case.
    m_locked = true;
    std::vector<CQvCtDialogBase *> &dialogs = Dialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    const std::vector<IQvCtDialogControl *> controls = m_controls;
    for (IQvCtDialogControl *control : controls)
        control->LeaveGroup();
    if (dialogs.empty() && g_registered) {
        RemoveReceiver();
        g_registered = false;
    }
    m_controls.clear();
}

void CQvCtDialogBase::SetReceiverEntries(AddReceiverEntry add, AddReceiverEntry remove)
{
    // Affects later calls only: a receiver already added stays where it is. Set both entries
    // before the first dialog exists and keep them until the last is gone, or adding and removing
    // go to different places.
    g_add = add;
    g_remove = remove;
}

bool CQvCtDialogBase::ReceiverRegistered()
{
    return g_registered;
}

void CQvCtDialogBase::AddControl(IQvCtDialogControl *control)
{
    if (control != nullptr)
        m_controls.push_back(control);
}

void CQvCtDialogBase::RemoveControl(IQvCtDialogControl *control)
{
    if (m_locked)
        return;
    // Takes out every entry of the control, as AddControl does not filter out duplicates; a
    // control that is not in the group changes nothing.
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

void CQvCtDialogBase::NotifyControlsShown()
{
    for (IQvCtDialogControl *control : m_controls)
        control->OnDialogShown();
}

int CQvCtDialogBase::OnManagerEvent(void *, DWORD eventId, void *parameter)
{
    if (eventId != kEventControlData && eventId != kEventTick)
        return 1;
    // A dialog that a control's reaction destroys leaves the list; walk a
    // copy and skip the ones that are gone.
    const std::vector<CQvCtDialogBase *> snapshot = Dialogs();
    for (CQvCtDialogBase *dialog : snapshot) {
        const std::vector<CQvCtDialogBase *> &now = Dialogs();
        if (std::find(now.begin(), now.end(), dialog) == now.end() || !dialog->IsShown())
            continue;
        if (eventId == kEventControlData)
            dialog->DispatchControlData(parameter);
        else if (parameter != nullptr)
            dialog->BroadcastTick(*static_cast<const uint32_t *>(parameter));
    }
    return 1;
}

void CQvCtDialogBase::BroadcastTick(uint32_t kind)
{
    for (IQvCtDialogControl *control : m_controls) {
        // Even kinds mean on, odd kinds above 1 mean off; 2 and 3 belong to pair 0, 4 and 5 to
        // pair 1. Kind 4 thus becomes OnPhase(1, 1), and a kind outside 1 to 5 does nothing.
        switch (kind) {
        case 1:
            control->OnTick();
            break;
        case 2:
            control->OnPhase(1, 0);
            break;
        case 3:
            control->OnPhase(0, 0);
            break;
        case 4:
            control->OnPhase(1, 1);
            break;
        case 5:
            control->OnPhase(0, 1);
            break;
        default:
            break;
        }
    }
}

void CQvCtDialogBase::DispatchControlData(const void *parameter)
{
    if (parameter == nullptr)
        return;
    const auto *list = static_cast<const QVCTCONTROLDATALIST *>(parameter);
    if (list->dwCount == 0 || list->lpData == nullptr)
        return;
    // Records are the outer loop, so they take effect in list order; when two of them address the
    // same control, the later value is applied last.
    for (uint32_t i = 0; i < list->dwCount; ++i)
        for (IQvCtDialogControl *control : m_controls)
            ApplyRecord(list->lpData[i], *control);
}

void CQvCtDialogBase::ApplyRecord(const QVCTCONTROLDATA &record, IQvCtDialogControl &control)
{
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    control.GetIdentities(first, second, third);
    if (first != record.dwFirstId || second != record.dwSecondId)
        return;
    const uint32_t flags = record.dwFlags;
    if ((flags & 0x001) && record.dwThirdId == third)
        control.ApplyValue(second, third, record.dwValue20, record.dwValue16);

    // Both pairs start from the control's own values because ApplyPairs takes the two together:
    // with flags 0x002 pair A comes from the record and pair B goes back as ReadPairs gave it.
    uint32_t pairA[2] = {};
    uint32_t pairB[2] = {};
    control.ReadPairs(pairA, pairB);
    if (flags & 0x002)
        std::copy(record.aPairA, record.aPairA + 2, pairA);
    if (flags & 0x004)
        std::copy(record.aPairB, record.aPairB + 2, pairB);
    const HWND window = control.GetControlWindow();

    if (flags & 0x040)
        control.ApplyBit6(second, record.dwValue52);
    if (flags & 0x006)
        control.ApplyPairs(second, pairA, pairB);
    if (flags & 0x008) {
        if (HasFocus(window) && record.dwValue40 == 0)
            control.ReleaseFocus();
        control.ApplyBit3(second, record.dwValue40);
    }
    if (flags & 0x010) {
        // The same focus test as for bit 3.
        if (HasFocus(window) && record.dwValue40 == 0)
            control.ReleaseFocus();
        control.ApplyBit4(second, record.dwValue44);
        if (record.dwValue44 == 0)
            control.AfterBit4Cleared(0, 1);
    }
    if (flags & 0x020)
        control.ApplyBit5(second, record.dwValue48);
    if (flags & 0x080)
        control.ApplyBit7(second, record.dwValue56);
    if (flags & 0x100)
        control.ApplyBit8(second, record.dwValue60);
}
