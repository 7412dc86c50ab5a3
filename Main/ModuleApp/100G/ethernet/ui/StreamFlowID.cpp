#include "ui/StreamFlowID.h"
