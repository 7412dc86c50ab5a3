/*
 * Checks that tones go to whichever output is installed, and that the default output still lasts
 * as long as the tone.
 */
#include "port/tone.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(Tone, RecorderTakesTheTonesInOrderAndTheDefaultOnlyTakesTheTime)
{
    auto recorder = std::make_shared<port::RecordingToneOutput>();
    auto previous = port::setToneOutput(recorder);
    port::playTone(3000, 100);
    port::playTone(3400, 500);
    EXPECT_EQ(recorder->tones(), (std::vector<port::RecordingToneOutput::Tone>{{3000, 100}, {3400, 500}}));

    // Setting an output returns the one it replaces, which is how the default is put back.
    EXPECT_EQ(port::setToneOutput(previous), recorder);
    const auto start = std::chrono::steady_clock::now();
    port::playTone(3200, 30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(recorder->tones().size(), 2u);
}
