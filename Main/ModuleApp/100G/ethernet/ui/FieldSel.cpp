#include "ui/FieldSel.h"
