/*
 * Checks the set-up guides that guideFor returns for a Desk. A table of desks pins each guide's
 * key, title and number of steps, along with the place of the shared channel check among them. Two
 * further tests compare the X32 and M32 guides with each other and pin exact wording, so a change
 * to those texts has to be made here as well.
 */
#include "GTestPrinters.h"

#include "desk/DeskGuide.h"

#include <gtest/gtest.h>

using namespace cindral;
using autoroute::Desk;
using Kind = autoroute::Desk::Kind;
using deskguide::guideFor;

namespace
{
// The check step is found by this exact title; a guide that words it differently counts as having
// none.
const juce::String checkTitle = "Check one channel end to end";

// Index of the first step with that title, or -1, which callers must rule out before indexing.
int indexOfCheck (const deskguide::Guide& g)
{
    for (size_t k = 0; k < g.steps.size(); ++k)
        if (g.steps[k].title == checkTitle)
            return (int) k;
    return -1;
}
} // namespace

TEST (DeskGuide, ChoosesAGuideForEveryFamily)
{
    struct Case
    {
        Desk desk;
        const char* key;
        const char* title;
        size_t steps;
    };
    // The expected keys show how narrow each family is: a Behringer X Air gets the general guide
    // although the X32 and WING have their own, and Dante is recognised with an empty maker. With
    // maker and model both empty, the title keeps its trailing space, "Set up ".
    const Case cases[] = {
        { { Kind::audioNetwork, "Waves", "SoundGrid" }, "SoundGrid", "Set up SoundGrid", 6 },
        { { Kind::audioNetwork, "", "Dante PCIe-R" }, "Dante", "Set up Dante", 4 },
        { { Kind::audioNetwork, "", "Dante Virtual Soundcard" }, "Dante", "Set up Dante", 4 },
        { { Kind::mixingDesk, "Behringer", "X32" }, "X32", "Set up the Behringer X32", 6 },
        { { Kind::mixingDesk, "Midas", "M32" }, "M32", "Set up the Midas M32", 6 },
        { { Kind::mixingDesk, "Behringer", "WING" }, "WING", "Set up the Behringer WING", 7 },
        { { Kind::mixingDesk, "Allen & Heath", "SQ" }, "SQ", "Set up the Allen & Heath SQ", 5 },
        { { Kind::mixingDesk, "Allen & Heath", "dLive" }, "A&H card", "Set up the Allen & Heath dLive", 4 },
        { { Kind::mixingDesk, "Allen & Heath", "Avantis" }, "A&H card", "Set up the Allen & Heath Avantis", 4 },
        { { Kind::mixingDesk, "Allen & Heath", "Qu" }, "A&H", "Set up the Allen & Heath Qu", 5 },
        { { Kind::mixingDesk, "Allen & Heath", "CQ" }, "A&H", "Set up the Allen & Heath CQ", 5 },
        { { Kind::mixingDesk, "Behringer", "X Air" }, "general", "Set up Behringer X Air", 5 },
        { { Kind::mixingDesk, "Yamaha", "CL5" }, "general", "Set up Yamaha CL5", 5 },
        { { Kind::mixingDesk, "Soundcraft", "desk" }, "general", "Set up Soundcraft desk", 5 },
        { { Kind::madi, "", "MADIface USB" }, "general", "Set up MADIface USB", 5 },
        { { Kind::mixingDesk, "", "" }, "general", "Set up ", 5 },
        { { Kind::plainInterface, "", "Scarlett 18i20" }, "general", "Set up Scarlett 18i20", 5 },
    };
    for (const auto& c : cases)
    {
        const auto g = guideFor (c.desk);
        EXPECT_EQ (g.key, c.key) << c.title;
        EXPECT_EQ (g.title, c.title);
        EXPECT_EQ (g.steps.size(), c.steps) << c.title;
        EXPECT_TRUE (g.intro.isNotEmpty() && g.fallback.isNotEmpty()) << c.title;

        // Every guide checks one channel end to end; the network guides end
        // with it, every other guide saves after it.
        const int check = indexOfCheck (g);
        // Fatal, since -1 cast to size_t would index far outside the steps. It leaves the whole
        // test, so later cases in the table are not run.
        ASSERT_GE (check, 0) << c.title;
        EXPECT_EQ (g.steps[(size_t) check].text, deskguide::checkStep());
        const bool network = g.key == "SoundGrid" || g.key == "Dante";
        // SoundGrid has 6 steps, so its check is at index 5, the last; the X32 also has 6, but its
        // check is at index 4, with the save step after it.
        EXPECT_EQ (check, (int) g.steps.size() - (network ? 1 : 2)) << c.title;
        if (! network)
        {
            EXPECT_TRUE (g.steps.back().title.startsWith ("Save")) << c.title;
        }
    }
}

TEST (DeskGuide, X32AndM32DifferOnlyInTheirCard)
{
    const auto x = guideFor ({ Kind::mixingDesk, "Behringer", "X32" });
    const auto m = guideFor ({ Kind::mixingDesk, "Midas", "M32" });
    // The loop indexes both guides by the X32's count, so unequal sizes must stop the test here.
    ASSERT_EQ (x.steps.size(), m.steps.size());
    for (size_t k = 0; k < x.steps.size(); ++k)
    {
        EXPECT_EQ (x.steps[k].title, m.steps[k].title);
        EXPECT_EQ (x.steps[k].text, m.steps[k].text);
    }
    EXPECT_EQ (x.fallback, m.fallback);
    // Both card phrases become the same word, so whatever is left must match exactly. If only one
    // intro lost its phrase, replace would leave that one unchanged and the comparison would fail.
    EXPECT_EQ (x.intro.replace ("an X-USB, X-LIVE or X-DANTE card", "CARD"),
               m.intro.replace ("a DN32-USB, DN32-LIVE or DN32-DANTE card", "CARD"));
    // Checking the X32 is enough, as the loop above already holds the M32's steps to the same
    // text.
    EXPECT_EQ (x.steps.back().text,
               "LIBRARY > Routing: save this as \"Pondera\". Set Inputs back to Local, save that as \"Desk only\", then load \"Pondera\" again. Save your scene too.");
}

TEST (DeskGuide, CardGuideNamesTheModel)
{
    EXPECT_TRUE (guideFor ({ Kind::mixingDesk, "Allen & Heath", "dLive" }).intro.startsWith ("The dLive reaches Pondera"));
    // The table test compares guides only with checkStep() itself, so the wording is pinned here,
    // once for all of them.
    EXPECT_EQ (deskguide::checkStep(),
               "Put something you can't miss on channel 1 in Pondera (an EQ with a big boost, say) and listen to channel 1 on the desk. Bypass it and the difference should go away. Do the same on your last channel.");
}
