// Stand-ins for the Ethernet window's setting dialogs and result sheets that
// are not built yet: a dialog with its caption and nothing to set, and an
// empty sheet with its caption. The window keeps its buttons and tabs in
// their final order with these behind them; each is replaced by its real
// class as that arrives.
#pragma once

#include "framework/ui/FormInterfaces.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;

namespace framework
{
class TForm_App;
}

namespace ethernet
{

// What the stand-ins of the sheets that the window tells things to have
// been told, so that the window's rules can be followed before the sheets
// exist.
struct TPlaceholderCalls {
    int CounterSettingChanged = 0; // "Test Frames"
};

class TPlaceholderSheet : public framework::IResultSheet
{
  public:
    TPlaceholderSheet(framework::TForm_App &owner, std::string caption);
    ~TPlaceholderSheet() override;

    const std::string &Caption() const { return FCaption; }
    TPlaceholderCalls Calls;

    QWidget *Widget() override;
    void SetCommControl(framework::TCommControl *comm) override { FComm = comm; }
    void OnShow() override {}
    void UpdateResult(framework::TMeasDataProvider *, framework::TMeasControl &) override {}
    void OnInitialize() override {}
    bool HasTabLed() const override { return false; }
    int TabLed() const override { return -1; }
    void SetTabLed(int) override {}

  private:
    std::string FCaption;
    framework::TCommControl *FComm = nullptr;
    QPointer<QLabel> FLabel;
};

// The class function of a stand-in sheet.
framework::TResultSheetClass PlaceholderSheetClass(const std::string &caption);
// The class function of a stand-in dialog, titled `caption`.
framework::TDialogClass PlaceholderDialogClass(const std::string &caption);

} // namespace ethernet
