#include "ui/FieldBindings.h"

namespace ethernet
{

const char *const kModifierCaptions[4] = {"Fixed", "Increment", "Random", "Decrement"};

} // namespace ethernet
