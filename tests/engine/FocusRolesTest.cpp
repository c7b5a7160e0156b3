#include "engine/AudioEngine.h"
#include "engine/FocusRoles.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (FocusRoles, NamesGiveRolesAndSpeech)
{
    struct Case { const char* name; int role; bool speech; };
    const Case cases[] {
        { "Pastor", 1, true },
        { "Lead Vocal", 1, false },
        { "MC", 1, true },
        { "MCU", 4, false },
        { "Rev. Guest", 1, true },
        { "Leader", 4, false },
        { "Lead", 1, false },
        { "Crowd Vox", 6, false },
        { "Audience L", 6, false },
        { "Choir Kick", 2, false },
        { "Keynote", 4, false },
        { "Key", 3, false },
        { "Keys 1", 3, false },
        { "Overhead-L", 3, false },
        { "OH L", 3, false },
        { "Ohm", 3, false },
        { "Aux In", 3, false },
        { "Aux", 4, false },
        { "Input 7", 4, false },
        { "", 4, false },
        { "Pulpit (lav)", 1, true },
        { "Vox 2", 2, false },
        { "Voxlead", 2, false },
        { "Talking_Drum", 3, false },
        { "Announce", 4, false },
    };

    AudioEngine engine;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ (focus::fromName (c.name), c.role) << c.name;
        engine.channels[i]->name = c.name;
    }

    engine.updateFocusRoles();
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (engine.channels[i]->focusRole.load(), cases[i].role) << cases[i].name;
        EXPECT_EQ (engine.channels[i]->speech.load(), cases[i].speech) << cases[i].name;
    }
}

TEST (FocusRoles, AChosenRoleWinsOverTheName)
{
    AudioEngine engine;
    auto& keys = *engine.channels[0];
    keys.name = "Keys";
    keys.focus = focus::neverDips;

    // An explicit Lead takes the speech flag from its name; "lav" alone is Other by name.
    auto& lav = *engine.channels[1];
    lav.name = "Lav 2";
    lav.focus = focus::lead;

    auto& announcer = *engine.channels[2];
    announcer.name = "Announce";

    engine.updateFocusRoles();
    EXPECT_EQ (keys.focusRole.load(), 5);
    EXPECT_EQ (lav.focusRole.load(), 1);
    EXPECT_TRUE (lav.speech.load());
    EXPECT_EQ (announcer.focusRole.load(), 4);
    EXPECT_FALSE (announcer.speech.load());

    // Back to automatic follows the name again, and a lost lead loses its speech flag.
    lav.focus = focus::automatic;
    engine.updateFocusRoles();
    EXPECT_EQ (lav.focusRole.load(), 4);
    EXPECT_FALSE (lav.speech.load());
}

TEST (FocusRoles, RolesHaveLabels)
{
    EXPECT_EQ (focus::label (1), "Lead");
    EXPECT_EQ (focus::label (5), "Never dips");
    EXPECT_EQ (focus::label (6), "Crowd");
    EXPECT_TRUE (focus::label (0).isEmpty());
}
