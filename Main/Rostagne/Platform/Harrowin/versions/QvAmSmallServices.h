// Small services of the platform object that hold no window of their own:
// the chain of front-panel key receivers, the status-bar text and the message-box style rule.
#pragma once

#include "QvFrontPanel.h"

#include <port/handles.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Receivers of front-panel keys, asked from the newest to the oldest.
class CQvAmFrontPanelReceivers
{
  public:
    // A null callback is ignored; a pair already present is not added again.
    void Register(QVFRONTPANELEVENTPROC callback, void *userValue);
    // Removes the pair; an absent pair is ignored.
    void Release(QVFRONTPANELEVENTPROC callback, void *userValue);
    // 1 when a receiver consumed the key, else 0.
    int Notify(int32_t key) const;

    std::size_t Count() const { return m_receivers.size(); }

  private:
    std::vector<std::pair<QVFRONTPANELEVENTPROC, void *>> m_receivers;
};

// The style a manager message box is shown with: the information icon is
// added when the style has none of the icon bits.
UINT QvMessageBoxStyle(UINT style);

// The status-bar text of the platform object, empty at start.
class CQvAmStatusText
{
  public:
    // The event announcing a new text (event id, parameter).
    using EventSender = std::function<void(uint32_t eventId, void *parameter)>;
    static constexpr uint32_t kStatusChangedEvent = 10012;

    // Stores the text (null stores an empty text), then sends event 10012
    // with parameter 0.
    void Set(const char *text, const EventSender &send);
    // Valid until the next Set.
    const char *Get() const { return m_text.c_str(); }

  private:
    std::string m_text;
};
