/*
 * Checks the three operations that rewrite an engine's routing for an interface of a given size:
 * routeAsInserts sends each channel back on its own output, routeAsMixer sums the channels into
 * the main bus, and fixMissing changes only what points past the interface. A test prepares an
 * engine, calls one of them with the numbers of inputs and outputs, and compares the engine's
 * fields and the returned counts, summary and notes. Positions count from 0 in the engine and from
 * 1 in the texts. An output of -1 is off, and a channel input of -1 means the channel's own input.
 */
#include "GTestPrinters.h"

#include "desk/RoutingPresets.h"
#include "engine/AudioEngine.h"
#include "tests/common/ChangeCounter.h"

#include <gtest/gtest.h>

using namespace cindral;
using namespace cindral::autoroute;

namespace
{

// Switches a mix on and gives it outputs. A mono mix has the same output on both sides, so an
// outLeft of -1 leaves both off. The bus is returned so that a test can set more on it.
Bus& mix (AudioEngine& engine, int place, const juce::String& name, bool stereo, int outLeft)
{
    auto& bus = *engine.auxBus (place);
    bus.active = true;
    bus.name = name;
    bus.stereo = stereo;
    bus.outLeft = outLeft;
    bus.outRight = stereo ? outLeft + 1 : outLeft;
    return bus;
}

// A stereo pair needs both marks, stereo on the left channel and pairedRight on the next one, so
// left + 1 must be a channel too.
void pair (AudioEngine& engine, int left)
{
    engine.channels[(size_t) left]->stereo = true;
    engine.channels[(size_t) left + 1]->pairedRight = true;
}
} // namespace

TEST (RouteAsInserts, ReturnsEachChannelOnItsOwnOutput)
{
    AudioEngine engine;
    engine.channelCount = 12;
    pair (engine, 0);
    pair (engine, 2);
    engine.channels[5]->toMain = true;
    // Channel 20 lies past the 8 inputs, and its old input and direct out must be cleared.
    engine.channels[20]->input = 3;
    engine.channels[20]->directOut = 9;
    testing_support::ChangeCounter changes (engine);

    const auto r = routeAsInserts (engine, 8, 8);
    // Eight inputs with two stereo pairs make 6 strips.
    EXPECT_EQ (r.channels, 6);
    EXPECT_EQ (r.returned, 6);
    EXPECT_TRUE (r.notes.isEmpty());
    EXPECT_EQ (r.summary, "Routed 6 channels 1 to 1: channel N comes in on input N, goes through its plug-ins and goes back on output N. Main L/R is off.");
    // The fixed count of 12 is given up: with 0 the strips follow the interface.
    EXPECT_EQ (engine.channelCount.load(), 0);
    EXPECT_EQ (engine.channels[0]->directOut.load(), 0);
    EXPECT_EQ (engine.channels[2]->directOut.load(), 2);
    EXPECT_EQ (engine.channels[7]->directOut.load(), 7);
    EXPECT_TRUE (engine.channels[7]->directOutPre.load() && engine.channels[7]->armed.load());
    EXPECT_FALSE (engine.channels[5]->toMain.load());
    EXPECT_EQ (engine.channels[20]->input.load(), -1);
    EXPECT_EQ (engine.channels[20]->directOut.load(), -1);
    EXPECT_EQ (engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine.mainBus.input.load(), -1);
    EXPECT_GE (changes.delivered(), 1);
}

TEST (RouteAsInserts, ExplainsChannelsAndMixesWithoutOutputs)
{
    AudioEngine engine;
    mix (engine, 0, "Wedges", false, 3);
    mix (engine, 2, "", true, 10);
    const auto r = routeAsInserts (engine, 16, 8);
    EXPECT_EQ (r.channels, 16);
    // Channels 0 to 7 take all 8 outputs. Channels 8 to 15 get none, which is the 8 in the first
    // note, and nothing is left for the two mixes.
    EXPECT_EQ (r.returned, 8);
    EXPECT_EQ (engine.channels[8]->directOut.load(), -1);
    // A mix without a name is called by its place counted from 1, so place 2 becomes "Bus 3".
    EXPECT_EQ (r.notes, juce::StringArray ({ "8 channel(s) have no output to return on (the interface has 8 outputs), so they are processed but not sent back.",
                                              "Wedges has no output left, so it is switched off.",
                                              "Bus 3 has no output left, so it is switched off." }));
    EXPECT_EQ (engine.auxBus (0)->outLeft.load(), -1);
    EXPECT_EQ (engine.auxBus (0)->outRight.load(), -1);

    // A stereo channel on the last output has no pair to return on.
    AudioEngine last;
    // Channel 7 in stereo would need outputs 7 and 8, but the last one is 7. It still counts as a
    // channel but not as returned, hence 8 and 7 below.
    last.channels[7]->stereo = true;
    const auto r2 = routeAsInserts (last, 8, 8);
    EXPECT_EQ (last.channels[7]->directOut.load(), -1);
    EXPECT_EQ (r2.channels, 8);
    EXPECT_EQ (r2.returned, 7);
}

TEST (RouteAsInserts, KeepsOrMovesMixes)
{
    struct Case
    {
        const char* what;
        int outputs;
        bool stereo;
        int old;
        int outLeft, outRight;
        juce::StringArray notes;
    };
    // Ten inputs put the channels on outputs 0 to 9, so the mixes can use only 10 and up. With 12
    // outputs the pair 10-11 is free, with 11 just output 10 is. A mono mix on 4 moves to 10,
    // which its note calls Output 11. A mix that had no output before gets one without a note.
    const Case cases[] = {
        { "a free pair is kept", 12, true, 10, 10, 11, {} },
        { "no free pair", 11, true, 10, -1, -1, { "Stage has no output left, so it is switched off." } },
        { "a taken output moves", 12, false, 4, 10, 10, { "Stage moved to Output 11." } },
        { "a taken pair moves", 14, true, 2, 10, 11, { "Stage moved to Outputs 11-12." } },
        { "a mix without outputs finds one quietly", 12, false, -1, 10, 10, {} },
    };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        mix (engine, 1, "Stage", c.stereo, c.old);
        const auto r = routeAsInserts (engine, 10, c.outputs);
        EXPECT_EQ (engine.auxBus (1)->outLeft.load(), c.outLeft) << c.what;
        EXPECT_EQ (engine.auxBus (1)->outRight.load(), c.outRight) << c.what;
        EXPECT_EQ (r.notes, c.notes) << c.what;
    }
}

TEST (RouteAsMixer, PutsEveryChannelIntoMainAndTheMixesAfterIt)
{
    AudioEngine engine;
    // Channel 3 starts with the opposite of what the mixer layout wants, so the checks below prove
    // that each field was rewritten.
    engine.channels[3]->directOut = 3;
    engine.channels[3]->toMain = false;
    engine.channels[3]->input = 9;
    pair (engine, 4);
    mix (engine, 0, "Wedge", false, 7);
    mix (engine, 1, "IEM", true, 0);
    const auto r = routeAsMixer (engine, 8, 8);
    // Eight inputs with one pair make 7 strips.
    EXPECT_EQ (r.channels, 7);
    EXPECT_EQ (r.summary, "Routed 7 channels into the Pondera mix: Main L/R on outputs 1-2, mixes on the next outputs.");
    EXPECT_TRUE (r.notes.isEmpty());
    EXPECT_EQ (engine.channels[3]->directOut.load(), -1);
    EXPECT_EQ (engine.channels[3]->input.load(), -1);
    EXPECT_TRUE (engine.channels[3]->toMain.load());
    EXPECT_EQ (engine.mainBus.input.load(), -2);
    EXPECT_EQ (engine.mainBus.outLeft.load(), 0);
    EXPECT_EQ (engine.mainBus.outRight.load(), 1);
    // The mixes are placed in order after Main L/R on 0-1. The mono mix gets 2, and the stereo mix
    // gets 4-5 rather than 3-4, so output 3 stays unused.
    EXPECT_EQ (engine.auxBus (0)->outLeft.load(), 2);
    EXPECT_EQ (engine.auxBus (1)->outLeft.load(), 4);
    EXPECT_EQ (engine.auxBus (1)->outRight.load(), 5);
}

TEST (RouteAsMixer, SmallInterfaces)
{
    struct Case
    {
        int outputs;
        int mainLeft, mainRight;
        juce::StringArray notes;
    };
    // A single output carries both sides of Main L/R. With 3 outputs the mono mix gets output 2,
    // and nothing remains for the pair. Without outputs the general note comes before those of the
    // mixes.
    const Case cases[] = {
        { 0, -1, -1, { "The interface has no outputs, so nothing can be heard.", "Mono has no output left, so it is switched off.",
                       "Pair has no output left, so it is switched off." } },
        { 1, 0, 0, { "Mono has no output left, so it is switched off.", "Pair has no output left, so it is switched off." } },
        { 2, 0, 1, { "Mono has no output left, so it is switched off.", "Pair has no output left, so it is switched off." } },
        { 3, 0, 1, { "Pair has no output left, so it is switched off." } },
    };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        mix (engine, 0, "Mono", false, 5);
        mix (engine, 1, "Pair", true, 6);
        const auto r = routeAsMixer (engine, 2, c.outputs);
        EXPECT_EQ (engine.mainBus.outLeft.load(), c.mainLeft) << c.outputs;
        EXPECT_EQ (engine.mainBus.outRight.load(), c.mainRight) << c.outputs;
        EXPECT_EQ (r.notes, c.notes) << c.outputs;
    }

    // Without a mix in use, the summary leaves out the part about the next outputs.
    AudioEngine none;
    EXPECT_EQ (routeAsMixer (none, 4, 2).summary, "Routed 4 channels into the Pondera mix: Main L/R on outputs 1-2.");
}

TEST (RouteAsMixer, TheSummaryCountsTheStripsInUse)
{
    struct Case
    {
        const char* what;
        int channelCount, inputs, pairAt;
        int routed;
    };
    // The count is the smaller of strips and inputs, where 0 strips means as many as there are
    // inputs, less one for each pair: 40 strips on 32 inputs give 32, and 8 strips with one pair
    // give 7.
    const Case cases[] = {
        { "8 strips on a 32-input interface", 8, 32, -1, 8 },
        { "the strips follow the interface", 0, 32, -1, 32 },
        { "more strips than inputs: those with an input", 40, 32, -1, 32 },
        { "a pair is one strip", 8, 32, 2, 7 },
    };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        engine.setChannelCount (c.channelCount);
        if (c.pairAt >= 0)
            pair (engine, c.pairAt);
        const auto r = routeAsMixer (engine, c.inputs, 2);
        EXPECT_EQ (r.channels, c.routed) << c.what;
        EXPECT_TRUE (r.summary.startsWith ("Routed " + juce::String (c.routed) + " channels into the Pondera mix")) << c.what << ": " << r.summary;
    }
}

TEST (FixMissing, LeavesARoutingThatFitsAlone)
{
    AudioEngine engine;
    engine.channels[2]->directOut = 6;
    mix (engine, 0, "Wedge", false, 6);   // shares the channel's output: left alone
    testing_support::ChangeCounter changes (engine);
    const auto r = fixMissing (engine, 8, 8);
    EXPECT_TRUE (r.notes.isEmpty());
    EXPECT_EQ (r.summary, "Routing checked: everything points at inputs and outputs this interface has.");
    // The channel count of the result stays 0 here.
    EXPECT_EQ (r.channels, 0);
    EXPECT_EQ (engine.auxBus (0)->outLeft.load(), 6);
    // The change message goes out even though nothing had to be moved.
    EXPECT_GE (changes.delivered(), 1);
}

TEST (FixMissing, PutsWhatIsMissingBackOrOff)
{
    AudioEngine engine;
    engine.channels[0]->stereo = true;
    engine.channels[0]->input = 7;          // needs inputs 7 and 8
    engine.channels[1]->input = 7;          // mono: fine
    // With 6 outputs the last one is 5, so this direct out is switched off. The one on output 0
    // below is valid and keeps that output taken.
    engine.channels[9]->directOut = 8;
    engine.channels[10]->directOut = 0;
    // The main bus reads a pair, so input 7 would also need input 8, which an interface with 8
    // inputs doesn't have.
    engine.mainBus.input = 7;
    engine.mainBus.outLeft = 8;
    engine.mainBus.outRight = 9;
    mix (engine, 0, "", false, 12).input = 8;
    // This mix fits on outputs 4-5 and stays there, so what has to move must go around it.
    mix (engine, 3, "Stream", true, 4);
    const auto r = fixMissing (engine, 8, 6);
    EXPECT_EQ (engine.channels[0]->input.load(), -1);
    EXPECT_EQ (engine.channels[1]->input.load(), 7);
    EXPECT_EQ (engine.channels[9]->directOut.load(), -1);
    EXPECT_EQ (engine.mainBus.input.load(), -1);
    // Output 0 belongs to channel 10 and 4-5 to Stream, which leaves 2-3 as the free pair for Main
    // L/R. The mono mix then gets output 1, the only one left.
    EXPECT_EQ (engine.mainBus.outLeft.load(), 2);
    EXPECT_EQ (engine.auxBus (3)->outLeft.load(), 4);
    EXPECT_EQ (engine.auxBus (0)->outLeft.load(), 1);
    EXPECT_EQ (r.notes, juce::StringArray ({ "1 channel(s) were set to inputs this interface doesn't have; they are back on their own input.",
                                              "1 direct out(s) pointed past this interface's outputs and were switched off.",
                                              "Main L/R's inputs aren't on this interface, so its input is set to None.",
                                              "'s input isn't on this interface, so it is set to None.",
                                              "Main L/R moved to Outputs 3-4.",
                                              "Bus 1 moved to Output 2." }));
    EXPECT_EQ (r.summary, "Routing adjusted for this interface.");
}
