// What the control tests share: the application object, a parameter source
// held in memory, and a dialog that records the messages its controls send.
#pragma once

#include "CQvApParameterAccess.h"
#include "CQvDialog.h"

#include <QColor>
#include <QImage>

#include <map>
#include <string>
#include <vector>

class QWidget;

// Makes the process's QApplication once.
void EnsureApplication();
// Serves posted Qt events and the thread's port messages.
void Pump();
// Shows and activates a top-level window and waits until it is active.
bool ShowActive(QWidget *window);
// Puts the input mode back to navigate without telling anyone.
void ResetInputMode();
// The widget's own pixels.
QImage Grab(QWidget *widget);
bool IsFocusGreen(QRgb pixel);

// One item of the fake source: its information and its value bytes.
struct FakeItem {
    QVPARAMINFO info{};
    std::vector<uint8_t> value;
    std::vector<const char *> texts;
    std::vector<uint8_t> offered;
};

class FakeSource : public CQvApParameterAccess
{
  public:
    FakeItem &Add(uint32_t id, uint32_t kind, uint32_t size);
    // A list item of entries, all offered unless `offered` is given.
    FakeItem &AddList(uint32_t id, const std::vector<const char *> &texts, uint32_t size,
                      std::vector<uint8_t> offered = {});
    void SetText(uint32_t id, const std::string &text);
    std::string Text(uint32_t id) const;

    int32_t UpdateParameterValueList(const QVPARAMVALUE *, int32_t) override { return 1; }
    int32_t SetParameterValueList(const QVPARAMVALUE *, int32_t) override { return 1; }
    int32_t SetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *value,
                              uint32_t size) override;
    int32_t GetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *destination,
                              uint32_t *size) override;
    int32_t ChangeParameter(HQVCHANNEL, uint32_t, const QVPARAMINFO *) override { return 1; }
    int32_t StageParameterInfo(HQVCHANNEL, uint32_t, const QVPARAMINFO *) override { return 1; }
    int32_t GetParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *destination) override;

    std::map<uint32_t, FakeItem> items;
    // Every write, in order: item id and bytes.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes;
};

struct RecordedMessage {
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level dialog (its own focus container) recording what reaches its
// window; WM_NOTIFY is answered with `notifyAnswer`.
class RecordingDialog : public CQvDialog
{
  public:
    explicit RecordingDialog(QWidget *parent = nullptr);
    std::vector<RecordedMessage> Taken(uint32_t message) const;
    void Forget() { messages.clear(); }

    std::vector<RecordedMessage> messages;
    std::vector<std::pair<int32_t, int32_t>> modeNotifies;
    LRESULT notifyAnswer = 0;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnInputModeNotify(int32_t oldMode, int32_t newMode) override;
};
