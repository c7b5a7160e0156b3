/*
 * Pins down the setup templates and the way a plan of mixes is spread over a device's outputs.
 * Template channel names are compared as one newline-separated string, so their order and their
 * "(stereo)" endings count as much as the words. The bus tests fill a plan with planFor, hand it
 * to planBuses with an output count and flatten the answer with describe, so one string checks
 * name, width, pre or post and outputs together. No engine or audio device is involved, and no
 * state passes between tests.
 */
#include "model/QuickSetup.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (QuickSetupTemplates, TheFourTemplatesCarryTheirNamesListsAndMixes)
{
    const auto templates = setup::getTemplates (16);
    // An ASSERT, because the loop below takes references to items 0 to 3, and getReference does
    // not check its range in a release build.
    ASSERT_EQ (templates.size(), 4);

    struct Expected { const char* title; const char* description; const char* names; int wedges, inEars; bool stream; };
    const Expected expected[] {
        { "Worship band", "Vocals, keys, band, drums and playback",
          "Lead Vox\nBV 1\nBV 2\nBV 3\nPastor\nKeys (stereo)\nBass\nE. Guitar\nA. Guitar\nKick\nSnare\n"
          "Overheads (stereo)\nPlayback (stereo)", 2, 2, true },
        { "Service & speech", "Pastor, lectern, handhelds, choir and playback",
          "Pastor\nLectern\nHandheld 1\nHandheld 2\nChoir (stereo)\nPlayback (stereo)", 1, 0, true },
        { "Small band", "A vocalist with a four-piece band",
          "Lead Vox\nBV\nKeys (stereo)\nBass\nGuitar\nDrums (stereo)", 2, 1, false },
        { "Blank", "One channel per input, named later", nullptr, 0, 0, false },
    };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (expected[i].title);
        const auto& t = templates.getReference (i);
        EXPECT_EQ (t.title, juce::String (expected[i].title));
        EXPECT_EQ (t.description, juce::String (expected[i].description));
        // Null marks Blank, whose names depend on the input count given to getTemplates; the next
        // test covers them.
        if (expected[i].names != nullptr)
        {
            EXPECT_EQ (t.names, juce::String (expected[i].names));
        }
        EXPECT_EQ (t.wedges, expected[i].wedges);
        EXPECT_EQ (t.inEars, expected[i].inEars);
        EXPECT_EQ (t.streamMix, expected[i].stream);
    }
}

TEST (QuickSetupTemplates, BlankNamesOneChannelPerInputAndAtLeastOne)
{
    struct Case { int inputs; const char* names; };
    // Counts below one are raised to one: -3 and 0 both give "Input 1", so the list is not empty
    // even without inputs.
    const Case cases[] { { -3, "Input 1" }, { 0, "Input 1" }, { 1, "Input 1" }, { 3, "Input 1\nInput 2\nInput 3" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inputs);
        EXPECT_EQ (setup::getTemplates (c.inputs).getLast().names, juce::String (c.names));
    }

    const auto lines = juce::StringArray::fromLines (setup::getTemplates (24).getLast().names);
    ASSERT_EQ (lines.size(), 24);
    EXPECT_EQ (lines[0], "Input 1");
    EXPECT_EQ (lines[23], "Input 24");
    EXPECT_FALSE (setup::getTemplates (24).getLast().names.containsIgnoreCase ("stereo"));
}

namespace
{
// mainOut is the zero-based left output of the main pair, so 0 claims outputs 0 and 1.
setup::Plan planFor (int mainOut, int wedges, int inEars, bool stream)
{
    setup::Plan plan;
    plan.mainOut = mainOut;
    plan.wedges = wedges;
    plan.inEars = inEars;
    plan.streamMix = stream;
    return plan;
}

/** One mix as "name stereo/mono pre/post left/right", so a whole plan reads as one line. */
juce::String describe (const juce::Array<setup::BusPlan>& buses)
{
    // An output of -1 means none. A mono mix has just a left output, so a wedge on output 6 reads
    // "6/-1".
    juce::StringArray parts;
    for (const auto& b : buses)
        parts.add (b.name + (b.stereo ? " st" : " mo") + (b.preFader ? " pre " : " post ")
                   + juce::String (b.outLeft) + "/" + juce::String (b.outRight));
    return parts.joinIntoString (", ");
}
} // namespace

TEST (QuickSetupBusPlans, MixesTakeTheOutputsTheMainPairLeavesFree)
{
    struct Case { const char* what; setup::Plan plan; int outputs; const char* expected; };
    // In-ears choose first, although wedges are listed first. With main on 3/4 of six outputs, 0,
    // 1, 2 and 5 are free: In-ear 1 takes 0/1, In-ear 2 finds no whole even pair, and the wedge
    // takes 2. A main output of -1 still claims output 0 as its right half, which leaves 1, 2 and
    // 3: the pair goes to 2/3 and the wedge to 1.
    const Case cases[] {
        { "worship band on 8 outputs: in-ears on even pairs, wedges on what is left, stream without outputs",
          planFor (0, 2, 2, true), 8,
          "Wedge 1 mo pre 6/-1, Wedge 2 mo pre 7/-1, In-ear 1 st pre 2/3, In-ear 2 st pre 4/5, Livestream st post -1/-1" },
        { "main on 1/2 leaves no whole pair below 4, and output 0 for a wedge",
          planFor (1, 1, 1, false), 8,
          "Wedge 1 mo pre 0/-1, In-ear 1 st pre 4/5" },
        { "two outputs and the main pair on them: nothing left",
          planFor (0, 1, 1, true), 2,
          "Wedge 1 mo pre -1/-1, In-ear 1 st pre -1/-1, Livestream st post -1/-1" },
        { "the stream mix takes the first free even pair",
          planFor (0, 0, 0, true), 6,
          "Livestream st post 2/3" },
        { "a pair never starts on an odd output, though 1 and 2 are free side by side",
          planFor (-1, 1, 1, false), 4,
          "Wedge 1 mo pre 1/-1, In-ear 1 st pre 2/3" },
        { "in-ears left without a whole pair get none while single outputs remain for wedges",
          planFor (3, 1, 2, false), 6,
          "Wedge 1 mo pre 2/-1, In-ear 1 st pre 0/1, In-ear 2 st pre -1/-1" },
        { "a main pair outside the device claims nothing",
          planFor (30, 2, 0, false), 2,
          "Wedge 1 mo pre 0/-1, Wedge 2 mo pre 1/-1" },
        { "no device outputs at all",
          planFor (0, 1, 1, false), 0,
          "Wedge 1 mo pre -1/-1, In-ear 1 st pre -1/-1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (describe (setup::planBuses (c.plan, c.outputs)), juce::String (c.expected));
    }
}

TEST (QuickSetupBusPlans, ThePlanIsCutToEightMixesAfterInEarsReservedTheirOutputs)
{
    // Six in-ears reserve 2/3 .. 12/13 before the wedges choose, so the wedges
    // land above them even though In-ear 5 and 6 are then dropped.
    const auto buses = setup::planBuses (planFor (0, 4, 6, true), 32);
    // The full plan has 4 + 6 + 1 = 11 mixes, so the last three, the livestream among them, are
    // cut. If the cut came first, four in-ears would end at output 9 and the wedges would start at
    // 10 instead of 14.
    EXPECT_EQ (describe (buses),
               "Wedge 1 mo pre 14/-1, Wedge 2 mo pre 15/-1, Wedge 3 mo pre 16/-1, Wedge 4 mo pre 17/-1, "
               "In-ear 1 st pre 2/3, In-ear 2 st pre 4/5, In-ear 3 st pre 6/7, In-ear 4 st pre 8/9");
}
