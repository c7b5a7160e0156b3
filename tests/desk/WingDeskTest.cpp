#include "PlanTestSupport.h"
#include "StandInFixture.h"

#include "desk/DeskDriver.h"
#include "desk/PlanApply.h"
#include "desk/WingIds.h"

using namespace plantest;
using cindral::remote::make;
using deskstandin::setWingChannel;
using deskstandin::setWingOutput;

namespace
{
// Each change gets the value 1, so a test built on this can only depend on the paths and the
// channel count.
Plan planWith (int channels, std::initializer_list<const char*> paths)
{
    Plan plan;
    plan.channels = channels;
    for (const auto* p : paths)
        plan.changes.push_back ({ p, osc::Arg::integer (1) });
    return plan;
}
} // namespace

// An unknown name must still give a usable driver, the plain WING one. The two computer links
// differ in their wording and settings prefix, while the port, channel range and switch path are
// the same.
TEST (WingDesk, DescribesItselfPerComputerLink)
{
    const auto usb = make ("WING");
    const auto card = make ("WING card");
    const auto unknown = make ("Mystery desk");

    EXPECT_EQ (usb->family(), "WING");
    EXPECT_EQ (card->family(), "WING card");
    EXPECT_EQ (unknown->family(), "WING");
    EXPECT_EQ (usb->settingsPrefix(), "wing");
    EXPECT_EQ (card->settingsPrefix(), "wingcard");
    EXPECT_EQ (usb->ioWord(), "USB");
    EXPECT_EQ (card->ioWord(), "Card");
    for (const auto* d : { usb.get(), card.get() })
    {
        EXPECT_EQ (d->port(), 2223);
        EXPECT_EQ (d->numChannels(), 40);
        EXPECT_EQ (d->lastChannelChoices().size(), 40);
        EXPECT_EQ (d->lastChannelChoices().getFirst(), 1);
        EXPECT_EQ (d->lastChannelChoices().getLast(), 40);
        EXPECT_EQ (d->switchPath(), "/io/altsw");
        EXPECT_EQ (d->bypassHelp(), "On the WING: SETUP > Audio > Input Select > Main.");
        EXPECT_EQ (d->ipHelp(), "on the WING: SETUP > Network");
    }
    // This is the whole text for USB and the exact beginning of the card text, so a change to the
    // shared sentences has to show up in both.
    const juce::String first ("Each mic stays the channel's Main source. Pondera becomes its Alt source, and the WING switches to Alt.");
    EXPECT_EQ (usb->throughDetail(), first);
    EXPECT_EQ (card->throughDetail(), first + " Audio goes over the option card: route the card and this computer to each other in SoundGrid Studio (or Dante Controller).");
}

// Only sources that can be sent to the computer count. A channel fed from the computer link itself
// or from OFF is passed over, and a desk with nothing to route gives 0.
TEST (WingDesk, SuggestsTheLastChannelWithARoutableSource)
{
    const auto driver = make ("WING");
    auto state = quietDesk();
    EXPECT_EQ (driver->suggestedLast (state.toTree()), 0);

    state.channels[2] = mic ("Vox", "LCL", 3);
    state.channels[31] = mic ("Pad", "A", 9);
    // Fills 33 to 40 with sources that don't count: 33 gets OFF, 34 gets USB, and so on. The
    // search has to step back over all eight to reach channel 32.
    for (int n = 33; n <= 40; ++n)
        state.channels[(size_t) n - 1] = mic ("Track", n % 2 == 0 ? "USB" : "OFF", n);
    EXPECT_EQ (driver->suggestedLast (state.toTree()), 32);
    EXPECT_FALSE (driver->isSwitchedThrough (state.toTree()));
    // Nothing else changes between the two checks, so the desk-wide switch alone decides the
    // answer; no channel has been routed here.
    state.altsw = 1;
    EXPECT_TRUE (driver->isSwitchedThrough (state.toTree()));
}

// Two conditions must hold together: the plan counts at least one channel, and its changes touch
// nothing but the desk-wide switch and the channels' altsrc. An empty change list passes with one
// channel, while a lone switch write fails with none.
TEST (WingDesk, KnowsAPlanThatOnlySwitches)
{
    const auto driver = make ("WING");
    EXPECT_TRUE (driver->onlySwitches (planWith (2, { "/io/altsw", "/ch/3/in/set/altsrc" })));
    EXPECT_TRUE (driver->onlySwitches (planWith (1, {})));
    EXPECT_FALSE (driver->onlySwitches (planWith (0, { "/io/altsw" })));
    EXPECT_FALSE (driver->onlySwitches (planWith (2, { "/io/altsw", "/ch/3/in/conn/altin" })));
    EXPECT_FALSE (driver->onlySwitches (planWith (2, { "/io/out/USB/1/grp" })));
}

TEST (WingDesk, PlansASwitchWithoutRewiring)
{
    auto state = quietDesk();
    state.channels[0] = mic ("Kick", "LCL", 1);
    state.channels[2] = mic ("Vox", "LCL", 3);
    // Channel 10 has a routable source but lies past the limit of 8 passed below, so it must
    // appear in neither plan and not in the count of 2.
    state.channels[9] = mic ("Late", "LCL", 10);

    const auto driver = make ("WING");
    const auto off = driver->planSwitch (state.toTree(), 8, false);
    // The desk-wide switch comes first here, in both directions, unlike a through plan, which ends
    // with it.
    EXPECT_EQ (changeTexts (off), texts ({ "/io/altsw = 0", "/ch/1/in/set/altsrc = 0", "/ch/3/in/set/altsrc = 0" }));
    EXPECT_EQ (off.channels, 2);
    EXPECT_TRUE (off.lines.isEmpty());

    // Both plans come from the same unchanged state and both hold all three writes, so planSwitch
    // doesn't leave out values the desk already has.
    const auto on = driver->planSwitch (state.toTree(), 8, true);
    EXPECT_EQ (changeTexts (on), texts ({ "/io/altsw = 1", "/ch/1/in/set/altsrc = 1", "/ch/3/in/set/altsrc = 1" }));
}

// A restore writes the differences between two snapshots, framed by the desk-wide switch: input
// modes, then outputs, then channels.
TEST (WingDesk, PlansARestoreInItsOrder)
{
    const auto driver = make ("WING");
    auto original = quietDesk ("USB", 4, 3);
    original.altsw = 0;
    original.channels[0] = mic ("Kick", "LCL", 1);
    original.channels[1] = mic ("Vox", "LCL", 2);

    // With nothing to put back, the two switch writes still remain, and no channel is counted.
    const auto same = driver->planRestore (original.toTree(), original.toTree());
    EXPECT_EQ (changeTexts (same), texts ({ "/io/altsw = 0", "/io/altsw = 0" }));
    EXPECT_EQ (same.channels, 0);

    auto current = original;
    current.altsw = 1;
    // Output 1 differs only in its group, as its input is 1 before and after, yet the plan writes
    // both values. An output is put back as a whole once either part differs.
    current.usb[0] = { "LCL", 1 };
    current.usb[2] = { "LCL", 2 };
    // Inputs 1, 3 and 4 differ from the original and input 2 doesn't. The modes are written back
    // from the highest input down: 4, 3, 1.
    current.inModes = { "ST", "M", "ST", "ST" };
    current.channels[0].alt = { "USB", 1 };
    current.channels[0].srcauto = 1;
    current.channels[0].altsrc = 1;
    current.channels[1].altsrc = 1;
    current.channels[1].stereo = true; // never restored

    const auto plan = driver->planRestore (original.toTree(), current.toTree());
    EXPECT_EQ (changeTexts (plan), texts ({
        "/io/altsw = 0",
        "/io/in/USB/4/mode = M", "/io/in/USB/3/mode = M", "/io/in/USB/1/mode = M",
        "/io/out/USB/1/grp = OFF", "/io/out/USB/1/in = 1", "/io/out/USB/3/grp = OFF", "/io/out/USB/3/in = 1",
        "/ch/1/in/conn/altgrp = OFF", "/ch/1/in/set/srcauto = 0", "/ch/1/in/set/altsrc = 0",
        "/ch/2/in/set/altsrc = 0",
        "/io/altsw = 0" }));
    // Channel 2 counts because of its altsrc alone; its changed stereo flag adds no write.
    EXPECT_EQ (plan.channels, 2);
}

// A strip's listening input is found by looking for the channel's main source among the outputs to
// the computer. Channel 1 uses LCL 1, which sits in the second output entry, so it listens to 2
// while returning on 1.
TEST (WingDesk, MirrorsTheDeskIntoStripsAndNames)
{
    const auto driver = make ("WING");
    auto state = quietDesk ("USB", 8, 5);
    state.channels[0] = through ("", "LCL", 1, "USB", 1);
    state.channels[1] = through ("Keys", "A", 5, "USB", 3, true);
    state.channels[2] = through ("Vox", "LCL", 7, "USB", 5);   // not sent to the computer
    state.channels[3] = mic ("Bass", "LCL", 4);               // not through: skipped
    state.channels[4] = mic ("Spare", "LCL", 8);
    state.usb[1] = { "LCL", 1 };
    state.usb[4] = { "A", 5 };
    state.usb[5] = { "A", 6 };
    state.usb[6] = { "LCL", 4 };
    // No channel uses LCL 99, so output 8 must end up without a name.
    state.usb[7] = { "LCL", 99 };

    juce::StringArray problems;
    const auto strips = driver->strips (state.toTree(), problems);
    ASSERT_EQ (strips.size(), 2u);
    EXPECT_EQ (strips[0].channel, 1);
    EXPECT_EQ (strips[0].name, "Ch 1");
    EXPECT_EQ (strips[0].listensTo, 2);
    EXPECT_EQ (strips[0].returnsOn, 1);
    EXPECT_FALSE (strips[0].listensStereo);
    EXPECT_EQ (strips[1].name, "Keys");
    EXPECT_EQ (strips[1].listensTo, 5);
    EXPECT_TRUE (strips[1].listensStereo);
    EXPECT_EQ (strips[1].returnsOn, 3);
    EXPECT_TRUE (strips[1].returnsStereo);
    // A channel that is through but whose source reaches no output gives a problem line instead of
    // a strip; the other strips are still returned.
    EXPECT_EQ (problems, juce::StringArray (dotted ("3  Vox", "LCL 7 isn't sent to the computer on any USB out")));

    const auto names = driver->names (state.toTree());
    // The names are keyed by output and need no through routing, so Bass is listed. A 6 is the
    // partner of the stereo source A 5 and gets "Keys R". Output 2 is missing because channel 1
    // has no name of its own: "Ch 1" is made up for the strip only.
    const std::map<int, juce::String> expected { { 5, "Keys" }, { 6, "Keys R" }, { 7, "Bass" } };
    EXPECT_EQ (names, expected);
}

using WingDeskOnTheNetwork = StandInTest;

// One full round trip: read, route, plan again, switch off, restore, and compare with the first
// snapshot.
TEST_F (WingDeskOnTheNetwork, RoutesThroughAndRestoresTheDeskAsItWas)
{
    setWingChannel (*desk, 1, { "Kick", "LCL", 1, "LCL", 10, 0, 0, "M" });
    setWingChannel (*desk, 2, { "Keys", "LCL", 5, "LCL", 11, 0, 0, "ST" });
    // The mode of the source input is stored apart from the channel's own mode, so a stereo
    // channel on a stereo source needs both set.
    deskstandin::setWingInputMode (*desk, "LCL", 5, "ST");

    const auto driver = make ("WING");
    juce::ValueTree original;
    juce::String error;
    ASSERT_TRUE (driver->read (*link, original, error, {})) << error;
    EXPECT_TRUE (original.hasType (cindral::wing::ids::wingRouting));
    EXPECT_EQ (driver->suggestedLast (original), 2);

    auto plan = driver->planThrough (original, driver->suggestedLast (original));
    ASSERT_EQ (plan.channels, 2);
    juce::StringArray problems;
    EXPECT_TRUE (driver->applyThrough (*link, plan, original, problems, {})) << problems.joinIntoString ("\n");

    juce::ValueTree after;
    ASSERT_TRUE (driver->read (*link, after, error, {})) << error;
    EXPECT_TRUE (driver->isSwitchedThrough (after));

    // Planning again on the routed desk changes nothing but the switch.
    const auto again = driver->planThrough (after, 2);
    EXPECT_EQ (changeTexts (again), texts ({ "/io/altsw = 1" }));
    EXPECT_TRUE (again.lines[0].contains ("(already)"));
    // A plan without channels wouldn't pass as switching only, so channels that are already routed
    // must still be counted.
    EXPECT_TRUE (driver->onlySwitches (again));

    // Someone flips channel 2 back on the desk: only that switch returns.
    link->set ("/ch/2/in/set/altsrc", osc::Arg::integer (0));
    juce::ValueTree flipped;
    ASSERT_TRUE (driver->read (*link, flipped, error, {})) << error;
    EXPECT_EQ (changeTexts (driver->planThrough (flipped, 2)), texts ({ "/ch/2/in/set/altsrc = 1", "/io/altsw = 1" }));

    // Desk only, then back through, without rewiring.
    ASSERT_TRUE (cindral::wing::apply (*link, driver->planSwitch (original, 2, false), problems, {}));
    EXPECT_EQ (desk->value ("/io/altsw").i, 0);
    EXPECT_EQ (desk->value ("/ch/1/in/set/altsrc").i, 0);

    // The restore only writes what differs from this snapshot, so it has to be taken after the
    // last change. An older one could leave out values that still need putting back.
    juce::ValueTree current;
    ASSERT_TRUE (driver->read (*link, current, error, {})) << error;
    ASSERT_TRUE (cindral::wing::apply (*link, driver->planRestore (original, current), problems, {}))
        << problems.joinIntoString ("\n");

    juce::ValueTree restored;
    ASSERT_TRUE (driver->read (*link, restored, error, {})) << error;
    // Compares the whole tree, so a value that is read but not put back fails here, even if no
    // other line checks it.
    EXPECT_TRUE (restored.isEquivalentTo (original)) << restored.toXmlString() << original.toXmlString();
}

TEST_F (WingDeskOnTheNetwork, AcceptsAReturnTheDeskMovedToAFreeInput)
{
    setWingChannel (*desk, 1, { "Kick", "LCL", 1, "LCL", 10, 0, 0, "M" });
    // Stores 9 when the driver writes its planned input, so the value read back differs from the
    // one sent.
    desk->storeInsteadOnSet ("/ch/1/in/conn/altin", osc::Arg::integer (9));

    const auto driver = make ("WING");
    juce::ValueTree state;
    juce::String error;
    ASSERT_TRUE (driver->read (*link, state, error, {})) << error;
    auto plan = driver->planThrough (state, 1);
    ASSERT_EQ (plan.routes.size(), 1u);
    ASSERT_EQ (plan.routes[0].in, 1);

    juce::StringArray problems;
    EXPECT_TRUE (driver->applyThrough (*link, plan, state, problems, {})) << problems.joinIntoString ("\n");
    // applyThrough takes over the input the desk chose, 9 instead of 1, in the route and in its
    // text line. That is why the plan can't be const.
    EXPECT_EQ (plan.routes[0].in, 9);
    EXPECT_TRUE (plan.lines[0].endsWith ("USB in 9")) << plan.lines[0];
}

TEST_F (WingDeskOnTheNetwork, ReportsAReturnMovedOntoAnInputInUse)
{
    // Channel 2 is stereo; the desk moves its return to input 1, whose pair
    // partner 2 is the return of channel 1 ... which the plan put on input 1.
    setWingChannel (*desk, 1, { "Kick", "LCL", 1, "OFF", 1, 0, 0, "M" });
    setWingChannel (*desk, 2, { "Keys", "LCL", 5, "OFF", 1, 0, 0, "ST" });
    deskstandin::setWingInputMode (*desk, "LCL", 5, "ST");
    desk->storeInsteadOnSet ("/ch/2/in/conn/altin", osc::Arg::integer (1));

    const auto driver = make ("WING");
    juce::ValueTree state;
    juce::String error;
    ASSERT_TRUE (driver->read (*link, state, error, {})) << error;
    auto plan = driver->planThrough (state, 2);
    ASSERT_EQ (plan.routes.size(), 2u);
    // Channel 1 takes input 1. The stereo return then starts at 3, to cover 3 and 4, and leaves
    // input 2 free.
    ASSERT_EQ (plan.routes[1].in, 3);
    // A copy, because applyThrough may rewrite the lines of the plan.
    const auto lineBefore = plan.lines[1];

    juce::StringArray problems;
    EXPECT_FALSE (driver->applyThrough (*link, plan, state, problems, {}));
    EXPECT_EQ (problems, texts ({ "/ch/2/in/conn/altin (wanted 3, the WING has 1)",
                                  "/ch/2/in/conn/altin (the WING moved it to USB 1, which is already in use)" }));
    // A refused move leaves the route and its line as planned, unlike an accepted one, which
    // rewrites both.
    EXPECT_EQ (plan.routes[1].in, 3);
    EXPECT_EQ (plan.lines[1], lineBefore);
}

// Only the first input of the pair is moved, from 1 to 5. The partner follows from it, so the text
// must change from 1/2 to 5/6 as a whole.
TEST_F (WingDeskOnTheNetwork, CorrectsTheWholePairOfAMovedStereoReturn)
{
    setWingChannel (*desk, 1, { "Keys", "LCL", 5, "LCL", 10, 0, 0, "ST" });
    deskstandin::setWingInputMode (*desk, "LCL", 5, "ST");
    desk->storeInsteadOnSet ("/ch/1/in/conn/altin", osc::Arg::integer (5));

    const auto driver = make ("WING");
    juce::ValueTree state;
    juce::String error;
    ASSERT_TRUE (driver->read (*link, state, error, {})) << error;
    auto plan = driver->planThrough (state, 1);
    ASSERT_TRUE (plan.lines[0].contains ("USB in 1/2"));

    juce::StringArray problems;
    EXPECT_TRUE (driver->applyThrough (*link, plan, state, problems, {})) << problems.joinIntoString ("\n");
    EXPECT_EQ (plan.routes[0].in, 5);
    EXPECT_TRUE (plan.lines[0].contains ("USB in 5/6  (stereo)")) << plan.lines[0];
}

class WingCardOnTheNetwork : public StandInTest
{
protected:
    juce::String io() const override { return "MOD"; }
};

TEST_F (WingCardOnTheNetwork, ReadsAndRoutesOverTheCard)
{
    setWingChannel (*desk, 1, { "Kick", "LCL", 1, "LCL", 10, 0, 0, "M" });
    desk->storeInsteadOnSet ("/ch/1/in/conn/altin", osc::Arg::integer (2));

    const auto driver = make ("WING card");
    juce::ValueTree state;
    juce::String error;
    ASSERT_TRUE (driver->read (*link, state, error, {})) << error;
    EXPECT_EQ (state.getProperty (cindral::wing::ids::io).toString(), "MOD");
    // Channels and computer-link entries are siblings under one parent: 40 channels and 64 card
    // entries. The entries keep the usb type over the card too.
    EXPECT_EQ (state.getChildWithName (cindral::wing::ids::usb).getParent().getNumChildren(), 40 + 64);

    auto plan = driver->planThrough (state, 1);
    juce::StringArray problems;
    EXPECT_TRUE (driver->applyThrough (*link, plan, state, problems, {})) << problems.joinIntoString ("\n");
    EXPECT_EQ (desk->value ("/io/out/MOD/1/grp").s, "LCL");
    EXPECT_EQ (desk->value ("/ch/1/in/conn/altgrp").s, "MOD");
    EXPECT_TRUE (plan.lines[0].endsWith ("card in 2")) << plan.lines[0];

    desk->setText ("/$syscfg/opt_mod", "NONE");
    // A failed read must leave the caller's tree alone; the odd type makes a replacement visible.
    juce::ValueTree untouched ("Before");
    EXPECT_FALSE (driver->read (*link, untouched, error, {}));
    EXPECT_TRUE (untouched.hasType ("Before"));
}
