#include "CQvStatusRegister.h"

#include "Zaffrin.h"

namespace
{

// The driver's SCPI register that mirrors the operation status condition.
constexpr int kScpiOperationRegister = 3;

} // namespace

void CQvStatusRegister::SetCondition(uint16_t condition, bool)
{
    if (condition == m_condition)
        return;
    const uint16_t changed = static_cast<uint16_t>(condition ^ m_condition);
    m_condition = condition;
    m_event |=
        static_cast<uint16_t>((changed & condition & m_positive) | (changed & ~condition & m_negative));
}

void CQvStatusRegister::Preset()
{
    m_event = 0;
    m_enable = 0xFFFF;
    m_positive = 0xFFFF;
    m_negative = 0;
    m_condition = 0;
}

void CQvOperationStatusRegister::SetCondition(uint16_t condition, bool notify)
{
    if (condition == m_condition)
        return;
    const uint16_t rising = static_cast<uint16_t>(condition & ~m_condition);
    const uint16_t falling = static_cast<uint16_t>(~condition & m_condition);
    // The driver's answer (-1 while it has no register 3) is of no concern.
    if (rising != 0)
        scpi_setcdbit(kScpiOperationRegister, rising, 1);
    if (falling != 0)
        scpi_setcdbit(kScpiOperationRegister, falling, 0);
    CQvStatusRegister::SetCondition(condition, notify);
}
