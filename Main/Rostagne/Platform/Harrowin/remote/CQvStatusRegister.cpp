#include "CQvStatusRegister.h"

void CQvStatusRegister::SetCondition(uint16_t condition, bool)
{
    m_condition = condition;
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
    CQvStatusRegister::SetCondition(condition, notify);
}
