#include "engine/CaptureExport.h"
