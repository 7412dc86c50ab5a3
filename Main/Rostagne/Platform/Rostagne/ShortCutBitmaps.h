// The pictures of the short-cut bar, drawn here at their resource ids:
// background, buttons, lamps and separators.
#pragma once

#include <QImage>

#include <cstdint>

namespace shortcut_art
{

// The picture of a bitmap id; a null image for an id the bar does not use.
// Drawn once, on the first call on the UI thread.
const QImage &Bitmap(uint32_t id);

} // namespace shortcut_art
