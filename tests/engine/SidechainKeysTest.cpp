// Which sources may key which chain, how stored keys resolve, and key taps.

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cindral;

namespace
{
// The pointer points into `rows`, so it is good only while that vector lives and keeps its size.
// Null means the source is not listed at all, which is different from a row marked unavailable.
const AudioEngine::KeySource* row (const std::vector<AudioEngine::KeySource>& rows, int id)
{
    for (auto& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

/** An aux bus place made active by hand, optionally a group, optionally holding a keyed slot. */
void makeBus (AudioEngine& engine, int place, bool group, bool keyed)
{
    // The flags are set directly, not through addAuxBus, so that a test can choose its places and
    // leave gaps between them. The place must be one auxBus() knows, since its result is
    // dereferenced unchecked.
    auto& bus = *engine.auxBus (place);
    bus.active = true;
    bus.group = group;
    if (keyed)
    {
        // The slot holds no plug-in: its stored keys are enough for what these tests ask. Index 0
        // is the new slot as long as the chain was empty before.
        bus.chain.addInsert (std::make_unique<InsertSlot>(), -1);
        bus.chain.getSlot (0)->keys = { keysource::forChannel (0) };
    }
}

// A prepared engine with eight channels, four device inputs and the test plug-in's description
// ready for add(). Each test gets a fresh one.
struct KeyRig : ::testing::Test
{
    KeyRig()
    {
        // Must come before the first add(): with the sandbox off the plug-in is loaded in this
        // process, so setParameter acts on the instance itself.
        engine.sandboxThirdParty = false;
        engine.prepare (48000.0, 256, 4, 2);
        engine.setChannelCount (8);
        plugin = engine_test::describe (testing_support::testPluginBundle().getFullPathName());
    }

    // Appends the test plug-in to a chain and returns its slot, which the chain owns. `latency` is
    // in samples; 0 leaves the plug-in's latency as it is.
    InsertSlot* add (int chainId, int latency = 0)
    {
        juce::String error;
        EXPECT_TRUE (engine.addPlugin (chainId, plugin, -1, error)) << error;
        auto* chain = engine.chainFor (chainId);
        auto* slot = chain->getSlot (chain->getNumSlots() - 1);
        if (latency > 0)
        {
            // The control runs from 0 to 1 over 20000 samples, so 64 samples are set as 0.0032 and
            // 512 as 0.0256.
            engine_test::setParameter (*slot->plugin, "Latency", (float) latency / 20000.0f);
            // The plug-in is prepared again with the new setting, then messages are pumped until
            // it reports the latency. The compensation is worked out last, so that it counts the
            // new figure.
            InsertChain::prepareSlot (*slot, 48000.0, 256, chain->busChannels.load());
            EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return slot->plugin->getLatencySamples() == latency; }, 5000));
            engine.updateLatencyCompensation();
        }
        return slot;
    }

    AudioEngine engine;
    juce::PluginDescription plugin;
};
} // namespace

TEST (SidechainKeys, AvailabilityFollowsTheMixingOrder)
{
    AudioEngine engine;
    engine.setChannelCount (4);
    // Source ids for buses run downwards from -1, so place p is -1 - p: this bus is -1 and place 6
    // is -7. Chain ids run upwards from 1000, so the chain under test is 1003. Place 4 stays
    // inactive on purpose.
    makeBus (engine, 0, false, true);   // rank 200
    makeBus (engine, 1, true, false);   // rank 1
    makeBus (engine, 2, false, false);  // rank 2
    makeBus (engine, 3, true, false);   // the chain under test, rank 3
    makeBus (engine, 5, false, false);  // rank 5
    makeBus (engine, 6, true, false);   // rank 6

    const char* later = "This is mixed after it, so it can't key it in time";
    struct Case { int chainId, source; bool available; const char* reason; };
    // Group 1003 and Main refuse buses ranked after them: 1003 has rank 3 and refuses -7 (rank 6),
    // and Main refuses -1 (rank 200). Buses 1002 and 1000 are not groups and may take later buses,
    // 1002 even Main. A chain may also be keyed by its own bus, as 1003 by -4.
    const Case cases[] {
        { 2, -1, false, "A plug-in on a channel can be keyed by channels and inputs" },
        { 2, keysource::mainBus, false, "A plug-in on a channel can be keyed by channels and inputs" },
        { 2, 4, true, "" },
        { 1003, keysource::mainBus, false, "This would feed back into itself" },
        { 1003, -2, true, "" }, { 1003, -3, true, "" },
        { 1003, -7, false, later }, { 1003, -6, false, later }, { 1003, -1, false, later },
        { 1003, -4, true, "" },
        { 1002, keysource::mainBus, true, "" }, { 1002, -7, true, "" }, { 1002, -1, true, "" }, { 1000, -6, true, "" },
        { chainid::mainBus, -2, true, "" }, { chainid::mainBus, -6, true, "" }, { chainid::mainBus, -1, false, later },
        { chainid::mainBus, keysource::mainBus, true, "" },
    };
    for (const auto& c : cases)
    {
        const auto rows = engine.keySources (c.chainId);
        const auto* r = row (rows, c.source);
        // A source that can't be used still has its row, with the reason as text, so a missing row
        // is a failure here.
        ASSERT_NE (r, nullptr) << c.chainId << " " << c.source;
        EXPECT_EQ (! r->unavailable, c.available) << c.chainId << " " << c.source;
        EXPECT_EQ (r->reason, juce::String (c.reason)) << c.chainId << " " << c.source;
    }

    const auto rows = engine.keySources (1003);
    EXPECT_TRUE (row (rows, -4)->own);
    EXPECT_EQ (row (rows, -4)->tag, "GRP");
    EXPECT_EQ (row (rows, -3)->tag, "MIX");
    EXPECT_EQ (row (rows, keysource::mainBus)->tag, "MAIN");
    EXPECT_EQ (row (rows, keysource::mainBus)->name, "Main L/R");
    EXPECT_EQ (row (rows, -5), nullptr) << "inactive places are not offered";
    // Channel ids start at 1, as 0 stands for no key: with four channels, 4 is the last one
    // offered and 5 the first one not in use.
    EXPECT_EQ (row (rows, 5), nullptr) << "channels not in use are not offered";
}

TEST (SidechainKeys, AnIdThatNamesNoChainIsOfferedNothingAndChangesNothing)
{
    // With an aux bus active the bus rows compare ranks, which once read a
    // bus place computed from the bogus id.
    AudioEngine engine;
    engine.setChannelCount (4);
    makeBus (engine, 0, false, true);
    makeBus (engine, 7, true, false);
    // Gives channel 1's chain a slot 0, so that a key written there through a bogus id would show
    // up in the check below.
    engine.chainFor (0)->addInsert (std::make_unique<InsertSlot>(), -1);

    // The values sit around the real ranges, such as 1008 just past place 7, and at both ends of
    // int, where subtracting 1000 from the smallest value would overflow.
    for (int id : { 128, 999, 1008, 1500, 1999, 2001, -1, -1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        EXPECT_TRUE (engine.keySources (id).empty()) << id;
        EXPECT_TRUE (engine.keysOf (id, 0).empty()) << id;
        engine.setKeys (id, 0, { keysource::forChannel (1) });
    }

    EXPECT_TRUE (engine.keysOf (0, 0).empty()) << "no bogus id reached channel 1's chain";
    // makeBus stored channel 1 here and the loop tried to store channel 2, so a stray write would
    // change the value.
    EXPECT_EQ (engine.keysOf (chainid::forAuxBus (0), 0), std::vector<int> { keysource::forChannel (0) });
    EXPECT_FALSE (engine.keySources (chainid::forAuxBus (7)).empty()) << "real chains are still offered sources";
}

TEST (SidechainKeys, RowsForChannelsAndInputs)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 2, 2);
    engine.setChannelCount (3);
    juce::String error;
    engine.setChannelStereo (0, true, error);
    engine.channels[2]->name = "";

    const auto rows = engine.keySources (2);
    // Two channel rows, one for Main and two for the device inputs. Channel 1 went stereo and took
    // channel 2 as its right side, so channel 2 has no row and channel 3 follows directly.
    ASSERT_EQ (rows.size(), 2u + 1u + 2u);
    EXPECT_EQ (rows[0].tag, "1");
    EXPECT_EQ (rows[0].colour, engine.channels[0]->colour);
    EXPECT_EQ (rows[1].name, "Channel 3");
    EXPECT_TRUE (rows[1].own);
    EXPECT_EQ (rows[3].tag, "In 1");
    EXPECT_EQ (rows[4].name, "Input 2");
    EXPECT_EQ (rows[4].id, keysource::forDeviceInput (1));
}

TEST_F (KeyRig, SetKeysKeepsTheFirstFourNonZero)
{
    add (0);
    // The zero is dropped before the limit of four is applied; if it counted, 9 would be lost. The
    // surplus 10 is cut off.
    engine.setKeys (0, 0, { 6, 0, 7, 8, 9, 10 });
    EXPECT_EQ (engine.keysOf (0, 0), (std::vector<int> { 6, 7, 8, 9 }));
    EXPECT_TRUE (engine.keysOf (0, 3).empty());
    EXPECT_TRUE (engine.keysOf (555, 0).empty());
    engine.setKeys (555, 0, { 1 });  // nothing there: nothing happens
}

TEST_F (KeyRig, KeyDelaysLineUpWithWhatThePluginHears)
{
    // The first slot delays channel 3 by 64 samples, so the second slot hears its channel that
    // much late and a key from another channel has to wait as long.
    add (2, 64);
    auto* keyed = add (2);
    engine.setKeys (2, 1, { keysource::forChannel (5) });
    ASSERT_GT (keyed->sidechainChannels, 0) << "the sidechain input went on with the first key";
    EXPECT_EQ (keyed->keyDelays[0].load(), 64);
    EXPECT_EQ (keyed->keyTargets[0].load(), keysource::forChannel (5));
    EXPECT_TRUE (engine.channels[5]->keyed.load());
    EXPECT_NE (keyed->keyRing.load(), nullptr);

    // setKeys replaces the whole list, so channel 6 loses its keyed flag. Targets keep the
    // positions of the stored keys: the refused bus leaves a 0 in third place.
    engine.setKeys (2, 1, { keysource::forDeviceInput (1), keysource::forChannel (3), keysource::forAuxBus (0) });
    EXPECT_EQ (keyed->keyDelays[0].load(), 64);
    EXPECT_EQ (keyed->keyTargets[2].load(), 0) << "a bus never keys a channel plug-in";
    EXPECT_FALSE (engine.channels[5]->keyed.load()) << "no longer keyed";

    engine.setKeys (2, 1, { keysource::forChannel (2) });
    EXPECT_EQ (keyed->keyDelays[0].load(), 0) << "its own signal, whatever comes before";

    // What stays stored but sounds nothing.
    juce::String error;
    engine.setChannelStereo (6, true, error);
    // Three sources that can't sound: channel 10 of eight, channel 8 as the right half of the
    // stereo pair made above, and a fifth device input where four were prepared. Their targets are
    // 0, but the stored list keeps them for later.
    engine.setKeys (2, 1, { keysource::forChannel (9), keysource::forChannel (7), keysource::forDeviceInput (4) });
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (keyed->keyTargets[(size_t) k].load(), 0) << k;
    EXPECT_EQ (engine.keysOf (2, 1).size(), 3u);

    // A bus plug-in lags the channels by the compensation total.
    add (0, 512);
    engine.addAuxBus ("Band", true, false);
    engine.addAuxBus ("Drums", true, false);
    engine.setBusGroup (1, true);
    auto* onBus = add (1000);
    engine.setKeys (1000, 0, { keysource::forChannel (1), keysource::forAuxBus (1), keysource::mainBus });
    // The total is the slowest channel's latency: 512 on channel 1 against 64 on channel 3. The
    // channel key waits that long to meet the bus's signal, while a key from another bus is
    // already in step and waits 0.
    EXPECT_EQ (engine.latencyTotal.load(), 512);
    EXPECT_EQ (onBus->keyDelays[0].load(), 512);
    EXPECT_EQ (onBus->keyDelays[1].load(), 0);
    EXPECT_EQ (onBus->keyTargets[1].load(), keysource::forAuxBus (1));
    EXPECT_EQ (onBus->keyTargets[2].load(), keysource::mainBus);
    // Taking Main as a key moves this bus behind Main in the mixing order, so that Main's signal
    // is there when the bus needs it.
    EXPECT_TRUE (engine.auxBus (0)->afterMain.load());
    EXPECT_TRUE (engine.auxBus (1)->keyed.load());
    EXPECT_TRUE (engine.mainBus.keyed.load());

    // The total now asks for a delay of 20000 samples, and applyKeys works the key delays out
    // again from it.
    add (1, 20000);
    engine.applyKeys();
    EXPECT_EQ (onBus->keyDelays[0].load(), 16383) << "limited to the key line";
}

TEST_F (KeyRig, SidechainInputGoesOffHalfASecondAfterTheLastKey)
{
    double now = 100.0;
    // The engine reads its time, in seconds, from a variable the test moves by hand, so half a
    // second passes without any waiting.
    engine.keyClock = [&] { return now; };
    auto* slot = add (0);

    engine.setKeys (0, 0, { keysource::forChannel (1) });
    ASSERT_TRUE (slot->sidechainOn);
    const int channels = slot->sidechainChannels;
    EXPECT_GT (channels, 0);

    engine.setKeys (0, 0, {});
    now += 0.4;
    engine.applyKeys();
    EXPECT_TRUE (slot->sidechainOn);
    engine.setKeys (0, 0, { keysource::forChannel (1) });  // back in time
    // Now 100.8, which is 0.8 s after the keys first went. The input is still on because the key
    // that came back at 100.4 cancelled that countdown.
    now += 0.4;
    engine.applyKeys();
    EXPECT_TRUE (slot->sidechainOn);

    // A new countdown starts at 100.8: at 101.1 only 0.3 s have passed, at 101.4 it is 0.6 s and
    // applyKeys turns the input off.
    engine.setKeys (0, 0, {});
    now += 0.3;
    engine.applyKeys();
    EXPECT_TRUE (slot->sidechainOn);
    now += 0.3;
    engine.applyKeys();
    EXPECT_FALSE (slot->sidechainOn);
    EXPECT_EQ (slot->sidechainChannels, 0);
}

TEST (SidechainKeys, KeyTapGainsFollowTheFlags)
{
    AudioEngine engine;
    engine.setChannelCount (2);
    auto& ch = *engine.channels[0];
    // Set by hand because keyTap refuses a channel that nothing listens to, as the second channel
    // shows below.
    ch.keyed = true;

    struct Case { int flags; float faderDb; bool muted; float gain; };
    // Flag 1 makes the tap follow both fader and mute, flag 2 the mute alone, and 0 neither. With
    // both set the fader counts: -6 dB gives 10^(-6/20), about 0.501.
    for (auto c : { Case { 1, -6.0f, false, 0.501f }, Case { 1, -60.0f, false, 0.0f }, Case { 1, 0.0f, true, 0.0f },
                    Case { 2, 0.0f, true, 0.0f }, Case { 2, -20.0f, false, 1.0f }, Case { 0, 0.0f, true, 1.0f },
                    Case { 3, -6.0f, false, 0.501f } })
    {
        ch.faderDb = c.faderDb;
        ch.mute = c.muted;
        const float* left = nullptr;
        const float* right = nullptr;
        float gain = -1.0f;
        ASSERT_TRUE (engine.keyTap (keysource::forChannel (0), c.flags, left, right, gain));
        EXPECT_NEAR (gain, c.gain, 0.001f) << c.flags << " " << c.faderDb << " " << c.muted;
        EXPECT_EQ (left, right) << "a mono channel gives one buffer";
    }

    const float* left = nullptr;
    const float* right = nullptr;
    // Starts at 0 to show that keyTap writes a gain of 1 even when it refuses the tap.
    float gain = 0.0f;
    EXPECT_FALSE (engine.keyTap (keysource::forChannel (1), 0, left, right, gain)) << "not keyed";
    EXPECT_EQ (gain, 1.0f);
    EXPECT_FALSE (engine.keyTap (0, 0, left, right, gain));
    EXPECT_FALSE (engine.keyTap (keysource::forAuxBus (3), 0, left, right, gain)) << "not summed in this sub-block";
    EXPECT_FALSE (engine.keyTap (keysource::forDeviceInput (0), 0, left, right, gain)) << "outside the callback";
}

TEST (SidechainKeys, ChannelKeysHoldFor50msAfterTheyStop)
{
    AudioEngine engine;
    // Blocks of 240 samples at 48 kHz last 5 ms each, so the hold can be counted in whole blocks.
    engine.prepare (48000.0, 240, 1, 2);
    engine.setChannelCount (1);
    engine.channels[0]->keyed = true;

    juce::AudioBuffer<float> in (1, 240), out (2, 240);
    in.clear();
    auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1, out.getArrayOfWritePointers(), 2, 240, {});
    };
    auto tapped = [&]
    {
        const float* l = nullptr;
        const float* r = nullptr;
        float g = 1.0f;
        return engine.keyTap (keysource::forChannel (0), 0, l, r, g);
    };

    // One block with the flag on starts the hold. Once the flag is off, the tap lasts through nine
    // blocks and is gone at the end of the tenth.
    run (1);
    engine.channels[0]->keyed = false;
    run (9);  // 45 ms
    EXPECT_TRUE (tapped());
    run (1);  // 50 ms
    EXPECT_FALSE (tapped());
}

TEST_F (KeyRig, ListenersAreListedOncePerSlotAndKeysAreForgotten)
{
    engine.addAuxBus ("Band", true, false);
    auto* ducker = add (1000);
    // The same channel is stored twice, plain and with a flag encoded, to check that this slot is
    // listed once and that forgetting removes both forms.
    engine.setKeys (1000, 0, { keysource::forChannel (5), storedkey::encode (keysource::forChannel (5), 1) });
    add (3);
    engine.setKeys (3, 0, { keysource::forChannel (5) });
    engine.channels[3]->name = "Keys";

    const auto listeners = engine.keyListenersOf (keysource::forChannel (5));
    ASSERT_EQ (listeners.size(), 2u);
    // Ordered by chain, not by when the keys were set: the channel comes first although the bus
    // was keyed before it.
    EXPECT_EQ (listeners[0].chainId, 3);
    EXPECT_EQ (listeners[0].text, juce::String (juce::CharPointer_UTF8 ("SC \xe2\x86\x92 ")) + plugin.name + " on Keys");
    EXPECT_EQ (listeners[1].chainId, 1000);
    EXPECT_EQ (listeners[1].slot, 0);
    EXPECT_EQ (listeners[1].text, juce::String (juce::CharPointer_UTF8 ("SC \xe2\x86\x92 ")) + plugin.name + " on Band");

    engine.forgetKeysTo (keysource::forChannel (5));
    EXPECT_TRUE (ducker->keys.empty());
    EXPECT_TRUE (engine.keyListenersOf (keysource::forChannel (5)).empty());
}

TEST (SidechainKeys, AChannelKeysARealSidechainCompressorOnABus)
{
    constexpr double sampleRate = 48000.0;
    constexpr int block = 256;
    constexpr int blocks = 56;     // about 300 ms: the compressor has long settled
    constexpr int measured = 10;   // the last 50 ms

    // The bus's level on device output 2 while channel 1 keys its compressor at `keyLevel`.
    auto busLevelWithKeyAt = [] (float keyLevel)
    {
        AudioEngine engine;
        engine.sandboxThirdParty = false;
        engine.prepare (sampleRate, block, 2, 3);
        engine.setChannelCount (2);
        const int bus = engine.addAuxBus ("Ducked", false, true);
        // The third device output carries the bus by itself, so its level can be read apart from
        // Main.
        engine.auxBus (bus)->outLeft = 2;
        // Sends are in dB: 0 passes the 0.25 tone at full level, which is what the test expects
        // while the compressor is idle.
        engine.channels[0]->sends[(size_t) bus] = 0.0f;

        juce::String error;
        const int chain = chainid::forAuxBus (bus);
        EXPECT_TRUE (engine.addPlugin (chain, engine_test::describe (testing_support::lv2::lspSidechainCompressorMono),
                                       -1, error)) << error;
        auto* slot = engine.chainFor (chain)->getSlot (0);
        // ASSERT macros need a function that returns void, so a failed load returns -1 instead,
        // which the level check at the end can't accept.
        if (slot == nullptr || slot->plugin == nullptr)
            return -1.0f;
        engine.setKeys (chain, 0, { keysource::forChannel (1) });
        EXPECT_EQ (slot->sidechainChannels, 1) << "its mono sidechain input is on";

        // After the key: turning the sidechain input on prepares the plug-in
        // afresh, and the LV2 host drops settings no block has carried yet.
        engine_test::setParameter (*slot->plugin, "Sidechain type", 1.0f);    // External
        engine_test::setParameter (*slot->plugin, "Attack threshold", 0.1f);  // about -20 dB
        engine_test::setParameter (*slot->plugin, "Ratio", 0.25f);            // about 26:1

        juce::AudioBuffer<float> in (2, block), out (3, block);
        float level = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                // Time runs on across blocks, so neither tone jumps at a block edge. One 440 Hz
                // cycle is about 109 samples, so each block of 256 holds full peaks and its
                // magnitude is a fair level.
                const auto t = (double) (b * block + i) / sampleRate;
                in.setSample (0, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * t));
                in.setSample (1, i, keyLevel * (float) std::sin (juce::MathConstants<double>::twoPi * 97.0 * t));
            }
            out.clear();
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 3,
                                                     block, {});
            if (b >= blocks - measured)
                level = juce::jmax (level, out.getMagnitude (2, 0, block));
        }
        return level;
    };

    const float open = busLevelWithKeyAt (0.0f);
    // Each call builds its own engine, so nothing carries over from the silent run. A key peaking
    // at 0.9 is some 19 dB above the threshold; at 26:1 that takes off about 18 dB by peak, well
    // beyond the 6 dB checked below.
    const float ducked = busLevelWithKeyAt (0.9f);
    EXPECT_NEAR (open, 0.25f, 0.03f) << "a silent key leaves the bus alone";
    EXPECT_LT (ducked, open * 0.5f) << "a loud key pulls the bus down";
    EXPECT_GT (ducked, 0.0f) << "compressed, not cut";
}
