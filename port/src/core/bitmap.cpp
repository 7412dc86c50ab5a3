/*
 * Keeps pixel buffers behind handles that are raw PortBitmap pointers, with a process-wide set of
 * the live ones. Creating a bitmap enters it in the set and deleting takes it out. The size and
 * pixel getters look the handle up there before they touch its memory, so null or an already
 * deleted handle gives false or null.
 */
#include "port/bitmap.h"

#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

struct PortBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

namespace port
{

namespace
{

struct Registry {
    std::mutex mutex;
    std::set<PortBitmap *> live;
};

// Built on first use, so a bitmap created during static initialization finds it ready.
Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

HBITMAP createBitmap(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return nullptr;
    // Until release() below the unique_ptr owns the bitmap, so an early return frees it.
    auto bitmap = std::unique_ptr<PortBitmap>(new (std::nothrow) PortBitmap);
    if (!bitmap)
        return nullptr;
    try {
        bitmap->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.live.insert(bitmap.get());
    return bitmap.release();
}

void deleteBitmap(HBITMAP bitmap)
{
    Registry &r = registry();
    {
        std::lock_guard<std::mutex> guard(r.mutex);
        // The erase decides ownership: of two calls with the same handle, one gets 1 and deletes,
        // the other gets 0 and returns.
        if (r.live.erase(bitmap) == 0)
            return;
    }
    delete bitmap;
}

bool isBitmap(HBITMAP bitmap)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    return r.live.count(bitmap) != 0;
}

bool bitmapSize(HBITMAP bitmap, int *width, int *height)
{
    if (!isBitmap(bitmap))
        return false;
    if (width != nullptr)
        *width = bitmap->width;
    if (height != nullptr)
        *height = bitmap->height;
    return true;
}

uint32_t *bitmapPixels(HBITMAP bitmap)
{
    return isBitmap(bitmap) ? bitmap->pixels.data() : nullptr;
}

} // namespace port
