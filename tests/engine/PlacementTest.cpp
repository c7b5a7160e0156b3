// Placing, copying, removing and rebuilding plug-ins, and lining channels up.

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;
using engine_test::describe;

namespace
{
// Adds, copies, removes and rebuilds plug-ins on a real AudioEngine, then reads back the chains
// this leaves. The fixture prepares an engine at 48 kHz with blocks of 256 and describes the
// bundled test plug-in. Tests hand that description, or a copy pointing at a missing path, to the
// engine and look at the outcome through chainFor and getSlot. Failure comes back as false or
// null, with a reason, where there is one, in a string argument. Delays and the latency total are
// worked out by updateLatencyCompensation, so it has to run between a change and the checks.
struct PlacementTest : ::testing::Test
{
    PlacementTest()
    {
        // With sandboxing on, the test plug-in would sit behind a worker proxy; off, the slot
        // holds the plug-in itself and its parameters can be set directly.
        engine.sandboxThirdParty = false;
        engine.prepare (48000.0, 256, 8, 8);
        plugin = describe (testing_support::testPluginBundle().getFullPathName());
    }

    /** Puts the test plug-in with a latency on a channel and waits for the host to report it. */
    void addLatency (int chainId, int samples, int position = -1)
    {
        juce::String error;
        // A fatal assertion returns from the function it stands in, which is why this helper must
        // return void.
        ASSERT_TRUE (engine.addPlugin (chainId, plugin, position, error)) << error;
        auto* chain = engine.chainFor (chainId);
        // A negative position appends, so the new slot is the last one; otherwise it sits at the
        // position asked for.
        auto* slot = chain->getSlot (position < 0 ? chain->getNumSlots() - 1 : position);
        // The parameter takes a fraction of 20000 samples: 256 becomes 0.0128, and 20000 becomes
        // 1.0, the largest latency this helper can ask for.
        engine_test::setParameter (*slot->plugin, "Latency", (float) samples / 20000.0f);
        InsertChain::prepareSlot (*slot, 48000.0, 256, chain->busChannels.load());
        // The reported latency can lag behind the parameter, so messages are pumped until it
        // matches. Compensation worked out before that would use the old figure.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return slot->plugin->getLatencySamples() == samples; }, 5000))
            << slot->plugin->getLatencySamples();
        engine.updateLatencyCompensation();
    }

    AudioEngine engine;
    juce::PluginDescription plugin;
};
} // namespace

// With the sandbox on, a known maker's name counts in any letter case and inside a longer text, as
// in "by TAMSEL". Unknown and blank makers go to the sandbox. With it off, even an unknown maker
// runs in process.
TEST (SlotCreation, WhereAPluginRunsByItsMaker)
{
    AudioEngine engine;
    struct Case { const char* maker; bool sandboxOn, inProcess; };
    for (auto c : { Case { "Halvo Audio", true, true }, Case { "halvo audio ltd", true, true },
                    Case { "Tessera Test Works", true, false }, Case { "Tessera Test Works", false, true },
                    Case { "by TAMSEL", true, true }, Case { "", true, false } })
    {
        engine.sandboxThirdParty = c.sandboxOn;
        EXPECT_EQ (engine.runsInProcess (c.maker), c.inProcess) << c.maker << " " << c.sandboxOn;
    }
}

TEST_F (PlacementTest, CreatesInProcessSlotsAndReportsFailures)
{
    juce::String error;
    auto slot = engine.createSlot (plugin, error, 2);
    ASSERT_NE (slot, nullptr) << error;
    EXPECT_NE (slot->plugin, nullptr);
    EXPECT_EQ (slot->sandboxed, nullptr);
    EXPECT_TRUE (slot->hasSidechainBus);
    EXPECT_EQ (slot->description.name, plugin.name);

    auto missing = plugin;
    missing.fileOrIdentifier = "/nowhere/Missing.vst3";
    missing.name = "Missing";
    // Cleared so that the text found below must come from this call and not from an earlier one.
    error.clear();
    EXPECT_EQ (engine.createSlot (missing, error, 1), nullptr);
    EXPECT_FALSE (error.isEmpty());

    engine.sandboxThirdParty = true;
    error.clear();
    auto sandboxed = engine.createSlot (plugin, error, 1);
    ASSERT_NE (sandboxed, nullptr) << error;
    EXPECT_NE (sandboxed->sandboxed, nullptr);
    // The slot's health pointer and its plug-in are the same object seen through two types, hence
    // the cast across from the plug-in type to SandboxHealth.
    EXPECT_EQ (dynamic_cast<SandboxHealth*> (sandboxed->plugin.get()), sandboxed->sandboxed);
    EXPECT_EQ (sandboxed->description.name, plugin.name);

    error.clear();
    // The same missing file again, now with the sandbox on: a plug-in that can't load there must
    // also give null and a reason, not a slot with a dead proxy.
    EXPECT_EQ (engine.createSlot (missing, error, 1), nullptr);
    EXPECT_FALSE (error.isEmpty());
}

TEST_F (PlacementTest, AFullChainIsRefusedBeforeAnythingIsCreated)
{
    auto* chain = engine.chainFor (3);
    // Offline slots hold no loaded plug-in but still count towards the limit, so the chain fills
    // up without ten loads.
    for (int i = 0; i < InsertChain::maxSlots; ++i)
        chain->addInsert (engine_test::offlineSlot ("s" + juce::String (i)), -1);
    engine.channels[3]->name = "Pastor";

    auto broken = plugin;
    broken.fileOrIdentifier = "/nowhere/Missing.vst3";
    juce::String error;
    EXPECT_FALSE (engine.addPlugin (3, broken, -1, error));
    EXPECT_EQ (error, "Pastor already has 10 plugins.") << "the chain is checked first, so no load error";
    EXPECT_EQ (chain->getNumSlots(), 10);
}

// Ids that lead to no usable chain, such as an inactive bus or 500, give false and leave the error
// empty. A caller can't rely on the text alone to notice the refusal.
TEST_F (PlacementTest, ChainIdsThatAcceptPlugins)
{
    juce::String error;
    EXPECT_FALSE (engine.addPlugin (1003, plugin, -1, error)) << "inactive aux bus";
    EXPECT_TRUE (error.isEmpty());
    EXPECT_FALSE (engine.addPlugin (500, plugin, -1, error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (engine.addPlugin (chainid::mainBus, plugin, -1, error)) << error;
    EXPECT_EQ (engine.mainBus.chain.getNumSlots(), 1);
}

TEST_F (PlacementTest, CopyCarriesCurrentStateAndBypassButNotKeys)
{
    juce::String error;
    ASSERT_TRUE (engine.addPlugin (0, plugin, -1, error)) << error;
    auto* source = engine.chainFor (0)->getSlot (0);
    engine_test::setParameter (*source->plugin, "Gain", 0.25f);
    source->bypassed = true;
    source->keys = { 3 };

    // Copying to position 0 of the same chain pushes the source to index 1, which is why the
    // copies further down read from slot 1.
    ASSERT_TRUE (engine.copyPlugin (0, 0, 0, 0, error)) << error;
    ASSERT_EQ (engine.chainFor (0)->getNumSlots(), 2);
    auto* copy = engine.chainFor (0)->getSlot (0);
    EXPECT_NE (copy, source);
    EXPECT_TRUE (copy->bypassed.load());
    EXPECT_TRUE (copy->keys.empty());
    EXPECT_NE (copy->uid, source->uid);
    EXPECT_NEAR (copy->plugin->getParameters()[0]->getValue(), 0.25f, 1.0e-4f);

    engine.addAuxBus ("Wedge", false, true);
    ASSERT_TRUE (engine.copyPlugin (0, 1, 1000, -1, error)) << error;
    EXPECT_EQ (engine.auxBus (0)->chain.getNumSlots(), 1);
    EXPECT_FALSE (engine.copyPlugin (0, 1, 1001, -1, error)) << "inactive target";
    EXPECT_FALSE (engine.copyPlugin (0, 9, 1000, -1, error)) << "no source slot";

    // From a slot held offline: its saved state.
    auto offline = engine_test::offlineSlot ("held");
    // An offline slot has no plug-in to ask, so the copy is built from this description and the
    // saved state.
    offline->description = plugin;
    {
        // The donor lives just long enough to write a real state with Gain at 0.75; after this
        // block the bytes in savedState are what remains of it.
        auto donor = engine.createSlot (plugin, error, 1);
        engine_test::setParameter (*donor->plugin, "Gain", 0.75f);
        donor->plugin->getStateInformation (offline->savedState);
    }
    offline->bypassed = true;
    engine.chainFor (5)->addInsert (std::move (offline), -1);
    ASSERT_TRUE (engine.copyPlugin (5, 0, 6, -1, error)) << error;
    auto* fromOffline = engine.chainFor (6)->getSlot (0);
    EXPECT_TRUE (fromOffline->bypassed.load());
    EXPECT_NEAR (fromOffline->plugin->getParameters()[0]->getValue(), 0.75f, 1.0e-4f);
}

TEST_F (PlacementTest, RemovingWithABadIndexStillAnnounces)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    engine.addChangeListener (&counter);

    engine.chainFor (2)->addInsert (engine_test::offlineSlot ("a"), -1);
    engine.removePlugin (2, 7);
    // Change messages are delivered later through the message loop; this delivers a pending one at
    // once, so the count can be checked here.
    engine.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (engine.chainFor (2)->getNumSlots(), 1);

    engine.removePlugin (2, 0);
    EXPECT_EQ (engine.chainFor (2)->getNumSlots(), 0);
    engine.removePlugin (999, 0);
    engine.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 2) << "an unknown chain does nothing";
    // The counter is a local and dies before the fixture's engine, so it must be taken off the
    // listener list first.
    engine.removeChangeListener (&counter);
}

TEST_F (PlacementTest, RestartAndBringOnlineKeepPositionBypassKeysAndIdentity)
{
    juce::String error;
    // Takes index 0, so the plug-in under test sits at 1 and a restart that put it back elsewhere
    // would show.
    engine.chainFor (1)->addInsert (engine_test::offlineSlot ("first"), -1);
    ASSERT_TRUE (engine.addPlugin (1, plugin, -1, error)) << error;
    auto* old = engine.chainFor (1)->getSlot (1);
    engine_test::setParameter (*old->plugin, "Gain", 0.3f);
    old->bypassed = true;
    old->keys = { 2, 5 };
    // Copied before the restart, which puts a different slot object in this place; afterwards the
    // old pointer is compared but not followed.
    const auto uid = old->uid;

    ASSERT_TRUE (engine.restartSlot (1, 1, error)) << error;
    auto* fresh = engine.chainFor (1)->getSlot (1);
    EXPECT_NE (fresh, old);
    EXPECT_EQ (fresh->uid, uid);
    EXPECT_TRUE (fresh->bypassed.load());
    EXPECT_EQ (fresh->keys, (std::vector<int> { 2, 5 }));
    EXPECT_TRUE (fresh->sidechainOn);
    EXPECT_NEAR (fresh->plugin->getParameters()[0]->getValue(), 0.3f, 1.0e-4f)
        << "the plug-in's current state, not the last saved one";

    EXPECT_FALSE (engine.restartSlot (1, 5, error));
    EXPECT_TRUE (engine.bringOnline (1, 1, error)) << "already loaded";
    // Bringing a loaded slot online succeeds without rebuilding it: the chain still holds the same
    // object.
    EXPECT_EQ (engine.chainFor (1)->getSlot (1), fresh);

    auto* held = engine.chainFor (1)->getSlot (0);
    held->description = plugin;
    held->description.fileOrIdentifier = "/nowhere/Gone.vst3";
    error.clear();
    // A failed attempt leaves the held slot in the chain with the reason stored on it, so it can
    // be tried again once its description is right.
    EXPECT_FALSE (engine.bringOnline (1, 0, error));
    EXPECT_FALSE (error.isEmpty());
    EXPECT_EQ (held->offlineReason, error);

    held->description = plugin;
    held->keys = { 4 };
    error.clear();
    ASSERT_TRUE (engine.bringOnline (1, 0, error)) << error;
    auto* online = engine.chainFor (1)->getSlot (0);
    EXPECT_NE (online->plugin, nullptr);
    EXPECT_EQ (online->uid, "first");
    EXPECT_EQ (online->keys, std::vector<int> { 4 });
}

TEST_F (PlacementTest, LatencyCompensationLinesUpChannelsInUse)
{
    // Channels 0 and 1 are in use from here on; channel 5 still has a chain but lies beyond the
    // count.
    engine.setChannelCount (2);
    addLatency (0, 64);
    addLatency (1, 256);
    // The slowest channel sets the total, and the others wait for the difference: 256 - 64 = 192.
    EXPECT_EQ (engine.channels[0]->latencyDelay.load(), 192);
    EXPECT_EQ (engine.channels[1]->latencyDelay.load(), 0);
    EXPECT_EQ (engine.latencyTotal.load(), 256);

    // Only channels in use decide the total.
    addLatency (5, 512);
    engine.updateLatencyCompensation();
    EXPECT_EQ (engine.latencyTotal.load(), 256);
    EXPECT_EQ (engine.channels[5]->latencyDelay.load(), 0);

    // The first three cases take channel 1's 256 out of the sum, so channel 0's 64 becomes the
    // total and needs no delay. Switching the option off drops the delays but still reports 256.
    struct Case { const char* what; std::function<void()> change, undo; int total, delay0; };
    auto* slot1 = engine.chainFor (1)->getSlot (0);
    const Case cases[] {
        { "bypassed", [&] { slot1->bypassed = true; }, [&] { slot1->bypassed = false; }, 64, 0 },
        { "faulted", [&] { slot1->setFault (fault::Reason::invalidAudio); }, [&] { slot1->clearFault(); }, 64, 0 },
        { "effects off", [&] { engine.channels[1]->chain.fxOff = true; }, [&] { engine.channels[1]->chain.fxOff = false; }, 64, 0 },
        { "option off", [&] { engine.latencyCompensation = false; }, [&] { engine.latencyCompensation = true; }, 256, 0 },
    };
    for (auto& c : cases)
    {
        c.change();
        engine.updateLatencyCompensation();
        EXPECT_EQ (engine.latencyTotal.load(), c.total) << c.what;
        EXPECT_EQ (engine.channels[0]->latencyDelay.load(), c.delay0) << c.what;
        // No new calculation is needed after the undo, as the next case, or addLatency below, does
        // its own.
        c.undo();
    }

    // Added behind the 256 already on the channel, which makes 20256, above the limit of 16384.
    // Channel 0 then waits 16384 - 64 = 16320.
    addLatency (1, 20000);
    engine.updateLatencyCompensation();
    EXPECT_EQ (engine.latencyTotal.load(), 16384) << "clamped";
    EXPECT_EQ (engine.channels[1]->latencyDelay.load(), 0);
    EXPECT_EQ (engine.channels[0]->latencyDelay.load(), 16384 - 64);
}
