// Making the engine's strips match a desk's, and taking the desk's names, on a
// real engine.

#include "desk/DeskMirror.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
// Channel, input and output numbers go in as the desk counts them, from 1. The mirror stores them
// from 0, so listensTo 1 is expected as engine input 0 and returnsOn 1 as direct output 0.
wing::Strip strip (int channel, const juce::String& name, int listensTo, bool listensStereo, int returnsOn, bool returnsStereo)
{
    return { channel, name, listensTo, listensStereo, returnsOn, returnsStereo };
}

// An engine that starts out full of old routing, so that a value the mirror fails to clear or
// overwrite shows up in the checks.
struct Rig
{
    Rig (int ins = 32, int outs = 32)
    {
        engine.prepare (48000.0, 256, ins, outs);
        engine.setChannelCount (8);
        // Runs over every channel record, not just the 8 active ones, because a later mirror can
        // raise the active count and bring an old output or desk channel back into use.
        for (int i = 0; i < numChannelRecords; ++i)
        {
            engine.channels[(size_t) i]->directOut = i % 8;
            engine.channels[(size_t) i]->deskChannel = i + 1;
        }
        // The mix gets real outputs and an input, so the empty-desk test can tell which of them
        // the mirror clears and which it leaves alone.
        const int mix = engine.addAuxBus ("Wedge", false, true);
        engine.auxBuses[(size_t) mix]->outLeft = 6;
        engine.auxBuses[(size_t) mix]->outRight = 7;
        engine.auxBuses[(size_t) mix]->input = 3;
    }

    const Channel& ch (int i) const { return *engine.channels[(size_t) i]; }

    AudioEngine engine;
};
} // namespace

TEST (DeskMirror, AnEmptyDeskLeavesOneQuietChannelAndSwitchesTheMixesOff)
{
    Rig r;
    const auto result = autoroute::mirror (r.engine, {}, 32, 32);
    EXPECT_EQ (result.made, 0);
    EXPECT_EQ (result.returning, 0);
    EXPECT_TRUE (result.notes.isEmpty());
    // The active count stops at 1 rather than 0 even though no strip was made, and that one
    // remaining channel is silent because its direct output is -1.
    EXPECT_EQ (r.engine.activeChannelCount.load(), 1);
    for (int i = 0; i < numChannelRecords; ++i)
    {
        EXPECT_EQ (r.ch (i).directOut.load(), -1) << i;
        EXPECT_EQ (r.ch (i).deskChannel.load(), 0) << i;
    }
    EXPECT_EQ (r.engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (r.engine.mainBus.outRight.load(), -1);
    EXPECT_EQ (r.engine.mainBus.input.load(), -1);
    const auto& mix = *r.engine.auxBuses[0];
    EXPECT_EQ (mix.outLeft.load(), -1);
    EXPECT_EQ (mix.input.load(), 3) << "a mix keeps its input";
}

TEST (DeskMirror, EachStripListensAndReturnsAsTheDeskRoutesIt)
{
    Rig r (8, 8);
    const std::vector<wing::Strip> desk {
        strip (1, "Kick", 1, false, 1, false),
        strip (3, "Keys", 3, true, 6, true),       // stereo return on output 5 (0-based): the pair 4-5
        strip (5, "", 5, false, 3, true),          // mono strip, stereo return: width 2
        strip (7, "Pads", 7, true, 8, false),      // stereo strip, mono return: width 1
        strip (9, "Far", 9, false, 9, false),      // input and output 9 of 8
    };
    const auto result = autoroute::mirror (r.engine, desk, 8, 8);

    // A stereo strip takes two records: Kick 0, Keys 1-2, the unnamed strip 3, Pads 4-5 and Far 6,
    // which makes 7. The desk's own numbers, with their gaps, survive in deskChannel alone.
    EXPECT_EQ (r.engine.activeChannelCount.load(), 7);
    struct Expect
    {
        int channel;
        const char* name;
        int deskChannel, input, width, directOut;
        bool stereo;
    };
    // Width is 0 where strip and return are equally wide, 2 for a mono strip with a stereo return
    // and 1 for the reverse. An empty desk name falls back to "Ch" and the desk channel. Far is
    // still made, but gets -1 for the input and output that 8 channels of hardware don't have.
    const Expect expected[] {
        { 0, "Kick", 1, 0, 0, 0, false },
        { 1, "Keys", 3, 2, 0, 4, true },
        { 3, "Ch 5", 5, 4, 2, 2, false },
        { 4, "Pads", 7, 6, 1, 7, true },
        { 6, "Far", 9, -1, 0, -1, false },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        const auto& c = r.ch (e.channel);
        EXPECT_EQ (c.name, e.name);
        EXPECT_EQ (c.deskChannel.load(), e.deskChannel);
        EXPECT_EQ (c.input.load(), e.input);
        EXPECT_EQ (c.stereo.load(), e.stereo);
        EXPECT_EQ (storedNumber (c.outWidth.load()), e.width);
        EXPECT_EQ (c.directOut.load(), e.directOut);
        EXPECT_TRUE (c.directOutPre.load());
        EXPECT_FALSE (c.toMain.load());
    }
    EXPECT_EQ (r.ch (7).directOut.load(), -1) << "past the strips";
    EXPECT_EQ (r.ch (7).deskChannel.load(), 0);
    EXPECT_EQ (result.made, 5);
    // Far counts as made but not as returning, hence 5 and 4.
    EXPECT_EQ (result.returning, 4);
    EXPECT_EQ (result.notes, juce::StringArray ({ "Far: input 9 isn't on this interface", "Far: output 9 isn't on this interface" }));
}

TEST (DeskMirror, AReturnOnAnOutputAnotherStripTakesIsRefused)
{
    // Clearing the low bit of a stereo return moves it onto its neighbour's output.
    Rig r (8, 8);
    // Vox takes output 5, stored as 4. Gtr asks for 6, stored as 5, and clearing the low bit gives
    // 4, so it collides with Vox. Bass asks for 5 directly. The earlier strip in the list keeps
    // the output.
    const auto result = autoroute::mirror (r.engine, { strip (1, "Vox", 1, false, 5, false),
                                                      strip (2, "Gtr", 2, true, 6, true),
                                                      strip (4, "Bass", 4, false, 5, false) },
                                          8, 8);
    EXPECT_EQ (r.ch (0).directOut.load(), 4);
    EXPECT_EQ (r.ch (1).directOut.load(), -1);
    EXPECT_EQ (r.ch (3).directOut.load(), -1);
    EXPECT_EQ (result.returning, 1);
    EXPECT_EQ (result.notes, juce::StringArray ({ "Gtr: outputs 5-6 already carry Vox, so it doesn't return",
                                                  "Bass: output 5 already carries Vox, so it doesn't return" }));
}

TEST (DeskMirror, SeventyStereoStripsFillEveryChannelAndNameTheFirstLeftOut)
{
    Rig r (128, 128);
    std::vector<wing::Strip> desk;
    for (int i = 0; i < 70; ++i)
        desk.push_back (strip (i + 1, "S" + juce::String (i + 1), 2 * i + 1, true, 2 * i + 1, true));
    const auto result = autoroute::mirror (r.engine, desk, 128, 128);
    // Two records per stereo strip means 128 / 2 = 64 strips fit. Strip 64 lands on records 126
    // and 127, so strip 65 is the first without room and is the one the last note names.
    EXPECT_EQ (result.made, 64);
    EXPECT_EQ (r.engine.activeChannelCount.load(), 128);
    EXPECT_TRUE (r.ch (126).stereo.load());
    EXPECT_EQ (r.ch (126).name, "S64");
    ASSERT_FALSE (result.notes.isEmpty());
    EXPECT_EQ (result.notes[result.notes.size() - 1], "Not enough strips for desk channel 65");
}

TEST (DeskMirror, DeskNamesByWhatEachChannelHears)
{
    // Keys count inputs from 1 while the cases below count from 0. Stereo on input 3 therefore
    // looks up 4, finds nothing, then takes 5, "Keys R", and drops the ending.
    const std::map<int, juce::String> names { { 1, "Kick" }, { 5, "Keys R" }, { 7, " R" }, { 9, "Choir R" } };
    struct Case
    {
        const char* what;
        int input;
        bool stereo;
        bool found;
        const char* name;
    };
    const Case cases[] {
        { "mono on input 0", 0, false, true, "Kick" },
        { "stereo on input 3 takes its right input's name", 3, true, true, "Keys" },
        { "a name that is only \" R\" becomes empty", 6, true, true, "" },
        { "a mono channel keeps the ending", 8, false, true, "Choir R" },
        { "nothing for input 10", 10, false, false, "unchanged" },
        { "mono does not look right", 3, false, false, "unchanged" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts from a marker text, so a failed lookup is also shown to leave the caller's name
        // untouched.
        juce::String name = "unchanged";
        EXPECT_EQ (autoroute::deskNameFor (names, c.input, c.stereo, name), c.found);
        EXPECT_EQ (name, c.name);
    }
}
