/*
 * Plays tones through an output that can be replaced at run time, falling back on a silent one
 * when none is set.
 */
#include "port/tone.h"

#include <chrono>
#include <thread>

namespace port
{

namespace
{

// Blocks for the length of the tone, so callers keep their timing without sound.
class SilentTone : public ToneOutput
{
  public:
    void play(unsigned, unsigned durationMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    }
};

struct Output {
    std::mutex mutex;
    std::shared_ptr<ToneOutput> current;
};

Output &output()
{
    static Output o;
    return o;
}

std::shared_ptr<ToneOutput> defaultOutput()
{
    static const std::shared_ptr<ToneOutput> silent = std::make_shared<SilentTone>();
    return silent;
}

} // namespace

// Returns the former output, or null if none was set; passing null brings back the silent one.
std::shared_ptr<ToneOutput> setToneOutput(std::shared_ptr<ToneOutput> next)
{
    Output &o = output();
    std::lock_guard<std::mutex> lock(o.mutex);
    std::shared_ptr<ToneOutput> previous = o.current;
    o.current = std::move(next);
    return previous;
}

void playTone(unsigned frequencyHz, unsigned durationMs)
{
    // Holding a reference keeps the output alive if it is replaced during the tone. Playing
    // outside the lock lets setToneOutput() return without waiting.
    std::shared_ptr<ToneOutput> current;
    {
        Output &o = output();
        std::lock_guard<std::mutex> lock(o.mutex);
        current = o.current;
    }
    if (!current)
        current = defaultOutput();
    current->play(frequencyHz, durationMs);
}

// Returns at once instead of lasting for the tone.
void RecordingToneOutput::play(unsigned frequencyHz, unsigned durationMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tones_.push_back(Tone{frequencyHz, durationMs});
}

std::vector<RecordingToneOutput::Tone> RecordingToneOutput::tones() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tones_;
}

void RecordingToneOutput::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    tones_.clear();
}

} // namespace port
