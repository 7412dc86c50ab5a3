// Pictures in memory behind an HBITMAP: 32-bit pixels 0xAARRGGBB, row by
// row from the top. A handle is valid from createBitmap to deleteBitmap; every
// call looks it up first, so a deleted or foreign handle is refused, never
// read.
#pragma once

#include "port/handles.h"

#include <cstdint>

namespace port
{

// The largest side of a bitmap, in pixels.
inline constexpr int kMaxBitmapSide = 32767;

// A new bitmap of width x height pixels, all 0; null when a side is not in
// 1..kMaxBitmapSide or there is no memory.
HBITMAP createBitmap(int width, int height);
// Frees a bitmap; an unknown handle does nothing.
void deleteBitmap(HBITMAP bitmap);
// True while the handle names a live bitmap.
bool isBitmap(HBITMAP bitmap);
// Width and height in *width and *height; false (nothing written) for an
// unknown handle.
bool bitmapSize(HBITMAP bitmap, int *width, int *height);
// The pixels (width * height values, rows from the top); null for an unknown
// handle. Valid until the bitmap is deleted.
uint32_t *bitmapPixels(HBITMAP bitmap);

} // namespace port
