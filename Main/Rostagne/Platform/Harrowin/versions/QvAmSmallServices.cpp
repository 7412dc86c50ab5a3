/*
 * Keeps callback and user-value pairs in order of registration and offers a key to them from the
 * back until one returns non-zero, beside independent rules for message-box icons and the status
 * text.
 */
#include "QvAmSmallServices.h"

#include <port/msgbox.h>

#include <algorithm>

void CQvAmFrontPanelReceivers::Register(QVFRONTPANELEVENTPROC callback, void *userValue)
{
    if (callback == nullptr) {
        return;
    }
    const auto pair = std::make_pair(callback, userValue);
    // A repeated registration keeps its old place in the order; it does not become the newest.
    if (std::find(m_receivers.begin(), m_receivers.end(), pair) == m_receivers.end()) {
        m_receivers.push_back(pair);
    }
}

void CQvAmFrontPanelReceivers::Release(QVFRONTPANELEVENTPROC callback, void *userValue)
{
    const auto found = std::find(m_receivers.begin(), m_receivers.end(), std::make_pair(callback, userValue));
    if (found != m_receivers.end()) {
        m_receivers.erase(found);
    }
}

int CQvAmFrontPanelReceivers::Notify(int32_t key) const
{
    // A receiver may register or release others while it runs: ask a copy.
    const auto receivers = m_receivers;
    for (auto it = receivers.rbegin(); it != receivers.rend(); ++it) {
        if (it->first(key, it->second) != 0) {
            return 1;
        }
    }
    return 0;
}

UINT QvMessageBoxStyle(UINT style)
{
    // The icon bits form one field, so a second icon OR-ed onto the first would spoil both.
    return (style & MB_ICONMASK) == 0 ? style | MB_ICONINFORMATION : style;
}

void CQvAmStatusText::Set(const char *text, const EventSender &send)
{
    m_text = text != nullptr ? text : "";
    // Calling an empty std::function would throw; without a sender the text is just stored.
    if (send) {
        send(kStatusChangedEvent, nullptr);
    }
}
