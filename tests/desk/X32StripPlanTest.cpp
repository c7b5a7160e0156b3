/*
 * Checks both directions between the desk's routing and strips. stripsOf reads a DeskState and
 * lists a strip for each input or pair whose block passes through the computer, adding a line to
 * problems for blocks that don't. namesOf labels card channels after the desk channels they carry.
 * planFromPondera goes the other way: it takes strips and gives the desk changes, routes and text
 * lines, with refused strips explained in left. The tests edit a factory desk and compare the
 * plans as text.
 */
#include "X32TestSupport.h"

#include "desk/X32StripPlan.h"

using namespace x32test;
using cindral::wing::Strip;

namespace
{
const juce::String onRec = "The desk is on REC, so these channels hear their mics until it's switched to PLAY";

// One stereo flag sets both the listening and the returning side. Channel 0 means the strip takes
// the number of the card channel it listens to.
Strip strip (const juce::String& stripName, int listensTo, int returnsOn, bool stereo = false, int channel = 0)
{
    return { channel != 0 ? channel : listensTo, stripName, listensTo, stereo, returnsOn, stereo };
}
} // namespace

TEST (X32Strips, NoBlockThroughGivesOneProblemPerBlock)
{
    auto s = factory();
    s.play[1] = 17;
    // PLAY on block 2 is right at 17, but card out carries Out 1-8, so the computer would not get
    // inputs 9-16. Both halves must match for a block to count as through.
    s.card[1] = 20;
    juce::StringArray problems;
    EXPECT_TRUE (stripsOf (s, problems).empty());
    EXPECT_EQ (problems, texts ({ "Inputs 1-8" + dot() + "PLAY is the same as REC: not through the computer",
                                  "Inputs 9-16" + dot() + "PLAY uses Card 9-16, card out sends Out 1-8",
                                  "Inputs 17-24" + dot() + "PLAY is the same as REC: not through the computer",
                                  "Inputs 25-32" + dot() + "PLAY is the same as REC: not through the computer" }));
}

TEST (X32Strips, ListsTheThroughBlockWithPairsAndTheRecLineLast)
{
    auto s = factory();
    s.play[0] = 16;
    // The links pair 1/2, 3/4 and 5/6, so the eight inputs give five strips: three pairs, then 7
    // and 8.
    s.link[0] = s.link[1] = s.link[2] = true;
    name (s, 1, "Keys L");
    name (s, 3, "Vox");
    // The lower-case l shows that a pair's side letter is dropped whatever its case, while a name
    // without one, like Vox, stays whole.
    name (s, 5, "Gtr l");
    s.channels[7].source = 0;   // nobody hears input 8
    // stripsOf appends to the list, so what is already there must stay first.
    juce::StringArray problems ({ "earlier" });
    const auto strips = stripsOf (s, problems);

    ASSERT_EQ (strips.size(), 5u);
    EXPECT_EQ (strips[0].name, "Keys");
    EXPECT_TRUE (strips[0].listensStereo && strips[0].returnsStereo);
    EXPECT_EQ (strips[1].name, "Vox");
    EXPECT_EQ (strips[1].listensTo, 3);
    EXPECT_EQ (strips[2].name, "Gtr");
    EXPECT_EQ (strips[3].name, "In 7");
    EXPECT_FALSE (strips[3].listensStereo);
    EXPECT_EQ (strips[4].channel, 8);
    EXPECT_EQ (strips[4].name, "In 8");
    for (const auto& st : strips)
        EXPECT_EQ (st.listensTo, st.returnsOn);

    // One earlier line, three blocks that aren't through and the REC line make five.
    ASSERT_EQ (problems.size(), 5);
    EXPECT_EQ (problems[0], "earlier");
    EXPECT_EQ (problems[4], onRec);

    s.routswitch = 1;
    // Cleared because stripsOf only adds, and the REC line from the first call would otherwise
    // still be found.
    problems.clear();
    stripsOf (s, problems);
    EXPECT_FALSE (problems.contains (onRec));
}

TEST (X32Strips, NamesCardChannelsAfterTheChannelsTheyCarry)
{
    auto s = factory();
    // Card 1-8 carries value 1, which REC uses for inputs 9-16, so card 1 is named after channel
    // 9. Card 25-32 carries value 2, inputs 17-24, so card 25 becomes Ch17.
    s.card = { 1, 20, 6, 2 };
    s.rec = { 0, 1, 2, 3 };
    for (int n = 1; n <= 32; ++n)
        name (s, n, "Ch" + juce::String (n));
    name (s, 10, "");
    s.channels[11].source = 0;

    const auto names = namesOf (s);
    EXPECT_EQ (names.at (1), "Ch9");
    EXPECT_EQ (names.at (2), "In 10");
    EXPECT_EQ (names.count (4), 0u);   // input 12 has no channel
    EXPECT_EQ (names.count (9), 0u);   // card out on Out 1-8
    EXPECT_EQ (names.count (17), 0u);  // AES50 A 17-24, which no REC block uses
    EXPECT_EQ (names.at (25), "Ch17");
    // Seven names from card 1-8, where input 12 is missing, and eight from card 25-32.
    EXPECT_EQ (names.size(), 15u);
}

TEST (X32PlanFromPondera, PlansOnlyTheBlocksTheStripsUse)
{
    auto s = factory();
    // No strip uses block 1, so its PLAY goes back to its REC value, 0. Blocks 2 and 3 already
    // match and need no change.
    s.play[0] = 5;
    const auto plan = planFromPondera (s, { strip ("Pad", 25, 25, true, 3), strip ("Lead", 30, 30) });
    EXPECT_EQ (changeTexts (plan), texts ({ "/config/routing/PLAY/1-8 = 0", "/config/routing/PLAY/25-32 = 19",
                                            "/config/routing/routswitch = 1" }));
    // Pad is stereo but counts once, as does its route.
    EXPECT_EQ (plan.channels, 2);
    EXPECT_EQ (plan.lines, texts ({ "Pad" + dot() + "card 25/26", "Lead" + dot() + "card 30" }));
    ASSERT_EQ (plan.routes.size(), 2u);
    // The route keeps the strip's own channel 3, although it listens to card 25.
    EXPECT_EQ (plan.routes[0].channel, 3);
    EXPECT_TRUE (plan.routes[0].sourceStereo && plan.routes[0].stereo);
    EXPECT_TRUE (plan.notes.isEmpty());
}

TEST (X32PlanFromPondera, RefusesWhatTheDeskCannotDo)
{
    struct Case
    {
        const char* what;
        std::array<int, 4> rec;
        int cardChannels;
        Strip strip;
        juce::String left;
    };
    // Each case spoils one condition: matching numbers, a REC source that isn't the card, a card
    // wide enough, and a source that is an input block. Strip 20 falls in inputs 17-24.
    const Case cases[] = {
        { "returns on another number", { 0, 1, 2, 3 }, 32, strip ("Vox", 5, 6),
          "Vox" + dot() + "listens to card 5 but returns on 6: the X32 / M32 takes returns in blocks, on the same number. Change the strip's output in Pondera." },
        { "computer playback", { 17, 1, 2, 3 }, 32, strip ("Vox", 5, 5), "Vox" + dot() + "inputs 1-8 play from the card" },
        { "beyond the card", { 0, 1, 2, 3 }, 16, strip ("Vox", 20, 20),
          "Vox" + dot() + "inputs 17-24: the card is set to 16 channels; change it to 32/32 on the desk (SETUP > Card)" },
        { "a desk output round the card", { 0, 1, 22, 3 }, 32, strip ("Vox", 20, 20),
          "Vox" + dot() + "inputs 17-24: its inputs come from P16 1-8" },
    };
    for (const auto& c : cases)
    {
        auto s = factory();
        s.rec = c.rec;
        s.cardChannels = c.cardChannels;
        const auto plan = planFromPondera (s, { c.strip });
        EXPECT_EQ (plan.left, texts ({ c.left })) << c.what;
        // With its only strip refused, the plan leaves the desk alone and doesn't even switch it
        // to PLAY.
        EXPECT_TRUE (plan.changes.empty()) << c.what;
        EXPECT_TRUE (plan.routes.empty()) << c.what;
        EXPECT_EQ (plan.channels, 0) << c.what;
    }
}

TEST (X32PlanFromPondera, UnusedBlocksKeepHearingTheirSourcesOnPlay)
{
    auto s = factory();
    s.rec = { 4, 1, 2, 3 };
    // Blocks 2 to 4 return from the card with no strip on them and would fall silent or play
    // something else on PLAY, so each gets its REC value. Block 1 needs both card out 4 and PLAY
    // 16.
    s.play = { 0, 17, 18, 19 };
    const auto plan = planFromPondera (s, { strip ("Vox", 3, 3), strip ("Far", 40, 40), strip ("None", 0, 0) });
    EXPECT_EQ (changeTexts (plan), texts ({ "/config/routing/CARD/1-8 = 4", "/config/routing/PLAY/1-8 = 16",
                                            "/config/routing/PLAY/9-16 = 1", "/config/routing/PLAY/17-24 = 2",
                                            "/config/routing/PLAY/25-32 = 3", "/config/routing/routswitch = 1" }));
    EXPECT_EQ (plan.channels, 1);
    // Strips on 40 and 0 lie outside the 32 card channels and are passed over without a line.
    EXPECT_TRUE (plan.left.isEmpty());
}

TEST (X32PlanFromPondera, NoUsableStripGivesAnEmptyPlan)
{
    auto s = factory();
    // Every block returns from the card, yet nothing is put back to REC, because that happens only
    // along with a usable strip.
    s.play = { 16, 17, 18, 19 };
    const auto plan = planFromPondera (s, { strip ("Far", 33, 33), strip ("Vox", 5, 6) });
    EXPECT_TRUE (plan.changes.empty());
    EXPECT_EQ (plan.channels, 0);
    // Only Vox is explained; Far is beyond card 32 and is skipped silently.
    EXPECT_EQ (plan.left.size(), 1);
}
