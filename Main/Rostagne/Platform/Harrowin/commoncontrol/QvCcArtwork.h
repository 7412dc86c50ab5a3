// The pictures of the cursor keypad window, drawn at run time: the window's
// background (4044 while the cursor page shows, 4045 while it is hidden),
// the close cross (4050), the page tab (4043 cursor lit, 4051 keypad lit) and
// the arrow buttons' released and pressed faces (4052 to 4059).
#pragma once

#include <QImage>

#include <cstdint>

// The picture of a bitmap id at its own size; a null image for an id that is
// not one of the window's.
QImage QvCcImage(uint32_t bitmapId);
