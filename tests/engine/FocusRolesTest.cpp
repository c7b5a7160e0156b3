/*
 * Checks how a channel's name and its chosen focus setting become the role and speech flag held by
 * the engine. Names are tried on focus::fromName directly and again through
 * AudioEngine::updateFocusRoles, which settles all the channels under test in one call. The tests
 * write names and settings first, then make that call before they read focusRole and speech, and
 * repeat it after a further change.
 */
#include "engine/AudioEngine.h"
#include "engine/FocusRoles.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (FocusRoles, NamesGiveRolesAndSpeech)
{
    using R = focus::Role;
    struct Case { const char* name; R role; bool speech; };
    // Near misses sit side by side: "MC" is a speaking lead but "MCU" is other, and "Key" is an
    // instrument but "Keynote" is other. "Choir Kick" shows voice winning over an instrument word.
    // Speech is expected only on leads, and not on each of them: "Lead Vocal" goes without.
    const Case cases[] {
        { "Pastor", R::lead, true },
        { "Lead Vocal", R::lead, false },
        { "MC", R::lead, true },
        { "MCU", R::other, false },
        { "Rev. Guest", R::lead, true },
        { "Leader", R::other, false },
        { "Lead", R::lead, false },
        { "Crowd Vox", R::crowd, false },
        { "Audience L", R::crowd, false },
        { "Choir Kick", R::voice, false },
        { "Keynote", R::other, false },
        { "Key", R::instrument, false },
        { "Keys 1", R::instrument, false },
        { "Overhead-L", R::instrument, false },
        { "OH L", R::instrument, false },
        { "Ohm", R::instrument, false },
        { "Aux In", R::instrument, false },
        { "Aux", R::other, false },
        { "Input 7", R::other, false },
        { "", R::other, false },
        { "Pulpit (lav)", R::lead, true },
        { "Vox 2", R::voice, false },
        { "Voxlead", R::voice, false },
        { "Talking_Drum", R::instrument, false },
        { "Announce", R::other, false },
    };

    AudioEngine engine;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        // This gives the role alone, so the speech column can only be checked through the engine
        // below.
        EXPECT_EQ (focus::fromName (c.name), c.role) << c.name;
        // Row i goes to channel i, so the table must not outgrow the engine's channels.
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
    // By name this channel would be an instrument, so neverDips can only come from the setting.
    keys.focus = focus::Role::neverDips;

    // An explicit Lead takes the speech flag from its name; "lav" alone is Other by name.
    auto& lav = *engine.channels[1];
    lav.name = "Lav 2";
    lav.focus = focus::Role::lead;

    auto& announcer = *engine.channels[2];
    announcer.name = "Announce";

    engine.updateFocusRoles();
    EXPECT_EQ (keys.focusRole.load(), focus::Role::neverDips);
    EXPECT_EQ (lav.focusRole.load(), focus::Role::lead);
    EXPECT_TRUE (lav.speech.load());
    EXPECT_EQ (announcer.focusRole.load(), focus::Role::other);
    EXPECT_FALSE (announcer.speech.load());

    // Back to automatic follows the name again, and a lost lead loses its speech flag.
    lav.focus = focus::Role::automatic;
    engine.updateFocusRoles();
    EXPECT_EQ (lav.focusRole.load(), focus::Role::other);
    EXPECT_FALSE (lav.speech.load());
}

TEST (FocusRoles, RolesHaveLabels)
{
    EXPECT_EQ (focus::label (focus::Role::lead), "Lead");
    EXPECT_EQ (focus::label (focus::Role::neverDips), "Never dips");
    EXPECT_EQ (focus::label (focus::Role::crowd), "Crowd");
    // A caller that shows this setting has to supply its own text.
    EXPECT_TRUE (focus::label (focus::Role::automatic).isEmpty());
}
