// The desk memory in the user settings and the one-step switch, against the
// stand-in on free loopback ports.

#include "StandInFixture.h"
#include "tests/desk/PanelTestSupport.h"

#include "desk/DeskMemory.h"
#include "desk/WingState.h"
#include "tools/deskstandin/X32Table.h"

using namespace cindral;

namespace
{
// The serial S1 is what the settings keys in these tests end in, so a routing kept for this desk
// lands under wing.original2.S1. The last two fields stay empty, so it carries no earlier serial
// to take a key over from.
wing::Console wingS1()
{
    return { "10.0.0.5", "FOH", "ngc-full", "S1", "3.0", {}, {} };
}

wing::Console x32At (const juce::String& ip, const juce::String& name = "FOH")
{
    return { ip, name, "X32", "X32@" + ip, "4.0", {}, "X32-" + name };
}
} // namespace

// These strings are what user settings are stored under, so a changed format would leave saved
// routings unfound. An empty serial isn't rejected; it gives a key that ends in the dot.
TEST (DeskMemoryKeys, AreThePrefixedPerDeskNames)
{
    EXPECT_EQ (deskmemory::originalKey ("wing", "S123"), "wing.original2.S123");
    EXPECT_EQ (deskmemory::lastChannelKey ("x32", "X9"), "x32.lastChannel2.X9");
    EXPECT_EQ (deskmemory::originalKey ("wingcard", ""), "wingcard.original2.");
}

// The desk name falls back in steps: the stored name under the family's prefix, then the family
// itself, then WING.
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

    EXPECT_TRUE (deskmemory::keepOriginal (t.settings, *remote::make ("WING"), wingS1(), state));
    const auto text = t.settings.getValue ("wing.original2.S1");
    // Pins the exact text JUCE writes, header and CRLF included, since this is the form that sits
    // in the settings file.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_EQ (text, state.toXmlString());

    const auto saved = deskmemory::loadOriginal (t.settings, "wing", "S1");
    EXPECT_TRUE (saved.present);
    EXPECT_FALSE (saved.damaged());
    EXPECT_TRUE (saved.tree.isEquivalentTo (state));

    // A later apply never replaces the routing from before the first change.
    juce::ValueTree later ("WingRouting");
    // Differs from the 0 kept above, so an overwrite would show in the stored text compared below.
    later.setProperty ("altsw", 1, nullptr);
    EXPECT_FALSE (deskmemory::keepOriginal (t.settings, *remote::make ("WING"), wingS1(), later));
    EXPECT_EQ (t.settings.getValue ("wing.original2.S1"), text);

    // The original alone isn't enough for isSetUp: the remembered serial says which original key
    // to look under. No family is stored here, so the WING's keys are the ones read.
    t.settings.setValue ("wing.serial", "S1");
    EXPECT_TRUE (deskmemory::isSetUp (t.settings));
}

// A damaged record counts as absent, so keepOriginal may write over it, whereas a readable one
// blocks a later keep. The samples are an element cut off before its end, plain text, and an XML
// declaration with no root element.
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
        // The serial is stored and points at this key, so it is the damaged text that makes the
        // answer false.
        EXPECT_FALSE (deskmemory::isSetUp (t.settings));

        juce::ValueTree state ("WingRouting");
        EXPECT_TRUE (deskmemory::keepOriginal (t.settings, *remote::make ("WING"), wingS1(), state));
        EXPECT_TRUE (deskmemory::loadOriginal (t.settings, "wing", "S1").tree.isEquivalentTo (state));
        EXPECT_TRUE (deskmemory::isSetUp (t.settings));
    }
}

TEST (DeskMemoryOriginal, HostileTextIsDamagedWithoutHangOrOverflow)
{
    // 40,000 nested elements with matching end tags: the text is well formed, so its depth has to
    // be what gets it refused.
    const auto deep = juce::String::repeatedString ("<a>", 40000) + juce::String::repeatedString ("</a>", 40000);
    const juce::String cases[] = {
        "<X32Routing routswitch=\"0\"><Ch n=\"1\"><?x y?></Ch></X32Routing>",  // hangs JUCE's parser
        "<X32Routing routswitch=\"0\">" + deep + "</X32Routing>",                 // overflows its stack
        "<X32Routing routswitch=\"0\"><Ch n=\"1\" name=\"&#",                   // an entity cut by the end
        "<!DOCTYPE x [<!ENTITY e \"e\">]><X32Routing routswitch=\"0\"/>",
    };
    for (const auto& text : cases)
    {
        TempSettings t;
        // Family and serial are filled in so that isSetUp really reaches the text under test
        // instead of stopping at a missing key.
        t.settings.setValue ("remote.family", "X32");
        t.settings.setValue ("x32.serial", "X32@10.0.0.1");
        t.settings.setValue ("x32.original2.X32@10.0.0.1", text);
        const auto saved = deskmemory::loadOriginal (t.settings, "x32", "X32@10.0.0.1");
        // The nested sample is some 280,000 characters long, so a failure message prints just its
        // start.
        EXPECT_TRUE (saved.damaged()) << text.substring (0, 80);
        EXPECT_FALSE (deskmemory::isSetUp (t.settings));
    }

    // A UTF-8 sequence cut by the end of the text the setting holds.
    TempSettings t;
    // The byte c3 opens a two-byte UTF-8 sequence whose second byte is absent. The length passed
    // below is sizeof less one, which leaves out the literal's terminating zero, so the text ends
    // right at the cut.
    const char cut[] = "<X32Routing routswitch=\"0\"/>\xc3";
    t.settings.setValue ("x32.original2.S", juce::String::fromUTF8 (cut, (int) sizeof (cut) - 1));
    EXPECT_FALSE (deskmemory::loadOriginal (t.settings, "x32", "S").tree.isValid());
}

TEST (DeskMemoryOriginal, ARoutingThatAlreadyListensToTheComputerIsNeverKept)
{
    TempSettings t;
    const auto driver = remote::make ("X32");
    auto through = deskstandin::factoryX32();
    // All four play blocks come from the computer, but that counts only while routswitch is 1. The
    // second half of the test flips that one value and gets the opposite answer from both
    // functions.
    through.play = { 16, 17, 18, 19 };
    through.card = through.rec;
    through.routswitch = 1;
    EXPECT_TRUE (deskmemory::listensToComputer (*driver, through.toTree()));
    EXPECT_FALSE (deskmemory::keepOriginal (t.settings, *driver, x32At ("10.0.0.1"), through.toTree()));
    EXPECT_FALSE (t.settings.containsKey ("x32.original2.X32@10.0.0.1"));

    // Wired the same way but on the desk's own inputs, it is a routing to go back to.
    through.routswitch = 0;
    EXPECT_FALSE (deskmemory::listensToComputer (*driver, through.toTree()));
    // The refusal above stored nothing under this serial, so this keep finds the place free and
    // succeeds.
    EXPECT_TRUE (deskmemory::keepOriginal (t.settings, *driver, x32At ("10.0.0.1"), through.toTree()));
}

TEST (DeskMemoryOriginal, WhatAnEarlierVersionSavedIsTakenOverByAddressOrElseByName)
{
    const auto original = deskstandin::factoryX32().toTree().toXmlString();
    auto throughState = deskstandin::factoryX32();
    throughState.play = { 16, 17, 18, 19 };
    throughState.card = throughState.rec;
    throughState.routswitch = 1;
    const auto through = throughState.toTree().toXmlString();
    const auto desk = x32At ("10.0.0.7");
    const auto driver = remote::make ("X32");

    struct Case
    {
        const char* what;
        const char* savedUnder;   ///< the earlier key's serial
        const char* lastIp;
        const char* lastSerial;
        const char* formerIp;     ///< kept when another desk was opened first
        bool adopted;
        bool isThrough = false;
    };
    const Case cases[] = {
        { "the same desk, same name", "X32-FOH", "10.0.0.7", "X32-FOH", "", true },
        { "the same desk, since renamed", "X32-Stage", "10.0.0.7", "X32-Stage", "", true },
        { "another desk of that name was the last one", "X32-FOH", "10.0.0.8", "X32-FOH", "", false },
        { "nothing remembered: the name decides", "X32-FOH", "", "", "", true },
        { "another model's key", "M32-FOH", "10.0.0.7", "M32-FOH", "", false },
        { "another desk opened first kept this desk's address", "X32-FOH", "10.0.0.8", "X32@10.0.0.8", "10.0.0.7", true },
        { "another desk opened first kept another address", "X32-FOH", "10.0.0.7", "X32@10.0.0.7", "10.0.0.9", false },
        { "a routing that listens to the computer", "X32-FOH", "10.0.0.7", "X32-FOH", "", true, true },
    };
    for (const auto& c : cases)
    {
        TempSettings t;
        t.settings.setValue (juce::String ("x32.original2.") + c.savedUnder, c.isThrough ? through : original);
        // Any value but 0 would do: a missing key reads as 0 below, so 24 shows that the last
        // channel moved along with the routing.
        t.settings.setValue (juce::String ("x32.lastChannel2.") + c.savedUnder, 24);
        // The key is left out altogether when the row has no former address, as an empty value
        // would be a different case.
        if (juce::String (c.formerIp).isNotEmpty())
            t.settings.setValue (juce::String ("x32.formerIp2.") + c.savedUnder, c.formerIp);
        // True means the keys were moved, not that a restore is possible: the last row returns
        // true, yet its routing ends up in throughSeen and not as a usable original.
        EXPECT_EQ (deskmemory::adoptFormerKeys (t.settings, *driver, desk, c.lastIp, c.lastSerial), c.adopted) << c.what;
        const auto memory = deskmemory::loadMemory (t.settings, *driver, desk.serial);
        // The rule holds for moved keys too: a through routing is never an original, only kept to switch.
        EXPECT_EQ (memory.original == deskmemory::Fit::usable, c.adopted && ! c.isThrough) << c.what;
        EXPECT_EQ (memory.throughSeen.isValid(), c.adopted && c.isThrough) << c.what;
        EXPECT_EQ (memory.hasRecord, c.adopted && ! c.isThrough) << c.what;
        EXPECT_EQ (t.settings.getIntValue ("x32.lastChannel2.X32@10.0.0.7"), c.adopted ? 24 : 0) << c.what;
        // Moved, not copied: no other desk can take it over later.
        EXPECT_EQ (t.settings.containsKey (juce::String ("x32.original2.") + c.savedUnder), ! c.adopted) << c.what;
    }

    // A desk with a serial of its own never takes over another key.
    TempSettings t;
    auto wingDesk = desk;
    // Address, last serial and saved key match the first row, which is adopted, so the empty
    // former serial is what causes the refusal.
    wingDesk.formerSerial = {};
    t.settings.setValue ("x32.original2.X32-FOH", original);
    EXPECT_FALSE (deskmemory::adoptFormerKeys (t.settings, *driver, wingDesk, "10.0.0.7", "X32-FOH"));
}

TEST (DeskMemoryLabel, NamesTheDeskAndItsAddress)
{
    TempSettings t;
    EXPECT_EQ (deskmemory::rememberedDeskLabel (t.settings), "WING");
    t.settings.setValue ("remote.family", "X32");
    t.settings.setValue ("x32.name", "X32");
    t.settings.setValue ("x32.deskName", "FOH");
    t.settings.setValue ("x32.ip", "192.168.1.19");
    // The separator is a middle dot written as its two UTF-8 bytes, hence fromUTF8. The space
    // after each xb7 also ends the hex escape; without it the F or the 1 that follows would be
    // read as another hex digit.
    EXPECT_EQ (deskmemory::rememberedDeskLabel (t.settings), juce::String::fromUTF8 ("X32 \xc2\xb7 FOH \xc2\xb7 192.168.1.19"));
}

TEST (DeskMemoryLastChannel, FollowsSavedHostAndSuggestion)
{
    // Zero in saved or host means not given. A saved value is used first, capped at the desk's
    // channels: 48 on a desk of 40 gives 40. Otherwise the suggestion is cut to the host's count,
    // so 32 with 24 host channels gives 24, and the result doesn't fall below 1.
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
        // The spaces are deliberate: the address must be trimmed before use, and the messages
        // checked below show it without them.
        t.settings.setValue ("wing.ip", " 127.0.0.1 ");
        t.settings.setValue ("wing.serial", "S1");
        t.settings.setValue ("wing.name", "WING");
        t.settings.setValue ("wing.original2.S1", original.toXmlString());
        // Passing 0 leaves the key out, which is how a test gets the case with no saved last
        // channel.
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
        // Polls for up to about ten seconds and stops once the expected count is reached. A caller
        // that expects nothing to arrive but passes 1 waits the full time.
        for (int i = 0; i < 2000 && altsrcSets() < expected; ++i)
            juce::Thread::sleep (5);
        // Gives surplus sets time to arrive, so that too many fail the test as well as too few.
        juce::Thread::sleep (20);
        return altsrcSets();
    }

    int altsrcSets() const
    {
        int sets = 0;
        // A message without arguments is a query, so those with arguments are the sets. The count
        // runs from the last clearLog.
        for (const auto& m : desk->received())
            if (m.address.endsWith ("/altsrc") && ! m.args.empty())
                ++sets;
        return sets;
    }

    // GoogleTest builds a new fixture for each test, so no settings carry over from one to the
    // next.
    TempSettings t;
};

TEST_F (QuickSwitchWing, NothingStoredSendsNothing)
{
    juce::String message;
    EXPECT_FALSE (deskmemory::quickSwitch (t.settings, false, message, desk->controlPort()));
    EXPECT_EQ (message, "Pondera hasn't set up a desk over the network yet (Setup > Desk).");
    // The log holds queries too, so an empty one means the desk wasn't even asked.
    EXPECT_TRUE (desk->received().empty());
}

TEST_F (QuickSwitchWing, DamagedOriginalIsNothingStored)
{
    remember (juce::ValueTree ("WingRouting"), 4);
    // Address, serial and last channel stay valid; just the routing text is cut, so the refusal
    // must come from that.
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
    // Waiting comes before reading the channel values, which could otherwise be read before the
    // sets have arrived.
    EXPECT_EQ (altsrcSetsOnceIn (4), 4);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ (desk->value (wing::chPath (n, "/in/set/altsrc")).i, 1) << n;
    // Channel 5 is routed too, but lies past the saved last channel 4 and must keep its own input.
    EXPECT_EQ (desk->value (wing::chPath (5, "/in/set/altsrc")).i, 0);

    ASSERT_TRUE (deskmemory::quickSwitch (t.settings, false, message, desk->controlPort())) << message;
    EXPECT_EQ (message, "Every channel listens to its own mic. Pondera is bypassed.");
    // The log wasn't cleared in between, so the total is four sets on the way there plus four on
    // the way back.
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
    // One attempt, with no retry. The channels' own sets are held back until the switch is
    // confirmed, so a desk that refuses it isn't left with channels half moved.
    EXPECT_EQ (desk->timesSet ("/io/altsw"), 1);
    EXPECT_EQ (altsrcSetsOnceIn (1), 0);
}

TEST_F (QuickSwitchWing, SilentDeskIsNoAnswer)
{
    const auto driver = remote::make ("WING");
    remember (readDesk (*driver, desk->controlPort()), 8);
    // Silenced only after readDesk, which needs the desk's answers to supply the original.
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
    // Counts sets to any address: on the X32 routswitch moves the whole desk, so no channel sets
    // may follow as they do on the WING.
    EXPECT_EQ (sets, 1);
}
