#include "engine/CaptureData.h"
