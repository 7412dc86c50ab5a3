#include "framework/AppRemote.h"

namespace framework
{

TAppRemote::~TAppRemote() = default;

} // namespace framework
