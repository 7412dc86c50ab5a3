/*
 * Installs a recording layout backend, checks the calls it logs, then puts the former backend back
 * and repeats the steps on it.
 */
#include "port/keyboard_layout.h"

#include <gtest/gtest.h>

TEST(KeyboardLayout, RecorderTakesTheCallsAndTheDefaultKeepsTheChoiceInTheProcess)
{
    auto recorder = std::make_shared<port::RecordingKeyboardLayouts>();
    auto previous = port::setKeyboardLayouts(recorder);
    const port::KeyboardLayout before = port::activeKeyboardLayout();
    const port::KeyboardLayout us = port::loadKeyboardLayout("00000409");
    EXPECT_EQ(recorder->current(), us);
    // Loading already made us current, so before has to be activated again ahead of the unload for
    // current() to end at 1.
    port::activateKeyboardLayout(before);
    port::unloadKeyboardLayout(us);
    EXPECT_EQ(recorder->calls(),
              (std::vector<std::string>{"active 1", "load 00000409 2", "activate 1", "unload 2"}));
    EXPECT_EQ(recorder->current(), 1u);

    // The default: a load gives a new layout that becomes the active one; the
    // previous one comes back when activated.
    EXPECT_EQ(port::setKeyboardLayouts(previous), recorder);
    const port::KeyboardLayout first = port::activeKeyboardLayout();
    const port::KeyboardLayout loaded = port::loadKeyboardLayout("00000409");
    EXPECT_NE(loaded, 0u);
    EXPECT_NE(loaded, first);
    EXPECT_EQ(port::activeKeyboardLayout(), loaded);
    port::activateKeyboardLayout(first);
    port::unloadKeyboardLayout(loaded);
    EXPECT_EQ(port::activeKeyboardLayout(), first);
    // Still the four calls checked above: once replaced, the recorder no longer receives any.
    EXPECT_EQ(recorder->calls().size(), 4u);
}
