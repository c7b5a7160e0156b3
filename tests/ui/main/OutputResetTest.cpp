// Naming a new mix and putting the outputs back 1 to 1, on a real engine.

#include "engine/AudioEngine.h"
#include "ui/main/OutputReset.h"

#include <gtest/gtest.h>

using namespace cindral;

// Checks the names of new mixes and the routing that gives each channel the output with its
// input's number. The routing tests set up channels and stereo pairs on an engine, run
// outputsOneToOne once, and read the routes back from the channels and buses. Channels are served
// in order, so an earlier one keeps an output that a later one also wants, and the returned notes
// tell of such refusals.
TEST (OutputReset, MixNamesFollowThePlace)
{
    // The place counts from 0 and the name from 1, so place 2 becomes number 3. The flag picks
    // between Mix and Wedge.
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
        // A width of 0 follows the channel, 1 forces a mono output and 2 a stereo one.
        int channel, input, width;
        bool noInput;
        int expected;
    };
    // No two rows share an output (collisions have a test of their own).
    const Case cases[] {
        { "mono on input 5", 0, 5, 0, false, 5 },
        { "stereo on input 11: the even output below", 1, 11, 0, false, 10 },
        { "mono on input 16: past the outputs", 3, 16, 0, false, -1 },
        { "no input: its own number", 4, 9, 0, true, 4 },
        { "mono output of a stereo channel on input 13", 5, 13, 1, false, 13 },
        { "input -1: its own number", 7, -1, 0, false, 7 },
        { "stereo on input 15: outputs 14 and 15", 8, 15, 0, false, 14 },
        { "stereo output of a mono channel on input 3", 10, 3, 2, false, 2 },
        { "stereo on input 16: the pair runs past", 11, 16, 0, false, -1 },
        { "mono on input 12", 13, 12, 0, false, 12 },
    };
    for (const auto& c : cases)
    {
        auto& ch = *engine.channels[(size_t) c.channel];
        ch.input.store (c.input);
        ch.outWidth.store (cindral::outWidthFromNumber (c.width));
        ch.noInput.store (c.noInput);
        // These three start at values that no row expects afterwards, so a channel the reset
        // passed over would fail the checks below.
        ch.directOut.store (3);
        ch.directOutPre.store (false);
        ch.toMain.store (true);
    }
    engine.channels[2]->directOut.store (11);    // a right half keeps what it has
    const int mix = engine.addAuxBus ("Mix", true, true);
    ASSERT_GE (mix, 0);
    engine.auxBuses[(size_t) mix]->outLeft.store (8);

    for (int c : { 14, 15 })
        engine.channels[(size_t) c]->noInput.store (true);   // on outputs 14 and 15, which channel 8 takes first

    const auto notes = outputreset::outputsOneToOne (engine, 16);
    // One note each for channels 14 and 15, whose outputs are taken. The two channels whose inputs
    // lie past the outputs get -1 without a note.
    EXPECT_EQ (notes.size(), 2) << notes.joinIntoString ("\n");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& ch = *engine.channels[(size_t) c.channel];
        EXPECT_EQ (ch.directOut.load(), c.expected);
        EXPECT_TRUE (ch.directOutPre.load());
        EXPECT_FALSE (ch.toMain.load());
    }
    EXPECT_EQ (engine.channels[2]->directOut.load(), 11);
    // The main bus gives up both its outputs, while the mix stays on 8, an output that no channel
    // is given here.
    EXPECT_EQ (engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine.mainBus.outRight.load(), -1);
    EXPECT_EQ (engine.auxBuses[(size_t) mix]->outLeft.load(), 8);
}

TEST (OutputReset, AnOutputTakenByAnEarlierChannelIsRefusedAndNamed)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 8, 8);
    engine.setChannelCount (4);
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (1, true, error));   // 1 + 2
    auto& vox = *engine.channels[0];
    vox.name = "Vox";
    vox.input.store (6);                                     // mono on output 6
    auto& keys = *engine.channels[1];
    keys.name = "Keys";
    keys.input.store (7);                                    // stereo on input 7: outputs 6-7
    // Comes after the refused channel, to show that one refusal does not stop the rest from being
    // routed.
    engine.channels[3]->input.store (3);

    const auto notes = outputreset::outputsOneToOne (engine, 8);

    EXPECT_EQ (vox.directOut.load(), 6);
    // Output 7 is free, but the pair 6 and 7 is refused as a whole because Vox holds 6.
    EXPECT_EQ (keys.directOut.load(), -1) << "no share of Vox's output";
    EXPECT_EQ (engine.channels[3]->directOut.load(), 3);
    ASSERT_EQ (notes.size(), 1);
    // The note counts outputs from 1 as the user sees them, so index 6 is written as output 7.
    EXPECT_EQ (notes[0], "Keys has no output: output 7 already carries Vox");
}
