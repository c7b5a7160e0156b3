/*
 * Checks the plan that sends the desk's inputs through the computer, from input 1 up to a given
 * last one. planThroughPondera works in whole blocks of eight: a block that can be routed gets its
 * REC source on card out and the matching card block on PLAY, and the others get their REC source
 * on PLAY. The switch to PLAY comes last, and only when something is routed. Besides the changes,
 * a plan holds routes, text lines, notes on replaced card outputs and reasons for refused blocks.
 */
#include "X32TestSupport.h"

#include "desk/X32ThroughPlan.h"

using namespace x32test;

namespace
{
const juce::String routswitchOn = "/config/routing/routswitch = 1";

juce::String leftLine (const char* range, const juce::String& reason)
{
    return juce::String ("Inputs ") + range + dot() + reason;
}
} // namespace

TEST (X32ThroughPlan, NothingInRangeOnlyMatchesPlayToRec)
{
    auto s = factory();
    // Blocks 1 and 3 return from the card and go back to 0 and 2; the others already match REC.
    // Nothing is routed, so routswitch is left out.
    s.play = { 16, 1, 19, 3 };
    for (const int last : { 0, -5 })
    {
        const auto plan = planThroughPondera (s, last);
        EXPECT_EQ (changeTexts (plan), texts ({ "/config/routing/PLAY/1-8 = 0", "/config/routing/PLAY/17-24 = 2" }));
        EXPECT_TRUE (plan.left.isEmpty() && plan.lines.isEmpty() && plan.notes.isEmpty());
        EXPECT_TRUE (plan.routes.empty());
        EXPECT_EQ (plan.channels, 0);
    }
}

TEST (X32ThroughPlan, RoutesWholeBlocks)
{
    // Input 12 is in the middle of the second block, which is routed whole, giving 16 channels
    // rather than 12.
    const auto plan = planThroughPondera (factory(), 12);
    EXPECT_EQ (changeTexts (plan), texts ({ "/config/routing/PLAY/1-8 = 16", "/config/routing/PLAY/9-16 = 17", routswitchOn }));
    EXPECT_EQ (plan.channels, 16);
    ASSERT_EQ (plan.routes.size(), 16u);
    EXPECT_EQ (plan.routes[15].channel, 16);
    EXPECT_EQ (plan.lines[0], "1  In 1" + dot() + "Local 1" + arrow() + "Card out 1" + arrow() + "Pondera" + arrow() + "Card in 1");
    EXPECT_TRUE (plan.notes.isEmpty());
}

TEST (X32ThroughPlan, KeysPairGivesOneStereoLineAndRoute)
{
    auto s = factory();
    name (s, 1, "Keys L");
    name (s, 2, "Keys R");
    s.link[0] = true;
    const auto plan = planThroughPondera (s, 8);
    // Inputs 1 and 2 share a line, so eight inputs give seven lines and the second line starts at
    // input 3.
    ASSERT_EQ (plan.lines.size(), 7);
    // The line keeps the left channel's full name, side letter included.
    EXPECT_EQ (plan.lines[0], "1  Keys L" + dot() + "Local 1/2" + arrow() + "Card out 1/2" + arrow() + "Pondera" + arrow()
                                  + "Card in 1/2  (stereo)");
    EXPECT_TRUE (plan.lines[1].startsWith ("3  In 3"));
    const auto& r = plan.routes[0];
    EXPECT_EQ (r.channel, 1);
    EXPECT_EQ (r.out, 1);
    EXPECT_EQ (r.in, 1);
    EXPECT_TRUE (r.sourceStereo && r.stereo);
    EXPECT_EQ (plan.channels, 7);
}

TEST (X32ThroughPlan, NamesStageBoxSourcesAndCardChanges)
{
    auto s = factory();
    // Blocks 3 and 4 are past input 16, so PLAY simply copies their REC values, even 16, which is
    // a card block.
    s.rec = { 5, 12, 20, 16 };
    const auto plan = planThroughPondera (s, 16);
    EXPECT_EQ (changeTexts (plan), texts ({ "/config/routing/CARD/1-8 = 5", "/config/routing/PLAY/1-8 = 16",
                                            "/config/routing/CARD/9-16 = 12", "/config/routing/PLAY/9-16 = 17",
                                            "/config/routing/PLAY/17-24 = 20", "/config/routing/PLAY/25-32 = 16", routswitchOn }));
    EXPECT_EQ (plan.notes, texts ({ "Card out 1-8 sent Local 1-8, now AES50 A 9-16", "Card out 9-16 sent Local 9-16, now AES50 B 17-24" }));
    // Value 5 is the second AES50 A block, so its first input is 9; value 12 is the third AES50 B
    // block and starts at 17.
    EXPECT_TRUE (plan.lines[0].contains (dot() + "AES50 A 9" + arrow()));
    EXPECT_TRUE (plan.lines[8].contains (dot() + "AES50 B 17" + arrow()));
}

TEST (X32ThroughPlan, ExplainsBlocksItCannotRoute)
{
    struct Case
    {
        const char* what;
        std::array<int, 4> rec;
        int cardChannels;
        juce::StringArray left;
        int channels;
    };
    // The reason repeats the desk's own card size, so the 2-channel and 16-channel cases need
    // different texts.
    const auto cardReason = [] (int n) {
        return "the card is set to " + juce::String (n) + " channels; change it to 32/32 on the desk (SETUP > Card)";
    };
    // A block is routed only if all eight of its channels fit, so a 2-channel card carries none.
    // Where two reasons apply, as for REC value 18 on a 16-channel card, computer playback is the
    // one given.
    const Case cases[] = {
        { "a 16-channel card", { 0, 1, 2, 3 }, 16, texts ({ leftLine ("17-24", cardReason (16)), leftLine ("25-32", cardReason (16)) }), 16 },
        { "a 2-channel card", { 0, 1, 2, 3 }, 2,
          texts ({ leftLine ("1-8", cardReason (2)), leftLine ("9-16", cardReason (2)), leftLine ("17-24", cardReason (2)),
                   leftLine ("25-32", cardReason (2)) }), 0 },
        { "computer playback beyond the card", { 0, 1, 18, 3 }, 16,
          texts ({ leftLine ("17-24", "plays from Card 17-24 (computer playback)"), leftLine ("25-32", cardReason (16)) }), 16 },
        { "desk outputs and unknown values", { 20, 40, 2, 3 }, 32,
          texts ({ leftLine ("1-8", "its inputs come from Out 1-8"), leftLine ("9-16", "its inputs come from value 40") }), 16 },
    };
    for (const auto& c : cases)
    {
        auto s = factory();
        s.rec = c.rec;
        s.cardChannels = c.cardChannels;
        const auto plan = planThroughPondera (s, 32);
        EXPECT_EQ (plan.left, c.left) << c.what;
        EXPECT_EQ (plan.channels, c.channels) << c.what;
        // If no block is routed, the plan must not switch the desk to PLAY.
        EXPECT_EQ (changeTexts (plan).contains (routswitchOn), c.channels > 0) << c.what;
    }
}

TEST (X32ThroughPlan, RefusedBlocksHearTheirOwnSourcesOnPlay)
{
    auto s = factory();
    // Only inputs 1-8 fit an 8-channel card. The other PLAY blocks point at card channels beyond
    // it, so they must return to 1, 2 and 3 before the switch to PLAY.
    s.cardChannels = 8;
    s.play = { 0, 17, 18, 19 };
    const auto plan = planThroughPondera (s, 32);
    EXPECT_EQ (changeTexts (plan), texts ({ "/config/routing/PLAY/1-8 = 16", "/config/routing/PLAY/9-16 = 1",
                                            "/config/routing/PLAY/17-24 = 2", "/config/routing/PLAY/25-32 = 3", routswitchOn }));
}

TEST (X32ThroughPlan, ADeskAlreadyThroughStillGetsLinesRoutesAndTheSwitch)
{
    // Card out and PLAY already match, so the switch is the only change left in the list. It is
    // sent even though this desk is on PLAY, and the lines and routes still describe all 32
    // inputs.
    const auto plan = planThroughPondera (through(), 32);
    EXPECT_EQ (changeTexts (plan), texts ({ routswitchOn }));
    EXPECT_EQ (plan.lines.size(), 32);
    EXPECT_EQ (plan.routes.size(), 32u);
    EXPECT_EQ (plan.channels, 32);
}

TEST (X32ThroughPlan, AnInputNoChannelUsesRoutesUnderItsOwnNumber)
{
    auto s = factory();
    s.channels[3].source = 30;   // channel 4 hears input 30; nobody hears input 4
    name (s, 4, "Bass");
    const auto plan = planThroughPondera (s, 8);
    // The route takes the input's number as its channel, and the name Bass isn't used, because
    // channel 4 no longer hears input 4.
    EXPECT_EQ (plan.routes[3].channel, 4);
    EXPECT_TRUE (plan.lines[3].startsWith ("4  In 4" + dot()));
}
