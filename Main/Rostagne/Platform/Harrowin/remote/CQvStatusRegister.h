// A 16-bit status register of the IEEE 488.2 / SCPI status model, and the
// manager's operation status register, whose condition changes are
// mirrored into the remote driver's SCPI register 3.
#pragma once

#include <cstdint>

class CQvStatusRegister
{
  public:
    CQvStatusRegister() { Preset(); }
    virtual ~CQvStatusRegister() = default;

    // The condition becomes `condition`; transitions through the filters
    // latch event bits. Nothing happens when it does not change.
    virtual void SetCondition(uint16_t condition, bool notify);
    // Kept for summary registers; no effect here.
    virtual void NotifySummary() {}
    // event 0, enable 0xFFFF, positive 0xFFFF, negative 0, condition 0.
    virtual void Preset();
    virtual void ClearEvent() { m_event = 0; }
    virtual void OpenTransitions() { m_positive = m_negative = 0xFFFF; }

    uint16_t m_event = 0;
    uint16_t m_enable = 0xFFFF;
    uint16_t m_positive = 0xFFFF;
    uint16_t m_negative = 0;
    uint16_t m_condition = 0;
};

class CQvOperationStatusRegister : public CQvStatusRegister
{
  public:
    // As the base, and the bits that rise are set, those that fall cleared,
    // in the driver's register 3 (scpi_setcdbit).
    void SetCondition(uint16_t condition, bool notify) override;
};
