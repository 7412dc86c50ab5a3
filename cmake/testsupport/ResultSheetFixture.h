// Result sheets under test over module blocks: blocks written at the
// module's offsets (big-endian), read by a measurement data provider
// through a stand-in of the manager's AmIfReadMeasureData, then the update
// tick of the channel window over one sheet (ClearTabLed, UpdateResult).
// Include it in one source per test program: it defines the manager's
// entry point. An application's sheet fixture adds its own blocks and data.
#pragma once

#include "framework/CommControl.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ui/ResultBase.h"

#include "AmIf.h"
#include "port/numfmt.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QImage>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sheettest
{

inline std::map<std::uint32_t, std::vector<std::uint8_t>> Blocks; // a missing id fails

// A block being written at the module's offsets, most significant byte first.
class TBlock
{
  public:
    explicit TBlock(std::size_t size) : FData(size, 0) {}
    TBlock &Word(std::size_t at, std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            FData.at(at + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
        return *this;
    }
    // A 9-byte counter item: flag byte (bit 0 valid), then 64 bits.
    TBlock &Item(std::size_t at, std::uint64_t value, std::uint8_t flag = 1)
    {
        FData.at(at) = flag;
        return Word(at + 1, value, 8);
    }
    std::vector<std::uint8_t> &Bytes() { return FData; }

  private:
    std::vector<std::uint8_t> FData;
};

// The data (a framework::TMeasDataProvider or an application's) and the
// measurement control of one channel, ticked like the window.
template <class TData> struct TDataChannel {
    template <class... Args> explicit TDataChannel(Args &&...args) : Data(std::forward<Args>(args)...) {}
    // One update tick: the blocks are read, the counter state follows them,
    // then the sheet is cleared and updated.
    void Tick(framework::TFrame_ResultBase &sheet)
    {
        framework::TCommControl comm(nullptr);
        Data.ReadData(comm, Ctrl.StartedFunctions());
        Data.UpdateStatus(Ctrl);
        sheet.ClearTabLed();
        sheet.UpdateResult(&Data, Ctrl);
    }
    TData Data;
    framework::TMeasControl Ctrl{[](std::uint32_t, std::uint32_t &) { return true; }};
};

// The widget as the offscreen platform paints it, kept as a test output in
// the test program folder.
inline QImage Grab(QWidget &w, const QString &fileName)
{
    QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.save(QString::fromLocal8Bit(ORVELIN_BUILD_TEST_DIR) + QLatin1Char('/') + fileName);
    return image;
}

// Pixels of one colour inside a rectangle of the image.
inline int CountColor(const QImage &image, const QRect &rect, QRgb color)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
    return n;
}

// The test program's run: offscreen widgets, the number format the
// captions are written in ("1,024", "0.01000").
inline int RunSheetTests(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    port::setNumberFormat({'.', ","});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace sheettest

extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    const auto it = sheettest::Blocks.find(request->dwItemID);
    if (it == sheettest::Blocks.end())
        return 1005;
    std::memcpy(result->lpData, it->second.data(), std::min<std::size_t>(it->second.size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(it->second.size());
    return 0;
}
