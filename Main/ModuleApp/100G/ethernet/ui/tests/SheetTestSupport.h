// What the result sheet tests share: a channel window of the Ethernet
// application with its parameter table whose update tick reads the
// measurement data through the module link, and a stand-in of the
// manager's measurement read that answers with the emulator's blocks of a
// scenario. Include it in one source of a test program; a program of several
// such sources defines SHEET_TEST_ENTRY_POINTS_ELSEWHERE and takes the
// stand-ins once from SheetEntryPoints.cpp.
#pragma once

#include "QtTestSupport.h"
#include "app/EthernetParams.h"
#include "emulator/ethernet_module.h"
#include "engine/MeasData100G.h"
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ResultBase.h"

#include "AmIf.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabWidget>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <type_traits>

namespace ethernet
{
class TForm_100GMain;
} // namespace ethernet

namespace sheet_test
{

// The module's scenario and the manager's common status words (valid,
// state, history, history valid) of block 12802.
inline emulator::EthernetScenario Scenario;
inline std::array<std::uint32_t, 4> CommonStatus{};

inline void PutBig(std::uint8_t *at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

} // namespace sheet_test

#ifndef SHEET_TEST_ENTRY_POINTS_ELSEWHERE
extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    std::vector<std::uint8_t> block;
    if (request->dwItemID == framework::kMeasBlockCommonStatus) {
        block.assign(20, 0);
        for (int i = 0; i < 4; ++i)
            sheet_test::PutBig(&block[static_cast<std::size_t>(4 + 4 * i)],
                               sheet_test::CommonStatus[static_cast<std::size_t>(i)]);
    } else {
        block = emulator::EncodeEthernetBlock(sheet_test::Scenario, request->dwItemID, true);
    }
    if (block.empty())
        return 1005;
    std::memcpy(result->lpData, block.data(), std::min<std::size_t>(block.size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(block.size());
    return 0;
}

extern "C" int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *)
{
    return 0;
}

extern "C" int32_t AmIfMessageBox(HWND, const char *, const char *, uint32_t)
{
    return 1;
}
#endif

namespace sheet_test
{

using namespace framework;

// A counter item of the scenario.
inline emulator::EthernetCount Count(std::uint64_t value, std::uint8_t flags = 1)
{
    return {value, flags};
}

// A channel whose tick reads the blocks into its Ethernet data.
class TSheetChannel : public TChannel
{
  public:
    TSheetChannel(int startupMode) : TChannel(nullptr, reinterpret_cast<HQVCHANNEL>(0x101))
    {
        ethernet::RegisterEthernetParameters(Parameters(), startupMode);
        Data = new ethernet::TMeasData100G(startupMode);
    }
    TMeasDataProvider *FetchMeasData() override
    {
        Data->Condition = Condition;
        Data->ReadData(CommControl(), {});
        return Data;
    }
    ethernet::TMeasData100G *Data; // owned by the channel once fetched
    ethernet::TMeasCondition Condition;
};

// The sheet on a plain channel window: a sheet that also takes the Ethernet
// window is given none.
template <class Sheet> std::unique_ptr<Sheet> MakeSheet(TForm_App &owner)
{
    if constexpr (std::is_constructible_v<Sheet, TForm_App &, ethernet::TForm_100GMain *>)
        return std::make_unique<Sheet>(owner, nullptr);
    else
        return std::make_unique<Sheet>(owner);
}

// The window of one startup mode with one sheet on the visible tab.
template <class Sheet> class SheetFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }

    void Open(int startupMode)
    {
        Scenario = {};
        CommonStatus = {};
        AppInstance = new TAppBase(startupMode == 4 ? 0x500 : 0x400, "Ethernet", startupMode);
        channel = std::make_unique<TSheetChannel>(startupMode);
        auto window = std::make_unique<TForm_App>(*channel);
        form = window.get();
        channel->AttachWindow(std::move(window));
        sheet = dynamic_cast<Sheet *>(
            form->AddResultSheet(8193, "Sheet", [](TForm_App &owner) { return MakeSheet<Sheet>(owner); }));
        ASSERT_NE(sheet, nullptr);
        form->Widget()->resize(1280, 800);
        form->Widget()->show();
        // The window takes input once start-up has finished.
        channel->OnStartupFinished();
        QApplication::processEvents();
    }

    void TearDown() override { Close(); }
    void Close()
    {
        form = nullptr;
        channel.reset();
        sheet = nullptr;
        port::PumpPending();
        delete AppInstance;
        AppInstance = nullptr;
    }

    // One update tick of the window.
    void Tick(bool counterRunning = true)
    {
        channel->MeasControl().ModifyState(mfCounter, counterRunning);
        channel->UpdateResults();
        QApplication::processEvents();
    }

    int TabLed() const { return form->SheetImageIndex(0); }

    QImage Screenshot(const char *file)
    {
        const QImage img = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
        img.save(QString::fromStdString(
            (std::filesystem::path(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR")) / file).string()));
        return img;
    }

    std::unique_ptr<TSheetChannel> channel;
    TForm_App *form = nullptr; // the channel's window
    Sheet *sheet = nullptr;
};

// Pixels of `img` inside `r` within `tolerance` of `c` in every channel.
inline int CountPixels(const QImage &img, const QRect &r, const QColor &c, int tolerance = 24)
{
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// Pixels of `img` inside `r` that are plainly red (needles, red zones).
inline int CountReddish(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.red() > 150 && p.green() < 110 && p.blue() < 110)
                ++n;
        }
    return n;
}

} // namespace sheet_test
