/*
 * Checks planThroughPondera, which walks the desk's channels up to a given last one and looks for
 * an output to the computer and an input back for those with a usable source. What one channel
 * claims limits the next, so the order of channels decides the numbers expected here. The tests
 * alter a quiet desk and compare changes, routes and user text. Input modes are changed ahead of
 * the routing, and altsw closes the list. The last test covers setIfDifferent, which decides
 * whether a value is written.
 */
#include "PlanTestSupport.h"

#include "desk/WingPlanText.h"
#include "desk/WingThroughPlan.h"

using namespace plantest;

namespace
{
// For a pair, out and in hold its first number: outputs 2/3 with inputs 3/4 are expected as 2 and
// 3. sourceStereo tells whether the output is a pair, stereo whether the return is, and the two
// can differ.
void expectRoute (const Plan::Route& r, int channel, int out, int in, bool sourceStereo, bool stereo)
{
    EXPECT_EQ (r.channel, channel);
    EXPECT_EQ (r.out, out) << "channel " << channel;
    EXPECT_EQ (r.in, in) << "channel " << channel;
    EXPECT_EQ (r.sourceStereo, sourceStereo) << "channel " << channel;
    EXPECT_EQ (r.stereo, stereo) << "channel " << channel;
}

DeskState kickAndKeys()
{
    auto state = quietDesk();
    state.channels[0] = mic ("Kick", "LCL", 1);
    // Alt starts on another group and number, so both altgrp and altin differ from the plan and
    // have to be written.
    state.channels[0].alt = { "LCL", 10 };
    state.channels[1] = mic ("Keys", "LCL", 5, true, true);
    state.channels[1].alt = { "LCL", 11 };
    return state;
}
} // namespace

TEST (WingThroughPlan, MatchesTheWorkedExampleExactly)
{
    const auto plan = planThroughPondera (kickAndKeys(), 2);

    // A stereo return starts on an odd input, so Keys skips input 2 and gets 3/4, which must
    // become ST. Outputs have no such rule, so it takes 2/3. Output 1 needs no write of in, as it
    // already holds 1. altsw is last, after the returns are in place.
    EXPECT_EQ (changeTexts (plan), texts ({
        "/io/in/USB/3/mode = ST", "/io/in/USB/4/mode = ST",
        "/io/out/USB/1/grp = LCL",
        "/ch/1/in/conn/altgrp = USB", "/ch/1/in/conn/altin = 1", "/ch/1/in/set/srcauto = 1", "/ch/1/in/set/altsrc = 1",
        "/io/out/USB/2/grp = LCL", "/io/out/USB/2/in = 5", "/io/out/USB/3/grp = LCL", "/io/out/USB/3/in = 6",
        "/ch/2/in/conn/altgrp = USB", "/ch/2/in/conn/altin = 3", "/ch/2/in/set/srcauto = 1", "/ch/2/in/set/altsrc = 1",
        "/io/altsw = 1" }));
    EXPECT_EQ (plan.changes.front().value.type, 's');
    EXPECT_EQ (plan.changes[4].value.type, 'i');

    EXPECT_EQ (plan.lines, texts ({
        dotted ("1  Kick", stages ({ "LCL 1", "USB out 1", "Pondera", "USB in 1" })),
        dotted ("2  Keys", stages ({ "LCL 5/6", "USB out 2/3", "Pondera", "USB in 3/4" })) + "  (stereo)" }));
    EXPECT_EQ (plan.lines[0], juce::String::fromUTF8 ("1  Kick  \xc2\xb7  LCL 1 \xe2\x86\x92 USB out 1 \xe2\x86\x92 Pondera \xe2\x86\x92 USB in 1"));
    EXPECT_EQ (plan.notes, juce::StringArray ("2 USB inputs from the computer change between stereo pairs and mono"));
    EXPECT_TRUE (plan.left.isEmpty());
    ASSERT_EQ (plan.routes.size(), 2u);
    expectRoute (plan.routes[0], 1, 1, 1, false, false);
    expectRoute (plan.routes[1], 2, 2, 3, true, true);
    EXPECT_EQ (plan.channels, 2);
}

TEST (WingThroughPlan, ClampsTheLastChannel)
{
    // Zero or a negative last channel plans nothing; further down, 99 is cut to the desk's two
    // channels.
    for (int last : { 0, -3 })
    {
        const auto plan = planThroughPondera (kickAndKeys(), last);
        EXPECT_TRUE (plan.changes.empty()) << last;
        EXPECT_TRUE (plan.lines.isEmpty());
        EXPECT_EQ (plan.channels, 0);
    }

    auto small = kickAndKeys();
    small.channels.resize (2);
    EXPECT_EQ (planThroughPondera (small, 99).channels, 2);
}

TEST (WingThroughPlan, ExplainsChannelsItLeavesAlone)
{
    auto state = quietDesk ("USB", 48, 4);
    state.channels[0].name = "Spare";
    state.channels[1] = mic ("Bus", "BUS", 3);
    state.channels[2] = mic ("Track", "USB", 7);
    state.channels[3] = mic ({}, "LCL", 4);

    const auto plan = planThroughPondera (state, 4);
    EXPECT_EQ (plan.left, texts ({ dotted ("1  Spare", "no source"), dotted ("2  Bus", "BUS 3 isn't an input"),
                                               dotted ("3  Track", "plays from USB 7 (computer playback)") }));
    ASSERT_EQ (plan.lines.size(), 1);
    EXPECT_TRUE (plan.lines[0].startsWith (dotted ("4", "LCL 4")));
    // Input 7 is played by channel 3, but channel 4 is offered output 1 and input 1.
    expectRoute (plan.routes[0], 4, 1, 1, false, false);
}

TEST (WingThroughPlan, SharesAnOutputBetweenChannelsWithOneSource)
{
    auto state = quietDesk();
    state.channels[0] = mic ("Vox", "LCL", 3);
    // The source is the same as channel 1's, so output 1 serves both and its grp is written once,
    // yet each channel needs an input of its own: 1 and 2.
    state.channels[1] = mic ("Vox FX", "LCL", 3);

    const auto plan = planThroughPondera (state, 2);
    ASSERT_EQ (plan.routes.size(), 2u);
    EXPECT_EQ (plan.routes[0].out, 1);
    EXPECT_EQ (plan.routes[1].out, 1);
    EXPECT_EQ (plan.routes[1].in, 2);
    EXPECT_TRUE (plan.lines[1].contains ("USB out 1 (already)"));
    EXPECT_FALSE (plan.lines[0].contains ("(already)"));
    EXPECT_EQ (changeTexts (plan).joinIntoString ("\n").indexOf ("/io/out/USB/1/grp"),
               changeTexts (plan).joinIntoString ("\n").lastIndexOf ("/io/out/USB/1/grp"));
}

TEST (WingThroughPlan, KeepsStereoReturnsOnOddInputsAndSplitsPairsForMonoOnes)
{
    auto state = quietDesk ("USB", 8, 3);
    state.inModes = { "ST", "ST", "M", "M", "M", "M", "M", "M" };
    state.channels[0] = mic ("Gtr", "LCL", 1);               // mono: may split the stereo pair 1/2
    state.channels[1] = mic ("Pad", "LCL", 2, true, false);   // stereo channel, mono source
    state.channels[2] = mic ("Click", "LCL", 8);

    const auto plan = planThroughPondera (state, 3);
    ASSERT_EQ (plan.routes.size(), 3u);
    expectRoute (plan.routes[0], 1, 1, 1, false, false);
    // Pad needs one output for its mono source but a pair for its stereo return. A pair cannot
    // start on the even input 2, so it starts on 3.
    expectRoute (plan.routes[1], 2, 2, 3, false, true);
    EXPECT_TRUE (plan.lines[1].endsWith ("  (mono in, stereo out)"));
    // Channel 3 may take input 2: the plan has set the pair 1/2 to mono already.
    expectRoute (plan.routes[2], 3, 3, 2, false, false);

    // Splitting one pair changes inputs 1 and 2, and joining another changes 3 and 4, so four mode
    // writes lead the list and the note counts 4.
    const auto changes = changeTexts (plan);
    EXPECT_EQ (changes[0], "/io/in/USB/1/mode = M");
    EXPECT_EQ (changes[1], "/io/in/USB/2/mode = M");
    EXPECT_EQ (changes[2], "/io/in/USB/3/mode = ST");
    EXPECT_EQ (changes[3], "/io/in/USB/4/mode = ST");
    EXPECT_EQ (plan.notes[0], "4 USB inputs from the computer change between stereo pairs and mono");
}

TEST (WingThroughPlan, NeverReturnsOnAnInputTheDeskPlaysFrom)
{
    auto state = quietDesk ("USB", 4, 3);
    state.inModes = { "ST", "ST", "M", "M" };
    state.channels[0] = mic ("Playback", "USB", 1);   // plays from input 1 of a stereo pair: 1 and 2 are out
    state.channels[1] = mic ("Vox", "LCL", 1);
    state.channels[2] = mic ("Vox 2", "LCL", 2);

    const auto plan = planThroughPondera (state, 3);
    ASSERT_EQ (plan.routes.size(), 2u);
    // Output 1 is the first free output; inputs 1 and 2 are played from, so 3.
    expectRoute (plan.routes[0], 2, 1, 3, false, false);
    expectRoute (plan.routes[1], 3, 2, 4, false, false);
}

TEST (WingThroughPlan, GivesAnOutputBackWhenNoInputIsFree)
{
    // The link has two outputs for three channels. If a refused channel kept its output, channel 3
    // would find none left and be told that no output is spare, instead of that no input is free.
    auto state = quietDesk ("USB", 2, 3);
    state.channels[0] = mic ("A", "LCL", 1);
    state.channels[1] = mic ("B", "LCL", 2);
    state.channels[2] = mic ("C", "LCL", 3);
    state.channels[2].alt = { "USB", 1 };   // not through (srcauto 0), so it holds input 1 ...
    state.channels[1].alt = { "USB", 2 };   // ... and channel 2 holds input 2

    const auto plan = planThroughPondera (state, 3);
    EXPECT_EQ (plan.left, texts ({ dotted ("1  A", "no free USB input for Pondera to send it back on"),
                                               dotted ("2  B", "no free USB input for Pondera to send it back on"),
                                               dotted ("3  C", "no free USB input for Pondera to send it back on") }));
    EXPECT_TRUE (plan.changes.empty());
    EXPECT_EQ (plan.channels, 0);
}

TEST (WingThroughPlan, ReportsWhenNoOutputIsSpare)
{
    auto state = quietDesk ("USB", 3, 2);
    // This leaves outputs 1 and 3 free, but they are not adjacent. Keys is refused without using
    // up output 1, so Vox still gets it.
    state.usb[1] = { "LCL", 9 };
    state.channels[0] = mic ("Keys", "LCL", 5, true, true);   // needs two adjacent free outputs: none
    state.channels[1] = mic ("Vox", "LCL", 1);

    const auto plan = planThroughPondera (state, 2);
    EXPECT_EQ (plan.left, juce::StringArray (dotted ("1  Keys", "no spare USB output to send it to the computer")));
    ASSERT_EQ (plan.routes.size(), 1u);
    expectRoute (plan.routes[0], 2, 1, 1, false, false);
}

TEST (WingThroughPlan, KeepsTheReturnOfAChannelAlreadyThrough)
{
    auto state = quietDesk ("USB", 8, 3);
    state.usb[4] = { "LCL", 2 };
    // Vox already has its source on output 5 and returns on 7, so the plan keeps both instead of
    // choosing the lowest free numbers, and altsrc is what its channel still needs.
    state.channels[0] = through ("Vox", "LCL", 2, "USB", 7);
    state.channels[0].altsrc = 0;    // switched back to Main on the desk since
    // Input 0 does not exist, so there is no return to keep, and the channel is left out instead
    // of being given a new one.
    state.channels[1] = through ("Gtr", "LCL", 4, "USB", 0);
    state.channels[2] = mic ("Bass", "LCL", 6);

    const auto plan = planThroughPondera (state, 3);
    ASSERT_EQ (plan.routes.size(), 2u);
    expectRoute (plan.routes[0], 1, 5, 7, false, false);
    EXPECT_TRUE (plan.lines[0].contains ("USB out 5 (already)"));
    // Channel 2's output 1 is given back to channel 3.
    EXPECT_EQ (plan.left, juce::StringArray (dotted ("2  Gtr", "no free USB input for Pondera to send it back on")));
    expectRoute (plan.routes[1], 3, 1, 1, false, false);

    const auto changes = changeTexts (plan);
    EXPECT_TRUE (changes.contains ("/ch/1/in/set/altsrc = 1"));
    EXPECT_FALSE (changes.joinIntoString ("\n").contains ("/ch/1/in/conn"));
    EXPECT_FALSE (changes.joinIntoString ("\n").contains ("/io/in/"));
}

TEST (WingThroughPlan, SpeaksOfTheCardOnAModuleSlotDesk)
{
    auto state = quietDesk ("MOD", 64, 2);
    state.channels[0] = mic ("Kick", "LCL", 1);
    state.channels[1] = mic ("Track", "MOD", 3);

    const auto plan = planThroughPondera (state, 2);
    EXPECT_EQ (plan.lines[0], dotted ("1  Kick", stages ({ "LCL 1", "card out 1", "Pondera", "card in 1" })));
    EXPECT_EQ (plan.left[0], dotted ("2  Track", "plays from card 3 (computer playback)"));
    EXPECT_EQ (changeTexts (plan)[0], "/io/out/MOD/1/grp = LCL");
    EXPECT_TRUE (changeTexts (plan).contains ("/ch/1/in/conn/altgrp = MOD"));
    // Planning for MOD builds card paths without leaving this thread's group changed.
    EXPECT_EQ (currentIo(), "USB");
}

TEST (WingThroughPlan, ComparesValuesOnlyOfOneType)
{
    Plan plan;
    // The first value is what the desk has, the second what is wanted. Text is compared with case,
    // and text "1" does not equal integer 1, so /b and /c are written. In single precision 0.1f +
    // 1e-9f rounds back to 0.1f, so /d is not.
    setIfDifferent (plan, "/a", osc::Arg::integer (1), osc::Arg::integer (1));
    setIfDifferent (plan, "/b", osc::Arg::text ("USB"), osc::Arg::text ("usb"));
    setIfDifferent (plan, "/c", osc::Arg::text ("1"), osc::Arg::integer (1));
    setIfDifferent (plan, "/d", osc::Arg::real (0.1f), osc::Arg::real (0.1f + 1e-9f));
    setIfDifferent (plan, "/e", osc::Arg::real (0.1f), osc::Arg::real (0.2f));
    // The helper prints a real without its fraction, so the wanted 0.2 shows as 0.
    EXPECT_EQ (changeTexts (plan), texts ({ "/b = usb", "/c = 1", "/e = 0" }));
}
