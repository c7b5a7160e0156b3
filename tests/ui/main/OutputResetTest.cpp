// Naming a new mix and putting the outputs back 1 to 1, on a real engine.

#include "engine/AudioEngine.h"
#include "ui/main/OutputReset.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (OutputReset, MixNamesFollowThePlace)
{
    EXPECT_EQ (outputreset::mixName (true, 2), "Mix 3");
    EXPECT_EQ (outputreset::mixName (false, 2), "Wedge 3");
    EXPECT_EQ (outputreset::mixName (true, 7), "Mix 8");
    EXPECT_EQ (outputreset::mixName (false, 0), "Wedge 1");
}

TEST (OutputReset, EachChannelReturnsOnItsInputsNumber)
{
    // An interface with 32 inputs and 16 outputs (numbers 0-based).
    AudioEngine engine;
    engine.prepare (48000.0, 256, 32, 16);
    engine.setChannelCount (16);
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (1, true, error));   // 1 + 2
    ASSERT_TRUE (engine.setChannelStereo (5, true, error));   // 5 + 6
    ASSERT_TRUE (engine.setChannelStereo (8, true, error));   // 8 + 9
    ASSERT_TRUE (engine.setChannelStereo (11, true, error));  // 11 + 12

    struct Case
    {
        const char* what;
        int channel, input, width;
        bool noInput;
        int expected;
    };
    const Case cases[] {
        { "mono on input 5", 0, 5, 0, false, 5 },
        { "stereo on input 7: the even output below", 1, 7, 0, false, 6 },
        { "mono on input 16: past the outputs", 3, 16, 0, false, -1 },
        { "no input: its own number", 4, 9, 0, true, 4 },
        { "mono output of a stereo channel on input 7", 5, 7, 1, false, 7 },
        { "input -1: its own number", 7, -1, 0, false, 7 },
        { "stereo on input 15: outputs 14 and 15", 8, 15, 0, false, 14 },
        { "stereo output of a mono channel on input 3", 10, 3, 2, false, 2 },
        { "stereo on input 16: the pair runs past", 11, 16, 0, false, -1 },
        { "mono on input 15: the last output", 13, 15, 0, false, 15 },
    };
    for (const auto& c : cases)
    {
        auto& ch = *engine.channels[(size_t) c.channel];
        ch.input.store (c.input);
        ch.outWidth.store (c.width);
        ch.noInput.store (c.noInput);
        ch.directOut.store (3);
        ch.directOutPre.store (false);
        ch.toMain.store (true);
    }
    engine.channels[2]->directOut.store (11);    // a right half keeps what it has
    const int mix = engine.addAuxBus ("Mix", true, true);
    ASSERT_GE (mix, 0);
    engine.auxBuses[(size_t) mix]->outLeft.store (8);

    outputreset::outputsOneToOne (engine, 16);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& ch = *engine.channels[(size_t) c.channel];
        EXPECT_EQ (ch.directOut.load(), c.expected);
        EXPECT_TRUE (ch.directOutPre.load());
        EXPECT_FALSE (ch.toMain.load());
    }
    EXPECT_EQ (engine.channels[2]->directOut.load(), 11);
    EXPECT_EQ (engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine.mainBus.outRight.load(), -1);
    EXPECT_EQ (engine.auxBuses[(size_t) mix]->outLeft.load(), 8);
}
