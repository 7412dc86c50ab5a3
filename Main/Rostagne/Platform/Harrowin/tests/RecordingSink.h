// An event sink that keeps every event it is given, with a copy of the
// parameter's leading 32-bit words.
#pragma once

#include "QvEvents.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct RecordedEvent {
    DWORD id;
    std::vector<int32_t> words;
};

class RecordingSink : public IQvEventSink
{
  public:
    explicit RecordingSink(std::size_t words = 3) : m_words(words) {}
    void RaiseEvent(DWORD eventId, void *parameter) override
    {
        RecordedEvent e{eventId, {}};
        if (parameter != nullptr) {
            e.words.resize(m_words);
            std::memcpy(e.words.data(), parameter, m_words * sizeof(int32_t));
        }
        events.push_back(e);
    }
    std::vector<RecordedEvent> events;

  private:
    std::size_t m_words;
};
