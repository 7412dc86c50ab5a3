/*
 * Follows a bitmap handle from creation with zeroed pixels to deletion, and checks how the calls
 * answer handles that are stale, null or never were bitmaps.
 */
#include "port/bitmap.h"

#include <gtest/gtest.h>

namespace
{

TEST(Bitmap, HoldsItsPixelsUntilDeleted)
{
    HBITMAP bitmap = port::createBitmap(3, 2);
    ASSERT_NE(bitmap, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(port::bitmapSize(bitmap, &width, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    uint32_t *pixels = port::bitmapPixels(bitmap);
    ASSERT_NE(pixels, nullptr);
    // Six is 3 times 2. The value stored at index 5 must still be there when the pointer is
    // fetched afresh.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixels[i], 0u);
    pixels[5] = 0xFF112233;
    EXPECT_EQ(port::bitmapPixels(bitmap)[5], 0xFF112233u);

    port::deleteBitmap(bitmap);
    EXPECT_FALSE(port::isBitmap(bitmap));
    // Preset so that a refused query that still wrote the width would show.
    width = height = 7;
    EXPECT_FALSE(port::bitmapSize(bitmap, &width, &height));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(port::bitmapPixels(bitmap), nullptr);
    port::deleteBitmap(bitmap); // a second delete does nothing
}

TEST(Bitmap, RefusesSizesOutsideTheLimitsAndForeignHandles)
{
    // Each row breaks one side only, so both sides need their own check at both ends of the range.
    const int sizes[][2] = {
        {0, 1}, {1, 0}, {-1, 5}, {port::kMaxBitmapSide + 1, 1}, {1, port::kMaxBitmapSide + 1}};
    for (const auto &size : sizes)
        EXPECT_EQ(port::createBitmap(size[0], size[1]), nullptr) << size[0] << "x" << size[1];
    HBITMAP largest = port::createBitmap(port::kMaxBitmapSide, 1);
    EXPECT_TRUE(port::isBitmap(largest));
    port::deleteBitmap(largest);

    int foreign = 0;
    EXPECT_FALSE(port::isBitmap(reinterpret_cast<HBITMAP>(&foreign)));
    EXPECT_FALSE(port::isBitmap(nullptr));
    port::deleteBitmap(reinterpret_cast<HBITMAP>(&foreign)); // nothing happens
}

} // namespace
