#include "framework/OpelogCtrl.h"

namespace framework
{

TOpelogControl::TOpelogControl() = default;

} // namespace framework
