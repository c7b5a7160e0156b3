// The desk memory in the user settings and the one-step switch, against the
// stand-in on free loopback ports.

#include "StandInFixture.h"
#include "tests/desk/PanelTestSupport.h"

#include "desk/DeskMemory.h"
#include "desk/WingState.h"
#include "tools/deskstandin/X32Table.h"

using namespace cindral;

TEST (DeskMemoryKeys, AreThePrefixedPerDeskNames)
{
    EXPECT_EQ (deskmemory::originalKey ("wing", "S123"), "wing.original2.S123");
    EXPECT_EQ (deskmemory::lastChannelKey ("x32", "X9"), "x32.lastChannel2.X9");
    EXPECT_EQ (deskmemory::originalKey ("wingcard", ""), "wingcard.original2.");
}

TEST (DeskMemoryNothingStored, IsNotSetUpAndNamesTheDefaultFamily)
{
    TempSettings t;
    EXPECT_FALSE (deskmemory::isSetUp (t.settings));
    EXPECT_EQ (deskmemory::lastDeskName (t.settings), "WING");

    t.settings.setValue ("remote.family", "X32");
    EXPECT_EQ (deskmemory::lastDeskName (t.settings), "X32");
    t.settings.setValue ("x32.name", "M32");
    EXPECT_EQ (deskmemory::lastDeskName (t.settings), "M32");
}

TEST (DeskMemoryOriginal, IsStoredAsJuceXmlTextAndReadBack)
{
    TempSettings t;
    juce::ValueTree state ("WingRouting");
    state.setProperty ("altsw", 0, nullptr);

    EXPECT_TRUE (deskmemory::keepOriginal (t.settings, "wing", "S1", state));
    const auto text = t.settings.getValue ("wing.original2.S1");
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_EQ (text, state.toXmlString());

    const auto saved = deskmemory::loadOriginal (t.settings, "wing", "S1");
    EXPECT_TRUE (saved.present);
    EXPECT_FALSE (saved.damaged());
    EXPECT_TRUE (saved.tree.isEquivalentTo (state));

    // A later apply never replaces the routing from before the first change.
    juce::ValueTree later ("WingRouting");
    later.setProperty ("altsw", 1, nullptr);
    EXPECT_FALSE (deskmemory::keepOriginal (t.settings, "wing", "S1", later));
    EXPECT_EQ (t.settings.getValue ("wing.original2.S1"), text);

    t.settings.setValue ("wing.serial", "S1");
    EXPECT_TRUE (deskmemory::isSetUp (t.settings));
}

TEST (DeskMemoryOriginal, DamagedTextIsNeitherSetUpNorKeptOverARealRouting)
{
    for (const juce::String damaged : { "<WingRouting altsw=\"0\"", "not xml at all", "<?xml version=\"1.0\"?>" })
    {
        SCOPED_TRACE (damaged.toStdString());
        TempSettings t;
        t.settings.setValue ("wing.serial", "S1");
        t.settings.setValue ("wing.original2.S1", damaged);

        const auto saved = deskmemory::loadOriginal (t.settings, "wing", "S1");
        EXPECT_TRUE (saved.damaged());
        EXPECT_FALSE (deskmemory::isSetUp (t.settings));

        juce::ValueTree state ("WingRouting");
        EXPECT_TRUE (deskmemory::keepOriginal (t.settings, "wing", "S1", state));
        EXPECT_TRUE (deskmemory::loadOriginal (t.settings, "wing", "S1").tree.isEquivalentTo (state));
        EXPECT_TRUE (deskmemory::isSetUp (t.settings));
    }
}

TEST (DeskMemoryLastChannel, FollowsSavedHostAndSuggestion)
{
    struct Case { int saved, suggested, host, desk, expected; };
    const Case cases[] = {
        { 0, 32, 24, 40, 24 },  // the host has fewer channels than the desk uses
        { 0, 32, 0, 40, 32 },   // no host channels given: the suggestion
        { 48, 32, 0, 40, 40 },  // a saved value past the desk's channels
        { 0, 0, 0, 40, 1 },     // nothing suggested: at least one
        { 0, 24, 18, 32, 18 },  // not one of the X32's choices, still planned
        { 12, 32, 24, 40, 12 }, // a saved value wins
        { 0, 16, 24, 40, 16 },  // more host channels than suggested
    };
    for (const auto& c : cases)
        EXPECT_EQ (deskmemory::chooseLastChannel (c.saved, c.suggested, c.host, c.desk), c.expected)
            << c.saved << " " << c.suggested << " " << c.host << " " << c.desk;
}

class QuickSwitchWing : public StandInTest
{
protected:
    void remember (const juce::ValueTree& original, int last)
    {
        t.settings.setValue ("remote.family", "WING");
        t.settings.setValue ("wing.ip", " 127.0.0.1 ");
        t.settings.setValue ("wing.serial", "S1");
        t.settings.setValue ("wing.name", "WING");
        t.settings.setValue ("wing.original2.S1", original.toXmlString());
        if (last > 0)
            t.settings.setValue ("wing.lastChannel2.S1", last);
    }

    void routeChannels (int count)
    {
        for (int n = 1; n <= count; ++n)
            deskstandin::setWingChannel (*desk, n, { "Ch" + juce::String (n), "LCL", n, "OFF", 1, 0, 0, "M" });
    }

    /** Sets travel without an answer: give the stand-in time to take them. */
    int altsrcSetsOnceIn (int expected) const
    {
        for (int i = 0; i < 2000 && altsrcSets() < expected; ++i)
            juce::Thread::sleep (5);
        juce::Thread::sleep (20);
        return altsrcSets();
    }

    int altsrcSets() const
    {
        int sets = 0;
        for (const auto& m : desk->received())
            if (m.address.endsWith ("/altsrc") && ! m.args.empty())
                ++sets;
        return sets;
    }

    TempSettings t;
};

TEST_F (QuickSwitchWing, NothingStoredSendsNothing)
{
    juce::String message;
    EXPECT_FALSE (deskmemory::quickSwitch (t.settings, false, message, desk->controlPort()));
    EXPECT_EQ (message, "Pondera hasn't set up a desk over the network yet (Setup > Desk).");
    EXPECT_TRUE (desk->received().empty());
}

TEST_F (QuickSwitchWing, DamagedOriginalIsNothingStored)
{
    remember (juce::ValueTree ("WingRouting"), 4);
    t.settings.setValue ("wing.original2.S1", "<WingRouting altsw=");
    juce::String message;
    EXPECT_FALSE (deskmemory::quickSwitch (t.settings, true, message, desk->controlPort()));
    EXPECT_EQ (message, "Pondera hasn't set up a desk over the network yet (Setup > Desk).");
    EXPECT_TRUE (desk->received().empty());
}

TEST_F (QuickSwitchWing, SwitchesEverySetUpChannelAndBack)
{
    routeChannels (40);
    const auto driver = remote::make ("WING");
    const auto original = readDesk (*driver, desk->controlPort());
    remember (original, 4);
    desk->clearLog();

    juce::String message;
    ASSERT_TRUE (deskmemory::quickSwitch (t.settings, true, message, desk->controlPort())) << message;
    EXPECT_EQ (message, "Every set-up channel listens to Pondera.");
    EXPECT_EQ (desk->value ("/io/altsw").i, 1);
    EXPECT_EQ (altsrcSetsOnceIn (4), 4);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ (desk->value (wing::chPath (n, "/in/set/altsrc")).i, 1) << n;
    EXPECT_EQ (desk->value (wing::chPath (5, "/in/set/altsrc")).i, 0);

    ASSERT_TRUE (deskmemory::quickSwitch (t.settings, false, message, desk->controlPort())) << message;
    EXPECT_EQ (message, "Every channel listens to its own mic. Pondera is bypassed.");
    EXPECT_EQ (altsrcSetsOnceIn (8), 8);
    EXPECT_EQ (desk->value ("/io/altsw").i, 0);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ (desk->value (wing::chPath (n, "/in/set/altsrc")).i, 0) << n;
}

TEST_F (QuickSwitchWing, WithoutASavedLastChannelCoversTheWholeDesk)
{
    routeChannels (40);
    const auto driver = remote::make ("WING");
    remember (readDesk (*driver, desk->controlPort()), 0);
    desk->clearLog();

    juce::String message;
    ASSERT_TRUE (deskmemory::quickSwitch (t.settings, true, message, desk->controlPort())) << message;
    EXPECT_EQ (altsrcSetsOnceIn (40), 40);
}

TEST_F (QuickSwitchWing, DeskAnsweringTheOtherStateGetsOnlyTheSwitch)
{
    routeChannels (8);
    const auto driver = remote::make ("WING");
    remember (readDesk (*driver, desk->controlPort()), 8);
    desk->storeInsteadOnSet ("/io/altsw", wing::osc::Arg::integer (0));
    desk->clearLog();

    juce::String message;
    EXPECT_FALSE (deskmemory::quickSwitch (t.settings, true, message, desk->controlPort()));
    EXPECT_EQ (message, "No answer from the WING at 127.0.0.1. On the WING: SETUP > Audio > Input Select > Main.");
    EXPECT_EQ (desk->timesSet ("/io/altsw"), 1);
    EXPECT_EQ (altsrcSetsOnceIn (1), 0);
}

TEST_F (QuickSwitchWing, SilentDeskIsNoAnswer)
{
    const auto driver = remote::make ("WING");
    remember (readDesk (*driver, desk->controlPort()), 8);
    desk->setSilent (true);
    juce::String message;
    EXPECT_FALSE (deskmemory::quickSwitch (t.settings, false, message, desk->controlPort()));
    EXPECT_TRUE (message.startsWith ("No answer from the WING at 127.0.0.1. "));
}

TEST (QuickSwitchX32, ThePlanHoldsOnlyTheSwitch)
{
    deskstandin::OscStandIn desk;
    deskstandin::loadX32 (desk, deskstandin::factoryX32());
    ASSERT_TRUE (desk.start());
    const auto driver = remote::make ("X32");
    TempSettings t;
    t.settings.setValue ("remote.family", "X32");
    t.settings.setValue ("x32.ip", "127.0.0.1");
    t.settings.setValue ("x32.serial", "X1");
    t.settings.setValue ("x32.name", "X32");
    t.settings.setValue ("x32.original2.X1", readDesk (*driver, desk.controlPort()).toXmlString());
    desk.clearLog();

    juce::String message;
    ASSERT_TRUE (deskmemory::quickSwitch (t.settings, true, message, desk.controlPort())) << message;
    EXPECT_EQ (desk.value ("/config/routing/routswitch").i, 1);
    int sets = 0;
    for (const auto& m : desk.received())
        sets += m.args.empty() ? 0 : 1;
    EXPECT_EQ (sets, 1);
}
