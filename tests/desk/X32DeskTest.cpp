/*
 * Exercises the X32 side of remote::Desk, first on plain data and then over a real link to a
 * simulated desk. The early tests cover the factory, the fixed texts, the switch and restore plans
 * and the parsing of discovery replies. The fixture then loads a known state into the simulated
 * desk, starts it on the loopback address and connects a Link; reading yields a ValueTree, from
 * which plans are made and applied back. Tests remove answers or replace stored values to see how
 * reading and applying cope with a desk that stays silent or keeps another value.
 */
#include "StandInFixture.h"
#include "X32TestSupport.h"

#include "desk/DeskDriver.h"
#include "desk/X32Discovery.h"
#include "desk/X32Read.h"

using namespace cindral;
using deskstandin::OscStandIn;
using x32test::changeTexts;
using x32test::texts;

namespace
{
// Port 0 leaves the family's own port in place, 10023 as checked below; the discovery tests pass
// the simulated desk's port instead.
std::unique_ptr<remote::Desk> x32Driver (int port = 0)
{
    return remote::make ("X32", { port, false });
}
} // namespace

TEST (X32Desk, FactoryChoosesTheFamilyExactly)
{
    EXPECT_EQ (remote::make ("X32")->family(), "X32");
    EXPECT_EQ (remote::make ("WING card")->family(), "WING card");
    // Family names match exactly, so "x32" and "M32" fall back to the WING driver on USB. Callers
    // get a driver, not null, for an unknown or empty name too.
    for (const char* other : { "M32", "", "x32", "Mystery" })
    {
        const auto driver = remote::make (other);
        ASSERT_NE (driver, nullptr);
        EXPECT_EQ (driver->family(), "WING") << other;
        EXPECT_EQ (driver->ioWord(), "USB") << other;
    }
}

TEST (X32Desk, NamesFoundDesks)
{
    const auto x32 = remote::make ("X32");
    const auto card = remote::make ("WING card");
    wing::Console console;
    // Case and the rest of the model text do not matter: "m32c" is an M32. With no model, both
    // names of the family are shown. The card driver ignores the model and answers "WING".
    console.model = "m32c";
    EXPECT_EQ (remote::deskName (*x32, console), "M32");
    console.model = "X32 Compact";
    EXPECT_EQ (remote::deskName (*x32, console), "X32");
    console.model = "";
    EXPECT_EQ (remote::deskName (*x32, console), "X32 / M32");
    console.model = "M32";
    EXPECT_EQ (remote::deskName (*card, console), "WING");
}

TEST (X32Desk, GivesTheFamilysFixedValues)
{
    const auto d = x32Driver();
    EXPECT_EQ (d->settingsPrefix(), "x32");
    EXPECT_EQ (d->port(), 10023);
    EXPECT_EQ (d->numChannels(), 32);
    EXPECT_EQ (d->lastChannelChoices(), juce::Array<int> ({ 8, 16, 24, 32 }));
    EXPECT_EQ (d->ioWord(), "Card");
    EXPECT_EQ (d->switchPath(), "/config/routing/routswitch");
    EXPECT_EQ (d->bypassHelp(), "On the desk: ROUTING > Home (Inputs): switch from PLAY back to REC.");
    EXPECT_EQ (d->ipHelp(), "on the desk: SETUP > Network");
    EXPECT_TRUE (d->throughDetail().endsWith ("REC stays on the mics."));
}

TEST (X32Desk, SuggestsTheLastBlockTheCardCanCarry)
{
    const auto d = x32Driver();
    struct Case
    {
        std::array<int, 4> rec;
        int cardChannels;
        int expected;
    };
    // The result is the end of the last block of 8 that can go through, and at least 8. The first
    // row stops at 16 because blocks three and four hear 18 and 20; the fourth stops at 24, the
    // card's limit. Cards of 2 or -8 channels still give 8, as does a desk where no block
    // qualifies.
    const Case cases[] = {
        { { 0, 1, 18, 20 }, 32, 16 },
        { { 4, 1, 2, 3 }, 8, 8 },
        { { 0, 1, 2, 3 }, 2, 8 },
        { { 0, 1, 2, 3 }, 24, 24 },
        { { 16, 20, 17, 25 }, 32, 8 },
        { { 0, 1, 2, 3 }, -8, 8 },
    };
    for (const auto& c : cases)
    {
        auto s = x32test::factory();
        s.rec = c.rec;
        s.cardChannels = c.cardChannels;
        EXPECT_EQ (d->suggestedLast (s.toTree()), c.expected) << c.cardChannels;
    }
}

TEST (X32Desk, SwitchAndRestorePlans)
{
    const auto d = x32Driver();
    const auto factory = x32test::factory().toTree();

    const auto on = d->planSwitch (factory, 8, true);
    // Switching back needs no snapshot: an empty tree and last channel 0 still give the single
    // write.
    const auto off = d->planSwitch ({}, 0, false);
    EXPECT_EQ (changeTexts (on), texts ({ "/config/routing/routswitch = 1" }));
    EXPECT_EQ (changeTexts (off), texts ({ "/config/routing/routswitch = 0" }));
    EXPECT_EQ (off.channels, 1);
    EXPECT_TRUE (d->onlySwitches (on));

    const auto throughPlan = d->planThrough (factory, 8);
    EXPECT_FALSE (d->onlySwitches (throughPlan));
    // This desk is already set up for all 32 channels, so planThrough finds no block to change and
    // the plan counts as a mere switch.
    EXPECT_TRUE (d->onlySwitches (d->planThrough (x32test::through().toTree(), 32)));

    const auto same = d->planRestore (factory, factory);
    // Restore brackets its work with two switch writes: first 0, so that blocks change while the
    // desk is off PLAY, then the stored value. With nothing to restore both remain, and both are 0
    // here.
    EXPECT_EQ (changeTexts (same), texts ({ "/config/routing/routswitch = 0", "/config/routing/routswitch = 0" }));
    EXPECT_EQ (same.channels, 0);
    EXPECT_FALSE (d->onlySwitches (same));

    auto now = x32test::through();
    now.card[1] = 5;
    now.rec[2] = 7;
    const auto back = d->planRestore (factory, now.toTree());
    // Writes go block by block, PLAY before CARD or IN, and values that match are skipped, so CARD
    // appears for 9-16 alone. PLAY differs in four blocks, and the count is 4: it counts blocks,
    // not channels.
    EXPECT_EQ (changeTexts (back), texts ({ "/config/routing/routswitch = 0",
                                            "/config/routing/PLAY/1-8 = 0",
                                            "/config/routing/PLAY/9-16 = 1", "/config/routing/CARD/9-16 = 1",
                                            "/config/routing/PLAY/17-24 = 2", "/config/routing/IN/17-24 = 2",
                                            "/config/routing/PLAY/25-32 = 3",
                                            "/config/routing/routswitch = 0" }));
    EXPECT_EQ (back.channels, 4);
    EXPECT_TRUE (back.lines.isEmpty() && back.routes.empty());

    auto onlyRec = x32test::factory();
    onlyRec.rec[3] = 9;
    onlyRec.routswitch = 1;
    // A change of IN alone is written but adds nothing to the count. The stored switch is 1, so
    // the plan starts with 0 and ends on 1.
    EXPECT_EQ (d->planRestore (onlyRec.toTree(), x32test::factory().toTree()).channels, 0);
    EXPECT_EQ (changeTexts (d->planRestore (onlyRec.toTree(), x32test::factory().toTree())).joinIntoString (";"),
               "/config/routing/routswitch = 0;/config/routing/IN/25-32 = 9;/config/routing/routswitch = 1");
    EXPECT_TRUE (d->isSwitchedThrough (x32test::through().toTree()));
    EXPECT_FALSE (d->isSwitchedThrough (factory));
}

TEST (X32Desk, ParsesXinfoReplies)
{
    using deskstandin::xinfo;
    struct Case
    {
        const char* what;
        wing::osc::Message reply;
        bool accepted;
        const char* reportedIp;
        const char* firmware;
    };
    // These two are good replies with one part spoiled, so their rows fail for that reason alone;
    // args[2] holds the model.
    auto wrongAddress = xinfo ("10.0.0.5", "FOH", "X32");
    wrongAddress.address = "/info";
    auto numberModel = xinfo ("10.0.0.5", "FOH", "X32");
    numberModel.args[2] = wing::osc::Arg::integer (32);
    // reportedIp is filled when the desk claims an address other than the one that answered; an
    // equal, empty or all-zero claim leaves it empty. The case of the model does not matter, and a
    // missing firmware argument is accepted as empty.
    const Case cases[] = {
        { "an M32R", xinfo ("127.0.0.1", "FOH", "M32R", "4.0"), true, "", "4.0" },
        { "three arguments", xinfo ("127.0.0.1", "FOH", "x32 rack", ""), true, "", "" },
        { "no address", xinfo ("0.0.0.0", "FOH", "X32"), true, "", "4.06" },
        { "an empty address", xinfo ("", "FOH", "X32"), true, "", "4.06" },
        { "another address claimed", xinfo ("10.0.0.5", "FOH", "X32"), true, "10.0.0.5", "4.06" },
        { "an XR18", xinfo ("127.0.0.1", "Stage", "XR18"), false, "", "" },
        { "another address", wrongAddress, false, "", "" },
        { "a model that is no text", numberModel, false, "", "" },
        { "two arguments", { "/xinfo", { wing::osc::Arg::text ("1.2.3.4"), wing::osc::Arg::text ("X32") } }, false, "", "" },
    };
    for (const auto& c : cases)
    {
        wing::Console console;
        const bool ok = x32::parseXinfoReply (c.reply, "127.0.0.1", console);
        EXPECT_EQ (ok, c.accepted) << c.what;
        if (! ok)
            continue;
        EXPECT_EQ (console.ip, "127.0.0.1") << c.what;
        EXPECT_EQ (console.reportedIp, c.reportedIp) << c.what;
        EXPECT_EQ (console.firmware, c.firmware) << c.what;
        // Keyed by the address it answers from, never by its name alone.
        EXPECT_EQ (console.serial, console.model + "@127.0.0.1") << c.what;
        EXPECT_EQ (console.formerSerial, console.model + "-FOH") << c.what;
    }
}

class X32StandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the state is loaded before the desk can be asked, and the link needs
        // the control port, which is read after start. If an ASSERT fails here, GoogleTest skips
        // the test body, so tests may use link without checking it.
        desk = std::make_unique<OscStandIn> (OscStandIn::Options { 0, -1 });
        deskstandin::loadX32 (*desk, state());
        ASSERT_TRUE (desk->start());
        link = std::make_unique<wing::Link> ("127.0.0.1", desk->controlPort());
        ASSERT_TRUE (link->open);
    }

    static x32::DeskState state()
    {
        auto s = x32test::factory();
        s.rec = { 0, 5, 16, 20 };
        s.play = { 16, 1, 2, 3 };
        s.card = { 0, 1, 2, 3 };
        s.routswitch = 1;
        // Entry k links channels 2k+1 and 2k+2, so these are the pairs 1-2 and 11-12.
        s.link[0] = s.link[5] = true;
        x32test::name (s, 1, "Keys L");
        x32test::name (s, 2, "Keys R");
        s.channels[7].source = 12;
        return s;
    }

    // Members are destroyed in reverse order of declaration, so the link goes before the desk it
    // talks to.
    std::unique_ptr<OscStandIn> desk;
    std::unique_ptr<wing::Link> link;
};

TEST_F (X32StandIn, DiscoversTheDeskAtItsSenderAddress)
{
    // The first two replies come from one address and count as one desk; the first wins, so the
    // address claimed by the second is not reported. The reply flagged true is found as a second
    // desk at its own address, and the XR18 is dropped.
    desk->setXinfoReplies ({ { deskstandin::xinfo ("0.0.0.0", "FOH", "X32"), false },
                             { deskstandin::xinfo ("192.168.1.9", "FOH", "X32"), false },
                             { deskstandin::xinfo ("127.0.0.2", "Monitors", "M32"), true },
                             { deskstandin::xinfo ("127.0.0.1", "Stage", "XR18"), false } });
    const auto found = x32Driver (desk->controlPort())->discover (1500, " 127.0.0.1 ");   // the desk panel's search time
    EXPECT_EQ (desk->discoveryRequests(), 1);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].ip, "127.0.0.1");
    EXPECT_EQ (found[0].name, "FOH");
    EXPECT_EQ (found[0].serial, "X32@127.0.0.1");
    EXPECT_EQ (found[0].reportedIp, "");
    EXPECT_EQ (found[1].ip, "127.0.0.2");
    EXPECT_EQ (found[1].model, "M32");
}

TEST_F (X32StandIn, DiscoveryWithNoTimeReturnsAtOnce)
{
    std::vector<wing::Console> found;
    const auto ms = millisecondsFor ([&] { found = x32Driver (desk->controlPort())->discover (0, "127.0.0.1"); });
    EXPECT_TRUE (found.empty());
    EXPECT_LT (ms, 1000.0) << "well below the 1.5 s the desk panel searches for";
}

TEST_F (X32StandIn, ReadsTheWholeRoutingIn95Questions)
{
    desk->clearLog();
    juce::ValueTree out;
    juce::String error;
    juce::Array<float> steps;
    ASSERT_TRUE (x32Driver()->read (*link, out, error, [&] (float f) { steps.add (f); })) << error;
    // The switch takes 1 question, the REC, PLAY and CARD blocks 12, the channel pairs 16, names
    // and sources 64, and the card's interface and mode 2: 95 in all. The exact count also shows
    // that no question was repeated. Progress moves once per channel, by 1/32 = 0.03125.
    EXPECT_EQ ((int) desk->received().size(), 95);
    EXPECT_EQ (steps.size(), 32);
    EXPECT_FLOAT_EQ (steps.getFirst(), 0.03125f);
    EXPECT_FLOAT_EQ (steps.getLast(), 1.0f);

    EXPECT_EQ (out.getType().toString(), "X32Routing");
    const auto s = x32::DeskState::fromTree (out);
    const auto want = state();
    EXPECT_EQ (s.rec, want.rec);
    EXPECT_EQ (s.play, want.play);
    EXPECT_EQ (s.card, want.card);
    EXPECT_EQ (s.link, want.link);
    EXPECT_EQ (s.routswitch, 1);
    EXPECT_EQ (s.cardChannels, 32);
    EXPECT_EQ (s.channels[0].name, "Keys L");
    EXPECT_EQ (s.channels[7].source, 12);
}

TEST_F (X32StandIn, ReadsTheCardsChannelCountFromItsMode)
{
    struct Case
    {
        int ufifc;
        int mode;
        bool silentMode;
        int channels;
    };
    // The interface decides which mode question counts: 1 goes with USBmode, so removing that path
    // leaves the size unread. Modes are read per interface: 8 channels come from mode 3 on
    // interface 0, but from USBmode 2 further down. The unlisted mode 9 gives 32 and still counts
    // as read.
    const Case cases[] = { { 1, 1, false, 16 }, { 0, 5, false, 2 }, { 0, 3, false, 8 }, { 1, 9, false, 32 },
                           { 1, 1, true, x32::cardChannelsWhenUnread } };
    for (const auto& c : cases)
    {
        deskstandin::loadX32 (*desk, state(), { c.ufifc, c.mode });
        if (c.silentMode)
            desk->remove ("/-prefs/card/USBmode");
        juce::ValueTree out;
        juce::String error;
        ASSERT_TRUE (x32Driver()->read (*link, out, error, {})) << error;
        EXPECT_EQ ((int) out["cardChannels"], c.channels) << c.mode;
        EXPECT_EQ (x32::DeskState::fromTree (out).cardChannelsRead, ! c.silentMode) << c.mode;
        // Both mode paths are removed, so a value from this row cannot answer in the next one.
        desk->remove ("/-prefs/card/UFmode");
        desk->remove ("/-prefs/card/USBmode");
    }

    // An unanswered interface question means a USB card.
    desk->remove ("/-prefs/card/UFifc");
    desk->setInt ("/-prefs/card/USBmode", 2);
    x32::DeskState s;
    juce::String error;
    ASSERT_TRUE (x32::readState (*link, s, error, {}));
    EXPECT_EQ (s.cardChannels, 8);
}

TEST_F (X32StandIn, ACardThatNeverTellsItsSizeIsAskedAgainThenPlannedAsTheSmallerCard)
{
    // The desk answers everything but the card questions. Taken as a
    // 32-channel card, a 16-channel card got inputs 17-32 routed to card
    // channels that do not exist: silence after the switch.
    auto onInputs = state();
    onInputs.rec = { 0, 1, 2, 3 };
    deskstandin::loadX32 (*desk, onInputs);
    for (const char* path : { "/-prefs/card/UFifc", "/-prefs/card/UFmode", "/-prefs/card/USBmode" })
        desk->remove (path);
    desk->clearLog();

    juce::ValueTree out;
    juce::String error;
    ASSERT_TRUE (x32Driver()->read (*link, out, error, {})) << error;
    EXPECT_EQ (desk->timesAsked ("/-prefs/card/UFifc"), 4) << "two rounds, each query sent twice";
    EXPECT_EQ (desk->timesAsked ("/-prefs/card/USBmode"), 4);

    const auto s = x32::DeskState::fromTree (out);
    EXPECT_EQ (s.cardChannels, 16);
    EXPECT_FALSE (s.cardChannelsRead);

    // Every block hears inputs; 1-16 are planned, 17-32 are left out and say why.
    const auto plan = x32Driver()->planThrough (out, 32);
    // A linked pair counts once, and both pairs, 1-2 and 11-12, lie in the planned range: 16 - 2 =
    // 14.
    EXPECT_EQ (plan.channels, 14) << "16 inputs with two stereo pairs";
    for (const auto& route : plan.routes)
        EXPECT_LE (route.out, 16) << "a route to a card channel a 16-channel card does not have";
    const auto unread = x32::dot() + "the card's size could not be read";
    EXPECT_EQ (plan.left, x32test::texts ({ "Inputs 17-24" + unread, "Inputs 25-32" + unread }));
    // Something to check on the desk, not a card output that changes.
    EXPECT_TRUE (plan.checks.contains ("The card's size could not be read: planned for a 16-channel card. Check SETUP > Card on the desk."))
        << plan.checks.joinIntoString ("\n");
    EXPECT_FALSE (plan.notes.joinIntoString ("\n").contains ("size could not be read"));
    EXPECT_EQ (x32Driver()->suggestedLast (out), 16);

    // A desk that answers on the second round is read as it answered.
    desk->setInt ("/-prefs/card/USBmode", 0);
    x32::DeskState again;
    ASSERT_TRUE (x32::readState (*link, again, error, {}));
    EXPECT_EQ (again.cardChannels, 32);
    EXPECT_TRUE (again.cardChannelsRead);
}

TEST_F (X32StandIn, ReadsNamesAsTheDeskSentThem)
{
    // A name sent as a number becomes the text "7", while spaces around a text name are trimmed.
    desk->set (x32::chPath (1, "/config/name"), wing::osc::Arg::integer (7));
    desk->setText (x32::chPath (2, "/config/name"), "  Vox  ");
    x32::DeskState s;
    juce::String error;
    ASSERT_TRUE (x32::readState (*link, s, error, {})) << error;
    EXPECT_EQ (s.channels[0].name, "7");
    EXPECT_EQ (s.channels[1].name, "Vox");
}

TEST_F (X32StandIn, StopsAtTheFirstUnansweredQuestion)
{
    struct Case
    {
        const char* missing;
        juce::String error;
    };
    // The switch question shows whether a desk is there, so its silence has a message of its own.
    // A silent name reports the channel number, and the other rows report the path.
    const Case cases[] = {
        { "/config/routing/routswitch",
          "No answer from an X32 / M32 at 127.0.0.1. Check the network cable and that the computer is on the same network." },
        { "/ch/01/config/name", "The desk stopped answering (at channel 1)." },
        { "/config/chlink/3-4", "The desk stopped answering (at /config/chlink/3-4)." },
        { "/config/routing/CARD/17-24", "The desk stopped answering (at /config/routing/CARD/17-24)." },
        { "/ch/09/config/source", "The desk stopped answering (at /ch/09/config/source)." },
    };
    for (const auto& c : cases)
    {
        // Reloading puts back the path that the previous row removed, and clearing the log makes
        // its last entry belong to this read.
        deskstandin::loadX32 (*desk, state());
        desk->remove (c.missing);
        desk->clearLog();
        juce::ValueTree out ("Untouched");
        juce::String error;
        EXPECT_FALSE (x32Driver()->read (*link, out, error, {})) << c.missing;
        EXPECT_EQ (error, c.error);
        // A failed read leaves out as it was, so a caller does not end up with half a routing.
        EXPECT_EQ (out.getType().toString(), "Untouched");
        const auto log = desk->received();
        ASSERT_FALSE (log.empty());
        EXPECT_EQ (log.back().address, c.missing) << "nothing is asked after the silence";
    }
}

TEST_F (X32StandIn, AppliesAThroughPlanAndReportsWhatTheDeskRefused)
{
    const auto d = x32Driver();
    juce::ValueTree tree;
    juce::String error;
    ASSERT_TRUE (d->read (*link, tree, error, {}));

    auto plan = d->planThrough (tree, 32);
    juce::StringArray problems;
    EXPECT_TRUE (d->applyThrough (*link, plan, tree, problems, {})) << problems.joinIntoString ("\n");
    const auto after = deskstandin::x32StateOf (*desk);
    // Block 9-16 hears 5 on REC, so CARD takes over that 5 to send the same source to the
    // computer. PLAY gets 16 plus the block's index, 17, to hear the card's return.
    EXPECT_EQ (after.card[1], 5);
    EXPECT_EQ (after.play[1], 17);
    EXPECT_EQ (after.routswitch, 1);

    // From here the desk stores 0 when the switch is set, so the plan's 1 does not stick.
    // applyThrough has to notice what the desk really holds, return false and name the path.
    desk->storeInsteadOnSet ("/config/routing/routswitch", wing::osc::Arg::integer (0));
    auto back = d->planSwitch (tree, 32, true);
    problems.clear();
    EXPECT_FALSE (d->applyThrough (*link, back, tree, problems, {}));
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].contains ("/config/routing/routswitch"));
}
