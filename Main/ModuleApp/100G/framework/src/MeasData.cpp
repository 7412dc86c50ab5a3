#include "framework/MeasData.h"

namespace framework
{
} // namespace framework
