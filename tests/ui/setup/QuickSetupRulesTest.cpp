// The plan, the summaries, the colours and the build of the quick setup.

#include "engine/DefaultColours.h"
#include "tests/ui/setup/SetupTestSupport.h"
#include "ui/setup/QuickSetupRules.h"

using namespace cindral;
namespace
{
// Adds nothing of its own: the derived type gives the tests that need an engine their own suite
// name, and `engine` itself is inherited from the shared fixture.
class QuickSetupBuild : public setup_test::Fixture
{
};
} // namespace

namespace
{
// Fills in just the channel text and the channel count id; the other answers keep their defaults,
// so a test sets what it cares about afterwards. The id is one above the count: 17 asks for 16
// channels, and 1 gives a count of 0, which matches the interface.
quicksetup::Answers listOf (juce::StringArray lines, int channelCountId = 1)
{
    quicksetup::Answers a;
    a.channelText = lines.joinIntoString ("\n");
    a.channelCountId = channelCountId;
    return a;
}

// Numbering starts at 1, so the last line carries the number asked for: monoLines (17) ends in
// "Mic 17", a name the shortfall test looks for in a note.
juce::StringArray monoLines (int n)
{
    juce::StringArray lines;
    for (int i = 1; i <= n; ++i)
        lines.add ("Mic " + juce::String (i));
    return lines;
}
} // namespace

TEST (QuickSetupPlan, LinesBecomeChannelsWithTheStereoSuffixInAnyCase)
{
    // For a line that isn't kept, `name` and `stereo` are fillers: the loop reads them only when
    // `kept` is true.
    struct Case { const char* line; bool kept; const char* name; bool stereo; };
    const Case cases[] {
        { "Keys (stereo)", true, "Keys", true },
        { "Keys (STEREO)", true, "Keys", true },
        { "Keys(stereo)", true, "Keys", true },
        { "keys (Stereo)", true, "keys", true },
        { "  Lead Vox  ", true, "Lead Vox", false },
        { "Stereo Pad", true, "Stereo Pad", false },
        { "(stereo)", false, "", false },
        { "  (Stereo)  ", false, "", false },
        { "    ", false, "", false },
        { "", false, "", false },
    };
    for (const auto& c : cases)
    {
        setup::Plan::ChannelLine line;
        // An ASSERT, because the fields of `line` mean nothing if parsing disagrees about keeping
        // it; the streamed text tells which case stopped the test.
        ASSERT_EQ (quicksetup::parseLine (c.line, line), c.kept) << c.line;
        if (c.kept)
        {
            EXPECT_EQ (line.name, juce::String (c.name)) << c.line;
            EXPECT_EQ (line.stereo, c.stereo) << c.line;
        }
    }

    // Six lines go in and three come out. The empty line, the blank one and the bare suffix are
    // dropped without leaving a gap, so Keys is channel entry 1 and Pastor entry 2. The id 17 asks
    // for 16 channels.
    auto answers = listOf ({ "Kick", "", "(stereo)", "Keys (stereo)", "   ", "Pastor" }, 17);
    answers.mainOutputId = 5;
    answers.wedgesId = 3;
    // A combo box reports 0 when nothing is selected. Taking one off, as for the other ids, would
    // give -1, so the plan has to stop at 0.
    answers.inEarsId = 0;
    answers.livestream = true;
    const auto plan = quicksetup::makePlan (answers);
    ASSERT_EQ (plan.channels.size(), 3);
    EXPECT_EQ (plan.channels[1].name, "Keys");
    EXPECT_TRUE (plan.channels[1].stereo);
    EXPECT_EQ (plan.channels[2].name, "Pastor");
    // Id 5 is output 5 counted from one; the plan holds the pair's left output counted from zero,
    // hence 4. The mix counts are shifted in the same way: wedge id 3 means two wedges.
    EXPECT_EQ (plan.mainOut, 4);
    EXPECT_EQ (plan.wedges, 2);
    EXPECT_EQ (plan.inEars, 0) << "an unset box reads as none";
    EXPECT_TRUE (plan.streamMix);
    EXPECT_EQ (plan.channelCount, 16);
    EXPECT_EQ (quicksetup::makePlan (listOf ({}, 1)).channelCount, 0) << "match the interface";
    EXPECT_EQ (quicksetup::makePlan ({}).mainOut, 0);
}

TEST (QuickSetupPlan, SummaryCountsInputsAndEndsAmberWhenShort)
{
    // The separator isn't ASCII, so it goes through CharPointer_UTF8; a plain char literal given
    // to juce::String is expected to be ASCII.
    const juce::String dot = juce::CharPointer_UTF8 ("  \xc2\xb7  ");
    struct Case { juce::StringArray lines; int countId; int inputs; juce::String text; bool warn; };
    // Sixteen channels that need 15 + 2 = 17 inputs, one more than the interface in the cases
    // below has.
    auto fifteenAndStereo = monoLines (15);
    fifteenAndStereo.add ("Keys (stereo)");
    // The advice depends on which limit is hit. With 16 channels chosen, 17 inputs don't fit and
    // the text asks for more channels; with 32 chosen they do fit, so the interface alone is
    // short. When matching a 4-input interface the limit is 4 channels, so five lines get the
    // first advice too.
    const Case cases[] {
        { {}, 1, 16, "0 channels using 0 inputs" + dot + "interface: 16 inputs.", false },
        { fifteenAndStereo, 17, 16, "16 channels using 17 inputs" + dot + "interface: 16 inputs. Choose more channels to fit them all.", true },
        { fifteenAndStereo, 33, 16, "16 channels using 17 inputs" + dot + "interface: 16 inputs. Some channels won't have an input yet.", true },
        { monoLines (4), 1, 4, "4 channels using 4 inputs" + dot + "interface: 4 inputs.", false },
        { monoLines (5), 1, 4, "5 channels using 5 inputs" + dot + "interface: 4 inputs. Choose more channels to fit them all.", true },
    };
    for (const auto& c : cases)
    {
        // The text runs through makePlan instead of a hand-made plan, so the input count also
        // depends on the stereo suffix being parsed.
        const auto s = quicksetup::summarise (quicksetup::makePlan (listOf (c.lines, c.countId)), c.inputs);
        EXPECT_EQ (s.text, c.text);
        EXPECT_EQ (s.warn, c.warn) << c.text;
    }
}

TEST (QuickSetupPlan, ColoursFollowTheFirstMatchingGroupElseTheChannelDefault)
{
    // The expected colours are written out as ARGB values, so changing a group's colour in the
    // rules fails here until the test is changed as well.
    const std::uint32_t voices = 0xffd4b072, drums = 0xff7fa8e8, keys = 0xffa993e0, band = 0xffe39a6e, playback = 0xff86c79a;
    struct Case { const char* name; int channel; std::uint32_t colour; };
    // The channel number matters only when no group matches: "KICK In" on channel 3 still gets the
    // drum colour, while "Zither" falls back to the default of channel 5. "KICK In" also shows
    // that case is ignored.
    const Case cases[] {
        { "Piano Mic", 0, voices },      // voices are tried first
        { "Keys", 0, keys },             // through "key"
        { "KICK In", 3, drums },
        { "Bass Gtr", 0, band },
        { "Click", 0, playback },
        { "MC", 0, voices },
        { "Hi-Hat", 0, drums },
        { "Zither", 5, session::defaultColourFor (5) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (quicksetup::colourFor (c.name, c.channel), c.colour) << c.name;
    EXPECT_EQ (session::defaultColourFor (5), keys) << "channel 5 takes entry 2 of the defaults";
}

TEST_F (QuickSetupBuild, OutputLinesNameEveryMixAndWhereItGoes)
{
    // Four outputs are too few on purpose. The main mix has 1-2 and the in-ear pair claims 3-4,
    // which leaves nothing for the two wedges.
    setup_test::openInterface (engine, 8, 4);
    auto answers = listOf ({ "Kick" });
    answers.wedgesId = 3;
    answers.inEarsId = 2;
    const auto lines = quicksetup::outputLines (engine, quicksetup::makePlan (answers));
    const juce::String arrow = juce::CharPointer_UTF8 ("  \xe2\x86\x92  ");
    // The lines are listed wedges first, although the in-ears were given their outputs first;
    // listing order and claiming order are separate things.
    EXPECT_EQ (lines, (juce::StringArray { "Main L/R" + arrow + "Outputs 1-2",
                                           "Wedge 1 (mono, pre-fader)" + arrow + "no output left",
                                           "Wedge 2 (mono, pre-fader)" + arrow + "no output left",
                                           "In-ear 1 (stereo, pre-fader)" + arrow + "Outputs 3-4" }));
}

TEST_F (QuickSetupBuild, DeviceLineDescribesTheOpenInterface)
{
    // Without a device the counts passed in are ignored: the 2 outputs given here don't show up in
    // the text.
    EXPECT_EQ (quicksetup::deviceLine (nullptr, 0, 2), "No interface open yet.");
    setup_test::openInterface (engine, 16, 8, "Stage Box", 48000.0, 256);
    const juce::String dot = juce::CharPointer_UTF8 ("  \xc2\xb7  ");
    // The buffer time is the size over the rate: 256 / 48000 s = 5.33 ms, shown with one decimal.
    EXPECT_EQ (quicksetup::deviceLine (engine.deviceManager.getCurrentAudioDevice(), 16, 8),
               "Stage Box" + dot + "16 inputs, 8 outputs" + dot + "48.0 kHz, 256 samples (5.3 ms per buffer)");
}

TEST_F (QuickSetupBuild, BuildReplacesTheMixAndLaysMixesOnFreeOutputs)
{
    setup_test::openInterface (engine, 16, 8);
    // A renamed channel and an extra bus give the build something to clear. Index 9 lies beyond
    // the eight channels built below, so the reset has to reach past the active ones.
    engine.channels[9]->name = "Left over";
    engine.addAuxBus ("Old", true, false);

    // Three lines fill four of the eight channels, since the stereo line takes two.
    auto answers = listOf ({ "Lead Vox", "Keys (stereo)", "Kick" }, 9);
    answers.wedgesId = 3;
    answers.inEarsId = 2;
    answers.livestream = true;
    const auto notes = quicksetup::build (engine, quicksetup::makePlan (answers));

    EXPECT_TRUE (notes.isEmpty()) << notes.joinIntoString (" | ");
    EXPECT_EQ (engine.activeChannelCount.load(), 8);
    EXPECT_EQ (engine.channels[0]->name, "Lead Vox");
    EXPECT_EQ (engine.channels[0]->colour, 0xffd4b072u);
    EXPECT_EQ (engine.channels[1]->name, "Keys");
    EXPECT_TRUE (engine.channels[1]->stereo.load());
    // Channel 2 is the right half of Keys, which is why the third line lands on channel 3.
    EXPECT_TRUE (engine.channels[2]->pairedRight.load());
    EXPECT_EQ (engine.channels[3]->name, "Kick");
    EXPECT_EQ (engine.channels[4]->colour, session::defaultColourFor (4)) << "unlisted channels keep their defaults";
    EXPECT_NE (engine.channels[9]->name, "Left over") << "the old mix is gone";
    // No main output was answered, so the main mix goes to the first pair.
    EXPECT_EQ (engine.mainBus.outLeft.load(), 0);
    EXPECT_EQ (engine.mainBus.outRight.load(), 1);

    // In-ears claim pairs first, then wedges single outputs, then the stream pair.
    struct Mix { const char* name; bool stereo; bool pre; int left, right; };
    // Places are filled as wedges, in-ears, stream, while outputs are handed out in another order.
    // After the main mix on 0-1, In-ear 1 gets 2-3, the wedges 4 and 5, and the stream 6-7, which
    // uses up all eight. A mono mix has no right output, hence -1.
    const Mix expected[] { { "Wedge 1", false, true, 4, -1 }, { "Wedge 2", false, true, 5, -1 },
                           { "In-ear 1", true, true, 2, 3 }, { "Livestream", true, false, 6, 7 } };
    for (int place = 0; place < numAuxBuses; ++place)
    {
        const auto& bus = *engine.auxBuses[(size_t) place];
        // The build made four mixes, so the later places must be inactive.
        if (place >= 4)
        {
            EXPECT_FALSE (bus.active.load()) << "place " << place;
            continue;
        }
        const auto& e = expected[place];
        EXPECT_TRUE (bus.active.load());
        EXPECT_EQ (bus.name, e.name);
        EXPECT_EQ (bus.stereo.load(), e.stereo) << e.name;
        EXPECT_EQ (bus.preFader.load(), e.pre) << e.name;
        EXPECT_EQ (bus.outLeft.load(), e.left) << e.name;
        EXPECT_EQ (bus.outRight.load(), e.right) << e.name;
    }
}

TEST_F (QuickSetupBuild, BuildNotesEveryShortfallInOrder)
{
    // Two outputs are just enough for the main mix, so the one wedge can't get any.
    setup_test::openInterface (engine, 16, 2);

    // 15 mono lines and a stereo one on 16 channels: the stereo line is left
    // mono and, counting its second input, has none.
    auto lines = monoLines (15);
    lines.add ("Keys (stereo)");
    auto answers = listOf (lines, 17);
    answers.mainOutputId = 7;   // no such pair on two outputs: back to the first
    answers.wedgesId = 2;
    auto notes = quicksetup::build (engine, quicksetup::makePlan (answers));
    // The whole list is compared, so both the wording and the order count: the lost stereo channel
    // first, then the missing input, then the missing output.
    EXPECT_EQ (notes, (juce::StringArray {
                          "\"Keys\" is mono: there was no second channel left for it.",
                          "Keys has no input yet: your interface has 16 inputs. Click IN on the channel to choose one, or add "
                          "inputs on the interface (for Dante, in Dante Controller / Dante Virtual Soundcard).",
                          "Wedge 1 has no output yet: there weren't enough outputs left. Click the bus name to choose one." }));
    EXPECT_FALSE (engine.channels[15]->stereo.load());
    EXPECT_EQ (engine.channels[15]->name, "Keys");
    EXPECT_EQ (engine.mainBus.outLeft.load(), 0);
    EXPECT_EQ (engine.mainBus.outRight.load(), 1);
    EXPECT_TRUE (engine.auxBuses[0]->active.load());
    // -1 stands for no output. The wedge is still built and active, so it can be routed later by
    // hand.
    EXPECT_EQ (engine.auxBuses[0]->outLeft.load(), -1);

    // 17 mono lines: the 17th is named and nothing after it is built.
    lines = monoLines (17);
    // A line after the first one that doesn't fit must not be named itself; the note covers it
    // with "the channels after it".
    lines.add ("After");
    // Building again on the same engine starts from fresh answers without wedges. The 16 channels
    // that fit also have an input each, which leaves a single note.
    notes = quicksetup::build (engine, quicksetup::makePlan (listOf (lines, 17)));
    ASSERT_EQ (notes.size(), 1);
    EXPECT_EQ (notes[0], "\"Mic 17\" and the channels after it didn't fit: Pondera is set to 16 channels. Choose more "
                         "channels in Quick setup or with the channels button.");
    EXPECT_EQ (engine.channels[15]->name, "Mic 16");
    EXPECT_NE (engine.channels[16]->name, "Mic 17");
}

TEST_F (QuickSetupBuild, BuildNamesSeveralChannelsWithoutInputsInOneNote)
{
    setup_test::openInterface (engine, 2, 2);
    // Eight channels are plenty for four lines, so inputs are the only thing short: A and B take
    // the two there are, and C and D share one note.
    const auto notes = quicksetup::build (engine, quicksetup::makePlan (listOf ({ "A", "B", "C", "D" }, 9)));
    ASSERT_EQ (notes.size(), 1);
    EXPECT_TRUE (notes[0].startsWith ("C, D have no input yet: your interface has 2 inputs.")) << notes[0];
}

TEST_F (QuickSetupBuild, BuildMatchingTheInterfaceAndCappingAtEightMixes)
{
    setup_test::openInterface (engine, 12, 24);
    // A fixed count of 32 is set beforehand, so the build has to overwrite it with 0 for the
    // active count to follow the 12 inputs.
    engine.setChannelCount (32);
    auto answers = listOf ({});
    // Ids 7 and 5 mean six wedges and four in-ears; with the stream that makes the eleven mixes
    // planned.
    answers.wedgesId = 7;
    answers.inEarsId = 5;
    answers.livestream = true;
    const auto notes = quicksetup::build (engine, quicksetup::makePlan (answers));
    EXPECT_EQ (engine.channelCount.load(), 0);
    EXPECT_EQ (engine.activeChannelCount.load(), 12) << "as many channels as the device has inputs";
    // Mixes beyond the eighth place are left out without a note.
    EXPECT_TRUE (notes.isEmpty());
    int mixes = 0;
    for (const auto& bus : engine.auxBuses)
        mixes += bus->active.load() ? 1 : 0;
    EXPECT_EQ (mixes, 8) << "eleven planned, eight places";
    // The six wedges take places 0 to 5, so In-ear 1 and 2 fill the last two; In-ear 3 and 4 and
    // the stream are the ones dropped.
    EXPECT_EQ (engine.auxBuses[7]->name, "In-ear 2");
}
