#include "framework/LogCtrl.h"

#include "framework/CsvFile.h"

namespace framework
{

TLogControl::TLogControl(ILogOwner *owner) : FOwner(owner) {}

TLogControl::~TLogControl() = default;

} // namespace framework
