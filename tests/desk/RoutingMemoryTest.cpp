/*
 * Checks the way a routing is remembered for each audio device. capture copies the engine's
 * routing into a value tree, Memory keeps one such tree per device name and turns the whole
 * collection into XML text and back, and restore puts a tree onto an engine while fitting it to
 * the given numbers of inputs and outputs. The first tests take capture and restore alone, the
 * later ones Memory, and the settings file test runs the full path from one engine to another.
 */
#include "GTestPrinters.h"

#include "desk/RoutingMemory.h"
#include "engine/AudioEngine.h"
#include "tests/common/ChangeCounter.h"

#include <gtest/gtest.h>

using namespace cindral;
using namespace cindral::autoroute;

namespace
{
// Makes a snapshot without channels or buses. The Memory tests use the channel count as a mark
// that tells one snapshot from another.
juce::ValueTree snapshotNamed (int channelCount)
{
    juce::ValueTree s (ids::routing);
    s.setProperty (ids::count, channelCount, nullptr);
    return s;
}

// The file is written and reopened with these same options, which is what makes both objects find
// the same file.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "RoutingMemoryTest";
    o.filenameSuffix = "settings";
    o.folderName = "Pondera";
    o.osxLibrarySubFolder = "Application Support";
    return o;
}

} // namespace

TEST (RoutingSnapshot, CapturesEveryChannelAndTheMixesInUse)
{
    AudioEngine engine;
    engine.channelCount = 24;
    engine.channels[3]->input = 9;
    engine.channels[3]->noInput = true;
    engine.channels[3]->toMain = false;
    engine.channels[3]->directOut = 5;
    engine.channels[3]->directOutPre = true;
    // Only a mix in use is captured, so this one must be active to appear in the snapshot.
    engine.auxBus (2)->active = true;
    engine.auxBus (2)->outLeft = 6;
    engine.auxBus (2)->outRight = 7;
    engine.auxBus (2)->input = 4;

    const auto s = capture (engine);
    EXPECT_EQ (s.getType(), ids::routing);
    EXPECT_EQ ((int) s[ids::count], 24);
    // 128 channels, the main bus and one active mix make 130. The channel count of 24 does not
    // shorten the list, so a channel's position is also its index.
    ASSERT_EQ (s.getNumChildren(), 130);
    const auto ch = s.getChild (3);
    EXPECT_EQ (ch.getType(), ids::channel);
    // The order of the properties is checked too: the index comes first and directPre sixth.
    EXPECT_EQ (ch.getPropertyName (0), ids::index);
    EXPECT_EQ (ch.getPropertyName (5), ids::directPre);
    EXPECT_EQ ((int) ch[ids::input], 9);
    EXPECT_TRUE ((bool) ch["noInput"]);
    const auto mainBus = s.getChild (128);
    // The main bus follows the last channel and carries -1 where a mix carries its place.
    EXPECT_EQ ((int) mainBus[ids::index], -1);
    const auto aux = s.getChild (129);
    EXPECT_EQ ((int) aux[ids::index], 2);
    EXPECT_EQ ((int) aux[ids::outR], 7);
    EXPECT_EQ ((int) aux[ids::input], 4);

    // A snapshot is a copy: later changes to the engine leave it alone.
    engine.channels[3]->input = 1;
    EXPECT_EQ ((int) s.getChild (3)[ids::input], 9);
}

TEST (RoutingSnapshot, RestoresOntoASmallerInterface)
{
    AudioEngine big;
    // Input 20 and output 30 don't exist on an interface with 8 of each, so channel 12 must fall
    // back to -1. Channel 1 uses 6 for both, which fits and stays.
    big.channels[12]->input = 20;
    big.channels[12]->directOut = 30;
    big.channels[1]->input = 6;
    big.channels[1]->directOut = 6;
    big.auxBus (0)->active = true;
    big.auxBus (0)->outLeft = 20;
    big.auxBus (0)->outRight = 21;
    const auto snapshot = capture (big);

    AudioEngine small;
    // The mix is switched on here because restore leaves a mix that is not in use alone, as the
    // next test shows with mix 3.
    small.auxBus (0)->active = true;
    restore (small, snapshot, 8, 8);
    EXPECT_EQ (small.channels[1]->input.load(), 6);
    EXPECT_EQ (small.channels[1]->directOut.load(), 6);
    EXPECT_EQ (small.channels[12]->input.load(), -1);
    EXPECT_EQ (small.channels[12]->directOut.load(), -1);
    EXPECT_EQ (small.auxBus (0)->outLeft.load(), 2);   // Main L/R keeps 0-1, output 6 belongs to channel 1
    EXPECT_EQ (small.auxBus (0)->outRight.load(), 3);
}

TEST (RoutingSnapshot, SkipsWhatDoesNotApplyAndDefaultsWhatIsMissing)
{
    AudioEngine engine;
    // Channel 4 starts away from its defaults, and its entry in the snapshot holds nothing but the
    // index. The missing properties must therefore reset it.
    engine.channels[4]->toMain = false;
    engine.channels[4]->directOut = 3;
    engine.auxBus (3)->outLeft = 11;
    auto s = snapshotNamed (0);
    juce::ValueTree ch (ids::channel);
    ch.setProperty (ids::index, 4, nullptr);
    s.appendChild (ch, nullptr);
    // None of these may take effect: mix 3 is not in use, and -2 lies just below the main bus's
    // -1.
    for (const int index : { 3, 9, -2 })
    {
        juce::ValueTree bus (ids::bus);
        bus.setProperty (ids::index, index, nullptr);
        bus.setProperty (ids::outL, 5, nullptr);
        s.appendChild (bus, nullptr);
    }
    // An entry of an unknown type is passed over, even with the index of a real channel.
    juce::ValueTree stray ("Other");
    stray.setProperty (ids::index, 4, nullptr);
    s.appendChild (stray, nullptr);

    restore (engine, s, 8, 8);
    EXPECT_TRUE (engine.channels[4]->toMain.load());
    EXPECT_EQ (engine.channels[4]->directOut.load(), -1);
    EXPECT_EQ (engine.auxBus (3)->outLeft.load(), 11);
}

TEST (RoutingSnapshot, AnythingButASnapshotChangesNothing)
{
    for (const auto& tree : { juce::ValueTree(), juce::ValueTree ("Session") })
    {
        AudioEngine engine;
        // Input 70 is far beyond the 8 inputs passed below, so any attempt to fit the routing
        // would change it.
        engine.channels[0]->input = 70;
        testing_support::ChangeCounter changes (engine);
        restore (engine, tree, 8, 8);
        EXPECT_EQ (engine.channels[0]->input.load(), 70);
        // Listeners must not be told of a change either when the tree is refused.
        EXPECT_EQ (changes.delivered(), 0);
    }
}

TEST (RoutingMemory, RemembersPerDeviceAndForgets)
{
    Memory memory;
    EXPECT_FALSE (memory.get ("ALSA|Nothing").isValid());
    // Forgetting a device that was never stored must do no harm.
    memory.forget ("ALSA|Nothing");

    auto snapshot = snapshotNamed (8);
    memory.set ("ALSA|X-USB", snapshot);
    // A ValueTree is a handle to shared data, so set has to store a deep copy or this 99 would
    // reach the memory. The 77 below checks the same for the tree that get hands out.
    snapshot.setProperty (ids::count, 99, nullptr);
    auto got = memory.get ("ALSA|X-USB");
    EXPECT_EQ ((int) got[ids::count], 8);
    got.setProperty (ids::count, 77, nullptr);
    EXPECT_EQ ((int) memory.get ("ALSA|X-USB")[ids::count], 8);

    // Storing an invalid tree leaves no entry that get would return.
    memory.set ("ALSA|Empty", {});
    EXPECT_FALSE (memory.get ("ALSA|Empty").isValid());

    memory.forget ("ALSA|X-USB");
    EXPECT_FALSE (memory.get ("ALSA|X-USB").isValid());
}

TEST (RoutingMemory, KeepsTheLatest24)
{
    Memory memory;
    for (int k = 0; k < 24; ++k)
        memory.set ("dev" + juce::String (k), snapshotNamed (k));
    // The children run from oldest to newest. Setting dev0 again moves it to the end, position 23,
    // without adding a 25th entry.
    memory.set ("dev0", snapshotNamed (100));   // set again: newest, same count
    EXPECT_EQ (memory.root.getNumChildren(), 24);
    EXPECT_EQ (memory.root.getChild (23)[ids::device].toString(), "dev0");

    // The new device exceeds the limit of 24, so the oldest is dropped. That is dev1 by now, since
    // dev0 was renewed.
    memory.set ("dev24", snapshotNamed (24));
    EXPECT_EQ (memory.root.getNumChildren(), 24);
    EXPECT_FALSE (memory.get ("dev1").isValid());
    EXPECT_EQ ((int) memory.get ("dev0")[ids::count], 100);
    EXPECT_TRUE (memory.get ("dev2").isValid());
}

TEST (RoutingMemory, RoundTripsThroughTheSettingsFile)
{
    AudioEngine engine;
    engine.channels[2]->directOut = 2;
    engine.auxBus (1)->active = true;
    Memory memory;
    EXPECT_EQ (memory.toXmlString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <DeviceRouting/>");
    // The quotes and angle brackets in the name must survive the XML escaping, or the lookup after
    // reopening would fail.
    memory.set ("ALSA|SQ-6 \"Stage\" <B>", capture (engine));
    memory.set ("JACK|system", snapshotNamed (4));
    const auto text = memory.toXmlString();
    EXPECT_FALSE (text.containsChar ('\n'));

    {
        // The inner scope ends the first settings object after it has saved, so the value below is
        // read from the file by a new one.
        juce::PropertiesFile settings (settingsOptions());
        settings.setValue ("deviceRouting", text);
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    juce::PropertiesFile reopened (settingsOptions());
    const auto back = Memory::fromXmlString (reopened.getValue ("deviceRouting"));
    EXPECT_TRUE (back.root.isEquivalentTo (juce::ValueTree::fromXml (*juce::parseXML (text))));
    EXPECT_EQ (back.root.getNumChildren(), 2);
    EXPECT_EQ (back.toXmlString(), text);

    AudioEngine other;
    other.auxBus (1)->active = true;
    restore (other, back.get ("ALSA|SQ-6 \"Stage\" <B>"), 8, 8);
    EXPECT_EQ (other.channels[2]->directOut.load(), 2);
}

TEST (RoutingMemory, IgnoresADamagedOrForeignSetting)
{
    Memory good;
    good.set ("ALSA|X-USB", snapshotNamed (8));
    const auto text = good.toXmlString();

    // One bad part empties the whole memory. The text with the stranger element still contains a
    // good device entry, yet nothing of it is kept.
    const juce::String damaged[] = {
        "",
        "not xml at all",
        text.substring (0, text.length() / 2),
        "<?xml version=\"1.0\"?><Session><Device device=\"a\"/></Session>",
        text.replace ("</DeviceRouting>", "<Stranger/></DeviceRouting>"),
        "<DeviceRouting><Device device=\"a\"><Routing channelCount=\"8\"><Channel index=\"0\" input=\"lots\"/></Routing></Device></DeviceRouting>",
        "<DeviceRouting><Device device=\"a\"><Session/></Device></DeviceRouting>",
        "<DeviceRouting><Device><Routing/></Device></DeviceRouting>",
    };
    for (const auto& t : damaged)
    {
        const auto memory = Memory::fromXmlString (t);
        // Even after a refusal the root has its proper type.
        EXPECT_EQ (memory.root.getType().toString(), "DeviceRouting") << t;
        EXPECT_EQ (memory.root.getNumChildren(), 0) << t;
    }
    // The undamaged text loads, so the refusals above are due to the damage.
    EXPECT_EQ (Memory::fromXmlString (text).root.getNumChildren(), 1);
}
