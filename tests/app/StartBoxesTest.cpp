// The words start-up puts in front of a user whose autosave did not read:
// which files were kept where, what the room hears now, and after an unclean
// exit what was held back and how to start it.

#include "app/core/StartBoxes.h"

#include <gtest/gtest.h>

namespace
{
using namespace cindral::shell;

// The starting point most cases copy before changing a field or two: every channel reaches Main
// with faders at unity. Outputs count from zero here and from one in the sentence, so 0 and 1 read
// as "outputs 1-2".
HeardFacts mixing (int channels)
{
    HeardFacts f;
    f.channels = f.toMain = channels;
    f.mixesInPondera = true;
    f.unityFaders = true;
    f.mainOutLeft = 0;
    f.mainOutRight = 1;
    return f;
}

TEST (StartBoxes, WhatIsHeardSaysWhereTheInputsGo)
{
    struct Case
    {
        const char* what;
        HeardFacts facts;
        const char* sentence;
    };
    auto lowered = mixing (32);
    lowered.unityFaders = false;
    auto muted = mixing (32);
    muted.mainMuted = true;
    // Left output 6 reads as "output 7", and -1 on the right means there is no second output,
    // which turns the pair into a single one. With toMain below channels the sentence gives both
    // numbers, "5 of the 32", instead of "all 32".
    auto some = mixing (32);
    some.mixesInPondera = false;
    some.toMain = 5;
    some.mainOutLeft = 6;
    some.mainOutRight = -1;
    // Built from the defaults rather than from mixing(), so no Main routing is filled in; oneToOne
    // alone has to bring up the desk sentence.
    HeardFacts desk;
    desk.channels = 32;
    desk.oneToOne = true;
    // The routing below is still the full mix, yet the expected sentence mentions none of it: held
    // outputs take precedence over everything else.
    auto held = mixing (32);
    held.outputsHeld = true;

    const Case cases[] {
        { "the empty mix in mixer mode", mixing (32),
          "What you hear now: all 32 inputs go to Main L/R at 0 dB, and Main plays on outputs 1-2." },
        { "one channel", mixing (1), "What you hear now: the input goes to Main L/R at 0 dB, and Main plays on outputs 1-2." },
        { "faders down somewhere", lowered, "What you hear now: all 32 inputs go to Main L/R, and Main plays on outputs 1-2." },
        { "Main muted", muted, "What you hear now: all 32 inputs go to Main L/R at 0 dB, and Main is muted." },
        { "some channels, one output", some, "What you hear now: 5 of the 32 inputs go to Main L/R at 0 dB, and Main plays on output 7." },
        { "plug-ins on a desk", desk,
          "What you hear now: every input comes back on its own output, before its fader; nothing goes to Main." },
        { "outputs held for a desk", held, "Every output is held silent for now." },
        { "no channels", HeardFacts {}, "What you hear now: nothing goes to Main L/R." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (whatIsHeard (c.facts), c.sentence) << c.what;
}

TEST (StartBoxes, BothGenerationsDamagedNamesBothAndSaysWhatIsHeard)
{
    // Nothing is created on disk in this test, so the box has to take file names and folder from
    // the paths alone.
    const auto data = juce::File ("/home/sam/.config/Halvo Audio/Pondera");
    DamagedAutosave found;
    found.damaged = 2;
    found.keptAside.add (data.getChildFile ("Autosave unreadable 2026-12-17 09-30-00.pondera"));
    found.keptAside.add (data.getChildFile ("Autosave previous unreadable 2026-12-17 09-30-00.pondera"));
    found.heard = whatIsHeard (mixing (32));

    const auto box = damagedAutosaveBox (found);
    EXPECT_EQ (box.title, "Couldn't restore your session");
    EXPECT_EQ (box.text, "Neither autosaved session is a Pondera session, so Pondera started with an empty mix.\n\n"
                         "What you hear now: all 32 inputs go to Main L/R at 0 dB, and Main plays on outputs 1-2.\n\n"
                         "The damaged files were kept as \"Autosave unreadable 2026-12-17 09-30-00.pondera\" and "
                         "\"Autosave previous unreadable 2026-12-17 09-30-00.pondera\" in /home/sam/.config/Halvo Audio/Pondera.");

    // box was built before this change, so the comparison shows that safeMode adds nothing while
    // olderRestored is unset.
    found.safeMode = true;
    EXPECT_EQ (damagedAutosaveBox (found).text, box.text) << "nothing came back, so nothing is held back";

    // damaged counts both files although just one could be moved: one in keptAside plus one in
    // notMoved. The file left in place gets a closing paragraph of its own, with its folder.
    DamagedAutosave one;
    one.keptAside.add (data.getChildFile ("Autosave unreadable 2026-12-17 09-30-00.pondera"));
    one.notMoved.add (data.getChildFile ("Autosave previous.pondera"));
    one.damaged = 2;
    EXPECT_TRUE (damagedAutosaveBox (one).text.endsWith ("\n\n\"Autosave previous.pondera\" in /home/sam/.config/Halvo Audio/Pondera couldn't be moved aside."))
        << damagedAutosaveBox (one).text;
}

TEST (StartBoxes, AnEarlierGenerationAfterAnUncleanExitSaysThePluginsAreHeldBack)
{
    DamagedAutosave found;
    // JUCE counts months from zero, so 11 is December. The final false reads the fields as UTC,
    // and the text below expects the same 21:40:00; a box formatting in local time would match
    // only on a machine running at UTC.
    found.olderRestored = juce::Time (2026, 11, 16, 21, 40, 0, 0, false);
    found.keptAside.add (juce::File ("/data/Autosave unreadable 2026-12-17 09-30-00.pondera"));
    // A marker text: if the box used heard even though an earlier mix was restored, "not said"
    // would turn up in it and fail the check below.
    found.heard = "not said: the mix came back";

    const auto clean = damagedAutosaveBox (found);
    EXPECT_EQ (clean.title, "Restored an earlier autosave");
    EXPECT_TRUE (clean.text.startsWith ("The newest autosaved session was damaged, so Pondera restored the one before it, saved 16 Dec 2026 at 21:40:00."));
    EXPECT_FALSE (clean.text.contains ("held back"));
    EXPECT_FALSE (clean.text.contains ("not said"));

    // Only this flag differs between the two boxes, so the plug-in notice must be a pure addition
    // after the unchanged clean text.
    found.safeMode = true;
    const auto unclean = damagedAutosaveBox (found);
    EXPECT_TRUE (unclean.text.startsWith (clean.text));
    EXPECT_TRUE (unclean.text.endsWith ("\n\nPondera didn't close normally last time, so third-party plugins are held back for safety. "
                                        "Click SAFE MODE in the top bar when you're ready to start them."))
        << unclean.text;
    EXPECT_TRUE (recoveredSessionBox().text.endsWith ("Click SAFE MODE in the top bar when you're ready to start them."))
        << "the same way to start them as the plain recovery box gives";
}
} // namespace
