// Other makers' plug-ins in insert slots through real sandbox workers (this
// test executable started again as the worker): where a plug-in runs, how a
// sandboxed slot sounds, fails, restarts and comes online.

#include "engine/AudioEngine.h"
#include "sandbox/PluginControls.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <signal.h>

using namespace cindral;

namespace
{
constexpr int blockSize = 1024;

juce::String testPluginPath() { return testing_support::testPluginBundle().getFullPathName(); }
juce::String makerPluginPath() { return testing_support::makerTestPluginBundle().getFullPathName(); }

sandbox::SandboxedPlugin* proxyOf (const InsertSlot& slot)
{
    return dynamic_cast<sandbox::SandboxedPlugin*> (slot.plugin.get());
}

/** Sets a control by name on any plug-in, sandboxed ones included. */
void setControl (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    for (auto& c : controls::list (plugin))
        if (c.name == name)
        {
            juce::String text;
            EXPECT_TRUE (controls::set (plugin, c.index, value, text)) << name;
            return;
        }
    ADD_FAILURE() << "no control " << name;
}

/** A stereo block that changes from sample to sample and block to block. */
void fill (juce::AudioBuffer<float>& buffer, int index)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int n = index * buffer.getNumSamples() + i;
            buffer.setSample (c, i, 0.7f * std::sin (0.031f * (float) n + (float) c));
        }
}

void run (InsertChain& chain, juce::AudioBuffer<float>& buffer)
{
    float* channels[] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    chain.process (channels, buffer.getNumSamples(), nullptr, 1);
}

/** One block of the device through the engine's callback. */
void callback (AudioEngine& engine, juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
{
    out.clear();
    engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                             out.getArrayOfWritePointers(), out.getNumChannels(), in.getNumSamples(), {});
}

/** Channel 0 hard left and channel 1 hard right in Main, faded in on silence. */
void panTwoChannelsApart (AudioEngine& engine)
{
    engine.setChannelCount (2);
    engine.mainBus.outLeft = 0;
    engine.mainBus.outRight = 1;
    engine.channels[0]->pan = -1.0f;
    engine.channels[1]->pan = 1.0f;
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();
    for (int b = 0; b < 6; ++b)
        callback (engine, in, out);
}

/** Where an impulse played into both inputs at once (sample 100) comes out
    on each side of Main; nothing when a sandboxed plug-in missed a chunk
    meanwhile, which passes it dry (a busy machine), so the caller tries again. */
std::optional<std::pair<int, int>> impulseArrivals (AudioEngine& engine, const sandbox::SandboxedPlugin* proxy)
{
    const int missedBefore = proxy != nullptr ? proxy->getMissedChunks() : 0;
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    int at[2] = { -1, -1 };
    float peak[2] = { 0.0f, 0.0f };
    for (int b = 0; b < 4; ++b)
    {
        in.clear();
        if (b == 0)
            for (int c = 0; c < 2; ++c)
                in.setSample (c, 100, 0.25f);
        callback (engine, in, out);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (std::abs (out.getSample (c, i)) > peak[c])
                {
                    peak[c] = std::abs (out.getSample (c, i));
                    at[c] = b * blockSize + i;
                }
    }
    if (proxy != nullptr && proxy->getMissedChunks() != missedBefore)
        return std::nullopt;
    return std::make_pair (at[0], at[1]);
}

/** The impulse's arrivals, tried up to five times past missed chunks. */
std::pair<int, int> arrivalsOfAnImpulse (AudioEngine& engine, const sandbox::SandboxedPlugin* proxy)
{
    for (int attempt = 0; attempt < 5; ++attempt)
        if (auto arrivals = impulseArrivals (engine, proxy))
            return *arrivals;
    ADD_FAILURE() << "the worker missed a chunk in every attempt";
    return { -1, -1 };
}

class SandboxedSlots : public ::testing::Test
{
protected:
    SandboxedSlots()
    {
        sandbox::SandboxProcess::setStopGraceMs (300);
        // A temporary folder of this test's own, so that what is left behind can be counted.
        privateTemp = testing_support::makeTempFolder ("engine-sandbox-tmp");
        setenv ("TMPDIR", privateTemp.getFullPathName().toRawUTF8(), 1);
        engine = std::make_unique<AudioEngine>();
        engine->prepare (48000.0, blockSize, 2, 2);
    }

    ~SandboxedSlots() override
    {
        engine.reset();
        EXPECT_TRUE (sandbox::SandboxProcess::waitForEndedWorkers (5000));
        unsetenv ("TMPDIR");
        EXPECT_EQ (privateTemp.getNumberOfChildFiles (juce::File::findFiles, "*cindral-*"), 0)
            << "a shared audio block was left behind";
        EXPECT_EQ (testing_support::collectEndedChildren().joinIntoString (", "), "")
            << "a worker process was left unreaped";
    }

    /** What a finished scan leaves in the known-plug-in list: both test plug-ins. */
    void knowBothTestPlugins()
    {
        engine->knownPlugins.addType (engine_test::describe (testPluginPath()));
        engine->knownPlugins.addType (engine_test::describe (makerPluginPath()));
    }

    InsertSlot* addToMain (const juce::PluginDescription& description)
    {
        juce::String error;
        EXPECT_TRUE (engine->addPlugin (chainid::mainBus, description, -1, error)) << error;
        auto& chain = engine->mainBus.chain;
        return chain.getNumSlots() > 0 ? chain.getSlot (chain.getNumSlots() - 1) : nullptr;
    }

    /** The test plug-in sandboxed at the end of Main, in `mode` (0 Pass to 7
        Print) and working `busyShare` of each block when Busy; null, with a
        failure, when it did not come up sandboxed. */
    InsertSlot* addTestPluginToMain (int mode, float busyShare)
    {
        auto* slot = addToMain (engine_test::describe (testPluginPath()));
        if (slot == nullptr || proxyOf (*slot) == nullptr)
        {
            ADD_FAILURE() << "the test plug-in is not in a sandbox on Main";
            return nullptr;
        }
        setControl (*slot->plugin, "Busy Share", busyShare);
        setControl (*slot->plugin, "Mode", (float) mode / 7.0f);
        return slot;
    }

    /** Runs blocks through a chain until the slot is faulted (at most 30 s). */
    static bool runUntilFaulted (InsertChain& chain, const InsertSlot& slot)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        for (int b = 0; ! slot.faulted.load() && juce::Time::getMillisecondCounter() < deadline; ++b)
        {
            fill (buffer, b);
            run (chain, buffer);
            juce::Thread::sleep (5);
        }
        return slot.faulted.load();
    }

    juce::File privateTemp;
    std::unique_ptr<AudioEngine> engine;
};
} // namespace

TEST_F (SandboxedSlots, TheKnownPluginListDecidesWhereAPluginRunsNotTheFile)
{
    knowBothTestPlugins();
    const auto other = engine_test::describe (testPluginPath());
    const auto own = engine_test::describe (makerPluginPath());
    ASSERT_EQ (other.manufacturerName, "Tessera Test Works");
    ASSERT_EQ (own.manufacturerName, "Halvo Audio");

    auto claimed = [] (juce::PluginDescription d, const juce::String& maker) { d.manufacturerName = maker; return d; };
    // The same binary named through another path is not what the scan found.
    const auto elsewhere = privateTemp.getChildFile ("elsewhere").getChildFile (testing_support::makerTestPluginBundle().getFileName());
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (testing_support::makerTestPluginBundle().createSymbolicLink (elsewhere, true));
    auto unknown = [&] (juce::PluginDescription d) { d.fileOrIdentifier = elsewhere.getFullPathName(); return d; };

    struct Case { const char* what; juce::PluginDescription description; bool sandboxOn, sandboxed; };
    const Case cases[] {
        { "another maker's plug-in", other, true, true },
        { "the maker's own plug-in", own, true, false },
        { "another maker's binary claimed for Halvo Audio", claimed (other, "Halvo Audio"), true, true },
        { "another maker's binary claimed for Tamsel", claimed (other, "by TAMSEL"), true, true },
        { "the maker's own plug-in claimed for someone else", claimed (own, "Someone"), true, false },
        { "a description the list does not know, claiming Halvo Audio", claimed (unknown (own), "Halvo Audio"), true, true },
        { "the sandbox switched off", claimed (other, "Halvo Audio"), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engine->sandboxThirdParty = c.sandboxOn;
        juce::String error;
        auto slot = engine->createSlot (c.description, error, 2);
        ASSERT_NE (slot, nullptr) << error;
        EXPECT_EQ (slot->sandboxed != nullptr, c.sandboxed);
        EXPECT_EQ (proxyOf (*slot) != nullptr, c.sandboxed);
        if (c.sandboxed)
        {
            EXPECT_EQ (static_cast<SandboxHealth*> (proxyOf (*slot)), slot->sandboxed) << "plugin and sandboxed are one object";
        }
        EXPECT_EQ (slot->description.manufacturerName, c.description.manufacturerName) << "the slot keeps what it was given";
    }
}

TEST_F (SandboxedSlots, AnUnknownDescriptionOfTheMakersOwnBinaryStillRunsInASandbox)
{
    // Nothing scanned yet: the file's word is all there is, and it is not enough.
    const auto own = engine_test::describe (makerPluginPath());
    juce::String error;
    auto slot = engine->createSlot (own, error, 2);
    ASSERT_NE (slot, nullptr) << error;
    EXPECT_NE (proxyOf (*slot), nullptr);
    EXPECT_TRUE (engine->trustedManufacturer (own).isEmpty());

    knowBothTestPlugins();
    EXPECT_EQ (engine->trustedManufacturer (own), "Halvo Audio");
    auto lv2 = own;
    lv2.pluginFormatName = "LV2";
    EXPECT_TRUE (engine->trustedManufacturer (lv2).isEmpty()) << "another format is another plug-in";
}

TEST_F (SandboxedSlots, ASandboxedSlotInAChainSoundsLikeTheSamePluginInProcess)
{
    auto* slot = addToMain (engine_test::describe (testPluginPath()));
    ASSERT_NE (slot, nullptr);
    ASSERT_NE (proxyOf (*slot), nullptr);

    InsertChain here (2);
    here.prepare (48000.0, blockSize);
    here.addInsert (engine_test::testPluginSlot(), -1);
    auto& local = *here.getSlot (0)->plugin;
    engine_test::setParameter (local, "Gain", 0.3f);

    juce::MemoryBlock state;
    local.getStateInformation (state);
    slot->plugin->setStateInformation (state.getData(), (int) state.getSize());

    juce::AudioBuffer<float> expected (2, blockSize), actual (2, blockSize);
    for (int b = 0; b < 30; ++b)
    {
        fill (expected, b);
        fill (actual, b);
        run (here, expected);
        run (engine->mainBus.chain, actual);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; i += 7)
                ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), 1.0e-5)
                    << "block " << b << " channel " << c << " sample " << i;
    }
    EXPECT_FALSE (slot->faulted.load());
    EXPECT_NE (expected.getSample (0, 100), 0.0f);
}

TEST_F (SandboxedSlots, ACrashOrAHangFaultsTheSlotAndTheChainPassesDry)
{
    // Busy: a plug-in that works the whole block in its worker is charged
    // with its own time there, and faulted for it as one in process would be.
    struct Case { const char* mode; int value; fault::Reason reason; bool dead; };
    for (const auto& c : { Case { "Crash", 5, fault::Reason::sandboxCrashed, true }, Case { "Hang", 4, fault::Reason::sandboxStalled, true },
                           Case { "Busy", 3, fault::Reason::tooMuchCpu, false } })
    {
        SCOPED_TRACE (c.mode);
        auto* slot = addTestPluginToMain (c.value, 1.0f);
        ASSERT_NE (slot, nullptr);
        const int pid = proxyOf (*slot)->getProcess()->getWorkerPid();
        auto& chain = engine->mainBus.chain;
        ASSERT_TRUE (runUntilFaulted (chain, *slot));
        EXPECT_EQ (slot->faultReason.load(), c.reason);
        EXPECT_EQ (engine->countFaultedPlugins(), 1);

        juce::AudioBuffer<float> buffer (2, blockSize);
        fill (buffer, 7);
        const auto input = buffer;
        run (chain, buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; i += 13)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));

        engine->resetAllFaults();
        EXPECT_EQ (slot->faulted.load(), c.dead) << "a dead worker needs a restart, a busy one only a reset";

        engine->removePlugin (chainid::mainBus, 0);
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([pid] { return ::kill (pid, 0) != 0; }, 2000))
            << "the worker is gone with its slot";
    }
}

TEST_F (SandboxedSlots, AnAnswerTooLateForItsBlockIsChargedOverItsOwnSamples)
{
    // A plug-in working 0.45 of each block, whose worker is held up before
    // every other block (stopped, as a busy machine holds it), so that its
    // answer comes too late for that block and is taken in with the next
    // one's: two blocks of work in one block's time is not too much CPU.
    // Blocks of 4096 give the next block's chunk room to spare over its 0.45.
    constexpr int frames = 4096;
    engine->prepare (48000.0, frames, 2, 2);
    auto* slot = addTestPluginToMain (3, 0.45f);
    ASSERT_NE (slot, nullptr);
    const int pid = proxyOf (*slot)->getProcess()->getWorkerPid();

    auto& chain = engine->mainBus.chain;
    juce::AudioBuffer<float> buffer (2, frames);
    for (int b = 0; b < 60; b += 2)
    {
        ::kill (pid, SIGSTOP);
        fill (buffer, b);
        run (chain, buffer);
        ::kill (pid, SIGCONT);
        juce::Thread::sleep (60);
        fill (buffer, b + 1);
        run (chain, buffer);
    }

    // The smoothed load is charged on every answer, late ones too: near the
    // plug-in's 0.45 only after a dozen of them.
    EXPECT_FALSE (slot->faulted.load()) << "reason " << static_cast<int> (slot->faultReason.load());
    EXPECT_GT (slot->cpuLoad.load(), 0.3f);
    EXPECT_LT (slot->cpuLoad.load(), 0.6f);
}

TEST_F (SandboxedSlots, RestartBringsACrashedPluginBackWithItsLastState)
{
    auto* slot = addToMain (engine_test::describe (testPluginPath()));
    ASSERT_NE (slot, nullptr);
    setControl (*slot->plugin, "Gain", 0.3f);
    juce::MemoryBlock saved;
    slot->plugin->getStateInformation (saved);    // as a session save does
    const auto uid = slot->uid;

    setControl (*slot->plugin, "Mode", 5.0f / 7.0f);
    ASSERT_TRUE (runUntilFaulted (engine->mainBus.chain, *slot));
    ASSERT_EQ (slot->faultReason.load(), fault::Reason::sandboxCrashed);
    slot->bypassed = true;
    slot->keys = { 3 };

    juce::String error;
    ASSERT_TRUE (engine->restartSlot (chainid::mainBus, 0, error)) << error;
    ASSERT_EQ (engine->mainBus.chain.getNumSlots(), 1);
    auto* fresh = engine->mainBus.chain.getSlot (0);
    ASSERT_NE (proxyOf (*fresh), nullptr);
    EXPECT_FALSE (fresh->faulted.load());
    EXPECT_FALSE (proxyOf (*fresh)->hasFailed());
    EXPECT_TRUE (fresh->bypassed.load());
    EXPECT_EQ (fresh->keys, std::vector<int> { 3 });
    EXPECT_EQ (fresh->uid, uid);

    juce::MemoryBlock now;
    fresh->plugin->getStateInformation (now);
    EXPECT_EQ (now, saved) << "the state from before the crash, not the crashing mode";
}

TEST_F (SandboxedSlots, WideningAChannelRestartsItsSandboxedPluginAtTheNewWidthWithItsEdits)
{
    juce::String error;
    ASSERT_TRUE (engine->addPlugin (0, engine_test::describe (testPluginPath()), -1, error)) << error;
    auto* slot = engine->channels[0]->chain.getSlot (0);
    ASSERT_NE (proxyOf (*slot), nullptr);
    EXPECT_EQ (slot->plugin->getTotalNumInputChannels(), 1);
    const auto uid = slot->uid;
    setControl (*slot->plugin, "Gain", 0.3f);   // never saved since

    ASSERT_TRUE (engine->setChannelStereo (0, true, error)) << error;
    auto* fresh = engine->channels[0]->chain.getSlot (0);
    ASSERT_NE (proxyOf (*fresh), nullptr);
    EXPECT_NE (fresh, slot);
    EXPECT_EQ (fresh->uid, uid);
    EXPECT_EQ (fresh->plugin->getTotalNumInputChannels(), 2) << "the worker is configured for the new width";
    float gain = -1.0f;
    for (auto& c : controls::list (*fresh->plugin))
        if (c.name == "Gain")
            gain = c.value;
    EXPECT_NEAR (gain, 0.3f, 1.0e-4f);
}

TEST_F (SandboxedSlots, BringOnlineLoadsAnOfflineSlotInItsSandbox)
{
    const auto description = engine_test::describe (testPluginPath());

    // The state an earlier session saved, from the same plug-in.
    juce::MemoryBlock saved;
    {
        auto local = engine_test::loadPlugin (testPluginPath());
        engine_test::setParameter (*local, "Gain", 0.3f);
        local->getStateInformation (saved);
    }

    auto offline = std::make_unique<InsertSlot>();
    offline->description = description;
    offline->savedState = saved;
    offline->offlineReason = "Held back by Safe Mode after an unexpected shutdown.";
    offline->keys = { 2 };
    auto broken = std::make_unique<InsertSlot>();
    broken->description = description;
    broken->description.fileOrIdentifier = privateTemp.getChildFile ("Gone.vst3").getFullPathName();
    broken->offlineReason = "Not installed";
    engine->mainBus.chain.addInsert (std::move (offline), -1);
    engine->mainBus.chain.addInsert (std::move (broken), -1);

    juce::String error;
    ASSERT_TRUE (engine->bringOnline (chainid::mainBus, 0, error)) << error;
    auto* online = engine->mainBus.chain.getSlot (0);
    ASSERT_NE (proxyOf (*online), nullptr);
    EXPECT_EQ (online->keys, std::vector<int> { 2 });
    juce::MemoryBlock now;
    online->plugin->getStateInformation (now);
    EXPECT_EQ (now, saved);

    auto* before = online->plugin.get();
    EXPECT_TRUE (engine->bringOnline (chainid::mainBus, 0, error)) << "already online";
    EXPECT_EQ (engine->mainBus.chain.getSlot (0)->plugin.get(), before);

    error.clear();
    EXPECT_FALSE (engine->bringOnline (chainid::mainBus, 1, error));
    EXPECT_FALSE (error.isEmpty());
    EXPECT_EQ (engine->mainBus.chain.getSlot (1)->offlineReason, error);
    EXPECT_EQ (engine->mainBus.chain.getSlot (1)->plugin, nullptr);
}

TEST_F (SandboxedSlots, ScanningThroughTheEnginesListHappensInAWorker)
{
    juce::AudioPluginFormat* vst3 = nullptr;
    for (auto* f : engine->pluginFormats().getFormats())
        if (f->getName() == "VST3")
            vst3 = f;
    ASSERT_NE (vst3, nullptr);

    juce::OwnedArray<juce::PluginDescription> found;
    setenv ("PONDERA_TEST_PLUGIN_ON_LOAD", "crash", 1);
    EXPECT_FALSE (engine->knownPlugins.scanAndAddFile (testPluginPath(), true, found, *vst3))
        << "a plug-in that crashes while examined costs a worker, not this process";
    unsetenv ("PONDERA_TEST_PLUGIN_ON_LOAD");
    EXPECT_TRUE (engine->knownPlugins.getBlacklistedFiles().contains (testPluginPath()));

    EXPECT_TRUE (engine->knownPlugins.scanAndAddFile (makerPluginPath(), true, found, *vst3));
    engine->knownPlugins.scanFinished();
    ASSERT_EQ (engine->knownPlugins.getNumTypes(), 1);
    EXPECT_EQ (engine->knownPlugins.getTypes()[0].manufacturerName, "Halvo Audio");
}

TEST_F (SandboxedSlots, AMovedSandboxedPluginTakesTheWidthOfItsNewChainWithItsEdits)
{
    // The project's plug-in takes either width, so its worker shows which one
    // it was started at; the LSP compressor is stereo only, a real plug-in
    // whose worker must come through the move just the same.
    struct Case
    {
        juce::String plugin;
        bool takesEitherWidth;
    };
    const Case cases[] = { { testPluginPath(), true },
                           { "http://lsp-plug.in/plugins/lv2/compressor_stereo", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plugin);
        juce::String error;
        ASSERT_FALSE (engine->channels[0]->stereo.load());
        ASSERT_TRUE (engine->addPlugin (0, engine_test::describe (c.plugin), -1, error)) << error;
        auto* slot = engine->channels[0]->chain.getSlot (0);
        ASSERT_NE (proxyOf (*slot), nullptr);
        if (c.takesEitherWidth)
        {
            EXPECT_EQ (slot->plugin->getTotalNumInputChannels(), 1);
            setControl (*slot->plugin, "Gain", 0.3f);   // never saved since
        }
        const auto uid = slot->uid;
        slot->bypassed.exchange (false);

        ASSERT_TRUE (engine->movePlugin (0, 0, chainid::mainBus, 0, error)) << error;
        EXPECT_EQ (engine->channels[0]->chain.getNumSlots(), 0);
        auto* moved = engine->mainBus.chain.getSlot (0);
        ASSERT_NE (moved, nullptr);
        ASSERT_NE (proxyOf (*moved), nullptr);
        EXPECT_EQ (moved->uid, uid);
        EXPECT_EQ (moved->plugin->getTotalNumInputChannels(), 2) << "the worker runs at the bus's width";
        if (c.takesEitherWidth)
        {
            float gain = -1.0f;
            for (auto& control : controls::list (*moved->plugin))
                if (control.name == "Gain")
                    gain = control.value;
            EXPECT_NEAR (gain, 0.3f, 1.0e-4f) << "the move keeps the edits";
        }

        // A hard-left signal: a plug-in folded to mono would copy it to the right.
        juce::AudioBuffer<float> buffer (2, blockSize);
        float left = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            fill (buffer, b);
            buffer.clear (1, 0, blockSize);
            run (engine->mainBus.chain, buffer);
            ASSERT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f) << "block " << b;
            left = juce::jmax (left, buffer.getMagnitude (0, 0, blockSize));
        }
        EXPECT_GT (left, 0.001f);
        EXPECT_FALSE (moved->faulted.load());

        engine->removePlugin (chainid::mainBus, 0);
    }
}

TEST_F (SandboxedSlots, ALookAheadPluginInASandboxIsLinedUpLikeOneInProcess)
{
    // LSP's limiter looks 5 ms ahead, and its LV2 latency port says so only
    // once it has run: 240 samples at 48 kHz.
    panTwoChannelsApart (*engine);
    const auto limiter = engine_test::describe ("http://lsp-plug.in/plugins/lv2/sc_limiter_mono");
    ASSERT_TRUE (limiter.name.isNotEmpty()) << "LSP's limiter is not installed";

    for (const bool sandboxed : { false, true })
    {
        SCOPED_TRACE (sandboxed ? "sandboxed" : "in process");
        engine->sandboxThirdParty = sandboxed;
        juce::String error;
        ASSERT_TRUE (engine->addPlugin (0, limiter, -1, error)) << error;
        auto* slot = engine->channels[0]->chain.getSlot (0);
        ASSERT_NE (slot, nullptr);
        ASSERT_EQ (proxyOf (*slot) != nullptr, sandboxed);
        slot->bypassed.exchange (false);
        engine->updateLatencyCompensation();

        EXPECT_EQ (slot->plugin->getLatencySamples(), 240);
        EXPECT_EQ (engine->latencyTotal.load(), 240);
        EXPECT_EQ (engine->channels[1]->latencyDelay.load(), 240) << "the dry channel waits for the limiter";

        const auto [left, right] = arrivalsOfAnImpulse (*engine, proxyOf (*slot));
        EXPECT_EQ (left, 100 + 240);
        EXPECT_EQ (right, left) << "both channels reach Main together";
        EXPECT_FALSE (slot->faulted.load());

        engine->removePlugin (0, 0);
    }
}

TEST_F (SandboxedSlots, ALatencyThePluginChangesByItselfReachesTheCompensation)
{
    // The project's plug-in takes a new latency in its next block and reports
    // it then, on its own: no request carries it to the host.
    panTwoChannelsApart (*engine);
    juce::String error;
    ASSERT_TRUE (engine->addPlugin (0, engine_test::describe (testPluginPath()), -1, error)) << error;
    auto* slot = engine->channels[0]->chain.getSlot (0);
    ASSERT_NE (slot, nullptr);
    auto* proxy = proxyOf (*slot);
    ASSERT_NE (proxy, nullptr);
    slot->bypassed.exchange (false);
    engine->updateLatencyCompensation();
    ASSERT_EQ (engine->latencyTotal.load(), 0);

    for (const int latency : { 300, 120 })
    {
        SCOPED_TRACE (latency);
        setControl (*slot->plugin, "Latency", (float) latency / 20000.0f);

        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        in.clear();
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (engine->latencyTotal.load() != latency && juce::Time::getMillisecondCounter() < deadline)
        {
            callback (*engine, in, out);
            engine->followSandboxedLatencies();
            juce::Thread::sleep (2);
        }
        EXPECT_EQ (proxy->getLatencySamples(), latency);
        EXPECT_EQ (engine->latencyTotal.load(), latency);
        EXPECT_FALSE (engine->followSandboxedLatencies()) << "nothing new to follow";

        const auto [left, right] = arrivalsOfAnImpulse (*engine, proxy);
        EXPECT_EQ (left, 100 + latency);
        EXPECT_EQ (right, left) << "both channels reach Main together";
    }
    EXPECT_FALSE (slot->faulted.load());
}
