// The pictures of the function strip, drawn at run time and keyed by their
// bitmap ids: the channel pictures (305-401), the add-on pictures
// (402-407), the empty button (207-209), "More" (210-212) and the strip's
// background (196).
#pragma once

#include <QImage>

#include <array>
#include <cstdint>

enum : uint32_t {
    IDB_FUNCTION_BACK = 196,
    IDB_CHANNEL_NONE = 207,
    IDB_CHANNEL_NONE_DISABLED = 208,
    IDB_CHANNEL_NONE_PRESSED = 209,
    IDB_MORE = 210,
    IDB_MORE_DISABLED = 211,
    IDB_MORE_PRESSED = 212,
    IDB_ADDON_RUN = 402,
    IDB_ADDON_RUN_SHOWN = 403,
    IDB_ADDON_ERROR_SHOWN = 404,
    IDB_ADDON_ERROR = 405,
    IDB_ADDON_STOP = 406,
    IDB_ADDON_STOP_SHOWN = 407,
};

inline constexpr int kFunctionPictureWidth = 103;
inline constexpr int kFunctionPictureHeight = 92;
inline constexpr int kFunctionBackWidth = 108;
inline constexpr int kFunctionBackHeight = 800;

// The channel pictures by state key (a channel button's state word without
// bit 0x01): {key, normal picture id, shown picture id}. All 48 keys.
struct FunctionPictureEntry {
    uint8_t key;
    uint16_t normal;
    uint16_t shown;
};
extern const std::array<FunctionPictureEntry, 48> kFunctionPictureTable;

// The picture of a bitmap id (a copy of a cached image); null for an id the
// strip does not know.
QImage FunctionStripBitmap(uint32_t id);
