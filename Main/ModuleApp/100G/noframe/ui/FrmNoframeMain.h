// The window of a no-frame channel: its setting buttons and result tabs on
// the framework's channel window. The channel (NoframeChannel) holds what the
// window shows; it tells the window when the chart starts anew.
#pragma once

#include "noframe/app/NoframeChannel.h"

#include "framework/ui/FormApp.h"

#include <cstdint>

namespace noframe
{

// The result tabs.
inline constexpr std::int32_t kSheetStatistics = 0x2001;
inline constexpr std::int32_t kSheetOpt = 0x2004;
inline constexpr std::int32_t kSheetChart = 0x2005;

class TForm_NoframeMain : public framework::TForm_App, public INoframeView
{
  public:
    explicit TForm_NoframeMain(NoframeChannel &channel);
    ~TForm_NoframeMain() override;

    NoframeChannel &Noframe() { return FNoframe; }

    // The "Chart" sheet empties its chart.
    void ClearChart() override;

  private:
    void FormCreate();

    NoframeChannel &FNoframe;
};

// The application object with the build's identity, the no-frame channel as
// its channel class and this window as its window class, panel buttons as
// setting buttons.
void CreateNoframeApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                              const char *extension);

} // namespace noframe
