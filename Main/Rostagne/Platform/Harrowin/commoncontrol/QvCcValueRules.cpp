#include "QvCcValueRules.h"

int QvCcValueBase(uint32_t valueType)
{
    if ((valueType & QVKEYPAD_BINARY) != 0)
        return 2;
    if ((valueType & QVKEYPAD_HEX) != 0)
        return 16;
    return 10;
}
