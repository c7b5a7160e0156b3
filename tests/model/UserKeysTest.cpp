/*
 * Exercises the user keys of an engine without sending to real plug-in parameters: the fixture
 * replaces the sendTempo hook with one that records its arguments, and counts onChange calls.
 * Tests fill in a key's fields directly, then call press, release or setTempo with a key index.
 * They check the outcome in the engine's own state, such as mutes, bypasses and crowd mode, or in
 * the recorded sends. The last tests write the keys to a ValueTree and read them back, including
 * from malformed trees.
 */
#include "model/UserKeys.h"

#include "engine/AudioEngine.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

using cindral::UserKey;
using Kind = cindral::UserKey::Kind;

namespace
{
struct UserKeysTest : ::testing::Test
{
    UserKeysTest()
    {
        // Channels 0 to 15 are in use. Tests below count on 16 and 40 being outside that range.
        model_test::useChannels (engine, 16);
        keys.onChange = [this] { ++changes; };
        keys.sendTempo = [this] (cindral::InsertSlot& slot, int param, double value, bool ms)
        {
            sent.push_back ({ slot.uid, param, value, ms });
        };
    }

    // Gives the chain ownership and returns a reference that holds while the slot stays in it. The
    // slot has no plug-in until a test sets one.
    cindral::InsertSlot& addSlot (cindral::InsertChain& chain, const juce::String& uid)
    {
        auto slot = model_test::offlineSlot (uid, "Delay", "Tessera Test Works", {});
        auto* raw = slot.get();
        chain.addInsert (std::move (slot), -1);
        return *raw;
    }

    struct Sent { juce::String uid; int param; double value; bool ms; };

    cindral::AudioEngine engine;
    // Bound to a member of engine, so engine has to be declared before it.
    cindral::UserKeys& keys = engine.userKeys;
    int changes = 0;
    std::vector<Sent> sent;
};
} // namespace

TEST_F (UserKeysTest, TapTempoCountsTheLastFiveTapsWithinTwoSeconds)
{
    struct Case { const char* what; std::vector<double> taps; double bpm; };
    // Taps are offsets in ms. In the sixth-tap row the tap at 0 drops out, leaving five taps 500
    // ms apart: 60000 / 500 = 120. Had it stayed, the mean gap would be 2100 / 5 = 420 ms, or
    // 142.9 BPM. Gaps of 489 ms give 122.699, rounded to 122.7. Where no tempo is accepted, the
    // key keeps the 120 it has after a reset.
    const Case cases[] {
        { "four taps 500 ms apart", { 0, 500, 1000, 1500 }, 120.0 },
        { "a tap 2.5 s later starts over", { 0, 500, 1000, 1500, 4000 }, 120.0 },
        { "the sixth tap drops the first", { 0, 100, 600, 1100, 1600, 2100 }, 120.0 },
        { "300 BPM is ignored", { 0, 200 }, 120.0 },
        { "rounded to one decimal", { 0, 489, 978, 1467 }, 122.7 },
        { "a single tap sends nothing", { 0 }, 120.0 },
    };

    for (const auto& c : cases)
    {
        // Clears the taps and tempo of the previous case, which would otherwise count towards this
        // one.
        keys.reset();
        keys.keys[0].kind = Kind::tap;
        for (double t : c.taps)
            keys.press (engine, 0, 10000.0 + t);
        EXPECT_NEAR (keys.keys[0].bpm, c.bpm, 1e-9) << c.what;
    }
}

TEST_F (UserKeysTest, TempoIsClampedAndDelayTargetsGetTimesOrTempos)
{
    // The slot needs a plug-in here, because a target without one is skipped before the hook is
    // called.
    addSlot (engine.channels[2]->chain, "aaaaaaaaaaaa").setPlugin (model_test::testPluginSlot()->takePlugin());
    auto& key = keys.keys[1];
    key.kind = Kind::setTempo;
    // Only the first two can be sent: the third has no parameter and the fourth names a uid that
    // is in no chain. The first gets 60000 / 120 * 0.75 = 375 ms.
    key.taps = { { "aaaaaaaaaaaa", 3, "Time", true, 0.75 },
                 { "aaaaaaaaaaaa", 4, "Tempo", false, 1.0 },
                 { "aaaaaaaaaaaa", -1, "None", true, 1.0 },
                 { "bbbbbbbbbbbb", 3, "Elsewhere", true, 1.0 } };

    keys.setTempo (engine, 1, 120.0);
    ASSERT_EQ (sent.size(), 2u) << "a target without a parameter or plug-in is skipped";
    EXPECT_DOUBLE_EQ (sent[0].value, 375.0);
    EXPECT_TRUE (sent[0].ms);
    EXPECT_DOUBLE_EQ (sent[1].value, 120.0);
    EXPECT_FALSE (sent[1].ms);

    keys.setTempo (engine, 1, 300.0);
    EXPECT_DOUBLE_EQ (key.bpm, 240.0);
    // Sends follow the order of the taps, so the last one recorded is the tempo target, which
    // shows the clamped value.
    EXPECT_DOUBLE_EQ (sent.back().value, 240.0);
    keys.setTempo (engine, 1, 10.0);
    EXPECT_DOUBLE_EQ (key.bpm, 40.0);
}

TEST_F (UserKeysTest, ChannelKeysActOnlyOnChannelsInUse)
{
    auto& key = keys.keys[0];
    key.kind = Kind::mute;
    // Only 3 is in use. 200 and -3 must be dropped, not moved to the nearest channel: the loop
    // below would find such a mute on 15 or 0.
    key.channels = { 3, 200, -3 };

    keys.press (engine, 0, 0.0);
    EXPECT_TRUE (engine.channels[3]->mute.load());
    EXPECT_TRUE (keys.isLit (engine, 0));
    for (int n : { 0, 1, 2, 4, 15, 16, 127 })
        EXPECT_FALSE (engine.channels[(size_t) n]->mute.load()) << n;

    keys.press (engine, 0, 0.0);
    EXPECT_FALSE (engine.channels[3]->mute.load()) << "a second press toggles back";

    // With no valid channel left, a plain "are all of them muted" would be true of an empty set,
    // so the lit state also needs at least one channel.
    key.channels = { -1, 500 };
    EXPECT_FALSE (keys.isLit (engine, 0)) << "nothing in use to examine is not lit";
}

TEST_F (UserKeysTest, HoldKeysSwitchOnWhilePressedAndArmStaysArmed)
{
    auto& mute = keys.keys[0];
    mute.kind = Kind::mute;
    mute.hold = true;
    mute.channels = { 1 };
    // Muted beforehand to tell hold from toggle: a toggling press would unmute here, while a hold
    // key sets on at press and off at release.
    engine.channels[1]->mute = true;

    keys.press (engine, 0, 0.0);
    EXPECT_TRUE (engine.channels[1]->mute.load()) << "press mutes even when lit";
    keys.release (engine, 0);
    EXPECT_FALSE (engine.channels[1]->mute.load());

    // Arm is the exception to hold: release leaves the channels armed.
    auto& arm = keys.keys[1];
    arm.kind = Kind::arm;
    arm.hold = true;
    arm.channels = { 1, 2 };
    keys.press (engine, 1, 0.0);
    keys.release (engine, 1);
    EXPECT_TRUE (engine.channels[1]->armed.load());
    EXPECT_TRUE (engine.channels[2]->armed.load());
}

TEST_F (UserKeysTest, PluginsKeySwitchesTheSlotsItFindsAndTogglesOff)
{
    auto& a = addSlot (engine.channels[0]->chain, "111111111111");
    auto& b = addSlot (engine.mainBus.chain, "abcdef222222");
    auto& hidden = addSlot (engine.channels[40]->chain, "333333333333");

    auto& key = keys.keys[2];
    // The kind is left alone because a fresh key is already a plugins key. The second uid belongs
    // to no slot and must not stop the ones after it from being switched.
    key.plugins = { "111111111111", "999999999999", "abcdef222222", "333333333333" };

    keys.press (engine, 2, 0.0);
    EXPECT_TRUE (a.bypassed.load());
    EXPECT_TRUE (b.bypassed.load());
    EXPECT_FALSE (hidden.bypassed.load()) << "a channel not in use is not searched";
    // The key remembers in off that it has bypassed its slots, and the next press uses that to
    // switch them back.
    EXPECT_TRUE (key.off);
    EXPECT_TRUE (keys.isLit (engine, 2));

    keys.press (engine, 2, 0.0);
    EXPECT_FALSE (a.bypassed.load());
    EXPECT_FALSE (key.off);

    int chainId = -1, position = -1;
    EXPECT_EQ (cindral::UserKeys::find (engine, "abcdef222222", &chainId, &position), &b);
    EXPECT_EQ (chainId, cindral::chainid::mainBus);
    EXPECT_EQ (position, 0);
    // An empty uid matches nothing.
    EXPECT_EQ (cindral::UserKeys::find (engine, "", &chainId), nullptr);
    EXPECT_EQ (cindral::UserKeys::find (engine, "ABCDEF222222"), nullptr) << "uids match case-sensitively";
}

TEST_F (UserKeysTest, CrowdAndBusKeys)
{
    auto& crowd = keys.keys[0];
    crowd.kind = Kind::crowd;
    // With target 3, a press from mode 1 goes to 0 and lights the key, and a press while lit goes
    // to 2. The out-of-range target 9 further down leaves the mode as it is.
    crowd.target = 3;
    engine.crowdMode = 1;
    keys.press (engine, 0, 0.0);
    EXPECT_EQ (engine.crowdMode.load(), 0);
    EXPECT_TRUE (keys.isLit (engine, 0));
    keys.press (engine, 0, 0.0);
    EXPECT_EQ (engine.crowdMode.load(), 2);

    crowd.target = 9;
    keys.press (engine, 0, 0.0);
    EXPECT_EQ (engine.crowdMode.load(), 2);

    auto& fx = keys.keys[1];
    fx.kind = Kind::masterFx;
    // For this kind the target picks the chain: 5 is an aux bus, -1 the main bus, and 12 is
    // neither.
    fx.target = 5;
    keys.press (engine, 1, 0.0);
    EXPECT_TRUE (engine.auxBuses[5]->chain.fxOff.load());
    fx.target = 12;
    keys.press (engine, 1, 0.0);
    EXPECT_FALSE (keys.isLit (engine, 1)) << "no bus place 12: nothing to switch";
    fx.target = -1;
    keys.press (engine, 1, 0.0);
    EXPECT_TRUE (engine.mainBus.chain.fxOff.load());

    // Key indexes outside 0..7 act on the nearest key rather than outside the array.
    keys.keys[7].kind = Kind::mainOnOff;
    keys.press (engine, 42, 0.0);
    EXPECT_TRUE (engine.mainBus.mute.load());
    // Key 0 gets the same kind, so its press undoes the mute made through key 7. If -5 reached no
    // key, the mute would stay on.
    keys.keys[0].kind = Kind::mainOnOff;
    keys.press (engine, -5, 0.0);
    EXPECT_FALSE (engine.mainBus.mute.load());
}

TEST_F (UserKeysTest, CallerKindsGoToTheHook)
{
    std::vector<std::pair<int, bool>> calls;
    keys.uiAction = [&] (int i, bool down) { calls.push_back ({ i, down }); };
    keys.keys[4].kind = Kind::sceneGo;
    // Has to be checked before uiIsLit is assigned below.
    EXPECT_FALSE (keys.isLit (engine, 4)) << "no lit hook: not lit";
    keys.uiIsLit = [] (int i) { return i == 4; };

    // The press accounts for the one change expected after both calls.
    const int before = changes;
    keys.press (engine, 4, 0.0);
    keys.release (engine, 4);
    EXPECT_EQ (calls, (std::vector<std::pair<int, bool>> { { 4, true }, { 4, false } }));
    EXPECT_EQ (changes, before + 1) << "release of a caller kind calls no change";
    EXPECT_TRUE (keys.isLit (engine, 4));
}

TEST (UserKeyMidiText, ShowsTheTrigger)
{
    struct Case { int midi, channel, number; const char* text; };
    // Channel 1 is left out of the text, and program numbers are shown one higher than stored, so
    // 0 reads "PC 1". Numbers outside 0..127 and unknown midi kinds give an empty text.
    const Case cases[] {
        { 2, 1, 20, "CC 20" }, { 2, 2, 20, "CC 20 ch 2" }, { 3, 10, 0, "PC 1 ch 10" },
        { 1, 1, 60, "C3" }, { 1, 1, 61, "C#3" }, { 1, 1, 128, "" }, { 1, 1, -1, "" },
        { 0, 5, 20, "" }, { 7, 1, 20, "" },
    };
    for (const auto& c : cases)
    {
        UserKey key;
        key.midi = c.midi;
        key.midiChannel = c.channel;
        key.midiNumber = c.number;
        EXPECT_EQ (key.midiText(), juce::String (c.text)) << c.midi << " " << c.number;
    }
}

TEST_F (UserKeysTest, TreeRoundTripsEveryStoredField)
{
    // Values differ from a fresh key's, so one lost on the way shows up. A new stored field needs
    // such a value here to be covered.
    auto& k = keys.keys[3];
    k.name = "Verb off";
    k.kind = Kind::midiOut;
    k.channels = { 1, 5 };
    k.target = 2;
    k.pluginUid = "abcdefabcdef";
    k.fixedBpm = 97.5;
    k.colour = 0xff52d3a3;
    k.fKey = 4;
    k.outDevice = "Desk MIDI";
    k.outType = 1; k.outChannel = 3; k.outNumber = 64; k.outValue = 100;
    k.ignoreRepeatMs = 120; k.minVelocity = 9; k.selfSwitching = true; k.hold = true;
    k.plugins = { "111111111111", "222222222222" };
    k.off = true; k.bpm = 133.3; k.midi = 2; k.midiChannel = 16; k.midiNumber = 77;
    k.taps = { { "333333333333", 2, "Time", true, 0.5 }, { "444444444444", 0, "Tempo", false, 1.0 } };
    keys.keys[6].colour = 0xff00ff00;  // only a colour: an unused key, not stored

    const auto tree = keys.toTree();
    EXPECT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0)["colour"].toString(), "ff52d3a3");

    cindral::AudioEngine other;
    other.userKeys.fromTree (tree);
    // Writing the read-back keys again compares all stored fields at once: one that is written but
    // not read would return as its default and break the match.
    EXPECT_TRUE (other.userKeys.toTree().isEquivalentTo (tree));
    const auto& r = other.userKeys.keys[3];
    EXPECT_EQ (r.kind, Kind::midiOut);
    EXPECT_EQ (r.channels, (std::vector<int> { 1, 5 }));
    EXPECT_EQ (r.colour, 0xff52d3a3u);
    ASSERT_EQ (r.taps.size(), 2u);
    EXPECT_EQ (r.taps[1].uid, "444444444444");
    EXPECT_FALSE (r.taps[1].ms);
    EXPECT_EQ (other.userKeys.keys[6].colour, 0u);
}

TEST_F (UserKeysTest, ReadingToleratesOddTrees)
{
    auto key = [] (juce::var index, std::initializer_list<std::pair<const char*, juce::var>> props)
    {
        juce::ValueTree k ("Key");
        k.setProperty ("index", index, nullptr);
        for (auto& p : props)
            k.setProperty (p.first, p.second, nullptr);
        return k;
    };

    juce::ValueTree tree ("UserKeys");
    tree.appendChild (key (0, { { "kind", "Mute" }, { "channels", "1,,3" } }), nullptr);
    // Indexes 8 and -1 name no key and are ignored. Moved to the nearest key, the -1 entry would
    // turn key 0 into a mute key, which the kind check below would catch.
    tree.appendChild (key (8, { { "kind", "mute" } }), nullptr);
    tree.appendChild (key (-1, { { "kind", "mute" } }), nullptr);
    tree.appendChild (key (2, { { "kind", "solo" }, { "colour", "" }, { "plugins", "a, ,b,," } }), nullptr);
    auto withDelay = key (5, { { "kind", "tap" } });
    // A child without properties still becomes a delay target, with the defaults checked below: no
    // parameter, time in ms, a quarter note.
    withDelay.appendChild (juce::ValueTree ("Anything"), nullptr);
    tree.appendChild (withDelay, nullptr);
    tree.appendChild (juce::ValueTree ("Other").setProperty ("index", 7, nullptr).setProperty ("kind", "arm", nullptr), nullptr);

    keys.keys[1].name = "forgotten";
    const int before = changes;
    keys.fromTree (tree);

    EXPECT_EQ (keys.keys[0].kind, Kind::plugins) << "kind ids are case-sensitive";
    // Empty entries in a list are dropped, not read as 0 or as an empty uid.
    EXPECT_EQ (keys.keys[0].channels, (std::vector<int> { 1, 3 }));
    EXPECT_EQ (keys.keys[1].name, "") << "every key starts fresh";
    EXPECT_EQ (keys.keys[2].kind, Kind::solo);
    EXPECT_EQ (keys.keys[2].colour, 0u);
    EXPECT_EQ (keys.keys[2].plugins, (juce::StringArray { "a", "b" }));
    ASSERT_EQ (keys.keys[5].taps.size(), 1u);
    EXPECT_EQ (keys.keys[5].taps[0].param, -1);
    EXPECT_TRUE (keys.keys[5].taps[0].ms);
    EXPECT_DOUBLE_EQ (keys.keys[5].taps[0].note, 1.0);
    EXPECT_EQ (keys.keys[7].kind, Kind::arm) << "the child's type is not checked";
    EXPECT_EQ (changes, before + 1);

    keys.keys[0].colour = 0x0012ab34;
    // A colour alone does not get a key stored, so the name makes sure key 0 has something else to
    // write.
    keys.keys[0].name = "x";
    EXPECT_EQ (keys.toTree().getChild (0)["colour"].toString(), "") << "alpha 0 is no colour";

    // An invalid tree is read as one without keys, which clears them all.
    keys.fromTree ({});
    EXPECT_TRUE (keys.keys[0].isUnused());
}
