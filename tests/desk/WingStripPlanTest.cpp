/*
 * Checks planFromPondera, which turns a desk snapshot and a list of strips (where Pondera listens
 * and where it returns) into ordered changes plus text for the user. Most tests start from band(),
 * a small desk whose channels cover usable, off and playback sources. A strip runs through checks
 * in a fixed order and stops at the first failure, with or without a line in left. Outputs claimed
 * by earlier strips count as taken, while channel settings are compared with the snapshot alone.
 */
#include "PlanTestSupport.h"

#include "desk/WingStripPlan.h"

using namespace plantest;

namespace
{
// The arguments put both numbers ahead of both stereo flags, while Strip pairs each number with
// its flag, so the body reorders them.
Strip strip (int channel, const juce::String& name, int listensTo, int returnsOn, bool listensStereo = false, bool returnsStereo = false)
{
    return { channel, name, listensTo, listensStereo, returnsOn, returnsStereo };
}

DeskState band()
{
    // Eight USB channels and six desk channels set the limits used below: output 9 and channel 7
    // are out of range.
    auto state = quietDesk ("USB", 8, 6);
    state.channels[0] = mic ("Kick", "LCL", 1);
    state.channels[1] = mic ("Keys", "A", 5, true, true);
    state.channels[2] = mic ("Track", "USB", 7, true);   // plays from inputs 7 and 8
    state.channels[3] = mic ("Vox", "LCL", 4);
    state.channels[4] = mic ("Spare", "OFF", 1);
    state.channels[5] = mic ("Gtr", "LCL", 6);
    // Output 3 is busy with LCL 7, which no channel here has as its source, so a strip that
    // listens there clashes.
    state.usb[2] = { "LCL", 7 };
    return state;
}
} // namespace

TEST (WingStripPlan, AnEmptyStripListGivesAnEmptyPlan)
{
    const auto plan = planFromPondera (band(), {});
    EXPECT_TRUE (plan.changes.empty());
    EXPECT_TRUE (plan.lines.isEmpty() && plan.left.isEmpty() && plan.notes.isEmpty());
    EXPECT_EQ (plan.channels, 0);
}

TEST (WingStripPlan, PlansMatchingStripsInTheOrderGiven)
{
    const auto plan = planFromPondera (band(), { strip (4, "Lead", 2, 3), strip (1, "BD", 1, 1) });

    // Strips keep the order given, so channel 4 comes before channel 1. Channel 1 has no altin
    // change, since its Alt source already holds number 1. The global altsw comes last, so the
    // desk does not switch to returns that are not set up yet.
    EXPECT_EQ (changeTexts (plan), texts ({
        "/io/out/USB/2/grp = LCL", "/io/out/USB/2/in = 4",
        "/ch/4/in/conn/altgrp = USB", "/ch/4/in/conn/altin = 3", "/ch/4/in/set/srcauto = 1", "/ch/4/in/set/altsrc = 1",
        "/io/out/USB/1/grp = LCL", "/io/out/USB/1/in = 1",
        "/ch/1/in/conn/altgrp = USB", "/ch/1/in/set/srcauto = 1", "/ch/1/in/set/altsrc = 1",
        "/io/altsw = 1" }));
    EXPECT_EQ (plan.lines, texts ({ dotted ("4  Vox", stages ({ "LCL 4", "USB out 2", "Lead", "USB in 3" })),
                                                dotted ("1  Kick", stages ({ "LCL 1", "USB out 1", "BD", "USB in 1" })) }));
    ASSERT_EQ (plan.routes.size(), 2u);
    EXPECT_EQ (plan.routes[0].channel, 4);
    EXPECT_EQ (plan.routes[0].out, 2);
    EXPECT_EQ (plan.routes[0].in, 3);
    EXPECT_EQ (plan.channels, 2);
}

TEST (WingStripPlan, RunsItsChecksInOrderAndExplainsTheFirstThatFails)
{
    struct Case
    {
        const char* what;
        Strip strip;
        const char* left;  ///< empty: no line at all
    };
    // The rows follow the order of the checks: channel, Main source, return, output. On this
    // 8-channel link a stereo return on 8 would need 9, and one on 6 covers 6 and 7, where 7 is
    // Track's playback. Rows with an empty text are dropped silently.
    const Case cases[] = {
        { "a channel beyond the desk", strip (7, "X", 1, 1), "" },
        { "channel 0", strip (0, "X", 1, 1), "" },
        { "a source that is no input", strip (5, "X", 1, 1), "5  Spare  \xc2\xb7  its Main source isn't an input" },
        { "computer playback as source", strip (3, "X", 1, 1), "3  Track  \xc2\xb7  its Main source isn't an input" },
        { "a return below 1", strip (1, "X", 1, 0), "1  Kick  \xc2\xb7  Pondera returns on a channel the WING's USB doesn't have" },
        { "a stereo return past the end", strip (1, "X", 1, 8, false, true), "1  Kick  \xc2\xb7  Pondera returns on a channel the WING's USB doesn't have" },
        { "a return the desk plays from", strip (1, "X", 1, 7), "1  Kick  \xc2\xb7  Pondera returns on USB 7, which the desk already plays from" },
        { "the second half of a stereo playback", strip (1, "X", 1, 8), "1  Kick  \xc2\xb7  Pondera returns on USB 8, which the desk already plays from" },
        { "a stereo return overlapping playback", strip (2, "X", 1, 6, false, true), "2  Keys  \xc2\xb7  Pondera returns on USB 6/7, which the desk already plays from" },
        { "an output off the link", strip (1, "X", 9, 1), "" },
        { "an output carrying another source", strip (1, "X", 3, 1), "1  Kick  \xc2\xb7  USB out 3 sends LCL 7 (left alone); Pondera's input for it would cut that" },
    };
    for (const auto& c : cases)
    {
        const auto plan = planFromPondera (band(), { c.strip });
        EXPECT_EQ (plan.left.joinIntoString ("|"), juce::String::fromUTF8 (c.left)) << c.what;
        EXPECT_EQ (plan.channels, 0) << c.what;
        EXPECT_TRUE (plan.changes.empty()) << c.what;
        EXPECT_TRUE (plan.notes.isEmpty()) << c.what;
    }
}

TEST (WingStripPlan, WarnsAboutAMonoStereoMismatchButPlansAnyway)
{
    auto plan = planFromPondera (band(), { strip (2, "Keys", 1, 1, true, false) });
    EXPECT_EQ (plan.notes, juce::StringArray (dotted ("2  Keys", "the desk channel is stereo but Pondera returns mono: change one of them to match")));
    EXPECT_EQ (plan.channels, 1);
    EXPECT_EQ (plan.lines[0], dotted ("2  Keys", stages ({ "A 5/6", "USB out 1/2", "Keys", "USB in 1" })));

    // The warning stays even when the strip goes no further.
    plan = planFromPondera (band(), { strip (1, "Kick", 0, 1, false, true) });
    EXPECT_EQ (plan.notes, juce::StringArray (dotted ("1  Kick", "the desk channel is mono but Pondera returns stereo: change one of them to match")));
    EXPECT_EQ (plan.channels, 0);
}

TEST (WingStripPlan, AStereoStripThatCannotGetItsSecondOutputKeepsOnlyTheFirstOutputsChanges)
{
    // Keys needs two adjacent outputs. From 8 the second would be 9, past the link; from 2 it
    // would be 3, which is busy. The first output's changes are in the plan by then and stay, but
    // no channel or altsw change follows.
    for (const auto& s : { strip (2, "Keys", 8, 1, true, true), strip (2, "Keys", 2, 1, true, true) })
    {
        const auto plan = planFromPondera (band(), { s });
        const auto o = juce::String (s.listensTo);
        EXPECT_EQ (changeTexts (plan), texts ({ "/io/out/USB/" + o + "/grp = A", "/io/out/USB/" + o + "/in = 5" }));
        EXPECT_EQ (plan.channels, 0);
        EXPECT_TRUE (plan.routes.empty());
    }
    // Output 3 carries LCL 7: the second case names it.
    const auto plan = planFromPondera (band(), { strip (2, "Keys", 2, 1, true, true) });
    EXPECT_EQ (plan.left, juce::StringArray (dotted ("2  Keys", "USB out 3 sends LCL 7 (left alone); Pondera's input for it would cut that")));
}

TEST (WingStripPlan, LeavesAnOutputAlreadyCarryingTheSourceAsItIs)
{
    auto state = band();
    // Output 5 carries Kick's source, and the Alt source and srcauto are as the strip needs them,
    // which leaves altsrc and altsw to write.
    state.usb[4] = { "LCL", 1 };
    state.channels[0].alt = { "USB", 2 };
    state.channels[0].srcauto = 1;
    const auto plan = planFromPondera (state, { strip (1, "Kick", 5, 2) });
    EXPECT_EQ (changeTexts (plan), texts ({ "/ch/1/in/set/altsrc = 1", "/io/altsw = 1" }));
}

TEST (WingStripPlan, AnOutputClaimedEarlierInThePlanIsTaken)
{
    // Both strips listen to output 1, which is off on the desk: the first
    // claims it for Kick, so Vox must not overwrite it (Kick's channel would
    // otherwise send Vox's microphone to the computer).
    const auto plan = planFromPondera (band(), { strip (1, "Kick", 1, 1), strip (4, "Vox", 1, 2) });
    EXPECT_EQ (plan.channels, 1);
    EXPECT_EQ (plan.left, juce::StringArray (dotted ("4  Vox", "USB out 1 sends LCL 1 (left alone); Pondera's input for it would cut that")));
    EXPECT_EQ (changeTexts (plan).joinIntoString ("\n").indexOf ("/io/out/USB/1/in = 4"), -1);

    // Two strips of channels with the same source may share the output.
    auto state = band();
    // Channel 6 now has Kick's source, so the second strip finds output 1 carrying what it wants.
    // Equal first and last positions below mean that the grp write is not repeated.
    state.channels[5] = mic ("Kick 2", "LCL", 1);
    const auto shared = planFromPondera (state, { strip (1, "Kick", 1, 1), strip (6, "Kick 2", 1, 2) });
    EXPECT_EQ (shared.channels, 2);
    EXPECT_EQ (changeTexts (shared).joinIntoString ("\n").indexOf ("/io/out/USB/1/grp"),
               changeTexts (shared).joinIntoString ("\n").lastIndexOf ("/io/out/USB/1/grp"));
}

TEST (WingStripPlan, TwoStripsForOneChannelBothCompareWithTheSnapshot)
{
    // The second strip is compared with the desk as read, not with the first strip's changes, so
    // altgrp is written twice and altin gets both 3 and 4. The count is of strips here: 2 for one
    // channel.
    const auto plan = planFromPondera (band(), { strip (1, "Kick", 1, 3), strip (1, "Kick", 1, 4) });
    EXPECT_EQ (plan.channels, 2);
    const auto changes = changeTexts (plan);
    EXPECT_TRUE (changes.contains ("/ch/1/in/conn/altin = 3"));
    EXPECT_TRUE (changes.contains ("/ch/1/in/conn/altin = 4"));
    const auto all = changes.joinIntoString ("\n");
    EXPECT_NE (all.indexOf ("/ch/1/in/conn/altgrp = USB"), all.lastIndexOf ("/ch/1/in/conn/altgrp = USB"));
}

TEST (WingStripPlan, SpeaksOfTheCardOnAModuleSlotDesk)
{
    auto state = quietDesk ("MOD", 64, 2);
    state.channels[0] = mic ("Kick", "LCL", 1);
    // Channel 2 has no name, so its label is the bare number. Its source is refused before the
    // return on 99, beyond the 64 card channels, is looked at.
    const auto plan = planFromPondera (state, { strip (1, "BD", 1, 1), strip (2, "X", 1, 99) });
    EXPECT_EQ (plan.lines[0], dotted ("1  Kick", stages ({ "LCL 1", "card out 1", "BD", "card in 1" })));
    EXPECT_EQ (changeTexts (plan)[0], "/io/out/MOD/1/grp = LCL");
    EXPECT_TRUE (changeTexts (plan).contains ("/ch/1/in/conn/altgrp = MOD"));
    EXPECT_EQ (plan.left, juce::StringArray (dotted ("2", "its Main source isn't an input")));
}
