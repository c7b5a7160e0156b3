// The routing overview's texts, its layout signature and what an output's menu offers.

#include "tests/ui/setup/SetupTestSupport.h"
#include "ui/setup/RoutingRules.h"

using namespace cindral;
using outputs::Source;

namespace
{
// Sets engine fields directly, then checks the texts, candidates and field changes that the
// routing functions give back. Each test starts with four named channels on eight inputs and five
// outputs, and the odd count leaves the last output without a partner for a pair. Indexes in the
// code count from 0 and the texts from 1, so output 4 reads as Out 5. A candidate list is taken
// first and a menu result picks from it later, so some tests change the engine in between.
class RoutingFixture : public setup_test::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        useBand (8, 5);
    }

    // Keeps the candidates' order, so the text at index i belongs to the candidate that menu
    // result i + 1 picks.
    juce::StringArray texts (int q)
    {
        juce::StringArray list;
        for (const auto& s : routing::candidates (engine, q))
            list.add (routing::itemText (engine, q, s));
        return list;
    }
};
} // namespace

TEST_F (RoutingFixture, SignatureMarksPairsAndTheOutputCount)
{
    EXPECT_EQ (routing::signature (engine), "----|5");
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (1, true, error));
    // The pair starts at channel 1, yet the mark stands at index 2: the right half carries it and
    // the left half keeps its dash.
    EXPECT_EQ (routing::signature (engine), "--a-|5");
    // With no outputs prepared, the overview falls back to 16 instead of showing none.
    engine.prepare (48000.0, 256, 8, 0);
    EXPECT_EQ (routing::signature (engine), "--a-|16");
    EXPECT_EQ (routing::outputsShown (engine), 16);
}

TEST_F (RoutingFixture, ChannelChipsSayWhereEachChannelComesFromAndGoes)
{
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (2, true, error));
    const int group = engine.addAuxBus ("Drums", true, false);
    engine.setBusGroup (group, true);

    engine.channels[0]->noInput = true;
    engine.channels[0]->toMain = false;
    // A group takes the place of Main L/R in the chip, while a direct out is added to either.
    // Index 3 reads as Out 4, and channel 2, being a pair, turns index 2 into Out 3-4.
    engine.channels[1]->group = groupOnAux (group);
    engine.channels[1]->directOut = 3;
    engine.channels[2]->directOut = 2;
    engine.channels[4]->name = "Pad";
    engine.channels[4]->input = 6;

    struct Case { int channel; routing::ChipText in, out; };
    const Case cases[] {
        { 0, { "No input", true }, { "Nowhere (not heard)", true } },
        { 1, { "In 2" }, { "Drums (group) + Out 4" } },
        { 2, { "In 3-4" }, { "Main L/R + Out 3-4" } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (routing::inputChip (engine, c.channel), c.in) << c.channel << " " << routing::inputChip (engine, c.channel).text;
        EXPECT_EQ (routing::outputChip (engine, c.channel), c.out) << c.channel << " " << routing::outputChip (engine, c.channel).text;
    }
    // Channel 1 still refers to the bus, so the chip must check that it is a group now and
    // otherwise fall back to Main L/R.
    engine.setBusGroup (group, false);
    EXPECT_EQ (routing::outputChip (engine, 1).text, "Main L/R + Out 4") << "a mix that is no group is not named";
}

TEST_F (RoutingFixture, CarryChipsListEveryFeedAndWarnOnTwo)
{
    engine.mainBus.outLeft = 0;
    engine.mainBus.outRight = 1;
    engine.channels[0]->directOut = 1;
    EXPECT_EQ (routing::carryChip (engine, 0), (routing::ChipText { "Main L" }));
    EXPECT_EQ (routing::carryChip (engine, 1), (routing::ChipText { "Main R + Kick   (two on one output)", true }));
    EXPECT_EQ (routing::carryChip (engine, 4), (routing::ChipText { "Nothing", false, true }));
}

TEST_F (RoutingFixture, CandidatesForOddEvenAndTheLastEvenOutput)
{
    engine.channels[1]->outWidth = OutWidth::stereo;   // Snare goes out as a pair
    const int wedge = engine.addAuxBus ("Wedge 1", false, true);
    const int iem = engine.addAuxBus ("IEM", true, true);

    // Writes each source as kind:index:side. Kind 0 is nothing, 1 the main mix, 2 an aux bus and 3
    // a channel's direct out; side 1 is the right half.
    auto kinds = [] (const std::vector<Source>& list)
    {
        juce::StringArray out;
        for (const auto& s : list)
            out.add (juce::String (s.kind) + ":" + juce::String (s.index) + ":" + juce::String (s.side));
        return out;
    };
    // The mono wedge is offered once, the stereo IEM once for each side.
    const juce::StringArray head { "0:-1:0", "1:-1:0", "1:-1:1", "2:" + juce::String (wedge) + ":0",
                                   "2:" + juce::String (iem) + ":0", "2:" + juce::String (iem) + ":1" };
    auto expect = [&] (juce::StringArray channels) { auto all = head; all.addArray (channels); return all; };

    EXPECT_EQ (kinds (routing::candidates (engine, 1)), expect ({ "3:0:0", "3:1:1", "3:2:0", "3:3:0" }))
        << "odd: a pair's right half would land here";
    EXPECT_EQ (kinds (routing::candidates (engine, 2)), expect ({ "3:0:0", "3:1:0", "3:2:0", "3:3:0" }));
    EXPECT_EQ (kinds (routing::candidates (engine, 4)), expect ({ "3:0:0", "3:2:0", "3:3:0" }))
        << "the last output of five has no partner for a pair";

    engine.setChannelCount (0);
    engine.prepare (48000.0, 256, 0, 5);
    EXPECT_EQ (kinds (routing::candidates (engine, 1)), head) << "no channels: no direct outs";
}

TEST_F (RoutingFixture, ItemsSayWhereASourceIsNowAndChoosingMovesIt)
{
    engine.mainBus.outLeft = 0;
    engine.mainBus.outRight = 1;
    engine.channels[3]->directOut = 2;
    const auto items = texts (4);
    // The dot lies outside ASCII, so the bytes are passed explicitly as UTF-8.
    const juce::String nowOn = juce::CharPointer_UTF8 ("   \xc2\xb7  now on Out ");
    EXPECT_EQ (items[0], "Nothing");
    EXPECT_EQ (items[1], "Main L" + nowOn + "1");
    EXPECT_EQ (items[2], "Main R" + nowOn + "2");
    EXPECT_EQ (items[6], "Vox" + nowOn + "3");
    EXPECT_EQ (items[3], "Kick");

    const auto offered = routing::candidates (engine, 4);
    EXPECT_TRUE (routing::carries (engine, 4, offered[0])) << "output 5 carries nothing";
    // Menu results count from 1: result 7 picks offered[6], Vox, whose direct out moves from 2 to
    // 4.
    ASSERT_TRUE (routing::applyChoice (engine, 4, offered, 7));
    EXPECT_EQ (engine.channels[3]->directOut.load(), 4);
    EXPECT_TRUE (routing::carries (engine, 4, offered[6]));
    EXPECT_FALSE (routing::carries (engine, 4, offered[0]));
}

TEST_F (RoutingFixture, StaleMenuResultsAreIgnored)
{
    const auto offered = routing::candidates (engine, 3);
    engine.channels[0]->directOut = 1;
    // JUCE gives 0 for a menu closed without a choice; the last value is one past the end of the
    // list.
    for (int result : { 0, -1, (int) offered.size() + 1 })
        EXPECT_FALSE (routing::applyChoice (engine, 3, offered, result)) << result;

    // The channel the item named has become the right half of a pair.
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (2, true, error));
    const auto vox = std::find_if (offered.begin(), offered.end(), [] (const Source& s) { return s.kind == 3 && s.index == 3; });
    ASSERT_NE (vox, offered.end());
    EXPECT_FALSE (routing::applyChoice (engine, 3, offered, (int) (vox - offered.begin()) + 1));
    EXPECT_EQ (engine.channels[3]->directOut.load(), -1);

    // The device shrank below the output.
    engine.prepare (48000.0, 256, 8, 2);
    // Result 2 is Main L, a valid entry, but output 3 is gone now that only 0 and 1 exist.
    EXPECT_FALSE (routing::applyChoice (engine, 3, offered, 2));
    EXPECT_NE (engine.mainBus.outLeft.load(), 3);
    EXPECT_EQ (engine.channels[0]->directOut.load(), 1);
}
