#include "ui/DlgFrameFormat.h"
