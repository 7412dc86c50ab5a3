/*
 * Gives the control tests one application object, an event pump, an in-memory parameter source and
 * a recording dialog. A test calls EnsureApplication before it makes any widget, adds items to a
 * FakeSource and binds controls to them, then reads back what was written. RecordingDialog logs
 * each message before acting on it, so tests should pump before they look at posted ones.
 */
#include "ControlsTestSupport.h"

#include "CQvCtCtrlBase.h"
#include "port/message.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstring>

void EnsureApplication()
{
    // QApplication keeps references to argc and argv for its whole life, so they must be static.
    static int argc = 1;
    static char name[] = "harrowin_test_controls";
    static char *argv[] = {name, nullptr};
    static QApplication *app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

void Pump()
{
    // Serving one queue can fill the other, as when a Qt event posts a port message, so the two
    // are served in turn three times.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        port::PumpPending();
    }
}

bool ShowActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    window->raise();
    bool active = QTest::qWaitForWindowActive(window, 2000);
    Pump();
    return active;
}

void ResetInputMode()
{
    QvCtStoreInputMode(QVCT_MODE_NAVIGATE);
}

QImage Grab(QWidget *widget)
{
    // The fixed format makes pixels opaque, so they compare equal to qRgb values.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool IsFocusGreen(QRgb pixel)
{
    return qRed(pixel) == 0 && qGreen(pixel) == 192 && qBlue(pixel) == 0;
}

FakeItem &FakeSource::Add(uint32_t id, uint32_t kind, uint32_t size)
{
    // Map nodes do not move, so the returned reference stays valid while further items are added.
    FakeItem &item = items[id];
    item.info.dwKind = kind;
    item.info.dwParameterID = id;
    item.info.dwSize = size;
    item.info.bEnable = 1;
    item.info.bVisible = 1;
    item.value.assign(size, 0);
    return item;
}

FakeItem &FakeSource::AddList(uint32_t id, const std::vector<const char *> &texts, uint32_t size,
                              std::vector<uint8_t> offered)
{
    FakeItem &item = Add(id, 2, size);
    item.texts = texts;
    if (offered.empty()) {
        // One bit for each entry, lowest bit first: 10 texts give 2 bytes, 0xFF and 0x03.
        offered.assign((texts.size() + 7) / 8, 0);
        for (size_t i = 0; i < texts.size(); ++i)
            offered[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    item.offered = offered;
    // These pointers lead into the item's own vectors, so changing texts or offered later means
    // setting them again.
    item.info.lpEntryTexts = item.texts.data();
    item.info.nEntryCount = static_cast<int32_t>(texts.size());
    item.info.lpOfferedMask = item.offered.data();
    return item;
}

void FakeSource::SetText(uint32_t id, const std::string &text)
{
    FakeItem &item = items.at(id);
    std::fill(item.value.begin(), item.value.end(), 0);
    // Text that is too long is cut and may fill the value without a terminator, which is why Text
    // bounds its search.
    std::memcpy(item.value.data(), text.data(), std::min(text.size(), item.value.size()));
}

std::string FakeSource::Text(uint32_t id) const
{
    const FakeItem &item = items.at(id);
    const char *p = reinterpret_cast<const char *>(item.value.data());
    return std::string(p, strnlen(p, item.value.size()));
}

int32_t FakeSource::SetParameterValue(HQVCHANNEL, uint32_t id, int32_t, void *value, uint32_t size)
{
    auto it = items.find(id);
    if (it == items.end())
        return QVPARAM_NO_ENTRY;
    const auto *bytes = static_cast<const uint8_t *>(value);
    writes.emplace_back(id, std::vector<uint8_t>(bytes, bytes + size));
    // The value takes the size of the write, even where that differs from dwSize.
    it->second.value.assign(bytes, bytes + size);
    return QVPARAM_OK;
}

int32_t FakeSource::GetParameterValue(HQVCHANNEL, uint32_t id, int32_t, void *destination, uint32_t *size)
{
    auto it = items.find(id);
    if (it == items.end() || !size)
        return QVPARAM_NO_ENTRY;
    const std::vector<uint8_t> &v = it->second.value;
    // The whole destination is cleared first, so a value shorter than the buffer ends in zeros.
    std::memset(destination, 0, *size);
    std::memcpy(destination, v.data(), std::min<size_t>(*size, v.size()));
    return QVPARAM_OK;
}

int32_t FakeSource::GetParameterInfo(HQVCHANNEL, uint32_t id, QVPARAMINFO *destination)
{
    auto it = items.find(id);
    if (it == items.end())
        return QVPARAM_NO_ENTRY;
    *destination = it->second.info;
    return QVPARAM_OK;
}

RecordingDialog::RecordingDialog(QWidget *parent) : CQvDialog(4000, parent)
{
    UseFocusList = 1;
    resize(320, 240);
}

std::vector<RecordedMessage> RecordingDialog::Taken(uint32_t message) const
{
    std::vector<RecordedMessage> out;
    for (const RecordedMessage &m : messages)
        if (m.message == message)
            out.push_back(m);
    return out;
}

LRESULT RecordingDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    messages.push_back({message, wParam, lParam});
    // Answered here without the base class, so a test decides the reply through notifyAnswer.
    if (message == port::WM_NOTIFY)
        return notifyAnswer;
    return CQvDialog::WindowProc(message, wParam, lParam);
}

void RecordingDialog::OnInputModeNotify(int32_t oldMode, int32_t newMode)
{
    modeNotifies.emplace_back(oldMode, newMode);
}
