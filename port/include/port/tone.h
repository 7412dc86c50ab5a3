// The tone output: every beep of the system goes through playTone().
//
// This platform has no speaker that a program can drive, so the default
// output makes no sound; it only takes the tone's time, as a speaker beep
// would (the caller blocks for the duration). Tests put a RecordingToneOutput
// in its place, which records each tone and returns at once.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace port
{

class ToneOutput
{
  public:
    virtual ~ToneOutput() = default;
    // Sounds `frequencyHz` for `durationMs`; returns when the tone has ended.
    virtual void play(unsigned frequencyHz, unsigned durationMs) = 0;
};

// Puts an output in place; null puts back the default (silent, takes the
// tone's time). Returns the output that was in place. Any thread.
std::shared_ptr<ToneOutput> setToneOutput(std::shared_ptr<ToneOutput> output);

// Plays one tone through the output in place. Any thread; the output is not
// locked while the tone plays.
void playTone(unsigned frequencyHz, unsigned durationMs);

// An output for tests: records every tone, in order, and never waits.
class RecordingToneOutput : public ToneOutput
{
  public:
    struct Tone {
        unsigned frequency;
        unsigned duration;
        bool operator==(const Tone &) const = default;
    };
    void play(unsigned frequencyHz, unsigned durationMs) override;
    std::vector<Tone> tones() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Tone> tones_;
};

} // namespace port
