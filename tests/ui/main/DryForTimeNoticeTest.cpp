// What the window says about plug-ins that play dry because their chain needs
// more time than the buffer gives, and when it says it.

#include "ui/main/PluginHealth.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (DryForTimeNotice, NamesThePluginsThatPlayDryTheirStripAndWhatMendsIt)
{
    struct Case { std::vector<DryForTime> dry; const char* title; const char* detail; };
    const Case cases[] = {
        { { { "a", "Limiter", "Main" } },
          "Main needs more time than the buffer gives",
          "Limiter plays dry. A larger buffer or fewer sandboxed plug-ins in series mends it." },
        { { { "a", "EQ", "Vocal" }, { "b", "De-esser", "Vocal" }, { "c", "Reverb", "Vocal" } },
          "Vocal needs more time than the buffer gives",
          "EQ, De-esser and Reverb play dry. A larger buffer or fewer sandboxed plug-ins in series mends it." },
        { { { "a", "Comp", "Vocal" }, { "b", "Limiter", "Main" } },
          "These chains need more time than the buffer gives",
          "Comp on Vocal and Limiter on Main play dry. A larger buffer or fewer sandboxed plug-ins in series mends it." },
    };
    for (const auto& c : cases)
    {
        const auto text = dryForTimeText (c.dry);
        EXPECT_EQ (text.title, c.title);
        EXPECT_EQ (text.detail, c.detail);
    }
}

TEST (DryForTimeNotice, TellsOfEachPluginOnceUntilItHasPlayedForAbout10SecondsOfSweeps)
{
    const DryForTime limiter { "l", "Limiter", "Main" }, comp { "c", "Comp", "Vocal" };
    DryForTimeNotice notice;

    // Nothing dry: nothing to say.
    EXPECT_FALSE (notice.update ({}).has_value());

    // Told at once, with everything dry then.
    const auto first = notice.update ({ limiter });
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (first->title, "Main needs more time than the buffer gives");

    // Still dry, or in and out: told already.
    EXPECT_FALSE (notice.update ({ limiter }).has_value());
    EXPECT_FALSE (notice.update ({}).has_value());
    EXPECT_FALSE (notice.update ({ limiter }).has_value());

    // A second plug-in going dry is news, told with the first.
    const auto second = notice.update ({ limiter, comp });
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->detail, "Limiter on Main and Comp on Vocal play dry. A larger buffer or fewer sandboxed plug-ins in series mends it.");

    // Heard again for long enough, going dry again is told anew.
    for (int i = 0; i < DryForTimeNotice::forgetAfterSweeps - 1; ++i)
        EXPECT_FALSE (notice.update ({ comp }).has_value());
    EXPECT_FALSE (notice.update ({ comp }).has_value());
    const auto again = notice.update ({ limiter });
    ASSERT_TRUE (again.has_value());
    EXPECT_EQ (again->detail, "Limiter plays dry. A larger buffer or fewer sandboxed plug-ins in series mends it.");
}
